#include "engine/barcode/barcode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_corner.h"
#include "shared/util/qv_stream.h"

namespace gx {
const std::vector<BarcodeSymbology>& BarcodeSymbologies() {
  static const std::vector<BarcodeSymbology> table = {
      {kBarcodeCode39, u"Code 39"},
      {kBarcodeCode93, u"Code 93"},
      {kBarcodeCode128, u"Code 128"},
      {kBarcodeEan8, u"EAN 8"},
      {kBarcodeEan13, u"EAN 13"},
      {kBarcodeItf, u"Interleaved 2 of 5 (ITF)"},
      {kBarcodeQr, u"QR-code"},
      {kBarcodeMicroQr, u"Micro QR-code"},
      {kBarcodeDataMatrix, u"Data Matrix"},
      {kBarcodeDataMatrixRect, u"Data Matrix (rect)"},
  };
  return table;
}

int BarcodeSymbologyIndex(std::uint64_t code) {
  const auto& t = BarcodeSymbologies();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].code == code) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace gx

namespace {
// The error placeholder: the letters E, R, R between frame marks in a 100 x 50 box.
const std::vector<BarcodeOutline>& PlaceholderShapes() {
  static const std::vector<BarcodeOutline> shapes = {
      {{0, 0}, {0, 50}, {7, 50}, {7, 0}},
      {{93, 0}, {93, 50}, {100, 50}, {100, 0}},
      {{40, 50}, {60, 50}, {60, 45}, {40, 45}},
      {{40, 0}, {40, 5}, {60, 5}, {60, 0}},
      {{18, 10}, {18, 40}, {33, 40}, {33, 35}, {23, 35}, {23, 28}, {30, 28}, {30, 23}, {23, 23}, {23, 15}, {33, 15},
       {33, 10}},
      {{43, 10}, {43, 40}, {58, 40}, {58, 25}, {54, 25}, {58, 10}, {53, 10}, {49, 25}, {48, 25}, {48, 10}},
      {{48, 35}, {53, 35}, {53, 30}, {48, 30}},
      {{68, 10}, {68, 40}, {83, 40}, {83, 25}, {79, 25}, {83, 10}, {78, 10}, {74, 25}, {73, 25}, {73, 10}},
      {{73, 35}, {78, 35}, {78, 30}, {73, 30}},
      {{18, 50}, {28, 50}, {28, 45}, {18, 45}},
      {{73, 50}, {83, 50}, {83, 45}, {73, 45}},
      {{73, 5}, {83, 5}, {83, 0}, {73, 0}},
      {{18, 5}, {28, 5}, {28, 0}, {18, 0}},
  };
  return shapes;
}

bool IsBlank(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

void RotateInPlace(CGePoint& p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  p = {p.x * c - p.y * s, p.x * s + p.y * c};
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }
}  // namespace

// ---- Setters -----------------------------------------------------------------------------

bool CGeBarcode::SetType(std::uint64_t code) {
  if (gx::BarcodeSymbologyIndex(code) < 0) return false;
  if (code != type) {
    type = code;
    version = 0;
  }
  return true;
}

bool CGeBarcode::SetText(std::u16string_view t) {
  const std::size_t zero = t.find(u'\0');
  if (zero != std::u16string_view::npos) t = t.substr(0, zero);
  if (t.size() > gx::kBarcodeMaxText) return false;
  text.assign(t);
  textLength = text.size();
  return true;
}

bool CGeBarcode::SetPosition(const CGePoint& p) {
  position = p;
  return true;
}

bool CGeBarcode::SetAngle(double a) {
  angle = NormalizeAngle(a);
  return true;
}

bool CGeBarcode::SetWidth(double w) {
  if (!(w > 0.0001)) return false;
  width = w;
  return true;
}

bool CGeBarcode::SetHeight(double h) {
  if (!(h > 0.0001)) return false;
  height = h;
  return true;
}

bool CGeBarcode::SetGuardExtension(double e) {
  if (!(e >= 0.0)) return false;
  guardExtension = e;
  return true;
}

bool CGeBarcode::SetQuietZone(double q) {
  if (!(q >= 0.0)) return false;
  quietZone = q;
  return true;
}

bool CGeBarcode::SetBarWidthReduction(double d) {
  if (!(d >= 0.0)) return false;
  barWidthReduction = d;
  return true;
}

bool CGeBarcode::SetRatio(double r) {
  if (!(r <= 3.0)) return false;
  ratio = r;
  return true;
}

bool CGeBarcode::SetInvert(bool on) {
  invert = on;
  return true;
}

bool CGeBarcode::SetAddChecksum(bool on) {
  addChecksum = on;
  return true;
}

bool CGeBarcode::SetCorrectionLevel(std::uint64_t level) {
  correctionLevel = level;
  return true;
}

bool CGeBarcode::SetModuleMode(std::uint64_t mode) {
  if (mode > 2) return false;
  moduleMode = mode;
  return true;
}

// ---- Generation -----------------------------------------------------------------------------

bool CGeBarcode::Generate(std::uint64_t code, CItemPlineList* list, int mode) {
  status = gx::kBarcodeOk;
  CItemPlineList& out = list ? *list : ownOutlines;
  // The own list is emptied even for a blank text: an entity whose text was cleared
  // must not keep showing the bars of its old text.
  if (!list) ownOutlines.DeleteAll();
  fresh_.clear();
  if (IsBlank(text)) {
    status = gx::kBarcodeBlankText;
    return false;
  }
  columns = 0;
  rows = 0;
  if (gx::BarcodeSymbologyIndex(code) < 0) {
    status = gx::kBarcodeUnknownCode;
    return false;
  }
  if (code != type) {
    type = code;
    version = 0;
  }
  const bool ok = RunEncoder(mode);
  bool result = ok;
  if (ok) {
    if (barWidthReduction > 0.0) OffsetOutlines(std::min(moduleSize / 3.0, barWidthReduction));
    PlaceOutlines();
    if (invert && gx::IsBarcode2d(type) && !fresh_.empty()) {
      BarcodeOutline box = {{0, 0}, {0, height}, {width, height}, {width, 0}};
      for (CGePoint& p : box) {
        if (angle != 0.0) RotateInPlace(p, angle);
        p = {p.x + position.x, p.y + position.y};
      }
      fresh_.front() = box;
    }
  } else if (mode == 0) {
    AppendPlaceholder();
  } else if (mode == 1) {
    result = status == gx::kBarcodeOk;
  }
  for (const BarcodeOutline& o : fresh_) {
    CItemPline* item = out.AddNew(0);
    for (const CGePoint& p : o) item->AddVertex(p);
    item->SetClosed(true);
  }
  fresh_.clear();
  return result;
}

bool CGeBarcode::RunEncoder(int mode) {
  switch (type) {
    case gx::kBarcodeCode39: return EncodeCode39();
    case gx::kBarcodeCode93: return EncodeCode93();
    case gx::kBarcodeCode128: return EncodeCode128();
    case gx::kBarcodeEan13: return EncodeEan(true);
    case gx::kBarcodeEan8: return EncodeEan(false);
    case gx::kBarcodeItf: return EncodeItf();
    case gx::kBarcodeQr: return EncodeQr();
    case gx::kBarcodeMicroQr: return EncodeMicroQr();
    case gx::kBarcodeDataMatrix: return EncodeDataMatrix(false, false);
    case gx::kBarcodeDataMatrixRect: return EncodeDataMatrix(true, mode == 1);
    default: return false;
  }
}

void CGeBarcode::AppendPlaceholder() {
  for (const BarcodeOutline& o : PlaceholderShapes()) fresh_.push_back(o);
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const BarcodeOutline& o : fresh_) {
    for (const CGePoint& p : o) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  }
  const double sx = x1 > x0 ? width / (x1 - x0) : 1.0;
  const double sy = y1 > y0 ? height / (y1 - y0) : 1.0;
  for (BarcodeOutline& o : fresh_) {
    for (CGePoint& p : o) {
      p = {p.x * sx, p.y * sy};
      if (angle != 0.0) RotateInPlace(p, angle);
      p = {p.x + position.x, p.y + position.y};
    }
  }
}

void CGeBarcode::OffsetOutlines(double d) {
  // Outlines run clockwise, so a positive offset to the right of travel shrinks them.
  for (BarcodeOutline& o : fresh_) {
    const std::size_t n = o.size();
    if (n < 3) continue;
    BarcodeOutline moved(n);
    for (std::size_t i = 0; i < n; ++i) {
      const CGePoint& prev = o[(i + n - 1) % n];
      const CGePoint& next = o[(i + 1) % n];
      OffsetCornerPoint(&prev, o[i], &next, d, moved[i]);
    }
    o.swap(moved);
  }
}

void CGeBarcode::PlaceOutlines() {
  const bool is2d = gx::IsBarcode2d(type);
  for (BarcodeOutline& o : fresh_) {
    for (CGePoint& p : o) {
      if (is2d) p = {p.x + quietZone, p.y + height - quietZone};
      if (angle != 0.0) RotateInPlace(p, angle);
      p = {p.x + position.x, p.y + position.y};
    }
  }
}

// ---- Outlines of a module matrix ------------------------------------------------------------------

bool CGeBarcode::AddMatrixOutlines(const std::vector<std::uint8_t>& matrix, int cols, int rowCount,
                                   int minimumCount) {
  const std::size_t before = fresh_.size();
  if (moduleMode == 1 || moduleMode == 2) {
    BarcodeModuleShapes(matrix, cols, rowCount, static_cast<int>(moduleMode), invert, fresh_);
  } else {
    if (!TraceModuleOutlines(matrix, cols, rowCount, invert, fresh_)) {
      status = gx::kBarcodeTraceFailed;
      return false;
    }
    for (std::size_t i = before; i < fresh_.size(); ++i) RemoveCollinearVertices(fresh_[i]);
  }
  if (fresh_.size() - before <= static_cast<std::size_t>(minimumCount)) {
    status = gx::kBarcodeTooFewOutlines;
    return false;
  }
  for (std::size_t i = before; i < fresh_.size(); ++i) {
    for (CGePoint& p : fresh_[i]) p = {p.x * moduleSize, p.y * moduleSize};
  }
  return true;
}

// ---- EAN text slots and mask stepping ---------------------------------------------------------------

bool CGeBarcode::GetEanTextSlots(double x[5]) const {
  const double* s = nullptr;
  if (type == gx::kBarcodeEan13) {
    s = ean13Slots;
  } else if (type == gx::kBarcodeEan8) {
    s = ean8Slots;
  } else {
    return false;
  }
  const double m = 2.0 * moduleSize;
  x[0] = quietZone - m;
  x[1] = s[0] + m;
  x[2] = s[1] - m;
  x[3] = s[2] + m;
  x[4] = s[3] - m;
  return true;
}

bool CGeBarcode::CycleMask(bool next) {
  if (type != gx::kBarcodeQr) return false;
  const bool automatic = forcedMask < 0 || forcedMask > 7;
  if (!next) {
    if (automatic) return false;
    forcedMask = -1;
    return true;
  }
  if (automatic) forcedMask = static_cast<std::int64_t>(mask);
  forcedMask = forcedMask + 1;
  if (forcedMask >= 8) forcedMask = 0;
  return true;
}

// ---- Paint buffer ---------------------------------------------------------------------------------

bool CGeBarcode::AddToPaintBuf(GxPaintBuf& buf, int flags) const {
  if (ownOutlines.IsEmpty()) return false;
  const bool group = (flags & 0x16) != 0;
  std::uint8_t code = group ? 3 : static_cast<std::uint8_t>(flags & 1);
  int appended = 0;
  std::vector<CGePoint> pts;
  for (CItemPline* o = ownOutlines.First(); o; o = o->NextPline()) {
    if (buf.runCount >= buf.runCapacity) break;
    pts.clear();
    for (CGeVertex* v = o->First(); v; v = v->NextVertex()) pts.push_back(v->Point());
    const std::int32_t room = buf.pointCapacity - buf.pointCount;
    const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(pts.size()), std::max(room, 0));
    if (!buf.AddRun(pts.data(), n, code)) break;
    ++appended;
    if (flags & 1) code = 1;
  }
  if (group && appended > 0) {
    std::uint8_t last = appended == 1 ? 7 : 5;
    if (flags & 8) last += 8;
    if (flags & 0x10) last = static_cast<std::uint8_t>((last & ~0x8) | 0x10);
    buf.runs[static_cast<std::size_t>(buf.runCount) - 1].flags = last;
  }
  return true;
}

// ---- Record ------------------------------------------------------------------------------------

bool CGeBarcode::Save(CQvStream& s) const {
  s.WriteInt8(static_cast<std::int8_t>(type));
  // The setters keep texts within the limit, so the whole text is written.
  s.WriteString(text);
  s.WriteBool(addChecksum);
  s.WriteDouble(guardExtension);
  s.WriteDouble(angle);
  s.WriteDouble(ratio);
  s.WriteDouble(quietZone);
  s.WriteDouble(barWidthReduction);
  s.WriteBool(invert);
  s.WriteInt8(static_cast<std::int8_t>(correctionLevel));
  s.WriteInt32(static_cast<std::int32_t>(moduleMode));
  return !s.HasError();
}

bool CGeBarcode::Load(CQvStream& s) {
  std::int8_t i8 = 0;
  std::uint8_t b = 0;
  if (s.ReadInt8(i8)) type = static_cast<std::uint64_t>(static_cast<std::int64_t>(i8));
  std::uint16_t length = 0;
  if (!s.ReadUInt16(length)) return false;
  if (length > gx::kBarcodeMaxText) {
    s.SetError();
    return false;
  }
  std::u16string t(length, u'\0');
  for (std::uint16_t i = 0; i < length; ++i) {
    std::uint16_t c = 0;
    if (!s.ReadUInt16(c)) return false;
    t[i] = static_cast<char16_t>(c);
  }
  if (!t.empty()) SetText(t);
  if (s.ReadByte(b)) addChecksum = b != 0;
  s.ReadDouble(guardExtension);
  s.ReadDouble(angle);
  s.ReadDouble(ratio);
  s.ReadDouble(quietZone);
  s.ReadDouble(barWidthReduction);
  if (s.ReadByte(b)) invert = b != 0;
  if (s.ReadInt8(i8)) correctionLevel = static_cast<std::uint64_t>(static_cast<std::int64_t>(i8));
  std::int32_t m = 0;
  if (s.ReadInt32(m)) moduleMode = static_cast<std::uint64_t>(static_cast<std::int64_t>(m));
  return !s.HasError();
}

void CGeBarcode::CopyFrom(const CGeBarcode& o) {
  type = o.type;
  position = o.position;
  width = o.width;
  height = o.height;
  guardExtension = o.guardExtension;
  angle = o.angle;
  if (!o.text.empty()) SetText(o.text);
  addChecksum = o.addChecksum;
  textLength = o.textLength;
  padCodewords = o.padCodewords;
  unusedBits = o.unusedBits;
  columns = o.columns;
  rows = o.rows;
  moduleSize = o.moduleSize;
  ratio = o.ratio;
  quietZone = o.quietZone;
  barWidthReduction = o.barWidthReduction;
  invert = o.invert;
  version = o.version;
  correctionLevel = o.correctionLevel;
  dataType = o.dataType;
  mask = o.mask;
  checkCharacter = o.checkCharacter;
  std::copy(std::begin(o.ean13Slots), std::end(o.ean13Slots), ean13Slots);
  std::copy(std::begin(o.ean8Slots), std::end(o.ean8Slots), ean8Slots);
  moduleMode = o.moduleMode;
}

// ---- Value texts ---------------------------------------------------------------------------------

std::u16string BarcodeSizeText(std::uint64_t code, std::uint64_t version) {
  if (version == 0 || !gx::IsBarcode2d(code)) return u"0";
  char buf[64];
  if (code == gx::kBarcodeQr || code == gx::kBarcodeMicroQr) {
    const unsigned long long n = code == gx::kBarcodeQr ? 4 * version + 17 : 2 * version + 9;
    std::snprintf(buf, sizeof buf, "%llu x %llu (%llu)", n, n, static_cast<unsigned long long>(version));
    return Ascii(buf);
  }
  int r = 0, c = 0;
  if (!DataMatrixSymbolSize(code == gx::kBarcodeDataMatrixRect, version, r, c)) return u"0";
  if (code == gx::kBarcodeDataMatrix) {
    std::snprintf(buf, sizeof buf, "%d x %d", c, r);
  } else {
    std::snprintf(buf, sizeof buf, "%d x %d", r, c);
  }
  return Ascii(buf);
}

std::u16string BarcodeDataTypeText(std::uint64_t code, std::uint64_t dataType) {
  if (code == gx::kBarcodeQr || code == gx::kBarcodeMicroQr) {
    switch (dataType) {
      case 1: return u"Numeric";
      case 2: return u"Alphanumeric";
      case 4: return u"Byte";
      case 8: return u"Kanji";
      default: break;
    }
  } else if (code == gx::kBarcodeDataMatrix || code == gx::kBarcodeDataMatrixRect) {
    switch (dataType) {
      case 1: return u"Base256";
      case 2: return u"ASCII";
      case 3: return u"C40";
      case 4: return u"TEXT";
      case 5: return u"EDIFACT";
      default: break;
    }
  }
  return u"undefined";
}

std::u16string BarcodeMaskText(std::uint64_t code, std::uint64_t mask) {
  static const char16_t* const kQr[] = {
      u"0  (i+j)mod2",          u"1  (i)mod2",           u"2  (j)mod3",
      u"3  (i+j)mod3",          u"4  (i/2+j/3)mod2",     u"5  (i*j)mod2+(i*j)mod3",
      u"6  (i*j)mod3+i*j)mod2", u"7  (i*j)mod3+i+j)mod2"};
  static const char16_t* const kMicro[] = {u"0  (i)mod2", u"1  (i/2+j/3)mod2", u"2  (i*j)mod3+i*j)mod2",
                                           u"3  (i*j)mod3+i+j)mod2"};
  if (code == gx::kBarcodeQr && mask < 8) return kQr[mask];
  if (code == gx::kBarcodeMicroQr && mask < 4) return kMicro[mask];
  return u"";
}
