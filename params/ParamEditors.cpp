/*
 * Maps a query parameter to the widget that edits it and back again. typeClassOf sorts SQL type
 * codes into a few classes, and labelFor and pickerFor match the parameter's name against a fixed
 * table of reserved names. createEditor then picks a widget from the class and picker, showValue
 * or setEditorText fills it, and valueOf reads it into a QVariant. The type of that QVariant
 * chooses the setter in assignValue. Typed text is parsed by the base::pt parsers, and a failed
 * parse becomes a ConversionError carrying the message for the user. showValue and valueOf
 * dispatch on the widget's actual type, so the editor must be the one createEditor made for the
 * class.
 */
#include "params/ParamEditors.h"

#include "base/PtText.h"
#include "db/Dataset.h"
#include "ui/ButtonEdit.h"
#include "ui/DateEdit.h"
#include "ui/NumericEdit.h"

#include <QComboBox>
#include <QLineEdit>

#include <limits>

using namespace Qt::StringLiterals;

namespace params {

namespace {

// A parameter name with a fixed label, plus a picker that is offered for one type class only.
struct ReservedName
{
    QString name;
    QString label;
    Picker picker;
    TypeClass pickerClass; // the type class for which the picker is offered
};

const QList<ReservedName> &reservedNames()
{
    // The names are stored upper-case, so a lookup through asciiUpper matches any letter case. The
    // list is built once, on the first call.
    static const QList<ReservedName> names = {
        {u"LISTA_ENTIDADES"_s, u"Entidade"_s, Picker::Entities, TypeClass::Integer},
        {u"LISTA_CLIENTES"_s, u"Cliente"_s, Picker::Entities, TypeClass::Integer},
        {u"LISTA_FORNECEDORES"_s, u"Fornecedor"_s, Picker::Entities, TypeClass::Integer},
        {u"LISTA_ARTIGOS"_s, u"Artigo"_s, Picker::Products, TypeClass::Text},
        {u"LISTA_ZONAS"_s, u"Zona"_s, Picker::None, TypeClass::Text},
        {u"LISTA_CLASSES"_s, u"Classe"_s, Picker::None, TypeClass::Text},
        {u"LISTA_ARMAZENS"_s, u"Armazem"_s, Picker::None, TypeClass::Text},
    };
    return names;
}

// Returns a pointer into the static list, which stays valid for the program's life. For example,
// "lista_clientes" becomes "LISTA_CLIENTES", which matches the entry labelled "Cliente".
const ReservedName *reservedName(const QString &name)
{
    const QString upper = asciiUpper(name);
    for (const ReservedName &reserved : reservedNames()) {
        if (reserved.name == upper)
            return &reserved;
    }
    return nullptr;
}

// Only ASCII A–Z are lowered, by adding 32, the distance between the two cases in ASCII. Accented
// letters such as "É" stay as they are.
QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

// A value typed in an editor, or ConversionError with what the user is told.
template<typename T> T converted(const base::pt::Parsed<T> &parsed)
{
    // A Parsed value tests false when parsing failed, and its message is what the user sees.
    if (!parsed)
        throw ConversionError(parsed.message());
    return *parsed;
}

QString numberText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return base::pt::formatFixed(value.toDouble(), -1);
    // For example, "12.50" is shown as "12,50".
    case QMetaType::QString:
        // An exact decimal, as the server reads it.
        return value.toString().replace(u'.', u',');
    default:
        return value.toString();
    }
}

// The choice of a boolean: nothing (NULL), then the two words, each holding its value.
QComboBox *createBooleanChoice(QWidget *parent)
{
    auto *choice = new QComboBox(parent);
    // Index 0 is the empty item, which carries no data. It stands for NULL, and for it
    // currentData() gives an invalid QVariant.
    choice->addItem(QString());
    choice->addItem(base::pt::TrueText.toString(), true);
    choice->addItem(base::pt::FalseText.toString(), false);
    return choice;
}

void choose(QComboBox *choice, const QVariant &value)
{
    // Any non-null value goes through toBool to true or false, and both are items, so findData
    // finds index 1 or 2.
    choice->setCurrentIndex(value.isNull() ? 0 : choice->findData(value.toBool()));
}

} // namespace

// Timestamp and date codes both map to Date, so a timestamp is edited as a date only and valueOf
// sends midnight. Unknown codes map to Other and are edited as plain text.
TypeClass typeClassOf(short sqlType)
{
    switch (sqlType) {
    case db::SqlVarying:
    case db::SqlText:
        return TypeClass::Text;
    case db::SqlDouble:
    case db::SqlFloat:
    case db::SqlDFloat:
        return TypeClass::Float;
    case db::SqlLong:
    case db::SqlShort:
    case db::SqlInt64:
        return TypeClass::Integer;
    case db::SqlTimestamp:
    case db::SqlTypeDate:
        return TypeClass::Date;
    case db::SqlTypeTime:
        return TypeClass::Time;
    case db::SqlBoolean:
        return TypeClass::Boolean;
    default:
        return TypeClass::Other;
    }
}

// Only ASCII letters change. For example, "ação" becomes "AçãO".
QString asciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return upper;
}

// For example, "LISTA PRECOS" becomes "Lista precos". An empty text is returned as it is.
QString capitalizeFirst(const QString &text)
{
    QString result = text;
    for (qsizetype i = 1; i < result.size(); ++i)
        result[i] = asciiLower(result[i]);
    if (!result.isEmpty())
        result[0] = asciiUpper(result.left(1))[0];
    return result;
}

// A reserved name gets its fixed label. Any other name has its underscores turned into spaces, so
// "DATA_INICIO" becomes "Data inicio".
QString labelFor(const QString &name)
{
    if (const ReservedName *reserved = reservedName(name))
        return reserved->label;
    return capitalizeFirst(QString(name).replace(u'_', u' '));
}

// A picker is given only when the type class matches the reserved entry's class. For example,
// "LISTA_ARTIGOS" with the Integer class gets None.
Picker pickerFor(const QString &name, TypeClass typeClass)
{
    const ReservedName *reserved = reservedName(name);
    return reserved && reserved->pickerClass == typeClass ? reserved->picker : Picker::None;
}

QWidget *createEditor(TypeClass typeClass, Picker picker, QWidget *parent)
{
    // A picker takes priority over the type class: any class with a picker gets a ButtonEdit.
    if (picker != Picker::None)
        return new ui::ButtonEdit(parent);
    switch (typeClass) {
    case TypeClass::Float:
    case TypeClass::Integer:
        return new ui::NumericEdit(parent);
    case TypeClass::Date:
        return new ui::DateEdit(parent);
    case TypeClass::Time:
        return new ui::TimeEdit(parent);
    case TypeClass::Boolean:
        return createBooleanChoice(parent);
    case TypeClass::Text:
    case TypeClass::Other:
        break;
    }
    return new QLineEdit(parent);
}

// A null value leaves the editor as it was made. An editor that matches none of the casts is left
// unchanged. For a date, value.toDateTime().date() drops any time part.
void showValue(QWidget *editor, TypeClass typeClass, const QVariant &value)
{
    if (value.isNull())
        return;
    if (auto *date = qobject_cast<ui::DateEdit *>(editor))
        date->setValue(value.toDateTime().date());
    else if (auto *time = qobject_cast<ui::TimeEdit *>(editor))
        time->setValue(value.toTime());
    else if (auto *choice = qobject_cast<QComboBox *>(editor))
        choose(choice, value);
    else if (auto *text = qobject_cast<QLineEdit *>(editor))
        text->setText(typeClass == TypeClass::Float || typeClass == TypeClass::Integer ? numberText(value)
                                                                                       : value.toString());
}

// A blank text sets a boolean choice to its NULL item. Any other text must parse as a boolean, or
// a ConversionError is thrown.
void setEditorText(QWidget *editor, const QString &text)
{
    if (auto *choice = qobject_cast<QComboBox *>(editor))
        choose(choice,
               text.trimmed().isEmpty() ? QVariant() : QVariant(converted(base::pt::parseBoolean(text))));
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

// An empty date or time editor gives an empty string rather than its widget text.
QString displayedText(const QWidget *editor)
{
    if (const auto *date = qobject_cast<const ui::DateEdit *>(editor))
        return date->isEmpty() ? QString() : date->text();
    if (const auto *time = qobject_cast<const ui::TimeEdit *>(editor))
        return time->isEmpty() ? QString() : time->text();
    if (const auto *choice = qobject_cast<const QComboBox *>(editor))
        return choice->currentText();
    if (const auto *text = qobject_cast<const QLineEdit *>(editor))
        return text->text();
    return QString();
}

// An empty date gives a null QDateTime and an empty time a null QTime, so assignValue still uses
// the date and time setters for them. A blank float gives 0.0, not NULL.
QVariant valueOf(const QWidget *editor, TypeClass typeClass, short scale)
{
    if (const auto *date = qobject_cast<const ui::DateEdit *>(editor)) {
        if (date->isEmpty())
            return QDateTime();
        if (const std::optional<QDate> value = date->value())
            return QDateTime(*value, QTime(0, 0));
        throw ConversionError(u"'%1' não é uma data válida."_s.arg(date->text()));
    }
    if (const auto *time = qobject_cast<const ui::TimeEdit *>(editor)) {
        if (time->isEmpty())
            return QTime();
        if (const std::optional<QTime> value = time->value())
            return *value;
        throw ConversionError(u"'%1' não é uma hora válida."_s.arg(time->text()));
    }
    if (const auto *choice = qobject_cast<const QComboBox *>(editor))
        return choice->currentData();
    const QString text = displayedText(editor);
    const bool empty = text.trimmed().isEmpty();
    switch (typeClass) {
    case TypeClass::Float:
        return empty ? 0.0 : converted(base::pt::parseFloat(text));
    case TypeClass::Integer: {
        const base::pt::Decimal number
            = empty ? base::pt::Decimal {} : converted(base::pt::parseDecimal(text));
        // A decimal column gets the number exactly as typed, for the server to scale; a whole
        // one its whole part.
        if (scale < 0)
            return number.plain();
        return number.truncated();
    }
    default:
        return text;
    }
}

// The same value is set at every position where the parameter occurs in the query. A bool or an
// invalid QVariant goes through setParamValue. Any type not listed, QString included, is set as
// the text from toString().
void assignValue(db::Dataset &query, const QList<int> &positions, const QVariant &value)
{
    for (const int position : positions) {
        switch (value.typeId()) {
        case QMetaType::Double:
            query.setParamAsDouble(position, value.toDouble());
            break;
        case QMetaType::LongLong:
            query.setParamAsInt64(position, value.toLongLong());
            break;
        case QMetaType::QDateTime:
            query.setParamAsDateTime(position, value.toDateTime());
            break;
        case QMetaType::QTime:
            query.setParamAsTime(position, value.toTime());
            break;
        case QMetaType::Bool:
        case QMetaType::UnknownType:
            query.setParamValue(position, value);
            break;
        default:
            query.setParamAsText(position, value.toString());
            break;
        }
    }
}

// A blank text gives 0. A whole number outside the qint32 range, such as "3000000000", throws a
// ConversionError.
qint32 entityCodeOf(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const qint64 code = converted(base::pt::parseWhole(text));
    if (code < std::numeric_limits<qint32>::min() || code > std::numeric_limits<qint32>::max())
        throw ConversionError(u"'%1' não é um número inteiro válido."_s.arg(text));
    return qint32(code);
}

} // namespace params
