/*
 * Checks that the print setup written by output::writePrintSetup comes back from
 * output::readPrintSetup: paper, orientation, margins, scale mode, page counts, percentage and the
 * shrink flag. It also checks that damaged or impossible stored values each fall back to the
 * default without affecting the others. UserSettings points vlq2's configuration locations at a
 * temporary folder for as long as one test row runs, so every row reads and writes its own file.
 * The damaged-file rows write raw bytes into that file before reading. setUp builds the expected
 * ReportSettings for those rows.
 */
#include "output/PrintSetup.h"

#include "base/unVLQ2Tools.h"
#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// QFETCH and QTest::addColumn need these types registered as metatypes in order to carry them
// through the data tables.
Q_DECLARE_METATYPE(output::ScaleMode)
Q_DECLARE_METATYPE(output::ReportSettings)

namespace {

// The per-user settings file in a folder of the test's, with no portable or machine-wide store.
class UserSettings
{
public:
    // The "program" folder is created so the first location exists; the user file goes second, and
    // the third location is empty.
    UserSettings()
    {
        QDir(m_dir.path()).mkdir(u"program"_s);
        vlq2::setConfigLocations({m_dir.filePath(u"program"_s), file(), QString()});
    }
    // Resetting the locations on destruction keeps later code from using paths inside the folder
    // that is about to be deleted.
    ~UserSettings() { vlq2::setConfigLocations({}); }

    // writePrintSetup is expected to create exactly this file, and the damaged-value rows write
    // their bytes here.
    QString file() const { return m_dir.filePath(u"vlq2.conf"_s); }

private:
    // The folder is removed when the object dies, which happens after the destructor body has
    // already reset the locations.
    QTemporaryDir m_dir;
};

// The margin is applied equally on all four sides, in millimetres, to match the way pageLayout is
// compared in the tests.
output::ReportSettings setUp(QPageSize::PageSizeId paper, QPageLayout::Orientation orientation, qreal margin,
                             output::ScaleMode mode, int wide, int tall, int percent, bool shrink)
{
    output::ReportSettings settings;
    settings.pageLayout = QPageLayout(QPageSize(paper), orientation,
                                      QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    settings.scaleMode = mode;
    settings.pagesWide = wide;
    settings.pagesTall = tall;
    settings.percent = percent;
    settings.shrinkToPageWidth = shrink;
    return settings;
}

} // namespace

class tst_PrintSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What one start writes, the next reads back; the texts around the grid are not kept.
    void keptAcrossStarts_data()
    {
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<output::ScaleMode>("mode");
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("tall");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("shrink");

        const auto fit = output::ScaleMode::FitToPages;
        const auto percentage = output::ScaleMode::Percentage;
        const QMarginsF usual(12.7, 12.7, 12.7, 12.7);
        // These values are also the defaults that every damaged value falls back to: A4 portrait,
        // 12.7 mm margins, fitted to 1 by 1 page, at 100 %, shrunk to the page width.
        QTest::newRow("the print's default")
            << QPageSize(QPageSize::A4) << QPageLayout::Portrait << usual << fit << 1 << 1 << 100 << true;
        QTest::newRow("Letter across at 85 %, wider than a page")
            << QPageSize(QPageSize::Letter) << QPageLayout::Landscape << usual << percentage << 1 << 1 << 85
            << false;
        QTest::newRow("A3 fitted to 2 by 30 pages, narrow margins")
            << QPageSize(QPageSize::A3) << QPageLayout::Portrait << QMarginsF(5, 6.35, 7.5, 25.4) << fit << 2
            << 30 << 100 << true;
        // A paper of the user's own size has no standard id, so its size and its id are both
        // compared after reading.
        QTest::newRow("a paper of the user's own size")
            << QPageSize(QSizeF(123.4, 178.9), QPageSize::Millimeter) << QPageLayout::Portrait << usual
            << percentage << 1 << 1 << 500 << true;
    }

    void keptAcrossStarts()
    {
        QFETCH(QPageSize, paper);
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(QMarginsF, margins);
        QFETCH(output::ScaleMode, mode);
        QFETCH(int, wide);
        QFETCH(int, tall);
        QFETCH(int, percent);
        QFETCH(bool, shrink);

        UserSettings store;
        output::ReportSettings chosen;
        chosen.pageLayout = QPageLayout(paper, orientation, margins, QPageLayout::Millimeter);
        chosen.scaleMode = mode;
        chosen.pagesWide = wide;
        chosen.pagesTall = tall;
        chosen.percent = percent;
        chosen.shrinkToPageWidth = shrink;
        // The company name is set to show that the texts around the grid are not written: it must
        // come back empty.
        chosen.companyName = u"Mercearia Conceição, Lda"_s;
        output::writePrintSetup(chosen);
        // The write must go to the per-user file that UserSettings placed second among the
        // locations.
        QVERIFY(QFile::exists(store.file()));

        output::ReportSettings next;
        output::readPrintSetup(next);
        QVERIFY(output::samePrintSetup(next, chosen));
        QCOMPARE(next.pageLayout.pageSize().size(QPageSize::Millimeter), paper.size(QPageSize::Millimeter));
        QCOMPARE(next.pageLayout.pageSize().id(), paper.id());
        QCOMPARE(next.pageLayout.orientation(), orientation);
        QCOMPARE(next.pageLayout.margins(QPageLayout::Millimeter), margins);
        QCOMPARE(next.companyName, QString());
    }

    // Values that the preview could not have written (a damaged file, a hand's edit) leave the
    // print's default, each on its own, and never stop the start.
    void damagedValuesGiveTheDefault_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<output::ReportSettings>("expected");

        const auto A4 = QPageSize::A4;
        const auto fit = output::ScaleMode::FitToPages;
        const auto percentage = output::ScaleMode::Percentage;
        const output::ReportSettings defaults = setUp(A4, QPageLayout::Portrait, 12.7, fit, 1, 1, 100, true);

        // A null array writes no file at all, unlike an empty one, so this row reads from a store
        // with nothing in it.
        QTest::newRow("nothing stored") << QByteArray() << defaults;
        QTest::newRow("no number where numbers belong")
            << QByteArray("[VLQ2\\Print]\nPaper=A4\nPaperWidth=largo\nPaperHeight=\nOrientation=deitado\n"
                          "MarginLeft=1,5\nScaleMode=percentagem\nPagesWide=um\nPagesTall=\nPercent=85%\n"
                          "ShrinkToPageWidth=sim\n")
            << defaults;
        QTest::newRow("numbers the options do not offer")
            << QByteArray("[VLQ2\\Print]\nOrientation=2\nScaleMode=-1\nPagesWide=0\nPagesTall=1000\n"
                          "Percent=9\nShrinkToPageWidth=2\n")
            << defaults;
        // Both values lie outside the range of a 32-bit int, so each must be rejected instead of
        // being narrowed.
        QTest::newRow("numbers beyond 32 bits")
            << QByteArray("[VLQ2\\Print]\nPercent=4294967396\nPagesTall=-4294967295\n") << defaults;
        QTest::newRow("a paper larger than any")
            << QByteArray("[VLQ2\\Print]\nPaper=0\nPaperWidth=2000000000\nPaperHeight=29700\n") << defaults;
        // MarginTop=1270 reads as the 12.7 mm default, which makes these values hundredths of a
        // millimetre. Left and right margins of 150 mm each come to 300 mm, more than a landscape
        // Letter page's 279.4 mm width.
        QTest::newRow("margins that leave no room: the paper stays, its margins do not")
            << QByteArray("[VLQ2\\Print]\nPaper=1\nOrientation=1\nMarginLeft=15000\nMarginTop=1270\n"
                          "MarginRight=15000\nMarginBottom=1270\n")
            << setUp(QPageSize::Letter, QPageLayout::Landscape, 12.7, fit, 1, 1, 100, true);
        // 29700 by 42000 hundredths are 297 by 420 mm, the A3 size, so an unknown code with a
        // known size yields A3.
        QTest::newRow("a paper code unknown, its size known")
            << QByteArray("[VLQ2\\Print]\nPaper=31999\nPaperWidth=29700\nPaperHeight=42000\n")
            << setUp(QPageSize::A3, QPageLayout::Portrait, 12.7, fit, 1, 1, 100, true);
        // Bytes that are not valid text, a comment, a line with only "=" and an unclosed section
        // must not stop the spaced Percent and the ScaleMode from being read.
        QTest::newRow("good values among stray lines")
            << QByteArray(
                   "\xff\xfe garbage\n[VLQ2\\Print]\n;comment\nPercent = 85 \nScaleMode=1\n=\n[other\n")
            << setUp(A4, QPageLayout::Portrait, 12.7, percentage, 1, 1, 85, true);
    }

    void damagedValuesGiveTheDefault()
    {
        QFETCH(QByteArray, stored);
        QFETCH(output::ReportSettings, expected);

        UserSettings store;
        // Only rows with stored bytes write the file; the null row leaves the store empty.
        if (!stored.isNull())
            QVERIFY(testsupport::writeFile(store.file(), stored));
        output::ReportSettings read;
        output::readPrintSetup(read);
        // The fields are compared one by one, so that a failure names the single value that did
        // not fall back.
        QCOMPARE(read.pageLayout.pageSize().id(), expected.pageLayout.pageSize().id());
        QCOMPARE(read.pageLayout.orientation(), expected.pageLayout.orientation());
        QCOMPARE(read.pageLayout.margins(QPageLayout::Millimeter),
                 expected.pageLayout.margins(QPageLayout::Millimeter));
        QCOMPARE(read.scaleMode, expected.scaleMode);
        QCOMPARE(read.pagesWide, expected.pagesWide);
        QCOMPARE(read.pagesTall, expected.pagesTall);
        QCOMPARE(read.percent, expected.percent);
        QCOMPARE(read.shrinkToPageWidth, expected.shrinkToPageWidth);
    }
};

QTEST_MAIN(tst_PrintSetup)
#include "tst_PrintSetup.moc"
