/*
 * Builds a six-row source with six columns, sets it under a grid view that carries the explorer's
 * results-view object name, and shows the grid at 700×300; the helpers then read the header's
 * geometry and captions and the cells through the view's model. A test creates one per run and
 * waits for the window to be exposed before it uses `view` or `header()`.
 */
#pragma once

#include "grid/Grid.h"
#include "grid/GridView.h"

#include "grid/TableSource.h"

#include <QHeaderView>
#include <QtTest>

#include <memory>

// A shown grid over a few customers, with a column of every kind the header treats apart:
// numbers, texts, a text blob and a binary blob.
struct SmallGrid
{
    // These are logical column indices in the order the constructor adds the columns, so Balance
    // is 5; keep them in step with the addColumn calls.
    enum Columns { Id, Name, City, Notes, Photo, Balance };

    // `grid` owns the widget; `view` points into it and is valid only while `grid` lives.
    std::unique_ptr<grid::Grid> grid;
    grid::GridView *view = nullptr;

    SmallGrid()
    {
        using namespace Qt::StringLiterals;
        using grid::ColumnType;
        auto source = std::make_shared<TableSource>();
        source->addColumn(u"ID"_s, ColumnType::Integer)
            .addColumn(u"NOME"_s, ColumnType::Text)
            .addColumn(u"CIDADE"_s, ColumnType::Text)
            .addColumn(u"NOTAS"_s, ColumnType::TextBlob)
            .addColumn(u"FOTO"_s, ColumnType::BinaryBlob)
            .addColumn(u"SALDO"_s, ColumnType::Integer, 2);
        // The rows hold NULLs in NOTAS, FOTO and SALDO, negative and zero balances, and names that
        // differ in case and accents; Porto repeats three times and Évora twice.
        source
            ->addRow({qlonglong(1), u"Carla"_s, u"Porto"_s, u"cliente antiga"_s, QVariant(), qlonglong(1050)})
            .addRow({qlonglong(2), u"ana"_s, u"Évora"_s, QVariant(), QVariant(), qlonglong(-300)})
            .addRow({qlonglong(3), u"Bruno"_s, u"Porto"_s, QVariant(), QVariant(), QVariant()})
            .addRow({qlonglong(4), u"Álvaro"_s, u"Aveiro"_s, QVariant(), QVariant(), qlonglong(0)})
            .addRow({qlonglong(5), u"Beatriz"_s, u"Évora"_s, QVariant(), QVariant(), qlonglong(99999)})
            .addRow({qlonglong(6), u"Anabela"_s, u"Porto"_s, QVariant(), QVariant(), qlonglong(25)});
        grid = std::make_unique<grid::Grid>();
        grid->resize(700, 300);
        view = grid->tableView();
        view->setObjectName(u"gridResultsDBTableView1"_s);
        view->setDataSource(source);
        view->createColumnsFromSource();
        grid->show();
    }

    QHeaderView *header() const { return view->horizontalHeader(); }

    // The point is in header coordinates, and sectionViewportPosition follows moves and scrolling;
    // for example, a section at 100 with width 80 gives x 140.
    QPoint sectionCentre(int logical) const
    {
        return QPoint(header()->sectionViewportPosition(logical) + header()->sectionSize(logical) / 2,
                      header()->height() / 2);
    }

    // The captions of the shown columns, left to right.
    QStringList shownCaptions() const
    {
        QStringList captions;
        // Walking visual positions and mapping each to its logical index gives screen order after
        // sections are moved, and hidden sections are skipped.
        for (int visual = 0; visual < header()->count(); ++visual) {
            const int logical = header()->logicalIndex(visual);
            if (!header()->isSectionHidden(logical))
                captions << view->model()->headerData(logical, Qt::Horizontal).toString();
        }
        return captions;
    }

    // A column's values top to bottom.
    QStringList values(int logical) const
    {
        QStringList shown;
        // The rows come in the order the model gives them, each as its display text.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown << view->model()->index(row, logical).data().toString();
        return shown;
    }
};
