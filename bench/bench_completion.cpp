// What completion in the editor costs on a large database: 2,000 described tables of 30
// described columns each. Prints the time of reading the names once (the background read after
// the login) and, for each kind of place in a statement, the time from a keystroke to the list
// on screen (offscreen unless QT_QPA_PLATFORM says otherwise). Prints figures; checks nothing.
#include "BestOf.h"
#include "Isql.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "workspace/SqlEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// With 2,000 tables of 30 columns each, the script creates 60,000 columns, and each one gets its
// own comment.
constexpr int Tables = 2000;
constexpr int Columns = 30;

// Builds the whole database as one isql script in a single string and returns whether
// runIsqlScript succeeded. The script creates the database, then for each table adds one CREATE
// TABLE, one table comment and one comment per column, and ends with COMMIT.
bool createDatabase(const QString &path)
{
    QString sql = u"CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET ISO8859_1;\n"_s.arg(path);
    for (int table = 0; table < Tables; ++table) {
        // Table numbers are zero-padded to four digits, so table 7 becomes MOVIMENTO_0007 and all
        // 2,000 names share the MOVIMENTO_ prefix.
        const QString name = u"MOVIMENTO_%1"_s.arg(table, 4, 10, QLatin1Char('0'));
        QStringList columns;
        for (int column = 0; column < Columns; ++column)
            columns.append(u"CAMPO_%1 INTEGER"_s.arg(column, 2, 10, QLatin1Char('0')));
        // The column definitions are joined with ", " into a single CREATE TABLE statement per
        // table.
        sql += u"CREATE TABLE "_s + name + u" ("_s + columns.join(u", "_s) + u");\n"_s;
        // The chained arg calls fill %1 with the table name and then %2 with the table number.
        sql += u"COMMENT ON TABLE %1 IS 'Movimentos da secção %2';\n"_s.arg(name).arg(table);
        for (int column = 0; column < Columns; ++column)
            sql += u"COMMENT ON COLUMN %1.CAMPO_%2 IS 'Valor número %2 do movimento';\n"_s.arg(name).arg(
                column, 2, 10, QLatin1Char('0'));
    }
    sql += u"COMMIT;\n"_s;
    return runIsqlScript(sql, 1800000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // QTemporaryDir deletes the directory and the database file in it when dir goes out of scope
    // at the end of main.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"completion.fdb"_s);
    QElapsedTimer made;
    made.start();
    if (!createDatabase(path)) {
        std::fprintf(stderr, "isql-fb could not create %s\n", qPrintable(path));
        return 1;
    }
    std::printf("database of %d tables x %d columns made in %.1f s\n", Tables, Columns,
                made.elapsed() / 1000.0);
    db::Connection connection;
    connection.setDatabaseName(path);
    connection.setUserName(u"SYSDBA"_s);
    connection.open();

    QElapsedTimer reading;
    reading.start();
    // Times a single catalog read. The shared pointer to a const catalog is then handed to the
    // editor, so the read is not repeated.
    auto catalog = std::make_shared<const db::Catalog>(db::Catalog::read(connection));
    std::printf("catalog read once: %lld ms wall (%lld relations)\n", reading.elapsed(),
                qlonglong(catalog->relations.size()));

    SqlEditor editor;
    editor.resize(800, 600);
    editor.show();
    editor.setCatalog(catalog);
    struct Place
    {
        const char *name;
        QString text;
        bool explicitly;
    };
    // Each place pairs the statement text with whether completion is requested explicitly, as
    // Ctrl+Space does, or by typing.
    const QList<Place> places {
        {"after FROM, nothing typed (Ctrl+Space)", u"select * from "_s, true},
        {"after FROM, two letters", u"select * from mo"_s, false},
        {"alias, every column", u"select m. from MOVIMENTO_1234 m"_s, false},
        {"elsewhere, nothing typed (Ctrl+Space)",
         u"select  from MOVIMENTO_0001 a join MOVIMENTO_0002 b on 1 = 1"_s, true},
        {"elsewhere, two letters", u"select ca from MOVIMENTO_0001 a join MOVIMENTO_0002 b on 1 = 1"_s,
         false},
    };
    for (const Place &place : places) {
        editor.setText(place.text);
        // The caret goes where the completion is wanted. For "select m." it sits at 9, after the
        // dot. For "select  from" it sits at 7, between the two spaces. For "select ca" it sits at
        // 9, after the letters. Otherwise it goes to the end of the text, which is 14 for "select
        // * from ".
        const int caret = place.text.startsWith(u"select m."_s) ? 9
            : place.text.startsWith(u"select  "_s)              ? 7
            : place.text.startsWith(u"select ca"_s)             ? 9
                                                                : int(place.text.size());
        qsizetype shown = 0;
        // Each timed run first cancels any list still open and puts the caret back. It then asks
        // for completions and processes events so the list is actually shown, and finally records
        // how many entries it holds.
        const double cpu = best([&] {
            editor.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
            editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));
            editor.showCompletions(place.explicitly);
            QCoreApplication::processEvents();
            shown = editor.completionEntries().size();
        });
        // One more untimed-by-best pass is measured in wall-clock time. The caret is already where
        // the last timed run left it.
        QElapsedTimer wall;
        wall.start();
        editor.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
        editor.showCompletions(place.explicitly);
        QCoreApplication::processEvents();
        std::printf("%-45s %6lld entries  %7.2f ms (thread CPU, best of 3)  %5lld ms wall\n", place.name,
                    qlonglong(shown), cpu, wall.elapsed());
    }
    return 0;
}
