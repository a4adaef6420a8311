#pragma once
// The production line's database (SQL Server at the plant), as the executor queries it
// for a panel's bad-board numbers. Queries carry their values as bound parameters: a
// scanned code never becomes part of the statement text.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Orders field names without regard to ASCII letter case: PostgreSQL folds unquoted
/// names to lower case, SQL Server keeps them as created.
struct TFieldNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

/// One record: field name -> value as text (a null field is empty). Looked up by name
/// in any letter case.
using TDbRecord = std::map<std::string, std::string, TFieldNameLess>;

class ILineDatabase {
public:
    virtual ~ILineDatabase() = default;
    /// The server address, user, password and database name of the next connection.
    virtual void SetConnection(const std::string& server, const std::string& user, const std::string& password,
                               const std::string& database) = 0;
    /// Runs the statement with each value bound to its '?' in order. The records, or
    /// nullopt when the database could not be reached or refused the statement (logged).
    /// Changed connection values take effect here; a connection that was lost since the
    /// last query is opened again.
    virtual std::optional<std::vector<TDbRecord>> Query(const std::string& statement,
                                                        const std::vector<std::string>& values) = 0;
};

/// The line database through ODBC: the SQL Server driver (FreeTDS) by default, or any
/// driver a full connection string names.
class COdbcLineDatabase : public ILineDatabase {
public:
    /// The driver used with the four connection values.
    static constexpr const char* kDefaultDriver = "FreeTDS";

    COdbcLineDatabase();
    /// A fixed connection string (for instance another driver); SetConnection then
    /// changes nothing.
    explicit COdbcLineDatabase(std::string connectionString);
    ~COdbcLineDatabase() override;

    /// The ODBC driver used with the four connection values (kDefaultDriver until set).
    void SetDriver(std::string driver);
    /// Opens the connection now when it is not open (a test of the settings). False with
    /// the driver's message in error when it cannot be opened; error stays empty when no
    /// driver answered at all.
    bool Open(std::string* error = nullptr);

    void SetConnection(const std::string& server, const std::string& user, const std::string& password,
                       const std::string& database) override;
    std::optional<std::vector<TDbRecord>> Query(const std::string& statement,
                                                const std::vector<std::string>& values) override;

private:
    struct TOdbc;
    std::string ConnectionString() const;
    std::optional<std::vector<TDbRecord>> RunQuery(const std::string& statement,
                                                   const std::vector<std::string>& values);

    std::unique_ptr<TOdbc> m_odbc;
    std::string m_fixed;
    std::string m_driver = kDefaultDriver;
    std::string m_server, m_user, m_password, m_database;
};
