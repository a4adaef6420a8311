#pragma once
// The bridge between the main engine canvas and the job data: entities the operator
// draws become contours, any engine entity can be turned into contours, edits the
// operator makes to contours in the canvas (move, scale, rotate, mirror, grips) are
// taken over by the job data with an undo record, the drawing is saved, and the
// cutting executor gets smooth corner connections through the engine.

#include <functional>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"

class DVEditor;
class DVJobData;
class IAppLayerTable;
class IPrjSpec;

struct GxCompareResult;

/// The data-optimisation options (PrefSys [SYSTEM]) a DXF load runs with.
struct TOptimizeOptions {
  bool eraseRepeatLine = false;
  bool joinSegments = false;
  bool dataCompare = false;
  double joinOffset = 0.02;
  /// Simplify every converted contour (VertexCountOptimize) within the offset.
  bool vertexOptimize = false;
  double vertexOffset = 0.00001;
};

/// What loading a drawing file gave: its contours in order, not yet in any job, and
/// the single points dropped on the way.
struct TDrawingContours {
  std::vector<Handle(DVDrill)> contours;
  int singlePoints = 0;
  bool loaded = false;     ///< the engine read the file
  bool cancelled = false;  ///< stopped on request: nothing is kept
  std::string error;       ///< why the engine could not read the file
};

/// What the bridge works on; the view fills it when it attaches the bridge.
struct TCadBridgeLinks {
  DVJobData* pJob = nullptr;
  IAppLayerTable* pLayers = nullptr;
  IPrjSpec* pContourMaker = nullptr;  ///< makes the contours (null: plain contours)
  DVEditor* pEditor = nullptr;        ///< records the canvas edits (null: not recorded)
  GxEngineHandle hDrawing = nullptr;
  GxEngineHandle hWindow = nullptr;
  /// Vertex simplification after conversion (PrefSys VertexCountOptimize and its
  /// offset), read at each conversion.
  std::function<bool()> vertexOptimize;
  std::function<double()> vertexOptimizeOffset;
  /// Marks the document modified.
  std::function<void()> markModified;
  /// Starts the drawing the first drawn entity goes into when the document has none.
  std::function<void()> startDrawing;
  /// The optimisation options, read at each run (empty: all off).
  std::function<TOptimizeOptions()> optimizeOptions;
  /// Progress of a run in percent, and its status text.
  std::function<void(int percent)> progress;
  std::function<void(const std::string& text)> status;
  /// Takes a failed check's difference picture (and frees it with
  /// gxBlockCompareResultRelease); empty: it is freed at once.
  std::function<void(GxCompareResult* result)> compareResult;
};

class CCadBridge {
 public:
  static CCadBridge& Instance();

  /// Binds the bridge to the canvas once and registers its engine events (selection
  /// moved, scaled, rotated, mirrored, grip edit done; entity added in draw mode
  /// only). False (and not attached) without a drawing or window.
  bool Attach(const TCadBridgeLinks& links);
  /// Forgets the canvas and takes the event procedures back (the view goes).
  void Detach();
  bool IsAttached() const { return m_bAttached; }
  /// The next entity drawn becomes contours of Layer1: one that the engine command
  /// started for it adds (see TieDrawModeToCommand), while it runs.
  void BeginDrawMode();
  /// Called once the drawing command is started: draw mode belongs to the command
  /// still running in the canvas, and an entity another command adds is left alone.
  /// When the command has ended already (the canvas runs a command in a loop of its
  /// own until it ends), draw mode ends with it.
  void TieDrawModeToCommand();
  bool InDrawMode() const { return m_bDrawMode; }
  void EndDrawMode();

  /// The engine's event procedure: dispatches by the event id.
  void OnEngineEvent(GxEngineHandle event);
  /// A drawn entity (in draw mode only): its contours go into the job and the entity
  /// goes; true when anything was done.
  bool OnEntityAdded(GxEngineHandle entity);
  /// An entity edited in the canvas: the contour behind it takes the new geometry,
  /// with an undo record; true when a contour changed.
  bool OnEntityEdited(GxEngineHandle entity);

  /// Saves the canvas drawing (the format by the extension); 0 when not attached.
  int SaveDrawing(const std::u16string& path);
  /// The contours of an engine entity in creation order (none for an unknown one).
  std::vector<Handle(DVDrill)> EntityToContours(GxEngineHandle entity);
  /// Puts the contour into the current layer of the current image.
  void AddToCurrentLayer(const Handle(DVDrill)& drill);

  /// Appends the end point as an arc from the start with the bulge (straight when
  /// the bulge is too small to make an arc).
  static void AddBulgeVertex(DVDrill& drill, const TPoint2d& start, double bulge, const TPoint2d& end);
  /// Drops middle vertices that repeat the last kept one or lie on the line from it
  /// within the tolerance.
  static void SimplifyContour(DVDrill& drill, double tolerance);
  /// The smooth connection of the corner between segment 1 (start1 to end1) and
  /// segment 2 (start2 to end2): the end-1 vertex, then one vertex per piece of the
  /// connection; empty with radius 0.
  static DVVertexList SmoothCorner(const DVPolyVertex& start1, const DVPolyVertex& end1, const DVPolyVertex& start2,
                                   const DVPolyVertex& end2, double radius);

  /// The DXF file the next optimisation run loads (the document hands it over).
  void SetPendingFile(const std::u16string& path);
  bool IsFilePending() const { return m_bFilePending; }
  const std::u16string& PendingFile() const { return m_strPendingFile; }
  /// Loads the pending file through the engine into a drawing of its own, cleans and
  /// checks it by the options and turns its entities into contours of the current
  /// layer; without a pending file drops the single points of the current layer.
  /// The number of contours taken over.
  int OptimizeFile();
  /// The engine part of a run: loads the file into a drawing of its own, cleans and
  /// checks it by the options and converts its entities with the maker (null: the
  /// attached one). Asked between steps and entities whether to stop; a stopped run
  /// keeps nothing. Touches no job: the caller holds the drawing lock.
  TDrawingContours LoadDrawingContours(const std::u16string& path, const TOptimizeOptions& options,
                                       IPrjSpec* maker, const std::function<bool()>& stop = {});
  /// Puts loaded contours into the current layer of the job's current image and
  /// warns of the single points dropped; their number.
  static int TakeOverContours(DVJobData& job, const TDrawingContours& loaded);
  /// The options the attached view runs with (all off when not attached).
  TOptimizeOptions CurrentOptions() const;
  /// 1 when the last check passed or did not run, 0 when it failed.
  int CheckResult() const { return m_nCheckResult; }
  void SetCheckResult(int result) { m_nCheckResult = result; }

  /// Edit events seen of the current canvas edit (one per selected entity).
  int EditEventCount() const { return m_nEditEvents; }
  /// Ends the current canvas edit: the next edit event starts an edit, and a record of
  /// its own. The engine's handling of each canvas input (a click, a key, a one-shot
  /// command) ends with it, and so does every command the view runs.
  void EndCanvasEdit();

 private:
  CCadBridge() = default;
  void MarkJobLayers() const;
  /// The selected entities a canvas edit raises an event for.
  int EditableSelectionCount() const;
  Handle(DVDrill) NewDrill(IPrjSpec* maker) const;
  void Finish(const Handle(DVDrill)& drill, bool simplify, double tolerance) const;
  std::vector<Handle(DVDrill)> ConvertEntity(GxEngineHandle entity, IPrjSpec* maker, bool simplify, double tolerance);

  TCadBridgeLinks m_links;
  bool m_bAttached = false;
  bool m_bDrawMode = false;
  GxEngineHandle m_hDrawCommand = nullptr;
  int m_nEditEvents = 0;
  int m_nEditTotal = 0;
  /// The current canvas edit has made its undo record.
  bool m_bEditRecorded = false;
  bool m_bFilePending = false;
  std::u16string m_strPendingFile;
  int m_nCheckResult = 1;
};
