#pragma once

class QWidget;

namespace db {
class Dataset;
}

namespace session {

// The server's part of opening a dataset (the main window's query, a picker's list), away from the interface
// thread: the window keeps painting, shows its progress window after a moment, and "Cancelar" stops the work.
// Nothing else touches the connection meanwhile: the progress window is modal, and until it shows the user's
// input waits. A database error (a lost connection, a cancelled execution among them) goes through the
// connection's raise() here, on the interface thread, exactly as one raised here would: the lost-connection
// question, then the error or the silent abort.

// Prepares the dataset's statement.
void prepareInBackground(QWidget *parent, db::Dataset &dataset);
// Executes it and fetches the rows, then opens the dataset on them. "Cancelar" during the
// execution cancels it on the server (an ErrorKind::Cancelled error); during the fetch it stops
// the fetch, and the dataset opens on the rows so far, marked incomplete.
void openInBackground(QWidget *parent, db::Dataset &dataset);

} // namespace session
