#pragma once

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "params/ParamsFixture.h"
#include "session/Session.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace paramstest {

// The texts of a grid's first column, top to bottom.
inline QStringList shownCodes(const grid::GridView &view)
{
    const grid::GridModel *model = view.gridModel();
    QStringList codes;
    for (int row = 0; row < model->rowCount(); ++row)
        codes.append(model->index(row, 0).data().toString());
    return codes;
}

// What a picker dialog's test works on: the demo database, created once, and for each test
// the main window's database objects logged in to the first company and location afresh,
// with the dialog over them.
template<typename Dialog> class PickerFixture
{
protected:
    QTemporaryDir m_folder;
    QString m_database;
    std::unique_ptr<session::Session> m_main;
    std::unique_ptr<Dialog> m_dialog;

    // False after a failure, when there is no database to test on.
    bool createDatabase()
    {
        m_database = paramstest::createDatabase(m_folder.path());
        return !m_database.isEmpty();
    }

    bool openDialog()
    {
        m_main = std::make_unique<session::Session>();
        if (!logIn(*m_main, m_database, 1, 1))
            return false;
        m_dialog = std::make_unique<Dialog>(*m_main);
        return true;
    }

    void closeDialog()
    {
        m_dialog.reset();
        m_main.reset();
    }
};

} // namespace paramstest
