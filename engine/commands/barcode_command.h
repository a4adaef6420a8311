#pragma once
// The BARCODE command: a barcode of the drawing's current symbology between two
// corners (a square for the two-dimensional ones), carrying a sample text the
// user then edits through its properties.

#include <cstdint>
#include <string>

#include "engine/view/view_command.h"

class GxDbEntity;

/// Space on the one selected barcode: the next QR mask (Ctrl: back to the
/// automatic one) in one undo step; true for every QR code (a Ctrl+Space on an
/// automatic one records nothing), false for a barcode without masks or another entity.
bool StepSelectedBarcodeMask(GxWindow& window, GxDbEntity* entity, bool ctrl);

class CCmd_BARCODE : public CBaseCmd {
 public:
  static constexpr int kId = 217;
  static constexpr int kMenuExit = 1;
  static constexpr int kMenuDims = 4;
  static constexpr int kMenuSize = 5;
  /// Menu ids 10 to 19 in the menu's order.
  static constexpr int kMenuFirstSymbology = 10;
  static constexpr const char16_t* kSampleText = u"1234567";

  explicit CCmd_BARCODE(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  /// The symbology code of a menu id 10..19, or -1.
  static int SymbologyOfMenuId(int id);
  /// The box for the corners: the rectangle (linear) or the square of the larger
  /// extent growing from the first corner toward the second (two-dimensional).
  static void Box(std::uint64_t code, const CGePoint& first, const CGePoint& second, CGePoint& centre, double& width,
                  double& height, CGePoint& far);

 private:
  std::uint64_t Current() const;
  void SetCurrent(std::uint64_t code);
  void Prompt();

  CGePoint first_;
};
