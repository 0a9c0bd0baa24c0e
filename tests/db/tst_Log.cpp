/*
 * Checks what the database layer writes to its "vlq2.db" logging category: attach and detach
 * lines, prepare, execute and fetch times with the statement text, and that neither the password
 * nor a bound value shows up. A LogCapture switches the category on and installs a handler that
 * appends that category's lines to a shared list, then restores the old handler and drops the
 * filter rules when it is destroyed. Each test opens its own connection to a demo database of 50
 * lines, which initTestCase creates once in a temporary folder.
 */
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Log.h"
#include "db/Transaction.h"

#include "support/DemoDatabase.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The lines the database layer logged while a LogCapture lived.
QStringList capturedLines;

// The handler replaces the previous one without chaining to it, so messages of any other category
// are dropped while a capture lives.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArrayView(context.category) == "vlq2.db")
        capturedLines.append(message);
}

// Enables the layer's log and collects its lines, for the lifetime of the object.
class LogCapture
{
public:
    LogCapture()
    {
        // Lines from an earlier capture are cleared, so has() only sees what was logged during
        // this object's lifetime.
        capturedLines.clear();
        QLoggingCategory::setFilterRules(u"vlq2.db=true"_s);
        m_previous = qInstallMessageHandler(capture);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        // An empty rule set removes the override, so isQuietByDefault sees the category's default
        // levels whichever order the tests run in.
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QString text() const { return capturedLines.join(u'\n'); }
    bool has(const QString &start) const
    {
        return std::any_of(capturedLines.begin(), capturedLines.end(),
                           [&](const QString &line) { return line.startsWith(start); });
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// The password is distinctive, so its absence from the captured text is a meaningful check.
const QString Password = u"Segredo-Da-Ana-4711"_s;

} // namespace

class tst_Log : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void logsAttachAndDetach();
    void logsStatementTimes_data();
    void logsStatementTimes();
    void isQuietByDefault();

private:
    void connect(db::Connection &connection) const;

    QTemporaryDir m_dir;
    QString m_path;
};

void tst_Log::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = testsupport::createDemoDatabase(m_dir.filePath(u"demo"_s), {.lines = 50});
    QVERIFY(!m_path.isEmpty());
}

void tst_Log::connect(db::Connection &connection) const
{
    connection.setDatabaseName(m_path);
    connection.setUserName(u"SYSDBA"_s);
    connection.setPassword(Password);
    connection.setCharacterSet(u"ISO8859_1"_s);
}

void tst_Log::logsAttachAndDetach()
{
    const LogCapture log;
    {
        db::Connection connection;
        connect(connection);
        connection.open();
        // The line is matched by its start because a duration follows "in ".
        QVERIFY2(log.has(u"attached to %1, charset ISO8859_1, in "_s.arg(m_path)), qPrintable(log.text()));
        connection.close();
    }
    QVERIFY2(log.has(u"detached from %1"_s.arg(m_path)), qPrintable(log.text()));
    QVERIFY(!log.text().contains(Password));
}

void tst_Log::logsStatementTimes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("parameter");
    QTest::addColumn<int>("rows");

    QTest::newRow("every line") << u"select ID, DESCRICAO from DOC_LINHAS"_s << QVariant() << 50;
    QTest::newRow("a line by a parameter holding a name")
        << u"select ID from DOC_LINHAS where DESCRICAO = :DESCRICAO"_s << QVariant(u"Maria Pereira Lopes"_s)
        << 0;
}

// The times and the statement's text are logged; the values bound to it never are.
void tst_Log::logsStatementTimes()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, parameter);
    QFETCH(int, rows);

    db::Connection connection;
    connect(connection);
    connection.open();
    db::Dataset dataset(&connection, connection.defaultTransaction());
    dataset.setSelectSql(sql);
    dataset.prepare();
    if (parameter.isValid())
        QVERIFY(dataset.setParamByName(u"DESCRICAO"_s, parameter));

    // The capture starts after the first prepare and binding; unprepare() makes open() prepare the
    // statement again, so the prepare line is logged inside the capture.
    const LogCapture log;
    dataset.unprepare();
    dataset.open();
    QCOMPARE(dataset.recordCount(), rows);
    // The server text carries a positional marker in place of the name, so "where DESCRICAO =
    // :DESCRICAO" is expected as "where DESCRICAO = ?".
    const QString serverSql = QString(sql).replace(u":DESCRICAO"_s, u"?"_s);
    QVERIFY2(log.has(u"prepared in "_s), qPrintable(log.text()));
    QVERIFY2(log.text().contains(u" ms: "_s + serverSql), qPrintable(log.text()));
    QVERIFY2(log.has(u"executed in "_s), qPrintable(log.text()));
    QVERIFY2(log.has(u"fetched %1 rows in "_s.arg(rows)), qPrintable(log.text()));
    if (parameter.isValid())
        QVERIFY2(!log.text().contains(parameter.toString()), qPrintable(log.text()));
    QVERIFY(!log.text().contains(Password));
}

void tst_Log::isQuietByDefault()
{
    // Debug and info are off and warnings on, as for a category that no filter rule enables.
    QVERIFY(!db::lcDb().isDebugEnabled());
    QVERIFY(!db::lcDb().isInfoEnabled());
    QVERIFY(db::lcDb().isWarningEnabled());
}

QTEST_GUILESS_MAIN(tst_Log)
#include "tst_Log.moc"
