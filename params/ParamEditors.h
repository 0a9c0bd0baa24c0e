#pragma once

#include "base/Error.h"
#include <QString>
#include <QVariant>

class QWidget;

namespace db {
class Dataset;
}

namespace params {

// How a parameter's SQL type is asked for and assigned.
enum class TypeClass {
    Text, // CHAR, VARCHAR: a text editor, assigned as a string
    Float, // FLOAT, DOUBLE PRECISION: a numeric editor, assigned as a double
    Integer, // SMALLINT, INTEGER, BIGINT and NUMERIC/DECIMAL: a numeric editor
    Date, // DATE, TIMESTAMP: a date editor, assigned as a date and time
    Time, // TIME: a time editor
    Boolean, // BOOLEAN: a choice of Verdadeiro, Falso or nothing (NULL)
    Other, // any other type (BLOB, ...): a text editor whose text the server converts
};

TypeClass typeClassOf(short sqlType);

// The picker that fills a parameter's editor.
enum class Picker { None, Products, Entities };

// The built-in parameters, filled from the active company and location without asking.
inline constexpr char16_t FirmaActiva[] = u"FIRMA_ACTIVA";
inline constexpr char16_t LocalActivo[] = u"LOCAL_ACTIVO";

// Upper case for ASCII letters only.
QString asciiUpper(const QString &text);
// The first character in upper case and the rest in lower case, for ASCII letters only.
QString capitalizeFirst(const QString &text);

// The caption of a parameter's row: the label of a reserved list name (compared without regard
// to case), else the name with blanks for underscores, capitalized.
QString labelFor(const QString &name);
// The picker of a reserved list name when the type suits it.
Picker pickerFor(const QString &name, TypeClass typeClass);

// A typed value that does not convert. The message is the one the user sees.
class ConversionError : public base::Error
{
public:
    using base::Error::Error;
};

// The editor of a row: a text editor, a numeric editor, a text editor with a picker button, a
// date or a time editor, or the choice of a boolean.
QWidget *createEditor(TypeClass typeClass, Picker picker, QWidget *parent);
// Puts a value that the parameter held before into its editor.
void showValue(QWidget *editor, TypeClass typeClass, const QVariant &value);
// Puts a value given as text into the editor, as if the user had typed it; a boolean's choice
// takes what base/PtText.h reads as one ("Verdadeiro", "sim", "FALSE", "0"...), an empty text
// as nothing. Throws ConversionError for a text that is no boolean.
void setEditorText(QWidget *editor, const QString &text);
// The text of the editor as the user sees it; empty for an empty date or time.
QString displayedText(const QWidget *editor);
// The value that the editor gives its parameter: a string for a text (and for a decimal column,
// the exact number typed, for the server to convert), a double, a 64-bit integer (truncated
// toward zero), a date and time, a time or a bool. An empty numeric editor gives 0, an empty
// text editor the empty string, an empty date, time or boolean editor a null value (NULL).
// Throws ConversionError when the text does not convert.
QVariant valueOf(const QWidget *editor, TypeClass typeClass, short scale);
// Assigns a value of valueOf() to the parameters at these positions.
void assignValue(db::Dataset &query, const QList<int> &positions, const QVariant &value);
// A whole number typed in a picker's editor: 0 when empty. Throws ConversionError.
qint32 entityCodeOf(const QString &text);

} // namespace params
