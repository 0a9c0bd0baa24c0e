// Everything the main window asks of the results grid, in one place. Until the grid component
// takes its place, gridResults is an empty page and these keep only what the window reads back.

#include "workspace/unMain.h"

void TfrmMain::clearResultColumns() { }

void TfrmMain::rebuildResultColumns()
{
    clearResultColumns();
}

void TfrmMain::applyStoredLayout()
{
    if (LayoutStream.size() == 0)
        return;
    LayoutStream.seek(0);
}

int TfrmMain::resultRecordCount() const
{
    return dbQuery.isActive() ? dbQuery.recordCount() : 0;
}

int TfrmMain::resultGroupingCount() const
{
    return 0;
}

void TfrmMain::expandAllGroups() { }

void TfrmMain::collapseAllGroups() { }

bool TfrmMain::groupByBoxVisible() const
{
    return m_groupByBox;
}

void TfrmMain::setGroupByBoxVisible(bool visible)
{
    m_groupByBox = visible;
}

QString TfrmMain::resultLevelCaption() const
{
    return m_levelCaption;
}

void TfrmMain::setResultLevelCaption(const QString &caption)
{
    m_levelCaption = caption;
}
