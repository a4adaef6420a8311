#pragma once
// The process layers of the program and the main engine canvas that shows them.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/cam/cam_services.h"
#include "app/cam/cam_types.h"

class DVDrill;
class DVMarker;
class IGxEventHandler;

/// One process layer: the CAM model's record plus its colour and visibility.
struct TProcessLayer : TAppLayer {
  int nColor = 7;     // engine colour index
  int bVisible = 1;   // 0: the engine layer is switched off
};

/// The program's process layers, each one engine layer of the main drawing, and the
/// owner of that drawing, of the engine window inside the view, of its model space
/// and of the dashed line type of clear-polarity contours. It turns contours and
/// fiducial marks into engine entities and keeps their layers in step.
///
/// The engine calls run on the UI thread, or on another thread under the
/// application's drawing lock (the engine itself has no lock).
class CAppLayerTable : public IAppLayerTable {
 public:
  CAppLayerTable() = default;
  /// Deletes the engine drawing and window when they exist.
  ~CAppLayerTable() override;
  CAppLayerTable(const CAppLayerTable&) = delete;
  CAppLayerTable& operator=(const CAppLayerTable&) = delete;

  /// Appends a layer; its index (the number of layers before it).
  int AddLayer(int id, const std::string& name, int color, int visible);
  /// The first layer with that id, or null.
  const TProcessLayer* FindProcessLayer(int id) const;
  /// The record at a 0-based position, or null.
  const TProcessLayer* ProcessLayerAt(int index) const;
  /// The number of records whose visible field is set (the layers pickers offer).
  int CountVisibleLayers() const;

  // IAppLayerTable
  int Count() const override { return static_cast<int>(m_layers.size()); }
  const TAppLayer* LayerAt(int index) const override;
  const TAppLayer* FindLayer(int id) const override { return FindProcessLayer(id); }
  void DrawDrill(DVDrill& drill, int update) override { DrawDrillEntity(drill, update); }
  /// The shapes come from the workers, a few hundred contours ahead of the engine calls.
  void DrawDrills(const std::vector<DVDrill*>& drills,
                  const std::function<void(std::size_t drawn)>& drawn = {}) override;
  void RedrawDrill(DVDrill& drill, int update) override;

  /// Creates the engine drawing and window once, as a child of parentWidget (a
  /// QWidget*) sized width x height; later calls only store the handler. Gives the
  /// window the keyboard focus; 0 when the drawing or the window cannot be made.
  int CreateEngineWindow(void* parentWidget, int width, int height, IGxEventHandler* handler);
  /// Deletes the engine window (its host widget is going away); the drawing stays.
  void ReleaseWindow();
  /// Clears the drawing to a new one with one engine layer per process layer and the
  /// clear-layer line type. Every engine handle of the old drawing is gone with it.
  void NewDrawing();
  /// Counts the drawings NewDrawing made: code that keeps an engine handle notes the
  /// epoch it was drawn in, and a handle of an older epoch reads as none.
  std::uint64_t DrawingEpoch() const { return m_drawingEpoch; }
  /// The contour's engine entity (null when none could be made): a circle for a full
  /// circle, else a polyline with bulges; with update it is regenerated at once.
  GxEngineHandle DrawDrillEntity(DVDrill& drill, int update);
  /// What DrawDrillEntity does to the contour itself, without an entity, in two steps
  /// for contours made ready on several threads: arcs too short to draw become lines
  /// (a change any thread may make; false when the contour is not settled: no vertex or
  /// no drawing)...
  bool SettleUndrawnShape(DVDrill& drill) const;
  /// ...and then, on the thread that makes engine calls, what it notes from the drawing.
  void SettleUndrawnStyle(DVDrill& drill) { NoteLineType(drill); }
  /// The fiducial mark's engine point on layer 47.
  void DrawMarker(DVMarker& marker, int update);
  /// Moves the mark's engine point to (x, y).
  void MoveMarkerEntity(DVMarker& marker, double x, double y);
  /// Selects every shown entity of the process layer; their number.
  int SelectLayerEntities(int id);
  /// Redraws the canvas; while a hold is open, the redraw is owed instead.
  void RedrawWindow();
  /// Redraws owed while a hold is open are made once, when the last hold closes: each
  /// redraw walks every entity of a board.
  class CRedrawHold {
   public:
    explicit CRedrawHold(CAppLayerTable& table) : m_table(table) { ++m_table.m_nRedrawHolds; }
    ~CRedrawHold();
    CRedrawHold(const CRedrawHold&) = delete;
    CRedrawHold& operator=(const CRedrawHold&) = delete;

   private:
    CAppLayerTable& m_table;
  };
  /// Redraws made through RedrawWindow so far.
  int RedrawCount() const { return m_nRedraws; }

  GxEngineHandle Drawing() const { return m_hDrawing; }
  GxEngineHandle Window() const { return m_hWindow; }
  GxEngineHandle ModelSpace() const { return m_hModelSpace; }
  GxEngineHandle ClearLineType() const { return m_hClearLineType; }
  /// The line-type id a contour keeps for an engine line type, and back. The engine's
  /// record ids are 64-bit and not readable through the int property, so the table
  /// numbers the line types it hands to contours itself.
  int LineTypeId(GxEngineHandle lineType);
  GxEngineHandle LineTypeHandle(int id) const;
  /// The handler the canvas's engine events go to (null: none).
  static IGxEventHandler* EventHandler();

 private:
  void FindModelSpace();
  // A contour's shape as the engine takes it: a circle, or a polyline whose vertices
  // (x, y and bulge each) follow in a coordinate array from its element `from`. Arcs
  // too short to draw become lines in the contour once its entity is made
  // (`straighten`, the 1-based vertices).
  struct TEngineShape {
    bool drawable = false;  // false: no vertex or no drawing; nothing is made
    bool circle = false;
    TPoint2d centre{0, 0};
    double radius = 0.0;
    std::size_t from = 0;
    std::size_t count = 0;
    std::vector<int> straighten;
  };
  // Works out the shape without changing the contour or calling the engine: any thread.
  void ShapeForEngine(const DVDrill& drill, TEngineShape& shape, std::vector<double>& coords) const;
  // What a run of DrawShape calls made the drawing give new entities: the engine layer
  // last made current, with the layer new entities stood on after that put (null when
  // it failed), and the style (colour, line type, lineweight) they are born with. Only
  // those calls run in between, and none of them changes the drawing's current layer
  // or style. The run's owner puts the style back when the run ends.
  struct TDrawRun {
    bool made = false;
    GxEngineHandle layer = nullptr;
    GxEngineHandle standsOn = nullptr;
    bool styleAllowed = false;  // the owner can put the drawing's own style back
    bool styleChanged = false;  // some style put was made: the owner puts the old style back
    bool colourKnown = false;
    int colour = 0;
    GxEngineHandle linetype = nullptr;  // null: not known
    bool lineweightKnown = false;
  };
  // The drawing's current style, as a run found it.
  struct TDrawingStyle {
    int colour = 0;
    GxEngineHandle linetype = nullptr;
    int lineweight = 0;
  };
  // Makes the entity of a shape worked out for the contour and links it; in a run of
  // calls, `run` spares putting the current layer again, and new entities are born
  // with the contour's style instead of taking it in three puts each.
  GxEngineHandle DrawShape(DVDrill& drill, const TEngineShape& shape, const double* coords, int update,
                           TDrawRun* run = nullptr);
  // Makes the drawing give new entities the contour's style; false when that cannot be
  // done (the contour's style is then put on its entity).
  bool PutBirthStyle(DVDrill& drill, TDrawRun& run);
  // The line type the contour is drawn with: dashed for clear polarity, the drawing's
  // contour line type otherwise (null when the drawing has none).
  GxEngineHandle LineTypeFor(const DVDrill& drill);
  // The contour keeps the id of the line type it is drawn with: dashed for clear
  // polarity, the drawing's contour line type otherwise.
  void NoteLineType(DVDrill& drill);

  // Stable addresses: the CAM model keeps pointers to records.
  std::deque<TProcessLayer> m_layers;
  GxEngineHandle m_hClearLineType = nullptr;
  // The drawing's line type for contours, asked once per drawing: the answer carries
  // the record's name, a string made for every contour drawn otherwise.
  GxEngineHandle m_hContourLineType = nullptr;
  GxEngineHandle m_hDrawing = nullptr;
  GxEngineHandle m_hWindow = nullptr;
  GxEngineHandle m_hModelSpace = nullptr;
  int m_nRedrawHolds = 0;
  bool m_bRedrawOwed = false;
  int m_nRedraws = 0;
  std::vector<GxEngineHandle> m_lineTypes;  // id kLineTypeIdBase + position
  std::uint64_t m_drawingEpoch = 0;
  // x, y and bulge of the contour being drawn, kept between contours.
  std::vector<double> m_vertexScratch;
};
