#pragma once
// What the job geometry tools (drawing by parameters, filling, breaking by a line, offset,
// expand and shrink, code marks) work on: the job data, the process-layer table, the
// contour factory, the edit engine and the canvas. The view fills it for its dialogs;
// tests fill it without a canvas. No Qt here.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"

class DVEditor;
class DVJobData;
class IAppLayerTable;
class IPrjSpec;

/// The first numbered process layer (Layer1): new shapes, hatches and code marks.
inline constexpr int kToolLayer1 = 8;
inline constexpr int kToolMarkLayer = 7;
inline constexpr int kToolBorderLayer = 20;

struct TJobTools {
  DVJobData* pJob = nullptr;
  IAppLayerTable* pLayers = nullptr;
  IPrjSpec* pContourMaker = nullptr;  ///< null: plain contours
  DVEditor* pEditor = nullptr;        ///< null: nothing is recorded
  GxEngineHandle hWindow = nullptr;   ///< the main engine window (null without a canvas)
  /// Empties the job for a new one: marks, job data, blocks, history, the view's held
  /// contours, a new drawing and the import-layer assignment. Empty: only the job data
  /// and the history are reset.
  std::function<void()> newJob;
  /// The selected contours in selection order. Empty: those of the shown block.
  std::function<std::vector<Handle(DVDrill)>()> selection;
  /// A contour that may be edited (engine entity present, neither erased nor hidden).
  /// Empty: the canvas test.
  std::function<bool(const DVDrill&)> usable;
  /// After new contours were placed as a new job: show flags, work range, head marks.
  std::function<void()> jobShown;
  /// Log lines (INFO and WARNING); empty: the program's logger.
  std::function<void(const std::string&)> logInfo;
  std::function<void(const std::string&)> logWarning;
  /// A message box for the operator (self-closing after timeoutMs when above 0).
  std::function<void(const std::string& text, int timeoutMs)> notice;
  /// Takes the application's drawing lock (waiting as long as it takes) and gives it
  /// back when the returned holder goes. Empty: no lock (tests without a program).
  std::function<std::shared_ptr<void>()> holdDrawing;
  /// Marks the document changed, so that leaving it asks to save. Empty: nothing.
  std::function<void()> markModified;

  Handle(DVDrill) NewDrill() const;
  std::vector<Handle(DVDrill)> Selected() const;
  bool IsUsable(const DVDrill& drill) const;
  /// Puts the contour on the process layer (index and engine layer when the table knows
  /// it) with the colour by its mark (6 marked, else 256).
  void SetProcessLayer(DVDrill& drill, int layerId) const;
  /// Appends the contour to the current layer of the current image (both made when
  /// missing) as its owner.
  void AddToImageLayer(const Handle(DVDrill)& drill) const;
  /// Creates the contour's engine entity (no redraw).
  void Draw(DVDrill& drill) const;
  /// Draws the contour's engine entity again.
  void Redraw(DVDrill& drill) const;
  /// Unselects the shown block, regenerates it and redraws the window.
  void Refresh() const;
  void Info(const std::string& text) const;
  void Warning(const std::string& text) const;
  void Notice(const std::string& text, int timeoutMs) const;
  std::shared_ptr<void> HoldDrawing() const;
  void MarkModified() const;
};

/// The list an edit works on: the centre line for path contours (kind 4 and above),
/// else the outline.
DVVertexList& WorkList(DVDrill& drill);
/// Signed area of a vertex list, arcs included (positive counter-clockwise).
double SignedArea(const DVVertexList& list);
/// Clockwise by the signed area (a list of fewer than three points is not).
bool IsListClockwise(const DVVertexList& list);
/// The same path travelled the other way (arc data moves to the other end of each
/// segment, senses swap).
void ReverseVertexList(DVVertexList& list);
/// Moves a contour's outline and centre line and marks its box stale.
void ShiftDrill(DVDrill& drill, double dx, double dy);
