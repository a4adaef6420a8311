#pragma once
// The block creation command (id 508, no keyword): the selected entities become a
// named block through the Block Definition dialog, with a base point that may be
// picked in the view.

#include <functional>

#include "engine/database/block.h"
#include "engine/view/view_command.h"

/// Answers of the Block Definition dialog.
enum GxBlockDefAnswer : int { kBlockDefCancel = 0, kBlockDefOk = 1, kBlockDefPickPoint = 2 };
/// Edits the record for `selected` entities; one of GxBlockDefAnswer.
using GxBlockDefDialog = std::function<int(GxWindow& owner, GxBlockDefParams& record, int selected)>;
/// Installs the dialog; an empty one answers Cancel.
void SetBlockDefDialog(GxBlockDefDialog dialog);

class CCmd_BLOCK : public CBaseCmd {
 public:
  static constexpr int kId = 508;
  explicit CCmd_BLOCK(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  const GxBlockDefParams& Record() const { return record_; }

 private:
  /// Shows the dialog; true when the command waits for a base point.
  bool RunDialog();

  GxBlockDefParams record_{u"", {0, 0}, 1, u"", nullptr};
};
