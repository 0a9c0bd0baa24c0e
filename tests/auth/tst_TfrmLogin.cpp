/*
 * Tests the login dialog TfrmLogin against a demo database built once in initTestCase. Four users
 * are added there with hashed passwords, covering an inactive account, a quote in a name and a
 * null state. Each test stores the remembered firm, location and user through writeSettings and
 * builds the dialog on the shared session m_main. The test then drives it from a zero-delay timer
 * inside Execute's modal loop, or shows it and ends with reject. ui::MessageScript captures the
 * error boxes so their texts can be compared instead of shown. Several tests move the dbFirmas
 * cursor, so each one sets it before relying on it.
 */
#include "auth/unLogin.h"

#include "auth/cripto.h"
#include "base/Version.h"
#include "base/unVLQ2Tools.h"
#include "session/Session.h"
#include "support/DemoDatabase.h"
#include "ui/KeyState.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Expected after a failed first or second attempt; thirdAttempt is the text expected on the third.
const QString tryAgain
    = u"Nome de utilizador ou palavra passe inválido!\r\rCertifique-se de que 'Caps Lock' não "
      u"está acidentalmente activo e tente novamente."_s;
const QString thirdAttempt
    = u"Nome de utilizador ou palavra passe inválido!\r\rCertifique-se de que 'Caps Lock' não "
      u"está acidentalmente activo. Após a terceira tentativa o programa vai fechar!"_s;
// Expected when name and password match but the account's ACTIVEUSER is 'F'.
const QString disabled
    = u"Esta conta de utilizador não está activa! Para mais informações contacte o supervisor do VLQ."_s;

// What the dialog looked like when the test stopped typing.
struct Outcome
{
    // Whether the dialog was still visible after the last Enter; focus and texts are compared only
    // when it was.
    bool stillOpen = false;
    QWidget *focus = nullptr;
    QString userText;
    QString passwordText;
    // The counter read from loginAttempts once typing stopped.
    int attempts = 0;
    bool controlsShown = false;
    bool statusShown = false;
};

} // namespace

class tst_TfrmLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // The session the dialogs log into; its connection and dbFirmas stay open across tests, and
    // the dialog moves the dbFirmas cursor when a firm is chosen.
    session::Session m_main;
    // Number of dbFirmas records, found in initTestCase; formShow resolves its -1 rows against it.
    int m_firmasRows = 0;

    void writeSettings(int lastFirma, int lastLocal, int showLastUser, const QString &lastUser)
    {
        // Removing user.conf first drops keys left by earlier tests before the four below are
        // stored; ShowLastUser goes under the Preferences section, the others at top level.
        QFile::remove(m_folder.filePath(u"user.conf"_s));
        WriteConfigInteger(QString(), u"LastFirma"_s, lastFirma);
        WriteConfigInteger(QString(), u"LastLocal"_s, lastLocal);
        WriteConfigString(QString(), u"LastUser"_s, lastUser);
        WriteConfigInteger(u"\\Preferences"_s, u"ShowLastUser"_s, showLastUser);
    }

    // FIRMA and LOCAL of dbFirmas' record (counting from 1).
    QPair<int, int> firmaLocalOf(int recNo)
    {
        // Moves the shared cursor as a side effect, so callers set it again whenever the position
        // matters.
        m_main.dbFirmas.setRecNo(recNo);
        return {m_main.dbFirmas.asInteger(u"FIRMA"_s), m_main.dbFirmas.asInteger(u"LOCAL"_s)};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).mkpath(u"program"_s);
        // Program folder, user file and system file all live inside the temporary folder, so tests
        // never read or write a real configuration.
        vlq2::setConfigLocations({m_folder.filePath(u"program"_s), m_folder.filePath(u"user.conf"_s),
                                  m_folder.filePath(u"system.conf"_s)});

        const QString database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 10});
        QVERIFY(!database.isEmpty());
        // Users of this test, with the product's stored password form. One name holds a quote.
        QString sql;
        const QList<std::tuple<QString, QString, QString>> users {{u"TESTE"_s, u"segredo"_s, u"T"_s},
                                                                  {u"INATIVO"_s, u"inativo"_s, u"F"_s},
                                                                  {u"O'BRIEN"_s, u"aspas"_s, u"T"_s},
                                                                  {u"SEMESTADO"_s, u"nulo"_s, QString()}};
        for (const auto &[name, password, active] : users) {
            // Quotes in names are doubled for the SQL literal, so O'BRIEN is stored intact; PASS
            // holds HashPassword of name and password, and an empty active state becomes SQL null.
            sql += u"insert into SUP_0002 (LOGNAME, PASS, ACTIVEUSER) values ('%1', '%2', %3);\n"_s.arg(
                QString(name).replace(u"'"_s, u"''"_s), HashPassword(name, password),
                active.isEmpty() ? u"null"_s : u"'%1'"_s.arg(active));
        }
        QVERIFY(testsupport::runIsql(database, sql + u"commit;\n"_s));

        m_main.dbConnection.setDatabaseName(database);
        m_main.dbConnection.setUserName(u"SYSDBA"_s);
        m_main.dbConnection.open();
        m_main.dbFirmas.open();
        // Records count from 1, so the record number of the last one is the record count.
        m_main.dbFirmas.last();
        m_firmasRows = m_main.dbFirmas.recNo();
        // At least two records are needed by the tests that pick the second location.
        QVERIFY(m_firmasRows >= 2);
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("typed"); // "name|password" for each Enter
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("focus");

        // Empty or blank input counts no attempt and shows no message; focus returns to the empty
        // field, the name being checked first.
        QTest::newRow("both empty, Enter three times")
            << QStringList {u"|"_s, u"|"_s, u"|"_s} << QStringList() << false << 0 << u"edUname"_s;
        QTest::newRow("only blanks") << QStringList {u"   |  "_s} << QStringList() << false << 0
                                     << u"edUname"_s;
        QTest::newRow("password empty")
            << QStringList {u"teste|"_s} << QStringList() << false << 0 << u"edUpass"_s;
        // Blanks around either text are trimmed and the lower-case name still matches, so these
        // rows succeed on the first attempt.
        QTest::newRow("blanks around name and password")
            << QStringList {u"  teste  |  segredo "_s} << QStringList() << true << 1 << QString();
        QTest::newRow("lower-case name")
            << QStringList {u"teste|segredo"_s} << QStringList() << true << 1 << QString();
        QTest::newRow("wrong password once")
            << QStringList {u"teste|errada"_s} << QStringList {tryAgain} << false << 1 << u"edUpass"_s;
        QTest::newRow("wrong password twice")
            << QStringList {u"teste|errada"_s, u"teste|outra"_s} << QStringList {tryAgain, tryAgain} << false
            << 2 << u"edUpass"_s;
        // The third failure gets its own message; this row names no focus, so the dialog's state
        // afterwards is not compared.
        QTest::newRow("wrong password three times")
            << QStringList {u"teste|errada"_s, u"teste|outra"_s, u"teste|mais uma"_s}
            << QStringList {tryAgain, tryAgain, thirdAttempt} << false << 3 << QString();
        // Attempts count every try, the successful one included: one wrong and then right gives 2.
        QTest::newRow("wrong, then right") << QStringList {u"teste|errada"_s, u"teste|segredo"_s}
                                           << QStringList {tryAgain} << true << 2 << QString();
        QTest::newRow("unknown user")
            << QStringList {u"ninguem|segredo"_s} << QStringList {tryAgain} << false << 1 << u"edUpass"_s;
        QTest::newRow("name longer than any user's")
            << QStringList {u"utilizador_de_nome_muito_longo|segredo"_s} << QStringList {tryAgain} << false
            << 1 << u"edUpass"_s;
        QTest::newRow("password of another user")
            << QStringList {u"teste|inativo"_s} << QStringList {tryAgain} << false << 1 << u"edUpass"_s;
        QTest::newRow("disabled account")
            << QStringList {u"inativo|inativo"_s} << QStringList {disabled} << false << 1 << QString();
        // A null ACTIVEUSER counts as active.
        QTest::newRow("account with no state is active")
            << QStringList {u"semestado|nulo"_s} << QStringList() << true << 1 << QString();
        // A name shaped to alter a quoted SQL condition must fail like any unknown name, while a
        // real name with a quote must still log in.
        QTest::newRow("quote in a wrong name")
            << QStringList {u"x' or ''='|errada"_s} << QStringList {tryAgain} << false << 1 << u"edUpass"_s;
        QTest::newRow("quote in a right name")
            << QStringList {u"o'brien|aspas"_s} << QStringList() << true << 1 << QString();
    }

    void check()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, messages);
        QFETCH(bool, result);
        QFETCH(int, attempts);
        QFETCH(QString, focus);

        writeSettings(0, 0, 0, QString());
        ui::MessageScript script;
        TfrmLogin login(m_main);
        // Set to zero so each check finishes without pausing.
        login.setLoginPauseMs(0);
        Outcome outcome;
        // The typing runs inside Execute's modal loop; Execute returns only once the dialog
        // closes, hence the Cancel click below when it is still open.
        QTimer::singleShot(0, this, [&] {
            for (const QString &entry : typed) {
                const QStringList parts = entry.split(u'|');
                // Fields are cleared first, since after a failure the dialog keeps the typed
                // texts.
                login.edUname->clear();
                QTest::keyClicks(login.edUname, parts[0]);
                login.edUpass->clear();
                QTest::keyClicks(login.edUpass, parts[1]);
                QTest::keyClick(login.edUpass, Qt::Key_Return);
                // A success, or a failure that hides the dialog, ends the typing early.
                if (!login.isVisible())
                    break;
            }
            outcome.stillOpen = login.isVisible();
            outcome.focus = login.focusWidget();
            outcome.userText = login.edUname->text();
            outcome.passwordText = login.edUpass->text();
            outcome.attempts = login.loginAttempts();
            outcome.controlsShown = login.edUname->isVisible() && login.btnOk->isVisible();
            outcome.statusShown = login.lStatus->isVisible();
            if (outcome.stillOpen)
                login.btnCancelar->click();
        });
        const bool executed = login.Execute();

        QStringList shown;
        for (const ui::ShownMessage &message : script.shown()) {
            // Every captured box must be an error with the dialog's caption; their texts are then
            // compared in order.
            QCOMPARE(message.kind, ui::MessageKind::Error);
            QCOMPARE(message.caption, u"Acesso condicionado"_s);
            shown << message.text;
        }
        QCOMPARE(shown, messages);
        QCOMPARE(executed, result);
        QCOMPARE(outcome.attempts, attempts);
        if (!focus.isEmpty()) {
            QVERIFY(outcome.stillOpen);
            QVERIFY(outcome.focus);
            QCOMPARE(outcome.focus->objectName(), focus);
            QVERIFY(outcome.controlsShown);
            QVERIFY(!outcome.statusShown);
            // The last typed texts stay, the name in capitals.
            const QStringList last = typed.last().split(u'|');
            // Upper-cased but not trimmed: the field keeps blanks as they were typed.
            QCOMPARE(outcome.userText, last[0].toUpper());
            QCOMPARE(outcome.passwordText, last[1]);
        }

        const QString lastUser = ReadConfigString(QString(), u"LastUser"_s, QString());
        if (result) {
            // On success the stored name is trimmed and in capitals, and the stored firm and
            // location come from the record the combo box selected, its index plus 1.
            const QString name = typed.last().split(u'|')[0].trimmed().toUpper();
            QCOMPARE(lastUser, name);
            QCOMPARE(m_main.dbFirmas.recNo(), login.edFirma->currentIndex() + 1);
            QCOMPARE(ReadConfigInteger(QString(), u"LastFirma"_s, -1), m_main.dbFirmas.asInteger(u"FIRMA"_s));
            QCOMPARE(ReadConfigInteger(QString(), u"LastLocal"_s, -1), m_main.dbFirmas.asInteger(u"LOCAL"_s));
        } else {
            // Any failure leaves LastUser as writeSettings stored it, empty.
            QCOMPARE(lastUser, QString());
        }
    }

    void chosenCompanyIsRemembered()
    {
        // ShowLastUser 1 makes the next dialog fill in the remembered name.
        writeSettings(0, 0, 1, QString());
        // Read before the dialog is built, since reading moves the cursor.
        const QPair<int, int> second = firmaLocalOf(2);
        TfrmLogin login(m_main);
        login.setLoginPauseMs(0);
        ui::MessageScript script;
        QTimer::singleShot(0, this, [&] {
            login.edFirma->setCurrentIndex(1);
            // Choosing a combo entry moves dbFirmas at once: index 1 is record 2.
            QCOMPARE(m_main.dbFirmas.recNo(), 2);
            QTest::keyClicks(login.edUname, u"teste"_s);
            QTest::keyClicks(login.edUpass, u"segredo"_s);
            // The keypad Enter key submits just as Return does.
            QTest::keyClick(login.edUpass, Qt::Key_Enter);
        });
        QVERIFY(login.Execute());
        QCOMPARE(m_main.dbFirmas.recNo(), 2);
        QCOMPARE(ReadConfigInteger(QString(), u"LastFirma"_s, -1), second.first);
        QCOMPARE(ReadConfigInteger(QString(), u"LastLocal"_s, -1), second.second);

        // The next showing preselects it and fills in the user.
        TfrmLogin next(m_main);
        next.show();
        QCOMPARE(next.edFirma->currentIndex(), 1);
        QCOMPARE(m_main.dbFirmas.recNo(), 2);
        QCOMPARE(next.edUname->text(), u"TESTE"_s);
        next.reject();
    }

    void formShow_data()
    {
        QTest::addColumn<int>("lastRecNo"); // record whose FIRMA/LOCAL are stored; 0 for none
        QTest::addColumn<int>("showLastUser");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("userName");

        // -1 in lastRecNo and selected stands for the last record and its index, resolved in
        // formShow from m_firmasRows; only ShowLastUser 1 fills in the stored name, while 0 and 2
        // leave it empty.
        QTest::newRow("nothing stored") << 0 << 1 << 0 << u"ADMIN"_s;
        QTest::newRow("last location preselected") << -1 << 1 << -1 << u"ADMIN"_s;
        QTest::newRow("second location preselected") << 2 << 1 << 1 << u"ADMIN"_s;
        QTest::newRow("ShowLastUser 0") << 0 << 0 << 0 << QString();
        QTest::newRow("ShowLastUser 2") << 0 << 2 << 0 << QString();
    }

    void formShow()
    {
        QFETCH(int, lastRecNo);
        QFETCH(int, showLastUser);
        QFETCH(int, selected);
        QFETCH(QString, userName);

        if (lastRecNo < 0)
            lastRecNo = m_firmasRows;
        if (selected < 0)
            selected = m_firmasRows - 1;
        const QPair<int, int> stored = lastRecNo > 0 ? firmaLocalOf(lastRecNo) : QPair<int, int>(0, 0);
        writeSettings(stored.first, stored.second, showLastUser, u"ADMIN"_s);
        // The cursor is parked on the last record, so the rows expecting index 0 show the dialog
        // moving it back.
        m_main.dbFirmas.setRecNo(m_firmasRows);

        TfrmLogin login(m_main);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QCOMPARE(login.edFirma->currentIndex(), selected);
        // The cursor follows the selection: index i is record i + 1.
        QCOMPARE(m_main.dbFirmas.recNo(), selected + 1);
        QCOMPARE(login.edUname->text(), userName);
        QCOMPARE(login.focusWidget(), login.edUname);
        QCOMPARE(login.edFirma->count(), m_firmasRows);
        // The combo box lists the NOME of each record, in record order.
        for (int row = 0; row < m_firmasRows; ++row) {
            m_main.dbFirmas.setRecNo(row + 1);
            QCOMPARE(login.edFirma->itemText(row), m_main.dbFirmas.asText(u"NOME"_s));
        }
        login.reject();
    }

    void missingLocationSelectsFirstEntry()
    {
        // No record has this firm and location, so the dialog falls back to the first entry and
        // moves the cursor there.
        writeSettings(9999, 9999, 1, QString());
        m_main.dbFirmas.setRecNo(m_firmasRows);
        TfrmLogin login(m_main);
        login.show();
        QCOMPARE(login.edFirma->currentIndex(), 0);
        QCOMPARE(m_main.dbFirmas.recNo(), 1);
        login.reject();
    }

    void capsLockWarning_data()
    {
        QTest::addColumn<bool>("capsLock");
        QTest::addColumn<bool>("keyDown");
        QTest::addColumn<bool>("shown");

        QTest::newRow("on, key released") << true << false << true;
        QTest::newRow("on, key held down") << true << true << false;
        QTest::newRow("off") << false << false << false;
        QTest::newRow("off, key held down") << false << true << false;
    }

    void capsLockWarning()
    {
        QFETCH(bool, capsLock);
        QFETCH(bool, keyDown);
        QFETCH(bool, shown);

        writeSettings(0, 0, 0, QString());
        // Replaces the keyboard state the dialog reads, starting with everything off, so the
        // warning is hidden when the dialog shows.
        ui::KeyStateOverride keyboard({});
        TfrmLogin login(m_main);
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QVERIFY(login.lCaps1->isHidden());

        ui::KeyboardState state;
        state.capsLock = capsLock;
        state.capsLockKeyDown = keyDown;
        keyboard.set(state);
        // The warning shows only when Caps Lock is on and its key is not held down, as the data
        // rows lay out.
        QTest::keyPress(login.edUname, Qt::Key_CapsLock);
        // All three warning parts show or hide together.
        for (QWidget *part : QWidgetList {login.lCaps1, login.lCaps2, login.lCaps3})
            QCOMPARE(part->isVisible(), shown);

        // Releasing the key updates the warning too.
        state.capsLockKeyDown = false;
        keyboard.set(state);
        QTest::keyRelease(login.edUname, Qt::Key_CapsLock);
        // Once the key is released, the warning follows the Caps Lock state alone.
        QCOMPARE(login.lCaps1->isVisible(), capsLock);
        login.reject();
    }

    void secondEnterDuringCheckStartsNoCheck()
    {
        writeSettings(0, 0, 0, QString());
        ui::MessageScript script;
        TfrmLogin login(m_main);
        login.show();
        QTest::keyClicks(login.edUname, u"teste"_s);
        QTest::keyClicks(login.edUpass, u"errada"_s);
        // Queued now, delivered while the check processes pending events.
        QCoreApplication::postEvent(login.edUpass,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        // The click starts the check; the posted Return reaches edUpass during it and must not
        // start a second one, hence one attempt and one message.
        QTest::keyClick(login.edUpass, Qt::Key_Return);
        // Delivers anything still queued, so a late second check would also be counted.
        QCoreApplication::processEvents();
        QCOMPARE(login.loginAttempts(), 1);
        QCOMPARE(script.shown().size(), 1);
        login.reject();
    }

    void databaseErrorShowsControlsAgain()
    {
        writeSettings(0, 0, 0, QString());
        TfrmLogin login(m_main);
        login.show();
        QTest::keyClicks(login.edUname, u"teste"_s);
        QTest::keyClicks(login.edUpass, u"segredo"_s);
        const QString path = m_main.dbConnection.databaseName();
        m_main.dbConnection.close();
        bool raised = false;
        try {
            // With the connection closed the check throws; the exception leaves btnOkClick and is
            // caught here.
            login.btnOkClick();
        } catch (const std::exception &) {
            raised = true;
        }
        QVERIFY(raised);
        // After the failure the dialog stays open with its input controls back and the status
        // label hidden.
        QVERIFY(login.isVisible());
        QVERIFY(login.edUname->isVisible());
        QVERIFY(login.btnOk->isVisible());
        QVERIFY(!login.lStatus->isVisible());
        login.reject();

        // Reopens the shared connection and dbFirmas on the same database for the tests that
        // follow.
        m_main.dbConnection.open();
        m_main.dbFirmas.open();
        QCOMPARE(m_main.dbConnection.databaseName(), path);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QRect>("geometry"); // an empty size: the label's own size
        QTest::addColumn<QString>("text");

        QTest::newRow("Label1") << u"Label1"_s << QRect(12, 40, 0, 0)
                                << u"VLQ2 - Software de Gestão e Facturação"_s;
        QTest::newRow("Label2") << u"Label2"_s << QRect(12, 59, 0, 0) << u"Explorador de dados"_s;
        QTest::newRow("lCaps1") << u"lCaps1"_s << QRect(188, 85, 0, 0) << u"Caps Lock está ligado!"_s;
        QTest::newRow("lCaps2")
            << u"lCaps2"_s << QRect(188, 102, 282, 33)
            << u"Ter Caps Lock ligado pode fazer com que introduza incorrectamente a palavra "
               u"passe."_s;
        QTest::newRow("lCaps3") << u"lCaps3"_s << QRect(178, 80, 292, 55) << QString();
        QTest::newRow("lFirma") << u"lFirma"_s << QRect() << u"Firma"_s;
        QTest::newRow("lUname") << u"lUname"_s << QRect() << u"Nome de utilizador"_s;
        QTest::newRow("lUpass") << u"lUpass"_s << QRect() << u"Palavra passe"_s;
        QTest::newRow("lVersao") << u"lVersao"_s << QRect(12, 16, 0, 0) << vlq2::versionLabelText();
        QTest::newRow("lStatus") << u"lStatus"_s << QRect(339, 13, 0, 0) << u"A iniciar sessão..."_s;
        QTest::newRow("btnOk") << u"btnOk"_s << QRect(272, 8, 95, 25) << u"Entrar"_s;
        QTest::newRow("btnCancelar") << u"btnCancelar"_s << QRect(375, 8, 95, 25) << u"Cancelar"_s;
    }

    void layout()
    {
        QFETCH(QString, component);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);

        TfrmLogin login(m_main);
        const QMap<QString, QWidget *> widgets {
            {u"Label1"_s, login.Label1},   {u"Label2"_s, login.Label2},
            {u"lCaps1"_s, login.lCaps1},   {u"lCaps2"_s, login.lCaps2},
            {u"lCaps3"_s, login.lCaps3},   {u"lFirma"_s, login.lFirma},
            {u"lUname"_s, login.lUname},   {u"lUpass"_s, login.lUpass},
            {u"lVersao"_s, login.lVersao}, {u"lStatus"_s, login.lStatus},
            {u"btnOk"_s, login.btnOk},     {u"btnCancelar"_s, login.btnCancelar}};
        QWidget *widget = widgets.value(component);
        // A valid rectangle compares the whole geometry, as for the buttons.
        if (geometry.isValid())
            QCOMPARE(widget->geometry(), geometry);
        else if (!geometry.isNull())
            QCOMPARE(widget->pos(), geometry.topLeft());
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(label->text(), text);
            // Word-wrapped labels are left out of the width check, since their text wraps to
            // whatever width they are given.
            if (!label->wordWrap())
                QVERIFY(label->width() >= label->sizeHint().width());
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            QCOMPARE(button->text(), text);
        }
    }

    void formAndEditBoxes()
    {
        TfrmLogin login(m_main);
        QCOMPARE(login.windowTitle(), u"Acesso condicionado"_s);
        QCOMPARE(login.size(), QSize(481, 261));
        QCOMPARE(login.minimumSize(), login.maximumSize());
        QCOMPARE(login.edFirma->pos(), QPoint(272, 139));
        QCOMPARE(login.edUname->pos(), QPoint(272, 163));
        QCOMPARE(login.edUpass->pos(), QPoint(272, 187));
        for (QWidget *box : QWidgetList {login.edFirma, login.edUname, login.edUpass})
            QCOMPARE(box->width(), 198);
        // Not editable, so a firm can only be picked from the list.
        QVERIFY(!login.edFirma->isEditable());
        QCOMPARE(login.edUpass->echoMode(), QLineEdit::Password);
        QCOMPARE(
            login.edUpass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, login.edUpass),
            0x25CF);
        QCOMPARE(login.Label1->palette().color(QPalette::WindowText), QColor(167, 167, 167));
        QVERIFY(login.Label2->font().bold());
        QVERIFY(!login.lVersao->isEnabled());
        QCOMPARE(login.lVersao->font().pixelSize(), 9);
    }

    void tabOrder()
    {
        writeSettings(0, 0, 0, QString());
        TfrmLogin login(m_main);
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        login.edFirma->setFocus();
        // Tab moves from firm to name, then to password.
        QTest::keyClick(login.edFirma, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login.edUname);
        QTest::keyClick(login.edUname, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login.edUpass);
        login.reject();
    }
};

QTEST_MAIN(tst_TfrmLogin)
#include "tst_TfrmLogin.moc"
