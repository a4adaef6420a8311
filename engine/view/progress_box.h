#pragma once
// The engine's progress popups. CProgressBox shows a title, a bar and a
// percentage (or a running count) while the GUI thread works; it repaints
// itself at once, so the caller needs no event loop. CProgressWnd shows three
// text lines and a cancel button whose flag the long operation polls.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/database/progress.h"

class QPainter;
class QWidget;

class CProgressBox {
 public:
  CProgressBox();
  ~CProgressBox();
  CProgressBox(const CProgressBox&) = delete;
  CProgressBox& operator=(const CProgressBox&) = delete;

  /// Opens the box over the parent (a QWidget*, or none) with the size clamped
  /// to 150..1000 x 50..500. False when the window cannot be made.
  bool Create(void* parent, int width, int height, std::u16string_view title);
  /// At most 80 characters.
  void SetText(std::u16string_view text);
  /// Equal ends: count mode (a positive value is the count unit); otherwise the
  /// percentage of the position between the ends.
  void SetRange(std::int64_t a, std::int64_t b);
  /// One step on; true when the box was repainted.
  bool Step();
  /// A position outside [low, high) only repaints and gives false.
  bool SetPos(std::int64_t p);
  /// Closes the window and gives the focus back to where it was.
  void Close();
  /// Remembers the parent for a later CreateDeferred.
  void Attach(void* parent) { parent_ = parent; }
  /// Opens at 300 x 90 with the attached parent unless already open.
  bool CreateDeferred(std::u16string_view title);
  bool IsOpen() const;
  void* GetOpenParent() const;
  /// The widget the box was created over while it still exists (null without one).
  void* Owner() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::u16string& Title() const { return title_; }
  std::int64_t Low() const { return low_; }
  std::int64_t High() const { return high_; }
  std::int64_t Span() const { return span_; }
  std::int64_t Position() const { return position_; }
  std::int64_t ShownPercent() const { return shown_; }
  bool CountMode() const { return countMode_; }
  std::int64_t CountUnit() const { return unit_; }
  int Paints() const { return paints_; }
  /// The text under the bar: "50%" or the count.
  std::u16string BarText() const;
  /// The right end of the bar in a box of width w (0: no bar).
  int BarRight(int w) const;
  /// Draws the box's picture (W x H pixels).
  void Draw(QPainter& painter, int w, int h) const;
  /// The window (a QWidget*), none while closed.
  void* Window() const;

  /// The instance behind the exported progress functions.
  static CProgressBox& Shared();

 private:
  void Reset();
  void Repaint();

  class Widget;
  Widget* window_ = nullptr;
  void* parent_ = nullptr;
  void* previousFocus_ = nullptr;
  void* owner_ = nullptr;  // a guarded pointer to the widget the box was created over
  int width_ = 0;
  int height_ = 0;
  std::u16string title_;
  std::int64_t low_ = 0;
  std::int64_t high_ = 1;
  std::int64_t span_ = 1;
  std::int64_t position_ = 0;
  std::int64_t shown_ = 0;
  bool countMode_ = false;
  std::int64_t unit_ = 1;
  int paints_ = 0;
};

/// The database's progress interface on a CProgressBox (sorting, loading).
class GxBoxProgress : public GxProgress {
 public:
  explicit GxBoxProgress(void* parent, int width = 300, int height = 90)
      : parent_(parent), width_(width), height_(height) {}
  void Open(std::u16string_view title, std::u16string_view text, std::int64_t total) override;
  void SetPos(std::int64_t pos) override { box_.SetPos(pos); }
  void Step() override { box_.Step(); }
  void Close() override { box_.Close(); }
  CProgressBox& Box() { return box_; }

 private:
  void* parent_;
  int width_;
  int height_;
  CProgressBox box_;
};

/// Gives big raster files their "Loading image..." box (370 x 110) while they are read.
void InstallBriLoadBox();

class CProgressWnd {
 public:
  CProgressWnd();
  ~CProgressWnd();
  CProgressWnd(const CProgressWnd&) = delete;
  CProgressWnd& operator=(const CProgressWnd&) = delete;

  /// 300 x 150 over the parent with a "Cancel" button (id 101); false when it
  /// already exists.
  bool Create(void* parent, std::u16string_view title);
  /// At most 63 characters each.
  void SetTexts(std::u16string_view line1, std::u16string_view line2, std::u16string_view line3);
  bool Destroy();
  bool Cancelled() const { return cancelled_; }
  bool Exists() const;
  const std::u16string& Line(int i) const { return lines_[i]; }
  void* Window() const;

 private:
  class Widget;
  Widget* window_ = nullptr;
  bool cancelled_ = false;
  std::u16string lines_[3];
};
