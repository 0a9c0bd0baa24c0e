/*
 * Tests the about dialog TfrmAbout: its fade-in and fade-out, its link label, its fixed layout and
 * the modal Execute entry point. The fade tests call fadeTimerTimer directly so each step can be
 * counted. One test starts Xvfb and runs this same binary again with only fadeStepsUnderX on the
 * xcb platform. That child reads the opacity back from the X server through a separate connection.
 * Tests that replace a process-wide hook (setUrlOpener, ui::Fonts::load) set it back before they
 * return, so later tests are unaffected.
 */
#include "app/unAbout.h"

#include "base/Version.h"
#include "ui/Fonts.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

// Xlib defines macros that clash with Qt's names: included last, and those dropped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status

using namespace Qt::StringLiterals;

namespace {

// The three ways a user can dismiss the dialog; each must start the same fade-out instead of
// hiding the window.
enum class CloseBy { CloseRequest, OkButton, Escape };

// close() sends the close request directly, while the button click and Escape go through the
// dialog's own input handling.
void requestClose(TfrmAbout &about, CloseBy how)
{
    switch (how) {
    case CloseBy::CloseRequest:
        about.close();
        break;
    case CloseBy::OkButton:
        QTest::mouseClick(about.btnOk, Qt::LeftButton);
        break;
    case CloseBy::Escape:
        QTest::keyClick(&about, Qt::Key_Escape);
        break;
    }
}

// The window's _NET_WM_WINDOW_OPACITY as the X server holds it; empty when it has none.
std::optional<quint32> serverOpacity(Display *display, Atom property, unsigned long window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // Asks for one 32-bit CARDINAL item without deleting the property; a failed call or an absent
    // property leaves data null and yields empty.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data)
            != Success
        || !data)
        return std::nullopt;
    // Xlib allocated data whenever it is non-null, so it is freed on every later return, including
    // the format mismatch below.
    const auto freeData = qScopeGuard([data] { XFree(data); });
    if (format != 32 || count != 1)
        return std::nullopt;
    // Xlib hands back format-32 items as C longs in memory, so the value is read through unsigned
    // long and then narrowed.
    return quint32(*reinterpret_cast<unsigned long *>(data));
}

bool isUnderlinedIn(const QLabel *label, const QColor &color)
{
    // Both the underline and the text colour must match, so a hover state that changed only one of
    // them fails.
    return label->font().underline() && label->palette().color(QPalette::WindowText) == color;
}

} // namespace

// Registers CloseBy with the meta-type system so it can be a column type in closeFadesOut_data and
// be read back with QFETCH.
Q_DECLARE_METATYPE(CloseBy)

class tst_TfrmAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fadeInStepsToOpaque()
    {
        TfrmAbout about;
        QCOMPARE(about.AlphaBlendValue(), 0);
        QVERIFY(about.fadeTimer->isActive());
        QCOMPARE(about.fadeTimer->interval(), 20);
        // Each tick adds 3 to the alpha, so after 85 ticks it is 3 × 85 = 255, yet the timer is
        // still running.
        for (int tick = 1; tick <= 85; ++tick) {
            about.fadeTimerTimer();
            QCOMPARE(about.AlphaBlendValue(), 3 * tick);
        }
        QVERIFY(about.fadeTimer->isActive());
        // The 86th tick keeps 255 and stops the timer, so a whole fade-in takes 86 ticks of 20 ms.
        about.fadeTimerTimer();
        QCOMPARE(about.AlphaBlendValue(), 255);
        QVERIFY(!about.fadeTimer->isActive());
        // windowOpacity is a fraction from 0 to 1; scaled back by 255 it must agree with the alpha
        // value.
        QCOMPARE(qRound(about.windowOpacity() * 255), 255);
    }

    // The fade is made of timer ticks alone; each step must reach the display server when it
    // is made, not at the next input event. Runs this test's fadeStepsUnderX under Xvfb.
    void fadeReachesTheDisplay()
    {
        QProcess server;
        // With -displayfd 1, Xvfb picks a free display number and writes it to its standard
        // output, so no fixed display is needed; TCP listening is turned off.
        server.start(
            u"Xvfb"_s,
            {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s});
        if (!server.waitForStarted())
            QSKIP("No X server: Xvfb cannot be started");
        const auto stopServer = qScopeGuard([&server] {
            server.terminate();
            server.waitForFinished();
        });
        // Waits up to 10 s for the number to arrive, or for Xvfb to exit early; in that case the
        // line read below is empty and the test is skipped.
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 10000);
        const QByteArray display = server.readLine().trimmed();
        if (display.isEmpty())
            QSKIP("No X server: Xvfb did not start");

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // The number comes without a colon, so one is prepended to form the DISPLAY value.
        environment.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this test binary again with only fadeStepsUnderX selected, so that function runs in
        // a process whose Qt talks to the new X server.
        child.start(QCoreApplication::applicationFilePath(), {u"fadeStepsUnderX"_s});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The child would also exit with 0 if it skipped, so its output must show that the
        // function actually passed.
        QVERIFY2(output.contains("PASS   : tst_TfrmAbout::fadeStepsUnderX()"), output.constData());
    }

    void fadeStepsUnderX()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("Needs an X server: fadeReachesTheDisplay runs it under one");
        // A connection of its own sees what reached the server, as the compositor would.
        Display *probe = XOpenDisplay(nullptr);
        QVERIFY(probe);
        const auto closeProbe = qScopeGuard([probe] { XCloseDisplay(probe); });
        const Atom property = XInternAtom(probe, "_NET_WM_WINDOW_OPACITY", False);

        TfrmAbout about;
        about.show();
        // winId makes sure a native window exists and gives its X id for the probe connection.
        const unsigned long window = about.winId();
        QList<quint32> seen;
        QTimer sampler;
        // Sampling every 25 ms against 20 ms fade steps misses some steps, but it still sees many
        // distinct values as long as each step reaches the server when it is made.
        sampler.setInterval(25);
        connect(&sampler, &QTimer::timeout, this, [&] {
            const std::optional<quint32> value = serverOpacity(probe, property, window);
            // Only changes are recorded, so seen holds the distinct opacities in the order the
            // server held them.
            if (value && (seen.isEmpty() || seen.last() != *value))
                seen.append(*value);
        });
        sampler.start();
        QTRY_VERIFY_WITH_TIMEOUT(!about.fadeTimer->isActive(), 10000);
        sampler.stop();

        QList<quint32> between;
        for (const quint32 value : seen) {
            // The end points, fully transparent and fully opaque, are dropped; only intermediate
            // values prove that steps reached the server during the fade.
            if (value > 0 && value < 0xffffffffu)
                between.append(value);
        }
        // At least ten intermediate values, in nondecreasing order, show the fade advancing on the
        // server instead of jumping at the end.
        QVERIFY2(between.size() >= 10, qPrintable(u"opacities seen: %1"_s.arg(between.size())));
        QVERIFY(std::is_sorted(between.cbegin(), between.cend()));
    }

    void closeFadesOut_data()
    {
        QTest::addColumn<int>("fadeInTicks");
        QTest::addColumn<CloseBy>("how");

        // 86 ticks leaves the fade-in finished, 10 ticks leaves it at alpha 30, and 0 ticks closes
        // right after opening.
        QTest::newRow("standing, close request") << 86 << CloseBy::CloseRequest;
        QTest::newRow("standing, OK button") << 86 << CloseBy::OkButton;
        QTest::newRow("standing, Escape") << 86 << CloseBy::Escape;
        QTest::newRow("still fading in") << 10 << CloseBy::CloseRequest;
        QTest::newRow("just opened") << 0 << CloseBy::OkButton;
    }

    void closeFadesOut()
    {
        QFETCH(int, fadeInTicks);
        QFETCH(CloseBy, how);

        TfrmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        for (int tick = 0; tick < fadeInTicks; ++tick)
            about.fadeTimerTimer();

        requestClose(about, how);
        QVERIFY(about.isVisible());
        QVERIFY(about.isFadingOut());
        // Whatever alpha the fade-in had reached, a close request keeps the window visible, starts
        // the fade-out and sets the alpha to 255 first.
        QCOMPARE(about.AlphaBlendValue(), 255);
        QVERIFY(about.fadeTimer->isActive());

        // Each tick subtracts 5, so after 51 ticks the alpha is 255 − 5 × 51 = 0 and the window
        // still shows; the 52nd tick hides it and stops the timer.
        for (int tick = 1; tick <= 51; ++tick) {
            about.fadeTimerTimer();
            QCOMPARE(about.AlphaBlendValue(), 255 - 5 * tick);
            QVERIFY(about.isVisible());
        }
        about.fadeTimerTimer();
        QVERIFY(!about.isVisible());
        QVERIFY(!about.fadeTimer->isActive());
    }

    void secondCloseDuringFadeOutClosesAtOnce()
    {
        TfrmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        about.close();
        for (int tick = 0; tick < 5; ++tick)
            about.fadeTimerTimer();
        // Five fade-out ticks from 255 give 255 − 5 × 5 = 230.
        QCOMPARE(about.AlphaBlendValue(), 230);
        // A close request made while the dialog is already fading out is accepted and hides the
        // window at once.
        QVERIFY(about.close());
        QVERIFY(!about.isVisible());
    }

    void linkLabel()
    {
        QUrl opened;
        // Replaces the opener that the click uses, so the test only records the address; the empty
        // opener set after the click clears it again for later tests.
        TfrmAbout::setUrlOpener([&opened](const QUrl &url) { opened = url; });
        TfrmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));

        const QColor navy(0, 0, 128);
        QVERIFY(isUnderlinedIn(about.Label3, Qt::black));
        // Enter and Leave are sent straight to the label, so the test does not depend on moving a
        // real pointer.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(about.Label3, &enter);
        QVERIFY(isUnderlinedIn(about.Label3, navy));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(about.Label3, &leave);
        QVERIFY(!about.Label3->font().underline());
        QCOMPARE(about.Label3->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(about.Label3->cursor().shape(), Qt::ArrowCursor);

        QTest::mouseClick(about.Label3, Qt::LeftButton);
        TfrmAbout::setUrlOpener({});
        QCOMPARE(opened, QUrl(u"http://www.vlq2.pt/explorador"_s));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");

        // Positions are relative to Panel1, which layout checks is each label's parent.
        QTest::newRow("Label1") << u"Label1"_s << QPoint(12, 64)
                                << u"VLQ2 - Software de Gestão e Facturação"_s << true;
        QTest::newRow("Label2") << u"Label2"_s << QPoint(12, 182) << u"Para mais informações consulte"_s
                                << false;
        QTest::newRow("lVersao") << u"lVersao"_s << QPoint(12, 16) << vlq2::versionLabelText() << false;
    }

    void layout()
    {
        QFETCH(QString, component);
        QFETCH(QPoint, position);
        QFETCH(QString, text);
        QFETCH(bool, bold);

        TfrmAbout about;
        const QMap<QString, QLabel *> labels {{u"Label1"_s, about.Label1},
                                              {u"Label2"_s, about.Label2},
                                              {u"Label3"_s, about.Label3},
                                              {u"lVersao"_s, about.lVersao}};
        QLabel *label = labels.value(component);
        QCOMPARE(label->parentWidget(), about.Panel1);
        QCOMPARE(label->pos(), position);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().bold(), bold);
        // The label must be at least as wide as its text needs, so nothing is clipped in the fonts
        // at hand.
        QVERIFY(label->width() >= label->sizeHint().width());
    }

    // The address stands at its designed place, or further right when the sentence before it
    // is wider in the fonts at hand; never closer than a space's width to the sentence.
    void linkFollowsTheSentence_data()
    {
        QTest::addColumn<bool>("withTahoma");

        QTest::newRow("Wine's Tahoma") << true;
        QTest::newRow("DejaVu Sans in its place") << false;
    }

    void linkFollowsTheSentence()
    {
        QFETCH(bool, withTahoma);

        // The empty folder gives the font loader nothing to load, so the dialog is built with the
        // fonts the system has.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // The guard reloads the fonts with default arguments on every exit, failed comparisons
        // included.
        const auto restoreFonts = qScopeGuard([] { ui::Fonts::load(); });
        ui::Fonts::load(withTahoma ? ui::Fonts::defaultFolder() : empty.path());
        TfrmAbout about;
        QCOMPARE(about.Label3->parentWidget(), about.Panel1);
        QCOMPARE(about.Label3->text(), u"www.vlq2.pt/explorador"_s);
        QVERIFY(!about.Label3->font().bold());
        QCOMPARE(about.Label3->y(), 182);
        QVERIFY(about.Label3->width() >= about.Label3->sizeHint().width());

        const QFontMetrics metrics = about.Label2->fontMetrics();
        // The sentence ends at Label2's x plus the width of its text in Label2's own font.
        const int sentenceEnd = about.Label2->x() + metrics.horizontalAdvance(about.Label2->text());
        const int space = metrics.horizontalAdvance(u' ');
        QVERIFY2(about.Label3->x() >= sentenceEnd + space,
                 qPrintable(
                     u"sentence ends at %1, address starts at %2"_s.arg(sentenceEnd).arg(about.Label3->x())));
        // For example, Label2 at x 12 with a 140-px sentence and a 4-px space gives 156, so the
        // address stays at 166; a 160-px sentence gives 176, and the address moves there.
        QCOMPARE(about.Label3->x(), std::max(166, sentenceEnd + space));
    }

    void formAndButtons()
    {
        TfrmAbout about;
        QCOMPARE(about.windowTitle(), u"Acerca de VLQ2"_s);
        QCOMPARE(about.size(), QSize(481, 261));
        // Equal minimum and maximum sizes keep the form from being resized.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        // Panel1 fills the top 221 pixels and Panel3 the remaining 40 of the 261-pixel height.
        QCOMPARE(about.Panel3->geometry(), QRect(0, 221, 481, 40));
        QCOMPARE(about.Panel1->geometry(), QRect(0, 0, 481, 221));
        QCOMPARE(about.btnOk->geometry(), QRect(375, 8, 95, 25));
        QCOMPARE(about.btnOk->text(), u"OK"_s);
        QVERIFY(about.lVersao->text().startsWith(u"VLQ2 - Explorador de dados v"_s));
        QVERIFY(!about.lVersao->isEnabled());
        QCOMPARE(about.lVersao->font().pixelSize(), 9);
        QCOMPARE(about.font().pointSize(), 8);
    }

    void executeShowsModallyAndReleases()
    {
        QPointer<TfrmAbout> shown;
        int openingAlpha = -1;
        // The zero-delay timer fires only once Execute's modal loop is running, so
        // activeModalWidget is the dialog that Execute created.
        QTimer::singleShot(0, this, [&] {
            shown = qobject_cast<TfrmAbout *>(QApplication::activeModalWidget());
            QVERIFY(shown);
            openingAlpha = shown->AlphaBlendValue();
            shown->close(); // starts the fade-out
            shown->close(); // closes at once
        });
        TfrmAbout::Execute();
        // The alpha read on opening shows that the fade-in starts from fully transparent.
        QCOMPARE(openingAlpha, 0);
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        // The dialog outlives Execute and is only scheduled for deletion; delivering deferred
        // deletes destroys it, and the QPointer sees that as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull());
    }
};

QTEST_MAIN(tst_TfrmAbout)
#include "tst_TfrmAbout.moc"
