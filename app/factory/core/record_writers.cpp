/*
 * Stores and deletes the rows of OpLog and QRLog through one shared insert path. The setters cut
 * each text to a number of characters, and Insert passes the fields to InsertRow, which matches
 * them to the table's columns by position. Each writer opens its table once, in its constructor;
 * if that fails the table stays null and later inserts return 0. The QR writer holds its mutex
 * while it changes or stores its fields, whereas the operation log writer takes no lock.
 */
#include "app/factory/core/record_writers.h"

#include "app/factory/core/record_time.h"
#include "app/shell/core/logger.h"
#include "app/res/string_table.h"

std::string TruncateUtf8(const std::string& text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Count lead bytes only; continuation bytes belong to the character before.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Here i is the lead byte of the first character too many, so the cut never splits one:
      // three characters of "二维码B" give nine bytes.
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

bool InsertRow(CSqliteTable* table, const std::vector<std::string>& values) {
  if (table == nullptr) return false;
  std::string columns;
  if (!table->GetColumnList(&columns)) return false;
  std::string placeholders;
  std::vector<SqlValue> bound;
  bound.reserve(values.size());
  for (const std::string& value : values) {
    // Two values give "?,?". Their number must equal the number of columns, or the statement fails
    // and no row is stored.
    placeholders += placeholders.empty() ? "?" : ",?";
    bound.emplace_back(value);
  }
  return table->Execute("insert into " + table->Name() + " " + columns + " values(" + placeholders + ")", bound);
}

const char* AlarmLevelText(int level) {
  switch (level) {
    case 1:
      return "一般信息";
    case 2:
      return "警告";
    case 3:
      return "一般错误";
    case 4:
      return "致命错误";
    default:
      return "";
  }
}

std::unique_ptr<CSqliteTable> OpenRecordTable(const std::filesystem::path& dir, const std::string& name) {
  auto table = std::make_unique<CSqliteTable>(dir);
  // A table that did not open becomes null, so callers have a single condition to test.
  if (!table->Open(name)) table.reset();
  return table;
}

// The table names carry a trailing blank, as the program has always bound them; it
// reaches every statement built from the name and changes nothing.
COpLogWriter::COpLogWriter(const std::filesystem::path& dir) : table_(OpenRecordTable(dir, "OpLog ")) {}

int COpLogWriter::Insert() { return InsertRow(table_.get(), {time_, message_, level_}) ? 1 : 0; }

CWriteBatch COpLogWriter::Batch() const {
  // Without a table the batch is built on a default-constructed reference, so callers can ask for
  // one unconditionally.
  static const CDatabaseRef kNone;
  return CWriteBatch(table_ ? table_->Database() : kNone);
}

int COpLogWriter::DeleteAll() {
  ClearAll();
  return 1;
}

int COpLogWriter::ClearAll() {
  if (table_ && table_->Execute("delete from " + table_->Name())) return 1;
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s",
                                    res::SelectLangText(res::InterfaceLanguage(), "操作日志无法清空",
                                                        "The operation log could not be cleared", "操作日誌無法清空"));
  return 0;
}

CQRLogWriter::CQRLogWriter(const std::filesystem::path& dir) : table_(OpenRecordTable(dir, "QRLog ")) {}

void CQRLogWriter::SetTime(const std::string& text) {
  std::lock_guard guard(lock_);
  time_ = TruncateUtf8(text, 19);
}

void CQRLogWriter::SetCode(const std::string& text) {
  std::lock_guard guard(lock_);
  code_ = TruncateUtf8(text, 99);
}

int CQRLogWriter::Insert() {
  std::lock_guard guard(lock_);
  return InsertRow(table_.get(), {time_, code_}) ? 1 : 0;
}

int CQRLogWriter::Log(const std::string& code) {
  // The fields are set directly because SetTime, SetCode and Insert take this same non-recursive
  // mutex and would deadlock.
  std::lock_guard guard(lock_);
  time_ = RecordTimeNow();
  code_ = TruncateUtf8(code, 99);
  return InsertRow(table_.get(), {time_, code_}) ? 1 : 0;
}

int CQRLogWriter::DeleteAll() {
  std::lock_guard guard(lock_);
  if (table_) table_->Execute("delete from " + table_->Name());
  return 1;
}
