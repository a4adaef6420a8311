#pragma once
// The BLOCKS command (the block manager, then a reference inserted with its point,
// scale and rotation typed in the insert dialog or picked on screen) and the BASEPT
// command (the base point of the block shown). The two dialogs come from the
// engine dialogs; until they are installed both answer "cancel".

#include "engine/view/view_command.h"

class GxDbBlock;
class GxDbBlockRef;
class GxDrawing;

/// The engine-wide choices of the insert dialog: which values are picked on screen.
struct GxInsertOptions {
  bool pointOnScreen = false;
  bool scaleOnScreen = false;
  bool rotationOnScreen = false;
  bool uniformScale = true;
  bool explode = false;
};
GxInsertOptions& InsertOptions();
/// The options INSERT and BLOCKS place a reference with: the three on-screen
/// switches are the library's (hosts set them as library properties), uniform
/// scale and explode belong to the insert dialog alone.
GxInsertOptions CurrentInsertOptions();
void StoreInsertOptions(const GxInsertOptions& options);

class GxBlockDialogs {
 public:
  /// End codes of the "Blocks" dialog.
  static constexpr int kInsert = 216;
  static constexpr int kEdit = 1;

  virtual ~GxBlockDialogs() = default;
  /// The "Blocks" dialog over the drawing; `chosen` receives the block picked.
  virtual int Blocks(GxWindow& window, GxDrawing& drawing, GxDbBlock*& chosen) = 0;
  /// The "Insert Block" dialog for the new reference; true when confirmed.
  virtual bool InsertBlock(GxWindow& window, GxDbBlockRef& reference, GxInsertOptions& options) = 0;
};

GxBlockDialogs& BlockDialogs();
/// Installs the dialogs (not owned); none goes back to the answer "cancel".
void SetBlockDialogs(GxBlockDialogs* dialogs);

class CCmd_BLOCKS : public CBaseCmd {
 public:
  static constexpr int kId = 509;
  /// The size one unit of scale stands for when the block has no extents.
  static constexpr double kEmptyBlockSize = 100.0;

  explicit CCmd_BLOCKS(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbBlockRef* Reference() const { return reference_; }
  double ReferenceSize() const { return refSize_; }
  CGePoint LastInsertion() const { return insertion_; }

 private:
  enum Outcome { kNothing = 0, kInsertIt = 1, kRemoveIt = 2 };
  void Accept();
  bool NearInsertion(const CGePoint& p, double tolerance) const;
  void ApplyPick(const CGePoint& point, bool click);

  GxDbBlockRef* reference_ = nullptr;
  int outcome_ = kNothing;
  CGePoint insertion_;
  double xScale_ = 1.0;
  double yScale_ = 1.0;
  double rotation_ = 0.0;
  double refSize_ = 1.0;
  unsigned char savedReportPause_ = 0;
  GxDbBlock* pausedBlock_ = nullptr;
};

class CCmd_BASEPOINT : public CBaseCmd {
 public:
  static constexpr int kId = 320;

  explicit CCmd_BASEPOINT(GxWindow* window);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
};
