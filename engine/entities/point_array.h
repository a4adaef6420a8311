#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/item_point_list.h"

class GxProgress;

/// What one read of a points file met: the points taken, and the lines that held
/// numbers but gave no point (fewer than three numbers).
struct GxPointsFileReport {
  std::int64_t points = 0;
  std::int64_t skippedLines = 0;
  /// Line numbers (from 1) of the first skipped lines.
  std::vector<std::int64_t> firstSkipped;
  static constexpr std::size_t kListed = 10;
  bool opened = false;

  /// One line for the host: how many lines were skipped and the first ones.
  std::u16string Describe(std::u16string_view path) const;
};

/// Reads a points file: in each line, every run of '-', '.' and digits is one
/// number, read as strtod reads it ("2.0.1" is 2, a lone "-" is 0), and anything
/// else separates numbers; the first three numbers of a line are x, y and z.
/// Lines are read in pieces of at most 249 characters. A line of one or two
/// numbers gives no point and is counted in the report. Calls `step` after every
/// 1000 points.
GxPointsFileReport ReadPointsFile(std::u16string_view path, CItemPointList& points,
                                  const std::function<void()>& step = {});

/// A large cloud of points (x, y and a value z) read from an outside text file.
/// The drawing keeps only the file's path, the display settings and the last
/// extents; the points are read again after every load. The view draws the
/// points cell by cell. Type 304; cannot be transformed, exploded or grip-edited.
class GxDbPtArray : public GxDbEntity, public GxPointArraySource {
 public:
  static constexpr std::size_t kMaxPath = 255;

  explicit GxDbPtArray(GxDbBlock* block);
  static std::unique_ptr<GxDbPtArray> New(GxDbBlock* block) { return std::make_unique<GxDbPtArray>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Points array"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return 0; }
  bool GetGrip(int, GxGrip&) const override { return false; }
  bool PutGrip(int, const CGePoint&, double, int) override { return false; }
  void Move(const CGePoint&) override {}
  void Scale(const CGePoint&, double, double) override {}
  void Rotate(const CGePoint&, double) override {}
  void Mirror(const CGePoint&, const CGePoint&) override {}
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- The view's point-array path ---------------------------------------------------
  GxPointArrayInfo GetPointArrayInfo() const override;
  void SetDrawnCount(std::int64_t n) override { visibleCount = static_cast<std::int32_t>(n); }

  /// Reads the points from the file (the stored path when `fileName` is empty);
  /// a name that gave points becomes the stored path. False when no point was
  /// read or no grid could be built (collinear points stay loaded without one).
  bool LoadFile(std::u16string_view fileName, GxProgress* progress);
  const GxPointsFileReport& LastReport() const { return report_; }
  const CItemPointList& Points() const { return points_; }
  bool HasGrid() const { return points_.cellCount > 0; }

  std::u16string path;
  std::uint8_t loaded = 0;
  std::int32_t markStyle = 0;
  double markSize = 1.0;
  double textViewLimit = 0.0;
  double viewLimit10 = 0.0;
  double viewLimit100 = 0.0;
  std::int32_t visibleCount = 0;

 private:
  void Unload();
  // Copies of the grid's cells in the form the view draws.
  void BuildViewCells();

  CItemPointList points_;
  std::vector<GxPointArrayCell> cells_;
  GxPointsFileReport report_;
};

/// The point array's factory entry and the reload of the after-load pass; the
/// engine's start-up calls it once.
void RegisterPointArrayEntity();
