// Everything the main window asks of the results grid, in one place.

#include "workspace/unMain.h"

#include "base/Error.h"
#include "chart/ChartPane.h"
#include "grid/Grid.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/core/Layout.h"
#include "gridsource/DatasetSource.h"
#include "ui/Application.h"
#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSplitter>

using namespace Qt::StringLiterals;

void TfrmMain::clearResultColumns()
{
    gridResultsDBTableView1->clearColumns();
}

void TfrmMain::rebuildResultColumns()
{
    clearResultColumns();
    // The grid reads the rows where the dataset holds them; nothing is copied.
    m_session.dbQuery.disableControls();
    // The guard enables the dataset's controls again when the method leaves, by return or by
    // exception.
    const auto resume = qScopeGuard([this] { m_session.dbQuery.enableControls(); });
    gridResultsDBTableView1->setDataSource(std::make_shared<DatasetSource>(&m_session.dbQuery));
    gridResultsDBTableView1->createColumnsFromSource();
    // The view may have a new selection model now.
    disconnect(m_followingRows);
    // The handle is kept so that the next rebuild can drop this connection before making a new
    // one.
    m_followingRows
        = connect(gridResultsDBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                  ui::guard(this, &TfrmMain::followCurrentRow));
    // With the rows in place, the grid's current row is put on the dataset's current record.
    followCurrentRecord();
}

void TfrmMain::applyStoredLayout()
{
    if (LayoutStream.size() == 0)
        return;
    // The stream is read from its start each time, wherever an earlier read or write left its
    // position.
    LayoutStream.seek(0);
    gridResultsDBTableView1->beginUpdate();
    // endUpdate runs also when restoreLayout throws.
    const auto done = qScopeGuard([this] { gridResultsDBTableView1->endUpdate(); });
    try {
        const QString leftOut = gridResultsDBTableView1->restoreLayout(LayoutStream);
        // A non-empty text names what the stored layout could not place; the layout is still
        // applied otherwise.
        if (!leftOut.isEmpty())
            ui::MessageBox::information(leftOut, u"Gráfico"_s, this);
    } catch (const grid::LayoutError &error) {
        // The result is good without its arrangement: say so, and where the arrangement came
        // from, and let the execution finish with the default columns.
        QString message = error.message();
        if (!LayoutFile.isEmpty())
            message += u"\rFicheiro: "_s + QDir::toNativeSeparators(LayoutFile);
        message += u"\rA consulta é aberta com as colunas por omissão."_s;
        ui::Application::showException(base::Error(message));
    }
}

int TfrmMain::resultRecordCount() const
{
    return gridResultsDBTableView1->recordCount();
}

int TfrmMain::resultGroupingCount() const
{
    return gridResultsDBTableView1->groupingColumnCount();
}

void TfrmMain::expandAllGroups()
{
    gridResultsDBTableView1->fullExpand();
}

void TfrmMain::collapseAllGroups()
{
    gridResultsDBTableView1->fullCollapse();
}

bool TfrmMain::groupByBoxVisible() const
{
    return gridResultsDBTableView1->groupByBoxVisible();
}

void TfrmMain::setGroupByBoxVisible(bool visible)
{
    gridResultsDBTableView1->setGroupByBoxVisible(visible);
}

QString TfrmMain::resultLevelCaption() const
{
    return gridResults->levelCaption();
}

void TfrmMain::setResultLevelCaption(const QString &caption)
{
    gridResults->setLevelCaption(caption);
}

// The setting lives in the view's chart settings, not in the pane; showChartPane brings the pane
// into line with it.
bool TfrmMain::chartVisible() const
{
    return gridResultsDBTableView1->chartSettings().visible;
}

void TfrmMain::setChartVisible(bool visible)
{
    // The whole settings are read and written back, so every other chart setting is kept.
    grid::ChartSettings settings = gridResultsDBTableView1->chartSettings();
    settings.visible = visible;
    gridResultsDBTableView1->setChartSettings(settings);
}

void TfrmMain::showChartPane()
{
    const bool visible = chartVisible();
    // isVisibleTo judges the pane itself against the splitter, so the answer holds even while the
    // window is hidden.
    if (visible == chartResults->isVisibleTo(splitResults))
        return;
    if (!visible) {
        // The pane's width is remembered for the next show; value keeps the old width if the
        // splitter reports fewer than two sizes.
        m_chartWidth = splitResults->sizes().value(1, m_chartWidth);
        chartResults->hide();
        return;
    }
    chartResults->show();
    const int total = splitResults->width();
    // With no width remembered the chart takes two fifths: a splitter 1000 wide gives sizes 600
    // and 400. The max keeps the grid at least 1 wide when a remembered 400 exceeds a splitter 300
    // wide, giving 1 and 400.
    const int width = m_chartWidth > 0 ? m_chartWidth : total * 2 / 5;
    splitResults->setSizes({std::max(total - width, 1), width});
}

void TfrmMain::followCurrentRecord()
{
    const grid::GridModel *model = gridResultsDBTableView1->gridModel();
    // m_following stops the two follow methods from driving each other: the setCurrentIndex below
    // fires currentRowChanged, and followCurrentRow returns at once while the flag is set.
    if (m_following || !model || !m_session.dbQuery.isActive() || m_session.dbQuery.recNo() < 1)
        return;
    m_following = true;
    const auto done = qScopeGuard([this] { m_following = false; });
    // recNo counts from 1 and source rows from 0: record 5 is source row 4, whose view row may
    // differ under sorting or grouping, and is negative when the row is not shown.
    const int row = model->rowOfSource(m_session.dbQuery.recNo() - 1);
    if (row >= 0) {
        const QModelIndex current = gridResultsDBTableView1->currentIndex();
        // The current column is kept, or the first one is used when there is none.
        gridResultsDBTableView1->setCurrentIndex(model->index(row, current.isValid() ? current.column() : 0));
    }
}

void TfrmMain::followCurrentRow(const QModelIndex &current)
{
    const grid::GridModel *model = gridResultsDBTableView1->gridModel();
    // A group's header or footer row is no record: the dataset stays where it was.
    if (m_following || !model || !current.isValid() || !m_session.dbQuery.isActive()
        || model->sourceRow(current.row()) < 0)
        return;
    m_following = true;
    const auto done = qScopeGuard([this] { m_following = false; });
    // The way back: the view row's source row 4 becomes record 5.
    m_session.dbQuery.setRecNo(model->sourceRow(current.row()) + 1);
}
