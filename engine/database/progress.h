#pragma once

#include <cstdint>
#include <string_view>

class GxDrawing;

/// Progress box of a long operation. The host implements it (the engine draws no
/// window); operations open it only once they have run long enough to need it.
class GxProgress {
 public:
  virtual ~GxProgress() = default;
  /// The box opens with its title, its text and the number of steps.
  virtual void Open(std::u16string_view title, std::u16string_view text, std::int64_t total) = 0;
  virtual void SetPos(std::int64_t pos) = 0;
  /// Advances one step.
  virtual void Step() = 0;
  virtual void Close() = 0;
};

/// The progress callback handed to import and export plug-ins: drives the box
/// that the drawing's load or save opened (GxDrawing::progress). Code 2 sets the
/// position to the value, 3 advances one step; codes 0 and 1 would set a text the
/// callback cannot carry, and negative codes, other codes and calls without a box
/// do nothing.
void PlugProgress(int code, int value, GxDrawing* drawing);
