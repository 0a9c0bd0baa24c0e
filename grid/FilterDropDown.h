#pragma once

#include "grid/core/DistinctValues.h"
#include "grid/core/Filter.h"

#include <QAbstractListModel>
#include <QFrame>

#include <memory>
#include <optional>

class QLineEdit;
class QListView;
class QTimer;

namespace grid {

class GridView;

// A column's distinct values as a list, after some fixed entries, for the column's filter
// list and the value boxes of the filter dialogs. Rows are made as they are shown, so a
// million values list at once. When the column has too many texts to list, a note row that
// cannot be chosen asks for a part of the text instead (setSearch).
class DistinctValuesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit DistinctValuesModel(QObject *parent = nullptr);

    void setColumn(std::shared_ptr<const DataSource> source, int field, const QStringList &leading = {});
    // Only the values whose text contains `part`, ignoring letter case; the fixed entries stay.
    void setSearch(const QString &part);

    const DistinctValues &values() const { return m_narrowed ? *m_narrowed : m_all; }
    int leadingCount() const { return int(m_leading.size()); }
    // The index in values() of a row, or -1 for a fixed entry or the note.
    int valueIndex(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool hasNote() const { return values().isTruncated(); }

    std::shared_ptr<const DataSource> m_source;
    int m_field = -1;
    QStringList m_leading;
    DistinctValues m_all;
    std::optional<DistinctValues> m_narrowed; // the texts holding the search, m_all being truncated
    std::vector<int> m_shown; // indexes in m_all while searching it
    bool m_searching = false;
};

// The list that drops from a column header's filter button: "(Todos)" removes the column's
// conditions, "(Personalizar...)" opens the custom filter for the column, "(Em Branco)" and
// "(Não em branco)" keep the rows with or without a value, and a value keeps the rows equal
// to it. A search box narrows a long list.
class FilterDropDown : public QFrame
{
    Q_OBJECT
public:
    enum Entry { All, Custom, Blanks, NonBlanks, FirstValue };

    explicit FilterDropDown(QWidget *parent = nullptr);

    void setColumn(std::shared_ptr<const DataSource> source, int field, const QString &caption,
                   const Filter &filter);
    // Shows the list under a header button, at least `width` wide.
    void popup(const QPoint &globalBottomLeft, int width = 0);
    // What a click on the list's row does.
    void choose(int row);

    QLineEdit *searchBox() const { return m_search; }
    QListView *list() const { return m_list; }
    DistinctValuesModel *model() const { return m_model; }

Q_SIGNALS:
    void filterChosen(const grid::Filter &filter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void chooseFromSearch();

    std::shared_ptr<const DataSource> m_source;
    int m_field = -1;
    QString m_caption;
    Filter m_filter;
    QLineEdit *m_search;
    QListView *m_list;
    DistinctValuesModel *m_model;
    QTimer *m_searchDelay;
};

// Opens the filter list of the view's column under its header button; the filter chosen
// becomes the view's, switched on.
void showFilterDropDown(GridView *view, int column, const QPoint &globalBottomLeft);

} // namespace grid
