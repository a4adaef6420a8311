// The multipolygon exports: a host collects outlines from point buffers, text in
// a paint font and barcodes, transforms and copies them, and generates hatch
// lines inside them. None of them sets the error code.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/multipolygon.h"
#include "engine/api/point_buffer.h"
#include "engine/api/vextral64.h"
#include "engine/barcode/barcode.h"
#include "engine/core/object_registry.h"
#include "engine/text/font.h"
#include "engine/text/font_char.h"
#include "shared/geometry/ge_constants.h"

namespace {

using gx::CheckMultipolygon;

gx::BarcodeTextAnchors g_barcodeAnchors;

CQvFont* CheckPaintFont(GXHANDLE handle) {
  handle = gx::ResolveHandle(gx::ObjectKind::kFont, handle);
  if (!handle) return nullptr;
  return static_cast<CQvFont*>(static_cast<CQvObject*>(handle));
}

// The next code point of a UTF-16 text; a lone surrogate stands for itself.
std::uint32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  const char16_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    return 0x10000 + ((static_cast<std::uint32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
  return c;
}

CGePoint Along(const CGePoint& p, double angle, double d) {
  return {p.x + d * std::cos(angle), p.y + d * std::sin(angle)};
}

}  // namespace

namespace gx {
const BarcodeTextAnchors& LastBarcodeAnchors() { return g_barcodeAnchors; }
void ForgetLastBarcodeAnchors() { g_barcodeAnchors = {}; }
}  // namespace gx

GX_API GXHANDLE gxPaint_CreateMpgon(void) try {
  GX_ENTRY_GUARD();
  return gx::HandleOf(gx::Multipolygons().Append(std::make_unique<CMpgon>()));
} GX_EXPORT_CATCH()

GX_API int gxPaint_DeleteMpgon(GXHANDLE mpgon) try {
  GX_ENTRY_GUARD();
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m) return 0;
  return gx::Multipolygons().Delete(m) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonClear(GXHANDLE mpgon) try {
  GX_ENTRY_GUARD();
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m) return 0;
  m->Polylines().DeleteAll();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonAddPgon(GXHANDLE mpgon, GXHANDLE buffer) try {
  GX_ENTRY_GUARD();
  CMpgon* m = CheckMultipolygon(mpgon);
  CPtsBuffer* b = gx::CheckPointBuffer(buffer);
  if (!m || !b) return 0;
  m->Polylines().AddPline(b->points, 0);
  if (gx::Library().clearPtbufAfterUse) b->Clear();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonAddText(GXHANDLE mpgon, GXHANDLE font, double x, double y, const char16_t* text,
                                int detail) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  CMpgon* m = CheckMultipolygon(mpgon);
  CQvFont* f = CheckPaintFont(font);
  if (!m || !f || !text) return 0;
  detail = std::clamp(detail, 0, 10);
  const gx::LibrarySettings& s = gx::Library();
  const double direction = s.paintTextBackwards ? s.paintTextAngle + ge::kPi : s.paintTextAngle;
  CGePoint pen{x, y};
  CItemPlineList& out = m->Polylines();
  const std::u16string_view chars(text);
  for (std::size_t i = 0; i < chars.size();) {
    const std::uint32_t code = NextCodePoint(chars, i);
    const CQvFontChar* ch = f->GetChar(code, true);
    if (!ch) continue;
    if (code != u' ') {
      CQvGlyphPlace place;
      place.Set(pen, s.paintTextHeight, s.paintTextWidth, s.paintTextAngle, s.paintTextOblique,
                s.paintTextUpsideDown, s.paintTextBackwards, s.paintTextSpacing);
      for (int index = 0;; ++index) {
        CGePolyline outline;
        if (!ch->GetPolyline(place, index, outline, detail)) break;
        out.AddPline(outline, 0);
        // Detail 0 is the one cell box.
        if (detail == 0) break;
      }
    }
    pen = Along(pen, direction, s.paintTextHeight * s.paintTextWidth * (ch->advance + s.paintTextSpacing));
  }
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonAddBarcode(GXHANDLE mpgon, int type, double x, double y, double width, double height,
                                   const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height);
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m || !text || type < 0) return 0;
  const gx::LibrarySettings& s = gx::Library();
  CGeBarcode code;
  code.SetText(text);
  code.SetWidth(width);
  code.SetHeight(height);
  code.SetAngle(s.barcodeAngle);
  const double angle = code.angle;
  CGePoint corner{x, y};
  if (s.barcodeAtCentre) {
    const double c = std::cos(angle), sn = std::sin(angle);
    const double dx = -code.width / 2, dy = -code.height / 2;
    corner = {x + dx * c - dy * sn, y + dx * sn + dy * c};
  }
  code.SetPosition(corner);
  if (s.barcodeMargin >= 0) code.SetGuardExtension(s.barcodeMargin * code.height);
  if (s.barcodeSetting164 >= 0) code.SetQuietZone(s.barcodeSetting164);
  if (s.barcodeSetting169 >= 0) code.SetBarWidthReduction(s.barcodeSetting169);
  if (s.barcodeWideRatio >= 2 && s.barcodeWideRatio <= 3) code.SetRatio(s.barcodeWideRatio);
  code.SetInvert(s.barcodeOption165);
  code.SetCorrectionLevel(static_cast<std::uint64_t>(std::max(0, s.barcodeEcLevel)));
  code.SetAddChecksum(s.barcodeOption167);

  // Built aside first: a text the symbology cannot hold adds nothing.
  CItemPlineList bars;
  if (!code.Generate(static_cast<std::uint64_t>(type), &bars, 0) || bars.IsEmpty()) return 0;
  CItemPlineList& out = m->Polylines();
  while (CQvObject* item = bars.Head()) out.Append(bars.Detach(item));

  gx::BarcodeTextAnchors& a = g_barcodeAnchors;
  a = {};
  a.type = static_cast<std::uint64_t>(type);
  a.angle = angle;
  double slots[5];
  if (code.GetEanTextSlots(slots)) {
    a.count = 5;
    for (int i = 0; i < 5; ++i) a.points[i] = Along(corner, angle, slots[i]);
  } else {
    const double inset = s.barcodeSetting164;
    a.count = 2;
    a.points[0] = Along(corner, angle, inset);
    a.points[1] = Along(corner, angle, code.width - inset);
  }
  return 1;
} GX_EXPORT_CATCH()

// ---- Transforms and copies -------------------------------------------------------------------

GX_API int gxPaint_MpgonMove(GXHANDLE mpgon, double dx, double dy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m) return 0;
  m->Polylines().Move(dx, dy);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonRotate(GXHANDLE mpgon, double cx, double cy, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, angle);
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m) return 0;
  m->Polylines().Rotate({cx, cy}, angle);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonScale(GXHANDLE mpgon, double cx, double cy, double sx, double sy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, sx, sy);
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m) return 0;
  m->Polylines().Scale({cx, cy}, sx, sy);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonMirror(GXHANDLE mpgon, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  CMpgon* m = CheckMultipolygon(mpgon);
  if (!m || (x1 == x2 && y1 == y2)) return 0;
  m->Polylines().Mirror({x1, y1}, {x2, y2});
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_MpgonCopy(GXHANDLE source, GXHANDLE destination) try {
  GX_ENTRY_GUARD();
  CMpgon* from = CheckMultipolygon(source);
  CMpgon* to = CheckMultipolygon(destination);
  if (!from || !to) return 0;
  if (from == to) return from->Polylines().IsEmpty() ? 0 : 1;
  to->Polylines().CopyFrom(from->Polylines());
  return from->Polylines().IsEmpty() ? 0 : 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_HatchGen(GXHANDLE boundary, GXHANDLE destination, double spacing, double angle,
                            double lineWidth) try {
  GX_ENTRY_GUARD();
  GX_FINITE(spacing, angle, lineWidth);
  CMpgon* from = CheckMultipolygon(boundary);
  CMpgon* to = CheckMultipolygon(destination);
  if (!from || !to) return 0;
  const std::size_t made =
      gx::GenerateHatchLines(std::as_const(*from).Polylines(), spacing, angle, lineWidth, to->Polylines());
  return made > 0 ? 1 : 0;
} GX_EXPORT_CATCH()
