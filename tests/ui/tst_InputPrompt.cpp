/*
 * Drives ui::InputPrompt::ask through a real modal dialog. whenShown queues a zero-delay timer
 * that finds the active modal QDialog, reads its title and labels, types into its line edit and
 * closes it by a button or by Enter. ask returns the typed text cut to the maximum length, or an
 * empty optional when the user cancels.
 */
#include "ui/InputPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The text prompt as the user meets it.
class tst_InputPrompt : public QObject
{
    Q_OBJECT

    // Plays the user in the next prompt shown.
    static void whenShown(const std::function<void(QDialog *)> &interact)
    {
        // The timer fires once ask's modal loop has started. If the interaction left the dialog
        // open, done(-1) closes it so ask returns and the test cannot hang.
        QTimer::singleShot(0, [interact] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            interact(dialog);
            if (dialog->isVisible())
                dialog->done(-1);
        });
    }

    // Matches the whole button text, so "OK" must carry no '&' shortcut; returns null when no
    // button has that text.
    static QPushButton *button(QDialog *dialog, const QString &text)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button"); // empty: Enter in the edit box
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::newRow("OK") << u"Vendas à ordem"_s << u"OK"_s << 100 << std::optional(u"Vendas à ordem"_s);
        // OK on an empty edit still gives an answer, an empty string inside the optional, unlike
        // Cancel, which gives no value at all.
        QTest::newRow("OK with nothing typed") << QString() << u"OK"_s << 100 << std::optional(QString());
        QTest::newRow("Enter") << u"Stock"_s << QString() << 100 << std::optional(u"Stock"_s);
        QTest::newRow("Cancel") << u"Stock"_s << u"Cancel"_s << 100 << std::optional<QString>();
        // With maxLength 5 the edit keeps the first five of the nine typed characters, so
        // "123456789" becomes "12345".
        QTest::newRow("no more than the longest")
            << u"123456789"_s << u"OK"_s << 5 << std::optional(u"12345"_s);
    }

    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(int, maxLength);
        QFETCH(std::optional<QString>, expected);

        QString caption;
        QStringList labels;
        whenShown([&](QDialog *dialog) {
            caption = dialog->windowTitle();
            for (QLabel *label : dialog->findChildren<QLabel *>())
                labels.append(label->text());
            // The two buttons keep the platform's English texts.
            QVERIFY(this->button(dialog, u"OK"_s));
            QVERIFY(this->button(dialog, u"Cancel"_s));
            auto *edit = dialog->findChild<QLineEdit *>();
            // The edit starts empty because ask is given an empty default text below.
            QCOMPARE(edit->text(), QString());
            edit->insert(typed);
            if (button.isEmpty())
                QTest::keyClick(edit, Qt::Key_Return);
            else
                this->button(dialog, button)->click();
        });
        const std::optional<QString> answer = ui::InputPrompt::ask(
            u"Criar novo registo SQL"_s, u"Indique a descrição:"_s, QString(), maxLength);
        QCOMPARE(answer, expected);
        QCOMPARE(caption, u"Criar novo registo SQL"_s);
        QCOMPARE(labels, QStringList {u"Indique a descrição:"_s});
    }
};

QTEST_MAIN(tst_InputPrompt)
#include "tst_InputPrompt.moc"
