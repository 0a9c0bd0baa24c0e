/*
 * Checks the demo database made by testsupport::createDemoDatabase by reading it straight through
 * the Firebird C API instead of the application's database layer. Reader attaches with the
 * ISO8859_1 character set and one read-only, read-committed transaction; select returns rows as
 * raw bytes, and describe reports the types of the "?" markers and result columns without running
 * anything. The tests read the company list query taken from a Session, column types, the saved
 * queries in SQL01 and their parameter types, values stored in user and system tables, and the IDs
 * given to saved queries inserted through isql. The last test runs the product check on a
 * schema-only database and on a foreign one.
 */
#include "session/Session.h"
#include "support/DemoDatabase.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Row = QList<QByteArray>; // each value as the bytes the server sends; NULL is a null array

// One result column as describe reports it: name is the column's alias, length its sqllen in
// bytes.
struct Column
{
    QByteArray name;
    int type = 0; // SQL type code without the nullable bit
    int length = 0;
};

// Reads the database the way the explorer does, through fbclient with the character set
// ISO8859_1, so texts arrive as the bytes stored. One read-only transaction for the object's
// life; isql-fb cannot open the file while this exists, as the embedded engine holds it.
class Reader
{
public:
    explicit Reader(const QString &path)
    {
        // The DPB is a version byte followed by items, each a tag, a one-byte length and the
        // bytes, so each value must stay under 256 bytes.
        const QByteArray user = "SYSDBA";
        const QByteArray charset = "ISO8859_1";
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        dpb.append(char(isc_dpb_lc_ctype)).append(char(charset.size())).append(charset);
        const QByteArray file = path.toLocal8Bit();
        // A failed attach leaves m_db zero and starts no transaction; the server's message stays
        // in error().
        if (!check(isc_attach_database(m_status, 0, file.constData(), &m_db, short(dpb.size()),
                                       dpb.constData())))
            return;
        // TPB for a read-only transaction in read-committed mode with record versions.
        static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
        // One transaction over this one database, as the count of 1 says.
        check(isc_start_transaction(m_status, &m_tr, 1, &m_db, short(sizeof tpb), tpb));
    }
    // Rolls back, since nothing is written, and detaches, each only when its handle was set.
    ~Reader()
    {
        if (m_tr)
            isc_rollback_transaction(m_status, &m_tr);
        if (m_db)
            isc_detach_database(m_status, &m_db);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    QString error() const { return m_error; }

    // Returns nullopt on any failure, with the reason in error(); a NULL value is a null
    // QByteArray in the row.
    std::optional<QList<Row>> select(const QString &sql)
    {
        Statement statement(this, sql);
        if (!statement.prepared())
            return std::nullopt;
        XSQLDA *out = statement.outputs();
        // Each buffer has sqllen bytes plus a short, room for the length prefix of a VARYING
        // value, and each column's null indicator points into nulls.
        std::vector<std::vector<char>> buffers(out->sqld);
        std::vector<short> nulls(out->sqld);
        for (int i = 0; i < out->sqld; ++i) {
            buffers[i].resize(out->sqlvar[i].sqllen + sizeof(short));
            out->sqlvar[i].sqldata = buffers[i].data();
            out->sqlvar[i].sqlind = &nulls[i];
        }
        // No input descriptor is passed, so select can run only statements without "?" markers.
        if (!check(isc_dsql_execute(m_status, &m_tr, statement.handle(), SQL_DIALECT_V6, nullptr)))
            return std::nullopt;
        QList<Row> rows;
        ISC_STATUS fetched;
        // isc_dsql_fetch gives 0 for each row and 100 at the end of the set; any other code is an
        // error that goes through check.
        while ((fetched = isc_dsql_fetch(m_status, statement.handle(), SQL_DIALECT_V6, out)) == 0) {
            Row row;
            for (int i = 0; i < out->sqld; ++i) {
                // A negative indicator means NULL; valueOf sets m_error on a type it cannot read,
                // which aborts the whole select.
                const auto value = nulls[i] < 0 ? QByteArray() : valueOf(out->sqlvar[i]);
                if (!m_error.isEmpty())
                    return std::nullopt;
                row.append(value);
            }
            rows.append(row);
        }
        if (fetched != 100 && !check(fetched))
            return std::nullopt;
        return rows;
    }

    // Prepares without running: the types of the "?" markers and the result columns.
    bool describe(const QString &sql, QList<int> *inputTypes, QList<Column> *outputs)
    {
        Statement statement(this, sql);
        if (!statement.prepared())
            return false;
        // Starts with room for one input; when the server reports more (sqld > sqln) the
        // descriptor is rebuilt for all of them and described again, e.g. 4 markers give a second
        // call with sqln 4.
        std::vector<char> memory(XSQLDA_LENGTH(1));
        auto *in = reinterpret_cast<XSQLDA *>(memory.data());
        in->version = SQLDA_VERSION1;
        in->sqln = 1;
        if (!check(isc_dsql_describe_bind(m_status, statement.handle(), SQL_DIALECT_V6, in)))
            return false;
        if (in->sqld > in->sqln) {
            const int count = in->sqld;
            memory.assign(XSQLDA_LENGTH(count), 0);
            in = reinterpret_cast<XSQLDA *>(memory.data());
            in->version = SQLDA_VERSION1;
            in->sqln = short(count);
            if (!check(isc_dsql_describe_bind(m_status, statement.handle(), SQL_DIALECT_V6, in)))
                return false;
        }
        for (int i = 0; i < in->sqld; ++i)
            inputTypes->append(in->sqlvar[i].sqltype & ~1);
        // The output columns were already described by Statement, so no second call is needed for
        // them.
        const XSQLDA *out = statement.outputs();
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR &var = out->sqlvar[i];
            outputs->append({QByteArray(var.aliasname, var.aliasname_length), var.sqltype & ~1, var.sqllen});
        }
        return true;
    }

private:
    // A prepared statement with its result columns described; freed on every path.
    class Statement
    {
    public:
        // Allocates, then prepares with room for one column; if the statement has more, the
        // descriptor is enlarged and described again. prepared() is true only when every step
        // succeeded.
        Statement(Reader *reader, const QString &sql)
            : m_reader(reader)
        {
            if (!reader->check(isc_dsql_allocate_statement(reader->m_status, &reader->m_db, &m_handle)))
                return;
            setColumns(1);
            // The text goes as Latin-1 bytes, matching the ISO8859_1 character set the connection
            // was attached with.
            const QByteArray text = sql.toLatin1();
            if (!reader->check(isc_dsql_prepare(reader->m_status, &reader->m_tr, &m_handle, 0,
                                                text.constData(), SQL_DIALECT_V6, outputs())))
                return;
            if (outputs()->sqld > outputs()->sqln) {
                setColumns(outputs()->sqld);
                if (!reader->check(isc_dsql_describe(reader->m_status, &m_handle, SQL_DIALECT_V6, outputs())))
                    return;
            }
            m_prepared = true;
        }
        ~Statement()
        {
            // Any allocated handle is dropped, prepared or not.
            if (m_handle)
                isc_dsql_free_statement(m_reader->m_status, &m_handle, DSQL_drop);
        }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        bool prepared() const { return m_prepared; }
        isc_stmt_handle *handle() { return &m_handle; }
        // The pointer aims into m_columns, so it must be fetched again after setColumns
        // reallocates; the constructor calls outputs() afresh each time.
        XSQLDA *outputs() { return reinterpret_cast<XSQLDA *>(m_columns.data()); }

    private:
        void setColumns(int count)
        {
            // XSQLDA_LENGTH(count) bytes, zero-filled, then the header fields the API reads first.
            m_columns.assign(XSQLDA_LENGTH(count), 0);
            outputs()->version = SQLDA_VERSION1;
            outputs()->sqln = short(count);
        }

        Reader *m_reader;
        isc_stmt_handle m_handle = 0;
        std::vector<char> m_columns;
        bool m_prepared = false;
    };

    bool check(ISC_STATUS result)
    {
        // Success needs a zero result and a status vector not holding an error, which is marked by
        // status[0] == 1 with a nonzero status[1].
        if (!result && !(m_status[0] == 1 && m_status[1]))
            return true;
        char buffer[512];
        const ISC_STATUS *vector = m_status;
        // fb_interpret yields the status vector's messages one at a time; each becomes a line of
        // m_error, which is only added to, never cleared.
        while (fb_interpret(buffer, sizeof buffer, &vector))
            m_error += QString::fromLocal8Bit(buffer) + QLatin1Char('\n');
        return false;
    }

    QByteArray valueOf(XSQLVAR &var)
    {
        // Numbers come back as decimal text of the stored integer without applying sqlscale, so a
        // numeric value 8.75 at scale -2 reads "875". Types not listed, such as dates, set
        // m_error.
        switch (var.sqltype & ~1) {
        case SQL_TEXT:
            return QByteArray(var.sqldata, var.sqllen);
        case SQL_VARYING:
            // A VARYING value starts with a short holding its length, followed by that many bytes.
            return QByteArray(var.sqldata + sizeof(short), *reinterpret_cast<short *>(var.sqldata));
        case SQL_SHORT:
            return QByteArray::number(*reinterpret_cast<short *>(var.sqldata));
        case SQL_LONG:
            return QByteArray::number(*reinterpret_cast<ISC_LONG *>(var.sqldata));
        case SQL_INT64:
            return QByteArray::number(*reinterpret_cast<ISC_INT64 *>(var.sqldata));
        case SQL_BLOB:
            return blob(*reinterpret_cast<ISC_QUAD *>(var.sqldata));
        }
        m_error = QStringLiteral("column %1: type %2 is not read here").arg(var.aliasname).arg(var.sqltype);
        return {};
    }

    QByteArray blob(ISC_QUAD id)
    {
        isc_blob_handle handle = 0;
        // Read in pieces of up to 4096 bytes through the same database and transaction.
        if (!check(isc_open_blob2(m_status, &m_db, &m_tr, &handle, &id, 0, nullptr)))
            return {};
        QByteArray bytes;
        char segment[4096];
        unsigned short length = 0;
        ISC_STATUS result;
        // isc_get_segment returns 0 for a whole segment and sets isc_segment when a segment was
        // cut to fit the buffer; both are kept, and the loop stops at the blob's end or an error.
        while ((result = isc_get_segment(m_status, &handle, &length, sizeof segment, segment)) == 0
               || m_status[1] == isc_segment)
            bytes.append(segment, length);
        // Reaching the end of the blob is the normal stop; anything else is recorded through
        // check.
        if (m_status[1] != isc_segstr_eof)
            check(result);
        isc_close_blob(m_status, &handle);
        return bytes;
    }

    ISC_STATUS_ARRAY m_status = {};
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    QString m_error;
};

// The company list of the login, exactly as the explorer runs it.
QString firmasSql()
{
    const session::Session main;
    // The SQL comes from a default-built Session's dbFirmas, so any change to that query is what
    // these tests read.
    return main.dbFirmas.selectSql();
}

// Both selects take FIRMA as a "?" marker, so they are only described, never run through select.
const char productsSql[] = "select CODE, DESCONTINUADO, COMPRADO, VENDIDO, DESCRICAO from STK_0003 "
                           "where FIRMA=? order by CODE";
const char entitiesSql[] = "select CODE, CLI, FORN, NOME, ACTIVA from ENT_0001 where FIRMA=? order by CODE";

// The expected texts are written in UTF-8 here and turned into the ISO8859_1 bytes that Reader
// returns.
QByteArray latin1(const char *utf8)
{
    return QString::fromUtf8(utf8).toLatin1();
}

} // namespace

class tst_DemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void companies_data();
    void companies();
    void columns_data();
    void columns();
    void savedQueries_data();
    void savedQueries();
    void storedValues_data();
    void storedValues();
    void savedQueryIds_data();
    void savedQueryIds();
    void otherDatabases_data();
    void otherDatabases();

private:
    QTemporaryDir m_dir;
    QString m_demo;
    // The number of document lines asked of the demo; "document lines" in storedValues checks this
    // count.
    static constexpr int Lines = 300;
};

void tst_DemoDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // An empty path means the demo could not be made.
    m_demo = testsupport::createDemoDatabase(m_dir.path(), {Lines});
    QVERIFY(!m_demo.isEmpty());
}

void tst_DemoDatabase::companies_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("firma");
    QTest::addColumn<QByteArray>("local");
    QTest::addColumn<QByteArray>("nome");

    // Location descriptions: none, one, and an empty one.
    QTest::newRow("null description")
        << 0 << QByteArray("1") << QByteArray("1") << latin1("Mercearia e Garrafeira São João, Lda.");
    QTest::newRow("description") << 1 << QByteArray("1") << QByteArray("2")
                                 << latin1("Mercearia e Garrafeira São João, Lda. (Loja de Braga)");
    QTest::newRow("empty description")
        << 2 << QByteArray("2") << QByteArray("1") << latin1("Papelaria Açoriana, S.A.");
}

void tst_DemoDatabase::companies()
{
    QFETCH(int, row);
    QFETCH(QByteArray, firma);
    QFETCH(QByteArray, local);
    QFETCH(QByteArray, nome);

    Reader reader(m_demo);
    const auto rows = reader.select(firmasSql());
    QVERIFY2(rows, qPrintable(reader.error()));
    // Three rows in all; the first three columns are FIRMA, NOME and LOCAL, numbers as decimal
    // text.
    QCOMPARE(rows->size(), 3);
    QCOMPARE(rows->at(row).at(0), firma);
    QCOMPARE(rows->at(row).at(1), nome);
    QCOMPARE(rows->at(row).at(2), local);
}

void tst_DemoDatabase::columns_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");

    const QString firmas = firmasSql();
    // Lengths are sqllen bytes: 4 for SQL_LONG, and with the one-byte ISO8859_1 connection set the
    // varchar lengths equal their character counts.
    QTest::newRow("companies FIRMA") << firmas << QByteArray("FIRMA") << SQL_LONG << 4;
    QTest::newRow("companies NOME") << firmas << QByteArray("NOME") << SQL_VARYING << 63;
    QTest::newRow("companies LOCAL") << firmas << QByteArray("LOCAL") << SQL_LONG << 4;
    QTest::newRow("companies MORA_PAIS") << firmas << QByteArray("MORA_PAIS") << SQL_VARYING << 50;
    QTest::newRow("companies DESIGN_COMERCIAL")
        << firmas << QByteArray("DESIGN_COMERCIAL") << SQL_VARYING << 100;
    QTest::newRow("companies WEBSITE") << firmas << QByteArray("WEBSITE") << SQL_VARYING << 100;
    const QString products = QString::fromLatin1(productsSql);
    QTest::newRow("products CODE") << products << QByteArray("CODE") << SQL_VARYING << 20;
    QTest::newRow("products VENDIDO") << products << QByteArray("VENDIDO") << SQL_TEXT << 1;
    QTest::newRow("products DESCRICAO") << products << QByteArray("DESCRICAO") << SQL_VARYING << 60;
    const QString entities = QString::fromLatin1(entitiesSql);
    QTest::newRow("entities CODE") << entities << QByteArray("CODE") << SQL_LONG << 4;
    QTest::newRow("entities CLI") << entities << QByteArray("CLI") << SQL_TEXT << 1;
    QTest::newRow("entities NOME") << entities << QByteArray("NOME") << SQL_VARYING << 40;
}

void tst_DemoDatabase::columns()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, column);
    QFETCH(int, type);
    QFETCH(int, length);

    Reader reader(m_demo);
    QList<int> inputs;
    QList<Column> outputs;
    QVERIFY2(reader.describe(sql, &inputs, &outputs), qPrintable(reader.error()));
    // The column is found by its alias; the type was stored without the nullable bit.
    const auto found
        = std::find_if(outputs.cbegin(), outputs.cend(), [&](const Column &c) { return c.name == column; });
    QVERIFY(found != outputs.cend());
    QCOMPARE(found->type, type);
    QCOMPARE(found->length, length);
}

void tst_DemoDatabase::savedQueries_data()
{
    QTest::addColumn<QByteArray>("design");
    QTest::addColumn<QStringList>("parameters");

    const QString firma = QStringLiteral("FIRMA_ACTIVA");
    const QString local = QStringLiteral("LOCAL_ACTIVO");
    const QString from = QStringLiteral("DATA_INICIAL");
    const QString to = QStringLiteral("DATA_FINAL");
    QTest::newRow("per customer and month")
        << latin1("Vendas por cliente e mês") << QStringList {firma, local, from, to};
    QTest::newRow("customer") << latin1("Artigos vendidos a um cliente")
                              << QStringList {firma, QStringLiteral("LISTA_CLIENTES"), from, to};
    QTest::newRow("product") << latin1("Vendas mensais de um artigo")
                             << QStringList {firma, QStringLiteral("LISTA_ARTIGOS")};
    QTest::newRow("stock") << latin1("Existências por artigo") << QStringList {firma};
    QTest::newRow("documents") << latin1("Documentos emitidos no local")
                               << QStringList {firma, local, from, to};
}

void tst_DemoDatabase::savedQueries()
{
    QFETCH(QByteArray, design);
    QFETCH(QStringList, parameters);

    Reader reader(m_demo);
    // The design name is sent as Latin-1 text, so the accented bytes match what is stored.
    const auto rows = reader.select(
        QStringLiteral("select \"SQL\" from SQL01 where DESIGN = '%1'").arg(QString::fromLatin1(design)));
    QVERIFY2(rows, qPrintable(reader.error()));
    QCOMPARE(rows->size(), 1);
    const QString sql = QString::fromLatin1(rows->first().first());
    // The stored query text keeps CRLF line endings.
    QVERIFY(sql.contains(QLatin1String("\r\n")));

    // The explorer sends the parameters as "?" markers and asks the server for their types.
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList names;
    for (const auto &match : parameter.globalMatch(sql))
        names.append(match.captured(1));
    QCOMPARE(names, parameters);
    QList<int> types;
    QList<Column> outputs;
    // Replacing every ":NAME" with "?" keeps the markers in the same order as names, so
    // types.at(i) is the type of names.at(i).
    QVERIFY2(reader.describe(QString(sql).replace(parameter, QStringLiteral("?")), &types, &outputs),
             qPrintable(reader.error()));
    QCOMPARE(types.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The pickers appear for an entity list of the integer class and a product list of the
        // text class.
        const QString &name = names.at(i);
        // LISTA_ARTIGOS may be a VARYING or TEXT, DATA_ names must be dates, and every other name
        // must be one of the integer types.
        const QList<int> expected = name == QLatin1String("LISTA_ARTIGOS")
            ? QList<int> {SQL_VARYING, SQL_TEXT}
            : name.startsWith(QLatin1String("DATA_")) ? QList<int> {SQL_TYPE_DATE}
                                                      : QList<int> {SQL_LONG, SQL_SHORT, SQL_INT64};
        QVERIFY2(expected.contains(types.at(i)), qPrintable(name));
    }
}

void tst_DemoDatabase::storedValues_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("value");

    // Each query must give exactly one row, whose first value is compared as bytes; numbers come
    // as decimal text.
    QTest::newRow("schema version") << QStringLiteral("select gen_id(DATABASE_VERSION, 0) from RDB$DATABASE")
                                    << QByteArray("1");
    QTest::newRow("active user") << QStringLiteral("select ACTIVEUSER from sup_0002 where LOGNAME='ADMIN'")
                                 << QByteArray("T");
    QTest::newRow("inactive user") << QStringLiteral("select ACTIVEUSER from sup_0002 where LOGNAME='ANTIGO'")
                                   << QByteArray("F");
    // Only the length of the stored password is checked.
    QTest::newRow("stored password form")
        << QStringLiteral("select char_length(PASS) from sup_0002 where LOGNAME='ADMIN'") << QByteArray("22");
    QTest::newRow("user name with accents")
        << QStringLiteral("select NOME from sup_0002 where LOGNAME='ANTIGO'") << latin1("António Gonçalves");
    QTest::newRow("table description")
        << QStringLiteral("select RDB$DESCRIPTION from RDB$RELATIONS where RDB$RELATION_NAME='STK_0004'")
        << latin1("Existências por armazém");
    // coalesce turns a missing description into 'none', which select can read, since NULL would
    // come back as a null array.
    QTest::newRow("table without description") << QStringLiteral(
        "select coalesce(RDB$DESCRIPTION, 'none') from RDB$RELATIONS where RDB$RELATION_NAME='SQL01'")
                                               << QByteArray("none");
    QTest::newRow("column without description")
        << QStringLiteral("select coalesce(RDB$DESCRIPTION, 'none') from RDB$RELATION_FIELDS "
                          "where RDB$RELATION_NAME='DOC_LINHAS' and RDB$FIELD_NAME='UNIDADE'")
        << QByteArray("none");
    QTest::newRow("document lines") << QStringLiteral("select count(*) from DOC_LINHAS")
                                    << QByteArray::number(Lines);
    // No document line refers to a product code missing for its own company.
    QTest::newRow("lines of unknown products")
        << QStringLiteral("select count(*) from DOC_LINHAS l where not exists "
                          "(select 1 from STK_0003 a where a.FIRMA = l.FIRMA and a.CODE = l.ARTIGO)")
        << QByteArray("0");
    // The explorer lists user tables without views and columns without computed ones.
    QTest::newRow("views") << QStringLiteral(
        "select count(*) from RDB$RELATIONS where RDB$VIEW_BLR is not null "
        "and RDB$SYSTEM_FLAG = 0")
                           << QByteArray("2");
    // Two computed columns across STK_0003 and DOC_LINHAS together.
    QTest::newRow("computed columns")
        << QStringLiteral("select count(*) from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                          "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where f.RDB$COMPUTED_SOURCE is not null "
                          "and r.RDB$RELATION_NAME in ('STK_0003', 'DOC_LINHAS')")
        << QByteArray("2");
}

void tst_DemoDatabase::storedValues()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, value);

    Reader reader(m_demo);
    const auto rows = reader.select(sql);
    QVERIFY2(rows, qPrintable(reader.error()));
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().first(), value);
}

void tst_DemoDatabase::savedQueryIds_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("design");

    QTest::newRow("ID 0") << QStringLiteral("insert into SQL01 (ID, DESIGN) values (0, '%1');")
                          << QStringLiteral("Novo relatório de cobranças");
    QTest::newRow("no ID") << QStringLiteral("insert into SQL01 (DESIGN) values ('%1');")
                           << QStringLiteral("Consulta à ordem");
}

void tst_DemoDatabase::savedQueryIds()
{
    QFETCH(QString, insert);
    QFETCH(QString, design);

    const QString maxId = QStringLiteral("select max(ID) from SQL01");
    QByteArray before;
    {
        Reader reader(m_demo);
        const auto rows = reader.select(maxId);
        QVERIFY2(rows, qPrintable(reader.error()));
        before = rows->first().first();
    }
    // Written through isql with UTF-8, read back as ISO8859_1 bytes.
    QVERIFY(testsupport::runIsql(m_demo, insert.arg(design)));

    Reader reader(m_demo);
    // The new row must be the only one above the previous maximum, both when inserted with ID 0
    // and when the ID is left out.
    const auto rows = reader.select(QStringLiteral("select ID, DESIGN from SQL01 where ID > %1 order by ID")
                                        .arg(QString::fromLatin1(before)));
    QVERIFY2(rows, qPrintable(reader.error()));
    QCOMPARE(rows->size(), 1);
    // The design was written as UTF-8 text and must come back as its Latin-1 bytes.
    QCOMPARE(rows->first().at(1), design.toLatin1());
}

void tst_DemoDatabase::otherDatabases_data()
{
    QTest::addColumn<bool>("product");

    QTest::newRow("schema only") << true;
    QTest::newRow("foreign") << false;
}

void tst_DemoDatabase::otherDatabases()
{
    QFETCH(bool, product);

    QTemporaryDir dir;
    // One database with the product schema but no data, and one without that schema.
    const QString path = product ? testsupport::createEmptyProductDatabase(dir.path())
                                 : testsupport::createForeignDatabase(dir.path());
    QVERIFY(!path.isEmpty());
    Reader reader(path);
    // The explorer's own check for a product database.
    auto rows = reader.select(
        QStringLiteral("select count(*) from rdb$relations where upper(rdb$relation_name)='SUP_0001' "));
    QVERIFY2(rows, qPrintable(reader.error()));
    // SUP_0001 exists only in the product database.
    QCOMPARE(rows->first().first(), product ? QByteArray("1") : QByteArray("0"));
    if (product) {
        rows = reader.select(
            QStringLiteral("select (select count(*) from SUP_0010), gen_id(DATABASE_VERSION, 0) "
                           "from RDB$DATABASE"));
        QVERIFY2(rows, qPrintable(reader.error()));
        // The product database's SUP_0010 is empty and its schema version reads 1.
        QCOMPARE(rows->first(), (Row {"0", "1"}));
    }
}

QTEST_GUILESS_MAIN(tst_DemoDatabase)
#include "tst_DemoDatabase.moc"
