// The history of the statements run: keeping each run, the window that lists them and taking one
// back into the editor.

#include "workspace/unMain.h"

#include "history/QueryHistory.h"
#include "history/unHistory.h"
#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"

#include <QPlainTextEdit>
#include <QTabWidget>

using namespace Qt::StringLiterals;

void TfrmMain::openHistory(const QString &userName, const QString &file)
{
    m_history = std::make_unique<history::QueryHistory>(file, userName);
    frmHistory->setHistory(m_history.get());
    if (const QString problem = m_history->takeProblem(); !problem.isEmpty())
        addMessageLine(problem);
}

void TfrmMain::recordRun(const QString &sql, const QDateTime &ranAt, qint64 durationMs, qint64 rows,
                         const QString &error)
{
    if (!m_history)
        return;
    history::HistoryEntry entry;
    entry.ranAt = ranAt;
    entry.durationMs = durationMs;
    entry.rows = rows;
    // A server's first line ("Dynamic SQL Error") tells little alone: the message goes on one line.
    entry.error = error.split(u'\n', Qt::SkipEmptyParts).join(u" / "_s).simplified();
    // The values as the result's caption shows them, and only for a statement that took them.
    entry.params = m_session.dbQuery.paramCount() > 0 ? ParamsText : QString();
    entry.sql = sql;
    m_history->record(entry);
    if (const QString problem = m_history->takeProblem(); !problem.isEmpty())
        addMessageLine(problem);
}

void TfrmMain::addMessageLine(const QString &line)
{
    mmError->appendPlainText(line);
    setMessagesVisible(true);
}

void TfrmMain::acHistoricoExecute()
{
    if (frmHistory->isVisible())
        frmHistory->FormShow();
    frmHistory->show();
    frmHistory->raise();
    frmHistory->activateWindow();
}

void TfrmMain::loadFromHistory(const QString &sql)
{
    if (!mmSQL)
        return;
    if (mmSQL->isModified()
        && !ui::MessageBox::question(
            u"O comando SQL da consulta foi alterado.\r\rTem a certeza de que deseja "
            u"substituí-lo e perder as alterações efectuadas?"_s,
            u"Confirma perder as alterações"_s, frmHistory))
        return;
    acLimparExecute();
    mmSQL->setUnsavedText(sql);
    frmHistory->close();
    raise();
    activateWindow();
    pgsMain->setCurrentWidget(tabSQL);
    mmSQL->setFocus();
}
