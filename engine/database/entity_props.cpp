// The common property layer of every entity: ids 5001-5060, read and written by id
// through the value register.

#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/palette.h"

namespace {
// Fill with the special colour 259, and the XData bytes at their address.
constexpr int kFillSpecialProp = 5011;
constexpr int kXDataBytesProp = 5044;
// First tag of the extended data that holds a text (property 5045).
constexpr std::int16_t kTextXDataTagId = 10001;
// Text XData of this many bytes or more does not fit the string register.
constexpr std::size_t kMaxTextXDataBytes = 15996;
// Lineweights in micrometres an entity can carry.
constexpr std::int32_t kMaxLineweight = 32500;
// Curve resolution of the length measure: fine enough that a circle's polygon
// is within a millionth of its circumference.
constexpr std::int32_t kLengthCurveRes = 4096;

// The RGB a colour code is read as: true colours and palette colours as
// themselves, every other code (ByLayer, ByBlock, the special colours) as the
// drawing's default colour.
std::int32_t ColorAsRgb(std::int32_t code, const GxDrawing* drawing) {
  if (code >= 0) return code & 0xFFFFFF;
  const int n = gx::PaletteIndex(code);
  if (n >= 1 && n <= 255) return static_cast<std::int32_t>(ColorToRgb(code, drawing));
  return static_cast<std::int32_t>(ColorToRgb(gx::PaletteColor(7), drawing));
}

void SetReference(GxPropValue& v, const GxDbTableRecord* record, std::u16string name) {
  v.type = kPropTypeInt64;
  v.i64 = record ? record->Id() : 0;
  v.object = record;
  v.s = std::move(name);
  v.also = GxPropValue::kAlsoStr;
}

// An id with its two text forms: the low 32 bits as int, lower-case hexadecimal.
void SetWideId(GxPropValue& v, std::int64_t value) {
  v.type = kPropTypeInt64;
  v.i64 = value;
  v.i = static_cast<std::int32_t>(value);
  v.s = HandleToHexStr(value);
  v.also = GxPropValue::kAlsoInt | GxPropValue::kAlsoStr;
}

// The value of an id put: int puts are sign-extended, text is hexadecimal (empty 0).
bool WideIdOf(const GxPropValue& v, std::int64_t& out) {
  switch (v.type) {
    case kPropTypeInt: out = v.i; return true;
    case kPropTypeInt64: out = v.i64; return true;
    case kPropTypeStr: out = HexStrToHandle(v.s); return true;
    default: return false;
  }
}

// A lineweight put in millimetres: the three negative codes within 0.01, else
// 0..32.5 mm rounded to micrometres.
bool LineweightFromMm(double mm, std::int32_t& out) {
  for (int code : {gx::kLweightDefault, gx::kLweightByBlock, gx::kLweightByLayer}) {
    if (std::fabs(mm - code) <= 0.01) {
      out = code;
      return true;
    }
  }
  if (!(mm >= 0.0 && mm <= kMaxLineweight / 1000.0)) return false;
  out = static_cast<std::int32_t>(std::lround(mm * 1000.0));
  return true;
}
}  // namespace

double GxDbEntity::MeasureLength() const {
  GxPaintBuf buf(GxPaintBuf::kMainPoints, GxPaintBuf::kMainRuns);
  buf.curveRes = kLengthCurveRes;
  Tessellate(buf);
  double total = 0.0;
  buf.ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t runFlags) {
    if (n < 2) return;
    for (std::int32_t i = 1; i < n; ++i) total += p[i - 1].DistanceTo(p[i]);
    if (runFlags & kRunClosed) total += p[n - 1].DistanceTo(p[0]);
  });
  return total;
}

const GxExtents& GxDbEntity::CurrentExtents() const {
  if (flags & gx::kEntChanged) const_cast<GxDbEntity*>(this)->UpdateExtents();
  return extents;
}

int GxDbEntity::GetBaseProp(int id, GxPropValue& v) const {
  auto setInt = [&](std::int32_t x) {
    v.type = kPropTypeInt;
    v.i = x;
  };
  auto setBool = [&](bool x) {
    v.type = kPropTypeBool;
    v.b = x;
  };
  auto setDouble = [&](double x) {
    v.type = kPropTypeDouble;
    v.d = x;
  };
  switch (id) {
    case gx::kPropEntId: SetWideId(v, key); return 1;
    case gx::kPropEntKey: setInt(userKey); return 1;
    case gx::kPropEntColor:
    case gx::kPropEntFillColor: {
      const std::int32_t code = id == gx::kPropEntColor ? color : fillColor;
      setInt(ColorAsRgb(code, Drawing()));
      v.s = ColorToStr(code);
      v.also = GxPropValue::kAlsoStr;
      return 1;
    }
    case gx::kPropEntFilled: setBool(flags & gx::kEntFilled); return 1;
    case kFillSpecialProp: setBool(fillColor == gx::kColorBackground); return 1;
    // The colour and fill-colour families: by index (0 for true colours), as RGB
    // (palette colours as their RGB, the other codes as the default colour; the bool
    // tells a true colour), and the ByLayer and ByBlock tests.
    case 5004:
    case 5013: {
      const std::int32_t c = id == 5004 ? color : fillColor;
      const int n = gx::IsPaletteCode(c) ? gx::PaletteIndex(c) : -1;
      setInt(n >= 0 && n <= 256 ? n : 0);
      v.b = gx::IsPaletteCode(c);
      v.also = GxPropValue::kAlsoBool;
      return 1;
    }
    case 5005:
    case 5014: {
      const std::int32_t c = id == 5005 ? color : fillColor;
      setInt(ColorAsRgb(c, Drawing()));
      v.b = !gx::IsPaletteCode(c);
      v.also = GxPropValue::kAlsoBool;
      return 1;
    }
    case 5006: setBool(color == gx::kColorByLayer); return 1;
    case 5007: setBool(color == gx::kColorByBlock); return 1;
    case 5015: setBool(fillColor == gx::kColorByLayer); return 1;
    case 5016: setBool(fillColor == gx::kColorByBlock); return 1;
    case gx::kPropEntFillAlpha: setInt(fillAlpha); return 1;
    case gx::kPropEntFilling: SetReference(v, filling, filling ? filling->Name() : std::u16string()); return 1;
    case gx::kPropEntLayer: SetReference(v, layer, layer ? layer->Name() : std::u16string()); return 1;
    case gx::kPropEntLinetype: SetReference(v, linetype, linetype ? linetype->Name() : std::u16string()); return 1;
    case gx::kPropEntLtScale: setDouble(ltScale); return 1;
    case gx::kPropEntLineweight: setInt(lineweight); return 1;
    case gx::kPropEntBlock: SetReference(v, block_, block_ ? block_->Name() : std::u16string()); return 1;
    case gx::kPropEntDrawing:
      v.type = kPropTypeInt64;
      v.object = Drawing();
      return 1;
    case gx::kPropEntLocked: setBool(IsLocked()); return 1;
    case gx::kPropEntVisible:
      setBool(!(flags & gx::kEntHidden) && (kind == gx::kTypeViewport || !layer || !layer->IsOff()));
      return 1;
    case gx::kPropEntHidden: setBool(flags & gx::kEntHidden); return 1;
    case gx::kPropEntType: setInt(kind); return 1;
    case gx::kPropEntErased: setBool(IsErased()); return 1;
    case gx::kPropEntNotErasable: setBool(flags & gx::kEntNotErasable); return 1;
    case gx::kPropEntSelected: setBool(flags & gx::kEntSelected); return 1;
    case gx::kPropEntUserValue: SetWideId(v, userValue); return 1;
    case gx::kPropEntXDataTag1: setInt(XData() ? xdata_.tag1 : 0); return 1;
    case gx::kPropEntXDataTag2: setInt(XData() ? xdata_.tag2 : 0); return 1;
    case gx::kPropEntXDataLength: setInt(static_cast<std::int32_t>(xdata_.bytes.size())); return 1;
    case kXDataBytesProp:
      // The bytes themselves, for the host to read in place: an address, no handle.
      v.type = kPropTypeInt64;
      v.object = XData() ? xdata_.bytes.data() : nullptr;
      return 1;
    case gx::kPropEntXDataText: {
      // Text XData: tag 1 10001, the UTF-16 text with its terminator. Longer texts
      // than the string register takes read as present but empty.
      v.type = kPropTypeStr;
      v.s.clear();
      v.b = XData() && xdata_.tag1 == kTextXDataTagId;
      v.also = GxPropValue::kAlsoBool;
      if (v.b && xdata_.bytes.size() < kMaxTextXDataBytes) {
        for (std::size_t i = 0; i + 1 < xdata_.bytes.size(); i += 2) {
          const auto c = static_cast<char16_t>(xdata_.bytes[i] | (xdata_.bytes[i + 1] << 8));
          if (c == 0) break;
          v.s.push_back(c);
        }
      }
      return 1;
    }
    case gx::kPropEntZ: setDouble(z); return 1;
    case 5052: setDouble(CurrentExtents().xMin); return 1;
    case 5053: setDouble(CurrentExtents().yMin); return 1;
    case 5054: setDouble(CurrentExtents().xMax); return 1;
    case 5055: setDouble(CurrentExtents().yMax); return 1;
    case 5056: setDouble((CurrentExtents().xMin + extents.xMax) / 2); return 1;
    case 5057: setDouble((CurrentExtents().yMin + extents.yMax) / 2); return 1;
    case 5058: setDouble(CurrentExtents().xMax - extents.xMin); return 1;
    case 5059: setDouble(CurrentExtents().yMax - extents.yMin); return 1;
    case gx::kPropEntLength: setDouble(MeasureLength()); return 1;
    default: return 0;
  }
}

int GxDbEntity::PutBaseProp(int id, const GxPropValue& v) {
  switch (id) {
    case gx::kPropEntId: {
      std::int64_t value = 0;
      // Id 0 names no object: an entity given it could not be found or referred to.
      if (!WideIdOf(v, value) || value == 0) return 0;
      // An id given from outside is taken as unique, as a file's handles are: a
      // look through every entity for each one would make imports quadratic.
      GxDrawing* d = Drawing();
      key = value;
      // Ids given from outside (a file's handles) stay clear of the ids the
      // drawing hands out next.
      if (d) d->ReserveIdsUpTo(value);
      return 1;
    }
    case gx::kPropEntKey: {
      const std::int32_t old = userKey;
      userKey = v.i;
      if (old != userKey && !ReportsSuspended()) RecordEntPropInt(Drawing(), this, id, old, userKey);
      return 1;
    }
    // Colour as RGB or as a colour text; a text naming the colour already set is
    // refused, a fill colour text only when it does not parse.
    case gx::kPropEntColor:
      if (v.type == kPropTypeStr) return SetColorText(v.s) ? 1 : 0;
      SetColorValue(false, v.i);
      return 1;
    case gx::kPropEntFillColor: {
      if (v.type != kPropTypeStr) {
        SetFillColorValue(false, v.i);
        return 1;
      }
      std::int32_t code = 0;
      if (!ColorFromStr(code, v.s, true)) return 0;
      SetFillColor(code);
      return 1;
    }
    // By index 1..255 palette, 256 ByLayer, 259 the fill colour code, else ByBlock; as RGB the low
    // 24 bits; the ByLayer and ByBlock puts take any value.
    case 5004: SetColorValue(true, v.i); return 1;
    case 5005: SetColorValue(false, v.i); return 1;
    case 5006: SetColor(gx::kColorByLayer); return 1;
    case 5007: SetColor(gx::kColorByBlock); return 1;
    case 5013: SetFillColorValue(true, v.i); return 1;
    case 5014: SetFillColorValue(false, v.i); return 1;
    case 5015: SetFillColor(gx::kColorByLayer); return 1;
    case 5016: SetFillColor(gx::kColorByBlock); return 1;
    case gx::kPropEntFillAlpha: SetFillAlpha(v.i < 0 ? 255u : static_cast<std::uint32_t>(v.i)); return 1;
    case gx::kPropEntFilled: {
      const bool old = flags & gx::kEntFilled;
      if (old == v.b) return 1;
      flags ^= gx::kEntFilled;
      MarkChanged();
      if (!ReportsSuspended()) RecordEntPropBool(Drawing(), this, id, old, v.b);
      return 1;
    }
    case gx::kPropEntFilling: {
      if (v.type == kPropTypeStr) return SetFillingByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64) return 0;
      if (v.i64 == 0) {
        filling = nullptr;
        MarkChanged();
        return 1;
      }
      GxDrawing* d = Drawing();
      auto* f = d ? static_cast<GxDbFilling*>(d->Fillings().FindById(v.i64)) : nullptr;
      if (!f || (v.object && v.object != f)) return 0;
      filling = f;
      MarkChanged();
      return 1;
    }
    // Layer and linetype assignments by a put reach the undo list but not the change hook.
    case gx::kPropEntLayer: {
      if (v.type == kPropTypeStr) {
        GxDrawing* d = Drawing();
        GxDbLayer* l = d ? d->Layers().Find(v.s) : nullptr;
        if (!l) return 0;
        SetLayer(l, false);
        return 1;
      }
      if (v.type != kPropTypeInt64) return 0;
      GxDrawing* d = Drawing();
      auto* l = d ? static_cast<GxDbLayer*>(d->Layers().FindById(v.i64)) : nullptr;
      // A handle must be this drawing's very record, not one that shares its id.
      if (!l || (v.object && v.object != l)) return 0;
      SetLayer(l, false);
      return 1;
    }
    case gx::kPropEntLinetype: {
      if (v.type == kPropTypeStr) {
        GxDrawing* d = Drawing();
        GxDbLinetype* lt = d ? d->Linetypes().Find(v.s) : nullptr;
        if (!lt) return 0;
        SetLinetype(lt, false);
        return 1;
      }
      if (v.type != kPropTypeInt64) return 0;
      GxDrawing* d = Drawing();
      auto* lt = d ? static_cast<GxDbLinetype*>(d->Linetypes().FindById(v.i64)) : nullptr;
      if (!lt || (v.object && v.object != lt)) return 0;
      SetLinetype(lt, false);
      return 1;
    }
    case gx::kPropEntLtScale:
      if (!(v.d >= 0.001 && v.d <= 1000.0)) return 0;
      ltScale = static_cast<float>(v.d);
      MarkChanged();
      return 1;
    case gx::kPropEntLineweight: {
      std::int32_t value = 0;
      if (v.type == kPropTypeDouble) {
        if (!LineweightFromMm(v.d, value)) return 0;
      } else {
        if (v.i < gx::kLweightDefault || v.i > kMaxLineweight) return 0;
        value = v.i;
      }
      // Extents, length and area do not depend on the lineweight, which only says how
      // a run is drawn: they stay valid. (The program gives every contour it draws one
      // right after making it; marking it changed fitted each outline a second time.)
      lineweight = static_cast<std::int16_t>(value);
      return 1;
    }
    case gx::kPropEntLocked: {
      const bool old = flags & gx::kEntLocked;
      if (old == v.b) return 1;
      flags ^= gx::kEntLocked;
      if (!ReportsSuspended()) RecordEntPropBool(Drawing(), this, id, old, v.b);
      return 1;
    }
    case gx::kPropEntHidden: SetHidden(v.b, false); return 1;
    case gx::kPropEntErased: return SetErased(v.b) || IsErased() == v.b ? 1 : 0;
    case gx::kPropEntNotErasable:
      // Refused for an erased entity that may not come back yet.
      return SetNotErasable(v.b) || ((flags & gx::kEntNotErasable) != 0) == v.b ? 1 : 0;
    case gx::kPropEntUserValue: {
      std::int64_t value = 0;
      if (!WideIdOf(v, value)) return 0;
      userValue = value;
      return 1;
    }
    case gx::kPropEntXDataTag2:
      if (!XData()) return 0;
      xdata_.tag2 = static_cast<std::int16_t>(v.i & 0xFFFF);
      return 1;
    case kXDataBytesProp:
      // As many bytes as the XData holds, from the host's memory at the address given.
      if (!XData() || v.object == nullptr) return 0;
      std::memcpy(xdata_.bytes.data(), v.object, xdata_.bytes.size());
      return 1;
    case kFillSpecialProp:
      // Off turns only the special colour back into a plain one (palette 7).
      if (v.b) {
        fillColor = gx::kColorBackground;
      } else if (fillColor == gx::kColorBackground) {
        fillColor = gx::PaletteColor(7);
      } else {
        return 1;
      }
      MarkChanged();
      return 1;
    case gx::kPropEntXDataText: return v.type == kPropTypeStr && SetTextXData(v.s) ? 1 : 0;
    case gx::kPropEntZ: SetZ(v.d, false); return 1;
    default: return 0;
  }
}
