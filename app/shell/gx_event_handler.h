#pragma once
// What the main view does with the engine events of the canvas.

using GxEventHandle = void*;

/// The two engine events the canvas passes on (mouse move, right button down), each
/// with the event record's window, drawing and block, the point in drawing units and
/// its four integers (the last two the cursor's client pixel).
class IGxEventHandler {
 public:
  virtual ~IGxEventHandler() = default;
  virtual void OnMouseMove(GxEventHandle window, GxEventHandle drawing, GxEventHandle block, double x, double y,
                           int i1, int i2, int px, int py) = 0;
  virtual void OnRButtonDown(GxEventHandle window, GxEventHandle drawing, GxEventHandle block, double x, double y,
                             int i1, int i2, int px, int py) = 0;
};
