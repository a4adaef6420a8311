/*
 * Provides the fixture for tests of the window exports. Setup resets the shared engine state,
 * registers the entity types and then creates a host widget, a new drawing and a window, but the
 * window shows no block until a test asks for it. The helpers add entities to model space, set a
 * view with simple numbers and render it to an image. Teardown releases the window before the
 * widget and drawing it depends on.
 */
#pragma once
// A host widget with an engine window inside it showing a fresh drawing, the way
// a host builds its canvas, for the window export tests. Entities are real ones.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"
#include "engine/entities/xline.h"
#include "engine/view/message_box.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace gx::test {

inline constexpr std::int16_t kPointType = 107;

class WindowApiTest : public ::testing::Test {
 protected:
  // Resets and registrations come first because the drawing and window made afterwards rely on
  // them. The window is sized to 400 by 300 inside the 420 by 320 host, and tests take their
  // expected numbers from that size.
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    ResetErrorState();
    PropRegister().Clear();
    ResetLibrarySettings(u"/nonexistent-program-folder");
    InitDefaultStrings();
    RegisterCoreEntities();
    RegisterPolylineEntity();
    InstallWindowInterface();
    SetMessageBoxService(&boxes);
    host = std::make_unique<QWidget>();
    host->resize(420, 320);
    drawing = std::make_unique<GxDrawing>();
    drawing->InitNew();
    model = drawing->ModelSpace();
    window = gxCreateWindow(host.get(), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 400, 300), 1);
  }
  // The window goes before its parent widget and the drawing it may show. The message box service
  // points at a member of this fixture, so it must be detached before the fixture is destroyed.
  void TearDown() override {
    gxWndGetEntity(-1);
    gxDeleteWindow(window);
    host.reset();
    drawing.reset();
    SetMessageBoxService(nullptr);
    SharedDragOptions() = GxDragOptions{};
    ResetEngineContext();
    ResetErrorState();
  }

  GxWindow& W() const { return *WindowOfHandle(window); }

  /// Shows model space at one drawing unit a pixel with (0, 300) at the top left.
  void ShowModelAtUnitScale() {
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
    W().SetView({0, 0, 400, 300}, true);
    ASSERT_DOUBLE_EQ(W().Scale(), 1.0);
  }

  GxDbLine* AddLine(CGePoint a, CGePoint b) {
    auto* line = static_cast<GxDbLine*>(model->NewEntity(gx::kTypeLine));
    // Assigns only the geometry base, so the rest of the entity made by the block stays as it was.
    static_cast<CGeLine&>(*line) = CGeLine(a, b);
    line->UpdateExtents();
    // The entity's own extents must be current before the block takes them into account.
    model->UpdateExtents(line);
    return line;
  }

  GxDbPolyline* AddPolyline(std::vector<CGePoint> points, bool closed = false) {
    auto* p = static_cast<GxDbPolyline*>(model->NewEntity(gx::kTypePolyline));
    for (const CGePoint& v : points) p->AddVertex(v);
    p->SetClosed(closed);
    p->UpdateExtents();
    model->UpdateExtents(p);
    return p;
  }

  GxDbPoint* AddPoint(CGePoint at, int mode, double size) {
    auto* p = static_cast<GxDbPoint*>(model->NewEntity(kPointType));
    p->SetPosition(at);
    // Mode and size are set before the extents are updated, so that the update works from the
    // final values.
    p->mode = mode;
    p->size = size;
    p->UpdateExtents();
    model->UpdateExtents(p);
    return p;
  }

  /// The window's view drawn off-screen, one pixel a pixel of the view.
  GxRasterImage Render() {
    GxRasterImage out;
    W().RenderToImage(W().VisibleRect(), W().Scale(), out);
    return out;
  }

  GxScriptedMessageBoxes boxes;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<GxDrawing> drawing;
  // Borrowed from `drawing`, so it must not be used after that is reset.
  GxDbBlock* model = nullptr;
  GXHANDLE window = nullptr;
};

}  // namespace gx::test
