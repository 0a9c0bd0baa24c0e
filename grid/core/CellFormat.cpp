#include "grid/core/CellFormat.h"

#include <QLocale>

namespace grid {

QString formatScaled(qint64 unscaled, int scale)
{
    if (scale <= 0)
        return QString::number(unscaled);
    // Digits of the magnitude as text, so that no value is rounded through a double; the
    // unsigned negation keeps the lowest 64-bit value right.
    const bool negative = unscaled < 0;
    const quint64 magnitude = negative ? 0 - quint64(unscaled) : quint64(unscaled);
    QString digits = QString::number(magnitude);
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), u'0'));
    digits.insert(digits.size() - scale, u',');
    if (negative)
        digits.prepend(u'-');
    return digits;
}

QString formatReal(double value, int precision)
{
    static const QLocale locale = [] {
        QLocale pt(QLocale::Portuguese, QLocale::Portugal);
        pt.setNumberOptions(QLocale::OmitGroupSeparator);
        return pt;
    }();
    return locale.toString(value, 'g', precision > 0 ? precision : 15);
}

QString formatCell(const DataSource &source, int row, int col)
{
    if (source.isNull(row, col))
        return {};
    const SourceColumn column = source.column(col);
    switch (column.type) {
    case ColumnType::Integer:
        return formatScaled(source.int64(row, col), column.scale);
    case ColumnType::Float:
        return formatReal(source.real(row, col), column.precision);
    case ColumnType::Date:
        return source.date(row, col).toString(u"dd-MM-yyyy");
    case ColumnType::Time:
        return source.time(row, col).toString(u"HH:mm:ss");
    case ColumnType::Timestamp:
        return source.date(row, col).toString(u"dd-MM-yyyy") + u' '
            + source.time(row, col).toString(u"HH:mm:ss");
    case ColumnType::Text:
    case ColumnType::TextBlob:
        return source.text(row, col);
    case ColumnType::BinaryBlob:
        return QStringLiteral("(BLOB)");
    case ColumnType::Boolean:
        return source.int64(row, col) ? QStringLiteral("Sim") : QStringLiteral("Não");
    }
    return {};
}

Qt::Alignment defaultAlignment(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Float:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace grid
