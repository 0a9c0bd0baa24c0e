#include <QtTest>
class tst_ExportGrid : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(tst_ExportGrid)
#include "tst_ExportGrid.moc"
