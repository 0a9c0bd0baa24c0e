/*
 * Checks that the main window takes its size, position and maximized flag from an INI file when
 * built, writes them back when closed, and how the location of that file is chosen. initTestCase
 * points every TfrmMain at a file in a temporary folder, and init deletes that file before each
 * test so each starts from nothing or from what it writes itself. stored reads one value back from
 * the frmMain section. The round trip builds a window, closes it in one of three states, then
 * builds a second window from what the first one wrote.
 */
#include "support/Files.h"
#include "workspace/unMain.h"

#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// How the first window is left before closing in windowStateRoundTrip; each value takes a
// different path through the checks after the close.
enum class Closing { Normal, Maximized, Minimized };

} // namespace

// Registers Closing as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(Closing)

// The main window's size and position kept between runs, and where that file lives.
class tst_MainWindowState : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the INI file inside m_folder, set once in initTestCase and shared by every test.
    QString m_stateFile;

    int stored(const QString &name) const
    {
        // -1 comes back for a missing or unreadable key, so a test can tell "not written" from any
        // value the window stores.
        return vlq2::IniFile(m_stateFile).readInteger(u"frmMain"_s, name, -1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_stateFile = m_folder.filePath(u"vlq2.ini"_s);
        // Must come before any TfrmMain is built, because a new window already has the file's
        // bounds (windowStateRoundTrip checks them right after construction).
        TfrmMain::setWindowStateFile(m_stateFile);
    }

    // QFile::remove returns false when there is no file, which the test ignores.
    void init() { QFile::remove(m_stateFile); }

    void windowStateRoundTrip_data()
    {
        QTest::addColumn<Closing>("closing");
        // Expected WindowsState after the close: 0 for normal, 2 for maximized, and -1 for the
        // minimized case, whose file must stay as it was.
        QTest::addColumn<int>("windowsState");

        QTest::newRow("normal with bounds") << Closing::Normal << 0;
        QTest::newRow("maximized") << Closing::Maximized << 2;
        QTest::newRow("minimized writes nothing") << Closing::Minimized << -1;
    }

    void windowStateRoundTrip()
    {
        QFETCH(Closing, closing);
        QFETCH(int, windowsState);

        // A leading comment line and CRLF breaks let the test check that the writer keeps the
        // comment; Top and Left appear in the opposite order to pos()'s x and y.
        const QByteArray before
            = "; kept\r\n[frmMain]\r\nWindowsState=0\r\nTop=11\r\nLeft=12\r\nWidth=613\r\nHeight=414\r\n";
        QVERIFY(testsupport::writeFile(m_stateFile, before));
        {
            TfrmMain main;
            // Left=12 becomes x and Top=11 becomes y.
            QCOMPARE(main.pos(), QPoint(12, 11));
            QCOMPARE(main.size(), QSize(613, 414));
            switch (closing) {
            case Closing::Normal:
                main.show();
                main.move(40, 30);
                main.resize(700, 500);
                break;
            case Closing::Maximized:
                main.showMaximized();
                break;
            case Closing::Minimized:
                main.showMinimized();
                break;
            }
            // A minimized window may never be exposed, so only the other two cases must wait for
            // it.
            QVERIFY(QTest::qWaitForWindowExposed(&main) || closing == Closing::Minimized);
            QVERIFY(main.close());
        }

        if (closing == Closing::Minimized) {
            // Closing minimized must not rewrite the file: it is still byte for byte what was
            // written before.
            QCOMPARE(testsupport::readFile(m_stateFile), before);
            return;
        }
        QCOMPARE(stored(u"WindowsState"_s), windowsState);
        // The comment line above the section survives the rewrite.
        QVERIFY(testsupport::readFile(m_stateFile).startsWith("; kept"));

        TfrmMain next;
        if (closing == Closing::Maximized) {
            // The maximized flag is already set before show, so the second window opens maximized.
            QVERIFY(next.windowState() & Qt::WindowMaximized);
            next.show();
            QVERIFY(next.isMaximized());
            return;
        }
        // The bounds in the file are those set by move and resize, not the 12, 11, 613, 414 read
        // at start.
        QCOMPARE(QPoint(stored(u"Left"_s), stored(u"Top"_s)), QPoint(40, 30));
        QCOMPARE(QSize(stored(u"Width"_s), stored(u"Height"_s)), QSize(700, 500));
        QCOMPARE(next.windowState(), Qt::WindowNoState);
        QCOMPARE(next.pos(), QPoint(40, 30));
        QCOMPARE(next.size(), QSize(700, 500));
    }

    void missingValuesKeepTheDesign()
    {
        // Section and key names in other letter cases, and a Top that is not a number: the width
        // still applies, the height keeps 552 and y stays 0.
        QVERIFY(testsupport::writeFile(m_stateFile, "[FRMMAIN]\r\nwidth=900\r\nTop=x\r\n"));
        TfrmMain main;
        QCOMPARE(main.size(), QSize(900, 552));
        QCOMPARE(main.y(), 0);
    }

    void windowStateFileFor_data()
    {
        // Columns: program file name, whether its INI file already sits beside it, whether its
        // folder is writable, and whether the expected path is beside the program rather than in
        // the user folder.
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("besideProgram");

        // For vlq2 the file beside the program is used only when it already exists; other names go
        // beside the program whenever the folder is writable, and an unwritable folder sends even
        // an existing file to the user folder.
        QTest::newRow("portable install: vlq2.ini exists") << u"vlq2"_s << true << true << true;
        QTest::newRow("vlq2.ini missing: not created beside") << u"vlq2"_s << false << true << false;
        QTest::newRow("other program name") << u"explorador"_s << false << true << true;
        QTest::newRow("extension replaced") << u"explorador.bin"_s << false << true << true;
        QTest::newRow("folder not writable") << u"explorador"_s << true << false << false;
    }

    void windowStateFileFor()
    {
        QFETCH(QString, program);
        QFETCH(bool, fileExists);
        QFETCH(bool, writable);
        QFETCH(bool, besideProgram);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QDir(folder.path()).mkpath(u"bin"_s);
        const QString programFile = folder.filePath(u"bin/"_s + program);
        QVERIFY(testsupport::writeFile(programFile, "#!/bin/sh\n"));
        // completeBaseName drops only the last suffix: explorador.bin gives explorador.ini and
        // vlq2 gives vlq2.ini.
        const QString name = QFileInfo(programFile).completeBaseName() + u".ini"_s;
        if (fileExists)
            QVERIFY(testsupport::writeFile(folder.filePath(u"bin/"_s + name), "[frmMain]\r\n"));
        const QString binFolder = folder.filePath(u"bin"_s);
        if (!writable) {
            // Owner may read and search the folder but not write into it.
            QFile::setPermissions(binFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // Some users, such as root, pass permission checks regardless of the bits, so the case
            // cannot be tested for them.
            if (QFileInfo(binFolder).isWritable())
                QSKIP("this user may write into any folder");
        }
        const QString userFolder = folder.filePath(u"config"_s);

        const QString path = TfrmMain::windowStateFileFor(programFile, userFolder);
        // Write permission is restored before the comparison, so the temporary folder can still be
        // deleted when the comparison fails.
        QFile::setPermissions(binFolder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(path, QDir(besideProgram ? binFolder : userFolder).filePath(name));
    }
};

QTEST_MAIN(tst_MainWindowState)
#include "tst_MainWindowState.moc"
