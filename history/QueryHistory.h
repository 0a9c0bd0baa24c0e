#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace history {

// One run of a statement. A run that failed has no row count and the first line of its error.
struct HistoryEntry
{
    qint64 id = 0;
    QDateTime ranAt;
    qint64 durationMs = 0;
    qint64 rows = -1; // -1: none, the run failed
    QString error;
    QString params; // the parameter values as the result caption shows them
    QString sql;
};

// The statements a user ran, newest first, in an SQLite file of the per-user settings folder,
// the last Limit of each user kept. The history serves the explorer and never stops it: a
// file that is damaged is set aside and a new one begun; one that cannot be used (locked by
// another explorer, a folder without rights, no SQLite driver) gives way to a history in
// memory for this run. Either way problem() says so, in a line for the messages panel.
class QueryHistory
{
public:
    static constexpr int Limit = 5000;

    QueryHistory(const QString &file, const QString &user);
    ~QueryHistory();
    QueryHistory(const QueryHistory &) = delete;
    QueryHistory &operator=(const QueryHistory &) = delete;

    // "vlq2-historico.sqlite" beside the per-user configuration file; empty without one.
    static QString defaultFile();

    // What went wrong since the last call, or empty; asking clears it.
    QString takeProblem();
    bool isInMemory() const { return m_inMemory; }

    // Keeps a run (its ranAt, durationMs, rows, error, params and sql) for the user.
    void record(const HistoryEntry &entry);
    // The user's runs, newest first.
    QList<HistoryEntry> entries() const;

private:
    enum class Opening { Ok, Damaged, Failed };
    // Opens the file and makes its table ready; the reason of a failure in `reason`.
    Opening open(const QString &file, QString &reason);
    void openInMemory(const QString &reason);
    void report(const QString &line);

    QString m_connectionName;
    QString m_user;
    QString m_problem;
    bool m_inMemory = false;
};

} // namespace history
