// The binary TIN record: the content of a .tin file and the TIN part of a drawing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/tin/tin_model.h"
#include "shared/util/qv_stream.h"

namespace gx::tin {

// Declared ahead because ReadOptional below calls it before its definition; it stays outside the
// unnamed namespace, so it has external linkage.
bool ReadLimited(CQvStream& s, std::u16string& out, std::size_t limit);

namespace {
// Goes into the tag as three digits, giving "QVTIN016". ReadRecord compares with its own literal
// 16, so a higher version needs both places changed together with the new fields.
constexpr int kRecordVersion = 16;
// Applied on both sides: WriteRecord fails on a longer isoline, ReadRecord refuses one.
constexpr std::int32_t kMaxIsolineVertices = 333000;
// Counts UTF-16 units, not bytes, and holds for each text of a point on reading.
constexpr std::size_t kPointTextLimit = 509;

// A presence byte comes first, so an empty text costs one 0 byte. With `always` an empty text is
// written as 1 and an empty string; ReadOptional returns an empty string for both forms.
void WriteOptional(CQvStream& s, const std::u16string& text, bool always = false) {
  if (text.empty() && !always) {
    s.WriteByte(0);
    return;
  }
  s.WriteByte(1);
  s.WriteString(text);
}

// An optional string of at most `limit` units; a longer one is a stream error.
bool ReadOptional(CQvStream& s, std::u16string& out, std::size_t limit) {
  // Cleared before the presence byte is read, so an absent text gives an empty string and not what
  // `out` held before.
  out.clear();
  std::uint8_t present = 0;
  if (!s.ReadByte(present)) return false;
  if (!present) return true;
  return ReadLimited(s, out, limit);
}
}  // namespace

// A plain string of at most `limit` units; a longer one is a stream error.
bool ReadLimited(CQvStream& s, std::u16string& out, std::size_t limit) {
  std::uint16_t count = 0;
  if (!s.ReadUInt16(count)) return false;
  // Checked before the resize, so a damaged count cannot ask for more text than the stream still
  // holds. The count is in units of two bytes: 10 units need 20 remaining bytes.
  if (count > limit || count * 2u > s.Remaining()) {
    s.SetError();
    return false;
  }
  out.resize(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t unit = 0;
    if (!s.ReadUInt16(unit)) return false;
    out[i] = static_cast<char16_t>(unit);
  }
  return true;
}

bool CTinModel::WriteRecord(CQvStream& s) {
  // Must come first: the reader takes triangle corners as positions in the point list, so each
  // number written has to equal the point's position. The numbers in the live model change too.
  RenumberPoints();
  char tag[16];
  // Five letters and three digits fill the 8 bytes written next; the terminating zero stays out of
  // the record.
  std::snprintf(tag, sizeof tag, "QVTIN%03d", kRecordVersion);
  s.Write(tag, 8, kQvRaw);
  WriteOptional(s, headerText1);
  WriteOptional(s, headerText2);
  // The presence byte is 1 here even when the folder is empty.
  WriteOptional(s, imagesFolder, true);
  for (double v : storedRect) s.WriteDouble(v);
  for (int i = 0; i < 12; ++i) s.WriteByte(display[i] ? 1 : 0);
  s.WriteByte(display[12] ? 1 : 0);
  s.WriteInt32(reservedCount);
  s.WriteDouble(vectorScale);
  s.WriteDouble(isolineStep);
  s.WriteDouble(isolineBase);
  s.WriteByte(static_cast<std::uint8_t>(boldStep));
  // Three fixed bytes that the reader steps over with Skip(3) before it takes the fill step.
  s.WriteByte(0);
  s.WriteByte(1);
  s.WriteByte(1);
  s.WriteDouble(fillStep);
  s.WriteDouble(fillPixelSize);
  s.WriteByte(smooth ? 1 : 0);
  s.WriteByte(static_cast<std::uint8_t>(m_pointTypeCount));
  // Only the colours of the types in use are stored, so the count has to precede them; the general
  // colours follow as a whole table.
  for (int i = 0; i < m_pointTypeCount; ++i) s.WriteInt32(static_cast<std::int32_t>(pointTypeColors[i]));
  for (std::uint32_t c : colors) s.WriteInt32(static_cast<std::int32_t>(c));
  for (double v : extents) s.WriteDouble(v);
  s.WriteInt32(static_cast<std::int32_t>(PointCount()));
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) {
    s.WriteInt32(static_cast<std::int32_t>(p->number));
    s.WriteDouble(p->x);
    s.WriteDouble(p->y);
    s.WriteDouble(p->z);
    s.WriteByte(p->type);
    WriteOptional(s, p->name);
    WriteOptional(s, p->note);
    WriteOptional(s, p->imageFile);
    WriteOptional(s, p->data);
  }
  s.WriteInt32(static_cast<std::int32_t>(TriangleCount()));
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) {
    s.WriteInt32(static_cast<std::int32_t>(t->number));
    // These numbers serve as positions on reading, which holds only because of the renumbering at
    // the top.
    for (const CTinPoint* v : t->v) s.WriteInt32(static_cast<std::int32_t>(v->number));
  }
  s.WriteInt32(static_cast<std::int32_t>(IsolineCount()));
  for (CTinIsoline* iso = FirstIso(); iso; iso = iso->NextIso()) {
    const auto& v = iso->Vertices();
    // An isoline the reader would refuse fails the write instead of giving an unreadable record.
    // Part of the record is already in the stream by then, so the caller must not keep it after
    // false.
    if (v.empty() || v.size() > static_cast<std::size_t>(kMaxIsolineVertices)) {
      s.SetError();
      return false;
    }
    s.WriteInt32(static_cast<std::int32_t>(v.size()));
    s.WriteDouble(iso->level);
    s.WriteByte(static_cast<std::uint8_t>(iso->bold));
    for (const CTinIsoVertex& p : v) {
      s.WriteDouble(p.x);
      s.WriteDouble(p.y);
    }
  }
  s.WriteDouble(boundaryDistance);
  // A boundary not marked as defined is stored as zero points, and the reader then leaves the
  // boundary cleared.
  const int boundaryCount = boundaryDefined ? BoundaryCount() : 0;
  s.WriteInt32(boundaryCount);
  for (int i = 0; i < boundaryCount; ++i) s.WriteInt32(static_cast<std::int32_t>(m_boundary[i]->number));
  // The cells name triangles by their position, which is their number only when the
  // triangles are numbered in order; otherwise no index is written (it is rebuilt).
  bool ordered = true;
  // Numbers 0, 1, 2 pass; 0, 2, 3 stop the loop at the second triangle, where 1 was expected.
  std::int64_t n = 0;
  for (CTinTrian* t = FirstTrian(); t && ordered; t = t->NextTrian()) ordered = t->number == n++;
  const bool withIndex = ordered && !m_cells.empty();
  // The four index fields are present even without an index, as zeros, so the record keeps one
  // layout; a cell count of 0 tells the reader there is none.
  s.WriteDouble(withIndex ? m_cellSize : 0);
  s.WriteInt32(withIndex ? static_cast<std::int32_t>(m_columns) : 0);
  s.WriteInt32(withIndex ? static_cast<std::int32_t>(m_rows) : 0);
  s.WriteInt32(withIndex ? static_cast<std::int32_t>(m_cells.size()) : 0);
  if (withIndex)
    for (const TinLocationCell& c : m_cells) {
      for (double v : c.rect) s.WriteDouble(v);
      s.WriteInt32(static_cast<std::int32_t>(c.triangles.size()));
      for (const CTinTrian* t : c.triangles) s.WriteInt32(static_cast<std::int32_t>(t->number));
    }
  // Results of the single writes are not looked at above; the stream's error state decides here.
  return !s.HasError();
}

namespace {
// The two corners may be stored in either order. The result has the lower values in out[0] and
// out[1] and the upper ones in out[2] and out[3]: 5, 1, 2, 7 becomes 2, 1, 5, 7. Read errors are
// left for the caller to find in the stream.
void ReadRect(CQvStream& s, double out[4]) {
  double a = 0, b = 0, c = 0, d = 0;
  s.ReadDouble(a);
  s.ReadDouble(b);
  s.ReadDouble(c);
  s.ReadDouble(d);
  out[0] = std::min(a, c);
  out[2] = std::max(a, c);
  out[1] = std::min(b, d);
  out[3] = std::max(b, d);
}

// Any nonzero byte becomes 1. A failed read is not reported here, so callers test the stream
// later.
std::uint8_t ReadFlag(CQvStream& s) {
  std::uint8_t v = 0;
  s.ReadByte(v);
  return v ? 1 : 0;
}

std::uint32_t ReadColor(CQvStream& s) {
  std::int32_t v = 0;
  s.ReadInt32(v);
  return static_cast<std::uint32_t>(v);
}

// A count read from the record: refused (stream error) when negative or when the
// items could not fit in what is left of the stream.
bool CheckCount(CQvStream& s, std::int32_t count, std::uint64_t minBytesEach) {
  // Needed because a count whose read failed may still be 0 and would pass the test below.
  if (s.HasError()) return false;
  // The product is formed in 64 bits, so a count of 0x7FFFFFFF times 28 stays a large number
  // instead of wrapping to a small one that would fit. Callers rely on this before they reserve
  // memory.
  if (count < 0 || static_cast<std::uint64_t>(count) * minBytesEach > s.Remaining()) {
    s.SetError();
    return false;
  }
  return true;
}
}  // namespace

bool CTinModel::ReadRecord(CQvStream& s) {
  int v = 5;
  // For these stream versions the record has neither a tag nor header text 1; it is read as
  // version 5, starting at header text 2.
  const bool untagged = s.Version() >= 65 && s.Version() <= 75;
  if (!untagged) {
    char tag[9] = {};
    if (!s.Read(tag, 8)) return false;
    auto digits = [&tag](int& out) {
      for (int i = 5; i < 8; ++i)
        if (tag[i] < '0' || tag[i] > '9') return false;
      out = (tag[5] - '0') * 100 + (tag[6] - '0') * 10 + (tag[7] - '0');
      return true;
    };
    // Each prefix has its own version range: GXTIN 1 to 4, QVTIN 5 to 16. Header text 1 is a plain
    // string under the first and has a presence byte under the second.
    if (std::memcmp(tag, "GXTIN", 5) == 0 && digits(v) && v >= 1 && v <= 4) {
      if (!ReadLimited(s, headerText1, 255)) return false;
    } else if (std::memcmp(tag, "QVTIN", 5) == 0 && digits(v) && v >= 5 && v <= 16) {
      if (!ReadOptional(s, headerText1, 1024)) return false;
    } else {
      s.SetError();
      return false;
    }
  }
  // Fields go straight into the model from here on, so after a false return it may be partly
  // filled.
  fileVersion = v;
  if (!ReadOptional(s, headerText2, 1024)) return false;
  if (v >= 10) {
    std::u16string folder;
    if (!ReadOptional(s, folder, 1024)) return false;
    SetImagesFolder(folder);
  }
  ReadRect(s, storedRect);
  display[0] = ReadFlag(s);
  display[1] = ReadFlag(s);
  // Flags that a version lacks get fixed values: 0 for display[2] and display[10], 1 for
  // display[11] and display[12]. The statements follow the order of the bytes in the record and
  // cannot be swapped.
  display[2] = v >= 6 ? ReadFlag(s) : 0;
  for (int i = 3; i <= 9; ++i) display[i] = ReadFlag(s);
  display[10] = v >= 12 ? ReadFlag(s) : 0;
  display[11] = v >= 7 ? ReadFlag(s) : 1;
  display[12] = v >= 9 ? ReadFlag(s) : 1;
  s.ReadInt32(reservedCount);
  s.ReadDouble(vectorScale);
  double step = 0;
  s.ReadDouble(step);
  if (s.HasError()) return false;
  // Written as !(step > 0) so that NaN is refused as well, since every comparison with it is
  // false. The model's own step is not touched until the value has passed.
  if (!(step > 0) || !std::isfinite(step)) {  // a damaged record: no step to contour with
    s.SetError();
    return false;
  }
  isolineStep = step;
  if (v >= 8) {
    s.ReadDouble(isolineBase);
    std::uint8_t bold = 5;
    s.ReadByte(bold);
    boldStep = bold;
  } else {
    isolineBase = 0;
    boldStep = 5;
  }
  // Set before the version tests, so a record older than these fields does not keep what the model
  // held before.
  fillStep = 1;
  fillPixelSize = 1;
  if (v >= 13) {
    s.Skip(3);
    s.ReadDouble(fillStep);
  }
  if (v >= 16) s.ReadDouble(fillPixelSize);
  smooth = v >= 14 ? ReadFlag(s) != 0 : false;
  if (v >= 11) {
    std::uint8_t count = 0;
    s.ReadByte(count);
    if (s.HasError()) return false;
    // The upper bound protects the pointTypeColors table in the loop below; the lower one keeps
    // type 0 valid for the points.
    if (count < 1 || count > kMaxPointTypes) {
      s.SetError();
      return false;
    }
    m_pointTypeCount = count;
    for (int i = 0; i < count; ++i) pointTypeColors[i] = ReadColor(s);
    for (std::uint32_t& c : colors) c = ReadColor(s);
  } else {
    // Old records hold four to eight colours by version: four in 5 and 6, six in 7, seven in 8,
    // eight in 9 and 10. Some missing ones copy a colour read just before, such as colors[5] from
    // colors[4], so the order matters.
    colors[0] = ReadColor(s);
    colors[1] = v >= 7 ? ReadColor(s) : 0x646464;
    colors[2] = ReadColor(s);
    colors[3] = ReadColor(s);
    colors[4] = ReadColor(s);
    colors[5] = v >= 8 ? ReadColor(s) : colors[4];
    colors[6] = v >= 7 ? ReadColor(s) : 0x00FFFF;
    colors[7] = v >= 9 ? ReadColor(s) : (v < 7 ? 0x00FFFF : colors[6]);
  }
  double box[4];
  ReadRect(s, box);
  extents[0] = box[0];
  extents[1] = box[1];
  extents[2] = box[2];
  extents[3] = box[3];
  s.ReadDouble(extents[4]);
  s.ReadDouble(extents[5]);
  // These versions have an extra table ahead of the points. Its values are read and dropped, only
  // to bring the stream to the point count.
  if (v <= 2) {
    std::int32_t old = 0;
    s.ReadInt32(old);
    if (!CheckCount(s, old, 20)) return false;
    for (std::int32_t i = 0; i < old && !s.HasError(); ++i) {
      std::int64_t id = 0;
      std::u16string text;
      std::int32_t i32 = 0;
      std::int16_t i16 = 0;
      s.ReadHandle(id);
      ReadLimited(s, text, kPointTextLimit);
      ReadOptional(s, text, kPointTextLimit);
      s.ReadInt32(i32);
      s.ReadInt16(i16);
      s.ReadInt16(i16);
      s.ReadInt32(i32);
    }
  }
  // Points.
  nextPointNumber = 0;
  std::int32_t pointCount = 0;
  s.ReadInt32(pointCount);
  // 28 bytes are the number and three doubles, which a point has in every version.
  if (!CheckCount(s, pointCount, 28)) return false;
  std::vector<CTinPoint*> byPosition;
  byPosition.reserve(static_cast<std::size_t>(pointCount));
  // Starting at -1 makes the next number 0 when the list is empty.
  std::int64_t highest = -1;
  for (std::int32_t i = 0; i < pointCount; ++i) {
    if (v < 4) {
      std::int64_t id = 0;
      s.ReadHandle(id);
    }
    std::int32_t number = 0;
    double xyz[3] = {0, 0, 0};
    s.ReadInt32(number);
    s.ReadDoubles(xyz, 3);
    std::uint8_t type = 0;
    // Versions 4 to 10 hold a 32-bit value here that is dropped, so their points keep type 0.
    if (v >= 11) {
      s.ReadByte(type);
    } else if (v >= 4) {
      std::int32_t skipped = 0;
      s.ReadInt32(skipped);
    }
    std::u16string name, note, image, data;
    ReadOptional(s, name, kPointTextLimit);
    ReadOptional(s, note, kPointTextLimit);
    if (v >= 10) {
      ReadOptional(s, image, kPointTextLimit);
      ReadOptional(s, data, kPointTextLimit);
    }
    if (s.HasError()) return false;
    if (type >= m_pointTypeCount) {  // a type without a colour
      s.SetError();
      return false;
    }
    auto p = std::make_unique<CTinPoint>();
    p->number = number;
    p->x = xyz[0];
    p->y = xyz[1];
    p->z = xyz[2];
    p->type = type;
    p->SetName(name);
    p->SetNote(note);
    p->SetImageFile(image);
    p->SetData(data);
    highest = std::max<std::int64_t>(highest, number);
    // Kept in record order, because triangle corners are positions in this list. The points belong
    // to m_points; these are plain pointers to them.
    byPosition.push_back(m_points.Append(std::move(p)));
  }
  // Stored numbers may have gaps: 0, 2 and 7 give 8.
  nextPointNumber = highest + 1;
  // Triangles, by point positions.
  nextTriangleNumber = 0;
  std::int32_t triangleCount = 0;
  s.ReadInt32(triangleCount);
  if (!CheckCount(s, triangleCount, 16)) return false;
  std::vector<CTinTrian*> triangles;
  triangles.reserve(static_cast<std::size_t>(triangleCount));
  highest = -1;
  for (std::int32_t i = 0; i < triangleCount; ++i) {
    std::int32_t number = 0, at[3] = {0, 0, 0};
    s.ReadInt32(number);
    for (std::int32_t& a : at) s.ReadInt32(a);
    if (s.HasError()) return false;
    // Checked before byPosition is indexed; with three points only 0, 1 and 2 pass.
    for (std::int32_t a : at)
      if (a < 0 || a >= pointCount) {
        s.SetError();
        return false;
      }
    auto t = std::make_unique<CTinTrian>(byPosition[at[0]], byPosition[at[1]], byPosition[at[2]]);
    t->number = number;
    t->Update();
    highest = std::max<std::int64_t>(highest, number);
    triangles.push_back(m_triangles.Append(std::move(t)));
  }
  nextTriangleNumber = highest + 1;
  // Isolines.
  m_isolines.DeleteAll();
  if (v >= 15) {
    std::int32_t isoCount = 0;
    s.ReadInt32(isoCount);
    // The smallest isoline takes 29 bytes: vertex count 4, level 8, bold byte 1 and one vertex of
    // 16.
    if (!CheckCount(s, isoCount, 29)) return false;
    for (std::int32_t i = 0; i < isoCount; ++i) {
      std::int32_t n = 0;
      double level = 0;
      std::uint8_t bold = 0;
      s.ReadInt32(n);
      if (s.HasError()) return false;
      // Both limits come before the two vectors are sized from n.
      if (n < 1 || n > kMaxIsolineVertices || !CheckCount(s, n, 16)) {
        s.SetError();
        return false;
      }
      s.ReadDouble(level);
      s.ReadByte(bold);
      std::vector<double> xy(static_cast<std::size_t>(n) * 2);
      if (!s.ReadDoubles(xy.data(), xy.size())) return false;
      std::vector<CTinIsoVertex> vertices(static_cast<std::size_t>(n));
      for (std::int32_t k = 0; k < n; ++k) vertices[k] = {xy[2 * k], xy[2 * k + 1]};
      AddIsoline(std::move(vertices), false, level, bold ? 1 : 0);
    }
  }
  // Boundary.
  ClearBoundary();
  if (v >= 7) {
    std::int32_t count = 0;
    s.ReadDouble(boundaryDistance);
    s.ReadInt32(count);
    if (!CheckCount(s, count, 4)) return false;
    if (count > kMaxBoundary) {
      s.SetError();
      return false;
    }
    std::vector<CTinPoint*> points;
    std::unordered_map<std::int64_t, CTinPoint*> byNumber;
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t number = 0;
      s.ReadInt32(number);
      if (s.HasError()) return false;
      // The boundary names points by stored number, not position. The table is built at the first
      // boundary point, so a record without a boundary skips the work; when a number occurs twice,
      // emplace keeps the first point.
      if (byNumber.empty())
        for (CTinPoint* q : byPosition) byNumber.emplace(q->number, q);
      auto found = byNumber.find(number);
      CTinPoint* p = found == byNumber.end() ? nullptr : found->second;
      if (!p) {
        s.SetError();
        return false;
      }
      points.push_back(p);
    }
    if (count > 0) SetBoundaryPoints(std::move(points), true);
  }
  // Location index.
  DropLocationIndex();
  if (v >= 16) {
    double size = 0;
    std::int32_t columns = 0, rows = 0, cellCount = 0;
    s.ReadDouble(size);
    s.ReadInt32(columns);
    s.ReadInt32(rows);
    s.ReadInt32(cellCount);
    if (!CheckCount(s, cellCount, 36)) return false;
    // Multiplied in 64 bits, so large column and row counts cannot wrap to a matching value. A
    // grid of 4 by 3 must come with exactly 12 cells.
    if (columns < 0 || rows < 0 || static_cast<std::int64_t>(columns) * rows != cellCount) {
      s.SetError();
      return false;
    }
    std::vector<TinLocationCell> cells(static_cast<std::size_t>(cellCount));
    for (TinLocationCell& c : cells) {
      for (double& r : c.rect) s.ReadDouble(r);
      std::int32_t k = 0;
      s.ReadInt32(k);
      if (!CheckCount(s, k, 4)) return false;
      c.triangles.reserve(static_cast<std::size_t>(k));
      for (std::int32_t i = 0; i < k; ++i) {
        std::int32_t at = 0;
        s.ReadInt32(at);
        if (s.HasError()) return false;
        if (at < 0 || at >= triangleCount) {
          s.SetError();
          return false;
        }
        c.triangles.push_back(triangles[at]);
      }
    }
    // An empty grid or an unusable cell size is no error: the model is just left without an index.
    // The cells are collected aside, so m_cells changes only once all of them have been read.
    if (cellCount > 0 && size > 0 && std::isfinite(size)) {
      m_cells = std::move(cells);
      m_cellSize = size;
      m_columns = columns;
      m_rows = rows;
    }
  }
  // Left to the end because the boundary was looked up by the stored numbers. Triangles, boundary
  // and cells hold pointers by now, so new numbers do not disturb them.
  RenumberPoints();
  RenumberTriangles();
  return !s.HasError();
}

}  // namespace gx::tin
