#include "ui/Fonts.h"

#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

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
        const QString folder = withTahomaFiles ? ui::Fonts::defaultFolder() : empty.path();
        QCOMPARE(ui::Fonts::load(folder), family);

        const QFont font = ui::Fonts::window();
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(font.pointSize(), 8);
        QFont bold = font;
        bold.setBold(true);
        QCOMPARE(QFontInfo(bold).family(), family);
        QCOMPARE(ui::Fonts::windowPixels(9).pixelSize(), 9);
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
