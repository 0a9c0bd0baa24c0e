// The distinct values of a column for its filter list, over a million synthetic rows, beside
// a plain C++ loop doing the same work on the bare arrays, then the list itself opened on
// them (offscreen unless QT_QPA_PLATFORM says otherwise). Prints figures; checks nothing.
#include "grid/FilterDropDown.h"
#include "grid/core/DistinctValues.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Columns: ID integer (all distinct), VALOR integer scale 2 (1% NULL, 100,000 values),
// CATEGORIA text (50 values), NOME text (all distinct, with accents), DATA date (1,800 days),
// CLIENTE text (15,000 values).
class SyntheticSource : public DataSource
{
public:
    // A fixed seed gives the same million rows on every run, so figures compare across runs.
    explicit SyntheticSource(int rows)
    {
        std::mt19937 random(7);
        // The letter cycles every 26 entries, but the trailing index keeps all 50 names distinct:
        // i = 27 gives "Categoria B 27".
        for (int i = 0; i < 50; ++i)
            categories.push_back(u"Categoria %1 %2"_s.arg(QChar(u'A' + i % 26)).arg(i));
        const QString initials = u"AÁBCÇDEÉFGHIÍJLMNOÓPQRSTUÚVXZ"_s;
        amount.resize(size_t(rows));
        category.resize(size_t(rows));
        day.resize(size_t(rows));
        names.resize(size_t(rows));
        for (size_t r = 0; r < size_t(rows); ++r) {
            // About one row in a hundred stores -1, which isNull reports as NULL. The other rows
            // draw a value from 0 to 99,999.
            amount[r] = random() % 100 == 0 ? -1 : qint64(random() % 100000);
            category[r] = int(random() % 50);
            // Days are stored as Julian day numbers from 2020-01-01 plus 0 to 1,799, giving at
            // most 1,800 distinct dates.
            day[r] = QDate(2020, 1, 1).toJulianDay() + qint64(random() % 1800);
            // The appended row number makes every name distinct. The random first letter, often
            // accented, spreads the names across the collation.
            names[r]
                = initials.at(qsizetype(random() % initials.size())) + u"liente n.º "_s + QString::number(r);
        }
    }

    int rowCount() const override { return int(amount.size()); }
    int columnCount() const override { return 6; }
    SourceColumn column(int col) const override
    {
        static const SourceColumn columns[]
            = {{u"ID"_s, ColumnType::Integer, 0, 15},     {u"VALOR"_s, ColumnType::Integer, 2, 15},
               {u"CATEGORIA"_s, ColumnType::Text, 0, 15}, {u"NOME"_s, ColumnType::Text, 0, 15},
               {u"DATA"_s, ColumnType::Date, 0, 15},      {u"CLIENTE"_s, ColumnType::Text, 0, 15}};
        return columns[col];
    }
    // Only VALOR has NULLs; every other column reports non-null for every row.
    bool isNull(int row, int col) const override { return col == 1 && amount[size_t(row)] < 0; }
    qint64 int64(int row, int col) const override
    {
        // ID is the row index itself. VALOR turns the -1 NULL marker into 0. Other columns read 0.
        return col == 0 ? row : col == 1 ? std::max<qint64>(amount[size_t(row)], 0) : 0;
    }
    double real(int row, int col) const override { return double(int64(row, col)); }
    QString text(int row, int col) const override
    {
        switch (col) {
        case 2:
            return categories[size_t(category[size_t(row)])];
        case 3:
            return names[size_t(row)];
        case 5:
            // CLIENTE repeats the first 15,000 names, so row 15,000 shows the same text as row 0,
            // which yields 15,000 distinct values.
            return names[size_t(row % 15000)];
        default:
            return {};
        }
    }
    QDate date(int row, int col) const override
    {
        return col == 4 ? QDate::fromJulianDay(day[size_t(row)]) : QDate();
    }
    QTime time(int, int) const override { return {}; }

    std::vector<QString> categories;
    std::vector<QString> names;
    std::vector<qint64> amount;
    std::vector<int> category;
    std::vector<qint64> day;
};

double millisecondsOf(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The best of three runs, in milliseconds.
template<typename Work> double best(Work work)
{
    // The huge start value means the first run always replaces it.
    double fastest = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, millisecondsOf(timer));
    }
    return fastest;
}

// Plain C++: sort and unique of the bare keys.
template<typename Key> size_t plainDistinct(std::vector<Key> keys)
{
    // The vector arrives by value, so each run sorts its own copy and the caller's array stays as
    // it was.
    std::sort(keys.begin(), keys.end());
    // unique gathers one of each run of equal keys at the front; the distance to its returned end
    // is the number of distinct keys.
    return size_t(std::unique(keys.begin(), keys.end()) - keys.begin());
}

// Plain C++: a hash set of the texts as std::string, then a byte-wise sort.
size_t plainDistinctTexts(const SyntheticSource &source, int col)
{
    std::unordered_set<std::string> seen;
    for (int row = 0; row < source.rowCount(); ++row)
        seen.insert(source.text(row, col).toStdString());
    // Sorting std::string compares UTF-8 bytes, not a locale collation, which keeps this baseline
    // cheaper than a collated sort.
    std::vector<std::string> sorted(seen.begin(), seen.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.size();
}

} // namespace

int main(int argc, char **argv)
{
    // Only an absent variable is replaced; a variable set to an empty value is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = 1000000;
    // The rows are held by shared_ptr because the drop-down's setColumn takes the shared pointer;
    // the benchmarks read through the reference.
    const auto shared = std::make_shared<SyntheticSource>(count);
    const SyntheticSource &source = *shared;
    std::printf("%d rows; distinct values of a column for its filter list (best of 3)\n", count);

    // The baseline argument is computed by the caller, so each plain loop is timed before the
    // engine runs on the same column.
    const auto measure = [&](const char *what, int col, double baseline) {
        size_t distinct = 0;
        const double engine = best([&] { distinct = size_t(DistinctValues(source, col).count()); });
        std::printf("%-40s engine %8.1f ms   plain C++ %8.1f ms   (%zu values)\n", what, engine, baseline,
                    distinct);
    };

    // These keys mirror column 0, where int64 returns the row index.
    std::vector<qint64> ids(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        ids[size_t(row)] = row;
    measure("integer, all distinct", 0, best([&] { plainDistinct(ids); }));
    // NULL rows (-1) are left out, since the engine lists only non-null values.
    std::vector<qint64> amounts;
    for (const qint64 a : source.amount) {
        if (a >= 0)
            amounts.push_back(a);
    }
    measure("scaled integer, 100,000 values", 1, best([&] { plainDistinct(amounts); }));
    measure("date, 1,800 values", 4, best([&] { plainDistinct(source.day); }));
    measure("text, 50 values", 2, best([&] { plainDistinctTexts(source, 2); }));
    measure("text, all distinct (none listed)", 3, best([&] { plainDistinctTexts(source, 3); }));

    std::printf("%-40s %8.1f ms\n", "text, 15,000 values (pt_PT collation)",
                best([&] { DistinctValues(source, 5).count(); }));
    std::printf("%-40s %8.1f ms\n", "search \"n.º 12345\" among 1,000,000 texts",
                best([&] { DistinctValues(source, 3, nullptr, u"n.º 12345"_s).count(); }));
    // The first find is timed apart from the later ones; per the printed label it also builds the
    // texts that the repeated searches then reuse.
    const DistinctValues numbers(source, 0);
    QElapsedTimer first;
    first.start();
    numbers.find(u"12345"_s);
    std::printf("%-40s %8.1f ms (texts made), then %.1f ms\n", "search \"12345\" among 1,000,000 numbers",
                millisecondsOf(first), best([&] { numbers.find(u"12345"_s); }));

    // The list as the user meets it: opened under a header, scrolled to its end, searched.
    FilterDropDown dropDown;
    const auto open = [&](int col) {
        dropDown.setColumn(shared, col, source.column(col).name, {});
        dropDown.popup(QPoint(0, 0), 120);
        // Processing events lets the popup show and lay out before the timer stops.
        QCoreApplication::processEvents();
    };
    std::printf("%-40s %8.1f ms\n", "filter list opened, 1,000,000 integers", best([&] { open(0); }));
    // The list scrolls back to the top, so every run starts from the same position.
    std::printf("%-40s %8.1f ms\n", "  scrolled to its end and painted", best([&] {
                    dropDown.list()->scrollToBottom();
                    dropDown.list()->viewport()->repaint();
                    dropDown.list()->scrollToTop();
                }));
    std::printf("%-40s %8.1f ms\n", "filter list opened, 1,000,000 texts", best([&] { open(3); }));
    std::printf("%-40s %8.1f ms\n", "  searched for \"n.º 4242\"", best([&] {
                    // The search is set on the already opened list of column 3; repaint draws the
                    // matches synchronously.
                    dropDown.model()->setSearch(u"n.º 4242"_s);
                    dropDown.list()->viewport()->repaint();
                }));
    std::printf("%-40s %8.1f ms\n", "filter list opened, 15,000 texts", best([&] { open(5); }));
    return 0;
}
