#pragma once
// What the operator checks through the camera before a panel is cut: the camera with
// its lights, the outlines of one scanner field over the live picture (the field-cut
// preview), stage moves that bring the camera or the scanner over a point, and the Z
// move to the focus height. Runs on the user-interface thread; the stage moves do not
// wait for the stage.

#include <functional>
#include <string>

#include "app/cam/engine_link.h"

class CParaStore;
class DVCutter;
class DVDrill;
class IMarkLocator;
class XIIR;
class XIMCC;

/// The machine as the preview sees it. The program's is the cutting executor's
/// (CCutterPreviewMachine); tests give controllers and a camera of their own.
class IPreviewMachine {
 public:
  virtual ~IPreviewMachine() = default;
  /// The main motion controller (lights, Z, single axes).
  virtual XIMCC* MainMcc() = 0;
  /// The controller that moves the platforms in XY (the second one on types 6 and 8).
  virtual XIMCC* XyMcc() = 0;
  virtual XIIR* Vision() = 0;
  virtual int Platform() = 0;
  virtual int Head() = 0;
  virtual bool FirmwareAfter20200925() = 0;
  /// A motor's position in mm through the main controller; false without answer.
  virtual bool AxisPosition(int motor, double* mm) = 0;
  virtual void MoveAxisTo(int motor, double mm) = 0;
  /// The mark locator (null: nothing is located).
  virtual IMarkLocator* Locator() = 0;
};

/// The cutting executor as the preview's machine.
class CCutterPreviewMachine : public IPreviewMachine {
 public:
  explicit CCutterPreviewMachine(DVCutter& cutter) : m_cutter(cutter) {}
  XIMCC* MainMcc() override;
  XIMCC* XyMcc() override;
  XIIR* Vision() override;
  int Platform() override;
  int Head() override;
  bool FirmwareAfter20200925() override;
  bool AxisPosition(int motor, double* mm) override;
  void MoveAxisTo(int motor, double mm) override;
  IMarkLocator* Locator() override;

 private:
  DVCutter& m_cutter;
};

/// What the preview asks of the windows around it.
struct TPreviewHooks {
  /// The process panel's local-locate option is on and its mark list is not empty.
  std::function<bool()> localLocateWithMarks;
  /// Moves the platform so that the camera sees the design point (the locator's move).
  std::function<void(double x, double y)> moveCameraTo;
  /// Shows (true) or hides the loading window while the camera opens the first time.
  std::function<void(bool show)> loadingWindow;
  /// A notice owned by the main window (text, milliseconds), warning icon.
  std::function<void(const std::string& text, int timeoutMs)> warning;
};

class CViewPreview {
 public:
  CViewPreview(CParaStore& params, TPreviewHooks hooks = {});

  /// The machine the commands drive; null: the commands do nothing.
  void SetMachine(IPreviewMachine* machine) { m_machine = machine; }

  /// The camera-to-design offset for a stage move (preview false) or the preview.
  void CameraOffset(bool forPreview, double& ox, double& oy);

  /// Shows the camera window and switches its lights on.
  void ShowCamera();
  /// "Cut preview" at the point under the cursor.
  void CutPreview(GxEngineHandle window, double cursorX, double cursorY);
  /// "Delete preview": the camera, then an empty overlay.
  void DeletePreview();
  /// Draws the drills of one scanner field around the cursor point (anchor 0) or the
  /// stage position (anchor 1) on the camera overlay, relative to the field centre.
  void PreviewFieldCuts(GxEngineHandle window, double cursorX, double cursorY);
  /// The design point the preview draws for a point of a drill (mark correction).
  void MapPreviewPoint(const DVDrill& drill, double x, double y, double& outX, double& outY);

  /// " Ccd move to here...": the camera over the design point.
  void MoveCameraHere(double x, double y);
  /// "CCD->Scaner" and "Scaner->CCD".
  void MoveCameraPointUnderScanner();
  void MoveScannerPointUnderCamera();
  /// "ZFCC": Z to the focus height.
  void MoveZToFocus();

  int AnchorFlag() const { return m_bAnchored; }
  void ResetAnchor() { m_bAnchored = 0; }
  int CameraShown() const { return m_bCameraShown; }

 private:
  static constexpr int kTellMs = 1500;
  /// Tells the operator (and the log) why a command did nothing.
  void Tell(const std::string& text);
  bool StagePosition(double& x, double& y);
  void Origin(double& x, double& y);
  void MoveStage(double x, double y);
  bool HasCameraAxis() const;

  CParaStore& m_params;
  TPreviewHooks m_hooks;
  IPreviewMachine* m_machine = nullptr;
  int m_bAnchored = 0;
  int m_bCameraShown = 0;
};

/// Whether a drill with that bounding box is drawn in the field square
/// [minX, maxX] x [minY, maxY]: inside within 1e-6, or not wholly beyond a side by
/// more than 5e-4.
bool IsDrawnInField(double drillMinX, double drillMinY, double drillMaxX, double drillMaxY, double minX, double minY,
                    double maxX, double maxY);
