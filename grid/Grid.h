#pragma once

#include <QWidget>

namespace grid {

class GridView;

// A grid with one level holding one table view. The level's caption is printed above the
// grid.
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

private:
    GridView *m_tableView;
    QString m_levelCaption;
};

} // namespace grid
