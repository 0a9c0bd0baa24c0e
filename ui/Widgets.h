#pragma once

#include <QFrame>
#include <QLabel>

class QDialog;

namespace ui {

// A label that reports the mouse entering, leaving and clicking it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// Gives a dialog the common form of the login and About windows: Tahoma 8, a fixed client area
// of 481 x 261 and, above a 40-pixel bottom strip, the white panel with a lowered bevel that
// holds the background picture.
void setUpPictureDialog(QDialog *dialog, QFrame *&panel, QLabel *&picture);
// The background picture of the login and About windows, drawn at the given size.
QPixmap backgroundPicture(const QSize &size);

// A label at a fixed position, sized to its text.
QLabel *createLabel(const QString &text, QWidget *parent, int left, int top);

// Sets the window's opacity and sends it to the display server at once. Under X the request
// would otherwise wait in the connection's buffer until the next input event: a fade driven by
// a timer alone would reach the screen in one step when the mouse moves.
void setWindowOpacityNow(QWidget &window, qreal opacity);

} // namespace ui
