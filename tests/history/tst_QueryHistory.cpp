/*
 * Checks the per-user query history kept in an SQLite file: where its default file lives, that
 * runs survive reopening, that each user keeps at most Limit runs, and how it copes with a
 * damaged, locked or uncreatable file. Each test starts from an emptied temporary folder and
 * reopens the history to read what was really written. OtherConnection opens the same file through
 * a separate SQLite connection to fill or lock it from outside. Problems come back as text through
 * takeProblem, and a history that cannot use its file keeps the session's runs in memory.
 */
#include "history/QueryHistory.h"

#include "base/unVLQ2Tools.h"
#include "support/Files.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Registering the function type lets each damage data row carry a callable that harms the file in
// place.
Q_DECLARE_METATYPE(std::function<void(const QString &)>)

namespace {

history::HistoryEntry run(const QString &sql, qint64 rows = 1, const QString &error = {})
{
    history::HistoryEntry entry;
    // Milliseconds are set so the reread entry shows the timestamp is kept to the millisecond.
    entry.ranAt = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535));
    entry.durationMs = 42;
    entry.rows = rows;
    entry.error = error;
    entry.sql = sql;
    return entry;
}

// Entries come newest first, so the list starts with the last run recorded.
QStringList statements(const history::QueryHistory &history)
{
    QStringList sqls;
    for (const history::HistoryEntry &entry : history.entries())
        sqls.append(entry.sql);
    return sqls;
}

// Runs SQL on the file through a connection of the test's own, as another program would.
class OtherConnection
{
public:
    explicit OtherConnection(const QString &file)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        database.setDatabaseName(file);
        QVERIFY(database.open());
    }
    ~OtherConnection()
    {
        // Passing false finds the connection without reopening it just to close it; it must be
        // closed before removeDatabase.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        return query.exec(sql);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name = u"outra"_s;
};

} // namespace

class tst_QueryHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_file;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_folder.isValid());
        // Emptying and remaking the folder leaves no history file or set-aside copy from the test
        // before.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        // The historico subfolder does not exist yet, so the history must create it to stay
        // file-backed.
        m_file = m_folder.filePath(u"historico/vlq2-historico.sqlite"_s);
    }

    void fileBesideTheUserSettings()
    {
        vlq2::setConfigLocations({m_folder.path(), m_folder.filePath(u"conf/vlq2.conf"_s), QString()});
        // The default file goes in the folder of the second location given, under its own name.
        QCOMPARE(history::QueryHistory::defaultFile(), m_folder.filePath(u"conf/vlq2-historico.sqlite"_s));
    }

    void keepsEachRunPerUser()
    {
        {
            // Both users write to one file through separate histories; closing them at the block's
            // end makes the reads below come from the file alone.
            history::QueryHistory history(m_file, u"ANA"_s);
            QCOMPARE(history.takeProblem(), QString());
            QVERIFY(!history.isInMemory());
            history::HistoryEntry ok = run(u"select *\r\nfrom SUP_0010 where NOME = 'Ação'"_s, 3);
            ok.params = u"(Cliente: 12; Data: 01-02-2026)"_s;
            history.record(ok);
            history.record(run(u"select X from T"_s, -1, u"Column unknown"_s));
            history::QueryHistory other(m_file, u"RUI"_s);
            other.record(run(u"select 1 from RDB$DATABASE"_s));
        }
        // Read back from the file by a history opened anew.
        history::QueryHistory history(m_file, u"ANA"_s);
        const QList<history::HistoryEntry> entries = history.entries();
        QCOMPARE(entries.size(), 2);
        // The failed run, recorded second, comes back first with rows -1 and its error.
        QCOMPARE(entries.at(0).sql, u"select X from T"_s);
        QCOMPARE(entries.at(0).rows, -1);
        QCOMPARE(entries.at(0).error, u"Column unknown"_s);
        const history::HistoryEntry &ok = entries.at(1);
        QCOMPARE(ok.sql, u"select *\r\nfrom SUP_0010 where NOME = 'Ação'"_s);
        QCOMPARE(ok.rows, 3);
        QCOMPARE(ok.error, QString());
        QCOMPARE(ok.params, u"(Cliente: 12; Data: 01-02-2026)"_s);
        QCOMPARE(ok.durationMs, 42);
        QCOMPARE(ok.ranAt, QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535)));
        // RUI's history holds only its own run, none of ANA's.
        QCOMPARE(statements(history::QueryHistory(m_file, u"RUI"_s)),
                 QStringList {u"select 1 from RDB$DATABASE"_s});
    }

    // An older history already full: each new run lets the oldest go, the other user's stay.
    void keepsTheLastRuns()
    {
        {
            // Opening once creates the file and its HISTORICO table before it is filled from
            // outside.
            history::QueryHistory create(m_file, u"ANA"_s);
        }
        {
            OtherConnection fill(m_file);
            QVERIFY(fill.database().transaction());
            QSqlQuery insert(fill.database());
            QVERIFY(
                insert.prepare(u"insert into HISTORICO (UTILIZADOR, EXECUTADO, DURACAO_MS, REGISTOS, COMANDO)"
                               " values (?, '2026-01-01T00:00:00.000Z', 1, 1, ?)"_s));
            // Rows alternate ANA and RUI for i from 1 to Limit, so each user starts with Limit
            // runs, "select 1" the oldest; the prepared query is reused with its two values bound
            // anew each pass.
            for (int i = 1; i <= history::QueryHistory::Limit; ++i) {
                for (const QString &user : {u"ANA"_s, u"RUI"_s}) {
                    insert.addBindValue(user);
                    insert.addBindValue(u"select "_s + QString::number(i));
                    QVERIFY(insert.exec());
                }
            }
            QVERIFY(fill.database().commit());
        }
        history::QueryHistory history(m_file, u"ANA"_s);
        for (const QString &sql : {u"select a"_s, u"select b"_s, u"select c"_s})
            history.record(run(sql));
        const QStringList kept = statements(history);
        QCOMPARE(kept.size(), history::QueryHistory::Limit);
        QCOMPARE(kept.first(), u"select c"_s);
        // Limit plus three runs drops the three oldest, select 1 to select 3, so select 4 is the
        // oldest kept although all filled rows share one timestamp.
        QCOMPARE(kept.last(), u"select 4"_s);
        QCOMPARE(statements(history::QueryHistory(m_file, u"RUI"_s)).size(), history::QueryHistory::Limit);
    }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<std::function<void(const QString &)>>("damage");

        QTest::newRow("not a database") << std::function<void(const QString &)>([](const QString &file) {
            QVERIFY(testsupport::writeFile(file, QByteArray("isto não é uma base de dados\n").repeated(200)));
        });
        QTest::newRow("header overwritten") << std::function<void(const QString &)>([](const QString &file) {
            QByteArray bytes = testsupport::readFile(file);
            QVERIFY(bytes.size() > 100);
            // The first 100 bytes, SQLite's file header, are overwritten.
            bytes.replace(0, 100, QByteArray(100, '\x5a'));
            QVERIFY(testsupport::writeFile(file, bytes));
        });
        QTest::newRow("a page overwritten") << std::function<void(const QString &)>([](const QString &file) {
            QByteArray bytes = testsupport::readFile(file);
            QVERIFY(bytes.size() > 3 * 4096);
            // Bytes from offset 4096 on are changed every seventh byte, leaving the first 4096
            // bytes, header included, as they were.
            for (qsizetype i = 4096; i < bytes.size(); i += 7)
                bytes[i] = char(i * 31);
            QVERIFY(testsupport::writeFile(file, bytes));
        });
    }

    void damagedFileIsSetAside()
    {
        QFETCH(std::function<void(const QString &)>, damage);

        {
            history::QueryHistory history(m_file, u"ANA"_s);
            // Sixty statements of over 300 characters make the file larger than three 4096-byte
            // pages, as the page damage requires.
            for (int i = 0; i < 60; ++i)
                history.record(run(u"select "_s + QString(300, u'x') + QString::number(i)));
        }
        damage(m_file);
        const QByteArray damaged = testsupport::readFile(m_file);

        // Opening notices the damage, moves the file aside and starts a new file in its place
        // rather than falling back to memory.
        history::QueryHistory history(m_file, u"ANA"_s);
        const QString problem = history.takeProblem();
        QVERIFY2(
            problem.startsWith(u"O histórico de comandos estava danificado: foi posto de parte como «"_s),
            qPrintable(problem));
        QVERIFY(!history.isInMemory());
        const QStringList aside
            = QDir(QFileInfo(m_file).path()).entryList({u"*.danificado-*"_s}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(problem.contains(aside.first()));
        QCOMPARE(testsupport::readFile(QFileInfo(m_file).dir().filePath(aside.first())), damaged);

        history.record(run(u"select 1 from RDB$DATABASE"_s));
        QCOMPARE(statements(history::QueryHistory(m_file, u"ANA"_s)),
                 QStringList {u"select 1 from RDB$DATABASE"_s});
    }

    // Another program holds the file: this run keeps its history in memory, the file is left alone.
    void lockedFileGivesATemporaryHistory_data()
    {
        QTest::addColumn<bool>("lockedBeforeOpening");

        QTest::newRow("locked before opening") << true;
        QTest::newRow("locked while running") << false;
    }

    void lockedFileGivesATemporaryHistory()
    {
        QFETCH(bool, lockedBeforeOpening);

        {
            history::QueryHistory history(m_file, u"ANA"_s);
            history.record(run(u"select antes"_s));
        }
        // std::optional lets the history be built before or after the lock, as the data row asks.
        std::optional<history::QueryHistory> history;
        if (!lockedBeforeOpening)
            history.emplace(m_file, u"ANA"_s);
        OtherConnection other(m_file);
        // The exclusive transaction holds the file's lock until the rollback below.
        QVERIFY(other.exec(u"begin exclusive"_s));
        if (lockedBeforeOpening)
            history.emplace(m_file, u"ANA"_s);
        history->record(run(u"select durante"_s));
        const QString problem = history->takeProblem();
        QVERIFY2(problem.startsWith(u"O histórico de comandos não pôde ser usado ("_s), qPrintable(problem));
        QVERIFY(problem.endsWith(u"): os comandos desta sessão ficam num histórico temporário."_s));
        QVERIFY(history->isInMemory());
        // The temporary history starts empty at the switch: "select antes" from the file is not
        // carried over.
        QCOMPARE(statements(*history), QStringList {u"select durante"_s});
        history->record(run(u"select depois"_s));
        // A problem is handed over once; the next record, made in memory, raises none.
        QCOMPARE(history->takeProblem(), QString());
        QCOMPARE(statements(*history), (QStringList {u"select depois"_s, u"select durante"_s}));

        QVERIFY(other.exec(u"rollback"_s));
        // After the lock is released the file still holds only the earlier run: nothing from the
        // in-memory session reached it.
        QCOMPARE(statements(history::QueryHistory(m_file, u"ANA"_s)), QStringList {u"select antes"_s});
    }

    void folderThatCannotBeMade()
    {
        // A plain file named ficheiro sits where the history's folder must go, so the folder
        // cannot be made.
        QVERIFY(testsupport::writeFile(m_folder.filePath(u"ficheiro"_s), "x"));
        history::QueryHistory history(m_folder.filePath(u"ficheiro/vlq2-historico.sqlite"_s), u"ANA"_s);
        // The history falls back to memory already in its constructor, before any run is recorded.
        QVERIFY(history.isInMemory());
        QVERIFY(history.takeProblem().startsWith(u"O histórico de comandos não pôde ser usado ("_s));
        history.record(run(u"select 1"_s));
        QCOMPARE(statements(history), QStringList {u"select 1"_s});
    }
};

QTEST_GUILESS_MAIN(tst_QueryHistory)
#include "tst_QueryHistory.moc"
