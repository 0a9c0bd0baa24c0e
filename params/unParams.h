#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

#include <array>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;

namespace session {
class Session;
}
namespace ui {
class ActionList;
}

// A parameter's value as last confirmed, kept for the next run of a query that asks for it.
struct TSQLParams
{
    QString Name;
    qint32 SQLType = 0;
    QVariant Value;
};

// The dialog that asks for the parameters of the main window's query before it is opened: one
// labelled editor per parameter, chosen by the parameter's type and by a few reserved names,
// some with a picker of the company's products or entities. The active company and location
// fill :FIRMA_ACTIVA and :LOCAL_ACTIVO without asking.
class TfrmParams : public QDialog
{
    Q_OBJECT
public:
    static constexpr int RememberedCount = 51;

    // The query is the database's dbQuery, prepared; the company and location are the current
    // row of its dbFirmas. A confirmation writes the summary of the values to `paramsText`.
    TfrmParams(session::Session &database, QString &paramsText, QWidget *parent = nullptr);
    ~TfrmParams() override;

    // 1 when the query may be opened: it asks for nothing but the built-in parameters, or the
    // user confirmed the values; 2 when the user cancelled.
    int Execute();

    static QString CapitalizeFirst(const QString &text);

    // The values of the last confirmation, by the parameter's position in its statement.
    std::array<TSQLParams, RememberedCount> RememberedParams;

    QToolBar *barPrincipal;
    QTabWidget *pgsParams;
    QWidget *tabParams;
    ui::ActionList *actionsParams;
    QAction *acExecutar;
    QAction *acCancelar;
    QAction *acCopiar;
    QAction *acCortar;
    QAction *acColar;

    // Assigns the typed values, writes the summary, remembers the values and closes with 1. A
    // value that does not convert throws params::ConversionError and changes nothing.
    void acExecutarExecute();
    void acCancelarExecute();
    // The picker buttons of the product and entity editors.
    void ButtonClickListaArtigos(QLineEdit *sender);
    void ButtonClickListaEntidades(QLineEdit *sender);

protected:
    // Enter in an editor moves on to the next control; it never confirms.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    // One asked parameter. A name used more than once in the statement has one row, typed by
    // its first use, whose value goes to every use.
    struct Row
    {
        QString name;
        QList<int> positions;
        short sqlType;
        short scale;
        QWidget *editor;
        QLabel *label;
    };

    void clearRows();
    void addRow(int position);
    const TSQLParams *remembered(const QString &name, short sqlType) const;

    session::Session &m_database;
    QString &m_paramsText;
    std::vector<Row> m_rows;
};

// The parameter dialog of the run, created after the login.
extern TfrmParams *frmParams;
