/*
 * Both entry points share runOnConnection, which runs the work under the progress window with the
 * connection's errors held. "Cancelar" calls the connection's cancelOperation. A database error
 * that reaches it is passed to the connection's raise on the interface thread.
 */
#include "session/QueryRunner.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/ProgressDialog.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace session {

using db::Connection;
using db::DatabaseError;
using db::Dataset;

namespace {

const QString Caption = u"A executar a consulta..."_s;

void runOnConnection(QWidget *parent, Dataset &dataset, const std::function<void(ui::Progress &)> &work)
{
    Connection *connection = dataset.connection();
    try {
        ui::runWithProgress(
            parent, Caption,
            [&](ui::Progress &progress) {
                const Connection::HeldErrors held;
                work(progress);
            },
            [connection] { return connection && connection->cancelOperation(); });
    } catch (const DatabaseError &error) {
        // A dataset without a connection has nothing to call raise on, so the error goes to the
        // caller unchanged.
        if (!connection)
            throw;
        connection->raise(error);
    }
}

} // namespace

void prepareInBackground(QWidget *parent, Dataset &dataset)
{
    runOnConnection(parent, dataset, [&](ui::Progress &progress) {
        dataset.prepare();
        // Nothing has run yet: a cancel asked for while preparing stops the query here.
        if (progress.isCancelled())
            throw DatabaseError::cancelled(u"isc_dsql_prepare"_s);
    });
}

void openInBackground(QWidget *parent, Dataset &dataset)
{
    runOnConnection(parent, dataset, [&](ui::Progress &progress) {
        dataset.fetchRows([&](int rows) { progress.setCount(rows); }, &progress.cancelledFlag());
    });
    // open runs after the server work has returned, on the interface thread, using the rows
    // fetched so far.
    dataset.open();
}

} // namespace session
