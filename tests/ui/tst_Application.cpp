/*
 * Checks what ui::Application does when an exception leaves an event handler. The event loop goes
 * on, exactly one line is logged under vlq2.ui, and an error box is shown unless the error is
 * base::abort's silent one. The box's caption comes from setTitle. Logged lines are caught by
 * keepLog into a shared list, and the boxes shown are read back from ui::MessageScript.
 */
#include "base/Error.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Throws from its event handler, as a window's handler does when an operation fails.
class Thrower : public QObject
{
public:
    enum Kind { Silent, Runtime };
    Kind kind = Silent;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (kind == Silent)
            base::abort();
        throw std::runtime_error("Não foi possível ler a tabela SQL01");
    }
};

QStringList &logged()
{
    // Kept across test rows; each test clears it before installing keepLog.
    static QStringList lines;
    return lines;
}

void keepLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    logged().append(QString::fromUtf8(context.category) + u": "_s + message);
}

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errorsInHandlers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<ui::ShownMessage>>("expected");

        // Even a silent abort must leave one log line; only the message box is skipped.
        QTest::newRow("silent abort") << int(Thrower::Silent) << QList<ui::ShownMessage>();
        QTest::newRow("other error") << int(Thrower::Runtime)
                                     << QList<ui::ShownMessage> {{ui::MessageKind::Error,
                                                                  u"VLQ2 - Explorador de dados"_s,
                                                                  u"Não foi possível ler a tabela SQL01"_s}};
    }

    void errorsInHandlers()
    {
        QFETCH(int, kind);
        QFETCH(QList<ui::ShownMessage>, expected);

        logged().clear();
        // Every message logged while the events run goes to keepLog; the previous handler is put
        // back before any check.
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        ui::MessageScript script;
        Thrower thrower;
        thrower.kind = Thrower::Kind(kind);
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // The loop goes on after the error: the next queued call still runs.
        bool loopWentOn = false;
        // Posted after the throwing event, so processEvents reaches it only if dispatch went on
        // past the exception.
        QMetaObject::invokeMethod(
            this, [&loopWentOn] { loopWentOn = true; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);
        QVERIFY(loopWentOn);
        // A handler that let its error out is a fault of the program's, on record.
        QCOMPARE(logged().size(), 1);
        QVERIFY2(logged().first().startsWith(u"vlq2.ui: an exception of type"_s),
                 qPrintable(logged().first()));

        QCOMPARE(script.shown().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(script.shown()[i].kind, expected[i].kind);
            QCOMPARE(script.shown()[i].caption, expected[i].caption);
            QCOMPARE(script.shown()[i].text, expected[i].text);
        }
    }

    void errorBoxUsesTheSetTitle()
    {
        ui::MessageScript script;
        ui::Application::setTitle(u"Outro título"_s);
        ui::Application::showException(std::runtime_error("falha"));
        // Restored before the checks, so a failed comparison cannot leave the other title for
        // later tests.
        ui::Application::setTitle(u"VLQ2 - Explorador de dados"_s);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().caption, u"Outro título"_s);
    }
};

int main(int argc, char **argv)
{
    // A ui::Application is built here instead of by QTEST_MAIN, so the events these tests post are
    // delivered by it.
    ui::Application app(argc, argv);
    tst_Application test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Application.moc"
