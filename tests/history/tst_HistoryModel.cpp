/*
 * Checks the table model that shows recorded query runs and filters them by a search text. Each
 * test fills a fresh model from the three fixed runs through setEntries and watches it with
 * QAbstractItemModelTester, which fails the test on any inconsistent row count or change signal.
 * cells reads display, header and tooltip values; search types each search text one letter at a
 * time and compares the statements left in view.
 */
#include "history/HistoryModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every run shares one timestamp and a 1250 ms duration, so those cells can be compared with fixed
// text; only rows, error, parameters and statement vary.
history::HistoryEntry entry(const QString &sql, qint64 rows, const QString &error = {},
                            const QString &params = {})
{
    history::HistoryEntry entry;
    entry.ranAt = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
    entry.durationMs = 1250;
    entry.rows = rows;
    entry.error = error;
    entry.params = params;
    entry.sql = sql;
    return entry;
}

// The first statement has CRLF breaks and an accented word, the second upper-case accents plus
// parameters, the third failed with rows -1 and an error text.
const QList<history::HistoryEntry> Runs {
    entry(u"select NOME\r\nfrom CLIENTES\r\nwhere LOCALIDADE = 'Évora'"_s, 12),
    entry(u"select * from ARTIGOS where DESCRICAO like '%AÇÃO%'"_s, 0, {}, u"(Artigo: VIN003)"_s),
    entry(u"select X from ARTIGOS"_s, -1, u"Column unknown X"_s),
};

// Walks the rows in view order, so comparing with the expected list also checks that filtering
// keeps the original order.
QStringList shownStatements(const history::HistoryModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.entryAt(row).sql);
    return shown;
}

} // namespace

class tst_HistoryModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cells()
    {
        history::HistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries(Runs);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 5);
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.data(model.index(row, column), role);
        };
        QCOMPARE(model.headerData(history::HistoryModel::When, Qt::Horizontal).toString(), u"Data"_s);
        QCOMPARE(cell(0, history::HistoryModel::When).toString(), u"31-12-2026 23:59:58"_s);
        // 1250 ms is shown in seconds with a decimal comma: 1,25 s.
        QCOMPARE(cell(0, history::HistoryModel::Duration).toString(), u"1,25 s"_s);
        QCOMPARE(cell(0, history::HistoryModel::Result).toString(), u"12 registo(s)"_s);
        // A failed run shows its error text in the Result column instead of a row count.
        QCOMPARE(cell(2, history::HistoryModel::Result).toString(), u"Column unknown X"_s);
        QCOMPARE(cell(1, history::HistoryModel::Parameters).toString(), u"(Artigo: VIN003)"_s);
        // One line in the cell, the whole statement in its tip.
        QCOMPARE(cell(0, history::HistoryModel::Statement).toString(),
                 u"select NOME from CLIENTES where LOCALIDADE = 'Évora'"_s);
        QCOMPARE(cell(0, history::HistoryModel::Statement, Qt::ToolTipRole).toString(), Runs.at(0).sql);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("empty: all") << QString()
                                    << QStringList {Runs.at(0).sql, Runs.at(1).sql, Runs.at(2).sql};
        QTest::newRow("letter case aside") << u"artigos"_s << QStringList {Runs.at(1).sql, Runs.at(2).sql};
        QTest::newRow("accents aside, both ways") << u"evora"_s << QStringList {Runs.at(0).sql};
        QTest::newRow("accent typed, none stored") << u"ação"_s << QStringList {Runs.at(1).sql};
        // "x" is found only in the third statement and "artigos" in the second and third, so only
        // the third holds both words.
        QTest::newRow("every word, in any order") << u"x artigos"_s << QStringList {Runs.at(2).sql};
        QTest::newRow("in the parameters") << u"vin003"_s << QStringList {Runs.at(1).sql};
        QTest::newRow("in the error") << u"unknown"_s << QStringList {Runs.at(2).sql};
        QTest::newRow("nothing") << u"fornecedores"_s << QStringList {};
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);

        history::HistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries(Runs);
        // Typed one letter at a time, as the search box hands it over.
        for (qsizetype length = 1; length <= search.size(); ++length)
            model.setSearch(search.left(length));
        QCOMPARE(shownStatements(model), shown);
        // An empty search must drop the filter, whatever was typed before.
        model.setSearch(QString());
        QCOMPARE(model.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_HistoryModel)
#include "tst_HistoryModel.moc"
