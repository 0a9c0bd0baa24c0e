/*
 * Checks the fonts that ui::Fonts hands out. load takes a folder of font files and returns the
 * family the window font will use, which is DejaVu Sans when the Tahoma files are absent. window,
 * windowPixels and editor then build fonts from what load found. The inkOf helper renders text on
 * white to measure how much darker bold is than regular.
 */
#include "ui/Fonts.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// How much black a text puts on white: the sum of its pixels' darkness.
qreal inkOf(const QFont &font, const QString &text)
{
    // The image is the text's advance plus 10 pixels on each side, and its height plus 5 above and
    // below, so no glyph is clipped. The baseline is drawn at 5 plus the ascent.
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 20, QFontMetrics(font).height() + 10,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 5 + QFontMetrics(font).ascent(), text);
    painter.end();
    qreal ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    }
    // Dividing by 255 counts ink in whole black pixels: each pixel adds from 0 for white up to 1
    // for black.
    return ink / 255;
}

} // namespace

class tst_Fonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowFont_data()
    {
        QTest::addColumn<bool>("withTahomaFiles");
        QTest::addColumn<QString>("family");

        QTest::newRow("Tahoma files missing") << false << u"DejaVu Sans"_s;
        QTest::newRow("Wine's Tahoma") << true << u"Tahoma"_s;
    }

    void windowFont()
    {
        QFETCH(bool, withTahomaFiles);
        QFETCH(QString, family);

        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // An empty temporary folder stands for missing Tahoma files. load runs before window,
        // since the family the window font reports depends on what load found.
        const QString folder = withTahomaFiles ? ui::Fonts::defaultFolder() : empty.path();
        QCOMPARE(ui::Fonts::load(folder), family);

        const QFont font = ui::Fonts::window();
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(font.pointSize(), 8);
        QFont bold = font;
        bold.setBold(true);
        QCOMPARE(QFontInfo(bold).family(), family);
        // windowPixels sets a pixel size rather than a point size: 9 in gives 9 out.
        QCOMPARE(ui::Fonts::windowPixels(9).pixelSize(), 9);
    }

    // Bold captions must stand out from the regular text beside them at the windows' size.
    void boldIsHeavier_data()
    {
        QTest::addColumn<bool>("withTahomaFiles");

        QTest::newRow("Tahoma files missing") << false;
        QTest::newRow("Wine's Tahoma") << true;
    }

    void boldIsHeavier()
    {
        QFETCH(bool, withTahomaFiles);

        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        ui::Fonts::load(withTahomaFiles ? ui::Fonts::defaultFolder() : empty.path());
        const QString text = u"Explorador de dados"_s;
        const QFont regular = ui::Fonts::window();
        QFont bold = regular;
        bold.setBold(true);
        // A ratio above 1.3 means bold lays down at least 30% more ink than regular at the same
        // size.
        const qreal ratio = inkOf(bold, text) / inkOf(regular, text);
        QVERIFY2(ratio > 1.3, qPrintable(u"bold has %1 times the ink of regular"_s.arg(ratio)));
    }

    void editorFont()
    {
        const QFont font = ui::Fonts::editor();
        QCOMPARE(QFontInfo(font).family(), u"Liberation Mono"_s);
        QCOMPARE(font.pointSize(), 10);
        QVERIFY(QFontInfo(font).fixedPitch());
    }
};

QTEST_MAIN(tst_Fonts)
#include "tst_Fonts.moc"
