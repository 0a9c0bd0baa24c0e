/*
 * Checks the error boundary in ui. guarded runs work and returns true only if it finishes, and
 * each exception becomes at most one error box. base::abort shows nothing. A base::Error shows its
 * own caption or the application title. std::bad_alloc shows a fixed memory text, and other std
 * exceptions show what(). guard wraps a callable for a signal connection, and guardedOr returns a
 * fallback instead of the result when the work throws.
 */
#include "base/Error.h"
#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Needed so std::function values can be QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::function<void()>)

class tst_ErrorBoundary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatTheUserIsShown_data()
    {
        QTest::addColumn<std::function<void()>>("work");
        QTest::addColumn<bool>("ranToItsEnd");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");

        const QString title = u"VLQ2 - Explorador de dados"_s;
        // An empty text means no message is expected; the test derives the expected message count
        // from it.
        QTest::newRow("done") << std::function<void()>([] {}) << true << QString() << QString();
        QTest::newRow("silent abort")
            << std::function<void()>([] { base::abort(); }) << false << QString() << QString();
        QTest::newRow("user error with its caption")
            << std::function<void()>([] { throw base::Error(u"Ficheiro estragado."_s, u"Abrir"_s); }) << false
            << u"Abrir"_s << u"Ficheiro estragado."_s;
        // A base::Error made without a caption is shown under the application title.
        QTest::newRow("user error under the title")
            << std::function<void()>([] { throw base::Error(u"Valor inválido"_s); }) << false << title
            << u"Valor inválido"_s;
        QTest::newRow("out of memory")
            << std::function<void()>([] { throw std::bad_alloc(); }) << false << title
            << u"Não há memória suficiente para concluir a operação. Feche outros resultados ou programas e "
               u"tente novamente."_s;
        QTest::newRow("other error") << std::function<void()>([] {
            throw std::runtime_error("falha interna");
        }) << false << title << u"falha interna"_s;
    }

    void whatTheUserIsShown()
    {
        QFETCH(std::function<void()>, work);
        QFETCH(bool, ranToItsEnd);
        QFETCH(QString, caption);
        QFETCH(QString, text);

        const ui::MessageScript script;
        QCOMPARE(ui::guarded(work), ranToItsEnd);
        QCOMPARE(script.shown().size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty()) {
            QCOMPARE(script.shown().first().kind, ui::MessageKind::Error);
            QCOMPARE(script.shown().first().caption, caption);
            QCOMPARE(script.shown().first().text, text);
        }
    }

    // A guarded slot takes as many of the signal's arguments as it wants, and a failing one
    // leaves the signal's other receivers to run.
    void slotsTakeTheirArguments()
    {
        const ui::MessageScript script;
        QPushButton button;
        button.setCheckable(true);
        bool checkedSeen = false;
        int plainCalls = 0;
        int laterReceivers = 0;
        // Each receiver uses the button as context and runs in connection order, so the third one
        // shows whether the throwing second stopped the signal.
        QObject::connect(&button, &QPushButton::toggled, &button,
                         ui::guard([&](bool checked) { checkedSeen = checked; }));
        // This lambda takes none of toggled's bool. guard adapts it and turns its base::Error into
        // the one message counted below.
        QObject::connect(&button, &QPushButton::toggled, &button, ui::guard([&] {
            ++plainCalls;
            throw base::Error(u"Não foi possível."_s);
        }));
        QObject::connect(&button, &QPushButton::toggled, &button, [&] { ++laterReceivers; });
        button.toggle();
        QVERIFY(checkedSeen);
        QCOMPARE(plainCalls, 1);
        QCOMPARE(laterReceivers, 1);
        QCOMPARE(script.shown().size(), 1);
        // guardedOr gives the work's result, or the fallback 7 when it throws; bad_alloc in the
        // next line yields 7.
        QCOMPARE(ui::guardedOr(7, [] { return 3; }), 3);
        QCOMPARE(ui::guardedOr(7, []() -> int { throw std::bad_alloc(); }), 7);
    }
};

QTEST_MAIN(tst_ErrorBoundary)
#include "tst_ErrorBoundary.moc"
