#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace zelk20::ui {

// One of the program's pictures as rendered at build time: at the size the
// windows show it, and at twice that for high-density screens.
class PictureFile {
public:
    // name: the picture's name, as "flag_de".
    explicit PictureFile(const QString& name);
    const QString& name() const { return name_; }
    // Draws it into `widget`'s whole area with its aspect kept, centred.
    void draw(QWidget* widget) const;

private:
    QString name_;
    QPixmap normal_;
    QPixmap dense_;  // twice the pixels, for a device pixel ratio above 1
};

// A picture in its place.
class Picture : public QWidget {
    Q_OBJECT
public:
    Picture(const QString& name, QWidget* parent);
    const QString& name() const { return picture_.name(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureFile picture_;
};

// A picture that is a button (the language flags): a click counts when the
// mouse button is released over it, it takes the keyboard focus (space
// clicks it) and shows it, and it says it is a button to screen readers.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QString& name, QWidget* parent);
    const QString& name() const { return picture_.name(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureFile picture_;
};

// The program's icon, for the windows' title bars.
QIcon program_icon();

}  // namespace zelk20::ui
