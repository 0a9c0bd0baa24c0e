/*
 * Runs a dataset's prepare and its row fetch inside ui::runWithProgress, whose cancel asks the
 * dataset's connection to stop its current operation. Both go through runOnConnection, which hands
 * a database error raised during the work to the connection's raise when there is a connection.
 * openInBackground fetches with a running row count and opens the dataset only after the progress
 * dialog's work is done.
 */
#include "workspace/QueryRunner.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/ProgressDialog.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString Caption = u"A executar a consulta..."_s;

void runOnConnection(QWidget *parent, db::Dataset &dataset, const std::function<void(ui::Progress &)> &work)
{
    db::Connection *connection = dataset.connection();
    try {
        ui::runWithProgress(
            parent, Caption,
            [&](ui::Progress &progress) {
                const db::Connection::HeldErrors held;
                work(progress);
            },
            [connection] { return connection && connection->cancelOperation(); });
    } catch (const db::DatabaseError &error) {
        // Without a connection the error goes up unchanged; with one, the connection's raise is
        // given it to deal with.
        if (!connection)
            throw;
        connection->raise(error);
    }
}

} // namespace

void prepareInBackground(QWidget *parent, db::Dataset &dataset)
{
    runOnConnection(parent, dataset, [&](ui::Progress &progress) {
        dataset.prepare();
        // Nothing has run yet: a cancel asked for while preparing stops the query here.
        if (progress.isCancelled())
            throw db::DatabaseError::cancelled(u"isc_dsql_prepare"_s);
    });
}

void openInBackground(QWidget *parent, db::Dataset &dataset)
{
    runOnConnection(parent, dataset, [&](ui::Progress &progress) {
        // Each batch's row count is shown in the dialog, and the fetch reads the dialog's cancel
        // flag itself.
        dataset.fetchRows([&](int rows) { progress.setCount(rows); }, &progress.cancelledFlag());
    });
    // The open runs outside the progress dialog, after the fetch has returned.
    dataset.open();
}
