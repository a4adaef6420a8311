/*
 * Stores a line between two end points and answers the base entity's virtual calls with plain
 * arithmetic on them. Whatever is drawn, hit, saved or split is derived from these two points,
 * while the extents are a stored result that must be recomputed after the points change. Instances
 * are handed to a block, which owns them from then on, and the pointers returned here are
 * non-owning, except for CloneTo's.
 */
#pragma once
// A minimal segment entity for the database's own tests (header only, so it stays
// out of the library): it proves the base class, the block and the file.

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/paint_buf.h"
#include "shared/util/qv_stream.h"

inline constexpr std::int16_t kTestSegmentType = 9001;

class TestSegment : public GxDbEntity {
 public:
  explicit TestSegment(GxDbBlock* b, std::int16_t type = kTestSegmentType) : GxDbEntity(b, 0, type) {}

  static GxDbEntity* Create(GxDbBlock* b) { return b->AppendEntity(std::make_unique<TestSegment>(b)); }
  static void Register() { RegisterEntityType(kTestSegmentType, &Create); }

  /// Appends a segment and announces it as the add functions do.
  static TestSegment* Add(GxDbBlock* b, CGePoint p, CGePoint q) {
    // The points are set before UpdateExtents, and the announcement comes last, so that whoever
    // hears of the segment sees its final geometry and extents.
    auto* e = static_cast<TestSegment*>(b->AppendEntity(std::make_unique<TestSegment>(b)));
    e->a = p;
    e->b = q;
    e->UpdateExtents();
    b->AnnounceAdded(e);
    return e;
  }

  const char16_t* GetTypeName() const override { return u"TestSegment"; }
  bool SaveData(CQvStream& s) const override {
    if (!SaveBase(s)) return false;
    // The order a.x, a.y, b.x, b.y is the file layout. LoadData reads in the same order, so the
    // two loops must change together.
    for (double v : {a.x, a.y, b.x, b.y}) s.WriteDouble(v);
    return !s.HasError();
  }
  bool LoadData(CQvStream& s) override {
    if (!LoadBase(s)) return false;
    for (double* v : {&a.x, &a.y, &b.x, &b.y}) s.ReadDouble(*v);
    // Before version 54 the elevation sits in the entity's own record.
    if (s.Version() < gx::kVersionElevation) s.ReadDouble(z);
    return !s.HasError();
  }
  GxDbEntity* CloneTo(GxDbBlock* target) const override {
    // The clone is built for the target but not appended to it, so the caller receives an unowned
    // object. Just the end points are copied here.
    auto* c = new TestSegment(target, kind);
    c->a = a;
    c->b = b;
    return c;
  }
  void Tessellate(GxPaintBuf& buf) const override { buf.AddSegment(a, b); }
  double UpdateExtents() override {
    // The points may come in either order, so each side takes the smaller or larger of the two.
    extents = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return GxDbEntity::UpdateExtents();
  }
  bool HitTest(const GxExtents& r, bool crossing, bool) override {
    GxPaintBuf buf(16, 4);
    Tessellate(buf);
    const bool inside = std::min(a.x, b.x) >= r.xMin && std::max(a.x, b.x) <= r.xMax &&
                        std::min(a.y, b.y) >= r.yMin && std::max(a.y, b.y) <= r.yMax;
    // A segment wholly inside, edges included, is hit in both modes. One that merely passes
    // through counts in crossing mode alone.
    if (inside) return true;
    return crossing && buf.CrossesRect(r);
  }
  bool GetGrip(int key, GxGrip& g) const override {
    if (key > 1) return false;
    g.point = key == 0 ? a : b;
    return true;
  }
  bool PutGrip(int key, const CGePoint& p, double, int) override {
    (key == 0 ? a : b) = p;
    MarkChanged();
    return true;
  }
  void Move(const CGePoint& v) override {
    a = {a.x + v.x, a.y + v.y};
    b = {b.x + v.x, b.y + v.y};
    MarkChanged();
  }
  void Scale(const CGePoint& c, double sx, double sy) override {
    // Each point keeps its offset from the centre, multiplied by the factor: with c.x = 1 and sx =
    // 2, a.x = 3 becomes 1 + 2 * 2 = 5.
    a = {c.x + (a.x - c.x) * sx, c.y + (a.y - c.y) * sy};
    b = {c.x + (b.x - c.x) * sx, c.y + (b.y - c.y) * sy};
    MarkChanged();
  }
  void Rotate(const CGePoint& c, double angle) override {
    RotatePoint(a, c, angle);
    RotatePoint(b, c, angle);
    MarkChanged();
  }
  void Mirror(const CGePoint& p1, const CGePoint& p2) override {
    MirrorPointAboutLine(a, p1, p2);
    MirrorPointAboutLine(b, p1, p2);
    MarkChanged();
  }
  /// Two half segments.
  int Explode(GxDbBlock* target) override {
    // A segment from (0, 0) to (10, 4) gives (0, 0)-(5, 2) and (5, 2)-(10, 4). The source is not
    // erased here.
    const CGePoint m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    for (auto [p, q] : {std::pair{a, m}, std::pair{m, b}}) {
      auto* part = static_cast<TestSegment*>(target->AppendEntity(std::make_unique<TestSegment>(target)));
      CopyCommonTo(*part);
      part->a = p;
      part->b = q;
      part->UpdateExtents();
    }
    return 2;
  }

  CGePoint a;
  CGePoint b;
};
