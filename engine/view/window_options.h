#pragma once
// Settings and small state of a view window that hosts read and change through
// the window properties and exports, beyond what the window's own fields hold,
// and the pens, brushes and font of the host's painting (the paint interface).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/view/paint_device.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_list.h"
#include "shared/util/qv_object.h"

struct GxWindowOptions {
  std::int32_t tag = 0;  // the host's own integer
  bool cursorOverride = false;
  bool paperSheetFill = true;
  bool oneEntityDrawing = false;
  // Base point of the host (and the one before it).
  bool basePointSet = false;
  CGePoint basePoint;
  bool previousBaseSet = false;
  CGePoint previousBase;
  // Distance command.
  GxRgb distLabelColor = 0x0000FF;
  GxRgb distLineColor = 0xFF0000;
  int distLineWidth = 2;  // 0..10
  int distFontHeight = -12;  // 5..50 or -50..-5
  bool distFlag = true;
  // Keyboard nudging of the selection.
  bool nudge = true;
  double nudgeDistance = 0.1;
  double nudgeRotation = 0.017453292519943295;
  double nudgeScale = 1.1;
  bool tinShown = false;
  // Attached panes (command line, property window), none when detached.
  void* cmdPane = nullptr;
  void* propPane = nullptr;
  // The rectangle last given to Resize (the tab strip included).
  int lastX = 5, lastY = 5, lastWidth = 320, lastHeight = 240;
};

/// Settings every window shares: how the view is drawn while it is dragged.
struct GxDragOptions {
  int panStep = 3;  // pixels the mouse moves before a drag scrolls, 0..20 (each window's pan threshold)
  bool onePixelPens = false;
  bool imageFrames = false;
  bool outlines = true;
  bool coarseText = true;
};
GxDragOptions& SharedDragOptions();

/// A pen of the host's painting; lives for one paint.
class CPaintPen : public CQvObject {
 public:
  static constexpr std::int16_t kSignature = static_cast<std::int16_t>(0xD856);
  CPaintPen(std::int32_t id, const GxPen& pen) : CQvObject(0, kSignature, id), pen(pen) {}
  GxPen pen;
};

/// A brush of the host's painting; lives for one paint.
class CPaintBrush : public CQvObject {
 public:
  static constexpr std::int16_t kSignature = 0x6C69;
  CPaintBrush(std::int32_t id, const GxBrush& brush) : CQvObject(0, kSignature, id), brush(brush) {}
  GxBrush brush;
};

/// What a host's painting has set up in a window.
struct GxHostPaint {
  CQvList pens;
  CQvList brushes;
  void* font = nullptr;  // the selected paint font (not owned), none for the default
  GxBrush fill{0xFFFFFF, 0, 255};  // fill state of the last brush selected
  /// Pens and brushes end with the paint that made them.
  void EndPaint() {
    pens.DeleteAll();
    brushes.DeleteAll();
  }
  /// How many pens and brushes there are: a host event drawing outside a paint (a
  /// grip drag, the cursor) makes its own after these, and they end with the event.
  struct Made {
    std::size_t pens = 0;
    std::size_t brushes = 0;
  };
  Made Tally() const { return {pens.Count(), brushes.Count()}; }
  /// Deletes the pens and brushes made since `before`; the host deletes none of
  /// its own, so they are the last ones of each list.
  void EndEvent(const Made& before) {
    while (pens.Count() > before.pens) pens.DeleteLast();
    while (brushes.Count() > before.brushes) brushes.DeleteLast();
  }
};
