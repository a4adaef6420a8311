#pragma once
// The reel window's own small engine canvas (frame 2105): a drawing and an engine
// window of its own, apart from the main view's, that shows a DXF piece of the queue
// and measures it before it is queued. Its engine calls need no drawing lock: nothing
// else reaches this drawing.

#include <QFrame>
#include <string>

#include "app/cam/cam_types.h"
#include "engine/api/vextral64.h"

class IPrjSpec;

class CReelPreviewCanvas : public QFrame {
 public:
  static constexpr int kFrameId = 2105;
  explicit CReelPreviewCanvas(QWidget* parent = nullptr);
  /// The engine window goes before the widget that holds it, the drawing after it.
  ~CReelPreviewCanvas() override;

  /// Starts the engine (it counts starts), makes the drawing, switches the grips
  /// off, makes the window in the frame and shows the model space. Once; false when
  /// the engine gave no drawing or window.
  bool Create();
  /// Loads a drawing file (DXF through the engine's import) into the preview; false
  /// and the previous picture kept when the engine cannot load it.
  bool Load(const std::string& path);
  /// With rotate: turns the shown block a quarter clockwise and zooms to it.
  void Turn(bool rotate);
  /// The extents of the shown block's contours, turned first with rotate. Measuring
  /// explodes references and turns the drawing in place.
  TBoundRect Measure(bool rotate, IPrjSpec* factory);
  /// Empties the preview drawing.
  void Clear();

  GXHANDLE Drawing() const { return m_drawing; }
  GXHANDLE Window() const { return m_window; }
  /// The block the window shows.
  GXHANDLE Block() const;
  /// The entities of the shown block (what the operator sees).
  int EntityCount() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowModelSpace();

  GXHANDLE m_drawing = nullptr;
  GXHANDLE m_window = nullptr;
};
