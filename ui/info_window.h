#pragma once

#include <QDialog>

class QLabel;

// The info window: the program's version and the maker's contact details.
// Closing only hides it.
class TInfo : public QDialog {
    Q_OBJECT
public:
    TInfo();

    void set_version_line(const QString& text);
    // "Info...": shown, non-modally, with this version line.
    void show_version(const QString& text);
    void Button1Click();
    // Fitted to the screen before it shows.
    void setVisible(bool visible) override;

private:
    QLabel* version_ = nullptr;
};
