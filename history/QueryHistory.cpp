/*
 * Keeps each user's executed statements in an SQLite file, on a connection name of its own. The
 * constructor opens the file. If the file is damaged it is renamed aside and a new one is created,
 * and any other failure falls back to an in-memory database. Messages for the user pile up in
 * m_problem until takeProblem() collects them. record() inserts a run and trims the user's rows to
 * Limit, and entries() reads them back newest first.
 */
#include "history/QueryHistory.h"

#include "base/unVLQ2Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <utility>

using namespace Qt::StringLiterals;

namespace history {

namespace {

const QString Driver = u"QSQLITE"_s;

// SQLite's own result codes for a file that is not, or no longer, a database.
bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == u"11"_s || code == u"26"_s;
}

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

QString reasonOf(const QSqlError &error)
{
    // The driver's own text is preferred, and the generic text is used only when that is empty.
    const QString text = firstLine(error.databaseText());
    return text.isEmpty() ? firstLine(error.text()) : text;
}

QString uniqueConnectionName()
{
    // Qt keeps connections in a process-wide list by name, so each history needs a distinct name;
    // the atomic counter starts numbering at 1.
    static std::atomic<int> next {0};
    return u"vlq2-historico-"_s + QString::number(++next);
}

} // namespace

QueryHistory::QueryHistory(const QString &file, const QString &user)
    : m_connectionName(uniqueConnectionName())
    , m_user(user)
{
    // No connection is added here, so record() and entries() later do nothing.
    if (!QSqlDatabase::isDriverAvailable(Driver)) {
        report(u"O histórico de comandos não está disponível: falta o controlador SQLite do Qt."_s);
        return;
    }
    if (file.isEmpty()) {
        openInMemory(u"não há pasta de definições do utilizador"_s);
        return;
    }
    QString reason;
    switch (open(file, reason)) {
    case Opening::Ok:
        return;
    case Opening::Failed:
        openInMemory(reason);
        return;
    case Opening::Damaged:
        break;
    }
    // Closed before the rename so that the file is not held open while it is moved.
    QSqlDatabase::database(m_connectionName, false).close();
    // The damaged file is kept aside, not removed: what it still holds may be read elsewhere.
    const QString aside
        = file + u".danificado-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    // The journal is moved first, and its result is ignored, since there may be no journal.
    QFile::rename(file + u"-journal"_s, aside + u"-journal"_s);
    // Opening the same path after the rename creates a new, empty history there.
    if (!QFile::rename(file, aside) || open(file, reason) != Opening::Ok) {
        openInMemory(u"o ficheiro está danificado"_s);
        return;
    }
    report(u"O histórico de comandos estava danificado: foi posto de parte como «"_s
           + QFileInfo(aside).fileName() + u"» e começou um histórico novo."_s);
}

QueryHistory::~QueryHistory()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QString QueryHistory::defaultFile()
{
    const QString userFile = vlq2::configLocations().userFile;
    if (userFile.isEmpty())
        return {};
    // The history file sits in the same folder as the user's settings file.
    return QFileInfo(userFile).absoluteDir().filePath(u"vlq2-historico.sqlite"_s);
}

QString QueryHistory::takeProblem()
{
    return std::exchange(m_problem, QString());
}

void QueryHistory::report(const QString &line)
{
    // Several problems in one session come back as lines of one message.
    m_problem = m_problem.isEmpty() ? line : m_problem + u'\n' + line;
}

QueryHistory::Opening QueryHistory::open(const QString &file, QString &reason)
{
    // The name already exists on a reopen after damage or on the fall back to memory, and then it
    // is reused.
    QSqlDatabase database = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(Driver, m_connectionName);
    if (file != u":memory:"_s)
        QDir().mkpath(QFileInfo(file).absolutePath());
    database.setDatabaseName(file);
    // Another explorer of the same user writes now and then: a moment's wait, not a failure.
    database.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=2000"_s);
    if (!database.open()) {
        reason = reasonOf(database.lastError());
        return isDamage(database.lastError()) ? Opening::Damaged : Opening::Failed;
    }
    QSqlQuery query(database);
    // A file that is not a database opens all the same; reading it tells.
    if (!query.exec(u"pragma quick_check"_s) || !query.next()) {
        reason = reasonOf(query.lastError());
        return isDamage(query.lastError()) ? Opening::Damaged : Opening::Failed;
    }
    if (query.value(0).toString() != u"ok"_s)
        return Opening::Damaged;
    // The index on (UTILIZADOR, ID) serves both the per-user listing in ID order and the trimming
    // subquery.
    const bool ready
        = query.exec(u"create table if not exists HISTORICO (ID integer primary key autoincrement,"
                     " UTILIZADOR text not null, EXECUTADO text not null, DURACAO_MS integer not null,"
                     " REGISTOS integer, ERRO text, PARAMETROS text, COMANDO text not null)"_s)
        && query.exec(u"create index if not exists HISTORICO_UTILIZADOR on HISTORICO (UTILIZADOR, ID)"_s);
    if (ready)
        return Opening::Ok;
    reason = reasonOf(query.lastError());
    return isDamage(query.lastError()) ? Opening::Damaged : Opening::Failed;
}

void QueryHistory::openInMemory(const QString &reason)
{
    // Set before opening, so a later failed insert does not fall back a second time.
    m_inMemory = true;
    report(u"O histórico de comandos não pôde ser usado ("_s + reason
           + u"): os comandos desta sessão ficam num histórico temporário."_s);
    QString failure;
    // An in-memory database lasts only as long as this connection does.
    if (open(u":memory:"_s, failure) != Opening::Ok)
        report(u"Nem o histórico temporário pôde ser criado."_s);
}

void QueryHistory::record(const HistoryEntry &entry)
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    const auto insert = [&] {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (!database.isOpen())
            return true; // not even the temporary history: nothing to keep it in
        QSqlQuery query(database);
        query.prepare(u"insert into HISTORICO (UTILIZADOR, EXECUTADO, DURACAO_MS, REGISTOS, ERRO, PARAMETROS,"
                      " COMANDO) values (?, ?, ?, ?, ?, ?, ?)"_s);
        query.addBindValue(m_user);
        // Stored in UTC with milliseconds; entries() turns it back into local time.
        query.addBindValue(entry.ranAt.toUTC().toString(Qt::ISODateWithMs));
        query.addBindValue(entry.durationMs);
        // Typed nulls store NULL for "no row count" and "no error", which entries() reads back as
        // -1 and empty.
        query.addBindValue(entry.rows >= 0 ? QVariant(entry.rows) : QVariant(QMetaType::fromType<qint64>()));
        query.addBindValue(entry.error.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : entry.error);
        query.addBindValue(entry.params);
        query.addBindValue(entry.sql);
        if (!query.exec())
            return false;
        QSqlQuery trim(database);
        // The subquery finds the ID of the (Limit+1)-th newest row of this user. With a Limit of 3
        // and IDs 1 to 5, offset 3 picks ID 2, so 1 and 2 are deleted. With Limit rows or fewer it
        // gives NULL and nothing is deleted.
        trim.prepare(u"delete from HISTORICO where UTILIZADOR = ? and ID <= (select ID from HISTORICO"
                     " where UTILIZADOR = ? order by ID desc limit 1 offset ?)"_s);
        trim.addBindValue(m_user);
        trim.addBindValue(m_user);
        trim.addBindValue(Limit);
        return trim.exec();
    };
    if (insert())
        return;
    // The error is read before close(), which would replace it.
    const QSqlError error = QSqlDatabase::database(m_connectionName, false).lastError();
    // Already in memory: there is nowhere else to go, and the run is not kept.
    if (m_inMemory)
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    openInMemory(reasonOf(error));
    // One more try in memory; its outcome is not checked, since m_inMemory now stops any further
    // fall back.
    insert();
}

QList<HistoryEntry> QueryHistory::entries() const
{
    QList<HistoryEntry> entries;
    QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
    if (!database.isOpen())
        return entries;
    QSqlQuery query(database);
    // The rows are read once, in order, so the driver need not keep them for going back.
    query.setForwardOnly(true);
    query.prepare(u"select ID, EXECUTADO, DURACAO_MS, REGISTOS, ERRO, PARAMETROS, COMANDO from HISTORICO"
                  " where UTILIZADOR = ? order by ID desc"_s);
    query.addBindValue(m_user);
    if (!query.exec())
        return entries;
    while (query.next()) {
        HistoryEntry entry;
        entry.id = query.value(0).toLongLong();
        entry.ranAt = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs).toLocalTime();
        entry.durationMs = query.value(2).toLongLong();
        // NULL REGISTOS comes back as -1, the mark of a failed run.
        entry.rows = query.value(3).isNull() ? -1 : query.value(3).toLongLong();
        entry.error = query.value(4).toString();
        entry.params = query.value(5).toString();
        entry.sql = query.value(6).toString();
        entries.append(entry);
    }
    return entries;
}

} // namespace history
