/*
 * Groups small widget helpers: a label that signals hover and left clicks, the setup of the
 * fixed-size picture dialogs with a painted background, a label placed and sized to its text, and
 * an opacity setter that pushes the change out at once under X. They share no state.
 * setUpPictureDialog draws its background with backgroundPicture at the picture label's size.
 */
#include "ui/Widgets.h"

#include "ui/Fonts.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#if QT_CONFIG(xcb)
// Xlib defines macros (Bool, None, Status...) that clash with Qt's names: include it last.
#include <X11/Xlib.h>
#endif

namespace ui {

LinkLabel::LinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{ }

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    Q_EMIT mouseEntered();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    Q_EMIT mouseLeft();
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a click; any other press disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release of the left button over the label.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared first, so a later release without a new press cannot click. Pressing inside and
    // releasing outside the label gives no click.
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        Q_EMIT clicked();
}

void setUpPictureDialog(QDialog *dialog, QFrame *&panel, QLabel *&picture)
{
    dialog->setFont(Fonts::window());
    dialog->setFixedSize(481, 261);

    panel = new QFrame(dialog);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    // Auto-fill is needed for the palette's white to be painted behind the panel.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    // At 221 pixels tall, the panel leaves a 261 - 221 = 40-pixel strip below it for the caller's
    // widgets.
    panel->setGeometry(0, 0, 481, 221);

    picture = new QLabel(panel);
    // The contents rect lies inside the 1-pixel panel frame, so the picture is 479 x 219 at (1,
    // 1).
    picture->setGeometry(panel->contentsRect());
    picture->setPixmap(backgroundPicture(picture->size()));
}

QPixmap backgroundPicture(const QSize &size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient wash(0, 0, w, h);
    wash.setColorAt(0.0, QColor(255, 255, 255));
    wash.setColorAt(0.55, QColor(246, 249, 253));
    wash.setColorAt(1.0, QColor(222, 233, 247));
    painter.fillRect(picture.rect(), wash);

    // Two soft waves across the lower right corner, in the product's blue.
    QPainterPath wave;
    wave.moveTo(w * 0.30, h);
    // For a 479 x 219 picture, the wave starts at (143.7, 219) on the bottom edge and ends 98.55
    // pixels down the right edge. The next two calls close it along the right and bottom edges.
    wave.cubicTo(w * 0.55, h * 0.70, w * 0.75, h * 0.95, w, h * 0.45);
    wave.lineTo(w, h);
    wave.closeSubpath();
    painter.fillPath(wave, QColor(120, 160, 215, 45));

    QPainterPath crest;
    crest.moveTo(w * 0.50, h);
    crest.cubicTo(w * 0.70, h * 0.80, w * 0.85, h * 0.98, w, h * 0.70);
    crest.lineTo(w, h);
    crest.closeSubpath();
    painter.fillPath(crest, QColor(70, 120, 190, 55));

    QRadialGradient glow(QPointF(w * 0.88, h * 0.18), h * 0.45);
    glow.setColorAt(0.0, QColor(190, 210, 240, 110));
    glow.setColorAt(1.0, QColor(190, 210, 240, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    // The circle's radius equals the gradient's radius, so the glow fades to fully transparent
    // right at its edge, with no visible rim.
    painter.drawEllipse(QPointF(w * 0.88, h * 0.18), h * 0.45, h * 0.45);
    return picture;
}

QLabel *createLabel(const QString &text, QWidget *parent, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->move(left, top);
    // Sizes the label after its text is set, so it fits that text.
    label->adjustSize();
    return label;
}

void setWindowOpacityNow(QWidget &window, qreal opacity)
{
    window.setWindowOpacity(opacity);
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Qt's requests go through the same connection, so flushing Xlib's display flushes them.
    if (Display *display = x11 ? x11->display() : nullptr)
        XFlush(display);
#endif
}

} // namespace ui
