#include "workspace/unMain.h"

#include "MainFixture.h"

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/core/Layout.h"
#include "library/QueryFile.h"
#include "library/SavedQueries.h"
#include "library/unOpenSaveDlg.h"
#include "support/Corpus.h"
#include "support/DemoDatabase.h"
#include "support/Modal.h"
#include "ui/ActionList.h"
#include "ui/FileDialog.h"
#include "ui/InputPrompt.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Sales
    = u"select TIPO_DOC, SERIE, NUMERO, CLIENTE, TOTAL\r\nfrom DOC_CABECALHO\r\norder by NUMERO"_s;
constexpr int TipoDoc = 0;
constexpr int Serie = 1;
constexpr int Numero = 2;
constexpr int Total = 4;

} // namespace

// Saving a query with its arranged result and opening it in another start of the program, from
// the library in the database and from a query file.
class tst_MainLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

    std::unique_ptr<workspacetest::ProgramStart> m_start;

    void startProgram()
    {
        m_start.reset();
        m_start = std::make_unique<workspacetest::ProgramStart>(m_database);
    }

    TfrmMain &main() const { return *m_start->main; }
    grid::GridView *view() const { return main().gridResultsDBTableView1; }

    // Runs an action of the main window that shows the Open/Save dialog, playing the user there.
    void useDialog(QAction *action, const std::function<void()> &interact)
    {
        testsupport::WhenShown user(frmOpenSaveDlg, interact);
        action->trigger();
        QVERIFY(user.ran());
    }

    void selectInList(const QString &description)
    {
        grid::GridView *list = frmOpenSaveDlg->gridSQLs;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, 1).data().toString() == description) {
                list->setCurrentIndex(list->model()->index(row, 1));
                return;
            }
        }
        QFAIL("the query is not in the list");
    }

    QStringList visibleColumns() const
    {
        QStringList names;
        const grid::ColumnSet columns = view()->columns();
        for (int i = 0; i < columns.count(); ++i) {
            if (columns.at(i).visible)
                names.append(columns.at(i).caption);
        }
        return names;
    }

    // What the user sees of the result, beyond the bytes of its layout.
    struct Arrangement
    {
        QByteArray layout;
        QStringList grouping;
        int shownLines;
        int records;
        QStringList columns;
        bool operator==(const Arrangement &) const = default;
    };
    Arrangement arrangement() const
    {
        Arrangement seen {
            main().currentLayout(), {}, view()->model()->rowCount(), view()->recordCount(), visibleColumns()};
        for (int column : view()->groupingColumns())
            seen.grouping.append(view()->columns().at(column).caption);
        return seen;
    }

    bool resultsShown() const
    {
        return main().pgsMain->isTabVisible(main().pgsMain->indexOf(main().tabResults));
    }

    // The bytes of the sales query's layout with SERIE hidden, made by running it in a new start.
    QByteArray layoutHidingSerie()
    {
        startProgram();
        main().mmSQL->setText(Sales);
        main().acExecutarExecute();
        grid::ColumnSet columns = view()->columns();
        columns[Serie].visible = false;
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        grid::saveLayout(columns, bytes);
        return bytes.data();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"vlq2.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 300});
        QVERIFY(!m_database.isEmpty());
    }

    void cleanup() { m_start.reset(); }

    void saveEnabledWhileTheEditorHoldsText()
    {
        startProgram();
        main().mmSQL->setText(QString());
        main().actionsMain->update();
        QVERIFY(!main().acGuardar->isEnabled());
        main().mmSQL->setText(u"select 1 from RDB$DATABASE"_s);
        main().actionsMain->update();
        QVERIFY(main().acGuardar->isEnabled());
    }

    // A grouped, filtered and totalled result is saved with its query; another start opens it
    // and runs it at once in the same arrangement.
    void savedAndOpenedInAnotherStart_data()
    {
        QTest::addColumn<bool>("throughFile");
        QTest::newRow("library") << false;
        QTest::newRow("query file") << true;
    }

    void savedAndOpenedInAnotherStart()
    {
        QFETCH(bool, throughFile);
        const QString fileName = m_folder.filePath(u"vendas.vlq"_s);
        const QString description = u"Vendas por tipo "_s + (throughFile ? u"(ficheiro)"_s : u"(lista)"_s);

        startProgram();
        main().acLimparExecute();
        main().mmSQL->insert(Sales);
        main().acExecutarExecute();
        QVERIFY(resultsShown());
        view()->groupByColumn(TipoDoc);
        grid::Filter filter;
        filter.root.conditions.push_back({Total, grid::FilterOperator::Greater, 100, {}});
        view()->setFilter(filter);
        grid::Summaries footer;
        footer.items = {{Total, grid::SummaryKind::Sum}, {Numero, grid::SummaryKind::Count}};
        view()->setFooterSummaries(footer);
        grid::Summaries groups;
        groups.items = {{Total, grid::SummaryKind::Sum}};
        view()->setGroupSummaries(groups);
        view()->setColumnVisible(Serie, false);
        view()->fullCollapse();
        const Arrangement saved = arrangement();
        QVERIFY(saved.shownLines < saved.records);
        testsupport::keepForFuzzing(u"layouts"_s, saved.layout);

        ui::MessageScript messages;
        ui::InputPromptScript prompts({description});
        ui::FileDialogScript files({fileName, fileName});
        useDialog(main().acGuardar, [&] {
            if (throughFile) {
                frmOpenSaveDlg->acGuardarFicheiro->trigger();
            } else {
                frmOpenSaveDlg->acNovo->trigger();
                frmOpenSaveDlg->acGuardar->trigger();
            }
        });
        QVERIFY(!frmOpenSaveDlg->isVisible());
        QVERIFY(messages.shown().isEmpty());
        testsupport::keepFilesForFuzzing(u"query-files"_s, m_folder.path(), {u"*.vlq"_s});

        startProgram();
        useDialog(main().acAbrir, [&] {
            if (throughFile) {
                frmOpenSaveDlg->acAbrirFicheiro->trigger();
            } else {
                selectInList(description);
                frmOpenSaveDlg->acAbrir->trigger();
            }
        });
        QVERIFY(messages.shown().isEmpty());
        // A file keeps the name the query had; the library, the record's description.
        const QString name = throughFile ? u"Nova consulta"_s : description;
        QCOMPARE(main().windowTitle(), u"VLQ2 - Explorador de dados ["_s + name + u']');
        QCOMPARE(main().resultLevelCaption(), name + u' ');
        QCOMPARE(main().mmSQL->text(), Sales);
        QVERIFY(resultsShown());
        QCOMPARE(main().pgsMain->currentWidget(), main().tabResults);
        QVERIFY(!main().messagesVisible());
        // Groups open expanded after a run; the rest is as it was saved.
        view()->fullCollapse();
        const Arrangement opened = arrangement();
        QCOMPARE(opened.grouping, saved.grouping);
        QCOMPARE(opened.columns, saved.columns);
        QCOMPARE(opened.shownLines, saved.shownLines);
        QCOMPARE(opened.records, saved.records);
        QVERIFY(view()->filter().root.conditions.size() == 1);
        QCOMPARE(view()->footerSummaries().items.size(), size_t(2));
        QCOMPARE(view()->groupSummaries().items.size(), size_t(1));
        QCOMPARE(opened.layout, saved.layout);
    }

    // Layouts that this build did not write: one of the older format that held the columns
    // alone is applied; bytes that are no layout leave the default columns, and say so.
    void storedLayouts_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("older layout version") << true;
        QTest::newRow("not a layout") << false;
    }

    void storedLayouts()
    {
        QFETCH(bool, older);
        QByteArray layout = layoutHidingSerie();
        if (older)
            layout[9] = 1; // the format version, big-endian after the 8-byte magic
        else
            layout = "not a layout at all";
        testsupport::keepForFuzzing(u"layouts"_s, layout);
        const QString description = older ? u"Formato antigo"_s : u"Disposição estragada"_s;
        library::SavedQueries queries(main().session().dbConnection,
                                      *main().session().dbConnection.defaultTransaction());
        queries.insert(description, Sales, layout);
        main().session().dbConnection.defaultTransaction()->commit();

        startProgram();
        ui::MessageScript messages;
        useDialog(main().acAbrir, [&] {
            selectInList(description);
            frmOpenSaveDlg->acAbrir->trigger();
        });
        QVERIFY(resultsShown());
        QCOMPARE(messages.shown().size(), older ? 0 : 1);
        QCOMPARE(visibleColumns().contains(u"SERIE"_s), !older);
        QCOMPARE(visibleColumns().size(), older ? 4 : 5);
    }

    // A query file whose layout cannot be read: the query opens with the default columns, and
    // the message says which file and that it does.
    void unreadableLayoutInAFile_data()
    {
        QTest::addColumn<bool>("damaged"); // a layout with a byte changed, else foreign bytes
        QTest::addColumn<QString>("reason");

        QTest::newRow("not a layout") << false << u"Os dados indicados não são uma disposição da grelha."_s;
        QTest::newRow("damaged layout")
            << true << u"A disposição guardada da grelha está danificada e não foi aplicada."_s;
    }

    void unreadableLayoutInAFile()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, reason);
        QByteArray layout = layoutHidingSerie();
        if (damaged)
            layout[layout.size() - 1] = char(layout.back() ^ 0x5a);
        else
            layout = "not a layout at all";
        const QString fileName = m_folder.filePath(u"disposição ilegível.vlq"_s);
        library::writeQueryFile(
            fileName,
            {.title = u"Vendas"_s, .sql = Sales, .lineBreak = library::LineBreak::CrLf, .layout = layout});

        startProgram();
        ui::MessageScript messages;
        ui::FileDialogScript files({fileName});
        useDialog(main().acAbrir, [&] { frmOpenSaveDlg->acAbrirFicheiro->trigger(); });
        QVERIFY(resultsShown());
        QCOMPARE(visibleColumns().size(), 5);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].kind, ui::MessageKind::Error);
        QCOMPARE(messages.shown()[0].text,
                 reason + u"\rFicheiro: "_s + QDir::toNativeSeparators(fileName)
                     + u"\rA consulta é aberta com as colunas por omissão."_s);

        // After Limpar, a layout that came from no file names none.
        main().acLimparExecute();
        main().mmSQL->setText(Sales);
        main().LayoutStream.write("not a layout at all");
        main().mmSQL->setModified(false);
        main().acExecutarExecute();
        QCOMPARE(messages.shown().size(), 2);
        QVERIFY(!messages.shown()[1].text.contains(u"Ficheiro"_s));
        QVERIFY(messages.shown()[1].text.endsWith(u"\rA consulta é aberta com as colunas por omissão."_s));
    }
};

QTEST_MAIN(tst_MainLibrary)
#include "tst_MainLibrary.moc"
