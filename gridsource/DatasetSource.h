#pragma once

#include "db/ResultView.h"
#include "grid/core/DataSource.h"

#include <QCache>

#include <memory>
#include <vector>

// The rows of an open dataset as the grid reads them, through the dataset's ResultView: no
// row is copied, and a text blob is read from the server only when its cell is shown. The
// source follows the dataset through closes and reopens (the only way a result's rows change
// under the grid); between a reopen and the grid's next column rebuild, reads beyond the
// current rows or fields read as NULL.
class DatasetSource : public grid::DataSource
{
public:
    explicit DatasetSource(db::Dataset *dataset);
    ~DatasetSource() override;

    int rowCount() const override;
    int columnCount() const override;
    grid::SourceColumn column(int col) const override;
    bool isNull(int row, int col) const override;
    qint64 int64(int row, int col) const override;
    double real(int row, int col) const override;
    QString text(int row, int col) const override;
    QDate date(int row, int col) const override;
    QTime time(int row, int col) const override;

    // Whole columns straight from the stored rows: texts come as the numbers of the dataset's
    // dictionary, each distinct text decoded once, instead of a decoded copy per cell. Text
    // blobs are read as cells, through the blob cache.
    void readColumn(int col, std::span<const int> rows, grid::ColumnValues &values) const override;
    void readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const override;

private:
    void describe();
    void readTexts(int col, std::span<const int> rows, grid::ColumnValues &values) const;

    db::ResultView m_rows;
    std::unique_ptr<QObject> m_context; // ends the connections to the dataset with the source
    std::vector<grid::SourceColumn> m_columns;
    // Text blobs lately shown: every repaint of the same rows would otherwise ask the server
    // again. Keyed by row and column, costed in characters.
    mutable QCache<quint64, QString> m_blobTexts;
};
