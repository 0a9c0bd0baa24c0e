#include "grid/core/SummaryStream.h"

#include "grid/BatchWindow.h"
#include "grid/TableSource.h"

#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// The least and the greatest texts each twice, in forms that the collation finds equal but
// that differ (composed and decomposed accents), so that which row a least or greatest text
// comes from shows; floats whose sum depends on the order they are
// added in; NULLs in every column.
TableSource mixed(int rows)
{
    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"ATIVO"_s, ColumnType::Boolean);
    const QStringList names {u"bruno"_s, u"Zé"_s,    u"Óscar"_s,    u"Ze\u0301"_s,
                             u"Ána"_s,   u"óscar"_s, u"A\u0301na"_s};
    for (int row = 0; row < rows; ++row) {
        const bool null = row % 11 == 5;
        source.addRow({null ? QVariant() : QVariant(names[(row * 5) % names.size()]),
                       null ? QVariant() : QVariant(qlonglong(row * 37 % 1001 - 500)),
                       row % 7 == 3 ? QVariant() : QVariant(0.1 * row + 1e12 * (row % 3 == 0)),
                       null ? QVariant() : QVariant(QDate(2024, 1, 1).addDays(row * 13 % 400)),
                       row % 4 == 1 ? QVariant() : QVariant(qlonglong(row % 2))});
    }
    return source;
}

} // namespace

class tst_SummaryStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsOnePass_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("batchRows");
        QTest::addColumn<bool>("everyThird"); // only some rows of each batch

        QTest::newRow("one row at a time") << 40 << 1 << false;
        QTest::newRow("batches of 7") << 500 << 7 << false;
        QTest::newRow("batches of 7, some rows") << 500 << 7 << true;
        QTest::newRow("one batch") << 500 << 500 << false;
        QTest::newRow("no rows") << 0 << 10 << false;
        QTest::newRow("some rows, one at a time") << 30 << 1 << true;
    }

    // Every kind of total, over every column, the same value and the same text as one pass over
    // all the rows gives.
    void sameAsOnePass()
    {
        QFETCH(int, rows);
        QFETCH(int, batchRows);
        QFETCH(bool, everyThird);

        const TableSource all = mixed(rows);
        Summaries summaries;
        for (int field = 0; field < all.columnCount(); ++field) {
            for (SummaryKind kind : {SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Count,
                                     SummaryKind::Average})
                summaries.items.push_back({field, kind});
        }

        SummaryStream stream(summaries, all);
        std::vector<int> chosen;
        for (int first = 0; first < rows; first += batchRows) {
            const BatchWindow batch(all, first, batchRows);
            std::vector<int> batchRowsChosen;
            for (int row = 0; row < batch.rowCount(); ++row) {
                if (!everyThird || (first + row) % 3 == 0) {
                    batchRowsChosen.push_back(row);
                    chosen.push_back(first + row);
                }
            }
            stream.add(batch, batchRowsChosen);
        }

        const std::vector<SummaryValue> expected = summaries.compute(all, chosen);
        const std::vector<SummaryValue> values = stream.values();
        const std::vector<QString> texts = stream.texts();
        QCOMPARE(values.size(), expected.size());
        QCOMPARE(texts.size(), expected.size());
        for (size_t item = 0; item < expected.size(); ++item) {
            const SummaryItem &summary = summaries.items[item];
            const QByteArray which
                = all.column(summary.field).name.toUtf8() + ' ' + QByteArray::number(int(summary.kind));
            const QString text = Summaries::text(expected[item], summary, all);
            QVERIFY2(texts[item] == text,
                     which + ": " + texts[item].toUtf8() + " instead of " + text.toUtf8());
            QVERIFY2(values[item].isNull == expected[item].isNull, which);
            QVERIFY2(values[item].count == expected[item].count, which);
            if (!isTextColumn(all.column(summary.field).type)) {
                QVERIFY2(values[item].integer == expected[item].integer, which);
                // Bit for bit: the floats were added in the same order.
                QVERIFY2(values[item].real == expected[item].real, which);
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_SummaryStream)
#include "tst_SummaryStream.moc"
