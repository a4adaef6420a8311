/*
 * Runs statements with bound text values over ODBC and returns each row as a map from field name
 * to text. Query calls RunQuery, which connects on demand and then prepares, binds, executes and
 * fetches on one statement handle. A failure on that handle drops the connection, and Query tries
 * once more if the connection had been open beforehand. Changed settings also drop the connection,
 * so the next query or Open uses the new ones; a fixed connection string makes such changes
 * irrelevant. All calls share one connection without a lock, so calls on the same object must not
 * overlap.
 */
#include "app/executor/line_database.h"

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

#include "app/shell/core/logger.h"

namespace {

// A value inside a connection string: braces keep ';', '=' and braces in it harmless.
// Plain values stay plain, since some drivers (PostgreSQL's) take braces literally
// outside the driver name.
std::string Braced(const std::string& value) {
    // The test for an empty value comes before front() and back(), which are undefined on an empty
    // string. A space at either end also asks for braces.
    const bool plain = value.find_first_of(";={}") == std::string::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        // A closing brace inside the value is doubled so that it doesn't end the quoting: a;b}c
        // becomes {a;b}}c}.
        if (c == '}') out += '}';
    }
    return out + "}";
}

// Reads the first diagnostic record only, as "state text", and gives an empty string when there is
// none. It must run before the handle is freed, since the records belong to the handle.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[8] = {};
    SQLCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length))) return {};
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

}  // namespace

// "ID" and "id" are equivalent under this order, so a record holds one entry for both. Only A to Z
// are folded, independent of the locale, and the comparison as unsigned bytes keeps the order the
// same whether char is signed or not.
bool TFieldNameLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

// Owns the ODBC handles. The environment is made once and kept, while the connection handle is
// made for each connection; outside Connect it is null whenever connected is false.
struct COdbcLineDatabase::TOdbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    ~TOdbc() {
        // The connection handle has to go first: ODBC refuses to free an environment that still
        // has one.
        Disconnect();
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    void Disconnect() {
        if (dbc == SQL_NULL_HDBC) return;
        // An open connection must be closed before its handle can be freed.
        if (connected) SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        dbc = SQL_NULL_HDBC;
        connected = false;
    }
    bool Connect(const std::string& connection, std::string* error = nullptr) {
        if (connected) return true;
        if (env == SQL_NULL_HENV) {
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
            // ODBC wants the version declared before a connection handle is allocated from the
            // environment.
            SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) return false;
        // The station answers within the line's time-outs or not at all.
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
        // The driver manager takes a non-const pointer, so it gets a copy of its own.
        std::string text = connection;
        // With NOPROMPT the driver fails on incomplete settings instead of opening a dialog.
        const SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                                             0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(r)) {
            // Read while the handle still exists; it is freed just below. An empty message leaves
            // the caller's text alone.
            const std::string message = Diagnostic(SQL_HANDLE_DBC, dbc);
            if (error && !message.empty()) *error = message;
            CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Line database: no connection (%s)", message.c_str());
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
            return false;
        }
        connected = true;
        return true;
    }
};

COdbcLineDatabase::COdbcLineDatabase() : m_odbc(std::make_unique<TOdbc>()) {}

COdbcLineDatabase::COdbcLineDatabase(std::string connectionString)
    : m_odbc(std::make_unique<TOdbc>()), m_fixed(std::move(connectionString)) {}

COdbcLineDatabase::~COdbcLineDatabase() = default;

void COdbcLineDatabase::SetDriver(std::string driver) {
    // The same driver again keeps the open connection.
    if (driver == m_driver) return;
    m_driver = std::move(driver);
    // A fixed connection string doesn't use the driver name, so its connection stays.
    if (m_fixed.empty()) m_odbc->Disconnect();
}

bool COdbcLineDatabase::Open(std::string* error) {
    // Empty when the driver manager gives no message: the driver itself is missing, which
    // the caller tells in the operator's language.
    if (error) error->clear();
    return m_odbc->Connect(ConnectionString(), error);
}

void COdbcLineDatabase::SetConnection(const std::string& server, const std::string& user, const std::string& password,
                                      const std::string& database) {
    // Unchanged values leave the connection open, so this can be called ahead of every query
    // without reconnecting each time.
    if (server == m_server && user == m_user && password == m_password && database == m_database) return;
    m_server = server;
    m_user = user;
    m_password = password;
    m_database = database;
    if (m_fixed.empty()) m_odbc->Disconnect();
}

std::string COdbcLineDatabase::ConnectionString() const {
    if (!m_fixed.empty()) return m_fixed;
    return std::string("DRIVER={") + m_driver + "};SERVER=" + Braced(m_server) + ";UID=" + Braced(m_user) +
           ";PWD=" + Braced(m_password) + ";DATABASE=" + Braced(m_database) + ";";
}

std::optional<std::vector<TDbRecord>> COdbcLineDatabase::Query(const std::string& statement,
                                                                const std::vector<std::string>& values) {
    // Must be read before RunQuery, which clears the flag on failure. Without it a first
    // connection that fails would be tried twice.
    const bool reused = m_odbc->connected;
    std::optional<std::vector<TDbRecord>> records = RunQuery(statement, values);
    // A connection kept from an earlier query may have been dropped by the server or the
    // network meanwhile: one fresh connection gets the query a second chance.
    if (!records && reused) records = RunQuery(statement, values);
    return records;
}

std::optional<std::vector<TDbRecord>> COdbcLineDatabase::RunQuery(const std::string& statement,
                                                                   const std::vector<std::string>& values) {
    if (!m_odbc->Connect(ConnectionString())) return std::nullopt;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_odbc->dbc, &stmt))) {
        m_odbc->Disconnect();
        return std::nullopt;
    }
    const auto fail = [&](const char* step) -> std::optional<std::vector<TDbRecord>> {
        // The diagnostic is taken before the handle is freed, and the statement goes before the
        // connection it belongs to.
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Line database: %s failed (%s)", step,
                                          Diagnostic(SQL_HANDLE_STMT, stmt).c_str());
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        // A broken connection is made anew by the next query.
        m_odbc->Disconnect();
        return std::nullopt;
    };
    std::string text = statement;
    if (!SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) return fail("prepare");
    // Binding stores only addresses, which the driver reads at SQLExecute. Both vectors therefore
    // have their final size before the loop and must not change until the statement has run.
    std::vector<std::string> bound = values;
    std::vector<SQLLEN> lengths(bound.size());
    for (size_t i = 0; i < bound.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(bound[i].size());
        // An empty value is declared as a column of size 1, because drivers may refuse size 0; its
        // length of 0 still makes it an empty string.
        const SQLULEN column = std::max<SQLULEN>(bound[i].size(), 1);
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                            SQL_VARCHAR, column, 0, bound[i].data(),
                                            static_cast<SQLLEN>(bound[i].size()), &lengths[i])))
            return fail("bind");
    }
    // An UPDATE or DELETE that touches no row answers SQL_NO_DATA: no failure, no records.
    const SQLRETURN executed = SQLExecute(stmt);
    if (executed == SQL_NO_DATA) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return std::vector<TDbRecord>{};
    }
    if (!SQL_SUCCEEDED(executed)) return fail("execute");
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    std::vector<std::string> names;
    // ODBC counts columns from 1 and the names vector from 0, hence the c - 1 further down.
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLength, &type, &size, &digits,
                       &nullable);
        names.emplace_back(reinterpret_cast<char*>(name));
    }
    std::vector<TDbRecord> records;
    // A statement without a result set has no columns, and fetching from it would be an error, so
    // it returns an empty list.
    while (columns > 0) {
        const SQLRETURN r = SQLFetch(stmt);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) return fail("fetch");
        TDbRecord record;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            std::string value;
            char chunk[256];
            SQLLEN indicator = 0;
            // Long values arrive in pieces of up to 255 characters plus a NUL. The indicator holds
            // what was left before the call: for 600 bytes it reads 600, 345 and 90, and the
            // pieces are 255, 255 and 90. Plain SQL_SUCCESS marks the last piece, and a null field
            // stays empty.
            while (true) {
                const SQLRETURN g = SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, chunk, sizeof chunk,
                                               &indicator);
                if (g == SQL_NO_DATA || !SQL_SUCCEEDED(g) || indicator == SQL_NULL_DATA) break;
                const size_t got = (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk))
                                       ? sizeof chunk - 1
                                       : static_cast<size_t>(indicator);
                value.append(chunk, got);
                if (g == SQL_SUCCESS) break;
            }
            // When two columns have the same name, the later one wins.
            record[names[static_cast<size_t>(c - 1)]] = value;
        }
        records.push_back(std::move(record));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return records;
}
