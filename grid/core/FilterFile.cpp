/*
 * Saves a Filter tree as an indented JSON document tagged with a format name and version, and
 * rebuilds it against a DataSource when read. Writing goes through filterBytes, where groupToJson
 * names each condition's field by column name plus its occurrence among equally named columns, and
 * valueToJson tags each value with its type. Reading goes through readFilter, which bounds the
 * size and checks the format and version, then groupFromJson resolves the names against the given
 * source. Faults inside the document are thrown as Malformed and become a FilterFileError carrying
 * the file name; conditions on absent columns are dropped with a note instead.
 */
#include "grid/core/FilterFile.h"

#include "base/OutputFile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Version 2 is version 1 with the operator "exactly"; a filter without it is still written as
// version 1, which earlier readers know.
constexpr int Version = 2;
// Written by filterBytes when no condition uses Exactly, so readers that know only version 1 still
// open the file.
constexpr int VersionWithoutExactly = 1;
// Compared in full by readFilter; a document with another format is refused before its version is
// looked at.
const auto Format = u"vlq2-filter";
// Far beyond any filter a person builds; a bigger file is not one of ours.
constexpr qint64 MaximumFileSize = 16 * 1024 * 1024;

// Files store these names, not enum values, so reordering FilterOperator leaves files readable,
// while renaming an entry makes stored filters with it unreadable.
struct Named
{
    FilterOperator op;
    const char16_t *name;
};
constexpr Named OperatorNames[] = {
    {FilterOperator::Equal, u"equal"},
    {FilterOperator::NotEqual, u"not equal"},
    {FilterOperator::Less, u"less"},
    {FilterOperator::LessOrEqual, u"less or equal"},
    {FilterOperator::Greater, u"greater"},
    {FilterOperator::GreaterOrEqual, u"greater or equal"},
    {FilterOperator::Like, u"like"},
    {FilterOperator::NotLike, u"not like"},
    {FilterOperator::Contains, u"contains"},
    {FilterOperator::NotContains, u"not contains"},
    {FilterOperator::Blank, u"blank"},
    {FilterOperator::NotBlank, u"not blank"},
    {FilterOperator::Between, u"between"},
    {FilterOperator::NotBetween, u"not between"},
    {FilterOperator::In, u"in"},
    {FilterOperator::NotIn, u"not in"},
    {FilterOperator::Yesterday, u"yesterday"},
    {FilterOperator::Today, u"today"},
    {FilterOperator::Tomorrow, u"tomorrow"},
    {FilterOperator::LastWeek, u"last week"},
    {FilterOperator::LastMonth, u"last month"},
    {FilterOperator::LastYear, u"last year"},
    {FilterOperator::ThisWeek, u"this week"},
    {FilterOperator::ThisMonth, u"this month"},
    {FilterOperator::ThisYear, u"this year"},
    {FilterOperator::NextWeek, u"next week"},
    {FilterOperator::NextMonth, u"next month"},
    {FilterOperator::NextYear, u"next year"},
    {FilterOperator::Exactly, u"exactly"},
};
// Indexed by int(FilterJoin) on writing, and the found index converts back on reading, so the
// order must follow And, Or, NotAnd, NotOr.
const char16_t *const JoinNames[] = {u"and", u"or", u"not and", u"not or"};

// What is wrong inside the file; readFilter adds the file's name.
struct Malformed
{
    // Portuguese text that readFilter puts after "não é um filtro válido:".
    QString what;
};

// Linear search of OperatorNames; an operator missing from the table gives an empty name, which
// groupFromJson would refuse as unknown.
QString operatorName(FilterOperator op)
{
    for (const Named &named : OperatorNames) {
        if (named.op == op)
            return QString::fromUtf16(named.name);
    }
    return {};
}

// Gives Undefined for an invalid QVariant so the caller leaves the key out; anything else becomes
// {"type", "data"}, e.g. the double 12.5 becomes {"type": "real", "data": "12.5"}.
QJsonValue valueToJson(const QVariant &value)
{
    QString type;
    QString data;
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        // The items of "pertence à série"; a NULL item is kept as null.
        QJsonArray items;
        for (const QVariant &item : value.toList()) {
            // A list inside a list is stored as null, since valueFromJson reads only one level of
            // list.
            const QJsonValue json
                = item.typeId() == QMetaType::QVariantList ? QJsonValue() : valueToJson(item);
            // An invalid item is stored as null so it keeps its place in the array.
            items.append(json.isUndefined() ? QJsonValue() : json);
        }
        return QJsonObject {{u"type"_s, u"list"_s}, {u"data"_s, items}};
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        type = u"integer"_s;
        data = value.toString();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        type = u"real"_s;
        // QString::number writes a point, not the pt_PT comma, and the shortest digits that read
        // back as the same double.
        data = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDate:
        type = u"date"_s;
        data = value.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QTime:
        type = u"time"_s;
        data = value.toTime().toString(Qt::ISODateWithMs);
        break;
    case QMetaType::QDateTime:
        type = u"timestamp"_s;
        // The pattern carries no offset or zone; reading it back with the same pattern gives a
        // local date and time.
        data = value.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz");
        break;
    case QMetaType::Bool:
        type = u"boolean"_s;
        data = value.toBool() ? u"true"_s : u"false"_s;
        break;
    default:
        // Types not listed above are stored as text through toString.
        if (!value.isValid())
            return QJsonValue::Undefined;
        type = u"text"_s;
        data = value.toString();
    }
    return QJsonObject {{u"type"_s, type}, {u"data"_s, data}};
}

// A missing or null value gives an invalid QVariant; inList makes a list object met inside a list
// fall through and fail the string check on "data".
QVariant valueFromJson(const QJsonValue &json, bool inList = false)
{
    if (json.isUndefined() || json.isNull())
        return {};
    const QJsonObject object = json.toObject();
    const QString type = object.value(u"type").toString();
    const QJsonValue dataValue = object.value(u"data");
    if (json.isObject() && type == u"list" && dataValue.isArray() && !inList) {
        QVariantList items;
        for (const QJsonValue item : dataValue.toArray())
            items.append(valueFromJson(item, true));
        return items;
    }
    if (!json.isObject() || !dataValue.isString())
        throw Malformed {u"um valor sem tipo ou sem dados"_s};
    const QString data = dataValue.toString();
    bool ok = false;
    QVariant value;
    // Any string, empty included, is a valid text, so ok is not needed here.
    if (type == u"text") {
        return data;
    } else if (type == u"integer") {
        const qlonglong number = data.toLongLong(&ok);
        value = number;
    } else if (type == u"real") {
        const double number = data.toDouble(&ok);
        value = number;
    } else if (type == u"date") {
        const QDate date = QDate::fromString(data, Qt::ISODate);
        ok = date.isValid();
        value = date;
    } else if (type == u"time") {
        const QTime time = QTime::fromString(data, Qt::ISODateWithMs);
        ok = time.isValid();
        value = time;
    } else if (type == u"timestamp") {
        const QDateTime stamp = QDateTime::fromString(data, u"yyyy-MM-ddTHH:mm:ss.zzz");
        ok = stamp.isValid();
        value = stamp;
    } else if (type == u"boolean") {
        ok = data == u"true" || data == u"false";
        value = data == u"true";
    }
    // An unknown type leaves ok false as well; e.g. {"type": "integer", "data": "12,5"} fails
    // toLongLong and throws here.
    if (!ok)
        throw Malformed {u"o valor \"%1\" do tipo \"%2\" não se lê"_s.arg(data, type)};
    return value;
}

// With columns [A, B, A], a condition on field 2 stores "column": "A" and "occurrence": 1; one on
// field 0 stores no occurrence, which reads back as 0.
QJsonObject groupToJson(const FilterGroup &group, const DataSource &source)
{
    QJsonArray conditions;
    for (const FilterCondition &condition : group.conditions) {
        if (condition.field < 0 || condition.field >= source.columnCount())
            continue; // a condition on no column filters nothing that could be named again
        const QString name = source.column(condition.field).name;
        int occurrence = 0;
        for (int field = 0; field < condition.field; ++field)
            occurrence += source.column(field).name == name;
        QJsonObject object {{u"column"_s, name}, {u"operator"_s, operatorName(condition.op)}};
        if (occurrence > 0)
            object.insert(u"occurrence"_s, occurrence);
        if (const QJsonValue value = valueToJson(condition.value); !value.isUndefined())
            object.insert(u"value"_s, value);
        if (const QJsonValue value = valueToJson(condition.value2); !value.isUndefined())
            object.insert(u"value2"_s, value);
        conditions.append(object);
    }
    QJsonArray groups;
    for (const FilterGroup &child : group.groups)
        groups.append(groupToJson(child, source));
    // The join is written by its index into JoinNames.
    return {{u"join"_s, QString::fromUtf16(JoinNames[int(group.join)])},
            {u"conditions"_s, conditions},
            {u"groups"_s, groups}};
}

// The field of `source` a stored condition names, or -1 when the source has none.
int fieldOf(const QString &name, int occurrence, const DataSource &source)
{
    // Each column with the name spends one from occurrence: for "A", 1 over [A, B, A], field 0
    // takes it to 0 and field 2 matches; a negative occurrence never matches.
    for (int field = 0; field < source.columnCount(); ++field) {
        if (source.column(field).name == name && occurrence-- == 0)
            return field;
    }
    return -1;
}

// An absent key reads as an empty list; any other non-array value is a fault.
QJsonArray arrayIn(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        throw Malformed {u"\"%1\" não é uma lista"_s.arg(key)};
    return value.toArray();
}

// Notes from every level of the tree are appended to the same list, in the order the conditions
// are read.
FilterGroup groupFromJson(const QJsonValue &json, const DataSource &source, QStringList &notes)
{
    if (!json.isObject())
        throw Malformed {u"um grupo não é um objecto"_s};
    const QJsonObject object = json.toObject();
    FilterGroup group;
    const QString join = object.value(u"join").toString();
    const auto known = std::find_if(std::begin(JoinNames), std::end(JoinNames),
                                    [&](const char16_t *name) { return join == QStringView(name); });
    if (known == std::end(JoinNames))
        throw Malformed {u"a junção \"%1\" é desconhecida"_s.arg(join)};
    group.join = FilterJoin(known - std::begin(JoinNames));

    for (const QJsonValue &item : arrayIn(object, u"conditions")) {
        const QJsonObject stored = item.toObject();
        const QString name = stored.value(u"column").toString();
        const QString op = stored.value(u"operator").toString();
        const auto named = std::find_if(std::begin(OperatorNames), std::end(OperatorNames),
                                        [&](const Named &n) { return op == QStringView(n.name); });
        // toObject on a non-object gives an empty object, so this check also catches conditions
        // that are not objects; it runs before the operator check.
        if (!item.isObject() || name.isEmpty())
            throw Malformed {u"uma condição não indica a coluna"_s};
        if (named == std::end(OperatorNames))
            throw Malformed {u"o operador \"%1\" é desconhecido"_s.arg(op)};
        FilterCondition condition;
        condition.op = named->op;
        // Values are parsed before the column is looked up, so a malformed value fails the file
        // even on a condition that would be dropped.
        condition.value = valueFromJson(stored.value(u"value"));
        condition.value2 = valueFromJson(stored.value(u"value2"));
        condition.field = fieldOf(name, stored.value(u"occurrence").toInt(0), source);
        // A missing column does not fail the read; the user is told which condition was ignored.
        if (condition.field < 0) {
            notes.append(
                u"A condição sobre a coluna %1 foi ignorada: o resultado não tem essa coluna."_s.arg(name));
            continue;
        }
        group.conditions.push_back(std::move(condition));
    }
    for (const QJsonValue &item : arrayIn(object, u"groups"))
        group.groups.push_back(groupFromJson(item, source, notes));
    return group;
}

} // namespace

namespace {

// The version follows the operators in use, so only filters with Exactly need a reader of version
// 2.
QByteArray filterBytes(const Filter &filter, const DataSource &source)
{
    const QJsonObject document {
        {u"format"_s, QString::fromUtf16(Format)},
        {u"version"_s, filter.uses(FilterOperator::Exactly) ? Version : VersionWithoutExactly},
        {u"root"_s, groupToJson(filter.root, source)}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace

// A short write counts as failure as well as an error, reported with the device's own message.
void writeFilter(const Filter &filter, const DataSource &source, QIODevice &device)
{
    const QByteArray bytes = filterBytes(filter, source);
    if (device.write(bytes) != bytes.size())
        throw FilterFileError(u"Não foi possível escrever o filtro: %1"_s.arg(device.errorString()));
}

// The bytes are built before the file is opened; an error from base::OutputFile is reported again
// with the path.
void saveFilterFile(const Filter &filter, const DataSource &source, const QString &path)
{
    const QByteArray bytes = filterBytes(filter, source);
    try {
        base::OutputFile file(path);
        file.write(bytes);
        file.commit();
    } catch (const base::OutputFileError &error) {
        throw FilterFileError(u"Não foi possível gravar o ficheiro \"%1\": %2"_s.arg(path, error.reason()));
    }
}

OpenedFilter readFilter(QIODevice &device, const DataSource &source, const QString &fileName)
{
    const QString invalid = u"O ficheiro \"%1\" não é um filtro válido: %2."_s;
    // Reading one byte past the limit tells a file of exactly the limit from a bigger one without
    // reading the rest.
    const QByteArray bytes = device.read(MaximumFileSize + 1);
    if (bytes.size() > MaximumFileSize)
        throw FilterFileError(invalid.arg(fileName, u"é demasiado grande"_s));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FilterFileError(invalid.arg(fileName, u"o conteúdo não tem a forma de um filtro"_s));
    const QJsonObject object = document.object();
    if (object.value(u"format").toString() != QStringView(Format))
        throw FilterFileError(invalid.arg(fileName, u"o conteúdo não tem a forma de um filtro"_s));
    // A missing or non-numeric version reads as 0 and is refused as missing; versions 1 and 2 are
    // read the same way.
    const int version = object.value(u"version").toInt(0);
    if (version < 1)
        throw FilterFileError(invalid.arg(fileName, u"a versão do formato falta"_s));
    if (version > Version)
        throw FilterFileError(
            invalid.arg(fileName, u"foi gravado por uma versão mais recente do programa"_s));
    OpenedFilter opened;
    try {
        // Only Malformed is caught here; it becomes the reason after the file name.
        opened.filter.root = groupFromJson(object.value(u"root"), source, opened.notes);
    } catch (const Malformed &malformed) {
        throw FilterFileError(invalid.arg(fileName, malformed.what));
    }
    return opened;
}

// The path also serves as the file name in readFilter's messages.
OpenedFilter openFilterFile(const QString &path, const DataSource &source)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FilterFileError(
            u"Não foi possível abrir o ficheiro \"%1\": %2"_s.arg(path, file.errorString()));
    return readFilter(file, source, path);
}

} // namespace grid
