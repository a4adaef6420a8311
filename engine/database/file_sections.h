#pragma once
// Optional records at the end of a native drawing file, after its extended data:
// each a four-letter tag, an int64 length and that many bytes; four zero bytes end
// the list. A reader skips a record whose tag it does not know, so a record added
// later leaves the file readable by earlier builds; a drawing with nothing to add
// is written exactly as before. Subsystems that keep something beside the drawing
// (the TIN surface) register one record kind each.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CQvStream;
class GxDrawing;

/// What a record gave when it was read; applied once the drawing it came with
/// has replaced the target's content.
class GxLoadedSection {
 public:
  virtual ~GxLoadedSection() = default;
  virtual void Apply(GxDrawing& drawing) = 0;
};

/// One kind of record.
class GxFileSection {
 public:
  using Tag = std::array<char, 4>;
  virtual ~GxFileSection() = default;
  virtual Tag FileTag() const = 0;
  /// Whether a drawing being saved carries the record.
  virtual bool HasContent(const GxDrawing& drawing) const = 0;
  /// Writes the record's bytes; false when they cannot be made.
  virtual bool Write(const GxDrawing& drawing, CQvStream& stream) const = 0;
  /// Reads the record from a stream that holds exactly its bytes (with the file's
  /// version); null when they do not read.
  virtual std::unique_ptr<GxLoadedSection> Read(CQvStream& stream) const = 0;
};

/// Adds a record kind, replacing one with the same tag.
void RegisterFileSection(std::unique_ptr<GxFileSection> section);
/// The record kinds, in the order they were registered (and are written).
const std::vector<std::unique_ptr<GxFileSection>>& FileSections();
/// The record kind of a tag, or null.
const GxFileSection* FindFileSection(const GxFileSection::Tag& tag);

/// Records read from a file, applied in order after the load.
using GxLoadedSections = std::vector<std::unique_ptr<GxLoadedSection>>;
