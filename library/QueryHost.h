#pragma once

#include "library/QueryFile.h"

#include <QBuffer>
#include <QString>

namespace library {

// The window that holds the current query, as opening and saving queries (from the library in
// the database or from files) reads and writes it: the query's state, its editor and the
// arrangement of its results grid.
class QueryHost
{
public:
    virtual ~QueryHost();

    // The current query.
    qint64 QueryId = 0; // ID of its row of SQL01; 0 for none or for a query read from a file
    QString QueryName;
    QBuffer LayoutStream; // the grid layout saved with it; empty for none
    QString LayoutFile; // the query file LayoutStream was read from; empty for none
    QString ParamsText; // the parameter values of the last execution

    // The editor's lines joined by line breaks ('\n'), and the break they are saved with.
    virtual QString queryText() const = 0;
    virtual LineBreak queryLineBreak() const = 0;
    // Puts an opened query's lines in the editor and marks it as not modified.
    virtual void loadQueryText(const QString &text) = 0;
    // The results grid's arrangement as layout bytes, filter and totals included.
    virtual QByteArray currentLayout() const = 0;
    // "VLQ2 - Explorador de dados [QueryName]".
    virtual void UpdateCaption() = 0;

    // Empties LayoutStream, fills it with these bytes and rewinds it; fromFile names the query
    // file they were read from.
    void setLayoutBytes(const QByteArray &bytes, const QString &fromFile = {});
};

} // namespace library
