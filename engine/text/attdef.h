#pragma once

#include <cstdint>
#include <string>

#include "engine/database/entity.h"
#include "engine/text/text.h"
#include "engine/view/entity_sources.h"

struct GxPropRowInfo;

/// The attribute definition of a block: a single line naming an attribute (its
/// tag), asking for it (its prompt) and giving its default value. Inside its block
/// it shows the tag; drawn through a block reference it shows the value the
/// reference's attribute of the same tag carries. Type code 120.
class GxDbAttdef : public GxDbEntity, public GxAttdefSource {
 public:
  static constexpr std::size_t kMaxString = 2045;  // what the file record admits per string
  static constexpr int kMaxDrawn = 100;
  static constexpr int kGeomSize = 10 * 8 + 2 + 8;
  enum AttFlag : std::uint32_t { kInvisible = 1, kLocked = 16, kMultiLine = 32 };

  explicit GxDbAttdef(GxDbBlock* block);

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Attribute Definition"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery& query) override;
  int GetGeomSize() const override { return kGeomSize; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return 20; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The property window's rows: style and alignment as lists, the rows that the
  /// alignment fixes read-only, the switches as yes/no choices.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  // ---- Through a block reference -------------------------------------------------------
  std::u16string AttTag() const override { return tag_; }
  void TakeAttValue(const std::u16string& value) override;
  /// Back to showing the tag.
  void ReleaseAttValue() override;

  // ---- Setters ------------------------------------------------------------------------
  bool SetTextStyle(GxDbTextStyle* style);
  bool SetStyleByName(std::u16string_view name);
  bool SetStyleById(std::uint64_t serial);
  /// Upper case, blanks become '_'; cut to what the record holds.
  void SetTag(std::u16string_view tag);
  void SetPrompt(std::u16string_view prompt);
  bool SetValue(std::u16string_view value);
  bool SetAlign(int code);
  bool SetPosition(const CGePoint& p);
  bool SetAlignPoint(const CGePoint& p);
  bool SetHeight(double height);
  bool SetWidthFactor(double factor);
  bool SetRotation(double angle);
  bool SetOblique(double angle);
  bool SetBackward(bool on);
  bool SetUpsideDown(bool on);
  bool SetInvisible(bool on);
  bool SetLocked(bool on);
  bool SetMultiLine(bool on);
  void SetFlags(std::uint32_t flags);
  /// The first of "TAG1".."TAG1000" that no definition of the block carries.
  void SetDefaultTag();
  /// Common properties, flags, style, placement, prompt and value of another
  /// definition; the tag too unless both lie in one block (then a free tag).
  void CopyFrom(const GxDbAttdef& source);

  // ---- Queries -------------------------------------------------------------------------
  double GetHeight(bool own = false) const;
  double GetWidthFactor(bool own = false) const;
  const std::u16string& Tag() const { return tag_; }
  const std::u16string& Prompt() const { return prompt_; }
  const std::u16string& Value() const { return value_; }
  GxDbTextStyle* Style() const { return style_; }
  std::uint32_t AttFlags() const { return attFlags_; }
  /// The bound value while drawn through a reference, else the tag.
  const std::u16string& Shown() const { return bound_ ? boundValue_ : tag_; }

  GxTextLine line;

 private:
  int DetailFor(const GxPaintBuf& buf) const;
  void ReportChanges(const GxTextLine& old);
  bool SetAttFlag(std::uint32_t bit, bool on, int id);
  void EnsureLayout() const;

  std::uint32_t attFlags_ = 0;
  GxDbTextStyle* style_ = nullptr;
  std::u16string tag_;
  std::u16string prompt_;
  std::u16string value_;
  bool bound_ = false;
  std::u16string boundValue_;
};

/// The exported add: refuses a tag an unerased definition of the block carries.
GxDbAttdef* BlockAddAttdef(GxDbBlock* block, std::uint32_t flags, std::u16string_view tag,
                           std::u16string_view prompt, std::u16string_view value, const CGePoint& at, int align,
                           double height, double widthFactor, double rotation, double oblique);
