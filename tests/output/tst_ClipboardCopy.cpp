#include "output/core/ClipboardCopy.h"

#include "ExportFixture.h"
#include "grid/ClipboardCells.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The two forms of a copy, built without widgets and read back: the text as it is, the HTML as
// a spreadsheet takes its cells.
class tst_ClipboardCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typesEveryKindOfValue_data();
    void typesEveryKindOfValue();
    void stopsBetweenBlocks_data();
    void stopsBetweenBlocks();
};

void tst_ClipboardCopy::typesEveryKindOfValue_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cells");

    // CLIENTE, QTD, VALOR (2 decimals), PESO (floating), DATA, HORA, MOMENTO, PAGO, NOTA.
    QTest::newRow("quotes, every type, CR LF")
        << 0
        << u"\"Café \"\"Central\"\"\"\t3\t1234,50\t2,5\t31-12-2024\t13:45:10\t31-12-2024 13:45:10\t"
           u"Verdadeiro\t\"linha1\r\nlinha2\"\n"_s
        << QStringList {u"Café \"Central\""_s,
                        u"3"_s,
                        u"#1234.50"_s,
                        u"#2.5"_s,
                        u"#45657"_s,
                        u"#0.5730324074074075"_s,
                        u"#45657.57303240741"_s,
                        u"Verdadeiro"_s,
                        u"linha1\nlinha2"_s};
    // Before March 1900 Excel's days are a day off: such a date is the text shown.
    QTest::newRow("markup, negatives, early date, NULL, a text of signs")
        << 1 << u"Àgua & <Viva>\t-7\t-0,05\t0,1\t01-01-1899\t00:00:00\t\tFalso\t€ 5; ok\n"_s
        << QStringList {u"Àgua & <Viva>"_s, u"-7"_s,    u"#-0.05"_s,  u"#0.1"_s, u"'01-01-1899"_s, u"#0"_s,
                        QString(),          u"Falso"_s, u"'€ 5; ok"_s};
    QTest::newRow("NULLs, large numbers, the first typed day")
        << 2 << u"\t1000000000\t100000000,00\t\t\t\t01-03-1900 00:00:00\t\tx\n"_s
        << QStringList {QString(), u"1000000000"_s, u"#100000000.00"_s, QString(), QString(),
                        QString(), u"#61"_s,        QString(),          u"x"_s};
    QTest::newRow("leap day, last second, empty text")
        << 3
        << u"\"Café \"\"Central\"\"\"\t2\t7,00\t1234567,25\t29-02-2000\t23:59:59\t29-02-2000 23:59:59\t"
           u"Verdadeiro\t\n"_s
        << QStringList {u"Café \"Central\""_s,   u"2"_s,          u"#7.00"_s,
                        u"#1234567.25"_s,        u"#36585"_s,     u"#0.999988425925926"_s,
                        u"#36585.99998842592"_s, u"Verdadeiro"_s, QString()};
}

void tst_ClipboardCopy::typesEveryKindOfValue()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    const grid::GridData data = viewOf(shopSales());
    output::CopySelection selection;
    selection.lines.push_back({row, row + 1});
    for (int column = 0; column < data.columns().count(); ++column)
        selection.columns.push_back(column);
    output::ClipboardCopy copy;
    QVERIFY(output::copySelection(data, selection, copy));
    QTEST(QString::fromUtf8(copy.text), "text");
    QCOMPARE(htmlCells(copy.html), QList<QStringList> {cells});
}

void tst_ClipboardCopy::stopsBetweenBlocks_data()
{
    QTest::addColumn<int>("stopAfter"); // progress calls; 0 for none
    QTest::addColumn<QList<qint64>>("heard");
    QTest::addColumn<bool>("done");

    QTest::newRow("to the end") << 0 << QList<qint64> {4096, 8192, 10000} << true;
    QTest::newRow("stopped after the first block") << 1 << QList<qint64> {4096} << false;
    QTest::newRow("stopped after the last block") << 3 << QList<qint64> {4096, 8192, 10000} << false;
}

// Progress is heard a block of rows at a time, and a stop is seen before the next block; a stop
// at the very end still reports the copy as not done, so that nothing reaches the clipboard.
void tst_ClipboardCopy::stopsBetweenBlocks()
{
    QFETCH(int, stopAfter);
    QFETCH(bool, done);
    const grid::GridData data = viewOf(std::make_shared<CountingSource>(10000));
    output::CopySelection selection {{{0, data.lineCount()}}, {0, 1, 2}, true};
    std::atomic_bool stop {false};
    QList<qint64> heard;
    output::ClipboardCopy copy;
    QCOMPARE(output::copySelection(
                 data, selection, copy,
                 [&](qint64 lines) {
                     heard << lines;
                     if (heard.size() == stopAfter)
                         stop = true;
                 },
                 &stop),
             done);
    QTEST(heard, "heard");
    if (done) {
        QCOMPARE(copy.text.count('\n'), 10001);
        QVERIFY(copy.text.startsWith("N\tNOME\tDIA\n0\tLinha 0\t01-01-2024\n"));
        QCOMPARE(htmlCells(copy.html).size(), 10001);
    }
}

QTEST_GUILESS_MAIN(tst_ClipboardCopy)
#include "tst_ClipboardCopy.moc"
