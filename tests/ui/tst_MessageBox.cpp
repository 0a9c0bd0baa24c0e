/*
 * Checks ui::MessageBox's error, information and question calls in two ways. Against a real
 * QMessageBox, a zero-delay timer records the box's caption, text, icon and button texts, then
 * presses a button or Escape. Against ui::MessageScript, questions are answered from a list and
 * every box is recorded. Scripts nest: once the inner one is destroyed, the outer one receives the
 * next boxes.
 */
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using ui::MessageKind;

// Registered so MessageKind can serve as a QTest data column.
Q_DECLARE_METATYPE(ui::MessageKind)

class tst_MessageBox : public QObject
{
    Q_OBJECT

private:
    // What the timer saw on the box, kept outside it so the checks can run after the box has
    // closed.
    struct SeenBox
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
    };

    // Answers the next modal box by pressing the button with this text (or Escape when empty)
    // and remembers what the box showed.
    void answerNextBox(SeenBox &seen, const QString &button)
    {
        // seen is captured by reference, so it must outlive the box; realBox keeps it on its stack
        // until show returns. A button text that matches no button leaves the box open.
        QTimer::singleShot(0, this, [&seen, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton *b : box->buttons())
                seen.buttons << b->text();
            if (button.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button)
                    b->click();
            }
        });
    }

    // Maps each kind to its call. Error and information have no answer and count as true; question
    // returns the user's choice.
    static bool show(MessageKind kind, const QString &text, const QString &caption)
    {
        switch (kind) {
        case MessageKind::Error:
            ui::MessageBox::error(text, caption);
            return true;
        case MessageKind::Information:
            ui::MessageBox::information(text, caption);
            return true;
        case MessageKind::Question:
            return ui::MessageBox::question(text, caption);
        }
        // Reached only for a value outside the three enumerators.
        return false;
    }

private Q_SLOTS:
    void realBox_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("answer");

        const QStringList ok {u"OK"_s};
        // Questions show Sim and Não in that order; the other two kinds show a single OK.
        const QStringList yesNo {u"Sim"_s, u"Não"_s};
        QTest::newRow("error") << MessageKind::Error << u"OK"_s << QMessageBox::Critical << ok << true;
        QTest::newRow("information") << MessageKind::Information << u"OK"_s << QMessageBox::Information << ok
                                     << true;
        QTest::newRow("question answered Sim")
            << MessageKind::Question << u"Sim"_s << QMessageBox::Question << yesNo << true;
        QTest::newRow("question answered Não")
            << MessageKind::Question << u"Não"_s << QMessageBox::Question << yesNo << false;
        // Escape on a question counts as Não and gives false.
        QTest::newRow("question escaped")
            << MessageKind::Question << QString() << QMessageBox::Question << yesNo << false;
    }

    void realBox()
    {
        QFETCH(MessageKind, kind);
        QFETCH(QString, press);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QStringList, buttons);
        QFETCH(bool, answer);

        SeenBox seen;
        answerNextBox(seen, press);
        // The text uses \r line breaks, and the box must show them as \n: "alterado.\r\r" appears
        // as "alterado.\n\n".
        const bool result = show(kind, u"O comando SQL da consulta foi alterado.\r\rTem a certeza?"_s,
                                 u"Confirma perder as alterações"_s);
        QCOMPARE(seen.caption, u"Confirma perder as alterações"_s);
        QCOMPARE(seen.text, u"O comando SQL da consulta foi alterado.\n\nTem a certeza?"_s);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(result, answer);
    }

    void scriptRecordsAndAnswers()
    {
        // The answers true and false go to the first two questions in turn; the third finds the
        // list used up and gets false. Error and information use no answer but are still recorded,
        // making five entries. The recorded text keeps its \r, unlike the real box.
        ui::MessageScript script({true, false});
        ui::MessageBox::error(u"Falhou\r"_s, u"Erro"_s);
        QVERIFY(ui::MessageBox::question(u"Primeira?"_s, u"P"_s));
        ui::MessageBox::information(u"Info"_s, u"I"_s);
        QVERIFY(!ui::MessageBox::question(u"Segunda?"_s, u"P"_s));
        QVERIFY(!ui::MessageBox::question(u"Sem resposta?"_s, u"P"_s));

        const QList<ui::ShownMessage> &shown = script.shown();
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown[0].kind, MessageKind::Error);
        QCOMPARE(shown[0].text, u"Falhou\r"_s);
        QCOMPARE(shown[0].caption, u"Erro"_s);
        QCOMPARE(shown[2].kind, MessageKind::Information);
        QCOMPARE(shown[4].text, u"Sem resposta?"_s);
    }

    void nestedScriptRestoresOuter()
    {
        // outer has no answers. The question inside goes only to inner; once inner is gone, outer
        // records just the error box.
        ui::MessageScript outer;
        {
            ui::MessageScript inner({true});
            QVERIFY(ui::MessageBox::question(u"Dentro"_s, u"P"_s));
            QCOMPARE(inner.shown().size(), 1);
        }
        ui::MessageBox::error(u"Fora"_s, u"E"_s);
        QCOMPARE(outer.shown().size(), 1);
        QCOMPARE(outer.shown().first().text, u"Fora"_s);
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_MessageBox.moc"
