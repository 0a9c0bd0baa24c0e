/*
 * Checks the values given on the command line against a prepared query's parameters, the way the
 * parameter dialog would, and assigns them. askedParameters gathers the named parameters by
 * position and merges repeated names. assignParameters first rejects given names that are built-in
 * or unknown. It then types each asked value through the dialog's own editor (typedValue) and
 * reports the missing ones. Finally it fills the built-in company and location from the current
 * row of `firmas`, assigns every value and returns a summary for the report's caption.
 */
#include "export/QueryParameters.h"

#include "base/PtText.h"
#include "db/Dataset.h"
#include "export/CommandError.h"
#include "params/ParamEditors.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace exportcli {

namespace {

// A name the query asks for; a name used more than once takes one value, typed by its first
// use, as in the dialog.
struct Asked
{
    QString name;
    // Every position where the name occurs, so one value is assigned to all of them.
    QList<int> positions;
    short sqlType;
    short scale;
};

bool isBuiltIn(const QString &name)
{
    const QString upper = params::asciiUpper(name);
    // The names are compared in ASCII upper case, so any case of the built-in names counts as
    // built-in.
    return upper == params::FirmaActiva || upper == params::LocalActivo;
}

std::vector<Asked> askedParameters(const db::Dataset &query)
{
    std::vector<Asked> asked;
    for (int position = 0; position < query.paramCount(); ++position) {
        const db::ParamInfo info = query.paramInfo(position);
        // Built-in parameters never reach the list, so they are never asked for and never reported
        // as missing.
        if (isBuiltIn(info.name))
            continue;
        if (info.name.isEmpty())
            throw CommandError(BadParameters,
                               u"A consulta tem um parâmetro sem nome (?), a que não se pode dar valor: "
                               u"dê-lhe um nome (:NOME) e indique-o com --param NOME=VALOR."_s);
        // Names match without regard to case, so :Data and :DATA are one parameter, typed by the
        // position seen first.
        auto same = std::find_if(asked.begin(), asked.end(), [&](const Asked &a) {
            return a.name.compare(info.name, Qt::CaseInsensitive) == 0;
        });
        if (same != asked.end())
            same->positions.append(position);
        else
            asked.push_back({info.name, {position}, info.sqlType, info.scale});
    }
    return asked;
}

QString expectedForm(params::TypeClass typeClass)
{
    switch (typeClass) {
    case params::TypeClass::Float:
        return u"um número, como 12,5"_s;
    case params::TypeClass::Integer:
        return u"um número, como 12"_s;
    case params::TypeClass::Date:
        return u"uma data dd-mm-aaaa, como 31-12-2024"_s;
    case params::TypeClass::Time:
        return u"uma hora hh:mm:ss, como 23:59:59"_s;
    case params::TypeClass::Boolean:
        return u"Verdadeiro ou Falso (também Sim/Não, true/false ou 1/0; vazio para NULL)"_s;
    case params::TypeClass::Text:
    case params::TypeClass::Other:
        break;
    }
    return u"um texto"_s;
}

// A value as a message quotes it: a long one by its start.
QString quoted(const QString &text)
{
    constexpr qsizetype Longest = 60;
    // For example, a 61-character text becomes its first 59 characters plus the ellipsis, 60 in
    // all.
    return text.size() <= Longest ? text : text.left(Longest - 1) + u'…';
}

// The value the dialog's editor for this parameter gives once the text is typed into it, and
// the text it then shows.
std::pair<QVariant, QString> typedValue(const Asked &parameter, const QString &text)
{
    const params::TypeClass typeClass = params::typeClassOf(parameter.sqlType);
    // A real editor widget is built for each value and is destroyed on return, so the value is
    // converted exactly as the dialog converts it.
    const std::unique_ptr<QWidget> editor(params::createEditor(typeClass, params::Picker::None, nullptr));
    const bool masked = typeClass == params::TypeClass::Date || typeClass == params::TypeClass::Time;
    // Only masked editors get trimmed text; a text value keeps its spaces.
    const QString typed = masked ? text.trimmed() : text;
    const QString invalid = u"O valor '%1' do parâmetro %2 não é válido: indique %3."_s.arg(
        quoted(text), parameter.name, expectedForm(typeClass));
    try {
        params::setEditorText(editor.get(), typed);
        const QString shown = params::displayedText(editor.get());
        // A date or time editor takes only the characters its mask has room for: a text it had
        // to change is not the one given.
        if (masked && shown != typed)
            throw CommandError(BadParameters, invalid);
        return {params::valueOf(editor.get(), typeClass, parameter.scale), shown};
    } catch (const params::ConversionError &error) {
        // A number with a point is the one mistake the form alone does not explain.
        if (error.message() == base::pt::UseComma)
            throw CommandError(BadParameters,
                               u"O valor '%1' do parâmetro %2 não é válido. %3"_s.arg(
                                   quoted(text), parameter.name, error.message()));
        throw CommandError(BadParameters, invalid);
    }
}

} // namespace

QString assignParameters(db::Dataset &query, const db::Dataset &firmas,
                         const QList<std::pair<QString, QString>> &values)
{
    const std::vector<Asked> asked = askedParameters(query);

    // Every given name is checked before any value is typed, so a misspelt name is reported even
    // when other values are also wrong.
    for (const auto &[name, value] : values) {
        if (isBuiltIn(name))
            throw CommandError(BadParameters,
                               u"O parâmetro %1 é preenchido com a firma e o local activos: "
                               u"indique-os com --firma N --local N."_s.arg(params::asciiUpper(name)));
        const bool known = std::any_of(asked.begin(), asked.end(), [&](const Asked &a) {
            return a.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            throw CommandError(BadParameters, u"A consulta não tem o parâmetro %1."_s.arg(name));
    }

    QStringList missing;
    std::vector<std::pair<QVariant, QString>> typed;
    for (const Asked &parameter : asked) {
        // If a name is given twice, the first entry's value is used and the later one is ignored.
        const auto given = std::find_if(values.begin(), values.end(), [&](const auto &entry) {
            return entry.first.compare(parameter.name, Qt::CaseInsensitive) == 0;
        });
        if (given == values.end())
            missing.append(parameter.name);
        else
            typed.push_back(typedValue(parameter, given->second));
    }
    if (missing.size() == 1)
        throw CommandError(
            BadParameters,
            u"Falta o valor do parâmetro %1: indique --param %1=VALOR."_s.arg(missing.first()));
    if (!missing.isEmpty())
        throw CommandError(
            BadParameters,
            u"Faltam os valores dos parâmetros %1: indique --param NOME=VALOR para cada um."_s.arg(
                missing.join(u", "_s)));

    // These are set from the row `firmas` is positioned on, which is the company and location that
    // were chosen before this call.
    for (int position = 0; position < query.paramCount(); ++position) {
        const QString upper = params::asciiUpper(query.paramInfo(position).name);
        if (upper == params::FirmaActiva)
            query.setParamAsInt64(position, firmas.asInteger(u"FIRMA"_s));
        else if (upper == params::LocalActivo)
            query.setParamAsInt64(position, firmas.asInteger(u"LOCAL"_s));
    }
    // With no asked parameters there is nothing to summarise; the caption then has only the
    // query's name.
    if (asked.empty())
        return QString();
    QStringList summary;
    // `typed` lines up with `asked` index for index, because reaching this point means no asked
    // parameter was missing.
    for (size_t i = 0; i < asked.size(); ++i) {
        params::assignValue(query, asked[i].positions, typed[i].first);
        summary.append(params::labelFor(asked[i].name) + u": "_s + typed[i].second);
    }
    // For example, two parameters give "(label1: 31-12-2024; label2: 12)", each label coming from
    // labelFor and each value being the text its editor showed.
    return u'(' + summary.join(u"; "_s) + u')';
}

} // namespace exportcli
