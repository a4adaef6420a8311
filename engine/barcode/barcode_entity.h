#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/barcode/barcode.h"
#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"

class GxDbTextStyle;

/// A barcode in a rotated box of the drawing: the generator's bars or modules and,
/// for linear codes, the human-readable text under them. Type code 150.
class GxDbBarcode : public GxDbEntity, public CGeBarcode {
 public:
  static constexpr int kGeomSize = 40;

  explicit GxDbBarcode(GxDbBlock* block);

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Barcode"; }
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
  int Explode(GxDbBlock* target) override;
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Setters: false when refused or unchanged ---------------------------------------
  bool SetX(double x);
  bool SetY(double y);
  bool SetWidth(double w);
  bool SetHeight(double h);
  bool SetAngle(double a);
  bool SetSymbology(std::uint64_t code);
  bool SetText(std::u16string_view text);
  bool SetWideRatio(double r);
  bool SetQuietZone(double q);
  bool SetBarReduction(double d);
  bool SetInverted(bool on);
  bool SetHideText(bool on);
  bool SetTextStyle(GxDbTextStyle* style);
  bool SetTextStyleByName(std::u16string_view name);
  bool SetTextStyleBySerial(std::uint64_t serial);
  bool SetTextHeightRatio(double r);
  bool SetTextWidthFactor(double f);
  bool SetCharSpacing(double s);
  bool SetTextAlign(int align);
  bool SetErrorLevel(std::uint64_t level);
  bool SetModuleShape(std::uint64_t mode);
  /// Centre, box size and angle together; sizes of 1e-5 or less are ignored. Each
  /// changed value is reported once.
  void SetGeometry(const CGePoint& centre, double width, double height, double angle);

  // ---- Fields of the box -------------------------------------------------------------------
  CGePoint centre;
  double boxWidth = 1.0;
  double boxHeight = 1.0;
  bool hideText = false;
  GxDbTextStyle* textStyle = nullptr;
  double textHeightRatio = 0.2;
  double textWidthFactor = 1.0;
  double charSpacing = 0.0;
  std::int32_t textAlign = 1;
  CGePoint textAnchors[5];

 private:
  struct Geom {
    double x, y, w, h, a;
  };
  Geom CurrentGeom() const { return {centre.x, centre.y, boxWidth, boxHeight, angle}; }
  void ReportGeomChanges(const Geom& old);
  bool StoreDouble(double& field, double value, int id);
  CGePoint LowerLeft() const;
  void AddText(GxPaintBuf& buf, std::uint8_t barFlags) const;
  std::uint8_t BarRunFlags() const;
};

/// Adds a barcode of a listed symbology to the block with the drawing's current
/// text style, the quiet zone of its kind and its outlines built; null for other
/// codes. Announced unless the block's skip-add-report mark is set.
GxDbBarcode* BlockAddBarcode(GxDbBlock* block, std::uint64_t code, const CGePoint& centre, double width, double height,
                             double angle, std::u16string_view text);

/// Joins the barcode kind to the block factory; the engine's start-up calls it.
void RegisterBarcodeEntity();
