// The grid engine's filter, grouping and totals over a million synthetic rows, each beside a
// plain C++ loop doing the same work on the bare arrays. Prints figures; checks nothing.
#include "grid/core/Filter.h"
#include "grid/core/Grouping.h"
#include "grid/core/Summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Columns: ID integer, VALOR integer scale 2 (1% NULL), CATEGORIA text (50 values), ZONA
// integer (10 values), DATA date.
class SyntheticSource : public DataSource
{
public:
    explicit SyntheticSource(int rows)
    {
        std::mt19937 random(42);
        for (int i = 0; i < 50; ++i) {
            names.push_back(u"Categoria %1 %2"_s.arg(QChar(u'A' + i % 26)).arg(i));
            stdNames.push_back(names.back().toStdString());
        }
        amount.resize(size_t(rows));
        amountNull.resize(size_t(rows));
        category.resize(size_t(rows));
        zone.resize(size_t(rows));
        day.resize(size_t(rows));
        for (size_t r = 0; r < size_t(rows); ++r) {
            amount[r] = qint64(random() % 1000000);
            amountNull[r] = random() % 100 == 0;
            category[r] = int(random() % 50);
            zone[r] = int(random() % 10);
            day[r] = QDate(2020, 1, 1).toJulianDay() + qint64(random() % 1800);
        }
    }

    int rowCount() const override { return int(amount.size()); }
    int columnCount() const override { return 5; }
    SourceColumn column(int col) const override
    {
        static const SourceColumn columns[] = {{u"ID"_s, ColumnType::Integer, 0, 15},
                                               {u"VALOR"_s, ColumnType::Integer, 2, 15},
                                               {u"CATEGORIA"_s, ColumnType::Text, 0, 15},
                                               {u"ZONA"_s, ColumnType::Integer, 0, 15},
                                               {u"DATA"_s, ColumnType::Date, 0, 15}};
        return columns[col];
    }
    bool isNull(int row, int col) const override { return col == 1 && amountNull[size_t(row)]; }
    qint64 int64(int row, int col) const override
    {
        switch (col) {
        case 0:
            return row;
        case 1:
            return amountNull[size_t(row)] ? 0 : amount[size_t(row)];
        case 3:
            return zone[size_t(row)];
        default:
            return 0;
        }
    }
    double real(int row, int col) const override { return double(int64(row, col)); }
    QString text(int row, int col) const override
    {
        return col == 2 ? names[size_t(category[size_t(row)])] : QString();
    }
    QDate date(int row, int col) const override
    {
        return col == 4 ? QDate::fromJulianDay(day[size_t(row)]) : QDate();
    }
    QTime time(int, int) const override { return {}; }

    std::vector<QString> names;
    std::vector<std::string> stdNames;
    std::vector<qint64> amount;
    std::vector<char> amountNull;
    std::vector<int> category;
    std::vector<int> zone;
    std::vector<qint64> day;
};

// The best of three runs, in milliseconds.
template<typename Work> double best(Work work)
{
    double fastest = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void print(const char *what, double engine, double baseline, size_t result)
{
    std::printf("%-44s engine %9.1f ms   plain C++ %8.1f ms   (%zu)\n", what, engine, baseline, result);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 1000000;
    const SyntheticSource source(count);
    std::vector<int> all(static_cast<size_t>(count));
    std::iota(all.begin(), all.end(), 0);
    std::printf("%d rows\n", count);

    {
        Filter filter;
        filter.root.conditions = {{1, FilterOperator::Greater, u"5000,00"_s, {}},
                                  {3, FilterOperator::NotEqual, 3, {}},
                                  {4, FilterOperator::Between, QDate(2021, 1, 1), QDate(2022, 12, 31)}};
        std::vector<int> passed, plain;
        const double engine = best([&] { passed = filteredRows(source, filter, all); });
        const qint64 from = QDate(2021, 1, 1).toJulianDay(), to = QDate(2022, 12, 31).toJulianDay();
        const double baseline = best([&] {
            plain.clear();
            for (const int r : all) {
                const size_t i = size_t(r);
                if (!source.amountNull[i] && source.amount[i] > 500000 && source.zone[i] != 3
                    && source.day[i] >= from && source.day[i] <= to)
                    plain.push_back(r);
            }
        });
        print("filter: number, integer and date (linear scan)", engine, baseline, passed.size());
        if (passed != plain)
            std::printf("  the engine and the plain scan disagree\n");
    }
    {
        Filter filter;
        filter.root.conditions = {{2, FilterOperator::Contains, u" 1"_s, {}}};
        std::vector<int> passed;
        size_t plain = 0;
        const double engine = best([&] { passed = filteredRows(source, filter, all); });
        const double baseline = best([&] {
            plain = 0;
            for (const int r : all)
                plain += source.stdNames[size_t(source.category[size_t(r)])].find(" 1") != std::string::npos;
        });
        print("filter: text contains (linear scan)", engine, baseline, passed.size());
        if (passed.size() != plain)
            std::printf("  the engine and the plain scan disagree\n");
    }

    Summaries sums;
    sums.items = {{1, SummaryKind::Sum}, {1, SummaryKind::Count}};
    {
        GroupTree tree;
        const double engine = best([&] { tree.build(source, {{3, Qt::AscendingOrder}}, all, sums); });
        std::unordered_map<int, qint64> totals;
        const double baseline = best([&] {
            std::vector<int> rows = all;
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return source.zone[size_t(a)] < source.zone[size_t(b)]; });
            totals.clear();
            for (const int r : rows) {
                if (!source.amountNull[size_t(r)])
                    totals[source.zone[size_t(r)]] += source.amount[size_t(r)];
            }
        });
        print("group by 1 column with sums (sort + map)", engine, baseline, tree.groups().size());
    }
    {
        GroupTree tree;
        const std::vector<SortKey> groupBy {{2, Qt::AscendingOrder}, {3, Qt::DescendingOrder}};
        const double engine = best([&] { tree.build(source, groupBy, all, sums); });
        std::unordered_map<int, qint64> totals;
        const double baseline = best([&] {
            std::vector<int> rows = all;
            const auto key = [&](int r) {
                return source.category[size_t(r)] * 16 + (9 - source.zone[size_t(r)]);
            };
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) < key(b); });
            totals.clear();
            for (const int r : rows) {
                if (!source.amountNull[size_t(r)]) {
                    totals[key(r)] += source.amount[size_t(r)];
                    totals[source.category[size_t(r)] * 16 + 15] += source.amount[size_t(r)];
                }
            }
        });
        print("group by 2 columns with sums (sort + map)", engine, baseline, tree.groups().size());

        Summaries more;
        more.items = {{1, SummaryKind::Sum}, {1, SummaryKind::Average}, {4, SummaryKind::Max}};
        const double recompute = best([&] { tree.recomputeSummaries(source, more); });
        qint64 total = 0;
        const double plainTotal = best([&] {
            total = 0;
            for (const int r : all) {
                if (!source.amountNull[size_t(r)])
                    total += source.amount[size_t(r)];
            }
        });
        print("recompute totals, 3 items, 2 levels (scan)", recompute, plainTotal, size_t(total));

        tree.setAllExpanded(true);
        std::vector<Line> lines;
        const double visible = best([&] { lines = tree.visibleLines(); });
        print("visible lines, all expanded (no baseline)", visible, 0, lines.size());
    }
    return 0;
}
