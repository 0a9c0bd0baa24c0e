#pragma once

#include "db/Catalog.h"

#include <QObject>

#include <memory>

class QThread;

namespace db {
class Connection;
}

namespace session {

// Reads the database's catalog (db::Catalog) away from the interface thread, through an
// attachment of its own made with the login of the main connection: the main attachment is the
// interface thread's, which may run a query at the same moment, and a Firebird attachment must
// never serve two threads at once. One read at a time; a load asked for while one runs is made
// once that one ends, so that the newest names win.
class CatalogLoader : public QObject
{
    Q_OBJECT
public:
    explicit CatalogLoader(QObject *parent = nullptr);
    // Waits for a read under way.
    ~CatalogLoader() override;

    void load(const db::Connection &like);
    bool isLoading() const { return m_thread != nullptr; }

Q_SIGNALS:
    void loaded(std::shared_ptr<const db::Catalog> catalog);
    // The server's message, first line.
    void failed(const QString &message);

private:
    void start();
    void finished(std::shared_ptr<const db::Catalog> catalog, const QString &error);

    QThread *m_thread = nullptr;
    std::unique_ptr<db::Connection> m_pending; // the login of the next read
};

} // namespace session
