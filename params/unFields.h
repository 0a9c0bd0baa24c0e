#pragma once

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QsciScintilla;

namespace db {
class Connection;
} // namespace db

// A small window that stays above the others and helps to write SQL: the database's tables and
// the columns of the selected table, each shown by its description when it has one, a one-line
// select built from the selection, and the built-in variables. A double-click types the name
// into the main window's editor at the caret.
class TfrmFields : public QWidget
{
    Q_OBJECT
public:
    // The editor is asked for at each insertion: null once the main window has let it go.
    TfrmFields(db::Connection &connection, QWidget &mainWindow, QTabWidget &mainPages,
               std::function<QsciScintilla *()> editor);
    ~TfrmFields() override;

    QTabWidget *pgsFields;
    QWidget *tabFields;
    QWidget *tabVariables;
    QLabel *Label1;
    QLabel *Label2;
    QListWidget *listTables;
    QListWidget *listFields;
    QPlainTextEdit *mmSQL;
    QListWidget *listVariables;

    void FormShow();
    void listTablesClick();
    void listFieldsClick();
    void listTablesFieldsOrVariablesDblClick(QListWidget *sender);
    void mmSQLEnter();

    // What an item of listTables or listFields shows: its description, or its name when the
    // description is NULL or blank.
    QString itemText(const QListWidget *list, int row) const;

Q_SIGNALS:
    // The lists were read again from the database: what others keep of its names may be old.
    void tablesReloaded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString selectedTable() const;
    void loadFields();
    void layOutFieldsPage();

    db::Connection &m_connection;
    QWidget &m_mainWindow;
    QTabWidget &m_mainPages;
    std::function<QsciScintilla *()> m_editor;
    bool m_placed = false;
    int m_tableRowAtPress = -1;
    // The descriptions are read with the names, once a showing and once a table: a query for
    // each drawn item made scrolling stutter. Names without a description are left out.
    QHash<QString, QString> m_tableDescriptions;
    QHash<QString, QString> m_fieldDescriptions;
};

extern TfrmFields *frmFields;
