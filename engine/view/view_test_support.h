/*
 * Supplies small stand-alone entities that tests place in a block, each feeding the renderer its
 * own way. The polyline writes its points into a paint buffer, while the reference and the point
 * hand out a stored info struct through a source interface. The static Add functions append to the
 * block first and then fill in the data through the pointer they return. Widget tests call TestApp
 * before they create a widget, since Qt needs an application object by then.
 */
#pragma once
// Small entities and helpers for the view's tests: a polyline that tessellates
// into the paint buffer, a block reference and a point drawn through the
// renderer's interfaces, and the Qt application the widget tests need.

#include <QApplication>
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/paint_buf.h"
#include "engine/view/entity_sources.h"
#include "shared/geometry/insert_xform.h"

inline constexpr std::int16_t kTestPolyType = 9102;
inline constexpr std::int16_t kTestRefType = 9105;
inline constexpr std::int16_t kTestPointType = 9107;

class TestPoly : public GxDbEntity {
 public:
  explicit TestPoly(GxDbBlock* b) : GxDbEntity(b, 0, kTestPolyType) {}

  // The block owns the entity; the returned pointer is only for access. The entity's extents are
  // computed before the block is told of them.
  static TestPoly* Add(GxDbBlock* b, std::vector<CGePoint> pts, bool closed = false) {
    auto* e = static_cast<TestPoly*>(b->AppendEntity(std::make_unique<TestPoly>(b)));
    e->points = std::move(pts);
    e->closed = closed;
    e->UpdateExtents();
    b->UpdateExtents(e);
    return e;
  }

  void Tessellate(GxPaintBuf& buf) const override {
    std::uint8_t f = closed ? kRunClosed : 0;
    // Filled wins over closed: the outline becomes one complete run, first and last at once.
    if (flags & gx::kEntFilled) f = kRunClosed | kRunFirst | kRunLast;
    const std::int32_t first = buf.pointCount;
    buf.AddRun(points.data(), static_cast<std::int32_t>(points.size()), f);
    // Only the points just added are transformed: with 4 in the buffer and 3 added, indices 4 to
    // 6.
    if (buf.inserts)
      for (std::int32_t i = first; i < buf.pointCount; ++i)
        buf.points[static_cast<std::size_t>(i)].TransformByInserts(buf.inserts);
  }
  double UpdateExtents() override {
    // Without points there is no first corner to start from.
    if (points.empty()) return GxDbEntity::UpdateExtents();
    extents = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const CGePoint& p : points) {
      extents.xMin = std::min(extents.xMin, p.x);
      extents.yMin = std::min(extents.yMin, p.y);
      extents.xMax = std::max(extents.xMax, p.x);
      extents.yMax = std::max(extents.yMax, p.y);
    }
    return GxDbEntity::UpdateExtents();
  }

  std::vector<CGePoint> points;
  bool closed = false;
};

class TestRef : public GxDbEntity, public GxBlockRefSource {
 public:
  explicit TestRef(GxDbBlock* b) : GxDbEntity(b, 0, kTestRefType) {}
  static TestRef* Add(GxDbBlock* into, GxDbBlock* referenced, CGePoint at) {
    auto* e = static_cast<TestRef*>(into->AppendEntity(std::make_unique<TestRef>(into)));
    e->info.block = referenced;
    e->info.insertion = at;
    e->extents = {at.x, at.y, at.x + 100, at.y + 100};
    e->UpdateExtents();
    return e;
  }
  bool GetBlockRefInfo(GxBlockRefInfo& out) const override {
    out = info;
    return true;
  }
  double UpdateExtents() override { return GxDbEntity::UpdateExtents(); }
  GxBlockRefInfo info;
};

class TestPoint : public GxDbEntity, public GxPointSource {
 public:
  explicit TestPoint(GxDbBlock* b) : GxDbEntity(b, 0, kTestPointType) {}
  GxPointInfo GetPointInfo() const override { return info; }
  GxPointInfo info;
};

/// The application object widget tests need (offscreen platform under ctest).
inline QApplication& TestApp() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "engine_view_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
