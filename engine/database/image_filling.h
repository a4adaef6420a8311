#pragma once

#include <vector>

#include "engine/database/table_record.h"

/// Picture operations of the raster subsystem; the database keeps pictures only as
/// opaque pointers and reaches them through these.
struct GxPictureOps {
  /// Reads a picture file (a path as stored, mapped at the file call); null when
  /// it cannot be read.
  void* (*load)(std::u16string_view path) = nullptr;
  /// A new picture copying `source`; null on failure.
  void* (*copy)(const void* source) = nullptr;
  void (*free)(void* picture) = nullptr;
  /// A new picture from raw pixel rows; null when the data does not make one.
  void* (*fromPixels)(int width, int height, int bitsPerPixel, const void* data, std::size_t size) = nullptr;
  /// A new picture from a host bitmap handle; null when it does not make one.
  void* (*fromBitmap)(const void* bitmap) = nullptr;
  /// The picture's size in pixels; false when it has none.
  bool (*pixelSize)(const void* picture, int& width, int& height) = nullptr;
  /// The picture as a BMP file image (how drawings keep pixels that exist nowhere
  /// else); empty when it has none.
  std::vector<std::uint8_t> (*toBmp)(const void* picture) = nullptr;
  /// A new picture from a BMP file image; null when the bytes do not make one.
  void* (*fromBmp)(const std::uint8_t* data, std::size_t size) = nullptr;
};
/// Registers the raster subsystem's operations (all null: none registered).
void RegisterPictureOps(const GxPictureOps& ops);

class GxDbEntity;
class GxDbImage;
/// What the database needs of image references (type 115); their subsystem
/// registers it.
struct GxImageRefOps {
  /// The image record the reference shows; null for none.
  GxDbImage* (*image)(const GxDbEntity& ref) = nullptr;
  /// The placed width and height in drawing units.
  bool (*getSize)(const GxDbEntity& ref, double& width, double& height) = nullptr;
  /// Stores both as they are (no keep-ratio adjustment); the caller recomputes.
  void (*setSize)(GxDbEntity& ref, double width, double height) = nullptr;
};
void RegisterImageRefOps(const GxImageRefOps& ops);
const GxImageRefOps& ImageRefOps();
/// The pixel size of a picture through the raster operations; false without one.
bool GetPicturePixelSize(const void* picture, int& width, int& height);

/// An image record; the picture itself is held by the raster subsystem.
class GxDbImage : public GxDbTableRecord {
 public:
  static constexpr std::size_t kMaxPath = 255;
  enum State : std::uint32_t {
    kFound = 0x01,
    kLoaded = 0x02,
    kFailed = 0x04,
    kEmbedded = 0x10,
    kInMemory = 0x20,
    kChanged = 0x80,
  };
  // Embedded pixel blocks are kept as bytes up to this size.
  static constexpr std::int32_t kMaxEmbedded = 256 * 1024 * 1024;

  GxDbImage() : GxDbTableRecord(gx::kTableImage) {}
  ~GxDbImage() override;
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;

  const std::u16string& Path() const { return path_; }
  void SetPath(std::u16string_view path);

  /// Replaces the picture by a copy of `source` through the raster operations and
  /// flags it changed and embedded (saved with the drawing); false (picture kept)
  /// when there is no copy.
  bool SetImageData(const void* source);
  /// Pixels made in memory or embedded in the drawing stay and answer true; a file
  /// that failed before answers false at once. Otherwise the picture is freed, the
  /// file resolved (a relative name against the drawing file's folder, or the
  /// engine's default folder for a drawing never saved), the full path found taken
  /// as the file name and the picture loaded (loaded and changed flags); false (no
  /// picture, failed flag) when the file is missing or cannot be read.
  bool LoadPixels();
  /// A loaded file image frees its picture, clears the loaded flag and flags the
  /// change; other images are left.
  void Unload();
  /// Frees the picture.
  void FreePicture();
  /// The picture as a BMP file image (empty without one): what an edit of the
  /// pixels in place changes, which the saved record of a linked file does not hold.
  std::vector<std::uint8_t> PictureBytes() const;

  std::uint32_t state = 0;
  /// Pixels kept in the drawing (state 0x10) as a BMP file image; a record made in
  /// memory saves its picture this way, and loading makes the picture again.
  std::vector<std::uint8_t> embedded;
  void* picture = nullptr;  // CQvDib of the raster subsystem

 private:
  std::u16string path_;
};

/// A hatch filling record: two pattern line families.
class GxDbFilling : public GxDbTableRecord {
 public:
  struct Line {
    std::uint8_t on = 0;
    double spacing = 0.05;
    double angle = 0.0;
    double offset = 0.0;
    double borderGap = 0.0;
    double startOffset = 0.0;
    double endOffset = 0.0;
  };
  GxDbFilling() : GxDbTableRecord(gx::kTableFilling) {}
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;

  /// Sets a family as gxFillSetLine does: on when the spacing is above 0.
  bool SetLine(int index, double spacing, double angle, double offset);

  Line lines[2];
  std::uint8_t relativeAngle = 1;
  std::int32_t originCode = 0;  // 101 for records the user added
};

class GxDbImageTable : public GxDbSymbolTable {
 public:
  explicit GxDbImageTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableImage) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbImage>(); }
  /// A record for a file path with its pixels loaded (LoadPixels; a file that
  /// cannot be read leaves the record flagged failed); name from the file name
  /// when empty; null when the name exists.
  GxDbImage* AddFromFile(std::u16string_view name, std::u16string_view path);
  /// A record made in memory from raw pixels or from a copy of a picture; an
  /// empty name takes the first free "Image_%02d"; null when the name exists or
  /// no picture could be made.
  GxDbImage* AddFromPixels(std::u16string_view name, int width, int height, int bitsPerPixel, const void* data,
                           std::size_t size);
  GxDbImage* AddFromImage(std::u16string_view name, const void* picture);
  /// The same from a host bitmap handle (the raster operations make the picture).
  GxDbImage* AddFromBitmap(std::u16string_view name, const void* bitmap);
  /// Removes and deletes a record of this table after erasing every entity that
  /// shows it (by the registered record readers; already erased and not-erasable
  /// entities stay); false when the record is not in the table.
  bool DeleteImage(GxDbImage* record);
  /// False when any record has the name (case ignored, the record itself
  /// included); an empty name changes nothing and answers true.
  bool Rename(GxDbImage* record, std::u16string_view name);
  /// The record of the same name, or a copy of `other` added under it; null for
  /// none.
  GxDbImage* Import(const GxDbImage* other) {
    return other ? static_cast<GxDbImage*>(FindOrCopy(*other)) : nullptr;
  }
  /// The first "%s_%02d" (1..99) no record has; empty when all are taken.
  std::u16string MakeUniqueName(std::u16string_view base) const;
};

class GxDbFillingTable : public GxDbSymbolTable {
 public:
  explicit GxDbFillingTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableFilling) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbFilling>(); }
  /// Null when the name exists; an empty name takes the first free "HatchStyle%d".
  GxDbFilling* AddFilling(std::u16string_view name, std::int32_t originCode);
  /// False for a fixed record (0x80) or a name another record has (case ignored);
  /// an empty name changes nothing and answers true.
  bool Rename(GxDbFilling* record, std::u16string_view name) { return RenameRecord(record, name); }
};
