/*
 * Starts the explorer and runs it through its main loop. It wires the termination signals and the
 * session end to an orderly close. It builds the main and login windows, takes the connection
 * values from the command line or the configuration, connects, and runs the login. Only after a
 * successful login does it build the secondary windows on the main window's session and show the
 * main window. The global window pointers mirror the unique_ptr owners and are cleared on every
 * way out. A failed step goes through refuseStart, which gives exit status 0.
 */
#include "app/Startup.h"

#include "app/TerminationSignals.h"
#include "app/unAbout.h"
#include "auth/cripto.h"
#include "auth/unLogin.h"
#include "base/Error.h"
#include "base/unVLQ2Tools.h"
#include "history/QueryHistory.h"
#include "library/unOpenSaveDlg.h"
#include "params/unCustomersDlg.h"
#include "params/unFields.h"
#include "params/unParams.h"
#include "params/unProductsDlg.h"
#include "ui/Application.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"
#include "workspace/unMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSessionManager>

#include <memory>

namespace app {

namespace {

// A value given on the command line is kept. An empty one is read from the base section, as the
// empty section suffix selects, and decoded. A setting that is missing stays empty.
void completeValue(QString &value, const QString &settingName)
{
    if (!value.isEmpty())
        return;
    value = ReadConfigString(QString(), settingName, QString());
    if (!value.isEmpty())
        value = DecodeConfigValue(value);
}

// Ends a start that did not get through: the editor goes first, as when the window closes.
int refuseStart()
{
    if (frmMain)
        frmMain->destroyEditor();
    QCoreApplication::quit();
    return 0;
}

} // namespace

CommandLine scanCommandLine(const QStringList &arguments)
{
    CommandLine values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // next is empty when the option comes last. In that case the value is left empty and
        // filled from the configuration later.
        const QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        // Values are taken whatever they look like, and a later repeat wins. For example,
        // ["-uname", "-upass"] sets userName to "-upass" and password to "".
        if (argument == QLatin1String("-ignoredbver"))
            values.ignoreDbVersion = true;
        else if (argument == QLatin1String("-dbpath"))
            values.dbPath = next;
        else if (argument == QLatin1String("-uname"))
            values.userName = next;
        else if (argument == QLatin1String("-upass"))
            values.password = next;
    }
    return values;
}

void completeFromConfiguration(CommandLine &values)
{
    completeValue(values.dbPath, QStringLiteral("DatabasePath"));
    completeValue(values.userName, QStringLiteral("DatabaseUser"));
    completeValue(values.password, QStringLiteral("DatabasePass"));
}

int runExplorer(const QStringList &arguments)
{
    QApplication::setApplicationName(QStringLiteral("VLQ2"));
    ui::Fonts::load();
    // A failure to decode a stored value is shown to the user in an error message box.
    cripto::setDecodeFailureReporter(
        [](const QString &text, const QString &caption) { ui::MessageBox::error(text, caption); });

    // Nobody may be there to answer a termination signal: the program ends in order without
    // asking, keeping what the user has not saved. Every event loop running, modal ones
    // included, ends with it.
    bool endedBySignal = false;
    TerminationSignals termination;
    // The flag makes any signal after the first do nothing. The flag and termination both live on
    // this stack, and termination, which owns the connection, is destroyed first.
    QObject::connect(&termination, &TerminationSignals::received, &termination, ui::guard([&endedBySignal] {
        if (endedBySignal)
            return;
        endedBySignal = true;
        // Before the window is shown, there is nothing to close here. The start-up steps check the
        // flag instead after the login and after the recovered-text offer.
        if (frmMain && frmMain->isVisible())
            frmMain->endWithoutQuestion();
        QCoreApplication::exit(0);
    }));
    // A desktop session that ends asks first, as closing the window does.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &termination, [](QSessionManager &manager) {
        // The user is asked only when the window is visible and the session manager allows
        // interaction. The session end is cancelled if the close is refused, and the manager is
        // released in both cases.
        if (frmMain && frmMain->isVisible() && manager.allowsInteraction()) {
            if (!frmMain->confirmClose())
                manager.cancel();
            manager.release();
        }
    });

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmLogin> login;
    // The secondary windows read through the main window's connection: they go before it.
    std::unique_ptr<TfrmParams> params;
    std::unique_ptr<TfrmCustomersDlg> customers;
    std::unique_ptr<TfrmProductsDlg> products;
    std::unique_ptr<TfrmOpenSaveDlg> openSave;
    std::unique_ptr<TfrmFields> fields;
    // Declared after every owner, so it runs first on the way out and the globals are null before
    // any window is destroyed.
    const auto forget = qScopeGuard([] {
        frmFields = nullptr;
        frmOpenSaveDlg = nullptr;
        frmProductsDlg = nullptr;
        frmCustomersDlg = nullptr;
        frmParams = nullptr;
        frmLogin = nullptr;
        frmMain = nullptr;
    });
    try {
        main.reset(new TfrmMain);
        frmMain = main.get();
        frmMain->onAbout = &TfrmAbout::Execute;
        // The login window works on the main window's session, which the later connection also
        // uses.
        login.reset(new TfrmLogin(frmMain->session()));
        frmLogin = login.get();
        frmMain->session().IgnoreDbVersion = false;

        CommandLine values = scanCommandLine(arguments);
        frmMain->session().IgnoreDbVersion = values.ignoreDbVersion;
        completeFromConfiguration(values);
        // All three values are required. Any one still empty after completion refuses the start.
        if (values.dbPath.isEmpty() || values.userName.isEmpty() || values.password.isEmpty())
            return refuseStart();
        if (!frmMain->session().ConnectDatabase(frmMain->session().dbConnection, values.dbPath,
                                                values.userName, values.password, QString()))
            return refuseStart();
        // The Firebird client has taken the signals over at its first attach.
        TerminationSignals::install();
        // The start is refused both when the login does not succeed and when a signal ended its
        // modal loop.
        if (!frmLogin->Execute() || endedBySignal)
            return refuseStart();

        // The secondary windows are built only after a successful login, and each global is set as
        // soon as its window exists.
        params.reset(new TfrmParams(frmMain->session(), frmMain->ParamsText));
        frmParams = params.get();
        customers.reset(new TfrmCustomersDlg(frmMain->session()));
        frmCustomersDlg = customers.get();
        products.reset(new TfrmProductsDlg(frmMain->session()));
        frmProductsDlg = products.get();
        openSave.reset(new TfrmOpenSaveDlg(frmMain->session().dbConnection, *frmMain));
        frmOpenSaveDlg = openSave.get();
        fields.reset(new TfrmFields(frmMain->session().dbConnection, *frmMain, *frmMain->pgsMain,
                                    [] { return frmMain ? frmMain->mmSQL : nullptr; }));
        frmFields = fields.get();
        // The query history is opened for the user name typed at login.
        frmMain->openHistory(frmLogin->edUname->text(), history::QueryHistory::defaultFile());
        frmMain->watchFieldsWindow(*frmFields);
        frmMain->loadCatalog();

        frmMain->offerRecoveredText();
        if (endedBySignal)
            return refuseStart();
        frmMain->show();
        // The return value of exec is ignored, so a normal end always gives status 0.
        QApplication::exec();
        return 0;
    } catch (const base::SilentAbort &) {
        // A lost connection that the user chose not to wait for, before the window was shown.
        return refuseStart();
    } catch (const std::exception &error) {
        // Any other error is reported and gives status 1, and the guard still clears the globals.
        ui::Application::showException(error);
        return 1;
    }
}

} // namespace app
