/*
 * Holds a drawing's symbol tables and settings, fills a new drawing with its standard records, and
 * gives hosts access to settings by property id. Entities live in the blocks of the block table
 * and point at records of the other tables, so blocks are released first and built last. Changes
 * that affect layout either mark entities as changed and let their block update them, or update
 * the extents directly. A loader fills the tables and then calls AfterLoad, which binds references
 * before anything is measured. The picked entity, vertex and point are kept in the engine context,
 * shared by all drawings.
 */
#include "engine/database/drawing.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/database/db_helpers.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/core/object_registry.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_str.h"

// The drawing is registered only once its tables exist, and the destructor takes it out of the
// registry before it releases anything, so a lookup does not find it half built.
GxDrawing::GxDrawing() : undo_(this) {
  MakeTables();
  gx::RegisterObject(gx::ObjectKind::kDrawing, this);
}

GxDrawing::~GxDrawing() {
  gx::UnregisterObject(gx::ObjectKind::kDrawing, this);
  // Blocks hold entities that point at layers and styles: they go first.
  blocks_.reset();
}

// Each assignment destroys the table held before, so record and block pointers taken earlier are
// invalid afterwards. The old blocks go before the layers and styles their entities refer to.
void GxDrawing::MakeTables() {
  blocks_.reset();
  linetypes_ = std::make_unique<GxDbLinetypeTable>(this);
  layers_ = std::make_unique<GxDbLayerTable>(this);
  textStyles_ = std::make_unique<GxDbTextStyleTable>(this);
  dimStyles_ = std::make_unique<GxDbDimStyleTable>(this);
  pntStyles_ = std::make_unique<GxDbPntStyleTable>(this);
  images_ = std::make_unique<GxDbImageTable>(this);
  fillings_ = std::make_unique<GxDbFillingTable>(this);
  mlineStyles_ = std::make_unique<GxDbMlineStyleTable>(this);
  blocks_ = std::make_unique<GxDbBlockTable>(this);
}

// Picked pointers, undo data and the active layout are dropped before the tables, because they may
// refer to objects that MakeTables destroys. Settings and identity stay as they are; InitNew is
// what resets those.
void GxDrawing::ClearAll() {
  EngineContext& ctx = EngineCtx();
  ctx.pickedEntity = nullptr;
  ctx.pickedVertex = nullptr;
  undo_.Clear();
  activeLayout_ = nullptr;
  MakeTables();
  nextId_ = 0;
  fileName_.clear();
  description_.clear();
  usedColors_.clear();
  ClearXData();
  modified_ = false;
}

// Builds the standard records in order of dependence: linetypes before the layer that takes one,
// and the text style before the point style that refers to it.
void GxDrawing::InitNew() {
  ClearAll();
  // Assigning through the base class replaces just that group of settings and leaves the tables
  // and other members alone.
  static_cast<GxDrawingSettings&>(*this) = GxDrawingSettings{};
  static_cast<GxDrawingViewSettings&>(*this) = GxDrawingViewSettings{};
  NewIdentity();
  GxDbLinetype* byBlock = linetypes_->Add(u"ByBlock", {}, {});
  byBlock->flags = 2 | gx::kRecStandard;
  GxDbLinetype* byLayer = linetypes_->Add(u"ByLayer", {}, {});
  byLayer->flags = 3 | gx::kRecStandard;
  GxDbLinetype* continuous = linetypes_->Add(u"Continuous", {}, u"Solid line");
  continuous->flags = 1 | gx::kRecStandard;
  linetypes_->SetCurrent(byLayer);
  GxDbLayer* zero = layers_->Add(u"0", gx::PaletteColor(7), continuous, gx::kLweightDefault);
  layers_->SetCurrent(zero);
  GxDbTextStyle* standard = textStyles_->Add(u"Standard", u"simplex", false);
  standard->flags |= gx::kRecStandard;
  dimStyles_->Add(u"Standard")->flags |= gx::kRecStandard;
  // The table takes ownership of the record here, so the pointer is fetched again through First(),
  // which finds it because the table was empty.
  pntStyles_->GxDbSymbolTable::Add(std::make_unique<GxDbPntStyle>());
  auto* pnt = static_cast<GxDbPntStyle*>(pntStyles_->First());
  pnt->SetName(u"Standard");
  pnt->flags |= gx::kRecStandard;
  pnt->SetTextStyle(standard);
  mlineStyles_->Add(u"Standard")->flags |= gx::kRecStandard;
  fillings_->AddFilling(u"Standard", 0)->flags |= gx::kRecStandard;
  auto model = std::make_unique<GxDbBlock>(this, gx::kBlockModel);
  model->SetName(u"*Model_Space");
  blocks_->GxDbSymbolTable::Add(std::move(model));
  blocks_->AddPaperBlock(u"Layout1");
  // Relies on the model block having been added before the layout, so that First() is the model
  // space.
  blocks_->SetCurrent(blocks_->First());
  modified_ = false;
}

GxDbSymbolTable* GxDrawing::TableOfKind(int k) {
  switch (k) {
    case gx::kTableLayer: return layers_.get();
    case gx::kTableLinetype: return linetypes_.get();
    case gx::kTableTextStyle: return textStyles_.get();
    case gx::kTableDimStyle: return dimStyles_.get();
    case gx::kTablePntStyle: return pntStyles_.get();
    case gx::kTableImage: return images_.get();
    case gx::kTableMlineStyle: return mlineStyles_.get();
    case gx::kTableFilling: return fillings_.get();
    case gx::kTableBlock: return blocks_.get();
    default: return nullptr;
  }
}

// Id 0 stands for no entity. The block table can be null while MakeTables is rebuilding or the
// destructor is running, hence the second test; otherwise the blocks are searched in turn.
GxDbEntity* GxDrawing::FindEntity(std::int64_t id) const {
  if (id == 0 || !blocks_) return nullptr;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r))
    if (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FindEntity(id)) return e;
  return nullptr;
}

// The first table that knows the id wins, with blocks asked last. Null tables are skipped because
// they are created one after another in MakeTables.
GxDbTableRecord* GxDrawing::FindRecord(std::int64_t id) const {
  const GxDbSymbolTable* tables[] = {linetypes_.get(), layers_.get(),   textStyles_.get(),
                                     dimStyles_.get(), pntStyles_.get(), images_.get(),
                                     fillings_.get(),  mlineStyles_.get(), blocks_.get()};
  for (const GxDbSymbolTable* t : tables)
    if (t)
      if (GxDbTableRecord* r = t->FindById(id)) return r;
  return nullptr;
}

// Longer text is cut to the limit without notice.
void GxDrawing::SetDescription(std::u16string_view text) {
  description_ = std::u16string(text.substr(0, GxDbTableRecord::kMaxDescription));
}

// The generator is seeded once per process and shared by all drawings. Zero is drawn again, so an
// identity is never 0.
void GxDrawing::NewIdentity() {
  static std::mt19937_64 rng{std::random_device{}()};
  do {
    identity_ = static_cast<std::int64_t>(rng());
  } while (identity_ == 0);
}

// Accepts only named blocks of this drawing. InitNew therefore makes the model space current
// through the table itself.
bool GxDrawing::SetCurBlock(GxDbBlock* block) {
  if (!block || block->Drawing() != this || block->BlockKind() != gx::kBlockNamed) return false;
  return blocks_->SetCurrent(block);
}

// A null block clears the active layout. With check on, membership is tested first, so the kind is
// asked only of a block that belongs to this drawing; with check off, the caller answers for the
// pointer.
bool GxDrawing::SetActiveLayout(GxDbBlock* block, bool check) {
  if (block && check &&
      (!blocks_->Records().Contains(block) || block->BlockKind() == gx::kBlockNamed))
    return false;
  activeLayout_ = block;
  return true;
}

void GxDrawing::SetPickedVertex(GxDbEntity* entity, GxVertex* vertex) {
  EngineContext& ctx = EngineCtx();
  ctx.pickedEntity = entity;
  ctx.pickedVertex = vertex;
}

void GxDrawing::SetPickedPoint(const CGePoint& point) { EngineCtx().pickedPoint = point; }

// Keeps up to 150 distinct colours in order of first use. A repeated colour keeps its place, and
// when the list is full the oldest entry makes room for the new one.
void GxDrawing::AddUsedColor(std::int32_t code) {
  if (std::find(usedColors_.begin(), usedColors_.end(), code) != usedColors_.end()) return;
  if (usedColors_.size() >= 150) usedColors_.erase(usedColors_.begin());
  usedColors_.push_back(code);
}

// Like the other setters that return a bool, it leaves the old value in place when it refuses the
// new one.
bool GxDrawing::SetCircleRes(std::int32_t v) {
  if (v != 16 && v != 32 && v != 64 && v != 128 && v != 256 && v != 512) return false;
  circleRes = v;
  return true;
}

bool GxDrawing::SetSplineRes(std::int32_t v) {
  if (v < 3 || v > 50) return false;
  splineRes = v;
  return true;
}

bool GxDrawing::SetTextDetail(std::int32_t v) {
  if (v < 1 || v > 10) return false;
  textDetail = v;
  return true;
}

bool GxDrawing::SetCurLineweight(std::int32_t v) {
  if (!((v >= -3 && v <= -1) || (v >= 0 && v <= 300))) return false;
  curLineweight = static_cast<std::int16_t>(v);
  return true;
}

// The extents of a barcode are worked out again after a change of filling, in all blocks. An
// unchanged value returns early and saves that walk.
void GxDrawing::SetSolidBarcodes(bool on) {
  if ((barcodesFilled != 0) == on) return;
  barcodesFilled = on ? 1 : 0;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r))
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (e->TypeCode() == gx::kTypeBarcode) e->UpdateExtents();
}

namespace {

// Drawing properties of the view colours and the lineweight display.
constexpr int kPropModelBackground = 3031;
constexpr int kPropLayoutBackground = 3032;
constexpr int kPropLayoutForeground = 3034;
constexpr int kPropModelCursor = 3035;
constexpr int kPropLayoutCursor = 3036;
constexpr int kPropPaperColor = 3037;
constexpr int kPropLwDisplayMode = 3063;

// A current colour as hosts read it as text: an index colour as its decimal index
// (0 ByBlock, 256 ByLayer, 258 and 259 the special colours), a true colour as
// "r, g, b"; CurrentColorFromText reads each back as it is.
std::u16string CurrentColorText(std::int32_t code) {
  // Negative codes are palette colours and are written as numbers, because ColorToStr would give
  // names for ByBlock and ByLayer and empty text for 258 and 259.
  if (code >= 0) return ColorToStr(code);
  return CQvStr::Format("%d", gx::PaletteIndex(code));
}

bool CurrentColorFromText(std::u16string_view text, std::int32_t& code) {
  const std::u16string_view t = CQvStr::Trim(text);
  // These two indices are taken first because ColorFromStr accepts palette indices only up to 255,
  // besides 0 and 256.
  if (t == u"258" || t == u"259") {
    code = gx::PaletteColor(t == u"258" ? 258 : 259);
    return true;
  }
  return ColorFromStr(code, t, true);
}

}  // namespace

// One table of ids serves both GetProp and SetProp; null means the id is not a view colour.
// SetProp keeps the low 24 bits of a written value, so 0x01FF8000 is stored as 0xFF8000.
std::int32_t* GxDrawing::ViewColorOf(int id) {
  switch (id) {
    case kPropModelBackground: return &modelBackground;
    case kPropLayoutBackground: return &layoutBackground;
    case gx::kPropDrwColor7: return &color7;
    case kPropLayoutForeground: return &layoutForeground;
    case kPropModelCursor: return &modelCursor;
    case kPropLayoutCursor: return &layoutCursor;
    case kPropPaperColor: return &paperColor;
    default: return nullptr;
  }
}

// Returns 1 when the id is handled here and v is filled; other ids go on to GetRecordProp, whose
// result is passed back.
int GxDrawing::GetProp(int id, GxPropValue& v) const {
  auto setInt = [&](std::int32_t x) {
    v.type = kPropTypeInt;
    v.i = x;
  };
  auto setBool = [&](bool x) {
    v.type = kPropTypeBool;
    v.b = x;
  };
  if (const std::int32_t* color = const_cast<GxDrawing*>(this)->ViewColorOf(id)) {
    setInt(*color);
    return 1;
  }
  switch (id) {
    case kPropLwDisplayMode: setInt(lwDisplayMode); return 1;
    case gx::kPropDrwDescription:
      v.type = kPropTypeStr;
      v.s = description_;
      return 1;
    case gx::kPropDrwLocked: setBool(locked_); return 1;
    case gx::kPropDrwModified: setBool(modified_); return 1;
    case gx::kPropDrwExtentsInvisible: setBool(extentsInvisible != 0); return 1;
    case gx::kPropDrwBarcodeSymbology: setInt(barcodeSymbology); return 1;
    case gx::kPropDrwBarcodesFilled: setBool(barcodesFilled); return 1;
    case gx::kPropDrwCurColor:
    // The integer code stays the main value, and the text is added beside it under kAlsoStr, so a
    // host can read either.
    case gx::kPropDrwCurFillColor: {
      const std::int32_t code = id == gx::kPropDrwCurColor ? curColor : curFillColor;
      setInt(code);
      v.s = CurrentColorText(code);
      v.also |= GxPropValue::kAlsoStr;
      return 1;
    }
    case gx::kPropDrwCurLineweight: setInt(curLineweight); return 1;
    case gx::kPropDrwDefaultLineweight: setInt(defaultLineweight); return 1;
    case gx::kPropDrwPickUnlocked: setBool(pickUnlocked); return 1;
    case gx::kPropDrwExplodeCurves: setBool(explodeCurves); return 1;
    case gx::kPropDrwExplodeBulgePline: setBool(explodeBulgePline); return 1;
    case gx::kPropDrwExplodeSimplePline: setBool(explodeSimplePline); return 1;
    case gx::kPropDrwExplodeTtText: setBool(explodeTtText); return 1;
    case gx::kPropDrwCircleRes: setInt(circleRes); return 1;
    case gx::kPropDrwSplineRes: setInt(splineRes); return 1;
    case gx::kPropDrwTextDetail: setInt(textDetail); return 1;
    case gx::kPropDrwLwScale:
      v.type = kPropTypeDouble;
      v.d = lwScale;
      return 1;
    case gx::kPropDrwLimitsMinX:
    case gx::kPropDrwLimitsMinY:
    case gx::kPropDrwLimitsMaxX:
    case gx::kPropDrwLimitsMaxY:
      v.type = kPropTypeDouble;
      // Works only while the four limit ids are consecutive and in the same order as the array:
      // MinX, MinY, MaxX, MaxY give 0 to 3.
      v.d = limits[id - gx::kPropDrwLimitsMinX];
      return 1;
    case gx::kPropDrwLimitsOn: setBool(limitsOn != 0); return 1;
    default: return GetRecordProp(id, v);
  }
}

// A refused value returns 0 and changes nothing. Apart from the current colours, the cases here
// read the field of v they expect without looking at its type.
int GxDrawing::SetProp(int id, const GxPropValue& v) {
  if (std::int32_t* color = ViewColorOf(id)) {
    *color = v.i & 0xFFFFFF;
    return 1;
  }
  switch (id) {
    case kPropLwDisplayMode:
      if (v.i < 0 || v.i > 2) return 0;
      lwDisplayMode = v.i;
      return 1;
    case gx::kPropDrwDescription: SetDescription(v.s); return 1;
    case gx::kPropDrwLocked: locked_ = v.b; return 1;
    case gx::kPropDrwModified: modified_ = v.b; return 1;
    case gx::kPropDrwExtentsInvisible: extentsInvisible = v.b ? 1 : 0; return 1;
    case gx::kPropDrwBarcodesFilled: SetSolidBarcodes(v.b); return 1;
    case gx::kPropDrwCurColor:
    case gx::kPropDrwCurFillColor: {
      // Text is parsed into a local copy, so a text that cannot be read leaves the current colour
      // untouched.
      std::int32_t code = v.i;
      // Hosts write the current colours as text too: an index, a name or "r, g, b".
      if (v.type == kPropTypeStr && !CurrentColorFromText(v.s, code)) return 0;
      (id == gx::kPropDrwCurColor ? curColor : curFillColor) = code;
      return 1;
    }
    case gx::kPropDrwCurLineweight: return SetCurLineweight(v.i) ? 1 : 0;
    case gx::kPropDrwDefaultLineweight:
      // Negative codes such as ByLayer are refused because the default has to be a real width; the
      // upper bound also keeps the value within 16 bits.
      if (v.i < 0 || v.i > 32500) return 0;
      defaultLineweight = static_cast<std::int16_t>(v.i);
      return 1;
    case gx::kPropDrwPickUnlocked: pickUnlocked = v.b; return 1;
    case gx::kPropDrwExplodeCurves: explodeCurves = v.b; return 1;
    case gx::kPropDrwExplodeBulgePline: explodeBulgePline = v.b; return 1;
    case gx::kPropDrwExplodeSimplePline: explodeSimplePline = v.b; return 1;
    case gx::kPropDrwExplodeTtText: explodeTtText = v.b; return 1;
    case gx::kPropDrwCircleRes: return SetCircleRes(v.i) ? 1 : 0;
    case gx::kPropDrwSplineRes: return SetSplineRes(v.i) ? 1 : 0;
    case gx::kPropDrwTextDetail: return SetTextDetail(v.i) ? 1 : 0;
    case gx::kPropDrwLwScale:
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // scales.
      if (!(v.d > 0.0)) return 0;
      lwScale = v.d;
      return 1;
    default: return SetRecordProp(id, v);
  }
}

// ---- Formats -----------------------------------------------------------------------------------

std::u16string GxDrawing::FormatLength(double value) const {
  return FormatDouble(value, linearPrec, true, true, u'.');
}

// ByLayer is resolved through the current layer: a layer width of 250 gives "ByLayer (0.25)". A
// question mark appears when there is no current layer or its width is another negative code.
std::u16string GxDrawing::FormatCurLineweight(int value) const {
  switch (value) {
    case gx::kLweightByLayer: {
      const auto* layer = static_cast<const GxDbLayer*>(layers_->Current());
      if (layer && layer->lineweight == gx::kLweightDefault) return u"ByLayer (default)";
      if (!layer || layer->lineweight < 0) return u"ByLayer (?)";
      return u"ByLayer (" + FormatLineweightMm(layer->lineweight) + u")";
    }
    case gx::kLweightByBlock: return u"ByBlock";
    case gx::kLweightDefault: return u"Default (" + FormatLineweightMm(defaultLineweight) + u")";
    default: return FormatLineweightMm(value);
  }
}

namespace {
std::u16string Digits2(int v) { return CQvStr::Format("%02d", v); }
std::u16string Int(int v) { return CQvStr::Format("%d", v); }
}  // namespace

// Measures the angle from the base angle in the drawing's direction, then writes it in the unit; a
// negative unit means the drawing's own. For degrees, minutes and seconds the precision picks the
// parts: 0 whole degrees, 1 and 2 minutes, 3 and 4 seconds, above that up to four decimals of
// seconds. So 30.5125 degrees is 30 and 31 minutes at precision 2, but 30, 30 and 45 at precision
// 4.
std::u16string GxDrawing::FormatAngle(double angle, int unit, bool normalise) const {
  if (unit < 0) unit = angleUnit;
  double a = clockwise ? baseAngle - angle : angle - baseAngle;
  if (normalise) a = NormalizeAngle(a);
  const int p = anglePrec;
  switch (unit) {
    case kAngleDegrees:
    case kAngleSurveyor: return FormatDouble(a * 180.0 / ge::kPi, p, true, true, u'.');
    case kAngleGrads: return FormatDouble(a * 200.0 / ge::kPi, p, true, true, u'.') + u"g";
    case kAngleRadians: return FormatDouble(a, p, true, true, u'.') + u"r";
    case kAngleDms: break;
    default: return {};
  }
  const bool negative = a < 0.0;
  // The parts are split from the absolute value because floor would turn -10.5 into -11; the sign
  // is put back as text.
  const double deg = std::fabs(a) * 180.0 / ge::kPi;
  std::u16string sign = negative ? u"-" : u"";
  if (p <= 0) return sign + Int(static_cast<int>(std::lround(deg))) + degreeChar;
  int d = static_cast<int>(std::floor(deg));
  const double minutes = (deg - d) * 60.0;
  if (p <= 2) {
    int m = static_cast<int>(std::lround(minutes));
    // From 59.5 on, rounding would give 60 minutes, so 29.995 degrees is written as 30 degrees 00.
    if (minutes >= 59.5) {
      m = 0;
      ++d;
    }
    return sign + Int(d) + degreeChar + Digits2(m) + minuteChar;
  }
  int m = static_cast<int>(std::floor(minutes));
  double s = (minutes - m) * 60.0;
  // Passes a rounded-up second on to minutes and degrees, and wraps a full turn to 0: 359 degrees
  // 59 minutes 59.7 seconds becomes 0, 00, 00 at precision 4.
  auto carry = [&](bool up) {
    if (up) {
      s = 0.0;
      ++m;
    }
    if (m >= 60) {
      m = 0;
      ++d;
    }
    if (d >= 360) d = 0;
  };
  if (p <= 4) {
    int si = static_cast<int>(std::lround(s));
    carry(s >= 59.5);
    // The rounding was done before the carry and may hold 60, so it must be set back once the
    // carry has cleared the seconds.
    if (s == 0.0) si = 0;
    return sign + Int(d) + degreeChar + Digits2(m) + minuteChar + Digits2(si) + secondChar;
  }
  const int n = std::min(p - 4, 4);
  // The point from which the seconds would round to 60 at n decimals: 59.95 for one decimal, so
  // 59.97 is carried instead of being written as 60.0.
  const double limit = 60.0 - 0.5 * std::pow(10.0, -n);
  carry(s > limit);
  std::u16string sec = FormatDouble(s, n, true, true, u'.');
  if (s < 10.0) sec = u"0" + sec;
  return sign + Int(d) + degreeChar + Digits2(m) + minuteChar + sec + secondChar;
}

// Undoes the base angle and direction of FormatAngle without normalising the result. It always
// returns true: an unknown unit counts as 0 and so gives the base angle. Only the first 62
// characters are read.
bool GxDrawing::ParseAngle(std::u16string_view text, double& angle, int unit) const {
  if (unit < 0) unit = angleUnit;
  const std::u16string t(text.substr(0, 62));
  double v = 0.0;
  switch (unit) {
    case kAngleDegrees:
    case kAngleSurveyor: v = CQvStr::ToDouble(t) * ge::kPi / 180.0; break;
    case kAngleGrads: v = CQvStr::ToDouble(t) * ge::kPi / 200.0; break;
    case kAngleRadians: v = CQvStr::ToDouble(t); break;
    case kAngleDms: {
      std::size_t at = t.find(degreeChar);
      // An underscore can stand in for the degree mark, and further down for the minute mark, so
      // such angles can be typed on a plain keyboard. Thus "-10_30_36" gives 10 + 0.5 + 0.01, or
      // -10.51 degrees.
      if (degreeChar == 0 || at == std::u16string::npos) at = t.find(u'_');
      double degrees = 0.0, minutes = 0.0, seconds = 0.0;
      std::u16string rest;
      if (at == std::u16string::npos) {
        degrees = CQvStr::ToInt(t);
      } else {
        degrees = CQvStr::ToInt(std::u16string_view(t).substr(0, at));
        rest = t.substr(at + 1);
        std::size_t mat = rest.find(minuteChar);
        if (minuteChar == 0 || mat == std::u16string::npos) mat = rest.find(u'_');
        if (mat == std::u16string::npos) {
          minutes = CQvStr::ToInt(rest);
        } else {
          minutes = CQvStr::ToInt(std::u16string_view(rest).substr(0, mat));
          seconds = CQvStr::ToDouble(std::u16string_view(rest).substr(mat + 1));
        }
      }
      // The sign is read from the text because an integer 0 cannot carry it: "-0_30" must give
      // minus half a degree.
      const bool negative = !t.empty() && CQvStr::Trim(t).substr(0, 1) == u"-";
      const double magnitude = std::fabs(degrees) + minutes / 60.0 + seconds / 3600.0;
      v = (negative ? -magnitude : magnitude) * ge::kPi / 180.0;
      break;
    }
    default: v = 0.0; break;
  }
  angle = clockwise ? baseAngle - v : v + baseAngle;
  return true;
}

// ---- Passes ---------------------------------------------------------------------------------------

namespace {
// A function-local static is set up at first use, so a reload function can be registered even
// during static initialisation. Null means none is registered.
GxPointArrayReload& PointArrayReload() {
  static GxPointArrayReload reload = nullptr;
  return reload;
}
}  // namespace

void RegisterPointArrayReload(GxPointArrayReload reload) { PointArrayReload() = reload; }

// The order matters: references are bound first, then point arrays are read, fonts measured and
// changed entities updated, as each step builds on the ones before.
void GxDrawing::AfterLoad(GxProgress* progressBox) {
  for (GxDbTableRecord* r = pntStyles_->First(); r; r = GxDbSymbolTable::NextOf(r)) r->BindRefs(nullptr);
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased()) continue;
      // An entity whose references cannot be bound is marked erased rather than removed, which
      // keeps the walk through the list valid and makes the array pass below skip it.
      if (!e->BindRefs(nullptr)) e->SetErased(true);  // not-erasable entities stay
    }
  }
  // The points of an array live in its own text file, not in the drawing.
  if (PointArrayReload()) {
    for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e))
        if (!e->IsErased() && e->TypeCode() == gx::kTypePtArray) PointArrayReload()(e, progressBox);
    }
  }
  // Font measurements are not stored: without them a loaded Windows-font text
  // would lay out a different box than it had when it was saved.
  UpdateWinFonts();
  // Needed even after UpdateWinFonts, which returns early when no measurement changed and
  // otherwise updates only blocks with Windows-font texts.
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r))
    static_cast<GxDbBlock*>(r)->UpdateChangedEntities();
}

// Stores its own copy. Null, empty or oversized data removes what was there before instead of
// keeping it.
void GxDrawing::SetXData(const GxXData* x) {
  if (!x || x->bytes.empty() || x->bytes.size() > static_cast<std::size_t>(GxXData::kMaxLength)) {
    xdata_.reset();
    return;
  }
  xdata_ = std::make_unique<GxXData>(*x);
}

void GxDrawing::ClearXData() {
  xdata_.reset();
  userData.clear();
  // Clearing alone keeps the allocated memory; this asks for it to be given back.
  userData.shrink_to_fit();
}

// Measures one style, or all of them when `only` is null. If any measurement changed, every
// Windows-font text is laid out again, including texts of other styles.
void GxDrawing::UpdateWinFonts(GxDbTextStyle* only) {
  bool changed = false;
  if (only) {
    changed = only->MeasureWinFont();
  } else {
    // The results are combined with |=, which does not short-circuit, so each style is measured
    // even after one has changed.
    for (GxDbTableRecord* r = textStyles_->First(); r; r = GxDbSymbolTable::NextOf(r))
      changed |= static_cast<GxDbTextStyle*>(r)->MeasureWinFont();
  }
  if (!changed) return;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    bool any = false;
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->TypeCode() != gx::kTypeTextWin) continue;
      e->flags |= gx::kEntChanged;
      any = true;
    }
    if (any) b->UpdateChangedEntities();
  }
}

namespace {
bool CarriesText(std::int16_t type) {
  switch (type) {
    case gx::kTypeText:
    case gx::kTypeTextWin:
    case gx::kTypeAttdef:
    case gx::kTypeMText:
    case gx::kTypeArcText:
    case gx::kTypeLeader:
      return true;
    default:
      // Dimension types are tested as a range, so their codes must stay contiguous between the
      // first and last.
      return type >= gx::kTypeDimFirst && type <= gx::kTypeDimLast;
  }
}
}  // namespace

// Returns the number of entities marked; erased ones are counted too, as the walk does not test
// for them. Each block is updated once after its walk, not once per text.
int GxDrawing::RefreshTexts() {
  int n = 0;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    bool any = false;
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (!CarriesText(e->TypeCode())) continue;
      // A changed entity decodes, lays out and sets its outline flag again when
      // its extents are next updated.
      e->flags |= gx::kEntChanged;
      any = true;
      ++n;
    }
    if (any) b->UpdateChangedEntities();
  }
  return n;
}

// Marks entities of all types, unlike RefreshTexts, but does not measure fonts again. The old box
// of the block is emptied before the update, so stale extents are not carried over.
void GxDrawing::RegenAll() {
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    b->extents = {};
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) e->flags |= gx::kEntChanged;
    b->UpdateChangedEntities();
  }
}
