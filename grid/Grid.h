#pragma once

#include <QWidget>

namespace grid {

class GridFooter;
class GridView;
class GroupByBox;

// A grid with one level holding one table view, with the view's group-by box above it and
// its footer below. The level's caption is printed above the grid.
class Grid : public QWidget
{
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    QString levelCaption() const { return m_levelCaption; }
    void setLevelCaption(const QString &caption) { m_levelCaption = caption; }

    int viewCount() const { return 1; }
    GridView *view(int index) const { return index == 0 ? m_tableView : nullptr; }
    GridView *tableView() const { return m_tableView; }
    GroupByBox *groupByBox() const { return m_groupByBox; }
    GridFooter *footer() const { return m_footer; }

private:
    GridView *m_tableView;
    GroupByBox *m_groupByBox;
    GridFooter *m_footer;
    QString m_levelCaption;
};

} // namespace grid
