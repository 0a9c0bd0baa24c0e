#pragma once

#include <QObject>

#include <memory>

namespace db {

class Connection;

// A transaction on one connection (read committed, record version, wait), started on demand.
class Transaction : public QObject
{
    Q_OBJECT
public:
    explicit Transaction(Connection *connection, QObject *parent = nullptr);
    ~Transaction() override; // rolls back when active

    Connection *connection() const;
    void start(); // no-op when active
    // A read-only transaction is refused every write by the server, and, being read committed,
    // holds back no other transaction's garbage however long it stays open. Takes effect at
    // the next start.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // commit() and rollback() close the datasets reading through this transaction (their
    // blobs are read through it); commitRetaining() keeps them open.
    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const;
    void setActive(bool active); // false rolls back

    void *handle(); // a pointer to the isc_tr_handle, for the layer's own classes
    void forget(); // drops the handle without a call, after the attachment is gone
    // Rolls back and ignores a failure (the attachment may be gone); closes the datasets
    // that read through this transaction. Never throws.
    void rollbackQuietly();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
