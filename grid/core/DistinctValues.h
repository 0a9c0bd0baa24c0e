#pragma once

#include "base/PtText.h"
#include "grid/core/DataSource.h"

#include <QVariant>

#include <vector>

namespace grid {

// The distinct values of one column over a set of rows, for the column's filter list, in the
// order the grid sorts them: numbers, dates and times by value, texts by the pt_PT collation
// ("Água" among the "A"s). NULLs and empty texts are left out ("(Em Branco)" stands for
// them); blobs have none (a text blob would be read from the server row by row). Each row is
// read once as a typed key; the text of a number or a date is made the first time it is asked
// for, so a million of them cost little until shown or searched.
//
// Texts cost a collation key each, too much for a million of them while a list opens: past
// `textLimit` distinct texts the reading stops and none are listed (isTruncated()); the user
// narrows them by a part of the text (`containing`) instead.
class DistinctValues
{
public:
    static constexpr int DefaultTextLimit = 20000;

    DistinctValues() = default;
    // `rows` null: every row of the source. `containing`: only texts holding it, ignoring case.
    DistinctValues(const DataSource &source, int field, const std::vector<int> *rows = nullptr,
                   const QString &containing = {}, int textLimit = DefaultTextLimit);

    int count() const { return m_count; }
    bool isTruncated() const { return m_truncated; }
    const SourceColumn &column() const { return m_column; }
    // The value as the grid shows it.
    QString text(int index) const;
    // The value for a filter condition on the column (see valueFromText).
    QVariant value(int index) const;
    // The indexes, in order, of the values whose text contains `part` ignoring letter case.
    std::vector<int> find(const QString &part) const;

private:
    void collectKeys(const DataSource &source, int field, const std::vector<int> *rows);
    void collectTexts(const DataSource &source, int field, const std::vector<int> *rows,
                      const QString &containing, int limit);

    SourceColumn m_column;
    int m_count = 0;
    bool m_truncated = false;
    std::vector<qint64> m_keys; // integers, booleans, julian days, milliseconds, timestamp keys
    std::vector<double> m_reals; // floating columns
    mutable std::vector<QString> m_texts; // text columns from the start; others as asked
};

// A value typed by the user for a condition on the column, read as base/PtText.h says: "12,5",
// "31-12-2024" or "31/12/2024", "23:59" or "23:59:59", "31-12-2024 23:59", "Verdadeiro"/"Falso".
// Integers give qlonglong, scaled integers and floating numbers double (the text itself, with
// its comma, when a double would not hold its digits), dates QDate, times QTime, timestamps
// QDateTime, booleans bool, texts the text as typed. A text that is not a value of the
// column's type is refused with the reason; an empty text too.
base::pt::Parsed<QVariant> valueFromText(const QString &text, const SourceColumn &column);

// A condition's value as the user types it back into an editor ("12,5", "31-12-2024").
QString valueToText(const QVariant &value);

} // namespace grid
