/*
 * Checks filter files: writeFilter and saveFilterFile turn a Filter into JSON against a
 * TableSource's columns, and readFilter and openFilterFile rebuild it against a source, returning
 * the filter with notes on anything dropped. Conditions refer to columns by name, so a file
 * applies to a result whose columns sit elsewhere. Bad content and failed writes come back as a
 * FilterFileError whose message names the file. The tests cover a round trip of every value type
 * and nesting, the version number chosen from the operators used, refusals of malformed files, and
 * saves to blocked, odd or nearly full targets that must leave earlier contents as they were.
 */
#include "grid/core/FilterFile.h"

#include "grid/FilterFixture.h"
#include "support/Corpus.h"
#include "support/Files.h"
#include "support/OutputTargets.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

// Needed for FilterGroup to serve as a QTest data column in roundTrip_data.
Q_DECLARE_METATYPE(grid::FilterGroup)

namespace {

using Op = FilterOperator;

// Columns: NOME text, VALOR integer scale 2, DATA date, PESO float, HORA time, MOMENTO
// timestamp, ACTIVO boolean, NOME (a second column of that name).
TableSource sample()
{
    // Has no rows, since only the columns matter for resolving names. Index 7 is a second NOME,
    // which must stay distinct from index 0.
    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"HORA"_s, ColumnType::Time)
        .addColumn(u"MOMENTO"_s, ColumnType::Timestamp)
        .addColumn(u"ACTIVO"_s, ColumnType::Boolean)
        .addColumn(u"NOME"_s, ColumnType::Text);
    return source;
}

// Compares two groups field by field and recurses into subgroups in order, so any reordering
// counts as a difference.
bool sameGroup(const FilterGroup &a, const FilterGroup &b)
{
    if (a.join != b.join || a.conditions.size() != b.conditions.size() || a.groups.size() != b.groups.size())
        return false;
    for (size_t i = 0; i < a.conditions.size(); ++i) {
        const FilterCondition &x = a.conditions[i];
        const FilterCondition &y = b.conditions[i];
        // The type ids are compared as well, because QVariant equality can hold across types, such
        // as a qlonglong and a double of the same value, and the round trip must keep each type.
        if (x.field != y.field || x.op != y.op || x.value != y.value || x.value2 != y.value2
            || x.value.typeId() != y.value.typeId() || x.value2.typeId() != y.value2.typeId())
            return false;
    }
    for (size_t i = 0; i < a.groups.size(); ++i) {
        if (!sameGroup(a.groups[i], b.groups[i]))
            return false;
    }
    return true;
}

} // namespace

class tst_FilterFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void followsColumnsByName();
    void versionFollowsTheOperators_data();
    void versionFollowsTheOperators();
    void refusesMalformedFiles_data();
    void refusesMalformedFiles();
    void failedSaveLeavesTheEarlierFile();
    void targets_data();
    void targets();
    void fullDisk();
};

void tst_FilterFile::roundTrip_data()
{
    QTest::addColumn<FilterGroup>("root");

    QTest::newRow("empty") << FilterGroup {};
    // Covers one value of each kind on the VALOR scale: a double, a qlonglong and a decimal-comma
    // text. Also included are a text with quotes and accents, a time to the millisecond, a
    // timestamp on 29 February, a boolean, an operator without a value, and a condition on the
    // second NOME.
    QTest::newRow("every value type")
        << FilterGroup {FilterJoin::And,
                        {cond(0, Op::Like, u"%ção \"já\"%"_s), cond(1, Op::Equal, 12.5),
                         cond(1, Op::Less, qlonglong(-7)), cond(1, Op::Greater, u"12345678901234567,5"_s),
                         cond(2, Op::Between, QDate(2024, 1, 1), QDate(2024, 12, 31)),
                         cond(3, Op::NotEqual, 0.1), cond(4, Op::GreaterOrEqual, QTime(23, 59, 59, 999)),
                         cond(5, Op::LessOrEqual, QDateTime(QDate(2024, 2, 29), QTime(8, 30))),
                         cond(6, Op::Equal, true), cond(0, Op::Blank), cond(7, Op::NotContains, u"x"_s)},
                        {}};
    // Includes an In list holding a NULL, a NotIn list mixing three types, an empty In list, and
    // period operators that carry no value.
    QTest::newRow("lists of values, not between, periods")
        << FilterGroup {FilterJoin::Or,
                        {cond(0, Op::In, QVariantList {u"Porto"_s, QVariant(), u"Braga"_s}),
                         cond(1, Op::NotIn, QVariantList {qlonglong(3), 2.5, true}),
                         cond(0, Op::In, QVariantList {}), cond(1, Op::NotBetween, 1.0, 5.0),
                         cond(2, Op::ThisWeek), cond(5, Op::NextYear), cond(2, Op::Yesterday)},
                        {}};
    // Exactly on both NOME columns, one of them inside a subgroup, so reading must bind each back
    // to its own column.
    QTest::newRow("values picked from a column's list")
        << FilterGroup {FilterJoin::And,
                        {cond(0, Op::Exactly, u"Lisboa"_s)},
                        {FilterGroup {FilterJoin::Or, {cond(7, Op::Exactly, u"LISBOA"_s)}, {}}}};
    // Both negated joins, and an empty group nested two levels down.
    QTest::newRow("nested joins") << FilterGroup {
        FilterJoin::NotOr,
        {cond(0, Op::NotBlank)},
        {FilterGroup {FilterJoin::Or, {cond(2, Op::Equal, QDate(2025, 1, 1))}, {}},
         FilterGroup {FilterJoin::NotAnd, {}, {FilterGroup {FilterJoin::And, {}, {}}}}}};
}

void tst_FilterFile::roundTrip()
{
    QFETCH(FilterGroup, root);

    QTemporaryDir dir;
    // The file name has a space and an accented letter.
    const QString path = dir.filePath(u"sem título.flt"_s);
    const TableSource source = sample();
    Filter filter;
    filter.root = root;
    saveFilterFile(filter, source, path);
    testsupport::keepForFuzzing(u"filters"_s, testsupport::readFile(path));
    // Reading against the same source finds every column, so there must be no notes.
    const OpenedFilter opened = openFilterFile(path, source);
    QVERIFY(sameGroup(opened.filter.root, root));
    QCOMPARE(opened.notes, QStringList());
    // The describe texts must match too, so the read filter reads in the same words.
    QCOMPARE(opened.filter.describe(source), filter.describe(source));
}

// A filter saved over one result applies to another by the names of its columns; what the
// other lacks is dropped with a note, and the rest filters the other's rows.
void tst_FilterFile::followsColumnsByName()
{
    const TableSource first = sample();
    Filter filter;
    // Field 1 is VALOR, 7 is the second NOME, and 2 is DATA, which the other source lacks.
    filter.root.conditions
        = {cond(1, Op::GreaterOrEqual, 10.0), cond(7, Op::Equal, u"b"_s), cond(2, Op::NotBlank)};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    writeFilter(filter, first, buffer);
    testsupport::keepForFuzzing(u"filters"_s, buffer.data());
    buffer.seek(0);

    TableSource other;
    // Here the second NOME sits at index 2 and VALOR at index 3.
    other.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"OUTRA"_s, ColumnType::Text)
        .addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    other.addRow({u"a"_s, u"x"_s, u"B"_s, qlonglong(1000)})
        .addRow({u"b"_s, u"x"_s, u"a"_s, qlonglong(1000)})
        .addRow({u"a"_s, u"x"_s, u"b"_s, qlonglong(999)});
    const OpenedFilter opened = readFilter(buffer, other, u"f.flt"_s);
    QCOMPARE(
        opened.notes,
        QStringList {u"A condição sobre a coluna DATA foi ignorada: o resultado não tem essa coluna."_s});
    QCOMPARE(opened.filter.describe(other), u"(VALOR é maior ou igual a 10 E NOME é igual a 'b')"_s);
    // filteredRows takes the candidate rows, here 0, 1 and 2.
    std::vector<int> rows(3);
    std::iota(rows.begin(), rows.end(), 0);
    // VALOR >= 10 at scale 2 means at least 1000 units, so row 2 (999) fails. The second NOME
    // equal to b ignores case, so row 0 (B) passes and row 1 (a) fails even though its first NOME
    // is b. Only row 0 remaining shows that the condition followed the second NOME.
    QCOMPARE(filteredRows(other, opened.filter, rows), std::vector<int> {0});
}

void tst_FilterFile::versionFollowsTheOperators_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<int>>("rows");

    // Over Lisboa, LISBOA and Porto.
    QTest::newRow("typed: the first version, letter case aside") << int(Op::Equal) << 1 << QList<int> {0, 1};
    QTest::newRow("picked: a later version, exact") << int(Op::Exactly) << 2 << QList<int> {1};
}

// A filter that earlier readers understand keeps their version; an exact condition, which
// they would read as one ignoring letter case, is written as a later version that they
// refuse. What the first version stored keeps its meaning.
void tst_FilterFile::versionFollowsTheOperators()
{
    QFETCH(int, op);
    QFETCH(int, version);
    QFETCH(QList<int>, rows);

    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text);
    source.addRow({u"Lisboa"_s}).addRow({u"LISBOA"_s}).addRow({u"Porto"_s});
    Filter filter;
    // Op(op) turns the data column's int back into the operator.
    filter.root.conditions.push_back(cond(0, Op(op), u"LISBOA"_s));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    writeFilter(filter, source, buffer);
    const QJsonObject written = QJsonDocument::fromJson(buffer.data()).object();
    // Equal needs only version 1, while Exactly raises the written file to version 2.
    QCOMPARE(written.value(u"version").toInt(), version);
    buffer.seek(0);
    const OpenedFilter opened = readFilter(buffer, source, u"f.flt"_s);
    // Equal on LISBOA also passes Lisboa, while Exactly passes only row 1.
    QCOMPARE(rowsPassing(source, opened.filter), rows);

    // The same condition as the first version stored it, before there was an exact one.
    QBuffer stored;
    // A hand-written version 1 file using equal, which must still ignore letter case when read.
    stored.setData(
        R"({"format": "vlq2-filter", "version": 1, "root": {"join": "and", "conditions": [)"
        R"({"column": "NOME", "operator": "equal", "value": {"type": "text", "data": "LISBOA"}}]}})");
    stored.open(QIODevice::ReadOnly);
    QCOMPARE(rowsPassing(source, readFilter(stored, source, u"f.flt"_s).filter), (QList<int> {0, 1}));
}

void tst_FilterFile::refusesMalformedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // head is a valid version 1 file up to the root group, so each row built on it differs only in
    // what follows.
    const QByteArray head = R"({"format": "vlq2-filter", "version": 1, "root": )";
    // Content that is not a filter object at all shares this one reason.
    const QString shape = u"o conteúdo não tem a forma de um filtro"_s;
    QTest::newRow("empty file") << QByteArray() << shape;
    // The bytes include a NUL, so the size 12 is given instead of reading up to the first zero.
    QTest::newRow("binary bytes") << QByteArray("\x00\xff\x13VLQ2GRID", 12) << shape;
    QTest::newRow("cut short") << head + R"({"join": "and", "conditions": [)" << shape;
    QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << shape;
    QTest::newRow("another format") << QByteArray(R"({"format": "layout", "version": 1})") << shape;
    QTest::newRow("no version") << QByteArray(R"({"format": "vlq2-filter", "root": {}})")
                                << u"a versão do formato falta"_s;
    // Version 3 is above the 2 that exact conditions need, so it is reported as a newer program's
    // file.
    QTest::newRow("newer version") << QByteArray(R"({"format": "vlq2-filter", "version": 3, "root": {}})")
                                   << u"foi gravado por uma versão mais recente do programa"_s;
    // A missing root gets the same reason as a group that is not an object.
    QTest::newRow("root missing") << QByteArray(R"({"format": "vlq2-filter", "version": 1})")
                                  << u"um grupo não é um objecto"_s;
    QTest::newRow("unknown join") << head + R"({"join": "xor"}})" << u"a junção \"xor\" é desconhecida"_s;
    QTest::newRow("conditions not a list")
        << head + R"({"join": "and", "conditions": 3}})" << u"\"conditions\" não é uma lista"_s;
    QTest::newRow("condition without column")
        << head + R"({"join": "and", "conditions": [{"operator": "equal"}]}})"
        << u"uma condição não indica a coluna"_s;
    QTest::newRow("unknown operator")
        << head + R"({"join": "and", "conditions": [{"column": "NOME", "operator": "among"}]}})"
        << u"o operador \"among\" é desconhecido"_s;
    QTest::newRow("impossible date") << head
            + R"({"join": "and", "conditions": [{"column": "DATA", "operator": "equal",)"
              R"( "value": {"type": "date", "data": "2024-02-30"}}]}})"
                                     << u"o valor \"2024-02-30\" do tipo \"date\" não se lê"_s;
    QTest::newRow("value without type")
        << head + R"({"join": "and", "conditions": [{"column": "NOME", "operator": "equal", "value": "x"}]}})"
        << u"um valor sem tipo ou sem dados"_s;
    // The first subgroup is accepted, but 7 is not an object, so the check reaches into nested
    // groups.
    QTest::newRow("bad group inside")
        << head + R"({"join": "and", "groups": [{"join": "and"}, 7]}})" << u"um grupo não é um objecto"_s;
}

void tst_FilterFile::refusesMalformedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"mau.flt"_s);
    // The bytes are written to a file so that openFilterFile reads them from disk.
    QVERIFY(testsupport::writeFile(path, bytes));
    testsupport::keepForFuzzing(u"filters"_s, bytes);
    try {
        openFilterFile(path, sample());
        QFAIL("a malformed file was read");
    } catch (const FilterFileError &error) {
        // The reason is wrapped in a sentence that names the file's path.
        QCOMPARE(error.message(), u"O ficheiro \"%1\" não é um filtro válido: %2."_s.arg(path, reason));
    }
}

void tst_FilterFile::failedSaveLeavesTheEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.flt"_s);
    const TableSource source = sample();
    Filter filter;
    filter.root.conditions = {cond(0, Op::Equal, u"a"_s)};
    // This first save gives the contents that must survive.
    saveFilterFile(filter, source, path);
    const QByteArray earlier = testsupport::readFile(path);

    const QString blocked = dir.filePath(u"pasta.flt"_s);
    // A folder named pasta.flt stands where the save would write, so no file can be made there.
    QVERIFY(QDir(dir.path()).mkdir(u"pasta.flt"_s));
    QVERIFY_THROWS_EXCEPTION(FilterFileError, saveFilterFile(filter, source, blocked));
    try {
        // A second refused save, with an empty filter, checks the wording of the message.
        saveFilterFile(Filter(), source, blocked);
    } catch (const FilterFileError &error) {
        QVERIFY(error.message().startsWith(u"Não foi possível gravar o ficheiro \"%1\""_s.arg(blocked)));
    }
    // The file at path keeps its bytes and still opens to a filter that is not empty.
    QCOMPARE(testsupport::readFile(path), earlier);
    QVERIFY(!openFilterFile(path, source).filter.isEmpty());
}

void tst_FilterFile::targets_data()
{
    testsupport::addTargetKindRows();
}

// Only a regular file or a name not taken is written, a link is followed and stays; a folder,
// a device, a FIFO or a socket is refused, named, and left as it was.
void tst_FilterFile::targets()
{
    QFETCH(testsupport::TargetKind, kind);
    QTemporaryDir dir;
    // Builds a target of the given kind holding the text earlier; skip is set when that kind
    // cannot be made here.
    const testsupport::OutputTarget target = testsupport::makeOutputTarget(dir, kind, u"f.flt"_s, "earlier");
    if (!target.skip.isEmpty())
        QSKIP(qPrintable(target.skip));
    // state captures the target as it stands, so a refused save can be shown to have left it
    // alone.
    const QString before = target.state(dir);
    const TableSource source = sample();
    Filter filter;
    filter.root.conditions = {cond(0, Op::Equal, u"a"_s)};
    try {
        saveFilterFile(filter, source, target.name);
        // A save that returns without throwing must have met a writable target.
        QVERIFY2(target.writable, "a target that is not a file was accepted");
    } catch (const FilterFileError &error) {
        QVERIFY2(!target.writable, qPrintable(error.message()));
        QVERIFY2(
            error.message().startsWith(u"Não foi possível gravar o ficheiro \"%1\": "_s.arg(target.name)),
            qPrintable(error.message()));
        QVERIFY2(error.message().contains(target.refusal), qPrintable(error.message()));
        QCOMPARE(target.state(dir), before);
        return;
    }
    // Reading back through target.file must give the one condition saved, and a link must still be
    // a link afterwards.
    QCOMPARE(openFilterFile(target.file, source).filter.root.conditions.size(), size_t(1));
    if (!target.link.isEmpty())
        QVERIFY(QFileInfo(target.link).isSymLink());
}

// On a nearly full disk the save fails and the earlier filter stays whole.
void tst_FilterFile::fullDisk()
{
    testsupport::SmallDisk disk;
    if (!disk.skip().isEmpty())
        QSKIP(qPrintable(disk.skip()));
    const QString path = disk.filePath(u"f.flt"_s);
    const TableSource source = sample();
    Filter filter;
    filter.root.conditions = {cond(0, Op::Equal, u"a"_s)};
    // A one-condition filter fits on the small disk and becomes the earlier contents.
    saveFilterFile(filter, source, path);
    const QByteArray earlier = testsupport::readFile(path);
    QVERIFY(disk.leaveFree(4096));
    Filter large;
    // 200 conditions whose values are 40 letters each, cycling a to z, carry at least 8000
    // characters, more than the 4096 bytes left free.
    for (int i = 0; i < 200; ++i)
        large.root.conditions.push_back(cond(0, Op::Equal, QString(40, QChar(u'a' + i % 26))));
    QVERIFY_THROWS_EXCEPTION(FilterFileError, saveFilterFile(large, source, path));
    QCOMPARE(testsupport::readFile(path), earlier);
    // Only f.flt remains, so the failed save leaves no other file behind.
    QCOMPARE(disk.entries(), QStringList {u"f.flt"_s});
}

// No widgets are needed, so the test runs on a core application without a GUI.
QTEST_GUILESS_MAIN(tst_FilterFile)
#include "tst_FilterFile.moc"
