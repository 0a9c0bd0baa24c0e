/*
 * Builds the login window and runs its check. The constructor lays out every control at fixed
 * coordinates and routes each key of the controls through the form's event filter, so that Enter
 * starts the check wherever the focus is. Each show fills the company list from the session's
 * dbFirmas and restores the last company, location and user from the settings. A check trims the
 * credentials, hides the controls behind a status label, asks auth::checkLogin and then shows an
 * error, ends the dialog or saves the choices and accepts. m_checking blocks a second check, and
 * reject blocks Escape, while events are processed during a check.
 */
#include "auth/unLogin.h"

#include "auth/LoginCheck.h"
#include "auth/cripto.h"
#include "base/Version.h"
#include "base/unVLQ2Tools.h"
#include "session/Session.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"
#include "ui/KeyState.h"
#include "ui/MessageBox.h"
#include "ui/Widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QValidator>

using namespace Qt::StringLiterals;

TfrmLogin *frmLogin = nullptr;

namespace {

const QString captionLogin = u"Acesso condicionado"_s;

// Turns letters into capitals as they are typed or pasted. Each character keeps its length,
// so the caret stays where it was.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Every text is Acceptable, so the box never refuses a key or a paste; it only rewrites it.
    State validate(QString &input, int &) const override
    {
        input = cripto::upperUserName(input);
        return Acceptable;
    }
};

QLabel *boldLabel(const QString &text, QWidget *parent, int left, int top)
{
    QLabel *label = ui::createLabel(text, parent, left, top);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Sized after the font turns bold, because bold text is wider than the size the plain label
    // was given.
    label->adjustSize();
    return label;
}

// A caption left of its edit box, on the box's text line.
QLabel *captionFor(const QString &text, QWidget *box)
{
    auto *label = new QLabel(text, box->parentWidget());
    label->adjustSize();
    // The label ends 8 pixels left of the box and is centred on it vertically: for the box at
    // (272, 163), 21 high, a label 60 wide and 13 high lands at (204, 167).
    label->move(box->x() - label->width() - 8, box->y() + (box->height() - label->height()) / 2);
    return label;
}

} // namespace

TfrmLogin::TfrmLogin(session::Session &mainDatabase, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_main(mainDatabase)
{
    setObjectName(u"frmLogin"_s);
    setWindowTitle(captionLogin);
    ui::setUpPictureDialog(this, Panel1, imgBack);

    Label1 = ui::createLabel(u"VLQ2 - Software de Gestão e Facturação"_s, Panel1, 12, 40);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, QColor(167, 167, 167));
    Label1->setPalette(grey);
    Label2 = boldLabel(u"Explorador de dados"_s, Panel1, 12, 59);

    // The Caps Lock warning is a frame and two labels drawn over it; all three stay hidden until
    // UpdateCapsLockWarning shows them.
    lCaps3 = new QFrame(Panel1);
    lCaps3->setGeometry(178, 80, 292, 55);
    lCaps3->setFrameStyle(QFrame::Box | QFrame::Plain);
    lCaps3->setLineWidth(1);
    lCaps3->setAutoFillBackground(true);
    QPalette tip = lCaps3->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::Dark));
    lCaps3->setPalette(tip);
    lCaps1 = boldLabel(u"Caps Lock está ligado!"_s, Panel1, 188, 85);
    lCaps2 = new QLabel(
        u"Ter Caps Lock ligado pode fazer com que introduza incorrectamente a palavra passe."_s, Panel1);
    lCaps2->setGeometry(188, 102, 282, 33);
    lCaps2->setWordWrap(true);
    lCaps2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QWidget *caps : QWidgetList {lCaps3, lCaps1, lCaps2})
        caps->hide();

    edFirma = new QComboBox(Panel1);
    edFirma->setEditable(false);
    edFirma->setGeometry(272, 139, 198, 21);
    edUname = new QLineEdit(Panel1);
    edUname->setGeometry(272, 163, 198, 21);
    edUname->setValidator(new UpperCaseValidator(edUname));
    edUpass = new QLineEdit(Panel1);
    edUpass->setGeometry(272, 187, 198, 21);
    edUpass->setEchoMode(QLineEdit::Password);
    // The style sheet property takes the mask character as a decimal Unicode code point.
    edUpass->setStyleSheet(u"QLineEdit { lineedit-password-character: 9679; }"_s);
    lFirma = captionFor(u"Firma"_s, edFirma);
    lUname = captionFor(u"Nome de utilizador"_s, edUname);
    lUpass = captionFor(u"Palavra passe"_s, edUpass);

    Panel3 = new QFrame(this);
    Panel3->setFrameShape(QFrame::NoFrame);
    Panel3->setGeometry(0, 221, 481, 40);

    lVersao = new QLabel(Panel1);
    lVersao->setFont(ui::Fonts::windowPixels(9));
    lVersao->move(12, 16);
    lVersao->setEnabled(false);

    lStatus = boldLabel(u"A iniciar sessão..."_s, Panel3, 339, 13);
    lStatus->hide();
    btnOk = new QPushButton(u"Entrar"_s, Panel3);
    btnOk->setGeometry(272, 8, 95, 25);
    btnCancelar = new QPushButton(u"Cancelar"_s, Panel3);
    btnCancelar->setGeometry(375, 8, 95, 25);
    // Enter belongs to the form's own key handling, never to a default button.
    for (QPushButton *button : {btnOk, btnCancelar}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Gives each widget the object name that matches its member name.
    const QList<std::pair<QWidget *, const char *>> names {
        {Panel1, "Panel1"},   {imgBack, "imgBack"},        {Label1, "Label1"},   {Label2, "Label2"},
        {lCaps1, "lCaps1"},   {lCaps2, "lCaps2"},          {lCaps3, "lCaps3"},   {lFirma, "lFirma"},
        {edFirma, "edFirma"}, {lUname, "lUname"},          {edUname, "edUname"}, {lUpass, "lUpass"},
        {edUpass, "edUpass"}, {Panel3, "Panel3"},          {lVersao, "lVersao"}, {lStatus, "lStatus"},
        {btnOk, "btnOk"},     {btnCancelar, "btnCancelar"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1StringView(name));

    setTabOrder(edFirma, edUname);
    setTabOrder(edUname, edUpass);
    setTabOrder(edUpass, btnOk);
    setTabOrder(btnOk, btnCancelar);

    // The form sees every key of its controls first.
    for (QWidget *control : QWidgetList {edFirma, edUname, edUpass, btnOk, btnCancelar})
        control->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, ui::guard(this, &TfrmLogin::btnOkClick));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { done(mrCancel); }));
    // This handler ignores index -1, so clearing the list or leaving it empty never moves
    // dbFirmas.
    connect(edFirma, &QComboBox::currentIndexChanged, this, ui::guard(this, &TfrmLogin::edFirmaClick));

    FormCreate();
}

bool TfrmLogin::Execute()
{
    // done(mrCancel) and done(mrAbort) both give false here, the same as a plain rejection.
    return exec() == QDialog::Accepted;
}

void TfrmLogin::FormCreate()
{
    lVersao->setText(vlq2::versionLabelText());
    lVersao->adjustSize();
    // The counter starts again with each new window, not with each show.
    m_loginAttempts = 0;
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        QDialog::showEvent(event);
        // Only shows the program asks for fill the form; a show the window system sends, such as
        // restoring from a minimised state, keeps what was typed.
        if (!event->spontaneous())
            FormShow();
    });
}

void TfrmLogin::FormShow()
{
    db::Dataset &firmas = m_main.dbFirmas;
    if (!firmas.isActive())
        firmas.open();
    {
        // The list is filled with no entry selected, so that selecting entry 0 below is a
        // change of selection and moves dbFirmas to record 1.
        const QSignalBlocker blocker(edFirma);
        edFirma->clear();
        // Entries follow the dataset order, so entry i is record i + 1; edFirmaClick and the
        // restore below both depend on this.
        for (firmas.first(); !firmas.eof(); firmas.next())
            edFirma->addItem(firmas.asText(u"NOME"_s));
        edFirma->setCurrentIndex(-1);
    }
    edFirma->setCurrentIndex(0);

    const int lastFirma = ReadConfigInteger(QString(), u"LastFirma"_s, 0);
    const int lastLocal = ReadConfigInteger(QString(), u"LastLocal"_s, 0);
    // On success locate leaves dbFirmas on the found record: a company found at record 3 sets
    // entry 2, and edFirmaClick moves to record 3 again.
    if (firmas.locate(u"FIRMA;LOCAL"_s, {lastFirma, lastLocal}))
        edFirma->setCurrentIndex(firmas.recNo() - 1);

    // A missing ShowLastUser setting counts as 1, so the last user is shown unless it is turned
    // off.
    if (ReadConfigInteger(u"\\Preferences"_s, u"ShowLastUser"_s, 1) == 1)
        edUname->setText(ReadConfigString(QString(), u"LastUser"_s, QString()));
    edUname->setFocus();
}

void TfrmLogin::edFirmaClick(int index)
{
    if (index >= 0)
        m_main.dbFirmas.setRecNo(index + 1);
}

bool TfrmLogin::event(QEvent *event)
{
    // Caps Lock may have changed while another window had the focus.
    if (event->type() == QEvent::WindowActivate)
        UpdateCapsLockWarning();
    return QDialog::event(event);
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        if (event->type() == QEvent::KeyRelease) {
            UpdateCapsLockWarning();
        } else if (event->type() == QEvent::KeyPress) {
            UpdateCapsLockWarning();
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter in any of the five controls, Cancel included, starts the check; returning true
            // keeps the key from the control itself.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                btnOkClick();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}

void TfrmLogin::UpdateCapsLockWarning()
{
    const bool warn = ui::KeyState::current().capsLockWarning();
    lCaps1->setVisible(warn);
    lCaps2->setVisible(warn);
    lCaps3->setVisible(warn);
}

void TfrmLogin::reject()
{
    ui::guarded([&] {
        // Escape or the close box during a check would end the dialog under the check's feet.
        if (!m_checking)
            done(mrCancel);
    });
}

// Swaps the login controls for the status label, or back again.
void TfrmLogin::ShowLoginControls(bool show)
{
    for (QWidget *control :
         QWidgetList {edFirma, edUname, edUpass, lFirma, lUname, lUpass, btnOk, btnCancelar})
        control->setVisible(show);
    lStatus->setVisible(!show);
    // Lets the status label paint before the check blocks on the database; this is also why
    // m_checking is needed.
    QCoreApplication::processEvents();
}

void TfrmLogin::btnOkClick()
{
    // Pending events are processed while the check runs; a second Enter or click among them
    // must not start a check inside the running one.
    if (m_checking)
        return;
    const QString userName = cripto::trimmedCredential(edUname->text());
    if (userName.isEmpty()) {
        edUname->setFocus();
        return;
    }
    const QString password = cripto::trimmedCredential(edUpass->text());
    if (password.isEmpty()) {
        edUpass->setFocus();
        return;
    }

    m_checking = true;
    // The guard clears the flag on every way out, an exception included.
    const auto checkEnded = qScopeGuard([this] { m_checking = false; });
    ShowLoginControls(false);
    {
        // A database error leaves the window usable before it goes on to the error handling.
        auto showControlsOnError = qScopeGuard([this] { ShowLoginControls(true); });
        // If this throws, the guard shows the controls again and the exception still passes on.
        checkLogin(userName, password);
        showControlsOnError.dismiss();
    }
    ShowLoginControls(true);
    // After done or accept the dialog is hidden and the box reports invisible, so the focus is set
    // only when the window stays open.
    if (edUpass->isVisible())
        edUpass->setFocus();
}

void TfrmLogin::checkLogin(const QString &userName, const QString &password)
{
    // Attempts 1 and 2 get the retry message; the third wrong attempt ends the dialog with
    // mrAbort.
    ++m_loginAttempts;
    switch (auth::checkLogin(m_main.dbConnection, userName, password)) {
    case auth::LoginCheck::WrongCredentials:
        if (m_loginAttempts <= 2) {
            ui::MessageBox::error(
                u"Nome de utilizador ou palavra passe inválido!\r\rCertifique-se de que 'Caps Lock' "
                u"não está acidentalmente activo e tente novamente."_s,
                captionLogin, this);
        } else {
            ui::MessageBox::error(
                u"Nome de utilizador ou palavra passe inválido!\r\rCertifique-se de que 'Caps Lock' "
                u"não está acidentalmente activo. Após a terceira tentativa o programa vai fechar!"_s,
                captionLogin, this);
            // The message has been closed by now, so the dialog ends only after the user has read
            // the warning.
            done(mrAbort);
        }
        return;
    case auth::LoginCheck::DisabledAccount:
        ui::MessageBox::error(
            u"Esta conta de utilizador não está activa! Para mais informações contacte o supervisor "
            u"do VLQ."_s,
            captionLogin, this);
        // A disabled account ends the dialog at once, whatever the attempt count.
        done(mrAbort);
        return;
    case auth::LoginCheck::Accepted:
        break;
    }

    // Saved only on acceptance; the company and location come from dbFirmas' current row, which
    // the list's selection keeps in step.
    WriteConfigString(QString(), u"LastUser"_s, userName);
    WriteConfigInteger(QString(), u"LastFirma"_s, m_main.dbFirmas.asInteger(u"FIRMA"_s));
    WriteConfigInteger(QString(), u"LastLocal"_s, m_main.dbFirmas.asInteger(u"LOCAL"_s));
    // Blocks the GUI thread while the status label stays up, m_loginPauseMs long.
    QThread::msleep(m_loginPauseMs);
    accept();
}
