#pragma once

#include "base/Error.h"
#include "grid/core/ColumnSet.h"
#include "grid/core/Filter.h"
#include "grid/core/Summary.h"

#include <QString>

class QIODevice;

namespace grid {

// A stored layout that cannot be read or written; message() is for the user.
class LayoutError : public base::Error
{
public:
    using base::Error::Error;
};

// How the chart beside the grid draws the groups of the first level. Automatic draws bars, or
// a line when the groups are dates or timestamps.
enum class ChartKind : quint8 { Automatic, Bars, Line, Pie };

// The chart that goes with a view's arrangement, so that a query opens with its chart.
struct ChartSettings
{
    bool visible = false;
    ChartKind kind = ChartKind::Automatic;
    // The group summary drawn: its `field` is a source field index; -1 draws the first group
    // summary, or the row count when there is none.
    SummaryItem summary {-1, SummaryKind::Count};

    bool operator==(const ChartSettings &) const = default;
};

// Everything a view's arrangement is: what the user sees of a result besides its rows.
struct GridLayout
{
    ColumnSet columns; // order, visibility, width, sorting, alignment
    std::vector<int> grouping; // ColumnSet indexes, level 0 first
    Filter filter; // conditions' `field` = source field index
    bool filterActive = true; // the filter bar's check box
    Summaries footerSummaries; // items' `field` = source field index
    Summaries groupSummaries; // group footers
    int rowHeight = 0; // 0 = the view's default
    bool groupByBoxVisible = false;
    ChartSettings chart;
};

// The arrangement of a view as bytes of our own format, to be kept with a query and applied
// again after the same columns were rebuilt:
//
//   "VLQ2GRID"  magic, 8 bytes
//   quint16     format version (3 when the filter holds the operator Exactly or the layout
//               holds a chart section, else 2; version 1 held the columns section only)
//   quint32     length of the sections that follow
//   quint16     CRC-16 (qChecksum) of those bytes
//   sections    each quint16 tag, quint32 length, then its bytes
//
// Integers are big-endian; texts are quint32 byte length + UTF-8; a list is a quint32 count
// and its items. Sections:
//
//   1 columns   per column a quint32 record length and name, visible, width, position, sort
//               order, sort index, alignment
//   2 grouping  the grouping columns' names, level 0 first
//   3 filter    the root group: quint8 join, conditions (column name, quint8 operator (its
//               number in FilterOperator), value,
//               value), child groups; a value is a quint8 type (0 NULL, 1 qint64, 2 double,
//               3 text, 4 date as qint64 julian day, 5 time as qint32 milliseconds or -1,
//               6 date and time as both, 7 boolean as quint8) and its bytes
//   4 summaries footer items, then group footer items: column name, quint8 kind
//   5 options   quint8 filter active, qint32 row height, quint8 group-by box visible
//   6 chart     quint8 shown, quint8 kind (its number in ChartKind), the summary drawn as
//               column name (empty for the automatic choice) and quint8 kind; written only
//               when the settings differ from ChartSettings' defaults, so that a layout
//               without a chart keeps the bytes of version 2
//
// Columns are always named, never numbered, so that a layout survives a result whose fields
// moved. Readers skip sections they do not know and bytes at the end of a column record they
// do not know, so that later additions leave older readers working. Versions 1, 2 and a
// version 3 without a chart section restore with the chart off.
void saveLayout(const GridLayout &layout, QIODevice &device);
// Writes the columns section only.
void saveLayout(const ColumnSet &columns, QIODevice &device);

// Applies a stored layout. `layout.columns` holds the view's current columns on entry (their
// names lead to the fields); the stored arrangement is applied to the columns of the same
// names, and columns it does not mention stay visible, unsorted, to the right of those it
// places. Everything else is replaced by what the bytes hold (defaults for what they lack);
// grouping, conditions and summaries on columns the view lacks are dropped, as are grouping
// by a blob column and summaries the column's type does not allow. Reads exactly the
// layout's bytes. A corrupt, truncated or foreign stream throws LayoutError and changes
// nothing. A chart section that cannot be read (values this program does not know) leaves
// the chart off and the rest applied: the returned text tells the user; it is empty when
// the whole layout applied. A summary on a column the view lacks draws the automatic one.
QString restoreLayout(GridLayout &layout, QIODevice &device);
// Applies the columns section only.
void restoreLayout(ColumnSet &columns, QIODevice &device);

} // namespace grid
