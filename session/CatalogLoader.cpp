/*
 * Runs one catalog read at a time on its own QThread. load stores a copy of the login and starts a
 * thread only when none is running. The thread opens its own connection, reads the catalog and
 * queues finished back to this object's thread with either the catalog or the error text. finished
 * deletes the thread and starts again if a newer login was stored meanwhile, so that only the last
 * load's result is signalled.
 */
#include "session/CatalogLoader.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <QThread>

namespace session {

CatalogLoader::CatalogLoader(QObject *parent)
    : QObject(parent)
{ }

CatalogLoader::~CatalogLoader()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void CatalogLoader::load(const db::Connection &like)
{
    // A load made while a read runs replaces any login still waiting, so at most one further read
    // follows.
    m_pending = std::make_unique<db::Connection>();
    like.copyLoginTo(*m_pending);
    if (!m_thread)
        start();
}

void CatalogLoader::start()
{
    // The connection object moves to the thread whole: it is made, used and ended there.
    std::shared_ptr<db::Connection> login(m_pending.release());
    m_thread = QThread::create([this, login] {
        std::shared_ptr<const db::Catalog> catalog;
        QString error;
        try {
            db::Connection::HeldErrors held;
            db::Connection connection;
            login->copyLoginTo(connection);
            connection.open();
            catalog = std::make_shared<const db::Catalog>(db::Catalog::read(connection));
            connection.close();
        } catch (const db::DatabaseError &failure) {
            error = failure.message().section(u'\n', 0, 0);
        } catch (const std::exception &failure) {
            error = QString::fromLocal8Bit(failure.what());
        }
        QMetaObject::invokeMethod(
            this, [this, catalog, error] { finished(catalog, error); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void CatalogLoader::finished(std::shared_ptr<const db::Catalog> catalog, const QString &error)
{
    // The thread body posts this call as its last step, so wait returns once that body ends.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_pending) {
        // A newer load was asked for meanwhile: its names replace these.
        start();
        return;
    }
    if (catalog)
        Q_EMIT loaded(catalog);
    else
        Q_EMIT failed(error);
}

} // namespace session
