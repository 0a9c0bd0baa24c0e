/*
 * Checks ui::FileDialog from two sides. platformFilter turns the "Description|patterns" filter
 * text into Qt's filter form, joined by ";;". save and open show a real QFileDialog, which a
 * zero-delay timer drives once the modal loop is running. The timer's lambda reads what the dialog
 * proposes, points it at a temporary folder, types a name and accepts, so the returned path can be
 * compared. While a ui::FileDialogScript is in scope, it answers in place of the dialog and
 * records each request.
 */
#include "ui/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The file dialogs as the platform shows them, given filters in the "Description|patterns" form.
class tst_FileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs the "|" separated input with the Qt filter it must become. For example,
    // "Texto|*.csv;*.txt" gives "Texto (*.csv *.txt)": the patterns are appended in brackets with
    // ';' turned into spaces. The first row expects a description already holding its patterns to
    // be left as it is.
    void platformFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");

        QTest::newRow("patterns in the description")
            << u"Consulta VLQ (*.vlq)|*.vlq"_s << u"Consulta VLQ (*.vlq)"_s;
        QTest::newRow("description alone") << u"Consultas|*.vlq"_s << u"Consultas (*.vlq)"_s;
        QTest::newRow("two filters") << u"Consulta VLQ (*.vlq)|*.vlq|Todos|*.*"_s
                                     << u"Consulta VLQ (*.vlq);;Todos (*.*)"_s;
        QTest::newRow("several patterns") << u"Texto|*.csv;*.txt"_s << u"Texto (*.csv *.txt)"_s;
    }

    void platformFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(ui::FileDialog::platformFilter(filter), expected);
    }

    // The save dialog proposes the name, replaces a file without asking and adds the default
    // extension; the open dialog takes the name of a file that does not exist.
    void platformDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("save, extension added") << true << u"vendas"_s << u"vendas.vlq"_s;
        QTest::newRow("save over an existing file") << true << u"existente.vlq"_s << u"existente.vlq"_s;
        QTest::newRow("open a missing file") << false << u"nenhum.vlq"_s << u"nenhum.vlq"_s;
    }

    void platformDialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // existente.vlq exists before every row, so the row that saves over it shows the dialog
        // accepting the name with no overwrite question, as checked further down.
        QTemporaryDir folder;
        QFile existing(folder.filePath(u"existente.vlq"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        QString proposed;
        QStringList filters;
        bool confirmsOverwrite = true;
        // A zero-delay single-shot fires only after save or open has entered the dialog's modal
        // event loop, so activeModalWidget is the file dialog by then. selectedFiles is read
        // before setDirectory and selectFile change it, so proposed holds the name the program
        // suggested.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            proposed = dialog->selectedFiles().value(0);
            filters = dialog->nameFilters();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->setDirectory(folder.path());
            dialog->selectFile(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // The default suffix adds ".vlq" to a typed "vendas", giving vendas.vlq inside the
        // temporary folder.
        const QString chosen = save
            ? ui::FileDialog::save(u"Sem título.vlq"_s, u"Consulta VLQ (*.vlq)|*.vlq"_s, u"*.vlq"_s)
            : ui::FileDialog::open(u"Consulta VLQ (*.vlq)|*.vlq"_s, u"*.vlq"_s);
        QCOMPARE(chosen, folder.filePath(expected));
        // Both dialogs must show exactly one converted filter and have DontConfirmOverwrite set.
        QCOMPARE(filters, QStringList {u"Consulta VLQ (*.vlq)"_s});
        QVERIFY(!confirmsOverwrite);
        if (save)
            QCOMPARE(QFileInfo(proposed).fileName(), u"Sem título.vlq"_s);
    }

    void scriptAnswers()
    {
        // The script answers the first dialog with /tmp/a.vlq. With its answers used up, the
        // second dialog, an open, returns an empty string. Both requests are recorded in order,
        // with whether they saved and the name proposed.
        ui::FileDialogScript script({u"/tmp/a.vlq"_s});
        QCOMPARE(ui::FileDialog::save(u"x.vlq"_s, u"F|*.vlq"_s, u"*.vlq"_s), u"/tmp/a.vlq"_s);
        QCOMPARE(ui::FileDialog::open(u"F|*.vlq"_s, u"*.vlq"_s), QString());
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(script.shown()[0].save);
        QCOMPARE(script.shown()[0].proposedName, u"x.vlq"_s);
        QVERIFY(!script.shown()[1].save);
    }
};

QTEST_MAIN(tst_FileDialog)
#include "tst_FileDialog.moc"
