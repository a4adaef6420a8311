#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/paper_size.h"
#include "engine/database/view_settings.h"
#include "engine/view/coord_space.h"
#include "engine/view/paint_device.h"
#include "engine/view/view_command.h"
#include "engine/view/window_layout.h"
#include "engine/view/window_options.h"

class GxDbBlock;
class GxDbEntity;
class GxDbFilling;
class GxDbLayer;
class GxDbLinetype;
class GxCameraDevice;
/// A world outline that a picture is clipped to.
struct GxClipOutline {
  const CGePoint* points = nullptr;
  int count = 0;
  bool closed = true;
};
struct GxBlockRefInfo;
struct GxValueRequest;
class GxDrawing;
class GxLinePen;
class GxPaintBuf;
struct GxInsertXform;
class GxViewWidget;
class CItemPlineList;
class CItemPline;
class GxGrid;
class GxNavigator;
class CProgressWnd;
class CQvBaseTab;
class CWndTabs;
class QWidget;
class GxCommandPane;
class GxPropSheet;
struct GxPropInfo;

/// The first base of a window: the marker the handle check reads sits right after
/// the virtual-table pointer.
struct GxMenuItem;
class GxWindowHead {
 public:
  GxWindowHead();
  virtual ~GxWindowHead();
  std::int32_t marker;
};

/// A picture rendered off-screen: 32-bit pixels 0xFFRRGGBB, rows top-down.
struct GxRasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

/// One bit per pixel, rows top-down padded to whole 32-bit words, bit 7 of a
/// byte is its leftmost pixel.
struct GxMonoBitmap {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row: (width + 31) / 32 * 4
  std::vector<std::uint8_t> bits;
  bool Get(int x, int y) const {
    return bits[static_cast<std::size_t>(y) * stride + x / 8] & (0x80 >> (x % 8));
  }
  int CountSet() const;
};

/// The print fields of a page setup that PrintToDevice reads.
struct GxPrintRequest {
  GxExtents window;  // world box printed
  double offsetX = 0.0;  // mm from the paper edge
  double offsetY = 0.0;
  double scale = 1.0;  // paper mm per drawing unit
  int copies = 1;
  bool landscape = false;
  bool scaleLineweights = false;  // lineweights grow with the print scale
  bool monochrome = false;  // every colour prints black
  // What the print dialog keeps between openings.
  int areaKind = 0;  // 1 display, 2 extents, 3 window, 4 paper, 0 not chosen
  double paperValue = 1.0;  // the scale as paper mm : drawing units
  double drawingValue = 1.0;
  bool fitToPaper = true;
  bool centre = true;
  bool inches = false;
};

/// A grip the host placed on the window (drawn after the entities).
struct GxHostGrip {
  std::int64_t owner = 0;
  int key = 0;
  int kind = 0;  // 0..7
  CGePoint point;
  CGePoint basePoint;
  double angle = 0.0;
  std::uint8_t hot = 0;  // picked for a drag
};

/// A tracking line of polar tracking: from the base point through the tracked point.
struct GxTrackLine {
  bool valid = false;
  CGePoint base;
  CGePoint tracked;
};

/// The work area of the window's drawing: a rectangle drawn filled under the
/// entities, whose edges can pull the cursor.
struct GxWorkArea {
  bool shown = false;
  bool snapToEdge = false;
  GxExtents rect;
  GxRgb modelColor = 0x303030;
  GxRgb layoutColor = 0xE0E0E0;
};

/// A snap the object-snap search found that needs a second point to finish.
struct GxPendingSnap {
  bool valid = false;
  double distance = 0.0;
  std::uint32_t kind = 0;
  CGePoint point;
};

/// Renderer switches normally held as library settings.
struct GxRenderSettings {
  bool coarseInFastMode = false;  // 42
  bool extentsBoxes = false;  // 43
  bool fillsInImages = true;  // 250
  bool keepColorsInImages = true;  // 251
  bool skipNoPrintInImages = false;  // 252
  bool pointSizeInPixels = false;  // 29
  int pointRefHeight = 0;  // reference height of relative point sizes, 0 = window
};

/// The engine's drawing window: a coordinate space that shows one block of a
/// drawing and paints it on a paint device. With a host widget it owns a Qt
/// child widget (the view); without one it is a hidden window that renders to
/// images and printers only.
class GxWindow : public GxWindowHead, public CCoordSpace {
 public:
  /// Creation flags.
  enum Flag : unsigned {
    kHScroll = 1,
    kVScroll = 2,
    kBorder = 4,
    kClientEdge = 8,
    kStaticEdge = 16,
    kTabs = 256,
    kRulers = 512
  };
  /// Pixels the border and edges of the creation flags take on each side of the
  /// view: 1 for the border, 2 for the sunken client edge, 1 for the static edge.
  static int EdgeWidth(unsigned flags);

  /// A hidden window (printing, rasterizing, comparison) of 500 x 500 pixels.
  GxWindow();
  /// A window shown as a child of the host widget (a QWidget*) at the rectangle.
  GxWindow(void* parentWidget, int x, int y, int width, int height, unsigned flags);
  ~GxWindow() override;
  GxWindow(const GxWindow&) = delete;
  GxWindow& operator=(const GxWindow&) = delete;

  void OnViewChanged() override;

  // ---- Handle ----------------------------------------------------------------------
  bool IsValid() const;
  /// The view widget (a QWidget*), none for a hidden window.
  void* View() const;
  bool HasView() const { return widget_ != nullptr; }
  /// True when the handle is a live window with a live view.
  static bool IsLiveWindow(const void* handle);

  // ---- Size and redraw ----------------------------------------------------------------
  void Resize(int x, int y, int width, int height);
  /// Asks for a repaint; from a thread other than the view's it is queued.
  void Redraw();
  int RedrawRequests() const { return redrawRequests_.load(); }

  // ---- Small services ----------------------------------------------------------------
  /// The prompt becomes " text " of the language key (at most 254 characters of
  /// text); an empty key clears it.
  void SetCmdPrompt(std::u16string_view key);
  const std::u16string& CmdPrompt() const { return prompt_; }
  void SetCursorText(std::u16string_view key);
  const std::u16string& CursorText() const { return cursorText_; }
  /// 0 none, 1 arrow, 2 cross, 3 hand, 4 help, 5 no, 6 wait, 7 pan, 8 second
  /// engine cursor; 9..19 are refused.
  bool SetCursorShape(std::int64_t code);
  std::int64_t CursorShape() const { return cursorShape_; }
  /// Sets the view's cursor: the pan cursor while panning, else the chosen shape
  /// with the system cursor shown, else none. Returns the Qt cursor shape used.
  int ApplyCursor();
  /// On until the engine's own cross-hair is drawn over the view.
  bool showSystemCursor = true;
  /// Pick-box half size in world units, and the square about a point.
  double PickBoxSize() const;
  GxExtents PickBox(const CGePoint& p) const;
  /// The last cursor pixel and world point.
  void GetCursorPos(GxPixel& pixel, CGePoint& world) const {
    pixel = cursorPixel;
    world = cursorWorld;
  }
  /// The pick box about the last cursor world point.
  GxExtents GetCursorPickRect() const { return PickBox(cursorWorld); }
  /// Both outputs become the value; when polar tracking is on and its tracking
  /// line is horizontal (y within 0.001) the first becomes 0, else when it is
  /// vertical (x within 0.001) the second does. True in those two cases.
  bool PolarAlignTest(double value, double& first, double& second) const;
  /// Preview-window mode: 2 when on, else 0.
  void SetPreviewMode(bool on) { previewMode = on ? 2 : 0; }

  // ---- Timers ----------------------------------------------------------------------------
  /// The library's external-reference watch: off by default; the interval in ms.
  struct XrefWatch {
    bool on = false;
    int intervalMs = 2000;
  };
  static XrefWatch& XrefWatchSettings();
  /// Reloads the changed external drawings of a drawing and answers how many were
  /// reloaded (registered by the external-reference subsystem; none: no reload).
  using XrefReloader = int (*)(GxDrawing* drawing);
  static void SetXrefReloader(XrefReloader reload);
  /// Starts the watch timer while a block is shown and the watch is on, else stops it.
  void UpdateXrefWatch();
  bool XrefWatchRunning() const;
  /// The watch tick: after a reload that took at least one external drawing, every
  /// external reference of the drawing is recomputed and the window redrawn.
  void OnXrefWatchTimer();
  /// The camera of the camera views (one per library; none: the views show their
  /// outline only).
  static void SetCameraDevice(GxCameraDevice* camera);
  static GxCameraDevice* CameraDevice();
  /// The camera live-view timer: (re)started with the interval, 0 stops it.
  void StartCameraTimer(int intervalMs);
  bool CameraTimerRunning() const;
  /// The camera tick: grabs a frame when the frame interval has passed, then
  /// stops the timer and redraws.
  void OnCameraTimer();

  /// Range, page and position of one scroll bar.
  struct ScrollBar {
    int range = 0;
    int page = 0;
    int position = 0;
  };
  /// Recomputes the bars the window style has; false without scroll bars.
  bool UpdateScrollBars();
  const ScrollBar& HScroll() const { return hScroll_; }
  const ScrollBar& VScroll() const { return vScroll_; }
  /// Puts the remembered bar values on the view's scroll bars (UI thread only).
  void ShowScrollBarValues();

  // ---- Message boxes, focus and commands --------------------------------------------
  /// A box over the view with the engine caption (gx::MsgBoxType); the keyboard
  /// focus goes back where it was. Returns the answer (gx::MsgBoxAnswer).
  int MsgBox(std::u16string_view text, unsigned type);
  /// The About box, then redraw and take the focus.
  void ShowAbout();
  /// "caption (x64)  ver. v\n Compiled at date  time\n Path: module".
  static std::u16string AboutText();
  /// Focus to the view; with no command running the window is ready to pick.
  void TakeFocus();
  /// Ends the running command (its Finish step with the value) and all interaction.
  void CancelCommand(int selectionAllowed);
  void StopInteraction(bool ask, bool finishCommand);
  /// Drops rubber band, panning and grip drag.
  void ClearInteraction(bool ask);
  GxCommandList& Commands() { return commands_; }
  const GxCommandList& Commands() const { return commands_; }
  GxViewCommand* RunningCommand() const { return running_; }
  /// Makes a listed command the running one; false when it is not in the list.
  bool SetRunningCommand(GxViewCommand* command);
  int SelectionAllowed() const { return selectionAllowed_; }
  /// 0 idle, 1 ready to pick, 2 rubber band open.
  int SelectionState() const { return selectionState_; }
  void SetSelectionState(int state) { selectionState_ = state; }
  bool GripPicked() const { return gripPicked_; }
  void SetGripPicked(bool picked) { gripPicked_ = picked; }

  // ---- Background picture --------------------------------------------------------------
  /// Loads an image file; on failure the name is cleared and the picture switched off.
  bool LoadBackgroundImage(std::u16string_view file);
  void ShowBackgroundImage(bool on) { backgroundShown_ = on; }
  const std::u16string& GetBackgroundFile() const { return backgroundFile_; }
  /// True when the picture is switched on and loaded.
  bool HasBackgroundImage() const { return backgroundShown_ && !backgroundImage_.pixels.empty(); }

  // ---- Child windows ---------------------------------------------------------------------
  /// Frame strip 0 left, 1 top, 2 right (a QWidget*), none when the window has not got it.
  void* FrameStrip(int i) const { return i >= 0 && i < 3 ? static_cast<void*>(strips_[i]) : nullptr; }
  void* TabStrip() const { return static_cast<void*>(tabStrip_); }
  const GxWindowLayout& Layout() const { return layout_; }

  // ---- Rulers -----------------------------------------------------------------------------
  bool RulersShown() const { return (flags_ & kRulers) != 0; }
  bool HasBorder() const { return (flags_ & kBorder) != 0; }
  /// Shows or hides the rulers; a change lays the window out again and raises event 133.
  void SetRulers(bool on);
  /// Top edge of the view in the coordinates of a strip beside it.
  int ViewTopInStrip(const QWidget& strip) const;

  // ---- Layout tabs ----------------------------------------------------------------------
  /// The rules of the layout tab strip, none when the window has no strip.
  CWndTabs* Tabs() const { return tabs_.get(); }
  bool HasTabs() const { return tabs_ != nullptr; }
  /// One tab per model space and paper layout of the drawing, in table order, the
  /// shown block's current; empty while a block is edited. False without a strip or block.
  bool RefreshTabs();
  /// Makes the tab with that key current without asking; false without it or a strip.
  bool SelectTabByKey(std::int64_t key);
  /// Adds a tab unless one with that key exists; false then or without a strip.
  bool AddTab(std::int64_t key, std::u16string_view title, std::u16string_view tooltip, void* user);
  void ClearTabs();
  /// A tab chosen by the user: shows its layout, or asks the host (event 171)
  /// when no drawing is shown.
  bool OnTabSelect(CQvBaseTab* tab);
  /// Right click on a tab: the layouts dialog, then the tabs again.
  bool OnTabMenu(CQvBaseTab* tab);

  // ---- Shown block --------------------------------------------------------------------
  bool SetBlock(GxDbBlock* block, bool notify);
  void UpdateFromBlock();
  /// Background, cursor and foreground colours (and for a layout the paper colours)
  /// from the drawing's model-space or layout colours.
  void TakeDrawingColors(const GxDrawing& d, bool layout);
  void SetDrawingExtents(const GxExtents& box, bool notify);
  void UpdateDrawingExtents();
  GxDrawing* GetDrawing() const;
  GxDbBlock* CurrentBlock() const { return block_; }
  bool IsEditingBlock() const;
  bool EnterBlockEdit(GxDbBlock* block);
  /// Opens a shape entity (a GxShapeEditSource) as the block "_Shape_tmp_block_";
  /// false when that block exists already or the entity is no shape.
  bool EnterShapeEdit(GxDbEntity* shape);
  /// Back to the block shown before; asks whether references follow a moved
  /// base point. False when no block is being edited.
  bool LeaveBlockEdit();
  void ShowModelSpace();
  bool ShowNextLayout();
  bool ShowPrevLayout();
  bool ZoomToSelection();
  /// The minimum must stay below half the maximum (halved as an integer); false
  /// and unchanged otherwise.
  bool SetLtypeViewMin(int value);
  /// The maximum must stay above twice the minimum; false and unchanged otherwise.
  bool SetLtypeViewMax(int value);
  /// Both limits at once, as a pair the two setters could have reached in turn
  /// (1 <= minimum, maximum above twice the minimum); false and unchanged otherwise.
  bool SetLtypeViewRange(int minimum, int maximum);
  int LtypeViewMin() const { return ltypeMin_; }
  int LtypeViewMax() const { return ltypeMax_; }
  std::u16string FormatLtypeViewRange() const;
  bool ParseLtypeViewRange(std::u16string_view text);

  // ---- Paint pipeline --------------------------------------------------------------------
  /// Draws everything the window shows; mode 1 for the magnifier, else 0.
  void Paint(GxPaintDevice& dc, int mode = 0);
  void DrawBlock(GxPaintDevice& dc);
  /// Walks the entity list; false when interrupted. `pass` 0 unselected (or all
  /// without a skipped counter), 1 selected ones only.
  bool DrawEntities(GxPaintDevice& dc, int pass, int* skipped, GxDbBlock* block, const GxExtents* rect,
                    bool includeLocked);
  void DrawEntity(GxPaintDevice& dc, GxDbEntity* entity, bool preview, const GxInsertXform* chain);
  void SetEntityPen(GxPaintDevice& dc, const GxDbEntity* entity);
  void SetEntityBrush(GxPaintDevice& dc, const GxDbEntity* entity);
  void ResetEntityPen();
  void ResetEntityBrush();
  void DrawRuns(GxPaintDevice& dc);
  void DrawRunsFilled(GxPaintDevice& dc, GxDbLinetype* linetype);
  void FillSelectedRuns(GxPaintDevice& dc);
  /// The hatch lines of a filling record's enabled families over the closed runs.
  void DrawFillingLines(GxPaintDevice& dc, const GxDbFilling& filling);
  void DrawDashList(GxPaintDevice& dc, const GxDbEntity* hatch, const GxInsertXform* chain);
  /// Vertex numbers (and the first-vertex marker) of the single selected entity.
  void DrawVertexLabels(GxPaintDevice& dc, const GxDbEntity* entity);
  void CompileLinePens(GxDrawing* drawing, bool compile);
  /// The compiled pen of a linetype during a paint, none outside.
  GxLinePen* PenOf(const GxDbLinetype* linetype) const;
  void DrawRunWithPen(GxPaintDevice& dc, GxLinePen& pen, double scale, const CGePoint* pts, int count,
                      bool closed);
  /// Pen colour of an entity colour code (ByLayer and ByBlock resolved).
  GxRgb ResolveColor(std::int32_t code, const GxDbLayer* layer) const;
  /// The current viewport's override of a layer, none outside a viewport or without one.
  const struct GxVportLayerOverride* VportOverride(const GxDbLayer* layer) const;
  /// Adds the linetype "CustomDot" ("Dot line") to the drawing when it has none; the
  /// linetype drawn with the dotted pen.
  static void EnsureCustomDot(GxDrawing* drawing);
  /// A tile of a big raster image stretched into its world rectangle; with the frame
  /// flag outlined grown by half the border width (and crossed when it has no pixels).
  void DrawTile(GxPaintDevice& dc, const GxImageView* tile, const GxExtents& rect, bool frame, double border);
  /// Pixel width of a lineweight under the display mode.
  int LineweightPixels(std::int16_t lineweight, const GxDbEntity* entity) const;
  /// Number of entities the last DrawEntities skipped for the second pass.
  int LastSkipped() const { return lastSkipped_; }

  // ---- Block comparison picture --------------------------------------------------------
  /// The result picture of a block comparison (not owned; none removes it). It is
  /// drawn under the entities of model space while no comparison runs.
  void SetComparisonPicture(const class GxBigRasterPicture* picture) { comparisonPicture_ = picture; }
  const class GxBigRasterPicture* ComparisonPicture() const { return comparisonPicture_; }
  /// Set while a comparison computes its picture.
  bool comparisonRunning = false;
  /// Space toggles the original drawing over the picture.
  void ToggleComparisonOriginal() { comparisonOriginalHidden_ = !comparisonOriginalHidden_; }
  bool ComparisonOriginalHidden() const { return comparisonOriginalHidden_; }

  // ---- Host grips -------------------------------------------------------------------------
  /// Kinds 0..6 only; false otherwise.
  bool AddHostGrip(const GxHostGrip& grip);
  void ClearHostGrips() { hostGrips_.clear(); }
  const std::vector<GxHostGrip>& HostGrips() const { return hostGrips_; }
  void DrawGrips(GxPaintDevice& dc);

  // ---- Viewports and grid objects ------------------------------------------------------
  /// Model space only: the frames and handles of the active-viewport records.
  void DrawActiveVports(GxPaintDevice& dc);
  bool HasActiveVports() const;
  /// In a layout: activates (model space shown and zoomed to what it shows) or
  /// deactivates the viewport under the cursor point.
  void ToggleVport(bool activate);
  /// Layout: to model space at the viewport under the cursor; model space: to the
  /// layout of the active frame under the cursor, at its viewport.
  void ZoomToVport();
  /// The frame being dragged by one of its handles (none ends the drag).
  void SetDraggedVport(class GxActVport* record, int handle);
  class GxActVport* DraggedVport() const { return dragVport_; }
  /// The previewed frame at the cursor pixel, in the current pen.
  void DrawVportDragFrame(GxPaintDevice& dc, GxPixel cursor);
  /// A grid mapping object attached by the host (drawn before the entities).
  void SetGridObject(const GxGrid* grid, int mode, GxRgb lineColor, GxRgb nodeColor);
  void DrawGridObject(GxPaintDevice& dc, const GxGrid& grid, bool destination, GxRgb lineColor, GxRgb nodeColor);

  // ---- Print preview ------------------------------------------------------------------------
  /// On: shows the request's page frames on every paint (zooming to the box when
  /// one is given, then out by 0.8); off: plain view again.
  void SetPrintPreview(bool on, const GxPrintRequest* request = nullptr, const GxExtents* box = nullptr);
  bool PrintPreview() const { return printPreview_; }
  /// The window's own paper: a table size (id 100 only marks it custom and answers
  /// false; unknown ids false), a size in mm, its position, shown or not.
  bool SetPaperById(int paperId, bool landscape);
  bool SetPaperSize(double width, double height);
  void SetPaperPos(const CGePoint& p) { paperPos_ = p; }
  /// Switching it on sets the paper units to millimetres (4).
  void EnablePaper(bool on);
  const GxPaperSize& WindowPaper() const { return windowPaper_; }
  bool PaperCustom() const { return paperCustom_; }
  const CGePoint& PaperPos() const { return paperPos_; }
  bool PaperEnabled() const { return paperEnabled_; }
  int PaperUnits() const { return paperUnits_; }
  /// Paper frame (red), printable frame (dotted green) and print window (blue).
  void DrawPrintFrames(GxPaintDevice& dc, bool withText);

  // ---- Primitives -------------------------------------------------------------------------
  void DrawLine(GxPaintDevice& dc, const CGePoint& a, const CGePoint& b);
  void DrawRect(GxPaintDevice& dc, double x1, double y1, double x2, double y2);
  void DrawDottedLinePx(GxPaintDevice& dc, GxPixel a, GxPixel b, GxRgb color);
  void DrawPolylinePts(GxPaintDevice& dc, const CGePoint* pts, int count, bool closed);
  void DrawCircle(GxPaintDevice& dc, const CGePoint& centre, double radius, int pointCount);
  void DrawArc(GxPaintDevice& dc, const CGePoint& centre, double radius, double start, double sweep);
  bool DrawXline(GxPaintDevice& dc, const CGePoint& point, double angle, bool ray);
  void DrawPoint(GxPaintDevice& dc, const CGePoint& point, int mode, double size);
  void DrawPointGlyph(GxPaintDevice& dc, const CGePoint& point, int half);
  /// Mode 1 a diamond (pick size + 2); else the square of the pick size, a dot for 0.
  void DrawPickBoxAt(GxPaintDevice& dc, const CGePoint& point, int mode);
  void DrawPickBox(GxPaintDevice& dc);
  void DrawLineXY(GxPaintDevice& dc, double x1, double y1, double x2, double y2) { DrawLine(dc, {x1, y1}, {x2, y2}); }
  void DrawDottedLine(GxPaintDevice& dc, const CGePoint& a, const CGePoint& b, GxRgb color) {
    DrawDottedLinePx(dc, WorldToPixel(a), WorldToPixel(b), color);
  }
  void DrawDottedRect(GxPaintDevice& dc, double x1, double y1, double x2, double y2, GxRgb color);
  /// A point list: polyline with repeated pixels dropped; a single pixel draws nothing.
  void DrawPtbuf(GxPaintDevice& dc, const CGePoint* pts, int count, bool closed);
  void DrawPointList(GxPaintDevice& dc, const CGePoint* pts, int count) { DrawPtbuf(dc, pts, count, false); }
  /// Contours of a multipolygon, each outlined (a single pixel as a dot).
  void DrawMpgonLines(GxPaintDevice& dc, const CItemPlineList& contours);
  /// Filled through one path (blended by the brush alpha) and/or outlined.
  void DrawMpgon(GxPaintDevice& dc, const CItemPlineList& contours, bool fill, bool outline);
  void DrawCircleAt(GxPaintDevice& dc, const CGePoint& centre, double radius, int pointCount) {
    if (radius > 0) DrawCircle(dc, centre, radius, pointCount);
  }
  void DrawCrossAt(GxPaintDevice& dc, const CGePoint& point, int half) { DrawPointGlyph(dc, point, half); }
  void DrawArrowHead(GxPaintDevice& dc, const CGePoint& tip, double angle);
  void DrawDirTriangle(GxPaintDevice& dc, const CGePoint& point, double angle, double length);
  /// The picture at its own pixel size times the zoom, lower-left corner on the point.
  void DrawImageAt(GxPaintDevice& dc, const GxImageView* image, const CGePoint& point, double zoom, bool frame);
  /// Polyline items of an outline list (construction items skipped, filled regions filled);
  /// an item of a selected list that collapses to one pixel shows as a plus of half size 2.
  void DrawPlineList(GxPaintDevice& dc, const CItemPlineList& list, bool preview, bool selected = false);
  void FillPlineList(GxPaintDevice& dc, const CItemPline* first);
  /// The picture stretched into the world rectangle; with a clip outline only
  /// inside the outline, which is then also the frame.
  void DrawImageRect(GxPaintDevice& dc, const GxImageView* image, const CGePoint& corner, double w, double h,
                     bool frame, const GxClipOutline* clip = nullptr);
  void DrawRectLattice(GxPaintDevice& dc, const CGePoint& centre, double w, double h, double angle);
  /// The picture mapped onto a parallelogram (lower left, lower right, upper right,
  /// upper left in drawing units).
  void DrawTurnedImage(GxPaintDevice& dc, const GxImageView& image, const CGePoint quad[4]);

  // ---- Raster output, previews and comparison (any thread, no display needed) ----------
  bool RenderToImage(const GxExtents& box, double pixelSize, GxRasterImage& out);
  /// Writes the box at the pixel size to an image file chosen by its extension
  /// (bmp, png, jpg, tif, ...); false when it cannot be rendered or written.
  bool RasterizeToFile(const GxExtents& box, double pixelSize, std::u16string_view path);
  /// A BMP file image of the current view at the size; its size, 0 on failure.
  std::size_t RenderPreviewBitmap(int width, int height, std::vector<std::uint8_t>& out, bool keepView = false);
  bool RenderBlockMono(const GxExtents& box, double pixelSize, GxDbBlock* block, GxMonoBitmap& out);
  /// True when the two blocks look the same at the pixel size.
  bool CompareBlocks(GxDbBlock* a, GxDbBlock* b, GxMonoBitmap* difference, double pixelSize,
                     bool* drawn = nullptr);

  // ---- Printing ---------------------------------------------------------------------------
  /// Prints the shown block to a PDF file through the print system.
  bool PrintToPdf(std::u16string_view path, const GxPrintRequest& request);
  /// Prints on an open printer (a QPrinter*).
  bool PrintToDevice(void* printer, const GxPrintRequest& request);

  // ---- Host painting ----------------------------------------------------------------------
  /// The device being painted (the view, a printer or an image), none outside a paint.
  GxPaintDevice* PaintingDevice() const { return paintingDevice_; }
  /// Pens, brushes and font of the host's painting (pens and brushes end with the paint).
  GxHostPaint hostPaint;
  /// Settings and state hosts set through the window properties and exports.
  GxWindowOptions options;

  // ---- Commands ----------------------------------------------------------------------
  /// Starts the command with the id: zoom and pan commands 401-410 and the
  /// magnifier commands 431-439 directly, 1003 cancels, a one-shot command at
  /// once; any other listed command first ends the running one and becomes the
  /// running command (with nested loops on, the call returns when it has ended).
  /// False for a locked window, an id refused in print preview, an unknown id
  /// (the running command is ended all the same) and a command ended from outside
  /// while its loop ran.
  bool ExecCommand(int id, int mode = 0);
  /// The bodies of the one-shot commands the window holds itself (clipboard, file
  /// commands, drawing aids, undo and redo, clean-up actions), then a body
  /// installed for the id (RegisterOneShotBody), then the command's own body;
  /// false when none ran. Ids that wait for a dialog nobody installed answer false,
  /// as a cancelled dialog does.
  bool RunCmd1(int id, int mode);
  /// Ends the running command from outside: its Finish with the finishing flag,
  /// the code and the mode; prompt, cursor text and point marks are cleared, and
  /// with a non-zero code the window takes the focus back.
  void FinishCommand(int code, int mode);
  /// A line submitted from the command line: a pending grip edit takes a point,
  /// the running command its text; otherwise the line (empty: the most recent
  /// command's keyword) names a command to start. Nothing without a shown command
  /// window. False when nothing took the line.
  bool RunCommandLine(std::u16string_view text);
  /// The first command whose keyword equals the text ignoring case; with aliases
  /// a text no keyword matches is tried as an alias.
  GxViewCommand* FindCommand(std::u16string_view text, bool aliases = true) const;
  GxViewCommand* FindCommandById(int id) const { return commands_.Find(id); }
  GxViewCommand* FindCommandByAlias(std::u16string_view text) const;
  /// An alias (at most 8 characters) that stands for a keyword.
  void AddCommandAlias(std::u16string_view alias, std::u16string_view keyword);
  /// Appends a command unless its id is listed (it is then destroyed); the command
  /// or null.
  GxViewCommand* AddCommand(std::unique_ptr<GxViewCommand> command);
  /// A one-shot command with these values unless the id is listed.
  void AddCmd1(int id, std::u16string_view keyword, std::u16string_view titleKey);
  /// The recent-command list: at most 20 ids, most recent first, no duplicates.
  void PushRecentCommand(int id);
  /// The nth recent id (0 for an index of 20 or more or an empty slot), with the
  /// command's keyword and title text when asked.
  int GetRecentCommand(int n, std::u16string* keyword = nullptr, std::u16string* title = nullptr) const;
  /// The last point mark: the base of relative typed input, drawn while a rubber
  /// band is; a new mark moves the old one into the previous point. None clears both.
  void SetLastPoint(const CGePoint* point);
  bool GetLastPoint(CGePoint& point) const;
  /// No last click: the first click of a command always reaches it.
  void ResetLastClick();
  const CGePoint& LastClickWorld() const { return lastClickWorld_; }
  /// After every command: snap tracking, the picked viewport and the property
  /// window are reset; ids 431-439 raise the magnifier event.
  void EndCommandReset(int id);
  /// Set while a command's context menu is shown: the next left-button press is
  /// swallowed.
  void SetMenuOpen(bool open) { menuJustClosed_ = open; }
  bool MenuOpen() const { return menuJustClosed_; }
  /// The command asked to leave its input loop (CBaseCmd::Exit).
  void CommandExitRequested(GxViewCommand* command);
  /// Without a nested loop: ends the running command when it asked to exit.
  void CheckCommandExit();
  /// Whether a started command runs in a nested input loop inside the call that
  /// started it (the library turns this on; without it a started command stays
  /// running and the call returns at once). Loops run only for windows with a view.
  static void SetNestedCommandLoops(bool on);
  static bool NestedCommandLoops();
  /// Number of nested input loops running for this window's commands.
  int CommandLoopDepth() const { return static_cast<int>(commandLoops_.size()); }
  /// Copies the finished picture to the screen (the rubber band goes).
  void BlitBackBuffer() { RestorePicture(); }
  /// Draws one entity for a command (its temporary flag ignored for the moment).
  void DrawCommandEntity(GxPaintDevice& dc, GxDbEntity* entity);
  /// The running command's Paint, or with none the kept measurements (the DIST
  /// and AREA commands).
  void PaintCommands(GxPaintDevice& dc);

  // ---- Typed input and the command window ------------------------------------------
  /// The typed point syntax of every command: "x,y", "@dx,dy", "d<angle",
  /// "@d<angle", a bare distance toward the cursor (or with angle mode a
  /// direction), "b" for the last point. False when the text is no point.
  bool ParsePointInput(std::u16string_view text, CGePoint& out, bool pointOnly, bool angleMode) const;
  /// Attaches the command window (none detaches it) and shows the history in it.
  void AttachCommandPane(GxCommandPane* pane);
  GxCommandPane* CommandPane() const { return cmdPane_; }
  /// The command window's current line into the history, then the key's text as
  /// its prompt (without a command window only the text goes to the history).
  void CmdwinPrint(std::u16string_view key);
  /// The same with the default prompt.
  void CmdwinReset();
  /// One line onto the history (the oldest lines go beyond 4095 characters).
  void AppendCmdHistory(std::u16string_view line);
  const std::u16string& CmdHistory() const { return cmdHistory_; }
  const std::u16string& LastPrintedPrompt() const { return lastPrinted_; }
  /// Shows the text being typed in the command window's input line.
  void SetCmdLineText(std::u16string_view text);
  /// The attached command window shows the history and, while a command runs,
  /// the last printed prompt.
  void UpdateCmdwin();

  /// Direction and end point of the last drawn object (line, arc, ...).
  double lastDirection = 0.0;
  CGePoint lastDrawnPoint;
  /// Drawing commands end after one entity (window property 359).
  bool SingleEntityDrawing() const { return options.oneEntityDrawing; }
  /// The print settings of the PRINT command (the print window among them).
  GxPrintRequest printRecord;

  // ---- Window messages (the view widget calls these) ----------------------------------
  void OnSetFocus();
  void OnKillFocus();
  bool HasFocus() const { return hasFocus_; }
  /// The engine window that has the keyboard focus, none when no engine window has.
  static GxWindow* FocusedWindow();
  /// Every engine window alive, oldest first.
  static const std::vector<GxWindow*>& LiveWindows();
  /// Context-menu ids 32101-32199 go to the menu handler, 32201 runs 503, any
  /// other id runs as a window command.
  bool OnCommand(int id);
  /// 350: raises event 117 once the cursor is inside the drawing area.
  bool OnTimer(int id);
  /// Scroll-bar actions: code 0/1 line, 2/3 page, 4/5 thumb at the position.
  void OnHScroll(int code, int position);
  void OnVScroll(int code, int position);
  void OnKeyDown(int virtualKey, unsigned keyData);
  void OnMouseLeave();
  /// Timer 350 (cursor-inside check after a command start).
  void StartCursorTimer();
  bool CursorTimerRunning() const;
  /// Key-map commands 1011 grid, 1012 grid snap, 1014 object snap, 1015 polar
  /// tracking, 1016 ortho: toggles and notifies; false for other ids.
  bool ToggleDrawingAid(int id);
  /// Characters typed for the command line (at most 63).
  const std::u16string& TypedText() const { return typedText_; }
  /// Builds and runs the view's context menu at a point; the chosen command id
  /// (0 none). The context-menu subsystem registers it.
  using ContextMenuRunner = int (*)(GxWindow* window, const CGePoint& at);
  static void SetContextMenuRunner(ContextMenuRunner runner);
  /// Handles context-menu command ids 32101-32199 (the menu subsystem registers it).
  using MenuCommandHandler = bool (*)(GxWindow* window, int id);
  static void SetMenuCommandHandler(MenuCommandHandler handler);
  /// Sees every key-down before the window does; true takes the key (a surface
  /// triangulated step by step owns the keyboard while it runs).
  using KeyFilter = bool (*)(GxWindow& window, int vk, bool shift, bool ctrl);
  static void SetKeyFilter(KeyFilter filter);

  // ---- Context menus and their grip and vertex commands ----------------------------------
  /// Fills the context menu for a click at the world point; true when it is to be shown.
  bool BuildContextMenu(std::vector<GxMenuItem>& menu, const CGePoint& at);
  /// Builds the context menu at the point, shows it and runs the chosen id; the
  /// chosen id, 0 when dismissed, -1 when nothing could be shown.
  int RunContextMenu(const CGePoint& at);
  /// The object-snap popup at a client pixel; false when no menu could be shown.
  bool TrackSnapMenu(int x, int y);
  /// Runs a grip or vertex menu id (32121-32193) on the popup target; false always.
  bool OnVertexMenuCommand(int id);
  /// Moves, turns or scales the selection by one step for the arrows, Page Up/Down,
  /// Home and End; true for those keys.
  bool NudgeSelection(int virtualKey, bool shift, bool control);
  /// Start point and direction the drawing commands started from a grip menu take.
  CGePoint continuationPoint;
  double continuationDirection = 0.0;

  // ---- Mouse ------------------------------------------------------------------------------
  /// Key flags of mouse messages.
  enum MouseKeys : unsigned { kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 0x10 };
  void OnMouseMove(unsigned keys, int x, int y, bool redraw = false);
  void OnLButtonDown(unsigned keys, int x, int y);
  void OnLButtonUp(int x, int y);
  void OnLButtonDblClk(int x, int y);
  void OnRButtonDown(int x, int y);
  void OnRButtonUp();
  void OnMButtonDown(int x, int y);
  void OnMButtonUp();
  /// The wheel at a client position; only the sign of the delta counts.
  void OnMouseWheel(int delta, int x, int y);
  void WheelZoomAtCentre(int delta);
  /// Pan threshold of a drag in pixels (window property 400, 0..20).
  bool SetPanThreshold(int pixels);
  int PanThreshold() const { return panThreshold_; }

  // ---- Selection and grips ------------------------------------------------------------
  void SetIdleState() { selectionState_ = 0; }
  void BeginPicking();
  /// 0 nothing under the pick, 1 handled, 2 the host's pick filter refused it.
  int SelectAtPoint(const GxExtents& pick, bool shift, bool control);
  void SelectByRect(const GxExtents& rect, bool crossing, bool shift, bool control);
  void DrawSelRect(GxPaintDevice& dc, const GxExtents& rect, bool crossing, GxRgb color);
  /// Preview of the selection moved (1: dx, dy), rotated (2: base, angle), scaled
  /// (3: base, factor) or mirrored (4: two points).
  struct GhostRequest {
    int kind = 1;
    CGePoint a;
    CGePoint b;
    double value = 0.0;
  };
  void DrawSelectionGhost(GxPaintDevice& dc, const GhostRequest& request);
  void DrawSelGrips(GxPaintDevice& dc);
  bool HitSelGrips(const GxExtents& rect);
  bool HitGrips(const GxExtents& rect, bool stopAtFirst);
  void DrawGripDrag(GxPaintDevice& dc, GxRgb color, const CGePoint& cursor, bool shift, bool control);
  void DrawGripDragOn(GxPaintDevice& dc, GxRgb color, const CGePoint& cursor, bool shift, bool control);
  void DrawSelGripDrag(GxPaintDevice& dc, const CGePoint& cursor, GxRgb color, bool shift, bool control);
  void DropGrips(const CGePoint& point, bool shift, bool control);
  /// The first host grip with the owner and key, none when there is none.
  GxHostGrip* FindHostGrip(std::int64_t owner, int key);
  /// Handle point of the current grip (valid while a grip is picked).
  const CGePoint& CurrentGripHandle() const { return gripHandle_; }

  // ---- Object snap and tracking --------------------------------------------------------
  bool SnapPoint(const CGePoint& in, CGePoint& out, bool click);
  bool FindObjectSnap(CGePoint& point, double aperture, std::uint32_t& kind, bool& within);
  bool PolarTrack(CGePoint& point, double aperture, bool& objectIntersection);
  bool SnapToGrip(const GxExtents& rect, CGePoint& out);
  bool SnapToDrawingPoints(const GxExtents& rect, CGePoint& out);
  bool SnapToLimits(CGePoint& point);
  bool SnapToGrid(CGePoint& point);
  void DrawTrackingLine(GxPaintDevice& dc, const CGePoint& base, const CGePoint& tracked, GxRgb color);
  void ClearDrawingSnapPoints();
  bool DrawSnapOverlay(GxPaintDevice& dc, GxRgb color, const CGePoint& point, int px, int py, bool draw);
  /// Object snap counts as off: one-shot 1024, or no one-shot and the switch or
  /// the mode bits clear.
  bool ObjectSnapOff() const;
  /// The polar tracking line is cleared (kept as the previous line).
  void ResetTracking();

  // ---- Decorations and cursor overlay ---------------------------------------------------
  bool DrawPaperSheet(GxPaintDevice& dc);
  void DrawGridLines(GxPaintDevice& dc);
  void DrawGridDots(GxPaintDevice& dc);
  void DrawWorkArea(GxPaintDevice& dc);
  void DrawWatermark(GxPaintDevice& dc);
  void DrawEditFrame(GxPaintDevice& dc);
  void DrawBlockBasePoint(GxPaintDevice& dc);
  void DrawJumps(GxPaintDevice& dc);
  void DrawSpaceHint(GxPaintDevice& dc);
  void SetHoverText(std::u16string_view text, int x, int y, int alignment);
  const std::u16string& HoverText() const { return hoverText_; }
  void DrawHoverText(GxPaintDevice& dc);
  void DrawCursorOverlay(GxPaintDevice& dc, int px, int py, unsigned keys, GxRgb color);
  void DrawCrosshair(GxPaintDevice& dc);
  void DrawCursorText(GxPaintDevice& dc, int x, int y);
  void DrawCoordBox(GxPaintDevice& dc);
  void DrawPromptBox(GxPaintDevice& dc, int x, int y, bool top, std::u16string_view text);
  /// Shows or hides the engine's cross-hair; the system cursor is hidden while it shows.
  void SetCrosshairShown(bool on);
  bool CrosshairShown() const { return crosshairShown_; }
  /// 3..100 (a share of the larger side) or -1000..-5 (pixels); false otherwise.
  bool SetCrosshairSize(int size);
  int CrosshairSize() const { return crosshairSize_; }

  // ---- Magnifier and navigator ------------------------------------------------------------
  struct MagnifierState {
    bool on = false;
    int width = 200;
    int height = 200;
    int step = 2;  // factor 4 + 2 step
    int options = 1;  // bit 0: centre cross
  };
  const MagnifierState& Magnifier() const { return magnifier_; }
  /// Stores the switch; sizes only when both lie within 50..500, the step only
  /// within 0..5, options only when not negative.
  void SetMagnifier(bool on, int width, int height, int step, int options);
  void DrawMagnifier(GxPaintDevice& dc);
  bool IsCursorInMagnifier() const;
  void NotifyMagnifier();
  void NotifyNavigator();
  void NotifyOrtho();
  void OpenNavigator();
  void CloseNavigator();
  bool IsNavigatorOpen() const { return navigator_ != nullptr; }
  bool IsNavigatorClosed() const { return navigator_ == nullptr; }
  GxNavigator* Navigator() const { return navigator_; }
  /// The navigator's window is gone: forget it, report and take the focus back.
  void OnNavigatorDestroyed();

  // ---- Clipboard -------------------------------------------------------------------------
  /// The selection as "CF_TESSIK3"; with the cut flag it is erased afterwards
  /// (only when the clipboard took the data). True when the clipboard took it.
  bool ClipboardCopy(bool cut);
  /// Pastes "CF_TESSIK3" or else "CF_GXPLINES" data; with a point the lower-left
  /// corner of what was pasted goes there. True when something was pasted.
  bool ClipboardPaste(const CGePoint* point);
  /// True when either format is on the clipboard; otherwise saves a picture on
  /// the clipboard as a numbered file when the settings ask for it.
  bool ClipboardHasData();

  /// The window's cancellable progress popup (TIN and comparison work).
  CProgressWnd& ProgressWindow();

  // ---- Value prompts and file commands -----------------------------------------------------
  /// Puts a value dialog's top-left corner at the last cursor position over the view
  /// (centred on the view when that lies above and left of it) and the view as owner.
  void PlacePromptAtCursor(GxValueRequest& r);
  bool AskCoarseDelta();
  bool AskBulge();
  bool AskRadius(double& value, bool fillet, double maximum);
  bool LoadPointArrayFile(GxDbEntity* entity);
  bool OpenBriFile();
  bool OpenEcwFile();

  // ---- Settings (copied from the drawing or set through window properties) ---------------
  GxRgb background = MakeRgb(100, 100, 100);
  GxRgb cursorColor = MakeRgb(205, 225, 155);
  GxRgb foreground = MakeRgb(255, 255, 255);
  GxRgb paperColor = MakeRgb(255, 255, 255);
  GxRgb furtherColor = MakeRgb(255, 255, 255);
  int lineweightMode = 2;  // 0 thin, 1 scaled to the view, 2 fixed pixels
  double lineweightPixel = 0.25;  // drawing units of lineweight per pixel in mode 2
  /// Takes the drawing's lineweight display mode and scale when they changed since the
  /// window last took them (an undo, a redo, a put): a host's own 345/346 stay until then.
  void FollowDrawingLineweights();
  int outputMode = 0;  // 0 screen, 1 image, 2 mask
  bool panning = false;
  bool keepLineweightsPanning = false;  // 401
  int previewMode = 0;  // 356: 2 while the window only paints (dialog preview panes)
  bool printing = false;
  bool printMonochrome = false;
  double printScale = 1.0;
  bool imagesViaBitmap = false;  // 350
  /// The grid, rectangular snap, object-snap, polar-tracking and ortho records in
  /// use: the drawing's while a block is shown, else the window's own.
  GxGridPrm* gridPrm = &ownGrid_;
  GxRectSnap* rectSnapPrm = &ownRectSnap_;
  GxOsnapPrm* osnapPrm = &ownOsnap_;
  GxPolarPrm* polarPrm = &ownPolar_;
  GxOrthoPrm* orthoPrm = &ownOrtho_;
  bool drawHidden = false;
  bool selectionOnTop = true;
  bool interruptible = true;
  GxRenderSettings settings;

  /// What a look at the input queue during a long paint found.
  enum Interrupt { kKeepDrawing = 0, kWheelWaiting = 1, kNavKeyWaiting = 2 };
  /// Called during DrawEntities after every 50,000 drawn entities once more than
  /// `interruptIntervalMs` passed since the last look: a waiting wheel ends the
  /// walk after drawing what is batched, a navigation key ends it at once.
  Interrupt (*interruptCheck)(GxWindow* window) = nullptr;
  int interruptIntervalMs = 100;

 private:
  int takenLwMode_ = -1;  // the drawing's 3063 and 3064 as the window last took them
  double takenLwScale_ = 0.0;
  friend class GxViewWidget;
  struct PaintState;

  void Construct();
  void DrawBlockEntities(GxPaintDevice& dc);
  void PlaceChildren();
  bool IsEntityShown(const GxDbEntity* e) const;
  void DrawGenericEntity(GxPaintDevice& dc, GxDbEntity* e, bool preview, bool fast, GxDbLinetype* lt,
                         const GxInsertXform* chain);
  void DrawBlockRef(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain);
  /// Gives an attribute definition the value of the reference's attribute of its
  /// tag; false (not drawn) when the reference has none.
  bool TakeAttribute(GxDbEntity* def, const GxBlockRefInfo& info);
  void DrawRectGrid(GxPaintDevice& dc, GxDbEntity* e);
  void DrawCamera(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain);
  void DrawXref(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain);
  void DrawPointEnt(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain);
  void DrawXlineEnt(GxPaintDevice& dc, GxDbEntity* e);
  void DrawScreenText(GxPaintDevice& dc, GxDbEntity* e, const GxInsertXform* chain);
  void DrawViewport(GxPaintDevice& dc, GxDbEntity* e, bool preview);
  void DrawWinText(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain);
  void DrawMText(GxPaintDevice& dc, GxDbEntity* e, bool fast, const GxInsertXform* chain);
  void DrawPtArray(GxPaintDevice& dc, GxDbEntity* e, bool preview);
  void DrawRaster(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain);
  void BatchSegment(GxPaintDevice& dc, GxPixel a, GxPixel b);
  void BatchRun(GxPaintDevice& dc, const GxPixel* px, int count);
  void FlushBatch(GxPaintDevice& dc);
  void SetPixelSizeFromView(bool update);
  bool BeginOffscreen(const GxExtents& box, int width, int height);
  void EndOffscreen();
  bool suppressViewChanged_ = false;
  GxPaintDevice* paintingDevice_ = nullptr;

 public:
  /// Last cursor pixel and world point (the mouse handling keeps them).
  GxPixel cursorPixel{-1, -1};
  CGePoint cursorWorld;

  GxDbBlock* block_ = nullptr;
  unsigned flags_ = 0;
  std::u16string prompt_;
  std::u16string cursorText_;
  std::int64_t cursorShape_ = 2;
  ScrollBar hScroll_;
  GxGridPrm ownGrid_;
  GxRectSnap ownRectSnap_;
  GxOsnapPrm ownOsnap_;
  GxPolarPrm ownPolar_;
  GxOrthoPrm ownOrtho_;
  ScrollBar vScroll_;
  std::vector<GxHostGrip> hostGrips_;
  const GxGrid* gridObject_ = nullptr;
  int gridMode_ = 0;
  GxRgb gridLineColor_ = 0;
  GxRgb gridNodeColor_ = 0;
  bool printPreview_ = false;
  GxPrintRequest previewRequest_;
  GxDbBlock* blockBefore_ = nullptr;
  CGePoint editBase_;
  int ltypeMin_ = 10;
  int ltypeMax_ = 3000;
  GxViewWidget* widget_ = nullptr;
  std::atomic<int> redrawRequests_{0};  // Redraw may come from any thread
  int lastSkipped_ = 0;
  GxRgb byBlockPen_ = 0xFFFFFF;
  GxRgb byBlockFill_ = 0xFFFFFF;
  bool selectionFillMode_ = false;
  bool paperDrawn_ = false;
  GxDrawing* customDotChecked_ = nullptr;  // has "CustomDot" since this walk began
  bool entitySelected_ = false;
  int refDepth_ = 0;  // block references being drawn around the current entity
  double entityLtScale_ = 1.0;
  const struct GxViewportInfo* viewport_ = nullptr;
  std::unique_ptr<PaintState> ps_;
  std::unique_ptr<GxPaintBuf> buf_;
  std::vector<std::pair<const GxDbLinetype*, std::unique_ptr<GxLinePen>>> pens_;
  GxCommandList commands_;
  GxViewCommand* running_ = nullptr;
  int selectionAllowed_ = 1;
  int selectionState_ = 1;
  // The selection state when the running interactive command started.
  int commandSelectionAtEntry_ = 1;
  // The command whose Start is running.
  GxViewCommand* starting_ = nullptr;
  bool gripPicked_ = false;
  GxRasterImage backgroundImage_;
  std::u16string backgroundFile_;
  bool backgroundShown_ = false;
  QWidget* strips_[3] = {nullptr, nullptr, nullptr};
  QWidget* tabStrip_ = nullptr;
  QWidget* edge_ = nullptr;  // the frame drawn round the view, behind it
  std::unique_ptr<CWndTabs> tabs_;
  void CreateTabs(QWidget* parent);
  void CreateMissingStrips(QWidget* parent);
  void SetTabColors();
  GxWindowLayout layout_;
  class GxActVport* dragVport_ = nullptr;
  const class GxBigRasterPicture* comparisonPicture_ = nullptr;
  bool comparisonOriginalHidden_ = false;
  // ---- Input and interaction state ------------------------------------------------------
  bool hasFocus_ = false;
  bool mouseOutside_ = true;
  GxPixel panStart_;
  int panThreshold_ = 3;
  GxPixel lastClickPixel_{-100000, -100000};
  CGePoint lastClickWorld_{1e300, 1e300};
  CGePoint rubberStart_;
  CGePoint gripHandle_;
  bool menuJustClosed_ = false;
  // ---- Command state ---------------------------------------------------------------------
  struct CommandLoop;
  std::vector<CommandLoop*> commandLoops_;
  // Goes false when the window dies, so that a loop inside it returns safely.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<int> recentCommands_;
  std::vector<std::pair<std::u16string, std::u16string>> aliases_;
  std::u16string cmdHistory_;
  std::u16string lastPrinted_;
  GxCommandPane* cmdPane_ = nullptr;
  // "Unknown command "NAME".  Press F1 for help."
  static std::u16string UnknownCommandText(std::u16string_view name);
  // Ends a command after its own exit (or a failed Start): Finish, then the reset.
  void EndOwnCommand(GxViewCommand* command, int recordedId, int selectionAtEntry);
  // Prompt, cursor text and point marks go with the command.
  void ForgetRunningCommand();
  // A negative selection state leaves the state as the command's action set it.
  void AfterCommand(int recordedId, int selectionAtEntry);
  // A one-shot command's action inside its host event 212.
  bool RunOneShot(int id, int mode);
  // The one-shot actions the window runs itself; false when the id is not one of
  // them (`result` then stays false).
  bool RunWindowOneShot(int id, int mode, bool& result);
  bool UndoRedoStep(bool redo);
  bool UnhideEntities();
  bool RecomputeEntities();
  bool DeleteOverlaps();
  bool JoinAllEntities();
  bool DeleteDuplicateVertices();
  // False when the window died while the loop ran.
  bool RunCommandLoop(GxViewCommand* command, bool& endedOutside);
  void WakeCommandLoops();
  std::u16string typedText_;
  unsigned lastMoveKeys_ = 0;
  GxPixel lastHeightPixel_{-1, -1};
  const void* pickTarget_ = nullptr;

 public:
  /// Last point and the one before it (grip bases, command points), with valid flags.
  CGePoint lastPoint;
  CGePoint prevPoint;
  bool lastPointValid = false;
  bool prevPointValid = false;
  /// Centre of the selection's extents after the last pick.
  CGePoint selectionCentre;
  /// Shift with a right click opens the object-snap menu (a window option).
  bool shiftRightSnapMenu = false;
  /// The last object snap found and the marker drawn last.
  CGePoint lastSnapPoint;
  std::uint32_t lastSnapKind = 0;
  GxPixel lastMarkerPixel{-1, -1};
  std::uint32_t lastMarkerKind = 0;
  GxTrackLine prevTrack;
  GxPendingSnap pendingSnap;
  /// Points the snap chain takes before anything else (the drawing's snap point
  /// list; the window only reads and empties it).
  std::vector<CGePoint> snapPoints;
  GxWorkArea workArea;
  /// Decorations.
  bool editFrameShown = true;  // 351
  bool basePointShown = true;  // 352
  bool jumpsShown = false;
  bool coordBoxShown = false;  // 341
  GxRgb promptFill = MakeRgb(255, 255, 200);  // 335
  GxRgb promptBorder = 0;  // 336
  GxRgb promptTextColor = 0;  // 337
  /// The height text of a TIN shown under the cursor (the TIN subsystem sets it).
  using HeightAt = bool (*)(GxWindow* window, const CGePoint& at, double& z);
  static void SetHeightProvider(HeightAt provider);

 private:
  bool crosshairShown_ = true;
  int crosshairSize_ = 100;
  std::u16string hoverText_;
  GxPixel hoverPos_;
  std::uint8_t hoverAlign_ = kTextBottom;
  MagnifierState magnifier_;
  bool magnifierPainting_ = false;
  GxNavigator* navigator_ = nullptr;
  std::unique_ptr<CProgressWnd> progressWnd_;

  bool IsBlockShown() const { return block_ != nullptr; }
  void RaiseMouseEvent(int id, const CGePoint& p, GxPixel px, bool shift, bool ctrl, std::int32_t* rc);
  void SnapForInput(CGePoint& world, GxPixel& pixel, bool click);
  void ShowOverlay();
  void RestorePicture();
  void StartPanning(int x, int y);
  void EndPanning();
  void RunKeyMapEntry(int command, int parameter);
  bool HandleTabKey(bool ctrl, bool shift);
  bool HandleGripValueKey();
  bool HandleFixedKey(int vk, bool ctrl, bool shift);

 public:
  GxPaperSize windowPaper_;
  bool paperCustom_ = false;
  CGePoint paperPos_;
  bool paperEnabled_ = false;
  int paperUnits_ = 0;

  // ---- Property window ------------------------------------------------------------------
  /// Row `row` of the sheet for a type filter: an entity type code, 0x7FFF for the
  /// common rows of all types, 0 for the rows of the drawing, block and view.
  /// False when no selected entity has the type or the row does not exist.
  bool GetPropRow(int filter, int row, GxPropInfo& out);
  /// Value text of a row: with a type filter the selected entities' common text,
  /// or the varies marker at the first difference.
  bool GetPropText(int filter, std::int64_t id, std::u16string& out) const;
  /// Applies an edited text as one undo step; false when nothing handled the id.
  bool ApplyPropText(int filter, std::int64_t id, std::u16string_view text);
  /// The property window attached to this window (none detaches it).
  void AttachPropSheet(GxPropSheet* sheet) { propSheet_ = sheet; }
  GxPropSheet* PropSheet() const { return propSheet_; }
  /// Refreshes the attached property window: rows and values after a change of
  /// the selection, block or entities, only the values after a view change.
  void UpdatePropSheet(bool rebuild);
  /// Duration of the last paint in milliseconds.
  int LastRedrawMs() const { return lastRedrawMs_; }

 private:
  GxPropSheet* propSheet_ = nullptr;
  int lastRedrawMs_ = 0;
};

/// A z value as point-array labels show it: `decimals` (0..8) in fixed notation
/// without trailing zeros (one kept after a bare point); 0 decimals rounds half
/// away from zero.
std::u16string FormatPointZ(double z, int decimals);

/// Compares two one-bit pictures pixel by pixel into `difference`; true when they
/// count as the same (differences one pixel wide are filtered away).
bool CompareMonoBitmaps(const GxMonoBitmap& a, const GxMonoBitmap& b, GxMonoBitmap& difference);
