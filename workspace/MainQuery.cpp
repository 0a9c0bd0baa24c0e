// Running the editor's SQL, starting a new query and the actions around the current query.

#include "workspace/unMain.h"

#include "base/Error.h"
#include "db/DatabaseError.h"
#include "db/SqlText.h"
#include "params/unParams.h"
#include "session/QueryRunner.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <new>

using namespace Qt::StringLiterals;

namespace {

constexpr int ModalOk = 1;

const QString ContarRegistos = u"Contar Registos"_s;
const QString Resultados = u"Resultados"_s;

// Said beside every caption that counts or names a result whose fetch was stopped short.
QString incompleteMark(const db::Dataset &dataset)
{
    return dataset.isIncomplete() ? u" (incompleto)"_s : QString();
}

} // namespace

bool TfrmMain::editorHasText() const
{
    // One empty line is a text; no line at all is none.
    return mmSQL && mmSQL->length() > 0;
}

void TfrmMain::acExecutarExecute()
{
    if (mmSQL)
        executeSql(mmSQL->text());
}

void TfrmMain::acExecutarComandoExecute()
{
    if (!mmSQL)
        return;
    QString sql = mmSQL->selectedText();
    if (sql.isEmpty()) {
        // Scintilla counts bytes of UTF-8; the statement is found in characters.
        const auto caret = mmSQL->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        sql = db::statementAt(mmSQL->text(), mmSQL->text(0, int(caret)).size());
    }
    if (!sql.trimmed().isEmpty())
        executeSql(sql);
}

void TfrmMain::executeSql(const QString &sql)
{
    setMessagesVisible(false);
    mmError->clear();
    acContarRegistos->setText(ContarRegistos);
    const QDateTime ranAt = QDateTime::currentDateTime();
    QElapsedTimer sinceStart;
    sinceStart.start();
    try {
        m_session.dbQuery.close();
        m_session.dbQuery.clearSql();
        m_session.dbQuery.clearFields();
        m_session.dbQuery.setSelectSql(sql);
        // The time of a run is the server's: the parameter dialog's is left out.
        QElapsedTimer timer;
        timer.start();
        session::prepareInBackground(this, m_session.dbQuery);
        qint64 elapsed = timer.elapsed();
        if (m_session.dbQuery.paramCount() == 0 || executeParams() == ModalOk) {
            timer.restart();
            session::openInBackground(this, m_session.dbQuery);
            elapsed += timer.elapsed();
            recordRun(sql, ranAt, elapsed, m_session.dbQuery.recordCount(), {});
        }
        pgsMain->setTabText(pgsMain->indexOf(tabResults), Resultados + incompleteMark(m_session.dbQuery));
        acContarRegistos->setText(ContarRegistos + incompleteMark(m_session.dbQuery));
        rebuildResultColumns();
        // An edited text, or a part of it, may no longer fit the layout stored with the query.
        if (mmSQL && !mmSQL->isModified() && sql == mmSQL->text())
            applyStoredLayout();
        setResultLevelCaption(QueryName + u' ' + ParamsText + incompleteMark(m_session.dbQuery));
        PrintReportTitle = QueryName;
        PrintPageHeaderLeft
            = m_session.dbFirmas.isActive() ? m_session.dbFirmas.asText(u"NOME"_s) : QString();
        if (resultGroupingCount() > 0)
            expandAllGroups();
    } catch (const db::DatabaseError &error) {
        mmError->setPlainText(session::Session::executionErrorText(error));
        setMessagesVisible(true);
        recordRun(sql, ranAt, sinceStart.elapsed(), -1, error.message());
        base::abort();
    } catch (const std::bad_alloc &) {
        // The rows fit, the grid over them did not: what it cannot show is let go.
        const qint64 read = m_session.dbQuery.isActive() ? m_session.dbQuery.recordCount() : 0;
        clearResultColumns();
        m_session.dbQuery.close();
        throw db::ResultTooLarge(read);
    }
}

int TfrmMain::executeParams()
{
    return frmParams->Execute();
}

void TfrmMain::acLimparExecute()
{
    if (!mmSQL)
        return;
    QueryId = 0;
    QueryName = u"Nova consulta"_s;
    ParamsText.clear();
    UpdateCaption();
    clearLayoutStream();
    mmSQL->clear();
    mmSQL->setModified(false);
    clearResultColumns();
    setResultsTabVisible(false);
    setMessagesVisible(false);
    mmError->clear();
}

void TfrmMain::acContarRegistosExecute()
{
    acContarRegistos->setText(QString::number(resultRecordCount()) + u" registo(s)"_s
                              + incompleteMark(m_session.dbQuery));
}

void TfrmMain::acResetGridExecute()
{
    clearLayoutStream();
    clearResultColumns();
    rebuildResultColumns();
}

void TfrmMain::notAvailable(QAction *action)
{
    ui::MessageBox::information(u"Esta funcionalidade ainda não está disponível."_s, action->text(), this);
}

void TfrmMain::acAcercaDeExecute()
{
    if (onAbout)
        onAbout();
    else
        notAvailable(acAcercaDe);
}
