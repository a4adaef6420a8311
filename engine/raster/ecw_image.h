#pragma once
// GxDbECW: an ECW or JPEG 2000 picture shown over the frame its file gives. The
// pixels stay in the file; each paint reads only the visible cells. The frame
// cannot be moved, scaled or copied, and only the border flag can be changed.

#include <string>
#include <string_view>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/raster/ecw_view.h"

struct GxPropRowInfo;

class GxDbECW : public GxDbEntity, public GxFileEntitySource {
 public:
  static constexpr std::size_t kMaxPath = 255;

  explicit GxDbECW(GxDbBlock* block);

  const char16_t* GetTypeName() const override { return u"ECW image"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock*) const override { return nullptr; }
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool pick) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return 0; }
  bool GetGeom(void*) const override { return false; }
  bool SetGeom(const void*) override { return false; }
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int, const CGePoint&, double, int) override { return false; }
  void Move(const CGePoint&) override {}
  void Scale(const CGePoint&, double, double) override {}
  void Rotate(const CGePoint&, double) override {}
  void Mirror(const CGePoint&, const CGePoint&) override {}
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The property window's rows: the file's name and path, its size, the frame's
  /// size and cell size (all read-only), and the border as a yes/no choice.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  std::u16string SourceFile() const override { return path; }
  bool LoadSourceFile(std::u16string_view file, GxProgress*) override { return Open(file, nullptr); }

  /// Takes `view`, or opens `file` when none is given; with a view whose file
  /// information reads, the path and the frame come from the file. A view once
  /// taken stays also when its information fails.
  bool Open(std::u16string_view file, EcwViewPtr view);
  bool IsOpen() const { return view_ != nullptr; }
  EcwFileView* View() const { return view_.get(); }
  const EcwFileInfo& Info() const { return info_; }
  void SetBorder(bool on);
  /// Left-bottom, left-middle, left-top, top-middle, right-top, right-middle,
  /// right-bottom, bottom-middle and centre.
  void GetFramePoints(CGePoint out[9]) const;

  std::u16string path;
  double leftX = 0.0, bottomY = 0.0, width = 1.0, height = 1.0;
  bool border = true;

 private:
  EcwViewPtr view_;
  EcwFileInfo info_;
};

/// The world frame of a file: a negative cell size counts from the origin down
/// (or left), so the frame always has a positive width and height.
void EcwFrameOf(const EcwFileInfo& info, double& left, double& bottom, double& width, double& height);

/// Appends an ECW image of `file` to the block when the decoder opens it; null
/// (and nothing appended) otherwise.
GxDbECW* BlockAddEcw(GxDbBlock* block, std::u16string_view file);

void RegisterEcwEntity();
