// TIN files: the binary .tin file, TOT survey text, points text and the dispatch
// by extension.
#include <charconv>
#include <cmath>
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/engine_log.h"
#include "engine/tin/tin_model.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"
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

// "nan" and "inf" read as numbers, but no surface has such a point: the heights would
// reach the contours and every file written from the model. The file is refused whole.
bool AllFinite(std::initializer_list<double> values, const char* file, std::size_t lineNumber) {
  for (const double v : values) {
    if (!std::isfinite(v)) {
      gx::LogLineF("%s, line %zu: a coordinate is not a finite number; the file is not read", file, lineNumber);
      return false;
    }
  }
  return true;
}

// The file's lines, each cut at the reader's buffer as the readers always did.
std::vector<std::string> ReadLinesOf(std::FILE* file, std::size_t bufferSize) {
  std::vector<std::string> lines;
  std::vector<char> buffer(bufferSize);
  while (std::fgets(buffer.data(), static_cast<int>(bufferSize), file)) lines.emplace_back(buffer.data());
  return lines;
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
  stream.SetRefuseNonFinite(true);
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
  const std::filesystem::path target = TinMappedPath(path);
  if (target.empty()) return false;
  FileReplacer file(target);
  CQvStream stream;
  if (!file.Begin() || !stream.OpenSystemFile(file.TemporaryPath().string(), CQvStream::kModeWrite)) return false;
  const bool written = model->WriteRecord(stream);
  if (!stream.Close() || !written) file.Fail(stream.SystemError());
  return file.Commit();
}

bool CTinModel::ReadTot(std::u16string_view path) {
  std::FILE* file = OpenByStoredPath(path, "r");
  if (!file) return false;
  const std::vector<std::string> lines = ReadLinesOf(file, 318);
  std::fclose(file);
  // The points are checked before the model is emptied, so a refused file loses nothing.
  for (std::size_t at = 1; at < lines.size(); ++at) {
    if (lines[at].size() >= 8 && strncasecmp(lines[at].c_str(), "TRIANGLE", 8) == 0) break;
    const auto fields = SplitWhitespace(lines[at]);
    if (fields.size() >= 5 &&
        !AllFinite({ParseNumber(fields[2]), ParseNumber(fields[3]), ParseNumber(fields[4])}, "survey file", at + 1))
      return false;
  }
  Clear();
  bool points = true;
  std::vector<CTinPoint*> byNumber;
  for (std::size_t at = 1; at < lines.size(); ++at) {
    const std::string_view line(lines[at]);
    const auto fields = SplitWhitespace(line);
    if (points) {
      if (fields.size() >= 5)
        byNumber.push_back(AddPointXYZ(ParseNumber(fields[2]), ParseNumber(fields[3]), ParseNumber(fields[4])));
      if (line.size() >= 8 && strncasecmp(lines[at].c_str(), "TRIANGLE", 8) == 0) points = false;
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
  Update();
  return FirstPoint() != nullptr;
}

bool CTinModel::ReadPointsText(std::FILE* file) {
  if (!file) return false;
  const std::vector<std::string> lines = ReadLinesOf(file, 250);
  std::fclose(file);
  struct TReadPoint {
    std::u16string name;
    double x, y, z;
  };
  std::vector<TReadPoint> read;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    std::string_view line(lines[at]);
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
    TReadPoint p{{}, ParseNumber(fields[0]), ParseNumber(fields[1]), ParseNumber(fields[2])};
    // Nothing is added from a file with a bad point: the model keeps what it had.
    if (!AllFinite({p.x, p.y, p.z}, "points file", at + 1)) return false;
    if (fields.size() >= 4)
      for (char c : fields[3]) p.name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    read.push_back(std::move(p));
  }
  if (read.empty()) return false;
  for (const TReadPoint& p : read) AddPoint(p.name, p.x, p.y, p.z, 0, {});
  UpdateExtents();
  return true;
}

}  // namespace gx::tin
