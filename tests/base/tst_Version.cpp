/*
 * Checks the version text helpers. A data-driven test passes four parts to vlq2::formatFileVersion
 * and compares the dotted string it returns. A second test ties GetFileVersionText and
 * vlq2::versionLabelText to the VLQ2_PROJECT_VERSION macro that the build defines, so the label
 * always carries the stamped version.
 */
#include "base/Version.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_Version : public QObject
{
    Q_OBJECT

private slots:
    void formatFileVersion_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("expected");
        QTest::newRow("current build") << 1 << 0 << 0 << 15 << u"1.0.0.15"_s;
        QTest::newRow("no padding") << 2 << 10 << 0 << 7 << u"2.10.0.7"_s;
        QTest::newRow("all zero") << 0 << 0 << 0 << 0 << u"0.0.0.0"_s;
        // 65535 is the largest quint16, so this row shows that no part is cut short or wrapped at
        // the top of its range.
        QTest::newRow("largest parts") << 65535 << 65535 << 65535 << 65535 << u"65535.65535.65535.65535"_s;
    }
    void formatFileVersion()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(int, build);
        QFETCH(QString, expected);
        // Each int is narrowed to quint16 before the call. Every row stays within 0..65535, so the
        // cast never changes a value.
        QCOMPARE(vlq2::formatFileVersion(quint16(major), quint16(minor), quint16(patch), quint16(build)),
                 expected);
    }

    // The build stamps the project's four-part version.
    void stampedVersion()
    {
        QCOMPARE(GetFileVersionText(), QStringLiteral(VLQ2_PROJECT_VERSION));
        QCOMPARE(vlq2::versionLabelText(),
                 u"VLQ2 - Explorador de dados v"_s + QStringLiteral(VLQ2_PROJECT_VERSION));
    }
};

QTEST_GUILESS_MAIN(tst_Version)
#include "tst_Version.moc"
