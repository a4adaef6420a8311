#pragma once
// Leader (137): an arrow line from a first point to a block of multi-line text,
// with an optional horizontal or vertical landing next to the text. The dimension
// style gives arrow, gap, text height and text style; the multi-line text body
// holds and lays out the text.

#include "engine/text/dim.h"
#include "engine/text/mtext_body.h"

class GxDbLeader : public GxDbDim, public GxMText {
 public:
  static constexpr int kGeomSize = 80;
  /// The longest text the file record reads back; the setter keeps no more.
  static constexpr std::size_t kMaxStoredText = 2045;
  static constexpr std::int32_t kVerticalLanding = 0x100;
  static constexpr std::int32_t kCornerAttach = 0x200;

  explicit GxDbLeader(GxDbBlock* block);

  const char16_t* GetTypeName() const override { return u"Leader"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return kGeomSize; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint&, const CGePoint&) override {}
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override { return 11; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  bool GetRowInfo(int row, GxPropRowInfo& out) const override;

  // Setters: mark for recompute (the value ones only on a change) and report;
  // none recomputes.
  /// Drops control characters and keeps at most kMaxStoredText characters.
  bool SetText(std::u16string_view text);
  void SetFirstPoint(const CGePoint& p);
  void SetTextPos(const CGePoint& p);
  /// False for a negative distance or one that is not a number.
  bool SetLandingDist(double d);
  /// 0 centre, 1 left, 2 right; false otherwise.
  bool SetAlignment(int a);
  void SetLandingHorizontal(bool horizontal);
  void SetAttachCenter(bool centre);
  /// Bit 1 a vertical landing, bit 2 attached at a corner.
  void SetLandingFlags(int bits);
  /// The landing distance that puts the landing's end at the point.
  bool SetLandingFromPoint(const CGePoint& g);

  int Alignment() const { return alignment_; }
  bool LandingHorizontal() const { return !(dimFlags_ & kVerticalLanding); }
  bool AttachCenter() const { return !(dimFlags_ & kCornerAttach); }
  double LandingDist() const { return landing_; }
  const CGePoint& InsertionPoint() const { return insertion_; }
  double TextWidth() const { return CharCount() ? BlockWidth() : 0.0; }
  double TextHeight() const { return CharCount() ? BlockHeight() : 0.0; }

  CGePoint p0;         // the arrow tip
  CGePoint textPos;    // the centre of the text block
  CGePoint p1, p2;     // derived: the landing's ends, far and near the text
  double leaderAngle = 0.0;

 protected:
  const GxPropRowDef* RowTable(int& count) const override;

 private:
  void ReportChanges(const double* old);
  std::int32_t alignment_ = 0;
  double landing_ = 0.0;
  CGePoint insertion_;
  double cos_ = 1.0, sin_ = 0.0;
};

/// A new leader appended to the block with the drawing's current dimension style;
/// not yet announced.
GxDbLeader* BlockNewLeader(GxDbBlock* block);
