#pragma once
// The list of drawing files most recently loaded or saved, newest first, with a
// compressed thumbnail, the view rectangle that was on screen and a keep-thumbnail
// flag per entry. It is read from the binary file Vextral.mru at start-up and
// written back at shutdown; every load and save adds to it.
//
// File (little-endian): the tag "GXMRU%03d" (8 bytes, written with version 3), an
// int16 count of at most 50 entries, then per entry: uint16 path length n (at most
// 254) and n UTF-16 units, FILETIME (8 bytes), uint32 thumbnail size L and L bytes
// of zlib stream, from version 2 the view rectangle as four doubles, from version 3
// the keep-thumbnail byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

struct RecentEntry {
  /// Position number: after every load and add the entries are numbered from the
  /// oldest (1) to the newest (count).
  std::int64_t number = 0;
  std::u16string path;
  /// The file existed when the list was read (entries made by an add: true).
  bool exists = true;
  /// Last use as a Windows FILETIME (100 ns units since 1601, UTC), as the file keeps it.
  std::uint64_t time = 0;
  /// zlib stream of a BMP file image; empty when there is no thumbnail.
  std::vector<std::uint8_t> thumbnail;
  /// xmin, ymin, xmax, ymax; all 0 = none.
  double view[4] = {0, 0, 0, 0};
  bool keepThumbnail = false;

  bool HasView() const { return view[0] != 0 || view[1] != 0 || view[2] != 0 || view[3] != 0; }
};

class GxRecentFiles {
 public:
  static constexpr int kFileVersion = 3;
  static constexpr std::size_t kMaxSavedEntries = 50;
  static constexpr std::size_t kMaxPathUnits = 254;
  static constexpr std::size_t kMaxListPath = 255;
  static constexpr std::size_t kMaxEnabledText = 1023;

  /// Empties the list, keeps the path and reads the file; true when it was read
  /// whole. A missing file or a version above 3 leaves an empty list; an entry that
  /// cannot be read whole ends the load with the entries before it.
  bool Load(std::u16string_view path);
  /// Writes the list (at most 50 entries, newest first) to the kept path; an empty
  /// list writes nothing and succeeds.
  bool Save() const;
  /// Adds the path at the front, or refreshes and moves its entry there.
  void AddFile(std::u16string_view path, bool keepThumbnail);
  /// Compresses a BMP file image into the entry's thumbnail; false when no entry has
  /// the path or the stream does not fit into the image's own size (the entry then
  /// has no thumbnail).
  bool SetImage(std::u16string_view path, const std::uint8_t* image, std::size_t size);
  bool HasImage(std::u16string_view path) const;
  /// Stores the sorted rectangle; false for no entry or an all-zero rectangle.
  bool SetViewRect(std::u16string_view path, double x1, double y1, double x2, double y2);
  /// False (and zeros) when no entry with the path has a rectangle.
  bool GetViewRect(std::u16string_view path, double out[4]) const;

  /// Null or empty clears the enabled list; otherwise appends "ext;" (1 to 8
  /// characters, the whole list at most 1023). False when refused.
  bool EnableFileExt(const char16_t* ext);
  /// True when the extension (case ignored) is one of the enabled ones.
  bool IsExtEnabled(std::u16string_view ext) const;
  const std::u16string& EnabledExtensions() const { return enabled_; }
  /// Deletes entries whose file was missing when read; their number.
  int RemoveMissing();
  /// Deletes entries whose extension is not enabled; their number.
  int RemoveDisabled();

  /// The first entry with the path (newest first), or null.
  RecentEntry* Find(std::u16string_view path);
  const RecentEntry* Find(std::u16string_view path) const;
  const std::vector<RecentEntry>& Entries() const { return entries_; }
  const std::u16string& FilePath() const { return path_; }
  /// The recent-files dialog's check box, kept for the session.
  bool dialogOption = true;

  /// Empties the list and forgets the path and the enabled extensions.
  void Clear();

 private:
  void Renumber();

  std::u16string path_;
  std::vector<RecentEntry> entries_;  // newest first
  std::u16string enabled_;
};

/// The process-wide list.
GxRecentFiles& RecentFiles();

/// The current time as a FILETIME value.
std::uint64_t FileTimeNow();
/// The part of a path after its last '\' (else its last '/'), for display.
std::u16string DisplayFileName(std::u16string_view path);

}  // namespace gx
