// The grid engine over a million synthetic order lines shaped like the demo's DOC_LINHAS,
// each operation beside a plain C++ loop doing the same work on the bare arrays. The engine
// runs twice: on a source that hands over whole columns (as a column store does) and on one
// read cell by cell (the DataSource defaults). Prints figures; checks nothing.
#include "bench/BestOf.h"
#include "bench/ProcessMemory.h"

#include "grid/core/Filter.h"
#include "grid/core/Grouping.h"
#include "grid/core/Layout.h"
#include "grid/core/Sorting.h"
#include "grid/core/Summary.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// The enumerator order matches the column table in OrderLines::column, so each enumerator doubles
// as the column index. FieldCount, 14, is the column count.
enum Field {
    Id,
    DocId,
    Linha,
    Firma,
    Artigo,
    Descricao,
    Unidade,
    Quantidade,
    PrecoUnitario,
    Desconto,
    TaxaIva,
    Total, // 1% NULL
    Data,
    Armazem,
    FieldCount
};

// Rows pick among 300 products. Each product has its own code and description, which the text
// columns look up by product index.
constexpr int Products = 300;

// A synthetic million-row source. It stores per-row product and unit indexes plus integer columns
// in plain vectors. ID, DOC_ID and LINHA are computed from the row number rather than stored.
// wholeColumns switches readColumn and readNulls between handing over whole columns and the
// DataSource defaults.
class OrderLines : public DataSource
{
public:
    explicit OrderLines(int rows)
    {
        static const char *const units[] = {"UN", "KG", "CX", "LT", "M"};
        // A fixed seed means every run generates the same rows, so timings compare like with like.
        std::mt19937 random(42);
        for (int p = 0; p < Products; ++p) {
            codes.push_back(u"ART%1"_s.arg(p, 5, 10, QChar(u'0')));
            // For product 3 the letter is 'A' + 21, which is 'V', and the number is 111, giving
            // "Artigo V 111". Since (p * 37) % 1000 differs for every p below 1000, all 300
            // descriptions are distinct.
            names.push_back(u"Artigo %1 %2"_s.arg(QChar(u'A' + (p * 7) % 26)).arg((p * 37) % 1000));
            // The plain C++ baselines compare these std::string copies instead of QStrings.
            stdNames.push_back(names.back().toStdString());
        }
        for (const char *unit : units)
            unitNames.push_back(QString::fromLatin1(unit));
        const auto n = size_t(rows);
        for (auto *column : {&product, &unit, &firm, &store})
            column->resize(n);
        for (auto *column : {&quantity, &price, &discount, &vat, &total, &day})
            column->resize(n);
        totalNull.resize(n);
        // Dates are stored as Julian day numbers within 1,800 days of 1 January 2020.
        const qint64 firstDay = QDate(2020, 1, 1).toJulianDay();
        static const qint64 rates[] = {0, 600, 1300, 2300};
        for (size_t r = 0; r < n; ++r) {
            product[r] = int(random() % Products);
            unit[r] = product[r] % 5;
            firm[r] = 1 + int(random() % 2);
            store[r] = 1 + int(random() % 5);
            // Quantities fall between 1000 and 50999, and prices between 10000 and 5009999.
            quantity[r] = 1000 + qint64(random() % 50000);
            price[r] = 10000 + qint64(random() % 5000000);
            discount[r] = qint64(random() % 4) * 500;
            vat[r] = rates[random() % 4];
            // Integer division truncates the product. For example, 2000 × 50000 / 10000000 = 10.
            total[r] = quantity[r] * price[r] / 10000000;
            // The total is still computed for null rows. Only this flag masks it.
            totalNull[r] = random() % 100 == 0;
            day[r] = firstDay + qint64(random() % 1800);
        }
    }

    int rowCount() const override { return int(product.size()); }
    int columnCount() const override { return FieldCount; }
    // Returns the static entry at index col. Its columns[] array follows the Field order, so
    // column(Total) describes TOTAL.
    SourceColumn column(int col) const override
    {
        static const SourceColumn columns[] = {{u"ID"_s, ColumnType::Integer, 0, 15},
                                               {u"DOC_ID"_s, ColumnType::Integer, 0, 15},
                                               {u"LINHA"_s, ColumnType::Integer, 0, 15},
                                               {u"FIRMA"_s, ColumnType::Integer, 0, 15},
                                               {u"ARTIGO"_s, ColumnType::Text, 0, 15},
                                               {u"DESCRICAO"_s, ColumnType::Text, 0, 15},
                                               {u"UNIDADE"_s, ColumnType::Text, 0, 15},
                                               {u"QUANTIDADE"_s, ColumnType::Integer, 3, 15},
                                               {u"PRECO_UNITARIO"_s, ColumnType::Integer, 4, 15},
                                               {u"DESCONTO"_s, ColumnType::Integer, 2, 15},
                                               {u"TAXA_IVA"_s, ColumnType::Integer, 2, 15},
                                               {u"TOTAL"_s, ColumnType::Integer, 2, 15},
                                               {u"DATA"_s, ColumnType::Date, 0, 15},
                                               {u"ARMAZEM"_s, ColumnType::Integer, 0, 15}};
        return columns[col];
    }
    // TOTAL is the only column that can be null.
    bool isNull(int row, int col) const override { return col == Total && totalNull[size_t(row)]; }
    qint64 int64(int row, int col) const override
    {
        const auto r = size_t(row);
        switch (col) {
        case Id:
            return row + 1;
        case DocId:
            // Four lines per document: row 5 gives DOC_ID 2 and LINHA 2.
            return row / 4 + 1;
        case Linha:
            return row % 4 + 1;
        case Firma:
            return firm[r];
        case Quantidade:
            return quantity[r];
        case PrecoUnitario:
            return price[r];
        case Desconto:
            return discount[r];
        case TaxaIva:
            return vat[r];
        case Total:
            // Null totals read as 0, matching what readColumn hands over for them.
            return totalNull[r] ? 0 : total[r];
        case Armazem:
            return store[r];
        // Text and date columns have no integer value here and read as 0.
        default:
            return 0;
        }
    }
    // Real values are the integer values converted to double, so text and date columns read as
    // 0.0.
    double real(int row, int col) const override { return double(int64(row, col)); }
    // Texts are looked up in the dictionaries through each row's product or unit index. Non-text
    // columns return an empty string.
    QString text(int row, int col) const override
    {
        switch (col) {
        case Artigo:
            return codes[size_t(product[size_t(row)])];
        case Descricao:
            return names[size_t(product[size_t(row)])];
        case Unidade:
            return unitNames[size_t(unit[size_t(row)])];
        default:
            return {};
        }
    }
    QDate date(int row, int col) const override
    {
        return col == Data ? QDate::fromJulianDay(day[size_t(row)]) : QDate();
    }
    QTime time(int, int) const override { return {}; }

    // A column store hands its texts over as the dictionary it keeps them in.
    void readColumn(int col, std::span<const int> rows, ColumnValues &values) const override
    {
        // With wholeColumns off, the DataSource defaults do the reading, which is the "cell reads"
        // column of the report.
        if (!wholeColumns)
            return DataSource::readColumn(col, rows, values);
        // Nulls are read first because the TOTAL case below uses them to zero its null rows.
        readNulls(col, rows, values.nulls);
        // Every vector is cleared so that a reused ColumnValues keeps nothing from an earlier
        // column.
        values.integers.clear();
        values.reals.clear();
        values.textIds.clear();
        values.texts.clear();
        // Text columns are handed over as the full dictionary plus one index per requested row,
        // rather than one QString per row.
        const auto ids = [&](const std::vector<int> &id, const std::vector<QString> &texts) {
            values.texts = texts;
            values.textIds.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                values.textIds[i] = id[size_t(rows[i])];
        };
        // Copies the requested rows of any stored integer column, in the order given by rows.
        const auto gather = [&](const auto &column) {
            values.integers.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                values.integers[i] = column[size_t(rows[i])];
        };
        switch (col) {
        case Artigo:
            return ids(product, codes);
        case Descricao:
            return ids(product, names);
        case Unidade:
            return ids(unit, unitNames);
        case Firma:
            return gather(firm);
        case Armazem:
            return gather(store);
        case Quantidade:
            return gather(quantity);
        case PrecoUnitario:
            return gather(price);
        case Desconto:
            return gather(discount);
        case TaxaIva:
            return gather(vat);
        case Data:
            // Dates are handed over as their stored Julian day numbers.
            return gather(day);
        case Total:
            gather(total);
            for (size_t i = 0; i < rows.size(); ++i) {
                if (values.nulls[i])
                    values.integers[i] = 0;
            }
            return;
        // ID, DOC_ID and LINHA are not stored, so they are computed per row through int64.
        default:
            values.integers.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                values.integers[i] = int64(rows[i], col);
            return;
        }
    }
    void readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const override
    {
        if (!wholeColumns)
            return DataSource::readNulls(col, rows, nulls);
        // Every column other than TOTAL is all non-null.
        nulls.assign(rows.size(), 0);
        if (col == Total) {
            for (size_t i = 0; i < rows.size(); ++i)
                nulls[i] = totalNull[size_t(rows[i])];
        }
    }

    // Public so that engine() can switch it between runs.
    bool wholeColumns = true;
    std::vector<QString> codes, names, unitNames;
    std::vector<std::string> stdNames;
    std::vector<int> product, unit, firm, store;
    std::vector<qint64> quantity, price, discount, vat, total, day;
    // A vector of char keeps one byte per flag, which can be indexed and summed like the other
    // columns.
    std::vector<char> totalNull;
};

// The engine's time on both sources.
template<typename Work> std::pair<double, double> engine(OrderLines &source, Work work)
{
    // Times the same work on both sources, then sets wholeColumns back to true so later code sees
    // the column store. The pair holds the column time first and the cell time second.
    source.wholeColumns = true;
    const double columns = best(work);
    source.wholeColumns = false;
    const double cells = best(work);
    source.wholeColumns = true;
    return {columns, cells};
}

// The ratio compares only the column-store time with the plain loop. It prints 0 when the baseline
// measures 0, so there is no division by zero.
void print(const char *what, std::pair<double, double> engine, double baseline, const char *agrees)
{
    std::printf("%-42s %8.2f ms %8.2f ms %8.2f ms %6.1fx  %s\n", what, engine.first, engine.second, baseline,
                baseline > 0 ? engine.first / baseline : 0.0, agrees);
}

const char *agreement(bool same)
{
    return same ? "same result" : "RESULTS DIFFER";
}

// Running sums for the baselines. total and count cover only rows whose TOTAL isn't null, while
// quantity covers every row.
struct Sums
{
    qint64 total = 0, quantity = 0, count = 0;
    void add(const OrderLines &s, size_t r)
    {
        if (!s.totalNull[r]) {
            total += s.total[r];
            ++count;
        }
        quantity += s.quantity[r];
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 1000000;
    OrderLines source(count);
    const size_t n = size_t(count);
    // Rows 0 to 999,999 in order. This is the unfiltered, unsorted input to every operation.
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    // What a plain program would have ready: each description's place in text order.
    std::vector<int> nameRank(Products);
    {
        // Sorts product indexes by description bytes, then records each product's position. If
        // product 3 sorts first, nameRank[3] is 0.
        std::vector<int> byName(Products);
        std::iota(byName.begin(), byName.end(), 0);
        std::sort(byName.begin(), byName.end(),
                  [&](int a, int b) { return source.stdNames[size_t(a)] < source.stdNames[size_t(b)]; });
        for (int i = 0; i < Products; ++i)
            nameRank[size_t(byName[size_t(i)])] = i;
    }
    std::printf("%d rows shaped like DOC_LINHAS; best of 3 runs, processor time\n", count);
    std::printf("%-42s %11s %11s %11s %7s\n", "", "columns", "cell reads", "plain C++", "ratio");

    {
        std::vector<int> sorted, plain;
        // A one-key ascending sort on the column that has nulls.
        const auto time = engine(source, [&] { sorted = sortedRows(source, {{Total, Qt::AscendingOrder}}); });
        const double baseline = best([&] {
            plain = all;
            // A stable sort keeps equal keys in row order, so the result can be compared exactly
            // with the engine's. When exactly one row is null, the comparator returns nullA, which
            // places nulls first.
            std::stable_sort(plain.begin(), plain.end(), [&](int a, int b) {
                const bool nullA = source.totalNull[size_t(a)], nullB = source.totalNull[size_t(b)];
                if (nullA != nullB)
                    return nullA;
                // Two null rows compare equal, so they keep their row order.
                return !nullA && source.total[size_t(a)] < source.total[size_t(b)];
            });
        });
        print("sort by TOTAL", time, baseline, agreement(sorted == plain));
    }
    {
        std::vector<int> sorted, plain;
        const auto time = engine(source, [&] {
            sorted = sortedRows(source, {{Descricao, Qt::AscendingOrder}, {Data, Qt::DescendingOrder}});
        });
        const double baseline = best([&] {
            plain = all;
            std::stable_sort(plain.begin(), plain.end(), [&](int a, int b) {
                // Descriptions are compared by their precomputed rank instead of by text. Ties are
                // broken by a later day first.
                const int rankA = nameRank[size_t(source.product[size_t(a)])];
                const int rankB = nameRank[size_t(source.product[size_t(b)])];
                if (rankA != rankB)
                    return rankA < rankB;
                return source.day[size_t(a)] > source.day[size_t(b)];
            });
        });
        print("sort by DESCRICAO, DATA descending", time, baseline, agreement(sorted == plain));
    }

    // The items are, in order: the sum of TOTAL, the sum of QUANTIDADE and the count of TOTAL. The
    // checks below read them by index.
    Summaries groupSums;
    groupSums.items
        = {{Total, SummaryKind::Sum}, {Quantidade, SummaryKind::Sum}, {Total, SummaryKind::Count}};
    const Summaries footerSums = groupSums;
    // This tree is built below and reused by the recompute and expand-all measurements after it.
    GroupTree twoLevels;
    {
        GroupTree tree;
        std::vector<SummaryValue> footer;
        const auto time = engine(source, [&] {
            tree.build(source, {{Artigo, Qt::AscendingOrder}}, all, groupSums);
            footer = footerSums.compute(source, tree.rows());
        });
        std::unordered_map<int, Sums> groups;
        Sums totals;
        const double baseline = best([&] {
            std::vector<int> rows = all;
            // Product codes are zero-padded, so ordering by product index is the same as ordering
            // by ARTIGO text.
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                return source.product[size_t(a)] < source.product[size_t(b)];
            });
            groups.clear();
            totals = {};
            for (const int r : rows) {
                groups[source.product[size_t(r)]].add(source, size_t(r));
                totals.add(source, size_t(r));
            }
        });
        // The check covers only the number of groups, the footer TOTAL sum and the tree's
        // QUANTIDADE sum, not each group's own sums.
        const bool same = tree.groups().size() == groups.size() && footer[0].integer == totals.total
            && tree.totals()[1].integer == totals.quantity;
        print("group by ARTIGO, footer and group sums", time, baseline, agreement(same));
    }
    {
        // Outer groups are stores in ascending order. Inner groups are descriptions in descending
        // order.
        const std::vector<SortKey> groupBy {{Armazem, Qt::AscendingOrder}, {Descricao, Qt::DescendingOrder}};
        std::vector<SummaryValue> footer;
        const auto time = engine(source, [&] {
            twoLevels.build(source, groupBy, all, groupSums);
            footer = footerSums.compute(source, twoLevels.rows());
        });
        std::unordered_map<int, Sums> outer, inner;
        Sums totals;
        const double baseline = best([&] {
            // Packs store and reversed name rank into one integer. Ranks are below 300, so 1023 -
            // rank stays within 10 bits. For store 2 and rank 0 the key is 2048 + 1023 = 3071,
            // which sorts after every other description in that store.
            const auto key = [&](int r) {
                return source.store[size_t(r)] * 1024 + (1023 - nameRank[size_t(source.product[size_t(r)])]);
            };
            std::vector<int> rows = all;
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) < key(b); });
            outer.clear();
            inner.clear();
            totals = {};
            for (const int r : rows) {
                outer[source.store[size_t(r)]].add(source, size_t(r));
                inner[key(r)].add(source, size_t(r));
                totals.add(source, size_t(r));
            }
        });
        // The group count is compared with outer plus inner, which counts both levels' nodes
        // together.
        const bool same
            = twoLevels.groups().size() == outer.size() + inner.size() && footer[0].integer == totals.total;
        print("group by ARMAZEM, DESCRICAO, sums", time, baseline, agreement(same));
    }
    {
        Summaries more;
        more.items = {{Total, SummaryKind::Sum}, {Total, SummaryKind::Average}, {Data, SummaryKind::Max}};
        // Only the summaries are recomputed, on the two-level tree already built.
        const auto time = engine(source, [&] { twoLevels.recomputeSummaries(source, more); });
        std::unordered_map<int, std::pair<qint64, qint64>> outer, inner;
        // The baseline computes only TOTAL sums and the largest date per group, not averages, so
        // no agreement is printed.
        const double baseline = best([&] {
            outer.clear();
            inner.clear();
            for (size_t r = 0; r < n; ++r) {
                const int store = source.store[r];
                // Product index works as the inner key here because only distinctness matters, not
                // order, and every index is below 1024.
                const int key = store * 1024 + source.product[r];
                for (auto *group : {&outer[store], &inner[key]}) {
                    if (!source.totalNull[r])
                        group->first += source.total[r];
                    // Starting the maximum at 0 is enough, since every stored day is a positive
                    // Julian day.
                    group->second = std::max(group->second, source.day[r]);
                }
            }
        });
        print("recompute totals, 3 items, 2 levels", time, baseline, "");
    }
    {
        twoLevels.setAllExpanded(true);
        std::vector<Line> lines, plain;
        const auto time = engine(source, [&] {
            twoLevels.setAllExpanded(true);
            lines = twoLevels.visibleLines();
        });
        // Builds the fully expanded line list by hand. For each top group it emits the group line,
        // then for each child its group line, its rows from first up to last (exclusive) and its
        // footer, and finally the top group's footer.
        const double baseline = best([&] {
            plain.clear();
            const auto &groups = twoLevels.groups();
            // The top-level nodes occupy the first topLevelCount entries of groups(), and children
            // are reached through firstChild and childCount.
            for (int top = 0; top < twoLevels.topLevelCount(); ++top) {
                const GroupNode &outer = groups[size_t(top)];
                plain.push_back({LineKind::Group, top});
                for (int child = outer.firstChild; child < outer.firstChild + outer.childCount; ++child) {
                    plain.push_back({LineKind::Group, child});
                    for (int p = groups[size_t(child)].first; p < groups[size_t(child)].last; ++p)
                        plain.push_back({LineKind::Row, p});
                    plain.push_back({LineKind::Footer, child});
                }
                plain.push_back({LineKind::Footer, top});
            }
        });
        print("expand all (visible lines)", time, baseline, agreement(lines == plain));
    }

    {
        Filter filter;
        // The TOTAL bound is given as the text "100,00". The baseline compares the stored integer
        // against 10000.
        filter.root.conditions = {{Data, FilterOperator::Between, QDate(2023, 1, 1), QDate(2023, 12, 31)},
                                  {Total, FilterOperator::Greater, u"100,00"_s, {}}};
        std::vector<int> passed, plain;
        const auto time = engine(source, [&] { passed = filteredRows(source, filter, all); });
        // Both day bounds are inclusive, matching the >= and <= below.
        const qint64 from = QDate(2023, 1, 1).toJulianDay(), to = QDate(2023, 12, 31).toJulianDay();
        const double baseline = best([&] {
            std::vector<int> result;
            for (const int r : all) {
                const size_t i = size_t(r);
                // Rows whose TOTAL is null never pass.
                if (source.day[i] >= from && source.day[i] <= to && !source.totalNull[i]
                    && source.total[i] > 10000)
                    result.push_back(r);
            }
            plain = std::move(result);
        });
        print("filter: date range and TOTAL > 100,00", time, baseline, agreement(passed == plain));
    }
    {
        Filter filter;
        // " 1" matches descriptions whose number starts with 1, such as "Artigo V 111".
        filter.root.conditions = {{Descricao, FilterOperator::Contains, u" 1"_s, {}}};
        std::vector<int> passed, plain;
        const auto time = engine(source, [&] { passed = filteredRows(source, filter, all); });
        const double baseline = best([&] {
            std::vector<int> result;
            for (const int r : all) {
                if (source.stdNames[size_t(source.product[size_t(r)])].find(" 1") != std::string::npos)
                    result.push_back(r);
            }
            plain = std::move(result);
        });
        print("filter: DESCRICAO contains", time, baseline, agreement(passed == plain));
    }
    {
        // Descriptions are distinct, so only rows of product 3 match.
        const QString picked = source.names[3];
        Filter filter;
        filter.root.conditions = {{Descricao, FilterOperator::Exactly, picked, {}}};
        std::vector<int> passed, plain;
        const auto time = engine(source, [&] { passed = filteredRows(source, filter, all); });
        const std::string target = picked.toStdString();
        const double baseline = best([&] {
            std::vector<int> result;
            for (const int r : all) {
                if (source.stdNames[size_t(source.product[size_t(r)])] == target)
                    result.push_back(r);
            }
            plain = std::move(result);
        });
        print("filter: DESCRICAO picked from its list", time, baseline, agreement(passed == plain));
    }
    {
        std::vector<int> passed, plain;
        // An empty Filter is expected to pass every row unchanged. The baseline is just a copy.
        const auto time = engine(source, [&] { passed = filteredRows(source, Filter {}, all); });
        const double baseline = best([&] { plain = std::vector<int>(all); });
        print("clear the filter", time, baseline, agreement(passed == plain));
    }

    {
        GridLayout layout;
        layout.columns.rebuild(source, u"gridResultsDBTableView1"_s);
        layout.columns.clickSort(Data, false);
        layout.grouping = {Armazem, Descricao};
        layout.filter.root.conditions
            = {{Data, FilterOperator::Between, QDate(2023, 1, 1), QDate(2023, 12, 31)},
               {Descricao, FilterOperator::Like, u"%caf_%"_s, {}}};
        layout.footerSummaries = footerSums;
        layout.groupSummaries = groupSums;
        QByteArray bytes, plainBytes;
        GridLayout restored;
        // Each run writes the layout into bytes and reads it back into restored. restored is first
        // given the layout's columns, so saved names can be matched against them.
        const auto time = engine(source, [&] {
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            saveLayout(layout, out);
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            restored.columns = layout.columns;
            restoreLayout(restored, in);
        });
        // The same content through QDataStream, each name looked up again on reading.
        const double baseline = best([&] {
            // Writes the same pieces of the layout through QDataStream, then reads them back,
            // looking up every saved name in a copy of the columns.
            const ColumnSet &columns = layout.columns;
            plainBytes.clear();
            QDataStream out(&plainBytes, QIODevice::WriteOnly);
            out << columns.count();
            for (const Column &c : columns.columns())
                out << c.name << c.visible << c.width << c.position << c.sortIndex << int(c.sortOrder)
                    << c.alignment.toInt();
            out << int(layout.grouping.size());
            for (const int g : layout.grouping)
                out << columns.at(g).name;
            out << int(layout.filter.root.conditions.size());
            for (const FilterCondition &c : layout.filter.root.conditions)
                out << columns.at(c.field).name << int(c.op) << c.value << c.value2;
            for (const Summaries *summaries : {&layout.footerSummaries, &layout.groupSummaries}) {
                out << int(summaries->items.size());
                for (const SummaryItem &item : summaries->items)
                    out << columns.at(item.field).name << int(item.kind);
            }
            QDataStream in(plainBytes);
            ColumnSet read = columns;
            int count = 0;
            in >> count;
            for (int i = 0; i < count; ++i) {
                Column c;
                int order = 0, alignment = 0;
                in >> c.name >> c.visible >> c.width >> c.position >> c.sortIndex >> order >> alignment;
                // Of each saved column only the width is applied, and only when its name is found.
                if (const int index = read.indexOf(c.name); index >= 0)
                    read[index].width = c.width;
            }
            in >> count;
            for (int i = 0; i < count; ++i) {
                QString name;
                in >> name;
                // The lookup result is discarded. Only its cost is measured.
                read.indexOf(name);
            }
            in >> count;
            for (int i = 0; i < count; ++i) {
                QString name;
                int op = 0;
                QVariant value, value2;
                in >> name >> op >> value >> value2;
                read.indexOf(name);
            }
            // The two summary lists are read in the order they were written: footer first, then
            // groups.
            for (int list = 0; list < 2; ++list) {
                in >> count;
                for (int i = 0; i < count; ++i) {
                    QString name;
                    int kind = 0;
                    in >> name >> kind;
                    read.indexOf(name);
                }
            }
        });
        print("save and restore a layout", time, baseline, "");
    }
    // VmHWM reports the peak in KiB, and integer division turns it into whole MiB.
    std::printf("peak resident memory %lld MiB\n", statusKiB("VmHWM:") / 1024);
    return 0;
}
