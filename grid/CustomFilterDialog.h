#pragma once

#include "grid/core/Filter.h"

#include <QDialog>

#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;

namespace grid {

class DistinctValuesModel;

// A column's own conditions in a filter: the root's conditions on the field, and the root's
// groups of conditions on that field alone (two conditions joined by "OU"). Set by the column's
// filter list and the custom filter; the rest of the filter is left as it is.
FilterGroup columnFilter(const Filter &filter, int field);
// The filter with the column's conditions replaced by `conditions` (none: the column no longer
// filters). A root that does not join by "E" becomes the first group of a new one.
Filter withColumnFilter(const Filter &filter, int field, const FilterGroup &conditions);

// The operators the filter dialogs offer, by index: 0 is none, then "é igual a" to "não está
// em branco", then "situa-se entre" and the rest, which only the filter builder has room for:
// "não se situa entre", the lists of values typed separated by ";" and the periods around
// today. "contém", "começa com", "termina com" and their negations make "%" patterns of the
// value typed, so that "_" and "%" typed inside keep their meaning.
namespace operators {
QStringList words();
inline constexpr int None = 0;
int between();
bool takesValue(int choice);
bool takesTwoValues(int choice);
// The periods around today suit only date and timestamp columns.
bool suitsColumn(int choice, const SourceColumn &column);
// The choice showing a condition, with its values as the user types them.
int choiceOf(const FilterCondition &condition, QString *value, QString *value2 = nullptr);
// The condition of a choice on the field with the values typed. When a value is missing or
// not one of the column's type, `problem` (if still empty) gets what to tell the user:
// "Valor inválido", or how to type a number when it was typed with a point. None when the
// choice is None or a value is not valid. A value picked from the column's list (Exactly) shows
// as "é igual a"; while the choice and the value are still as `shown`, the condition stays
// that exact one, and a value typed over it compares ignoring letter case again.
std::optional<FilterCondition> conditionOf(int choice, int field, const SourceColumn &column,
                                           const QString &typed, const QString &typed2, QString &problem,
                                           const FilterCondition *shown = nullptr);
} // namespace operators

// "Filtro personalizado": up to two conditions on one column joined by "E" or "OU", each an
// operator and a value typed or picked from the column's values.
class CustomFilterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomFilterDialog(QWidget *parent = nullptr);
    ~CustomFilterDialog() override;

    // Shows the column's conditions in `filter`; filter() gives `filter` with the ones edited.
    // Conditions the dialog cannot show (lists, periods, ranges with others) are kept while
    // no operator is chosen.
    void setColumn(std::shared_ptr<const DataSource> source, int field, const QString &caption,
                   const Filter &filter);
    Filter filter() const;

    // Refuses, with "Valor inválido", a value that is not one of the column's type.
    void accept() override;

private:
    struct Row
    {
        QComboBox *op;
        QComboBox *value;
        std::optional<FilterCondition> shown;
    };
    void showCondition(Row &row, const FilterCondition *condition);
    std::optional<FilterCondition> conditionOf(const Row &row, QString &problem) const;

    std::shared_ptr<const DataSource> m_source;
    int m_field = -1;
    Filter m_filter;
    bool m_keepsUnshown = false;
    QLabel *m_caption;
    Row m_rows[2];
    QButtonGroup *m_join;
    DistinctValuesModel *m_values;
};

} // namespace grid
