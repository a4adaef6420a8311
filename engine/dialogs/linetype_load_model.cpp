/*
 * Turns the bytes of a linetype file into rows and applies chosen rows to a drawing's linetype
 * table. ReadLinetypeFile loads the whole file and hands it to ParseLinetypeText, which walks the
 * pieces cut by SplitPieces and pairs a header with the line that follows it. LoadLinetypes takes
 * its rows from the caller, so reading and loading share only the row type.
 */
#include "engine/dialogs/linetype_load_model.h"

#include <fstream>

#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "platform/core/text.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

namespace {

// The reading step takes at most 509 bytes a line; a longer line arrives in
// pieces, each of them a line of its own (only the last one has the line end).
constexpr std::size_t kLinePiece = 509;

struct FilePiece {
  std::u16string text;  // without the line end
  bool hasLineEnd = false;
};

std::vector<FilePiece> SplitPieces(std::string_view bytes) {
  std::vector<FilePiece> pieces;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    const std::size_t lineEnd = end == std::string_view::npos ? bytes.size() : end;
    std::size_t start = at;
    // A line of 1100 bytes becomes pieces of 509, 509 and 82 bytes, while one of exactly 509 stays
    // whole.
    while (lineEnd - start > kLinePiece) {
      pieces.push_back({platform::CodePageToUtf16Lossy(bytes.substr(start, kLinePiece), "CP936").substr(0, 499), false});
      start += kLinePiece;
    }
    std::string_view last = bytes.substr(start, lineEnd - start);
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    pieces.push_back({platform::CodePageToUtf16Lossy(last, "CP936").substr(0, 499), end != std::string_view::npos});
    at = end == std::string_view::npos ? bytes.size() : end + 1;
  }
  return pieces;
}

}  // namespace

std::vector<LinetypeFileRow> ParseLinetypeText(std::string_view bytes) {
  std::vector<LinetypeFileRow> rows;
  bool pending = false;
  LinetypeFileRow header;
  for (const FilePiece& p : SplitPieces(bytes)) {
    if (!p.text.empty() && p.text[0] == u'*') {
      const std::size_t comma = p.text.find(u',');
      if (!p.hasLineEnd || comma == std::u16string::npos) continue;  // a pending header stays pending
      // In "*DASHED,Dashed" the comma is at index 7, so the name is the 6 characters from index 1.
      header.name = p.text.substr(1, comma - 1).substr(0, 63);
      header.description = p.text.substr(comma + 1).substr(0, 255);
      pending = true;
      continue;
    }
    if (pending && p.hasLineEnd && p.text.size() > 2) {
      header.definition = p.text.substr(0, 1023);
      rows.push_back(header);
    }
    // Whether or not the line gave a row, the header is used up: a second definition line under it
    // is ignored.
    pending = false;
  }
  return rows;
}

bool ReadLinetypeFile(const std::u16string& path, std::vector<LinetypeFileRow>& rows) {
  std::ifstream in(CQvStr::ToUtf8(path), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rows = ParseLinetypeText(bytes);
  return true;
}

LinetypeLoadResult LoadLinetypes(GxDrawing& drawing, const std::vector<LinetypeFileRow>& chosen,
                                 const std::function<int(const std::u16string& name)>& ask) {
  LinetypeLoadResult result;
  if (drawing.IsLocked()) return result;
  GxDbLinetypeTable& table = drawing.Linetypes();
  int remembered = 0;
  for (const LinetypeFileRow& row : chosen) {
    if (GxDbLinetype* existing = table.Find(row.name)) {
      bool reload = false;
      bool asked = false;
      if (remembered == kAnswerYesToAll) {
        reload = true;
      } else if (remembered != kAnswerNoToAll) {
        // Only the two "to All" answers stop later questions; a plain Yes or No is overwritten at
        // the next existing name. Without a callback, existing linetypes are left as they are.
        remembered = ask ? ask(row.name) : kAnswerNo;
        asked = true;
        reload = remembered == kAnswerYes || remembered == kAnswerYesToAll;
      }
      if (!reload) continue;
      // A reload replaces the definition alone; the description in the row is not applied.
      existing->SetDefinition(row.definition);
      ++result.count;
      result.reloaded = true;
      if (asked) result.last = existing;
      continue;
    }
    if (GxDbLinetype* added = table.Add(row.name, row.definition, row.description)) {
      ++result.count;
      result.last = added;
    }
  }
  return result;
}

}  // namespace gx::dlg
