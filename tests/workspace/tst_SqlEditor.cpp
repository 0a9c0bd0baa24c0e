/*
 * Tests the SQL editor widget: its fixed settings, how its lexer colours table names and comments,
 * how it picks and keeps line-break kinds, refusal of pasted NUL characters, the horizontal scroll
 * width after a new text, and the completion list driven by real key presses. Each test builds its
 * own SqlEditor; those that send keys or check scroll bars show it and wait for it to be exposed
 * or active first. screenshot saves an image of the editor with any visible list for a person to
 * inspect, and styleAt reads the lexer style at a word's first character.
 */
#include "workspace/SqlEditor.h"

#include "ui/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

// Registers EolMode as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(QsciScintilla::EolMode)

class tst_SqlEditor : public QObject
{
    Q_OBJECT

    // The editor with its completion list drawn where it shows, for a person to look at, when
    // VLQ2_SCREENSHOTS names a folder.
    static void screenshot(SqlEditor &editor, const QString &name)
    {
        const QString folder = qEnvironmentVariable("VLQ2_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        // Pending paints and the deletion of lists already let go run first, so only live lists
        // are drawn.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // 300 extra pixels on the right leave room for a list that reaches past the editor's edge.
        QImage image(editor.size() + QSize(300, 0), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        editor.render(&painter);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Each visible top-level list is drawn at its place on screen relative to the editor.
            if (widget != &editor && widget->isVisible() && qobject_cast<QListWidget *>(widget))
                widget->render(&painter, editor.mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))));
        }
        painter.end();
        // Blanks and commas in the row tag become dashes in the file name.
        image.save(folder + u"/completion-"_s + QString(name).replace(u' ', u'-').replace(u',', u'-')
                   + u".png"_s);
    }

    static int styleAt(SqlEditor &editor, const QString &word)
    {
        // The first occurrence is used, so each word in the colour rows appears once in its text.
        const int position = editor.text().indexOf(word);
        return int(
            editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
    }

private Q_SLOTS:
    void settings()
    {
        SqlEditor editor;
        QCOMPARE(editor.objectName(), u"mmSQL"_s);
        QCOMPARE(editor.frameShape(), QFrame::NoFrame);
        QCOMPARE(editor.lexer(), editor.sqlLexer());
        const QFont font = editor.sqlLexer()->font(QsciLexerSQL::Default);
        QCOMPARE(font.family(), u"Liberation Mono"_s);
        QCOMPARE(font.pointSize(), 10);
        QVERIFY(editor.marginLineNumbers(0));
        QVERIFY(editor.marginWidth(0) > 0);
        // CRLF is the line-break kind a new editor starts with.
        QCOMPARE(editor.eolMode(), QsciScintilla::EolWindows);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("style");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");

        // Navy is expected for comments, bold green for known table names.
        const QColor navy(0, 0, 0x80);
        const QColor green(0, 0x80, 0);
        QTest::newRow("table name in capitals")
            << u"select * from SUP_0001"_s << u"SUP_0001"_s << int(SqlLexer::TableName) << green << true;
        QTest::newRow("table name in small letters") << u"select * from sql01 where id = 1"_s << u"sql01"_s
                                                     << int(SqlLexer::TableName) << green << true;
        // A name missing from the table list keeps the plain identifier style; an invalid colour
        // skips the colour check.
        QTest::newRow("other name") << u"select * from OUTRA"_s << u"OUTRA"_s << int(QsciLexerSQL::Identifier)
                                    << QColor() << false;
        // The style is read at the comment's opening dashes.
        QTest::newRow("line comment") << u"select 1 -- SUP_0001\r\nfrom rdb$database"_s << u"-- SUP"_s
                                      << int(QsciLexerSQL::CommentLine) << navy << false;
        QTest::newRow("block comment") << u"/* comentário */ select 1 from rdb$database"_s << u"/*"_s
                                       << int(QsciLexerSQL::Comment) << navy << false;
    }

    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(int, style);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);

        SqlEditor editor;
        editor.setText(text);
        // The list is given after the text, so the colouring must follow a change of list; sql01
        // in small letters still matches SQL01.
        editor.setTableNames({u"SQL01"_s, u"SUP_0001"_s});
        QCOMPARE(editor.sqlLexer()->tableNames(), (QStringList {u"SQL01"_s, u"SUP_0001"_s}));
        QCOMPARE(styleAt(editor, word), style);
        if (colour.isValid())
            QCOMPARE(editor.sqlLexer()->color(style), colour);
        QCOMPARE(editor.sqlLexer()->font(style).bold(), bold);
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QsciScintilla::EolMode>("mode");
        QTest::addColumn<QString>("typed");

        QTest::newRow("CR LF") << u"select 1\r\nfrom rdb$database"_s << QsciScintilla::EolWindows
                               << u"\r\n"_s;
        QTest::newRow("LF") << u"select 1\nfrom rdb$database"_s << QsciScintilla::EolUnix << u"\n"_s;
        QTest::newRow("CR") << u"select 1\rfrom rdb$database"_s << QsciScintilla::EolMac << u"\r"_s;
        // After the first text set LF, a text with no break keeps that LF kind.
        QTest::newRow("one line keeps the kind before") << u"select 1"_s << QsciScintilla::EolUnix << u"\n"_s;
    }

    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QsciScintilla::EolMode, mode);
        QFETCH(QString, typed);

        SqlEditor editor;
        // Starting from LF text shows that each later setText switches the mode, or keeps it for a
        // one-line text.
        editor.setText(u"a\nb"_s);
        editor.setText(text);
        QCOMPARE(editor.eolMode(), mode);
        QCOMPARE(editor.text(), text);

        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.setCursorPosition(0, 0);
        QTest::keyClick(&editor, Qt::Key_Return);
        // Return at the start of the text inserts the editor's current break kind.
        QVERIFY(editor.text().startsWith(typed + u"select 1"_s));
    }

    void eolModeOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QsciScintilla::EolMode>("mode");

        // Empty text has no break, so the given fallback comes back.
        QTest::newRow("empty: the fallback") << QString() << QsciScintilla::EolMac;
        // Only the first break counts; the later CRLF is not looked at.
        QTest::newRow("the first break decides") << u"a\nb\r\nc"_s << QsciScintilla::EolUnix;
        // A CR at the very end is a lone CR, while CR LF at the end is one Windows break.
        QTest::newRow("CR at the end") << u"a\r"_s << QsciScintilla::EolMac;
        QTest::newRow("CR LF at the end") << u"a\r\n"_s << QsciScintilla::EolWindows;
    }

    void eolModeOf()
    {
        QFETCH(QString, text);
        QFETCH(QsciScintilla::EolMode, mode);

        QCOMPARE(SqlEditor::eolModeOf(text, QsciScintilla::EolMac), mode);
    }

    void pasteRefusesNul_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text"); // the editor's text after the paste
        QTest::addColumn<bool>("refused");

        QTest::newRow("plain text") << u" where ID = 1"_s << u"select * from T where ID = 1"_s << false;
        // The whole paste is refused and the text stays as before, rather than cut at the NUL.
        QTest::newRow("a NUL inside") << u" where ID = 1\u0000; delete"_s << u"select * from T"_s << true;
    }

    // A new text (or none) has its own scroll width: a long line gone takes its scroll bar
    // with it.
    void newTextDropsTheOldScrollWidth_data()
    {
        QTest::addColumn<QString>("how");

        QTest::newRow("cleared") << u"clear"_s;
        QTest::newRow("another query opened") << u"setText"_s;
        QTest::newRow("a recovered text") << u"setUnsavedText"_s;
    }

    void newTextDropsTheOldScrollWidth()
    {
        QFETCH(QString, how);

        SqlEditor editor;
        editor.resize(400, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A 300-character line is far wider than the 400-pixel editor, so a horizontal scroll bar
        // must appear.
        editor.setText(u"select "_s + QString(300, u'x') + u" from T"_s);
        editor.repaint();
        // QTRY_VERIFY keeps running events until the bar shows, since it may not show at once.
        QTRY_VERIFY(editor.horizontalScrollBar()->isVisible());
        QVERIFY(editor.horizontalScrollBar()->maximum() > 0);

        const QString shortText = u"select 1\r\nfrom T"_s;
        if (how == u"clear"_s)
            editor.clear();
        else if (how == u"setText"_s)
            editor.setText(shortText);
        else
            editor.setUnsavedText(shortText);
        editor.repaint();
        QCoreApplication::processEvents();
        // Maximum 0 means the old long line's width was dropped, not kept.
        QCOMPARE(editor.horizontalScrollBar()->maximum(), 0);
        QVERIFY(!editor.horizontalScrollBar()->isVisible());

        // It still grows with a long line typed afterwards.
        editor.append(QString(300, u'y'));
        editor.repaint();
        QTRY_VERIFY(editor.horizontalScrollBar()->isVisible());
    }

    // A NUL would end the editor's copy of the text where it stands; the rest would be lost
    // without a word.
    void pasteRefusesNul()
    {
        QFETCH(QString, pasted);
        SqlEditor editor;
        editor.setText(u"select * from T"_s);
        // Column 15 is just after T, the end of the only line.
        editor.setCursorPosition(0, 15);
        QGuiApplication::clipboard()->setText(pasted);
        const ui::MessageScript script;
        editor.paste();
        QTEST(editor.text(), "text");
        QFETCH(bool, refused);
        // script.shown() lists the messages raised during the paste; exactly one is expected when
        // refused, none otherwise.
        QCOMPARE(script.shown().size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(script.shown().first().text, u"O texto SQL contém caracteres inválidos (código 0)."_s);
    }

    // Typed keys, then the list as shown, then what choosing from it leaves. "|" in the text
    // before marks the caret; "^ " in the keys is Ctrl+Space, "v" the Down key.
    void completion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("chooseWith");
        QTest::addColumn<QString>("after");

        // An entry shows the name, two blanks, an em dash, two blanks, then the description.
        const QString clientes = u"CLIENTES  \u2014  Clientes da empresa"_s;
        QTest::newRow("a table while typing") << u"|"_s << u"select * from cl"_s << QStringList {clientes}
                                              << int(Qt::Key_Return) << u"select * from CLIENTES"_s;
        // aca matches Ação with accents set aside, and the name goes in quoted as the database has
        // it.
        QTest::newRow("accents aside, the name as the database has it")
            << u"|"_s << u"select * from aca"_s << QStringList {u"\"Ação\"  \u2014  Acções"_s}
            << int(Qt::Key_Enter) << u"select * from \"Ação\""_s;
        QTest::newRow("a column after its alias")
            << u"select | from CLIENTES c"_s << u"c.n"_s << QStringList {u"NOME  \u2014  Nome do cliente"_s}
            << int(Qt::Key_Return) << u"select c.NOME from CLIENTES c"_s;
        // Ctrl+Space with nothing typed lists both tables in order; Down moves to the second,
        // CLIENTES.
        QTest::newRow("Ctrl+Space, then the second")
            << u"select * from |"_s << u"^ v"_s << QStringList {u"\"Ação\"  \u2014  Acções"_s, clientes}
            << int(Qt::Key_Return) << u"select * from CLIENTES"_s;
        // A blank after cl closes the list; with no entries, no choosing key is pressed.
        QTest::newRow("a blank ends it")
            << u"|"_s << u"select * from cl "_s << QStringList {} << 0 << u"select * from cl "_s;
        QTest::newRow("Escape leaves the text") << u"|"_s << u"select * from cl"_s << QStringList {clientes}
                                                << int(Qt::Key_Escape) << u"select * from cl"_s;
    }

    void completion()
    {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QStringList, entries);
        QFETCH(int, chooseWith);
        QFETCH(QString, after);

        // A catalog built in memory: each relation is name, description, view flag, then columns
        // as name and description.
        auto catalog = std::make_shared<db::Catalog>();
        catalog->relations = {
            {u"Ação"_s, u"Acções"_s, false, {{u"Descrição"_s, QString()}}},
            {u"CLIENTES"_s,
             u"Clientes da empresa"_s,
             false,
             {{u"ID"_s, QString()}, {u"NOME"_s, u"Nome do cliente"_s}}},
        };
        SqlEditor editor;
        editor.resize(500, 300);
        editor.setCatalog(catalog);
        editor.show();
        // Active rather than only exposed, so the key clicks reach the editor.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        const qsizetype caret = before.indexOf(u'|');
        editor.setText(QString(before).remove(u'|'));
        // SCI_GOTOPOS takes a byte position; these before texts are ASCII, so the index of |
        // serves.
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // "^ " is two characters, so the blank after Ctrl+Space is skipped.
            if (keys.mid(i, 2) == u"^ "_s) {
                QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
                ++i;
            } else if (keys.at(i) == u'v' && editor.isListActive()) {
                QTest::keyClick(&editor, Qt::Key_Down);
            } else {
                QTest::keyClicks(&editor, keys.at(i));
            }
        }
        QCOMPARE(editor.completionEntries(), entries);
        // The list shows exactly when there are entries.
        QCOMPARE(editor.isListActive(), !entries.isEmpty());
        if (!entries.isEmpty()) {
            screenshot(editor, QString::fromLatin1(QTest::currentDataTag()));
            QTest::keyClick(&editor, Qt::Key(chooseWith));
        }
        QCOMPARE(editor.text(), after);
        QVERIFY(!editor.isListActive());
        // Once the lists let go are deleted, none is left on screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QListWidget *>(widget) || !widget->isVisible());
        // After choosing, the caret sits right after the insert: before " from CLIENTES c" when
        // that text follows, else at the end of the text.
        if (chooseWith != Qt::Key_Escape && !entries.isEmpty())
            QCOMPARE(editor.caretIndex(),
                     editor.text().indexOf(u" from CLIENTES c"_s) >= 0
                         ? editor.text().indexOf(u" from CLIENTES c"_s)
                         : editor.text().size());
    }
};

// Widgets need a QApplication, which QTEST_MAIN provides.
QTEST_MAIN(tst_SqlEditor)
#include "tst_SqlEditor.moc"
