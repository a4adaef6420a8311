/*
 * Holds a record list's table and the result of its last query. A table must be set and open
 * before a query can fill the content, and cells are then read from that content alone.
 */
#include "app/factory/core/db_list.h"

bool CDBList::SetTable(const std::string& name) {
  table_ = std::make_unique<CSqliteTable>(dir_);
  table_->Open(name);
  return table_ != nullptr;
}

bool CDBList::FillFromQuery(std::string_view sql, std::span<const SqlValue> values, std::string* error) {
  if (!table_ || !table_->IsOpen()) return false;
  return table_->Query(sql, values, content_, error);
}

std::string CDBList::Cell(int row, int column) const {
  // RowCount() is 0 before the first query, so each row is then out of range and gives an empty
  // text.
  if (row < 0 || row >= RowCount() || column < 0) return {};
  const std::vector<std::string>& cells = content_.rows[static_cast<size_t>(row)];
  return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : std::string();
}

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}
