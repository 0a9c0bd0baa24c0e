/*
 * Builds the databases that tests run against by running outside programs: the project's
 * make-demo-db script for the demo and schema-only product databases, and isql-fb for a database
 * without the product's tables and for running SQL on one. Each run goes through runProgram, which
 * feeds standard input, waits with no time limit and gathers error text. A failed creation is
 * reported as a QTest failure and returns an empty path, so callers must check for empty before
 * going on. runIsql only warns and returns false.
 */
#include "support/DemoDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace testsupport {

namespace {

// Runs a program to its end with the given standard input. False when it cannot start or ends
// with an error; *errors then holds what it wrote to its error output (or why it did not run).
bool runProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
                QString *errors)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        *errors = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    process.write(input);
    // Closing the input is what lets isql-fb reach the end of its script and exit; without it the
    // unlimited wait below would not end.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok) {
        *errors = QString::fromUtf8(process.readAllStandardError());
        // A program that wrote nothing to its error output may have put its message on standard
        // output instead.
        if (errors->trimmed().isEmpty())
            *errors = QString::fromUtf8(process.readAllStandardOutput());
    }
    return ok;
}

// Quotes text as an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'.
QString sqlText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

QString makeDemoDb(const QString &path, const QStringList &options)
{
    QString errors;
    const QStringList arguments = QStringList {path, QStringLiteral("--force")} + options;
    if (!runProgram(sourceDir() + QStringLiteral("/scripts/make-demo-db"), arguments, {}, &errors)) {
        // qFail records the failure but does not leave the test; the empty path returned is what
        // tells the caller to stop.
        QTest::qFail(qPrintable(QStringLiteral("scripts/make-demo-db failed:\n") + errors), __FILE__,
                     __LINE__);
        return {};
    }
    return path;
}

} // namespace

QString createDemoDatabase(const QString &folder, const DemoOptions &options)
{
    return makeDemoDb(QDir(folder).filePath(QStringLiteral("demo.fdb")),
                      {QStringLiteral("--lines"), QString::number(options.lines), QStringLiteral("--owner"),
                       options.owner, QStringLiteral("--bin"), binDir()});
}

QString createEmptyProductDatabase(const QString &folder, const QString &owner)
{
    return makeDemoDb(QDir(folder).filePath(QStringLiteral("product.fdb")),
                      {QStringLiteral("--schema-only"), QStringLiteral("--owner"), owner});
}

QString createForeignDatabase(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("foreign.fdb"));
    // An earlier file at the path is removed first, since CREATE DATABASE fails on a file that
    // already exists.
    QFile::remove(path);
    const QString sql
        = QStringLiteral("SET BAIL ON;\n"
                         "CREATE DATABASE %1 USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET "
                         "ISO8859_1;\n"
                         "CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME "
                         "VARCHAR(40));\n"
                         "COMMIT;\n")
              .arg(sqlText(path));
    QString errors;
    if (!runProgram(QStringLiteral("isql-fb"),
                    {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")}, sql.toUtf8(),
                    &errors)) {
        QTest::qFail(qPrintable(QStringLiteral("isql-fb could not create %1:\n%2").arg(path, errors)),
                     __FILE__, __LINE__);
        return {};
    }
    return path;
}

bool runIsql(const QString &database, const QString &sql, const QString &user)
{
    QString errors;
    // SET BAIL ON stops at the first failing statement so that the exit code reports it; the final
    // COMMIT keeps what the SQL changed.
    const QByteArray input = "SET BAIL ON;\n" + sql.toUtf8() + "\nCOMMIT;\n";
    if (!runProgram(QStringLiteral("isql-fb"),
                    {QStringLiteral("-q"), QStringLiteral("-user"), user, QStringLiteral("-ch"),
                     QStringLiteral("UTF8"), database},
                    input, &errors)) {
        qWarning().noquote() << "isql-fb failed on" << database << ":\n" << errors;
        return false;
    }
    return true;
}

QString sourceDir()
{
    return QStringLiteral(VLQ2_SOURCE_DIR);
}

QString binDir()
{
    return QStringLiteral(VLQ2_BIN_DIR);
}

} // namespace testsupport
