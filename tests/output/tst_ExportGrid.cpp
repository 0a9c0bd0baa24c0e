/*
 * Drives the five grid-export routines end to end through a shown GridView, the way a user would.
 * Each test builds a view over a source, then creates ui::MessageScript and SaveDialogAnswer
 * before calling a routine: the answer's timer is already polling when the routine opens its modal
 * save dialog, and it types or cancels there. Files land in a QTemporaryDir and are checked with
 * readers that are independent of the exporters, and the messages the routine showed are read back
 * from the script.
 */
#include "output/ExportGrid.h"

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "ui/MessageBox.h"

#include "ExportFixture.h"
#include "Readers.h"
#include "SaveDialogAnswer.h"
#include "support/CancelPresser.h"
#include "support/Files.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Routine = void (*)(grid::GridView *, const QString &);

// Maps a format name to its export routine; any name other than the four listed falls through to
// XML.
Routine routine(const QString &format)
{
    if (format == u"csv")
        return output::ExportGridToCSV;
    if (format == u"html")
        return output::ExportGridToHTML;
    if (format == u"xls")
        return output::ExportGridToXLS;
    if (format == u"xlsx")
        return output::ExportGridToXLSX;
    return output::ExportGridToXML;
}

// The view's columns come from the source, so there is one per field, in field order.
std::unique_ptr<grid::GridView> viewOver(std::shared_ptr<grid::DataSource> source)
{
    auto view = std::make_unique<grid::GridView>();
    view->resize(800, 400);
    view->setDataSource(std::move(source));
    view->createColumnsFromSource();
    view->show();
    return view;
}

// Hidden files are listed too, so that a leftover dot-file from an export would also make the
// comparisons fail.
QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

// A parse error is only warned about: parseCsv then returns no lines for most errors, so the
// caller's size comparison fails.
std::vector<QStringList> csvLines(const QString &path)
{
    QString error;
    auto lines = readers::parseCsv(testsupport::readFile(path), error);
    if (!error.isEmpty())
        qWarning() << error;
    return lines;
}

} // namespace

class tst_ExportGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogCancelled_data();
    void dialogCancelled();
    void forcedExtension_data();
    void forcedExtension();
    void writesWhatTheViewShows();
    void replacesWithoutAsking();
    void cancelledExportLeavesEarlierFile();
    void errorShown();
};

void tst_ExportGrid::dialogCancelled_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("proposedName");
    QTest::addColumn<QString>("filter");
    QTest::newRow("csv") << u"csv"_s << u"Sem titulo.csv"_s << u"Ficheiro de texto (*.csv)"_s;
    QTest::newRow("html") << u"html"_s << u"Sem titulo.html"_s << u"Ficheiro HTML (*.html)"_s;
    QTest::newRow("xls") << u"xls"_s << u"Sem titulo.xls"_s << u"Ficheiro de Excel (*.xls)"_s;
    QTest::newRow("xlsx") << u"xlsx"_s << u"Sem titulo.xlsx"_s << u"Ficheiro de Excel (*.xlsx)"_s;
    QTest::newRow("xml") << u"xml"_s << u"Sem titulo.xml"_s << u"Ficheiro XML (*.xml)"_s;
}

// The dialog proposes its name and filter; cancelled, it writes nothing and says nothing.
void tst_ExportGrid::dialogCancelled()
{
    QFETCH(QString, format);
    QFETCH(QString, proposedName);
    QFETCH(QString, filter);
    QTemporaryDir dir;
    const QString current = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(current); });
    // The save dialog opens in the current folder; the guard restores the earlier folder on every
    // way out, including a failed QVERIFY.
    QVERIFY(QDir::setCurrent(dir.path())); // where the dialog starts
    const auto view = viewOver(shopSales());
    ui::MessageScript script;
    // An empty name makes the answer reject the dialog.
    SaveDialogAnswer answer {QString()};
    // With an empty second argument, the proposed name is "Sem titulo" plus the format's
    // extension, as the data rows expect.
    routine(format)(view.get(), {});
    QVERIFY(answer.shown);
    QCOMPARE(answer.proposedName, proposedName);
    QCOMPARE(answer.filters, QStringList {filter});
    QCOMPARE(answer.defaultSuffix, format);
    QVERIFY(filesIn(dir).isEmpty());
    QVERIFY(script.shown().isEmpty());
}

void tst_ExportGrid::forcedExtension_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("csv over txt") << u"csv"_s << u"vendas.txt"_s << u"vendas.csv"_s;
    QTest::newRow("csv added") << u"csv"_s << u"vendas"_s << u"vendas.csv"_s;
    QTest::newRow("csv kept") << u"csv"_s << u"vendas.csv"_s << u"vendas.csv"_s;
    QTest::newRow("last extension only") << u"csv"_s << u"vendas.2024.txt"_s << u"vendas.2024.csv"_s;
    QTest::newRow("html over htm") << u"html"_s << u"vendas.htm"_s << u"vendas.html"_s;
    QTest::newRow("xls over xlsx") << u"xls"_s << u"vendas.xlsx"_s << u"vendas.xls"_s;
    QTest::newRow("xlsx over xls") << u"xlsx"_s << u"vendas.xls"_s << u"vendas.xlsx"_s;
    QTest::newRow("xml over txt") << u"xml"_s << u"vendas.txt"_s << u"vendas.xml"_s;
}

void tst_ExportGrid::forcedExtension()
{
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const auto view = viewOver(shopSales());
    ui::MessageScript script;
    // A whole path inside the temporary folder, typed into the dialog's file name box.
    SaveDialogAnswer answer {dir.filePath(typed)};
    routine(format)(view.get(), u"Vendas"_s);
    QVERIFY(answer.shown);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(filesIn(dir), QStringList {written});
    // Only the last path component's extension counts: "/tmp/a.b/c" has none, so ".csv" is
    // appended rather than replacing ".b/c".
    QCOMPARE(output::forceExtension(u"/tmp/a.b/c"_s, format), u"/tmp/a.b/c."_s + format);
}

// Every row, whatever is selected and however the groups are folded, in the header's order,
// without the columns the user hid.
void tst_ExportGrid::writesWhatTheViewShows()
{
    QTemporaryDir dir;
    const auto view = viewOver(shopSales());
    // Grouped by CLIENTE and folded, PESO hidden, NOTA dragged to the front, and one row selected;
    // none of this may shorten the file.
    view->setGroupingColumns({0});
    view->fullCollapse();
    view->setColumnVisible(3, false);
    view->horizontalHeader()->moveSection(view->horizontalHeader()->visualIndex(8), 0);
    view->selectRow(0);
    // Three groups: the two "Café \"Central\"" sales, "Àgua & <Viva>", and the NULL client.
    QCOMPARE(view->gridModel()->rowCount(), 3); // the three collapsed groups

    SaveDialogAnswer answer {dir.filePath(u"vendas.csv"_s)};
    output::ExportGridToCSV(view.get());
    const auto lines = csvLines(dir.filePath(u"vendas.csv"_s));
    // The header line plus all four sales.
    QCOMPARE(lines.size(), size_t(5));
    QCOMPARE(lines[0],
             (QStringList {u"NOTA"_s, u"CLIENTE"_s, u"QTD"_s, u"VALOR"_s, u"DATA"_s, u"HORA"_s, u"MOMENTO"_s,
                           u"PAGO"_s}));
    // The last line is the fourth sale: its empty NOTA first, then CLIENTE and QTD.
    QCOMPARE(lines[4].mid(0, 3), (QStringList {QString(), u"Café \"Central\""_s, u"2"_s}));
    // The view is left as it was.
    QCOMPARE(view->gridModel()->rowCount(), 3);
}

void tst_ExportGrid::replacesWithoutAsking()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vendas.xml"_s);
    // 100000 bytes is more than the export writes, so a replacement that kept the old tail would
    // leave bytes that xmllint rejects.
    QVERIFY(testsupport::writeFile(path, QByteArray(100000, 'x')));
    const auto view = viewOver(shopSales());
    ui::MessageScript script;
    SaveDialogAnswer answer {path};
    output::ExportGridToXML(view.get(), u"Vendas"_s);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(readers::xmllint(path, false), QString());
    // Only the replaced file remains, with no temporary or backup beside it.
    QCOMPARE(filesIn(dir), QStringList {u"vendas.xml"_s});
}

// "Cancelar" in the progress window: the earlier file stays as it was, nothing else is left.
void tst_ExportGrid::cancelledExportLeavesEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vendas.xls"_s);
    QVERIFY(testsupport::writeFile(path, "earlier"));
    // 400000 rows with a 20 ms pause per column read keep the export running long enough for its
    // progress window to show and be cancelled.
    const auto view = viewOver(std::make_shared<CountingSource>(400000, 20));
    ui::MessageScript script;
    SaveDialogAnswer answer {path};
    testsupport::CancelPresser presser(false, [](ui::ProgressDialog *) { return true; });
    output::ExportGridToXLS(view.get());
    QVERIFY(presser.pressed);
    QVERIFY(!testsupport::shownProgress());
    QVERIFY(script.shown().isEmpty());
    // The cancelled export must not have touched the file that was already there.
    QCOMPARE(testsupport::readFile(path), QByteArray("earlier"));
    QCOMPARE(filesIn(dir), QStringList {u"vendas.xls"_s});
    // Cancelling must still re-enable the view's updates.
    QVERIFY(view->updatesEnabled());
}

// The name the extension makes is a folder's: the file cannot be created.
void tst_ExportGrid::errorShown()
{
    QTemporaryDir dir;
    // A folder already has the name that forceExtension makes from "vendas.txt", so the file
    // cannot be created.
    QVERIFY(QDir(dir.path()).mkdir(u"vendas.csv"_s));
    const auto view = viewOver(shopSales());
    ui::MessageScript script;
    SaveDialogAnswer answer {dir.filePath(u"vendas.txt"_s)};
    output::ExportGridToCSV(view.get());
    QVERIFY(answer.shown);
    // The failure is reported once, as an error with exactly this text.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).kind, ui::MessageKind::Error);
    QCOMPARE(script.shown().at(0).text, u"Can't create the export output file"_s);
    QVERIFY(filesIn(dir).isEmpty());
}

QTEST_MAIN(tst_ExportGrid)
#include "tst_ExportGrid.moc"
