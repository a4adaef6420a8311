/*
 * Gives the edit tests a model block to draw in and short builders for its curves. SetUp runs the
 * base fixture, registers the polyline and rectangle types, and installs a handler that counts
 * added-entity events. Each builder adds to the model block and refreshes the extents before
 * returning, so a test can edit the entity straight away. Live and Points read the outcome back.
 */
#pragma once
// Test helper (header only): a drawing with the curve entities, the polyline and
// the rectangle registered, and the entities the edit tests build.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/event.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/entities/xline.h"
#include "engine/geometry/polyline_fit.h"

// Inline, so all test sources in one program share this counter. SetUp clears it, but the builders
// add entities as well, so a test that counts should zero it again after building.
inline int gAddedEvents = 0;
inline void CountAddedEvent(GxEvent*) { ++gAddedEvents; }

class ModifyTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    ResetFitContext();
    RegisterPolylineEntity();
    RegisterRectEntity();
    gAddedEvents = 0;
    // Replaces whatever handler the record had, and is done anew for each test.
    GetEventRec(gx::kEvEntAdded)->proc = &CountAddedEvent;
  }

  GxDbLine* Line(CGePoint a, CGePoint b) {
    auto* l = Add<GxDbLine>();
    static_cast<CGeLine&>(*l) = CGeLine(a, b);
    // The geometry was assigned after the line had been added, so the extents have to be brought
    // up to date here.
    l->UpdateExtents();
    return l;
  }
  GxDbCircle* Circle(CGePoint c, double r) {
    GxDbCircle* e = BlockAddCircle(model, c, r);
    e->UpdateExtents();
    return e;
  }
  // Takes a signed sweep in radians, not an end angle: start pi - 0.2 with sweep 0.4 ends at pi +
  // 0.2.
  GxDbArc* Arc(CGePoint c, double r, double start, double sweep) {
    GxDbArc* e = BlockAddArc(model, c, r, start, sweep);
    e->UpdateExtents();
    return e;
  }
  // The default sweep of 0 stands for a full ellipse.
  GxDbEllipse* Ellipse(CGePoint c, double a, double b, double start = 0.0, double sweep = 0.0) {
    GxDbEllipse* e = BlockAddEllipse(model, c, a, b, 0.0, start, sweep);
    e->UpdateExtents();
    return e;
  }
  GxDbPolyline* Pline(std::initializer_list<CGePoint> pts, bool closed = false) {
    auto* p = Add<GxDbPolyline>();
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(closed);
    p->UpdateExtents();
    return p;
  }
  GxDbRect* Rect(CGePoint c, double w, double h, double r = 0.0) {
    GxDbRect* e = BlockAddRect(model, c, w, h, r, 0.0, 0, false);
    e->UpdateExtents();
    return e;
  }
  GxDbXline* Xline(CGePoint base, double angle, bool ray = false) {
    GxDbXline* e = BlockAddXline(model, base, angle, ray);
    e->UpdateExtents();
    return e;
  }
  void Select(const std::vector<GxDbEntity*>& entities) {
    // Clears first, so the given entities replace the selection instead of joining it.
    model->UnselectAll();
    for (GxDbEntity* e : entities) model->SelectEntity(e, true);
  }
  /// The entities of the model space that are not erased, in list order.
  std::vector<GxDbEntity*> Live() const {
    std::vector<GxDbEntity*> out;
    for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased()) out.push_back(e);
    return out;
  }
  /// The points of a polyline's vertices.
  static std::vector<CGePoint> Points(const GxDbPolyline& p) {
    std::vector<CGePoint> out;
    for (const GxVertex* v = p.First(); v; v = v->NextVertex()) out.push_back({v->x, v->y});
    return out;
  }
};

// The tolerance applies to x and y separately, not to the distance between the points.
inline void ExpectNearPoint(const CGePoint& p, double x, double y, double tol = 1e-6) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}
