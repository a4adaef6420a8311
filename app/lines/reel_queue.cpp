/*
 * Keeps the reel's work list in memory and turns it into the text lines of the queue file and
 * back. Load hands the file's bytes to Parse, which accepts the whole file or none of it; Save
 * writes what Serialize makes of the rows. Counts, sizes and area texts stay strings in the rows
 * and are read as numbers only when something is calculated. The editing methods work on row
 * indices, pass over those out of range, and change only memory, so the file follows at the next
 * Save.
 */
#include "app/lines/reel_queue.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "app/res/string_table.h"
#include "platform/core/file_replace.h"
#include "platform/core/text.h"

namespace {

// The extensions the file format recognises, in the order the reader tries them; a
// path in another letter case cannot be read back.
constexpr const char* kQueueExtensions[] = {".dxf", ".DXF", ".gbr", ".GBR", ".cvn", ".CVN"};

// Takes the text up to the next comma, or to the end of the line when no comma follows.
std::string QueueFieldValue(const std::string& line, size_t from) {
  const size_t comma = line.find(',', from);
  return line.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
}

// One line of the file; false when a field or the extension is missing.
bool ParseQueueLine(const std::string& line, TReelQueueRow* row) {
  const std::string nameKey = "FileName=";
  const size_t name = line.find(nameKey);
  if (name == std::string::npos) return false;
  const size_t start = name + nameKey.size();
  size_t end = std::string::npos;
  // The path ends at an extension directly followed by ",CountAll", not at the first comma. The
  // first extension of the table that matches wins.
  for (const char* ext : kQueueExtensions) {
    const size_t at = line.find(std::string(ext) + ",CountAll", start);
    if (at != std::string::npos) {
      // Each extension in the table is four characters long, dot included; one of another length
      // would need a different step here.
      end = at + 4;
      break;
    }
  }
  if (end == std::string::npos) return false;
  row->path = platform::GbkToUtf8Lossy(line.substr(start, end - start));
  size_t pos = end;
  // Each key is searched from behind the previous value, so the fields must come in this order.
  // The null target marks the area, which is kept as a number instead of text.
  std::string* targets[] = {&row->total, &row->remaining, &row->size, nullptr};
  const char* keys[] = {"CountAll=", "Pluse=", "WHSize=", "Area="};
  std::string area;
  for (int i = 0; i < 4; ++i) {
    const size_t at = line.find(keys[i], pos);
    if (at == std::string::npos) return false;
    pos = at + std::char_traits<char>::length(keys[i]);
    std::string value = QueueFieldValue(line, pos);
    if (targets[i]) *targets[i] = platform::GbkToUtf8Lossy(value);
    else area = value;
    pos += value.size();
  }
  row->pieceArea = platform::ParseRealPrefix(area);
  // The column is the area of all pieces, while the file holds that of one: Area=0.0100 with
  // CountAll=3 gives "0.0300".
  row->areaText = platform::FormatC("%.4f", row->pieceArea * platform::ParseRealPrefix(row->total));
  return true;
}

// A file message in the interface language.
std::string QueueText(const char* simplified, const char* english, const char* traditional) {
  return res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional);
}

}  // namespace

bool CReelQueue::Parse(const std::string& bytes, std::vector<TReelQueueRow>* out, std::string* error) {
  std::vector<TReelQueueRow> parsed;
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", pos);
    const std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? bytes.size() : end + 1;
    // A CR LF pair leaves an empty piece between its two characters. Skipping it before counting
    // makes the reported number count only lines with text.
    if (line.empty()) continue;
    ++lineNumber;
    TReelQueueRow row;
    if (!ParseQueueLine(line, &row)) {
      if (error)
        *error = platform::FormatC(res::SelectLangText(res::InterfaceLanguage(),
                                                       "第%d行不是队列行（FileName 须为 .dxf/.gbr/.cvn，CountAll，"
                                                       "Pluse，WHSize，Area）：",
                                                       "line %d is not a queue row (FileName with .dxf/.gbr/.cvn, "
                                                       "CountAll, Pluse, WHSize, Area): ",
                                                       "第%d行不是佇列行（FileName 須為 .dxf/.gbr/.cvn，CountAll，"
                                                       "Pluse，WHSize，Area）："),
                                   lineNumber) +
                 platform::GbkToUtf8Lossy(line);
      return false;
    }
    parsed.push_back(std::move(row));
  }
  // Handed over only after the last line has parsed, so a failure leaves the caller's rows as they
  // were.
  if (out) *out = std::move(parsed);
  return true;
}

// Paths are not checked here: one that IsStorablePath refuses for its extension, such as "a.Dxf",
// would make the next Load reject the whole file. The area text is not written, since reading
// works it out again.
std::string CReelQueue::Serialize(const std::vector<TReelQueueRow>& rows) {
  std::string bytes;
  for (const TReelQueueRow& r : rows) {
    bytes += "FileName=" + platform::Utf8ToGbkLossy(r.path) + ",CountAll=" + platform::Utf8ToGbkLossy(r.total) +
             ",Pluse=" + platform::Utf8ToGbkLossy(r.remaining) + ",WHSize=" + platform::Utf8ToGbkLossy(r.size) +
             ",Area=" + platform::FormatC("%.4f", r.pieceArea) + ",\n";
  }
  return bytes;
}

bool CReelQueue::Load(const std::filesystem::path& file, std::string* error) {
  rows.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  if (Parse(bytes, &rows, &why)) return true;
  std::filesystem::path kept = file;
  // Appends to the full name, so "queue.dat" becomes "queue.dat.bad" and keeps its own extension.
  kept += ".bad";
  platform::TReplaceError aside;
  const bool keptAside = platform::ReplaceFileByCopy(file, kept, &aside);
  if (error)
    *error = file.string() + ": " + why +
             (!keptAside ? QueueText("；文件未能另存：", "; the file could not be kept aside: ", "；檔案未能另存：") +
                               platform::ReplaceErrorText(aside)
                 : QueueText("；已另存为 ", "; kept as ", "；已另存為 ") + kept.string());
  return false;
}

bool CReelQueue::Save(const std::filesystem::path& file, std::string* error) const {
  // Through a flushed temporary file beside the queue: a failed write keeps the old queue.
  platform::TReplaceError why;
  if (platform::ReplaceFile(file, Serialize(rows), &why)) return true;
  if (error)
    *error = file.string() + QueueText("：无法写入，原文件保持不变（", ": cannot be written, the old file is kept (",
                                       "：無法寫入，原檔案保持不變（") +
             platform::ReplaceErrorText(why) + QueueText("）", ")", "）");
  return false;
}

bool CReelQueue::IsStorablePath(const std::string& path, std::string* why) {
  auto refuse = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (path.find(',') != std::string::npos) return refuse("a path with a comma cannot be stored in the queue file");
  if (path.find("CountAll=") != std::string::npos)
    return refuse("a path holding \"CountAll=\" cannot be stored in the queue file");
  // The ending must match in exact letter case and have at least one character before it, so
  // "a.DXF" passes while "a.Dxf" and ".dxf" do not.
  const bool known = std::any_of(std::begin(kQueueExtensions), std::end(kQueueExtensions), [&](const char* ext) {
    const std::string e(ext);
    return path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
  });
  if (!known) return refuse("the queue takes .dxf, .gbr and .cvn files (all small or all capital letters)");
  return true;
}

EReelFileKind CReelQueue::Kind(const std::string& path) {
  // Guards the unsigned subtraction below, which would wrap around for a shorter path. Endings
  // that are neither G nor C also count as Dxf.
  if (path.size() < 3) return EReelFileKind::Dxf;
  const char c = path[path.size() - 3];
  if (c == 'G' || c == 'g') return EReelFileKind::Gerber;
  if (c == 'C' || c == 'c') return EReelFileKind::Job;
  return EReelFileKind::Dxf;
}

bool CReelQueue::SplitSize(const std::string& size, std::string* along, std::string* across) {
  // "40.000*100.000" gives "40.000" along and "100.000" across. Without a star both outputs stay
  // untouched; either may be null.
  const size_t star = size.rfind('*');
  if (star == std::string::npos) return false;
  if (along) *along = size.substr(0, star);
  if (across) *across = size.substr(star + 1);
  return true;
}

double CReelQueue::LengthAlong(const std::string& size) {
  std::string along;
  if (!SplitSize(size, &along, nullptr)) return platform::ParseRealPrefix(size);
  return platform::ParseRealPrefix(along);
}

// Lengths are in millimetres, hence the division: (40 + 5 + 5) * 200 / 1000000 = 0.01 m².
double CReelQueue::PieceArea(double lengthAlong, double frontMargin, double backMargin, double coilWidth) {
  return (lengthAlong + frontMargin + backMargin) * coilWidth / 1000000.0;
}

// The remaining count starts at 0 too, so EraseFinished also removes a new row whose count has not
// been set.
void CReelQueue::Append(const std::string& path, const std::string& size, double pieceArea) {
  // A new row counts nothing until the operator types its count.
  const std::string zero(1, '0');
  rows.push_back(TReelQueueRow{path, zero, zero, size, zero, pieceArea});
}

void CReelQueue::MoveUp(int row) {
  if (!Valid(row) || row == 0) return;
  std::swap(rows[row], rows[row - 1]);
}

void CReelQueue::MoveDown(int row) {
  if (!Valid(row) || row + 1 >= static_cast<int>(rows.size())) return;
  std::swap(rows[row], rows[row + 1]);
}

void CReelQueue::MoveTop(int row) {
  if (!Valid(row) || row == 0) return;
  // Taken out before the erase, which shifts the later rows down; the other rows keep their order,
  // so A B C with row 2 becomes C A B.
  TReelQueueRow moved = std::move(rows[row]);
  rows.erase(rows.begin() + row);
  rows.insert(rows.begin(), std::move(moved));
}

void CReelQueue::Erase(const std::set<int>& which) {
  // Goes from the highest index down, because each erase shifts only the rows behind it. With {0,
  // 2}, removing 0 first would make 2 point at the wrong row.
  for (auto it = which.rbegin(); it != which.rend(); ++it)
    if (Valid(*it)) rows.erase(rows.begin() + *it);
}

// Collects the indices first and erases afterwards, so the loop never runs over a list that is
// shifting.
int CReelQueue::EraseFinished() {
  std::set<int> finished;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (platform::ParseIntPrefix(rows[i].remaining) == 0) finished.insert(i);
  Erase(finished);
  return static_cast<int>(finished.size());
}

// Restarts the row: the remaining count is set back to the full total, whatever was already cut.
void CReelQueue::SetCount(int row, const std::string& text, int workMode) {
  if (!Valid(row)) return;
  std::string value = text;
  if (workMode == 2) {
    // Both heads cut at once: each cycle yields two pieces.
    const int n = platform::ParseIntPrefix(text);
    // Integer division rounds up to a full pair: 5 gives 6 / 2 * 2 = 6, and 4 gives 5 / 2 * 2 = 4.
    value = platform::FormatC("%d", (n + 1) / 2 * 2);
  }
  TReelQueueRow& r = rows[row];
  r.total = value;
  r.remaining = value;
  r.areaText = platform::FormatC("%.3f", platform::ParseRealPrefix(value) * r.pieceArea);
}

void CReelQueue::TurnSizes(double frontMargin, double backMargin, double coilWidth) {
  for (TReelQueueRow& r : rows) {
    std::string a, b;
    if (!SplitSize(r.size, &a, &b)) continue;
    r.size = b + "*" + a;
    r.pieceArea = PieceArea(platform::ParseRealPrefix(b), frontMargin, backMargin, coilWidth);
    r.areaText = platform::FormatC("%.4f", platform::ParseRealPrefix(r.total) * r.pieceArea);
  }
}

double CReelQueue::TotalArea() const {
  double sum = 0;
  // Adds the rounded texts rather than pieceArea times count, so the sum agrees with the column as
  // displayed.
  for (const TReelQueueRow& r : rows) sum += platform::ParseRealPrefix(r.areaText);
  return sum;
}
