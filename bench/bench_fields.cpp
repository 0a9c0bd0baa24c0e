// What drawing the fields window's table list costs while the user scrolls it: a database of
// 400 described tables, the list drawn a page at a time from top to bottom (offscreen unless
// QT_QPA_PLATFORM says otherwise). Prints figures; checks nothing.
#include "BestOf.h"
#include "Isql.h"
#include "db/Connection.h"
#include "params/unFields.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Each table gets both a CREATE TABLE and a COMMENT ON TABLE, so the fields window's list is
// expected to hold this many described items.
constexpr int Tables = 400;

bool createDatabase(const QString &path)
{
    QString sql = u"CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET ISO8859_1;\n"_s.arg(path);
    for (int table = 0; table < Tables; ++table) {
        // arg pads the number to three digits with zeros and fills both %1 placeholders, so table
        // 7 becomes T007 with the comment 'Tabela de movimentos número 007'.
        sql += u"CREATE TABLE T%1 (ID INTEGER, NOME VARCHAR(40));\n"
               "COMMENT ON TABLE T%1 IS 'Tabela de movimentos número %1';\n"_s.arg(table, 3, 10,
                                                                                   QLatin1Char('0'));
    }
    sql += u"COMMIT;\n"_s;
    // The result says whether the script ran; on false, main reports the path and exits with 1.
    return runIsqlScript(sql, 600000);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform must be set before QApplication is constructed. An empty value counts as unset
    // here, so it is replaced with offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The database file lives inside this temporary directory, which is removed when main returns.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"fields.fdb"_s);
    if (!createDatabase(path)) {
        std::fprintf(stderr, "isql-fb could not create %s\n", qPrintable(path));
        return 1;
    }
    db::Connection connection;
    connection.setDatabaseName(path);
    connection.setUserName(u"SYSDBA"_s);
    connection.open();

    QWidget mainWindow;
    QTabWidget pages;
    TfrmFields fields(connection, mainWindow, pages, [] { return nullptr; });
    fields.show();
    QListWidget *list = fields.listTables;
    QScrollBar *bar = list->verticalScrollBar();
    // One scroll bar page step is taken as one page of items. The loop moves by that amount: with
    // a page of 20 and a maximum of 380, it visits 0, 20, …, 380.
    const int pageItems = bar->pageStep();
    int pagesDrawn = 0;
    QElapsedTimer wall;
    // pagesDrawn and wall restart inside each run. The printed count therefore belongs to a single
    // run, and the wall figure to the last run only.
    const double cpu = best([&] {
        pagesDrawn = 0;
        wall.start();
        for (int value = 0; value <= bar->maximum(); value += pageItems) {
            bar->setValue(value);
            // grab renders the viewport into a pixmap, so the visible items are painted without
            // going through the event loop.
            list->viewport()->grab();
            ++pagesDrawn;
        }
    });
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    std::printf("%d described tables, %d items a page, %d pages drawn top to bottom\n", list->count(),
                pageItems, pagesDrawn);
    std::printf("one page drawn: %.2f ms processor time, %.2f ms wall time (last run)\n", cpu / pagesDrawn,
                wallMs / pagesDrawn);
    return 0;
}
