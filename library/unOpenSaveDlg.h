#pragma once

#include "db/Dataset.h"
#include "db/Transaction.h"

#include <QDialog>

class QAction;
class QToolBar;

namespace db {
class Connection;
}
namespace grid {
class GridView;
}
namespace ui {
class ActionList;
}
namespace library {
class QueryHost;
}

// The dialog that opens and saves the host window's query: from and to the list of saved
// queries that every user of the database shares (the table SQL01), or a query file. It is
// shown in one of two modes, open or save, each with its own actions and keys. The list is
// read afresh at every call, in a transaction of the dialog's own that ends when it closes;
// what Guardar, Novo and Apagar write is committed at once.
class TfrmOpenSaveDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ModalOk = 1;
    static constexpr int ModalCancel = 2;

    TfrmOpenSaveDlg(db::Connection &connection, library::QueryHost &host, QWidget *parent = nullptr);
    ~TfrmOpenSaveDlg() override;

    // The dialog in the open mode, on the host's query when it is in the list: 1 when a query
    // was opened, 2 when cancelled. Without the table the user is told, and the call ends
    // with a base::SilentAbort.
    int OpenQuery();
    // The same in the save mode: 1 once the query was saved.
    int SaveQuery();
    // Whether the database has the table SQL01; when not, says so.
    bool CheckSavedQueryTable();

    db::Transaction transOpenSaveDlg;
    db::Dataset qSQL01;

    QToolBar *barPrincipal;
    grid::GridView *gridSQLs;
    ui::ActionList *actionsOpenSave;
    QAction *acAbrir;
    QAction *acAbrirFicheiro;
    QAction *acGuardar;
    QAction *acGuardarFicheiro;
    QAction *acCancelar;
    QAction *acNovo;
    QAction *acApagar;

    void acAbrirExecute();
    void acAbrirFicheiroExecute();
    void acGuardarExecute();
    void acGuardarFicheiroExecute();
    void acCancelarExecute();
    void acNovoExecute();
    void acApagarExecute();
    // A double click in the list.
    void gridSQLsDblClick();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *newAction(const QString &name, const QString &caption, const QString &hint, const QIcon &icon);
    int run(bool openMode);
    // Reads the list again, on the record with this ID, else on the row at `position` (from 1).
    void readList(qint64 id, int position = 1);
    void bindGrid();
    // The one visible column fills the list's width.
    void fitDescription();
    // Puts the dataset on the row selected in the grid; false when the list is empty.
    bool followSelection();
    bool listEmpty() const;

    // Before Novo and Apagar: shown with them, in the save mode only.
    QAction *m_recordsSeparator = nullptr;
    db::Connection &m_connection;
    library::QueryHost &m_host;
    int m_designColumn = -1;
};

// The Open/Save dialog of the run, created after the login.
extern TfrmOpenSaveDlg *frmOpenSaveDlg;
