#pragma once

#include <QFontMetrics>
#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;

namespace grid {

class GridData;
class GridView;

// Which totals a summary menu sets: the footer's, or every group footer's.
enum class SummaryTarget : quint8 { Footer, GroupFooter };

// The menu of totals for a column: "Soma", "Mínimo", "Máximo", "Contar", "Média", checked
// when the column has that total (choosing one adds or removes it, so a column may have
// several), and "Nenhum", which removes them all. Kinds the column's type does not allow
// are disabled.
std::unique_ptr<QMenu> createSummaryMenu(GridView *view, int column, SummaryTarget target, QWidget *parent);

// The lines a view's footer shows under a column, top to bottom.
QStringList footerTexts(const GridData &data, int column);
// The width of a footer cell that shows the text whole.
int footerCellWidth(const QFontMetrics &metrics, const QString &text);

// The footer row under a view: the totals of the rows that pass the filter, one line per
// total, under the columns they total, following the header's widths, order and scrolling.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(GridView *view, QWidget *parent = nullptr);
    ~GridFooter() override;

    // The lines shown under a column, top to bottom.
    QStringList texts(int column) const;
    // The column under a point of the footer, or -1.
    int columnAt(const QPoint &position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int lineCount() const;
    int viewportLeft() const;
    // Where a column's cell is in this widget; empty when hidden.
    QRect cellRect(int column) const;
    void refresh();

    QPointer<GridView> m_view;
};

} // namespace grid
