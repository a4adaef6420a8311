/*
 * Imports the point, multipoint, polyline and polygon records of a shapefile into a block as
 * points and polylines. ImportShapefile checks the header, sets the current layer and point style,
 * and then reads record after record into one reused buffer. ImportRecord validates a whole record
 * before it hands coordinates to a ShapeImporter, which creates the entities and counts them. The
 * style must be current before the first record is read, since each new point takes the current
 * one. File code, record number and record length are big-endian; everything else read here is
 * little-endian.
 */
#include "engine/api/shapefile_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/database/style_tables.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace gx {

namespace {

constexpr std::int32_t kShapeFileCode = 9994;
constexpr std::size_t kShapeHeaderSize = 100;
// Applied to each coordinate: 1.5 in the file becomes 1500 in the drawing.
constexpr double kShapeScale = 1000;
// The most source points one polyline takes; AddPart continues a longer part in further polylines.
constexpr std::int64_t kShapeChunk = 15000;

enum ShapeType : std::int32_t { kShpPoint = 1, kShpPolyLine = 3, kShpPolygon = 5, kShpMultiPoint = 8 };

// The bytes are widened to unsigned before shifting, because a first byte of 0x80 or more would
// overflow a signed int. Bytes 00 00 27 0A give 0x270A = 9994, the file code.
std::int32_t BigEndian32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                                   static_cast<std::uint32_t>(p[2]) << 8 | p[3]);
}
// Copied with memcpy because fields in a record need not be aligned: a point's x starts at byte 4.
// The bytes are taken as they are, which relies on a little-endian host.
std::int32_t Little32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
double LittleDouble(const std::uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// True when each of the n points (x, y doubles) stays a number once scaled: a NaN, an
// infinity or a value the scale overflows marks the record as damaged.
bool ScaledPointsFinite(const std::uint8_t* points, std::int64_t n) {
  // x and y alternate, 8 bytes each, so n points are 2 * n values.
  for (std::int64_t i = 0; i < 2 * n; ++i)
    if (!std::isfinite(LittleDouble(points + 8 * i) * kShapeScale)) return false;
  return true;
}

// The Z and M point types count here as well: such a file sets the point style even though
// ImportRecord skips its records.
bool IsPointShapeType(std::int32_t type) {
  return type == 1 || type == 8 || type == 11 || type == 18 || type == 21 || type == 28;
}

// The folder is cut off before the dot is looked for, so a dot in a folder name does no harm:
// "/a.b/towns.shp" gives "towns". Only the last extension goes: "towns.v2.shp" gives "towns.v2".
std::u16string ShapeFileStem(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  return std::u16string(name);
}

// Lives for one record. It stamps the record number on each entity as userKey, which ties all
// parts of a record together, and it doesn't own the block.
class ShapeImporter {
 public:
  ShapeImporter(GxDbBlock* block, std::int32_t record) : m_block(block), m_record(record) {}

  void AddPoint(double x, double y) {
    auto* p = static_cast<GxDbPoint*>(m_block->AppendEntity(GxDbPoint::New(m_block)));
    if (!p) return;
    {
      // Both guards end with this inner scope, so appending the entity and Finish stay outside
      // them.
      UndoSuspend quiet(m_block->Drawing());
      EventsOff off;
      p->SetPosition({x * kShapeScale, y * kShapeScale});
      if (GxDrawing* d = m_block->Drawing()) p->SetPntStyle(static_cast<GxDbPntStyle*>(d->PntStyles().Current()));
      p->userKey = m_record;
    }
    Finish(p);
  }

  // One part of a polyline or polygon record; `closed` is cleared once a part of
  // the record had to be split.
  void AddPart(const std::uint8_t* points, std::int64_t n, bool& closed) {
    // Checked after the caller removed a ring's closing point, so a ring of two stored points
    // makes nothing.
    if (n < 2) return;
    const bool split = n > kShapeChunk;
    // The flag belongs to the caller and is not set again, so the later parts of the same record
    // stay open too.
    if (split) closed = false;
    GxDbPolyline* last = nullptr;
    bool haveLast = false;
    double lastX = 0, lastY = 0;
    // 40000 points make three polylines, starting at points 0, 15000 and 30000.
    for (std::int64_t start = 0; start < n; start += kShapeChunk) {
      const std::int64_t end = std::min(n, start + kShapeChunk);
      auto* p = static_cast<GxDbPolyline*>(m_block->AppendEntity(GxDbPolyline::New(m_block)));
      if (!p) return;
      {
        UndoSuspend quiet(m_block->Drawing());
        EventsOff off;
        p->fitType = 0;
        p->SetClosed(closed);
        // Each further piece begins with the last vertex of the one before, so the pieces meet
        // without a gap.
        if (start > 0 && haveLast) p->AddVertex({lastX, lastY});
        for (std::int64_t i = start; i < end; ++i) {
          const double x = LittleDouble(points + 16 * i) * kShapeScale;
          const double y = LittleDouble(points + 16 * i + 8) * kShapeScale;
          // Drops a point equal to the one before it. The first point of a piece is exempt, so a
          // last piece holding a single point still gets two vertices.
          if (i > start && haveLast && x == lastX && y == lastY) continue;
          p->AddVertex({x, y});
          lastX = x;
          lastY = y;
          haveLast = true;
        }
        p->userKey = m_record;
      }
      Finish(p);
      last = p;
    }
    if (split && last) {
      UndoSuspend quiet(m_block->Drawing());
      EventsOff off;
      last->AddVertex({LittleDouble(points) * kShapeScale, LittleDouble(points + 8) * kShapeScale});
      // Finish already ran for this polyline, so the extents must be renewed after the extra
      // vertex.
      last->UpdateExtents();
      m_block->UpdateExtents(last);
    }
  }

  int count = 0;

 private:
  void Finish(GxDbEntity* e) {
    e->UpdateExtents();
    m_block->UpdateExtents(e);
    ++count;
  }
  GxDbBlock* m_block;
  std::int32_t m_record;
};

// The record's content, checked against its own length: counts, part starts and
// point tables that do not fit make it a damaged record, which is skipped.
int ImportRecord(GxDbBlock* block, std::int32_t number, const std::vector<std::uint8_t>& content) {
  const std::size_t size = content.size();
  if (size < 4) return 0;
  const std::uint8_t* c = content.data();
  ShapeImporter out(block, number);
  switch (Little32(c)) {
    case kShpPoint:
      // 4 bytes of type and two doubles make 20.
      if (size >= 20 && ScaledPointsFinite(c + 4, 1)) out.AddPoint(LittleDouble(c + 4), LittleDouble(c + 12));
      break;
    case kShpMultiPoint: {
      if (size < 40) break;
      const std::int64_t n = Little32(c + 36);
      // All points are checked before the first is added, so a damaged record leaves nothing half
      // done. Three points need 40 + 48 = 88 bytes; the 64-bit count keeps the product from
      // overflowing.
      if (n < 0 || 40 + 16 * n > static_cast<std::int64_t>(size) || !ScaledPointsFinite(c + 40, n)) break;
      for (std::int64_t i = 0; i < n; ++i) out.AddPoint(LittleDouble(c + 40 + 16 * i), LittleDouble(c + 48 + 16 * i));
      break;
    }
    case kShpPolyLine:
    case kShpPolygon: {
      if (size < 44) break;
      const bool polygon = Little32(c) == kShpPolygon;
      const std::int64_t parts = Little32(c + 36);
      const std::int64_t points = Little32(c + 40);
      if (points < 2 || parts <= 0) break;
      // Two parts with ten points need 44 + 8 + 160 = 212 bytes. This has to precede the vector
      // below, whose size comes from the file.
      if (44 + 4 * parts + 16 * points > static_cast<std::int64_t>(size)) break;
      std::vector<std::int64_t> starts(static_cast<std::size_t>(parts));
      for (std::int64_t k = 0; k < parts; ++k) starts[k] = Little32(c + 44 + 4 * k);
      if (starts[0] != 0) break;
      bool ordered = true;
      // Starts may not fall back or pass the point count, which keeps each range inside the table.
      // Equal starts are allowed and give an empty part, which AddPart ignores.
      for (std::int64_t k = 1; k < parts; ++k) ordered &= starts[k] >= starts[k - 1] && starts[k] <= points;
      if (!ordered) break;
      const std::uint8_t* table = c + 44 + 4 * parts;
      if (!ScaledPointsFinite(table, points)) break;
      // Declared outside the loop so that a split in one part carries over to the next ones.
      bool closed = polygon;
      for (std::int64_t k = 0; k < parts; ++k) {
        const std::int64_t from = starts[k];
        const std::int64_t to = k + 1 < parts ? starts[k + 1] : points;
        std::int64_t n = to - from;
        // A square is stored as five points; four are passed on and the closed flag supplies the
        // last side.
        if (polygon && n > 0) --n;  // the ring's repeated first point
        out.AddPart(table + 16 * from, n, closed);
      }
      break;
    }
    default:
      break;  // null shapes, the Z and M variants and multipatches are not read
  }
  return out.count;
}

}  // namespace

// Returns the number of entities made, not of records. The layer and point style made current here
// stay current afterwards.
int ImportShapefile(GxDbBlock* block, std::u16string_view path, GxDbLayer* layer) {
  if (!block) return 0;
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  if (!utf8) return 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(platform::MapPath(*utf8).c_str(), "rb"), &std::fclose);
  if (!file) return 0;
  std::uint8_t header[kShapeHeaderSize];
  // A file shorter than its header is no shapefile: nothing changes.
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return 0;
  if (BigEndian32(header) != kShapeFileCode) return 0;
  const std::int32_t shapeType = Little32(header + 32);
  GxDrawing* drawing = block->Drawing();
  if (drawing && layer) drawing->Layers().SetCurrent(layer);
  if (drawing && IsPointShapeType(shapeType)) {
    const std::u16string name = ShapeFileStem(path);
    GxDbPntStyleTable& styles = drawing->PntStyles();
    auto* style = static_cast<GxDbPntStyle*>(styles.FindByName(name));
    // An existing style with the file's name is reused, so a second import of the file adds no
    // other.
    if (!style) style = styles.AddNew(name, 32, -0.5);
    if (style) styles.SetCurrent(style);
  }
  // The records are read one at a time; each must fit in what the file still holds.
  std::fseek(file.get(), 0, SEEK_END);
  const long fileSize = std::ftell(file.get());
  std::fseek(file.get(), static_cast<long>(kShapeHeaderSize), SEEK_SET);
  int count = 0;
  std::vector<std::uint8_t> content;
  for (;;) {
    std::uint8_t recordHeader[8];
    if (std::fread(recordHeader, 1, 8, file.get()) != 8) break;
    const std::int32_t number = BigEndian32(recordHeader);
    // The length counts 16-bit words: 10 means 20 bytes, a point record. It is widened before
    // doubling so that a large value can't overflow.
    const std::int64_t bytes = 2 * static_cast<std::int64_t>(BigEndian32(recordHeader + 4));
    const long at = std::ftell(file.get());
    // The check also bounds the buffer by what the file holds. Entities from earlier records stay.
    if (bytes < 0 || at < 0 || bytes > fileSize - at) break;  // cut short: stop here
    content.resize(static_cast<std::size_t>(bytes));
    if (bytes > 0 && std::fread(content.data(), 1, content.size(), file.get()) != content.size()) break;
    // A damaged record adds 0, and the loop goes on, because its bytes have already been read
    // past.
    count += ImportRecord(block, number, content);
  }
  return count;
}

}  // namespace gx
