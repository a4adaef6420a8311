#pragma once
// The production line's database (SQL Server at the plant), as the executor queries it
// for a panel's bad-board numbers. Queries carry their values as bound parameters: a
// scanned code never becomes part of the statement text.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// One record: field name -> value as text (a null field is empty).
using TDbRecord = std::map<std::string, std::string>;

class ILineDatabase {
public:
    virtual ~ILineDatabase() = default;
    /// The server address, user, password and database name of the next connection.
    virtual void SetConnection(const std::string& server, const std::string& user, const std::string& password,
                               const std::string& database) = 0;
    /// Runs the statement with each value bound to its '?' in order. The records, or
    /// nullopt when the database could not be reached or refused the statement (logged).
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

    void SetConnection(const std::string& server, const std::string& user, const std::string& password,
                       const std::string& database) override;
    std::optional<std::vector<TDbRecord>> Query(const std::string& statement,
                                                const std::vector<std::string>& values) override;

private:
    struct TOdbc;
    std::string ConnectionString() const;

    std::unique_ptr<TOdbc> m_odbc;
    std::string m_fixed;
    std::string m_server, m_user, m_password, m_database;
};
