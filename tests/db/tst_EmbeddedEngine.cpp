// A database path without a host on a machine without the embedded engine: the message says
// what is missing instead of fbclient's bare network error about a host nobody gave.
#include "db/EmbeddedEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString err;
};

// vlq2-export in mount and network namespaces of its own: an empty folder is mounted over the
// plugins folder, so fbclient finds no embedded engine, as on a machine with the client alone,
// and no server answers on the loopback device. Nothing outside the command sees either.
Run exportWithoutEngine(const QTemporaryDir &dir, const QString &database)
{
    const QString plugins = QFileInfo(db::embeddedEngineFile()).path();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"home"_s));
    process.setProcessEnvironment(environment);
    process.start(QStandardPaths::findExecutable(u"unshare"_s),
                  {u"--mount"_s,
                   u"--net"_s,
                   u"sh"_s,
                   u"-c"_s,
                   u"mount -t tmpfs vazio \"$0\" && exec \"$@\""_s,
                   plugins,
                   QStringLiteral(VLQ2_EXPORT_PATH),
                   u"-dbpath"_s,
                   database,
                   u"-uname"_s,
                   u"SYSDBA"_s,
                   u"-upass"_s,
                   u"demo"_s,
                   u"--user"_s,
                   u"admin"_s,
                   u"--password"_s,
                   u"x"_s,
                   u"--sql"_s,
                   u"select 1 from rdb$database"_s,
                   u"--format"_s,
                   u"csv"_s,
                   u"--out"_s,
                   dir.filePath(u"out.csv"_s)});
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class tst_EmbeddedEngine : public QObject
{
    Q_OBJECT

private slots:
    void pathHasHost_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("host");
        QTest::newRow("absolute file") << u"/srv/vlq2/empresa.fdb"_s << false;
        QTest::newRow("relative file") << u"empresa.fdb"_s << false;
        QTest::newRow("colon in a file name") << u"/srv/vlq2/a:b.fdb"_s << false;
        QTest::newRow("colon in a relative folder") << u"dados/2025/a:b.fdb"_s << false;
        QTest::newRow("host and path") << u"servidor:/srv/vlq2/empresa.fdb"_s << true;
        QTest::newRow("localhost") << u"localhost:/srv/empresa.fdb"_s << true;
        QTest::newRow("host and alias") << u"servidor:empresa"_s << true;
        QTest::newRow("host and port") << u"servidor/3051:/srv/empresa.fdb"_s << true;
        QTest::newRow("address") << u"192.168.1.10:/srv/empresa.fdb"_s << true;
        QTest::newRow("IPv6 address") << u"[::1]:/srv/empresa.fdb"_s << true;
        QTest::newRow("URL form") << u"inet://servidor//srv/empresa.fdb"_s << true;
        QTest::newRow("Windows share") << u"\\\\servidor\\dados\\empresa.fdb"_s << true;
    }
    void pathHasHost()
    {
        QFETCH(QString, path);
        QTEST(db::pathHasHost(path), "host");
    }

    // scripts/setup installs the engine, for the demo and the tests.
    void engineFoundWhereFbclientLoadsIt()
    {
        QVERIFY2(db::embeddedEngineInstalled(), qPrintable(db::embeddedEngineFile()));
        QVERIFY(db::embeddedEngineFile().endsWith(u"/plugins/libEngine12.so"_s));
    }

    void messageWithoutEngine_data()
    {
        QTest::addColumn<QString>("database"); // "%1": the test's folder
        QTest::addColumn<bool>("explained");
        QTest::newRow("path without a host") << u"%1/empresa.fdb"_s << true;
        QTest::newRow("path through a server") << u"localhost:%1/empresa.fdb"_s << false;
    }
    void messageWithoutEngine()
    {
        QFETCH(QString, database);
        QFETCH(bool, explained);
        if (QProcess::execute(u"unshare"_s, {u"--mount"_s, u"--net"_s, u"true"_s}) != 0)
            QSKIP("unshare cannot make mount and network namespaces here (it needs root)");

        QTemporaryDir dir;
        database = database.arg(dir.path());
        const Run run = exportWithoutEngine(dir, database);
        QCOMPARE(run.exitCode, 3);
        const QString explanation
            = u"A base de dados %1 não indica um servidor: para abrir o ficheiro directamente é preciso o "
              "motor embebido do Firebird (pacote firebird3.0-server-core), que não está instalado neste "
              "computador. Instale esse pacote, ou indique a base de dados através de um servidor, na forma "
              "servidor:/caminho/ficheiro.fdb"_s.arg(database);
        QCOMPARE(run.err.contains(explanation), explained);
        // fbclient's own words stay for whoever looks further.
        QVERIFY2(run.err.contains(u"Unable to complete network request"_s), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(tst_EmbeddedEngine)
#include "tst_EmbeddedEngine.moc"
