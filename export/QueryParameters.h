#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace db {
class Dataset;
}

namespace exportcli {

// Fills every parameter of a prepared query, as the parameter dialog does when its values are
// confirmed: :FIRMA_ACTIVA and :LOCAL_ACTIVO from the current row of `firmas`, every other
// name from the value given for it (matched without regard to case), typed as the dialog's
// editor for the parameter's type reads it (numbers, dates and times as base/PtText.h reads them).
// Returns the summary of the values as the dialog writes it ("(Data inicial: 01-01-2024;
// Cliente: 12)"), or an empty text when the query asks for nothing. Throws CommandError
// (BadParameters) for a missing, unknown or invalid value, naming the parameter; nothing is
// assigned then.
QString assignParameters(db::Dataset &query, const db::Dataset &firmas,
                         const QList<std::pair<QString, QString>> &values);

} // namespace exportcli
