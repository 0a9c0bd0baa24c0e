/*
 * Shows the About dialog, which fades in when it opens and fades out before it closes. A 20 ms
 * timer drives both fades: it raises the opacity by 3 per tick when opening and lowers it by 5 per
 * tick when closing. A close request or Escape starts the fade-out and is refused; the close only
 * happens once the fade-out reaches zero. The link label changes style on hover, and a click opens
 * its address through a replaceable opener.
 */
#include "app/unAbout.h"

#include "base/Version.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"
#include "ui/Widgets.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPushButton>
#include <QScopedPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The static is created on first use and shared by every dialog. While it is empty, links open
// through QDesktopServices.
TfrmAbout::UrlOpener &urlOpener()
{
    static TfrmAbout::UrlOpener opener;
    return opener;
}

// Clears bold, italic and strike-out so that only the underline and the color mark the link's
// state.
void setLinkStyle(QLabel *label, bool underline, const QColor &color)
{
    QFont font = label->font();
    font.setBold(false);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(underline);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"Acerca de VLQ2"_s);
    ui::setUpPictureDialog(this, Panel1, imgBack);

    Label1 = new QLabel(u"VLQ2 - Software de Gestão e Facturação"_s, Panel1);
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(12, 64);
    Label1->adjustSize();

    Label2 = ui::createLabel(u"Para mais informações consulte"_s, Panel1, 12, 182);

    Label3 = new ui::LinkLabel(u"www.vlq2.pt/explorador"_s, Panel1);
    setLinkStyle(Label3, true, Qt::black);
    // At its designed place, unless the sentence before it runs that far with the fonts at
    // hand: then a space's width after the sentence.
    const int afterLabel2 = Label2->x() + Label2->fontMetrics().horizontalAdvance(Label2->text() + u' ');
    // For example, a sentence ending at x=150 leaves the link at 166, while one ending at 180
    // moves it to 180.
    Label3->move(std::max(166, afterLabel2), 182);
    Label3->adjustSize();

    lVersao = new QLabel(Panel1);
    lVersao->setFont(ui::Fonts::windowPixels(9));
    lVersao->move(12, 16);
    lVersao->setEnabled(false);

    Panel3 = new QFrame(this);
    Panel3->setFrameShape(QFrame::NoFrame);
    Panel3->setGeometry(0, 221, 481, 40);
    btnOk = new QPushButton(u"OK"_s, Panel3);
    btnOk->setGeometry(375, 8, 95, 25);
    btnOk->setDefault(true);

    fadeTimer = new QTimer(this);
    fadeTimer->setInterval(20);

    connect(btnOk, &QPushButton::clicked, this, &QWidget::close);
    connect(fadeTimer, &QTimer::timeout, this, ui::guard(this, &TfrmAbout::fadeTimerTimer));
    connect(Label3, &ui::LinkLabel::clicked, this, ui::guard(this, &TfrmAbout::Label3Click));
    connect(Label3, &ui::LinkLabel::mouseEntered, this, ui::guard(this, &TfrmAbout::Label3MouseEnter));
    connect(Label3, &ui::LinkLabel::mouseLeft, this, ui::guard(this, &TfrmAbout::Label3MouseLeave));

    FormCreate();
}

void TfrmAbout::Execute()
{
    // Released by the event loop, so that nothing still queued for the window meets a
    // destroyed object, also when the modal run ends with an error.
    QScopedPointer<TfrmAbout, QScopedPointerDeleteLater> about(new TfrmAbout);
    // exec blocks until the fade-out has ended and the dialog has closed.
    about->exec();
}

void TfrmAbout::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void TfrmAbout::FormCreate()
{
    // The dialog starts fully transparent. The fade-in takes 85 ticks from 0 to 255, about 1.7 s.
    setAlphaBlendValue(0);
    fadingOut = false;
    fadeTimer->start();
    lVersao->setText(vlq2::versionLabelText());
    lVersao->adjustSize();
}

void TfrmAbout::setAlphaBlendValue(int value)
{
    m_alphaBlendValue = value;
    ui::setWindowOpacityNow(*this, value / 255.0);
}

void TfrmAbout::fadeTimerTimer()
{
    if (!fadingOut) {
        // The fade-in stops at exactly 255, which std::min guarantees.
        if (m_alphaBlendValue == 255)
            fadeTimer->stop();
        else
            setAlphaBlendValue(std::min(255, m_alphaBlendValue + 3));
        return;
    }
    // The fade-out takes 51 ticks from 255 to 0. At 0, close() runs again, and this time
    // FormCloseQuery lets it through.
    if (m_alphaBlendValue == 0) {
        fadeTimer->stop();
        close();
        return;
    }
    setAlphaBlendValue(std::max(0, m_alphaBlendValue - 5));
}

// The first request sets full opacity, even if the fade-in has not finished, starts the fade-out
// and returns false. Every request after that returns true.
bool TfrmAbout::FormCloseQuery()
{
    if (fadingOut)
        return true;
    fadingOut = true;
    setAlphaBlendValue(255);
    fadeTimer->start();
    return false;
}

void TfrmAbout::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape ends a dialog without a close event; it must fade out all the same.
void TfrmAbout::reject()
{
    // The first Escape only starts the fade-out. The dialog ends later through the timer's
    // close().
    if (FormCloseQuery())
        QDialog::reject();
}

void TfrmAbout::Label3Click()
{
    const QUrl url(u"http://"_s + Label3->text());
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void TfrmAbout::Label3MouseEnter()
{
    // While the mouse is over the link, it is shown underlined in navy. When the mouse leaves, it
    // goes back to black with no underline.
    setLinkStyle(Label3, true, QColor(0, 0, 128));
}

void TfrmAbout::Label3MouseLeave()
{
    setLinkStyle(Label3, false, Qt::black);
}
