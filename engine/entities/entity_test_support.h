#pragma once
// Test helper (header only): a drawing with the core entities registered, property
// event counting, and record bytes in and out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/record_fixture.h"
#include "shared/geometry/ge_context.h"
#include "shared/util/qv_stream.h"

// Stands in for the polyline that explode builds: keeps the points it was given.
class FakePolyline : public GxDbEntity {
 public:
  explicit FakePolyline(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypePolyline) {}
  static GxDbEntity* Make(GxDbBlock* b, const CGePoint* pts, int n, bool closed) {
    auto* p = static_cast<FakePolyline*>(b->AppendEntity(std::make_unique<FakePolyline>(b)));
    p->points.assign(pts, pts + n);
    p->closed = closed;
    return p;
  }
  std::vector<CGePoint> points;
  bool closed = false;
};

inline int gPropEvents = 0;
inline std::vector<int> gPropEventIds;

inline void CountPropEvent(GxEvent* ev) {
  ++gPropEvents;
  gPropEventIds.push_back(ev->ints[0]);
}

class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    ResetGeContext();
    RegisterCoreEntities();
    RegisterConstrainQuery(nullptr);
    RegisterPolylineMaker(nullptr);
    SetViewPixelSize(0.0);
    d.InitNew();
    model = d.ModelSpace();
    gPropEvents = 0;
    gPropEventIds.clear();
    GetEventRec(gx::kEvEntProp)->proc = &CountPropEvent;
  }

  template <class T>
  T* Add() {
    return static_cast<T*>(model->AppendEntity(std::make_unique<T>(model)));
  }

  /// Runs the change inside an undo group; returns {property events, undo records}.
  template <class F>
  std::pair<int, int> Count(F change) {
    gPropEvents = 0;
    gPropEventIds.clear();
    d.Undo().BeginGroup();
    change();
    const int records = static_cast<int>(d.Undo().Pending().size());
    d.Undo().EndGroup();
    return {gPropEvents, records};
  }

  /// The bytes SaveData writes after the common header.
  static std::vector<std::uint8_t> OwnRecord(const GxDbEntity& e) {
    CQvStream all, head;
    all.OpenMemoryWrite();
    head.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(all));
    EXPECT_TRUE(e.SaveBase(head));
    std::vector<std::uint8_t> a = all.TakeMemory();
    const std::size_t skip = head.TakeMemory().size();
    return std::vector<std::uint8_t>(a.begin() + static_cast<std::ptrdiff_t>(skip), a.end());
  }

  /// A new entity of the type read from a fixture; null (with a test failure) when
  /// the fixture or the load fails.
  GxDbEntity* LoadFixture(std::int16_t type, const std::string& name, bool expectOk = true) {
    RecordFixture f = LoadRecordFixture(name);
    EXPECT_TRUE(f.ok) << f.error;
    if (!f.ok) return nullptr;
    GxDbEntity* e = model->NewEntity(type);
    CQvStream s;
    s.OpenMemoryRead(f.bytes.data(), f.bytes.size());
    s.SetVersion(f.version);
    const bool ok = e->LoadData(s);
    EXPECT_EQ(ok, expectOk) << name;
    if (ok) {
      EXPECT_EQ(s.Remaining(), 0u) << name << ": record not read to its end";
    }
    return ok ? e : nullptr;
  }

  GxDrawing d;
  GxDbBlock* model = nullptr;
};
