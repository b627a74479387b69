#include "ui/picture.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>

namespace zelk20::ui {

Picture::Picture(const QString& name, QWidget* parent)
    : QWidget(parent), name_(name), normal_(":/pictures/" + name + ".png"), dense_(":/pictures/" + name + "@2x.png") {
    Q_ASSERT(!normal_.isNull());
}

void Picture::paintEvent(QPaintEvent*) {
    const QPixmap& pixmap = devicePixelRatioF() > 1.0 && !dense_.isNull() ? dense_ : normal_;
    const QSize pixels = pixmap.size();
    // At the size it was rendered for, the picture is drawn pixel for pixel;
    // elsewhere it is scaled into the place, centred.
    const qreal scale = pixmap.width() == 0 ? 1.0
                        : qMin(qreal(width()) / pixels.width(), qreal(height()) / pixels.height());
    const QSizeF drawn = QSizeF(pixels) * scale;
    const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

void Picture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QWidget::mousePressEvent(event);
}

QIcon program_icon() {
    QIcon icon;
    const QDir pictures(":/pictures");
    for (const QString& file : pictures.entryList({"app_icon_*.png"})) icon.addFile(pictures.filePath(file));
    return icon;
}

}  // namespace zelk20::ui
