#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/view/pixel_types.h"
#include "shared/geometry/ge_extents.h"


/// The world-to-pixel transform of a drawing window: the pixel area, the world
/// rectangle asked for, the scale and origin derived from it, the limits that
/// clamp zooming and panning, a zoom history, a magnifier and a view lock. Every
/// change of the view ends in UpdateView, which ends in OnViewChanged.
class CCoordSpace {
 public:
  static constexpr unsigned kHistorySize = 50;

  CCoordSpace();
  virtual ~CCoordSpace();
  CCoordSpace(const CCoordSpace&) = delete;
  CCoordSpace& operator=(const CCoordSpace&) = delete;

  /// Called at the end of every UpdateView, also when nothing changed.
  virtual void OnViewChanged() = 0;

  // ---- Transforms (every caller uses exactly these) --------------------------------
  GxPixel WorldToPixel(double x, double y) const;
  GxPixel WorldToPixel(const CGePoint& p) const { return WorldToPixel(p.x, p.y); }
  CGePoint PixelToWorld(int px, int py) const;

  // ---- View changes --------------------------------------------------------------------
  /// False (nothing changes) unless both sizes are within 10..1,000,000,000.
  bool SetPixelSize(unsigned width, unsigned height, bool update);
  void UpdateView();
  /// False when the view is locked or the box and the world extents are both empty.
  bool SetView(const GxExtents& box, bool update);
  void ZoomBox(const GxExtents& box);
  void ZoomRect(double x1, double y1, double x2, double y2);
  void Pan(double dx, double dy);
  void CenterAt(const CGePoint& p);
  /// 0 left, 1 up, 2 right, 3 down by a third of the visible size.
  void PanThird(int direction);
  /// One scroll-bar action: codes of the line, page and thumb notifications.
  void Scroll(bool vertical, int code, int delta);
  /// Zoom by a factor (> 1 zooms in) about the view centre or the given point.
  void ZoomBy(double factor, bool aboutPoint = false, double px = 0.0, double py = 0.0);
  bool SetScale(double scale);
  bool SetViewHeight(double height);
  bool SetViewWidth(double width);
  void ZoomAt(double x, double y, double scale);
  void ZoomExtents();
  void ZoomLimits();
  void ZoomFixedExtents();

  // ---- Limits ----------------------------------------------------------------------------
  void SetExtents(const GxExtents& box);
  /// A box with positive width and height keeps the view on it; anything else
  /// (or null) clears the fixed extents.
  void SetFixedExtents(const GxExtents* box);
  bool SetMinScale(double value);
  bool SetScaleLimit(double value);
  void SetLimits(const GxExtents& box) { st_.limits = box; }

  // ---- History and magnifier ---------------------------------------------------------
  void PushZoomHistory(int tag);
  void ZoomPrevious();
  void ClearZoomHistory();
  bool BeginMagnifier(double factor, const CGePoint* point = nullptr);
  bool EndMagnifier();
  void ClearMagnifier();

  // ---- Temporary view changes ----------------------------------------------------------
  bool SaveState();
  bool RestoreState();

  bool HitPixel(int x, int y) const;
  GxPixelRect GetPixelRect() const;

  // ---- Read access -----------------------------------------------------------------------
  unsigned PixelWidth() const { return st_.pixelWidth; }
  unsigned PixelHeight() const { return st_.pixelHeight; }
  double Scale() const { return st_.scale; }
  double VScale() const { return st_.vScale; }
  double OriginX() const { return st_.originX; }
  double OriginY() const { return st_.originY; }
  const GxExtents& ViewRect() const { return st_.view; }
  const GxExtents& VisibleRect() const { return st_.visible; }
  const GxExtents& WorldExtents() const { return st_.extents; }
  const GxExtents& Limits() const { return st_.limits; }
  const GxExtents& FixedExtents() const { return st_.fixed; }
  double MinScale() const { return st_.minScale; }
  double ZoomOutLimit() const { return st_.zoomOutLimit; }
  double FixedScale() const { return st_.fixedScale; }
  double ScaleLimit() const { return st_.scaleLimit; }
  unsigned HistoryCount() const { return st_.historyCount; }
  const GxExtents& HistoryEntry(unsigned i) const { return st_.history[i]; }
  bool MagnifierOn() const { return st_.magnifierOn; }
  bool ViewLocked() const { return st_.viewLock; }
  void SetViewLock(bool on) { st_.viewLock = on; }
  bool HasSavedState() const { return saved_ != nullptr; }
  void SetPixelOrigin(int left, int top) {
    st_.pixLeft = left;
    st_.pixTop = top;
  }

  /// The tag of the last tagged push, shared by every window (tests reset it).
  static void ResetHistoryTag();

 private:
  struct State {
    int pixLeft = 0;
    int pixTop = 0;
    unsigned pixelWidth = 500;
    unsigned pixelHeight = 500;
    GxExtents view{0, 0, 100, 100};
    GxExtents extents{0, 0, 100, 100};
    GxExtents limits;
    double minScale = 0.0001;
    double zoomOutLimit = 6.0;
    double fixedScale = 0.0;
    GxExtents fixed;
    double scaleLimit = 0.0;
    double scale = 0.2;
    double vScale = 0.2;
    double originX = 0.0;
    double originY = 100.0;
    GxExtents visible{0, 0, 100, 100};
    std::array<GxExtents, kHistorySize> history{};
    unsigned historyCount = 0;
    GxExtents magnifierRect;
    bool magnifierOn = false;
    bool viewLock = false;
  };

  void ApplyViewRule(const GxExtents& box);
  void ComputeFixedScale();

  State st_;
  std::unique_ptr<State> saved_;
};
