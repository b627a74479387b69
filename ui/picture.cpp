#include "ui/picture.h"

#include <QDir>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace zelk20::ui {

PictureFile::PictureFile(const QString& name)
    : name_(name), normal_(":/pictures/" + name + ".png"), dense_(":/pictures/" + name + "@2x.png") {
    Q_ASSERT(!normal_.isNull());
}

void PictureFile::draw(QWidget* widget) const {
    const QPixmap& pixmap = widget->devicePixelRatioF() > 1.0 && !dense_.isNull() ? dense_ : normal_;
    const QSize pixels = pixmap.size();
    // At the size it was rendered for, the picture is drawn pixel for pixel;
    // elsewhere it is scaled into the place, centred.
    const qreal scale = pixmap.width() == 0 ? 1.0
                        : qMin(qreal(widget->width()) / pixels.width(), qreal(widget->height()) / pixels.height());
    const QSizeF drawn = QSizeF(pixels) * scale;
    const QRectF target(QPointF((widget->width() - drawn.width()) / 2, (widget->height() - drawn.height()) / 2), drawn);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

Picture::Picture(const QString& name, QWidget* parent) : QWidget(parent), picture_(name) {}

void Picture::paintEvent(QPaintEvent*) { picture_.draw(this); }

PictureButton::PictureButton(const QString& name, QWidget* parent) : QAbstractButton(parent), picture_(name) {
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::paintEvent(QPaintEvent*) {
    picture_.draw(this);
    if (!hasFocus()) return;
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

QIcon program_icon() {
    QIcon icon;
    const QDir pictures(":/pictures");
    for (const QString& file : pictures.entryList({"app_icon_*.png"})) icon.addFile(pictures.filePath(file));
    return icon;
}

}  // namespace zelk20::ui
