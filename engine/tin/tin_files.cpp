// TIN files: the binary .tin file, TOT survey text, points text and the dispatch
// by extension.
#include <charconv>
#include <cmath>
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/tin/tin_model.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/qv_stream.h"

namespace gx::tin {

namespace {
// Fields are read into buffers of 32 characters: longer ones are cut.
constexpr std::size_t kFieldLimit = 31;

std::u16string ExtensionOf(std::u16string_view path) {
  const std::size_t dot = path.find_last_of(u'.');
  const std::size_t slash = path.find_last_of(u"/\\");
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return {};
  std::u16string ext(path.substr(dot + 1));
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext;
}

std::u16string WithExtension(std::u16string_view path, std::u16string_view ext) {
  const std::size_t dot = path.find_last_of(u'.');
  const std::size_t slash = path.find_last_of(u"/\\");
  std::u16string base(path);
  if (dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash)) base.resize(dot);
  return base + u"." + std::u16string(ext);
}

double ParseNumber(std::string_view field) {
  double value = 0;
  const char* begin = field.data();
  if (!field.empty() && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, field.data() + field.size(), value);
  return result.ec == std::errc() ? value : 0;
}

std::vector<std::string_view> SplitWhitespace(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::strchr(" \t\r\n\v\f", line[i]) && line[i] != '\0') ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::strchr(" \t\r\n\v\f", line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, std::min(i - start, kFieldLimit)));
  }
  return fields;
}

std::FILE* OpenByStoredPath(std::u16string_view path, const char* mode) {
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  if (!utf8) return nullptr;
  return std::fopen(platform::MapPath(*utf8).c_str(), mode);
}
}  // namespace

std::filesystem::path TinMappedPath(std::u16string_view path) {
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  return utf8 ? platform::MapPath(*utf8) : std::filesystem::path();
}

bool CTinModel::LoadFile(std::u16string_view path) {
  if (ExtensionOf(path) == u"tot") {
    if (!ReadTot(path)) return false;
    UpdateExtents();
    SetFileName(WithExtension(path, u"tin"));
    return true;
  }
  CQvStream stream;
  if (!stream.OpenFile(path, CQvStream::kModeRead)) return false;
  stream.SetVersion(0);
  const bool ok = ReadRecord(stream);
  stream.Close();
  UpdateExtents();
  // A file that failed to read keeps the old name: nothing is saved beside a broken file.
  if (ok) SetFileName(path);
  return ok;
}

bool CTinModel::SaveFile(std::u16string_view path, int scope) {
  CTinModel part;
  CTinModel* model = this;
  if (scope == 1) {
    if (!boundaryDefined || !CopyPart(part, 1)) return false;
    model = &part;
  }
  if (ExtensionOf(path) == u"xml") return model->ExportLandXml(path);
  // Written beside the target and renamed over it, so a failed write leaves no
  // half file and the old one stays.
  const std::u16string temporary = std::u16string(path) + u".part";
  CQvStream stream;
  if (!stream.OpenFile(temporary, CQvStream::kModeWrite)) return false;
  const bool written = model->WriteRecord(stream);
  const bool closed = stream.Close();
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(TinMappedPath(temporary), ec);
    return false;
  }
  std::filesystem::rename(TinMappedPath(temporary), TinMappedPath(path), ec);
  if (ec) {
    std::filesystem::remove(TinMappedPath(temporary), ec);
    return false;
  }
  return true;
}

bool CTinModel::ReadTot(std::u16string_view path) {
  std::FILE* file = OpenByStoredPath(path, "r");
  if (!file) return false;
  Clear();
  char buffer[318];
  bool first = true, points = true;
  std::vector<CTinPoint*> byNumber;
  while (std::fgets(buffer, sizeof buffer, file)) {
    if (first) {
      first = false;
      continue;
    }
    const std::string_view line(buffer);
    const auto fields = SplitWhitespace(line);
    if (points) {
      if (fields.size() >= 5)
        byNumber.push_back(AddPointXYZ(ParseNumber(fields[2]), ParseNumber(fields[3]), ParseNumber(fields[4])));
      if (line.size() >= 8 && strncasecmp(buffer, "TRIANGLE", 8) == 0) points = false;
      continue;
    }
    if (fields.size() < 7) continue;
    CTinPoint* corner[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k) {
      const double n = ParseNumber(fields[1 + k]) - 1;
      if (n >= 0 && n < static_cast<double>(byNumber.size()) && n == std::floor(n))
        corner[k] = byNumber[static_cast<std::size_t>(n)];
    }
    AddTriangle(corner[0], corner[1], corner[2], true);
  }
  std::fclose(file);
  Update();
  return FirstPoint() != nullptr;
}

bool CTinModel::ReadPointsText(std::FILE* file) {
  if (!file) return false;
  char buffer[250];
  int added = 0;
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string_view line(buffer);
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file written on Windows
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t space = line.find(' ', start);
      const std::string_view f = line.substr(start, space == std::string_view::npos ? line.npos : space - start);
      fields.push_back(f.substr(0, kFieldLimit));
      if (space == std::string_view::npos) break;
      start = space + 1;
    }
    if (fields.size() < 3) continue;
    std::u16string name;
    if (fields.size() >= 4)
      for (char c : fields[3]) name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    AddPoint(name, ParseNumber(fields[0]), ParseNumber(fields[1]), ParseNumber(fields[2]), 0, {});
    ++added;
  }
  std::fclose(file);
  if (!added) return false;
  UpdateExtents();
  return true;
}

}  // namespace gx::tin
