#include "export/CommandError.h"
#include "grid/GridView.h"
#include "library/QueryFile.h"
#include "output/Readers.h"
#include "output/SaveDialogAnswer.h"
#include "support/CommandRun.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "workspace/unMain.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using exportcli::ExitCode;

namespace {

// The documents of a company by customer, and the same rows as a query gives them.
const QString DocumentsSql = u"select c.NOME_CLIENTE, c.NUMERO, c.DATA, c.TOTAL from DOC_CABECALHO c "
                             u"where c.FIRMA = 1 order by c.ID"_s;

} // namespace

// vlq2-export --format xlsx end to end, against the demo database: the workbook the explorer's
// "Exportar para Excel (XLSX)" writes, grouped (the rows held) or as the query gives them (the
// rows written as they arrive), to a file or to standard output.
class tst_ExportXlsx : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;
    QString m_groupedFile; // DocumentsSql grouped by customer, with totals

    QString path(const QString &name) const { return m_folder.filePath(name); }

    QStringList logIn() const { return testsupport::demoLogIn(m_database); }

    // The command's exit code and standard error; its standard output into `bytes`.
    std::pair<int, QString> run(const QStringList &arguments, QByteArray *bytes = nullptr) const
    {
        const testsupport::CommandRun done
            = testsupport::runCommand(QStringLiteral(VLQ2_EXPORT_PATH), arguments, m_folder.path());
        if (bytes)
            *bytes = done.bytes;
        return {done.exitCode, done.err};
    }

    // The explorer runs the documents, arranged by customer with totals, keeps that as a query
    // file, and writes what its XLSX export writes for both views.
    void runInExplorer()
    {
        TfrmMain::setWindowStateFile(path(u"state.ini"_s));
        TfrmMain main;
        main.session().dbConnection.setDatabaseName(m_database);
        main.session().dbConnection.setUserName(u"SYSDBA"_s);
        main.session().dbConnection.open();
        main.session().dbFirmas.open();
        main.show();
        const auto execute = [&] {
            main.mmSQL->setText(DocumentsSql);
            main.mmSQL->setModified(false);
            main.acExecutarExecute();
        };
        const auto exportTo = [&](const QString &name) {
            SaveDialogAnswer answer {path(name)};
            main.acExportarXLSX->trigger();
            QVERIFY(answer.shown);
        };
        execute();
        exportTo(u"explorer-streamed.xlsx"_s);

        grid::GridView *view = main.gridResultsDBTableView1;
        grid::GridLayout layout = view->layout();
        const auto field = [&](const QString &name) {
            return layout.columns.at(layout.columns.indexOf(u"gridResultsDBTableView1"_s + name)).field;
        };
        layout.grouping = {layout.columns.indexOf(u"gridResultsDBTableView1NOME_CLIENTE"_s)};
        layout.groupSummaries.items = {{field(u"TOTAL"_s), grid::SummaryKind::Sum}};
        layout.footerSummaries.items
            = {{field(u"TOTAL"_s), grid::SummaryKind::Sum}, {field(u"NUMERO"_s), grid::SummaryKind::Count}};
        QByteArray layoutBytes;
        {
            QBuffer buffer(&layoutBytes);
            buffer.open(QIODevice::WriteOnly);
            grid::saveLayout(layout, buffer);
        }
        library::writeQueryFile(
            m_groupedFile,
            {u"Documentos por cliente"_s, DocumentsSql, library::LineBreak::CrLf, layoutBytes});
        main.QueryName = u"Documentos por cliente"_s;
        main.setLayoutBytes(layoutBytes);
        execute();
        QCOMPARE(view->groupingColumnCount(), 1);
        exportTo(u"explorer-grouped.xlsx"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 300});
        QVERIFY(!m_database.isEmpty());
        QVERIFY(QDir().mkpath(path(u"home"_s)));
        QVERIFY(QDir().mkpath(path(u"tmp"_s)));
        m_groupedFile = path(u"por-cliente.vlq"_s);
        // The explorer holds the embedded database while it lives; it is gone before the
        // command runs.
        runInExplorer();
        QVERIFY(!QTest::currentTestFailed());
    }

    void sameWorkbookAsTheExplorer_data()
    {
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("toStandardOutput");
        const QStringList grouped {u"--file"_s, m_groupedFile};
        const QStringList plain {u"--sql"_s, DocumentsSql};
        QTest::newRow("grouped, held") << grouped << u"explorer-grouped.xlsx"_s << false;
        QTest::newRow("grouped, to standard output") << grouped << u"explorer-grouped.xlsx"_s << true;
        QTest::newRow("as the query gives it, streamed") << plain << u"explorer-streamed.xlsx"_s << false;
        QTest::newRow("streamed to standard output") << plain << u"explorer-streamed.xlsx"_s << true;
    }

    // The command writes the workbook the explorer writes for the same view (the file holds the
    // time it was made: a reader finds the same in both), and leaves no temporary file.
    void sameWorkbookAsTheExplorer()
    {
        QFETCH(QStringList, query);
        QFETCH(QString, expected);
        QFETCH(bool, toStandardOutput);
        const QString out = path(u"cli.xlsx"_s);
        QFile::remove(out);
        QByteArray bytes;
        const auto [code, errors]
            = run(logIn() + query
                      + QStringList {u"--format"_s, u"XLSX"_s, u"--out"_s, toStandardOutput ? u"-"_s : out},
                  &bytes);
        QVERIFY2(code == ExitCode::Success, qPrintable(errors));
        QVERIFY(errors.isEmpty());
        if (toStandardOutput)
            QVERIFY(testsupport::writeFile(out, bytes));
        else
            QVERIFY(bytes.isEmpty());
        const QJsonArray read = readers::readXlsx(out);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read, readers::readXlsx(path(expected)));
        QCOMPARE(QDir(path(u"tmp"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());

        if (!expected.contains(u"grouped"_s))
            return;
        // A group's header at the outline's first level, its documents below it, and the
        // totals as formulas.
        const QJsonArray rows = read.at(0).toObject().value(u"rows"_s).toArray();
        const QJsonObject group = rows.at(1).toObject();
        QCOMPARE(group.value(u"level"_s).toInt(), 0);
        QVERIFY(group.value(u"cells"_s)
                    .toArray()
                    .at(0)
                    .toArray()
                    .at(1)
                    .toString()
                    .startsWith(u"NOME_CLIENTE : "_s));
        QCOMPARE(rows.at(2).toObject().value(u"level"_s).toInt(), 1);
        const QJsonArray footer = rows.at(rows.size() - 1).toObject().value(u"cells"_s).toArray();
        QCOMPARE(footer.at(3).toArray().at(3).toString(), u"=SUBTOTAL(9,D2:D%1)"_s.arg(rows.size() - 1));
        QCOMPARE(footer.at(1).toArray().at(3).toString(), u"=SUBTOTAL(3,B2:B%1)"_s.arg(rows.size() - 1));
    }

    // The format is named in the usage text and in the message for an unknown one.
    void formatNamed()
    {
        const auto [code, errors] = run(
            logIn()
            + QStringList {u"--sql"_s, DocumentsSql, u"--format"_s, u"docx"_s, u"--out"_s, path(u"x"_s)});
        QCOMPARE(code, int(ExitCode::BadArguments));
        QVERIFY2(
            errors.startsWith(
                u"Formato desconhecido: 'docx'. Os formatos são csv, html, xml, xls, xlsx, pdf, png e svg."_s),
            qPrintable(errors));
        QByteArray help;
        run({u"--help"_s}, &help);
        QVERIFY(help.contains("--format csv|html|xml|xls|xlsx|pdf|png|svg"));
    }
};

QTEST_MAIN(tst_ExportXlsx)
#include "tst_ExportXlsx.moc"
