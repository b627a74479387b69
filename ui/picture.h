#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace zelk20::ui {

// One of the program's pictures (rendered to PNG at build time at the size the
// windows show it, and at twice that for high-density screens), drawn into its
// place with its aspect kept. Emits clicked() on a left click (the language
// flags use that).
class Picture : public QWidget {
    Q_OBJECT
public:
    // name: the picture's name, as "flag_de".
    Picture(const QString& name, QWidget* parent);
    const QString& name() const { return name_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString name_;
    QPixmap normal_;
    QPixmap dense_;  // twice the pixels, for a device pixel ratio above 1
};

// The program's icon, for the windows' title bars.
QIcon program_icon();

}  // namespace zelk20::ui
