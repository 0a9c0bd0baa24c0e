/*
 * Holds the connection's event handlers and the checks made on connecting. The constructor binds
 * the lost-connection, restore, terminate and error callbacks to this object's methods, gives
 * dbFirmas its company-and-location query and makes transQuery read-only. ConnectDatabase closes
 * an open connection, sets the login and opens it, then checks for the product's table and the
 * schema version, disconnecting if either check fails. DisconnectDatabase rolls back active
 * transactions before it closes the datasets and the connection.
 */
#include "session/Session.h"
#include "db/EmbeddedEngine.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace session {

using db::Connection;
using db::DatabaseError;
using db::ErrorKind;
using db::Transaction;

namespace {

// One row per location, with its company's fields. NOME is the company name, followed by the
// location's description in brackets when that description is not empty. Because the where tests
// f.firma, a location without a matching company row is left out, since a null fails the
// comparison.
const QString FirmasSql
    = QStringLiteral("select\n"
                     " l.firma,\n"
                     " case\n"
                     "  when (coalesce(l.descricao,'') <> '') then f.nome || ' (' || l.descricao || ')'\n"
                     "  else f.nome -- || ' (' || ltrim(rtrim(cast(l.code as varchar(50)))) || ')'\n"
                     " end as \"NOME\",\n"
                     " l.code as \"LOCAL\",\n"
                     " f.mora_porta, f.mora_rua, f.mora_localidade,\n"
                     " f.mora_cpostal, f.mora_distrito, f.mora_pais, f.design_comercial,\n"
                     " f.conservatoria_registo, f.numero_registo, f.nif, f.telefone, f.fax,\n"
                     " f.email, f.website\n"
                     "from sup_0010 l\n"
                     "left join sup_0001 f on f.firma=l.firma\n"
                     "where f.firma > 0\n"
                     "order by l.firma, l.code");

const QString DatabaseCaption = QStringLiteral("Base de dados ");
const QString LinkCaption = QStringLiteral("Erro de ligação");

// The schema version of the database, or an empty text when it carries none.
QString schemaVersion(Connection &connection)
{
    // The count is 0 when the DATABASE_VERSION generator is missing; the empty text returned then
    // is read by ConnectDatabase as "version unknown".
    const QVariant exists = connection.queryValue(
        QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = ?"),
        {QStringLiteral("DATABASE_VERSION")});
    if (exists.toLongLong() == 0)
        return {};
    return QString::number(connection.generatorValue(QStringLiteral("DATABASE_VERSION"), 0));
}

} // namespace

Session::Session()
{
    // Statements that name no transaction of their own use dbTransaction.
    dbConnection.setDefaultTransaction(&dbTransaction);
    // The user's answer decides between waiting for the connection to be restored and ending the
    // program.
    dbConnection.onConnectionLost = [this] {
        return dbConnectionLost();
    };
    dbConnection.onAfterRestore = [this] {
        dbConnectionAfterRestore();
    };
    dbConnection.onRestoreFailed = [this] {
        dbConnectionErrorRestoreConnect();
    };
    dbConnection.onTerminate = [] {
        QCoreApplication::exit(0);
    };
    dbConnection.onError = [this](const DatabaseError &error, bool &raise) {
        dbErrorHandlerFIBErrorEvent(error, raise);
    };
    dbFirmas.setSelectSql(FirmasSql);
    // The user's SQL only reads the product's data; the saved queries are written through
    // dbTransaction.
    transQuery.setReadOnly(true);
}

QString Session::executionErrorText(const DatabaseError &error)
{
    // A cancelled execution gets only our sentence, without the server's message.
    if (error.kind() == ErrorKind::Cancelled)
        return QStringLiteral("A execução da consulta foi cancelada.");
    if (error.isReadOnlyRefusal())
        return QStringLiteral("O explorador só lê dados: este comando alteraria a base de dados e não foi "
                              "executado.\n")
            + error.message();
    return error.message();
}

Session::~Session() = default;

bool Session::ConnectDatabase(Connection &connection, const QString &path, const QString &user,
                              const QString &password, const QString &role)
{
    // An open connection is closed first, so the new login always takes effect.
    if (connection.isOpen())
        connection.close();

    connection.setUserName(user);
    connection.setPassword(password);
    connection.setRoleName(role);
    connection.setCharacterSet(QStringLiteral("ISO8859_1"));
    connection.setDatabaseName(path);

    try {
        // A failed open shows its message and is not rethrown; the isOpen check below then returns
        // false.
        connection.open();
    } catch (const DatabaseError &error) {
        // The server's words alone do not say what to do about a file that another program has
        // open without a server.
        const QString held = error.isFileHeldByAnotherProcess()
            ? QStringLiteral(
                  "Outro programa tem o ficheiro da base de dados aberto sem passar pelo servidor, "
                  "e enquanto o tiver mais nenhum o pode abrir assim. Para que os dois trabalhem "
                  "ao mesmo tempo, indique a base de dados através do servidor: localhost:%1\r\r")
                  .arg(QFileInfo(path).absoluteFilePath())
            : QString();
        // Without the embedded engine fbclient takes a path without a host to a server on this
        // machine, and its error names a host the user never gave.
        const QString noEngine
            = error.isNetworkError() && !db::pathHasHost(path) && !db::embeddedEngineInstalled()
            ? QStringLiteral("A base de dados %1 não indica um servidor: para abrir o ficheiro directamente "
                             "é preciso o motor embebido do Firebird (pacote firebird3.0-server-core), que "
                             "não está instalado neste computador. Instale esse pacote, ou indique a base "
                             "de dados através de um servidor, na forma servidor:/caminho/ficheiro.fdb\r\r")
                  .arg(path)
            : QString();
        // The message reads: the held-file hint, then the missing-engine hint, then the server's
        // text; each hint is empty when it does not apply.
        ui::MessageBox::error(QStringLiteral("Mensagem de erro:\r\r") + held + noEngine + error.message()
                                  + QStringLiteral("\r\rTente iniciar o programa novamente e se o problema "
                                                   "persistir contacte o apoio técnico do VLQ2."),
                              QStringLiteral("Ocorreu um erro ao tentar ligar à base de dados"));
    }
    if (!connection.isOpen())
        return false;

    // The product's databases have a table named SUP_0001; a count of 0 means the database is some
    // other one.
    const QVariant productTables = connection.queryValue(
        QStringLiteral("select count(*) from rdb$relations where upper(rdb$relation_name)='SUP_0001' "));
    if (productTables.toLongLong() == 0) {
        ui::MessageBox::information(
            QStringLiteral("A base de dados à qual está a tentar aceder não está preparada para a execução "
                           "desta aplicação. Para mais informações contacte o apoio técnico do VLQ."),
            DatabaseCaption);
        DisconnectDatabase(connection);
        return false;
    }

    // -ignoredbver skips only the version check; the table check above always runs.
    if (!IgnoreDbVersion) {
        const QString version = schemaVersion(connection);
        bool known = false;
        // With SupportedSchemaVersion 1: version "1" passes, "2" is refused as newer, and "" fails
        // toLongLong and is refused as unknown.
        const qint64 number = version.toLongLong(&known);
        if (!known || number > SupportedSchemaVersion) {
            // A database that names no version is not called newer: nothing says it is.
            const QString text = known
                ? QStringLiteral("A versão da base de dados (%1) é mais recente do que a suportada por esta "
                                 "versão do programa (%2). Actualize o programa ou contacte o apoio técnico "
                                 "do VLQ2.")
                      .arg(version)
                      .arg(SupportedSchemaVersion)
                : QStringLiteral(
                      "A base de dados não indica a versão do seu esquema, pelo que não é possível "
                      "confirmar que esta versão do programa (que lê até à versão %1) a suporta. "
                      "Contacte o apoio técnico do VLQ2.")
                      .arg(SupportedSchemaVersion);
            ui::MessageBox::information(text, DatabaseCaption);
            DisconnectDatabase(connection);
            return false;
        }
    }
    return true;
}

void Session::DisconnectDatabase(Connection &connection)
{
    if (!connection.isOpen())
        return;
    // Active transactions are rolled back first, so uncommitted work is undone before the datasets
    // and the connection close.
    for (Transaction *transaction : connection.transactions()) {
        if (transaction->isActive())
            transaction->rollback();
    }
    connection.closeDataSets();
    connection.close();
}

Connection::LostAction Session::dbConnectionLost()
{
    const bool wait = ui::MessageBox::question(
        QStringLiteral("A ligação ao servidor foi quebrada! \r\rDeseja voltar a estabelecer a ligação? "
                       "Clique em Não para terminar o programa."),
        LinkCaption);
    return wait ? Connection::LostAction::WaitForRestore : Connection::LostAction::TerminateApplication;
}

void Session::dbConnectionAfterRestore()
{
    ui::MessageBox::information(
        QStringLiteral("A ligação foi restabelecida com sucesso. Clique em OK para continuar."),
        QStringLiteral("Ligação restabelecida"));
}

void Session::dbConnectionErrorRestoreConnect()
{
    ui::MessageBox::error(QStringLiteral("Erro ao tentar restabelecer a ligação ao servidor."), LinkCaption);
}

void Session::dbErrorHandlerFIBErrorEvent(const DatabaseError &error, bool &raise)
{
    // Only lost-connection errors are kept from being raised; every other kind leaves raise as the
    // caller set it.
    if (error.kind() == ErrorKind::LostConnection)
        raise = false;
}

} // namespace session
