#pragma once

#include "db/FbApi.h"

#include <QByteArray>
#include <QVariantList>

namespace db {

class Connection;
class Transaction;

namespace detail {

// One prepared statement with its described input and output. Values bound to the input
// travel in the type their variant has, and the server converts them to the parameter's
// type, so "12" goes into an integer parameter and 12 into a text one.
class Statement
{
public:
    Statement(Connection *connection, Transaction *transaction);
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void prepare(const QByteArray &sql);
    void unprepare();
    bool isPrepared() const { return m_handle.isValid(); }
    int type() const { return m_type; }

    fb::Sqlda &output() { return m_output; }
    const fb::Sqlda &output() const { return m_output; }
    int inputCount() const { return int(m_inputTypes.size()); }
    const XSQLVAR &inputDescription(int index) const { return m_inputTypes[index]; }

    // Binds the values in order (missing ones are NULL) and executes; a select then has its
    // cursor open for fetch().
    void execute(const QVariantList &values);
    bool fetch(); // false after the last row
    void closeCursor();

private:
    void bind(const QVariantList &values);
    // Throws ParameterError for a value the parameter's type cannot hold.
    void bindOne(int index, XSQLVAR &var, const XSQLVAR &described, const QVariant &value,
                 QByteArray &storage);
    isc_db_handle *db() const;
    isc_tr_handle *tr() const;

    Connection *m_connection;
    Transaction *m_transaction;
    fb::StatementHandle m_handle;
    fb::Sqlda m_output;
    fb::Sqlda m_input;
    std::vector<XSQLVAR> m_inputTypes;
    std::vector<QByteArray> m_inputData;
    std::vector<short> m_inputNulls;
    int m_type = 0;
    bool m_cursorOpen = false;
    bool m_singletonPending = false;
};

} // namespace detail
} // namespace db
