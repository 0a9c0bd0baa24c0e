#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace session {
class Session;
}

// The login window: the user chooses a company and location, types a user name and a
// password, and the pair is checked against the product's user table. The chosen company and
// location stay the current row of the main window's dbFirmas for the rest of the run.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    // Modal results besides QDialog::Accepted (OK).
    enum { mrCancel = 2, mrAbort = 3 };

    explicit TfrmLogin(session::Session &mainDatabase, QWidget *parent = nullptr);

    // Shows the window modally; true when the user logged in.
    bool Execute();

    // How long the status label stays up after a successful login; 1000 ms unless a test
    // shortens it.
    void setLoginPauseMs(int milliseconds) { m_loginPauseMs = milliseconds; }
    int loginAttempts() const { return m_loginAttempts; }

    QFrame *Panel1;
    QLabel *imgBack;
    QLabel *Label1;
    QLabel *Label2;
    QFrame *lCaps3;
    QLabel *lCaps1;
    QLabel *lCaps2;
    QLabel *lFirma;
    QComboBox *edFirma;
    QLabel *lUname;
    QLineEdit *edUname;
    QLabel *lUpass;
    QLineEdit *edUpass;
    QFrame *Panel3;
    QLabel *lVersao;
    QLabel *lStatus;
    QPushButton *btnOk;
    QPushButton *btnCancelar;

public Q_SLOTS:
    void btnOkClick();
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void edFirmaClick(int index);
    void UpdateCapsLockWarning();
    void ShowLoginControls(bool show);
    // Steps of the check that reach the database; they may end the dialog.
    void checkLogin(const QString &userName, const QString &password);

    session::Session &m_main;
    int m_loginAttempts = 0;
    int m_loginPauseMs = 1000;
    bool m_checking = false;
};

// The login window of the run, set by the entry point.
extern TfrmLogin *frmLogin;
