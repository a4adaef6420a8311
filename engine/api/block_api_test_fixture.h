#pragma once
// A drawing whose model space the block and entity exports work on, with the
// curve entity kinds registered, the interface's work state fresh, and the
// entity-added events counted.

#include <gtest/gtest.h>

#include <vector>

#include "engine/api/api_state.h"
#include "engine/api/api_test_fixture.h"
#include "engine/api/vextral64.h"
#include "engine/database/undo.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_context.h"

namespace gx::test {

inline int gAddedEvents = 0;
inline std::vector<GXHANDLE> gAddedEntities;

inline void CountAdded(GXHANDLE record) {
  ++gAddedEvents;
  gAddedEntities.push_back(gxPropGetHandle(record, 12007));
}

class BlockApiTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetGeContext();
    ResetApiState();
    RegisterCoreEntities();
    RegisterPolylineEntity();
    // The base fixture's stand-in circle is no curve entity: these tests use real ones.
    model->Entities().Delete(circle);
    circle = nullptr;
    gAddedEvents = 0;
    gAddedEntities.clear();
    gxEventSetProc(132, &CountAdded, 0, nullptr);
  }
  void TearDown() override {
    gxEventSetProc(132, nullptr, 0, nullptr);
    ResetApiState();
    ApiTest::TearDown();
  }

  template <class T = GxDbEntity>
  static T* As(GXHANDLE h) {
    return static_cast<T*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(h)));
  }
  GXHANDLE Model() const { return gx::HandleOf(static_cast<CQvObject*>(model)); }
  GXHANDLE LayerHandle(GxDbTableRecord* record) const { return gx::HandleOf(static_cast<CQvObject*>(record)); }

  /// A polyline through the points, built the way the operator program builds one.
  GXHANDLE Pline(std::initializer_list<CGePoint> points, bool closed = false) {
    GXHANDLE p = gxBlockAddPolyline(Model(), 0, closed ? 1 : 0, 0);
    for (const CGePoint& at : points) gxPlineAddVer(p, nullptr, at.x, at.y);
    gxPlineEnd(p);
    return p;
  }

  int EntityCount(bool withErased = false) const {
    int n = 0;
    for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e)) n += (withErased || !e->IsErased());
    return n;
  }

  /// Records of the undo group `i` of the drawing.
  std::vector<int> UndoKinds(std::size_t i) const {
    std::vector<int> kinds;
    if (const auto* group = drawing->Undo().Group(i))
      for (const auto& r : *group) kinds.push_back(r->kind);
    return kinds;
  }
};

}  // namespace gx::test
