// Opening and saving the current query: the main window's side of the Open/Save dialog.

#include "workspace/unMain.h"

#include "db/SqlText.h"
#include "grid/GridView.h"
#include "library/unOpenSaveDlg.h"
#include "workspace/SqlEditor.h"

#include <QPlainTextEdit>
#include <QTabWidget>

QString TfrmMain::queryText() const
{
    return mmSQL ? mmSQL->text() : QString();
}

// The editor types new lines with the break of the text it was last given.
library::LineBreak TfrmMain::queryLineBreak() const
{
    if (!mmSQL)
        return library::LineBreak::CrLf;
    switch (mmSQL->eolMode()) {
    case QsciScintilla::EolUnix:
        return library::LineBreak::Lf;
    case QsciScintilla::EolMac:
        return library::LineBreak::Cr;
    case QsciScintilla::EolWindows:
        break;
    }
    return library::LineBreak::CrLf;
}

void TfrmMain::loadQueryText(const QString &text)
{
    if (!mmSQL)
        return;
    // The editor would keep the text only up to its first NUL.
    db::checkSqlText(text);
    mmSQL->setText(text);
    mmSQL->setModified(false);
}

QByteArray TfrmMain::currentLayout() const
{
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    gridResultsDBTableView1->saveLayout(layout);
    return layout.data();
}

void TfrmMain::acAbrirExecute()
{
    if (!frmOpenSaveDlg || frmOpenSaveDlg->OpenQuery() != TfrmOpenSaveDlg::ModalOk)
        return;
    setMessagesVisible(false);
    mmError->clear();
    pgsMain->setCurrentWidget(tabSQL);
    if (mmSQL)
        mmSQL->setFocus();
    acExecutarExecute();
}

void TfrmMain::acGuardarExecute()
{
    if (frmOpenSaveDlg)
        frmOpenSaveDlg->SaveQuery();
}
