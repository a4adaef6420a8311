#pragma once

#include <vector>

#include "engine/database/table_record.h"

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
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;

  const std::u16string& Path() const { return path_; }
  void SetPath(std::u16string_view path);

  std::uint32_t state = 0;
  std::vector<std::uint8_t> embedded;  // pixels kept in the drawing (state 0x10)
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
  /// A record for a file path (pixels are loaded by the raster subsystem); name
  /// from the file name when empty; null when the name exists.
  GxDbImage* AddFromFile(std::u16string_view name, std::u16string_view path);
  /// The first "%s_%02d" (1..99) no record has; empty when all are taken.
  std::u16string MakeUniqueName(std::u16string_view base) const;
};

class GxDbFillingTable : public GxDbSymbolTable {
 public:
  explicit GxDbFillingTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableFilling) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbFilling>(); }
  /// Null when the name exists; an empty name takes the first free "HatchStyle%d".
  GxDbFilling* AddFilling(std::u16string_view name, std::int32_t originCode);
};
