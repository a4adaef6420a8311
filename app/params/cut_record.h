#pragma once
// Cut records: one finished job (file, start, end, run time, pieces) stored as a row
// of the table CutRecord in the program's SQLite database file "data".
// Threading: the fields are texts behind their locks (see para_value.h); the view
// fills FileName on the UI thread, the job executor the rest on its thread.

#include <filesystem>
#include <memory>

#include "app/params/para_info.h"
#include "app/params/para_value.h"

class CSqliteTable;

class CCutRecord : public CParaInfo {
public:
    /// Nothing to load: returns 0.
    int Load() override { return 0; }
    /// Empties the five fields.
    void SetDefaults() override;
    /// Deletes every stored record; 1.
    virtual int ClearAll() { return 1; }

    ParaText FileName;   // path of the job file
    ParaText Runtime;    // run time in whole seconds, decimal
    ParaText StartTime;  // local time "%Y-%m-%d %H:%M:%S"
    ParaText EndTime;    // local time "%Y-%m-%d %H:%M:%S"
    ParaText Drills;     // pieces processed, decimal

protected:
    explicit CCutRecord(const std::filesystem::path& dir);
};

/// The records in the SQLite table CutRecord (StartTime, EndTime, FileName, Runtime,
/// Drills). The database file must exist; the table is created when it lacks it.
/// The record holds a reference on the program's shared database connection for its
/// whole life (none when the file could not be opened).
class CDBCutRecord : public CCutRecord {
public:
    /// dir empty: the database file "data" in the program directory.
    explicit CDBCutRecord(const std::filesystem::path& dir = {});
    ~CDBCutRecord() override;

    /// Inserts the record as a row (values bound as parameters, so any text is stored
    /// as it is). 0 without a database, when Runtime or Drills is not a whole number,
    /// or when the insert fails.
    int Save() override;
    /// Deletes every row; 1 whatever the outcome.
    int ClearAll() override;

    bool HasDatabase() const { return table_ != nullptr; }

private:
    std::unique_ptr<CSqliteTable> table_;
};
