#pragma once
// The block scale dialog (2022) of the view's one-shot command 113: scales every
// entity of the shown block about a base point.

#include <string>
#include <string_view>

#include "shared/geometry/ge_extents.h"

class GxWindow;

namespace gx::dlg {

/// The dialog's rules without a window.
class BlockScaleModel {
 public:
  /// `extents` of the block ((0, 0)-(100, 100) for an empty one) and its base point.
  BlockScaleModel(const GxExtents& extents, double baseX, double baseY);

  /// The scale value shown when the dialog opens; it stays for the process.
  static double& LastScale();

  std::u16string ScaleText() const;
  std::u16string BaseXText() const;
  std::u16string BaseYText() const;
  /// A base point menu entry (1 low side, 2 centre, 3 high side, 4 block base point)
  /// of the x (`vertical` false) or y menu sets that working value.
  void ChooseBase(bool vertical, int entry);
  /// OK: the three fields read from at most 14 characters; no number reads as 0.
  void Confirm(std::u16string_view scale, std::u16string_view baseX, std::u16string_view baseY);
  /// Whether confirmed values change the block: a scale above 0 and not exactly 1.
  bool Scales() const { return scale_ > 0.0 && scale_ != 1.0; }

  double Scale() const { return scale_; }
  double BaseX() const { return baseX_; }
  double BaseY() const { return baseY_; }

 private:
  GxExtents extents_;
  double blockBaseX_;
  double blockBaseY_;
  double baseX_;
  double baseY_;
  double scale_;
};

/// Opens the dialog over the window's current block and scales the block on OK;
/// true when the block was scaled. Without a block, or under the drawing's edit
/// lock, nothing changes.
bool ScaleBlockDialog(GxWindow& window);

}  // namespace gx::dlg
