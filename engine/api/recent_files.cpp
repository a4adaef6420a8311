/*
 * Keeps the list of recently used drawings in memory and moves it to and from its binary file.
 * Load fills the entries and remembers the path that Save later writes to, so a Load comes before
 * the first Save even when there is no file yet. Entries stay ordered newest first, and adding,
 * loading and the search by path all rely on that order and on the same path comparison. The
 * extension filter is a separate text that only the enable, test and remove-disabled calls use.
 */
#include "engine/api/recent_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/database/db_helpers.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"
#include "shared/util/qv_stream.h"
#include "shared/util/zlib_codec.h"

namespace gx {
namespace {

// Five letters and a terminating zero; Load compares just the letters, as the other three bytes of
// the eight-byte tag are the version digits.
constexpr char kTagLetters[] = "GXMRU";
constexpr std::size_t kTagSize = 8;
constexpr int kThumbnailLevel = 6;
constexpr std::size_t kMaxExtLength = 8;
constexpr std::size_t kMaxEnabledItem = 10;

// The error_code form reports trouble as false instead of throwing, so an unreachable path simply
// counts as missing while a list loads.
bool FileExists(std::u16string_view path) {
  std::error_code ec;
  return std::filesystem::exists(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), ec);
}

// One entry of a list file in the layout of `version` (1 for files without a tag);
// false when it cannot be read whole.
bool ReadEntry(CQvStream& s, int version, RecentEntry& e) {
  std::uint16_t n = 0;
  if (!s.ReadUInt16(n) || n > GxRecentFiles::kMaxPathUnits) return false;
  e.path.resize(n);
  if (n > 0 && !s.Read(e.path.data(), n * sizeof(char16_t))) return false;
  e.exists = FileExists(e.path);
  std::uint64_t time = 0;
  if (!s.Read(&time, sizeof time)) return false;
  e.time = time;
  std::uint32_t size = 0;
  if (!s.ReadUInt32(size)) return false;
  // The size comes from the file: check it before allocating.
  if (size > s.Remaining()) return false;
  e.thumbnail.resize(size);
  if (size > 0 && !s.Read(e.thumbnail.data(), size)) return false;
  // Fields that an older layout lacks are not touched, so the caller has to pass a fresh entry
  // whose defaults mean no view and no kept thumbnail.
  if (version >= 2) {
    double v[4];
    for (double& d : v)
      if (!s.ReadDouble(d)) return false;
    e.view[0] = std::min(v[0], v[2]);
    e.view[1] = std::min(v[1], v[3]);
    e.view[2] = std::max(v[0], v[2]);
    e.view[3] = std::max(v[1], v[3]);
  }
  if (version >= 3) {
    std::uint8_t flag = 0;
    if (!s.ReadByte(flag)) return false;
    e.keepThumbnail = flag != 0;
  }
  return !s.HasError();
}

bool SamePath(const RecentEntry& e, std::u16string_view path) { return PathsEqual(e.path, path); }

}  // namespace

// Built on the first call and shared by all callers from then on. The list does no locking of its
// own.
GxRecentFiles& RecentFiles() {
  static GxRecentFiles list;
  return list;
}

std::uint64_t FileTimeNow() {
  // FILETIME counts 100 ns units from 1601-01-01; the Unix epoch is 11644473600 s later.
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
  // The offset is 11644473600 s times 10,000,000 units per second. One second after the Unix epoch
  // thus gives 116444736010000000.
  return static_cast<std::uint64_t>(units) + 116444736000000000ULL;
}

std::u16string DisplayFileName(std::u16string_view path) {
  // A '/' counts only when there is no '\' at all: "C:\a/b.vxl" gives "a/b.vxl". A path ending in
  // the separator gives an empty name.
  std::size_t cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos) cut = path.rfind(u'/');
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

void GxRecentFiles::Clear() {
  entries_.clear();
  path_.clear();
  enabled_.clear();
}

void GxRecentFiles::Renumber() {
  const std::int64_t count = static_cast<std::int64_t>(entries_.size());
  // The newest entry is at index 0 and gets the highest number: three entries are numbered 3, 2,
  // 1.
  for (std::int64_t i = 0; i < count; ++i) entries_[static_cast<std::size_t>(i)].number = count - i;
}

// The pointer leads into the vector, so it is good only until entries are added, removed or
// reordered.
RecentEntry* GxRecentFiles::Find(std::u16string_view path) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const RecentEntry& e) { return SamePath(e, path); });
  return it == entries_.end() ? nullptr : &*it;
}

const RecentEntry* GxRecentFiles::Find(std::u16string_view path) const {
  return const_cast<GxRecentFiles*>(this)->Find(path);
}

bool GxRecentFiles::Load(std::u16string_view path) {
  entries_.clear();
  // The path is kept before the file is opened, so a failed load still tells Save where to create
  // the file. It is cut to 255 units.
  path_.assign(path.substr(0, kMaxListPath));
  CQvStream s;
  if (!s.OpenFile(path_, CQvStream::kModeRead)) return false;
  char tag[kTagSize];
  if (!s.Read(tag, kTagSize)) return false;
  int version = 1;  // a file without the tag has the first layout
  // The eight bytes are used up either way: without the tag the count is still read from offset 8.
  if (std::equal(tag, tag + 5, kTagLetters)) {
    version = platform::ParseIntPrefix(std::string_view(tag + 5, 3));
    if (version <= 0 || version > kFileVersion) return false;
  }
  std::int16_t count = 0;
  if (!s.ReadInt16(count)) return false;
  // The count is compared unsigned: a negative count reads to the end of the file.
  const std::uint16_t wanted = static_cast<std::uint16_t>(count);
  for (std::uint32_t i = 0; i < wanted; ++i) {
    // Only a negative count may end cleanly at the end of the file; -1 becomes 65535 wanted
    // entries. A positive count that runs short goes on into ReadEntry and fails the load.
    if (count < 0 && s.Remaining() == 0) break;
    RecentEntry e;
    if (!ReadEntry(s, version, e)) {
      // The entries already read stay in the list, so they need their numbers on this way out too.
      Renumber();
      return false;
    }
    // The first occurrence of a path is the newer one; a later one is dropped.
    if (Find(e.path) == nullptr) entries_.push_back(std::move(e));
  }
  Renumber();
  return true;
}

bool GxRecentFiles::Save() const {
  if (entries_.empty()) return true;
  // Whole or not at all: a list cut short would lose the entries after the cut.
  const std::optional<std::string> stored = platform::Utf16ToUtf8(path_);
  // An empty path, as after Clear, fails here before any file is touched.
  if (!stored || stored->empty()) return false;
  FileReplacer file(platform::MapPath(*stored));
  CQvStream s;
  if (!file.Begin() || !s.OpenSystemFile(file.TemporaryPath().string(), CQvStream::kModeWrite)) return false;
  // One byte more than the tag, for the zero snprintf adds; only the eight tag bytes are written.
  char tag[kTagSize + 1];
  std::snprintf(tag, sizeof tag, "GXMRU%03d", kFileVersion);
  s.Write(tag, kTagSize, 1);
  const std::size_t count = std::min(entries_.size(), kMaxSavedEntries);
  s.WriteInt16(static_cast<std::int16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const RecentEntry& e = entries_[i];
    // The reader refuses longer paths; written as they are, the load stops there.
    const std::size_t n = std::min<std::size_t>(e.path.size(), 0xFFFF);
    s.WriteUInt16(static_cast<std::uint16_t>(n));
    if (n > 0) s.Write(e.path.data(), n * sizeof(char16_t), 1);
    s.Write(&e.time, sizeof e.time, 5);
    s.WriteUInt32(static_cast<std::uint32_t>(e.thumbnail.size()));
    if (!e.thumbnail.empty()) s.Write(e.thumbnail.data(), e.thumbnail.size(), 1);
    for (double d : e.view) s.WriteDouble(d);
    s.WriteByte(e.keepThumbnail ? 1 : 0);
  }
  const bool written = !s.HasError();
  // Close is called first in the condition so that it runs even after a failed write, and its own
  // failure counts as well. Either one marks the replacement as failed before Commit is asked for
  // the result.
  if (!s.Close() || !written) file.Fail(s.SystemError());
  return file.Commit();
}

void GxRecentFiles::AddFile(std::u16string_view path, bool keepThumbnail) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const RecentEntry& e) { return SamePath(e, path); });
  if (it != entries_.end()) {
    it->time = FileTimeNow();
    // The entry keeps its first spelling of the path.
    std::rotate(entries_.begin(), it, it + 1);
  } else {
    RecentEntry e;
    e.path.assign(path);
    e.time = FileTimeNow();
    entries_.insert(entries_.begin(), std::move(e));
  }
  // Both branches leave the entry at the front, so this sets the flag on the right one.
  entries_.front().keepThumbnail = keepThumbnail;
  Renumber();
}

bool GxRecentFiles::SetImage(std::u16string_view path, const std::uint8_t* image, std::size_t size) {
  RecentEntry* e = Find(path);
  if (e == nullptr) return false;
  // The old thumbnail goes before the input is checked, so a null image, or one that does not
  // compress, leaves the entry without a picture.
  e->thumbnail.clear();
  if (image == nullptr || size == 0) return false;
  // The output room equals the input size, so a stream that would be longer than the image does
  // not fit and is refused.
  std::vector<std::uint8_t> packed(size);
  const int n = ZlibCompress(packed.data(), packed.size(), image, size, kThumbnailLevel);
  if (n <= 0) return false;
  packed.resize(static_cast<std::size_t>(n));
  e->thumbnail = std::move(packed);
  return true;
}

bool GxRecentFiles::HasImage(std::u16string_view path) const {
  const RecentEntry* e = Find(path);
  return e != nullptr && !e->thumbnail.empty();
}

bool GxRecentFiles::SetViewRect(std::u16string_view path, double x1, double y1, double x2, double y2) {
  const double v[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // All zeros is the mark for no view, so it cannot be stored as a rectangle. The entry keeps the
  // view it had.
  if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return false;
  RecentEntry* e = Find(path);
  if (e == nullptr) return false;
  std::copy(v, v + 4, e->view);
  return true;
}

bool GxRecentFiles::GetViewRect(std::u16string_view path, double out[4]) const {
  std::fill(out, out + 4, 0.0);
  const RecentEntry* e = Find(path);
  if (e == nullptr || !e->HasView()) return false;
  std::copy(e->view, e->view + 4, out);
  return true;
}

bool GxRecentFiles::EnableFileExt(const char16_t* ext) {
  if (ext == nullptr || ext[0] == 0) {
    enabled_.clear();
    return true;
  }
  const std::u16string_view e(ext);
  if (e.size() > kMaxExtLength) return false;
  // The 2 covers the semicolon and one unit in reserve. After 113 extensions of eight characters
  // the text has 1017 units, and 1017 + 8 + 2 = 1027 is refused.
  if (enabled_.size() + e.size() + 2 > kMaxEnabledText) return false;
  enabled_.append(e).push_back(u';');
  return true;
}

// Steps from semicolon to semicolon: in "dxf;vxl;" the items start at 0 and 4. An empty text
// matches nothing, so RemoveDisabled then deletes every entry.
bool GxRecentFiles::IsExtEnabled(std::u16string_view ext) const {
  std::size_t start = 0;
  while (start < enabled_.size()) {
    std::size_t end = enabled_.find(u';', start);
    if (end == std::u16string::npos) end = enabled_.size();
    const std::u16string_view item =
        std::u16string_view(enabled_).substr(start, std::min(end - start, kMaxEnabledItem));
    if (!item.empty() && platform::EqualsNoCase(item, ext)) return true;
    start = end + 1;
  }
  return false;
}

int GxRecentFiles::RemoveMissing() {
  const auto before = entries_.size();
  // This uses the flag set when the entry was read; the disk is not looked at again.
  std::erase_if(entries_, [](const RecentEntry& e) { return !e.exists; });
  return static_cast<int>(before - entries_.size());
}

int GxRecentFiles::RemoveDisabled() {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const RecentEntry& e) { return !IsExtEnabled(GetFileExt(e.path)); });
  return static_cast<int>(before - entries_.size());
}

}  // namespace gx
