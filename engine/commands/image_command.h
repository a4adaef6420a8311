#pragma once
// The IMAGE command: the Image Manager picks a record of the image table, the
// Insert Image dialog gives the insertion point and the resolution, and what it
// leaves open is picked on screen (a corner, then the size, the picture's shape
// kept). The two dialogs come from the engine dialogs; until they are installed
// both answer "cancel".

#include "engine/view/view_command.h"

class GxDbImage;

/// What the Insert Image dialog edits in place, kept from one run to the next.
struct GxImageInsertion {
  GxDbImage* image = nullptr;
  bool pointTyped = false;
  CGePoint point;
  bool scaleTyped = false;
  double resolution = 300.0;  // dots per inch: pixels per 25.4 drawing units
  bool border = false;
};

class GxImageDialogs {
 public:
  /// The Image Manager's end code when closed with Insert.
  static constexpr int kInsert = 17;

  virtual ~GxImageDialogs() = default;
  /// The Image Manager over the window's drawing; the record to insert is the one
  /// it leaves current in the image table.
  virtual int ImageManager(GxWindow& window) = 0;
  /// The Insert Image dialog; true when confirmed.
  virtual bool InsertImage(GxWindow& window, GxImageInsertion& insertion) = 0;
};

GxImageDialogs& ImageDialogs();
/// Installs the dialogs (not owned); none goes back to the answer "cancel".
void SetImageDialogs(GxImageDialogs* dialogs);

class CCmd_IMAGE : public CBaseCmd {
 public:
  static constexpr int kId = 510;

  explicit CCmd_IMAGE(GxWindow* window);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  const GxImageInsertion& Insertion() const { return insertion_; }
  bool WidthDriven() const { return widthDriven_; }

 private:
  /// The picture's size at the record's resolution, in drawing units.
  CGePoint NaturalSize() const;
  bool PixelSize(int& width, int& height) const;
  void Preview(GxPaintDevice& dc, const CGePoint& corner, const CGePoint& to, GxRgb color);
  void Insert();

  GxImageInsertion insertion_;
  bool widthDriven_ = false;
};
