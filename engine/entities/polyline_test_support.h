#pragma once
// Test helper (header only): a drawing with the core entities and the polyline
// registered, and polylines built and reloaded the way the tests need them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entities/entity_test_support.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"

class PolylineTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    ResetFitContext();
    RegisterPolylineEntity();
  }
  GxDbPolyline* NewPline() { return Add<GxDbPolyline>(); }

  // As the operator program builds a job contour: an empty polyline being built,
  // vertices with bulges and widths, then finished.
  GxDbPolyline* BuildContour() {
    GxDbPolyline* p = NewPline();
    p->building = 1;
    p->AddVertex({0, 0}, 0.5, 1, 2);
    p->AddVertex({10, 0}, 0, 2, 1);
    p->AddVertex({10, 10}, -0.25, 0, 0);
    p->AddVertex({0, 10});
    p->SetClosed(true);
    p->building = 0;
    p->UpdateExtents();
    return p;
  }

  static std::vector<std::uint8_t> Bytes(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }

  GxDbPolyline* Reload(const GxDbPolyline& src) {
    std::vector<std::uint8_t> bytes = Bytes(src);
    auto* copy = static_cast<GxDbPolyline*>(model->NewEntity(gx::kTypePolyline));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(gx::kFileVersion);
    EXPECT_TRUE(copy->LoadData(s));
    EXPECT_EQ(s.Remaining(), 0u);
    return copy;
  }

  GxDbPolyline* Fixture(const std::string& name, bool ok = true) {
    return static_cast<GxDbPolyline*>(LoadFixture(gx::kTypePolyline, "../polyline/" + name, ok));
  }
};

