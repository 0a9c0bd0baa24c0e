#include "grid/core/Layout.h"

#include "grid/TableSource.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

ColumnSet columnsOf(const QStringList &fields)
{
    TableSource source;
    for (const QString &field : fields)
        source.addColumn(field, field.startsWith(u'N') ? ColumnType::Integer : ColumnType::Text);
    ColumnSet columns;
    columns.rebuild(source, u"view"_s);
    return columns;
}

// Left to right: name, then "-" when hidden, width, and the sort place and order.
QString describe(const ColumnSet &columns)
{
    QStringList parts;
    for (const int index : columns.visualOrder()) {
        const Column &c = columns.at(index);
        QString part = c.name + (c.visible ? u""_s : u"-"_s) + u' ' + QString::number(c.width);
        if (c.sortIndex >= 0)
            part += u' ' + QString::number(c.sortIndex) + (c.sortOrder == Qt::AscendingOrder ? u'a' : u'd');
        if (c.alignment & Qt::AlignHCenter)
            part += u" centre"_s;
        parts << part;
    }
    return parts.join(u", "_s);
}

QByteArray saved(const ColumnSet &columns)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    saveLayout(columns, buffer);
    return buffer.data();
}

void restore(ColumnSet &columns, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    restoreLayout(columns, buffer);
}

template<typename T> QByteArray be(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A stream around the given sections, with a right checksum: damage that the checksum
// cannot see must be found by the reader itself.
QByteArray framed(const QByteArray &body, quint16 version = 1, qint64 length = -1)
{
    return "VLQ2GRID" + be<quint16>(version)
        + be<quint32>(length < 0 ? quint32(body.size()) : quint32(length)) + be<quint16>(qChecksum(body))
        + body;
}

QByteArray section(quint16 tag, const QByteArray &bytes)
{
    return be<quint16>(tag) + be<quint32>(quint32(bytes.size())) + bytes;
}

QByteArray record(const QByteArray &name, quint8 visible = 1, qint32 width = 80, qint32 position = 0,
                  qint32 sortIndex = -1, const QByteArray &extra = {})
{
    const QByteArray bytes = be<quint32>(quint32(name.size())) + name + be<quint8>(visible)
        + be<qint32>(width) + be<qint32>(position) + be<quint8>(0) + be<qint32>(sortIndex)
        + be<quint32>(Qt::AlignLeft) + extra;
    return be<quint32>(quint32(bytes.size())) + bytes;
}

QByteArray columnsSection(const QList<QByteArray> &records, qint64 count = -1)
{
    QByteArray bytes = be<quint32>(count < 0 ? quint32(records.size()) : quint32(count));
    for (const QByteArray &r : records)
        bytes += r;
    return section(1, bytes);
}

} // namespace

class tst_Layout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips();
    void leavesUnmentionedColumnsVisible();
    void readsLaterAdditions();
    void readsVersion1Bytes();
    void readsOnlyItsOwnBytes();
    void rejectsBadStreams_data();
    void rejectsBadStreams();
};

void tst_Layout::roundTrips()
{
    ColumnSet columns = columnsOf({u"ID"_s, u"NOME"_s, u"CIDADE"_s, u"NTOTAL"_s});
    columns.setVisualOrder({2, 0, 3, 1});
    columns[1].visible = false;
    columns[0].width = 40;
    columns[3].width = 123;
    columns[3].alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    columns.clickSort(2, false);
    columns.clickSort(3, true);
    columns.clickSort(3, true);
    const QString expected = describe(columns);

    ColumnSet rebuilt = columnsOf({u"ID"_s, u"NOME"_s, u"CIDADE"_s, u"NTOTAL"_s});
    QVERIFY(describe(rebuilt) != expected);
    restore(rebuilt, saved(columns));
    QCOMPARE(describe(rebuilt), expected);
    QCOMPARE(describe(rebuilt), u"viewCIDADE 100 0a, viewID 40, viewNTOTAL 123 1d centre, viewNOME- 100"_s);
}

void tst_Layout::leavesUnmentionedColumnsVisible()
{
    ColumnSet before = columnsOf({u"A"_s, u"B"_s});
    before.setVisualOrder({1, 0});
    before[0].visible = false;
    before.clickSort(1, false);

    ColumnSet after = columnsOf({u"A"_s, u"NOVA"_s, u"B"_s});
    after[1].visible = false;
    after.clickSort(1, false);
    restore(after, saved(before));
    QCOMPARE(describe(after), u"viewB 100 0a, viewA- 100, viewNOVA 100"_s);
}

void tst_Layout::readsLaterAdditions()
{
    // A later version may add sections and fields at the end of a column record.
    const QByteArray body = section(7, "grouping of a later version")
        + columnsSection({record("viewB", 1, 50, 0, -1, "more"), record("viewA", 0, 60, 1)}) + section(9, {});
    ColumnSet columns = columnsOf({u"A"_s, u"B"_s});
    restore(columns, framed(body));
    QCOMPARE(describe(columns), u"viewB 50, viewA- 60"_s);
}

void tst_Layout::readsVersion1Bytes()
{
    // Bytes written by the first version of the format; they must stay readable.
    const QByteArray version1 = QByteArray::fromHex(
        "564c513247524944000100000048c60f000100000042000000020000001b00000005766965774100000000500000000100ff"
        "ffffff000000810000001b000000057669657742010000003c00000000000000000000000081");
    ColumnSet columns = columnsOf({u"A"_s, u"B"_s});
    restore(columns, version1);
    QCOMPARE(describe(columns), u"viewB 60 0a, viewA- 80"_s);
}

void tst_Layout::readsOnlyItsOwnBytes()
{
    const QByteArray layout = saved(columnsOf({u"A"_s}));
    QBuffer buffer;
    buffer.setData(layout + "next section of a file");
    buffer.open(QIODevice::ReadOnly);
    ColumnSet columns = columnsOf({u"A"_s});
    restoreLayout(columns, buffer);
    QCOMPARE(buffer.pos(), layout.size());
}

void tst_Layout::rejectsBadStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = framed(columnsSection({record("viewA", 0, 10, 1, 0), record("viewB", 1, 20, 0)}));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign bytes") << QByteArray("PK\x03\x04 not a layout at all, just something else");
    QTest::newRow("magic only") << QByteArray("VLQ2GRID");
    QTest::newRow("truncated header") << good.left(12);
    QTest::newRow("truncated body") << good.left(good.size() - 3);
    QByteArray flipped = good;
    flipped[flipped.size() - 10] = char(flipped[flipped.size() - 10] ^ 0x20);
    QTest::newRow("damaged body") << flipped;
    QTest::newRow("later version") << framed(columnsSection({record("viewA")}), 2);
    QTest::newRow("version 0") << framed(columnsSection({record("viewA")}), 0);
    QTest::newRow("huge body length") << framed(columnsSection({record("viewA")}), 1, 0xFFFFFFF0);
    QTest::newRow("huge column count") << framed(columnsSection({record("viewA")}, 0x7FFFFFFF));
    QTest::newRow("huge section length") << framed(be<quint16>(1) + be<quint32>(0xFFFFFF00) + "abc");
    QTest::newRow("huge record length") << framed(section(1, be<quint32>(1) + be<quint32>(0xFFFFFFFF) + "x"));
    QTest::newRow("huge name length") << framed(
        section(1, be<quint32>(1) + be<quint32>(30) + be<quint32>(0xFFFFFF00) + QByteArray(26, 'a')));
    QTest::newRow("short record") << framed(section(1, be<quint32>(1) + be<quint32>(6) + "\0\0\0\2AB"));
    QTest::newRow("bytes after the columns")
        << framed(section(1, columnsSection({record("viewA")}).mid(6) + "junk"));
    QTest::newRow("two column sections")
        << framed(columnsSection({record("viewA")}) + columnsSection({record("viewB")}));
    QTest::newRow("same name twice") << framed(columnsSection({record("viewA"), record("VIEWA", 1, 10, 1)}));
    QTest::newRow("empty name") << framed(columnsSection({record("")}));
    QTest::newRow("bad UTF-8 name") << framed(columnsSection({record("view\xff")}));
    QTest::newRow("visible flag 2") << framed(columnsSection({record("viewA", 2)}));
    QTest::newRow("negative width") << framed(columnsSection({record("viewA", 1, -5)}));
    QTest::newRow("absurd width") << framed(columnsSection({record("viewA", 1, 50000000)}));
    QTest::newRow("negative position") << framed(columnsSection({record("viewA", 1, 10, -1)}));
    QTest::newRow("sort place beyond the columns") << framed(columnsSection({record("viewA", 1, 10, 0, 5)}));
}

void tst_Layout::rejectsBadStreams()
{
    QFETCH(QByteArray, bytes);
    ColumnSet columns = columnsOf({u"A"_s, u"B"_s});
    columns.setVisualOrder({1, 0});
    columns.clickSort(1, false);
    columns[0].width = 33;
    const QString before = describe(columns);
    try {
        restore(columns, bytes);
        QFAIL("the stream was accepted");
    } catch (const LayoutError &error) {
        QVERIFY(error.message().startsWith(u"A disposição"_s) || error.message().startsWith(u"Os dados"_s));
    }
    QCOMPARE(describe(columns), before);
}

QTEST_GUILESS_MAIN(tst_Layout)
#include "tst_Layout.moc"
