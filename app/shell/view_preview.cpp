/*
 * Draws the cut contours over the camera picture and moves the stage between the scanner's point
 * and the camera's. CutPreview clears the anchor flag, shows the camera and calls
 * PreviewFieldCuts, which moves the stage to the cursor and sets the flag; further calls take the
 * field's centre from the stage position and redraw without moving. CameraOffset links the two
 * points in both directions, and the platform decides which controller calls are used. Without a
 * machine the stage moves do nothing, while ShowCamera and MoveZToFocus tell the operator.
 */
#include "app/shell/view_preview.h"

#include <cmath>

#include "app/cam/cam_object_registry.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/mark_locator.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/gx_props.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

constexpr int kPreviewMarkLayer = 7;
constexpr int kPreviewBorderLayer = 20;
constexpr int kPreviewCameraAxis = 8;
// Inside the field within this, or else crossing a side by more than the margin.
constexpr double kInsideTolerance = 1e-6;
constexpr double kCrossingMargin = 5e-4;

// The live drill an engine entity shows, when it is drawn (neither erased nor hidden).
Handle(DVDrill) PreviewDrillOf(GxEngineHandle entity) {
  // The entity's text property leads through the registry to the live object. A null text is
  // replaced by an empty string, because a u16string cannot be built from a null pointer.
  const char16_t* text = gxPropGetStr(entity, gxid::kEntXData);
  Handle(GxEntity) object = CCamObjectRegistry::Instance().ResolveText(text ? std::u16string(text) : std::u16string());
  Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
  // The flags below are read through the drill's own engine handle, so a drill without one is
  // dropped first.
  if (drill.IsNull() || !drill->m_hEntity) return {};
  if (gxPropGetBool(drill->m_hEntity, gxid::kEntErased) || gxPropGetBool(drill->m_hEntity, gxid::kEntHidden)) return {};
  return drill;
}

}  // namespace

// ---- the executor as the preview's machine

XIMCC* CCutterPreviewMachine::MainMcc() { return m_cutter.Mcc(); }
XIMCC* CCutterPreviewMachine::XyMcc() { return m_cutter.ServingMcc(); }
XIIR* CCutterPreviewMachine::Vision() { return m_cutter.Vision(); }
int CCutterPreviewMachine::Platform() { return m_cutter.CurrentPlatform(); }
int CCutterPreviewMachine::Head() { return m_cutter.CurrentHead(); }
bool CCutterPreviewMachine::FirmwareAfter20200925() { return m_cutter.IsMccFirmwareAfter20200925(); }
bool CCutterPreviewMachine::AxisPosition(int motor, double* mm) { return m_cutter.GetAxisPosition(motor, mm) != 0; }
void CCutterPreviewMachine::MoveAxisTo(int motor, double mm) { m_cutter.MoveAxisTo(motor, mm); }
IMarkLocator* CCutterPreviewMachine::Locator() { return &m_cutter.Locator(); }

// ---- field test

bool IsDrawnInField(double drillMinX, double drillMinY, double drillMaxX, double drillMaxY, double minX, double minY,
                    double maxX, double maxY) {
  // This test comes first so that a flat drill lying exactly on the field's edge counts as inside;
  // the crossing tests below would drop it.
  if (drillMinX >= minX - kInsideTolerance && drillMaxX <= maxX + kInsideTolerance &&
      drillMinY >= minY - kInsideTolerance && drillMaxY <= maxY + kInsideTolerance) {
    return true;
  }
  // With a field from 0 to 60, a drill from 59.9997 to 70 reaches in by only 0.0003 and is left
  // out, while one from 59.9 to 70 is drawn if Y overlaps too.
  if (drillMinX >= maxX - kCrossingMargin || drillMaxX <= minX + kCrossingMargin) return false;
  if (drillMinY >= maxY - kCrossingMargin || drillMaxY <= minY + kCrossingMargin) return false;
  return true;
}

// ---- the preview

CViewPreview::CViewPreview(CParaStore& params, TPreviewHooks hooks) : m_params(params), m_hooks(std::move(hooks)) {}

bool CViewPreview::HasCameraAxis() const { return m_params.GlobalPara.Info.HaveCCDAxis != 0; }

// Without a machine, head 1 on platform 1 is assumed. There ComposionLight selects the third
// offset pair; failing that, the second pair serves moves, but not previews, when the right camera
// is in use. Any other head or platform takes the second pair only with MultiCCDLocation: head 2
// on platform 1 without it keeps OBSC_X and OBSC_Y.
void CViewPreview::CameraOffset(bool forPreview, double& ox, double& oy) {
  const TDeviceParaInfo& ccd = m_params.DevicePara.Info;
  ox = ccd.OBSC_X;
  oy = ccd.OBSC_Y;
  const int head = m_machine ? m_machine->Head() : 1;
  const int platform = m_machine ? m_machine->Platform() : 1;
  if (head == 1 && platform == 1) {
    if (m_params.CoilAutoProc.Info.ComposionLight) {
      ox = ccd.OBSC_X3;
      oy = ccd.OBSC_Y3;
    } else if (!forPreview && ccd.HighAndLowPowerMirror && ccd.RightCCDID == ccd.UsingCCDID) {
      ox = ccd.OBSC_X2;
      oy = ccd.OBSC_Y2;
    }
  } else if (ccd.MultiCCDLocation) {
    ox = ccd.OBSC_X2;
    oy = ccd.OBSC_Y2;
  }
}

// Both outputs are zeroed first, so they are defined even when the result is false. The calls also
// deliver a third and a fourth value, which are dropped here.
bool CViewPreview::StagePosition(double& x, double& y) {
  x = 0;
  y = 0;
  XIMCC* mcc = m_machine ? m_machine->XyMcc() : nullptr;
  if (!mcc) return false;
  double third = 0;
  double fourth = 0;
  return (m_machine->Platform() == 2 ? mcc->GetPosition2(&x, &y, &third, &fourth)
                                     : mcc->GetPosition1(&x, &y, &third, &fourth)) != 0;
}

void CViewPreview::Origin(double& x, double& y) {
  x = 0;
  y = 0;
  XIMCC* mcc = m_machine ? m_machine->XyMcc() : nullptr;
  if (!mcc) return;
  if (m_machine->Platform() == 2) {
    mcc->GetOrigin2(&x, &y);
  } else {
    mcc->GetOrigin1(&x, &y);
  }
}

// The target is an absolute stage position, not a distance; callers add or subtract the camera
// offset beforehand.
void CViewPreview::MoveStage(double x, double y) {
  XIMCC* mcc = m_machine ? m_machine->XyMcc() : nullptr;
  if (!mcc) return;
  if (m_machine->Platform() == 2) {
    mcc->MoveXY2(x, y);
  } else {
    mcc->MoveXY1(x, y);
  }
}

void CViewPreview::ShowCamera() {
  XIIR* vision = m_machine ? m_machine->Vision() : nullptr;
  const int language = res::InterfaceLanguage();
  if (!vision) {
    Tell(res::SelectLangText(language, "相机没有打开，无法显示相机画面", "The camera is not open: no picture to show",
                             "相機沒有開啟，無法顯示相機畫面"));
    return;
  }
  // The flag is set only once the window has opened, so after a failed attempt the next call
  // brings up the loading window again.
  const bool first = m_bCameraShown == 0;
  if (first && m_hooks.loadingWindow) m_hooks.loadingWindow(true);
  const int shown = vision->Show(1, -1);
  if (first && m_hooks.loadingWindow) m_hooks.loadingWindow(false);
  // A window that did not open is told; the lights go on all the same, as they
  // belong to the machine, not to the window.
  if (!shown)
    Tell(res::SelectLangText(language, "相机窗口没有打开，无法显示相机画面", "The camera window did not open",
                             "相機視窗沒有開啟，無法顯示相機畫面"));
  else if (first)
    m_bCameraShown = 1;
  // The machine needs no null test here: vision came from it, and a null vision has already
  // returned.
  XIMCC* mcc = m_machine->MainMcc();
  if (!mcc) return;
  // Type 0 and type 2 light both lamps, type 1 only M46, every other type only M45.
  const int type = m_params.DevicePara.Info.AxisCtrlMode;
  if (type != 1) mcc->Send("M45=1");
  if (type == 2) mcc->Send("M46=1");
  if (type == 0 || type == 1) mcc->Send("M46=1");
  const TDeviceParaInfo& ccd = m_params.DevicePara.Info;
  if (m_machine->FirmwareAfter20200925()) {
    // Scales the light value from 0..255 to 0..100 in whole numbers: 128 gives 12800 / 255 = 50
    // and 2 gives 0. Multiplying first matters, as dividing first would turn every value below 255
    // into 0.
    mcc->Send(platform::FormatC("EPWM %d,%d", 50000, ccd.PowerLightValue * 100 / 255).c_str());
    if (m_machine->FirmwareAfter20200925()) {
      mcc->Send(platform::FormatC("EPWM2 %d,%d", 50000, ccd.PowerLightValue2 * 100 / 255).c_str());
    }
  }
}

void CViewPreview::CutPreview(GxEngineHandle window, double cursorX, double cursorY) {
  m_bAnchored = 0;
  ShowCamera();
  PreviewFieldCuts(window, cursorX, cursorY);
}

// Only the drawn figures go; the camera picture stays and the lamps are switched on. With the
// anchor cleared, the next PreviewFieldCuts moves the stage to its cursor point again.
void CViewPreview::DeletePreview() {
  m_bAnchored = 0;
  ShowCamera();
  XIIR* vision = m_machine ? m_machine->Vision() : nullptr;
  if (vision) vision->RemoveArcAndLine();
}

void CViewPreview::MapPreviewPoint(const DVDrill& drill, double x, double y, double& outX, double& outY) {
  // The point itself is the default result, kept when there is no locator or no table entry for
  // the module.
  outX = x;
  outY = y;
  IMarkLocator* locator = m_machine ? m_machine->Locator() : nullptr;
  if (!locator) return;
  const bool perModule = m_hooks.localLocateWithMarks && m_hooks.localLocateWithMarks();
  const int module = drill.m_nLocateModule;
  // Modules 0 and 1 are global marks and take the plain mapping at the end, even when locating per
  // module.
  if (perModule && module > 1) {
    const TGlobalParaInfo& global = m_params.GlobalPara.Info;
    const int platform = m_machine->Platform();
    const int list = (global.HaveCCDAxis && global.UseOneMarkLocator) ? platform : 0;
    const std::vector<TLocatedModule> results = locator->ModuleTable(list);
    for (std::size_t k = 0; k < results.size(); ++k) {
      if (results[k].module != module) continue;
      // TransformByModule gets the place in the table counted from 1, not the module number: in a
      // table of modules 3 and 5, module 5 has position 2.
      const int position = static_cast<int>(k) + 1;
      if (global.UseOneMarkLocator) {
        locator->TransformByModule(x, y, outX, outY, position);
      } else {
        // With UseOneMarkLocator off, k was found in table 0. The projection is read at the same
        // index of the platform's table, so both must list the modules in the same order. Where
        // that table is shorter, the projection is null, as for global marks.
        const std::vector<TLocatedModule> projections = locator->ModuleTable(platform);
        const CProjection* projection = k < projections.size() ? projections[k].head1 : nullptr;
        locator->MapPoint(x, y, outX, outY, projection);
      }
      return;
    }
    return;  // no result carries the module: unchanged
  }
  locator->MapPoint(x, y, outX, outY, nullptr);
}

void CViewPreview::PreviewFieldCuts(GxEngineHandle window, double cursorX, double cursorY) {
  XIIR* vision = m_machine ? m_machine->Vision() : nullptr;
  if (!vision) return;
  const double width = m_params.DevicePara.Info.MaxBlockWidth;
  double ox = 0;
  double oy = 0;
  CameraOffset(true, ox, oy);
  double centreX = cursorX;
  double centreY = cursorY;
  // Unanchored, the stage goes to the cursor less the offset, which brings the cursor point under
  // the camera: cursor 100 and offset 30 give stage 70. Anchored, the sum is reversed, and stage
  // 70 gives centre 100 again.
  if (m_bAnchored == 0) {
    MoveStage(centreX - ox, centreY - oy);
    vision->Show(1, -1);
  } else {
    double px = 0;
    double py = 0;
    StagePosition(px, py);
    centreX = px + ox;
    centreY = py + oy;
  }
  // The previous figures must go first, or each redraw would add to them.
  vision->RemoveArcAndLine();
  // The field is a square around the centre, with one width for both axes: width 60 at centre 100
  // runs from 70 to 130.
  const double minX = centreX - width / 2;
  const double maxX = centreX + width / 2;
  const double minY = centreY - width / 2;
  const double maxY = centreY + width / 2;

  GxEngineHandle block = window ? gxPropGetHandle(window, gxid::kWndBlock) : nullptr;
  for (GxEngineHandle e = block ? gxBlockGetFirstEnt(block) : nullptr; e; e = gxBlockGetNextEnt(block, e)) {
    Handle(DVDrill) drill = PreviewDrillOf(e);
    if (drill.IsNull() || drill->m_nLayerId == kPreviewMarkLayer || drill->m_nLayerId == kPreviewBorderLayer) continue;
    // The cached box: the redraw follows the stage and must stay cheap.
    const TBoundRect box = drill->GetOutsideRect(0);
    if (!IsDrawnInField(box.fMinX, box.fMinY, box.fMaxX, box.fMaxY, minX, minY, maxX, maxY)) continue;
    const DVVertexList& vertices = drill->m_seqVertex;
    // Vertices count from 1, and each segment runs from the previous vertex to this one, whose arc
    // data describes it. Four vertices give three segments; fewer than two draw nothing.
    for (int i = 2; i <= vertices.Length(); ++i) {
      const DVPolyVertex& v = vertices.Value(i);
      const DVPolyVertex& prev = vertices.Value(i - 1);
      double ex = 0, ey = 0, sx = 0, sy = 0, cx = 0, cy = 0;
      MapPreviewPoint(*drill, v.pt.x, v.pt.y, ex, ey);
      MapPreviewPoint(*drill, prev.pt.x, prev.pt.y, sx, sy);
      MapPreviewPoint(*drill, v.arc.fCx, v.arc.fCy, cx, cy);
      if (v.arc.nSense == SENSE_LINE) {
        // Figures are handed over relative to the field's centre: with the centre at 100, a point
        // at 105 is drawn at 5.
        vision->DrawLine(sx - centreX, sy - centreY, ex - centreX, ey - centreY);
      } else {
        vision->DrawArc(sx - centreX, sy - centreY, ex - centreX, ey - centreY, cx - centreX, cy - centreY,
                        v.arc.nSense == 1 ? 1 : 0);
      }
    }
  }
  // Set even when no contour was drawn, so the next call follows the stage and ignores its cursor
  // arguments.
  m_bAnchored = 1;
}

// The motion itself is left to the moveCameraTo hook; without it the camera is shown but nothing
// moves.
void CViewPreview::MoveCameraHere(double x, double y) {
  ShowCamera();
  if (m_hooks.warning) m_hooks.warning(platform::FormatC(res::LoadText(IDS_MOVE_CAMERA_HERE).c_str(), x, y), 500);
  if (m_hooks.moveCameraTo) m_hooks.moveCameraTo(x, y);
}

void CViewPreview::MoveCameraPointUnderScanner() {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_CAMERA_TO_SCANNER).c_str());
  double px = 0, py = 0, ox = 0, oy = 0, originX = 0, originY = 0;
  // Position, offset and origin are all read before the first move, because the targets are worked
  // out from where the axes stand now.
  StagePosition(px, py);
  CameraOffset(false, ox, oy);
  Origin(originX, originY);
  if (!HasCameraAxis()) {
    // Reverses the preview's move: at stage 70 with offset 30 the camera sees point 100, so the
    // stage goes to 100.
    MoveStage(px + ox, py + oy);
    return;
  }
  double camera = 0;
  if (m_machine) m_machine->AxisPosition(kPreviewCameraAxis, &camera);
  // The camera has its own axis in X, so its reading replaces the stage's X: offset 30, camera at
  // 80 and origin 10 give 100. Y still comes from the stage position.
  MoveStage(ox + camera - originX, py + oy);
}

void CViewPreview::MoveScannerPointUnderCamera() {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_SCANNER_TO_CAMERA).c_str());
  double px = 0, py = 0, ox = 0, oy = 0, originX = 0, originY = 0;
  StagePosition(px, py);
  CameraOffset(false, ox, oy);
  Origin(originX, originY);
  if (!HasCameraAxis()) {
    MoveStage(px - ox, py - oy);
    return;
  }
  if (!m_machine) return;
  // Here the stage moves only in Y, on axis 6 for platform 2 and axis 2 otherwise; X is left to
  // the camera axis below.
  if (XIMCC* mcc = m_machine->XyMcc()) mcc->MoveAxis(m_machine->Platform() == 2 ? 6 : 2, py - oy);
  // The inverse of the sum in MoveCameraPointUnderScanner: origin 10, stage 100 and offset 30 send
  // the camera to 80.
  m_machine->MoveAxisTo(kPreviewCameraAxis, originX + px - ox);
}

void CViewPreview::MoveZToFocus() {
  const int language = res::InterfaceLanguage();
  if (m_params.GlobalPara.Info.NoUseAxisZ || !m_params.DevicePara.Info.HaveAxisZ) {
    Tell(res::SelectLangText(language, "机器没有使用Z轴，不能移动到焦点", "The machine uses no Z axis: nothing to move",
                             "機器沒有使用Z軸，不能移動到焦點"));
    return;
  }
  const TDeviceParaInfo& ccd = m_params.DevicePara.Info;
  const int type = ccd.AxisCtrlMode;
  XIMCC* mcc = nullptr;
  // Types 6 and 8 move Z through the controller that serves XY, the others through the main one.
  if (m_machine) mcc = (type == 6 || type == 8) ? m_machine->XyMcc() : m_machine->MainMcc();
  if (!mcc) {
    Tell(res::SelectLangText(language, "运动控制器没有打开，不能移动Z轴", "The motion controller is not open: Z cannot move",
                             "運動控制器沒有開啟，不能移動Z軸"));
    return;
  }
  // Both heads are moved whatever the current platform is, each to its own height plus the shared
  // focus offset.
  if (type == 2) {
    // Two scanner heads, each with its own Z.
    const double z1 = ccd.FocusOffset + ccd.HeadHeight, z2 = ccd.HeadHeight2 + ccd.FocusOffset;
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", platform::FormatC(res::SelectLangText(language,
        "Z轴到焦点: Z1 %.3f mm, Z2 %.3f mm", "Z to focus: Z1 %.3f mm, Z2 %.3f mm", "Z軸到焦點: Z1 %.3f mm, Z2 %.3f mm"), z1, z2).c_str());
    mcc->MoveAxis(5, z1);
    mcc->MoveAxis(6, z2);
    return;
  }
  // A head height of 120 and a focus offset of -1.5 give 118.5. The machine is not null here,
  // since the controller was obtained from it.
  const double target = m_machine->Platform() == 2 ? ccd.HeadHeight2 + ccd.FocusOffset : ccd.FocusOffset + ccd.HeadHeight;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", platform::FormatC(res::SelectLangText(language,
      "Z轴到焦点: %.3f mm", "Z to focus: %.3f mm", "Z軸到焦點: %.3f mm"), target).c_str());
  mcc->MoveAxis(3, target);
}

void CViewPreview::Tell(const std::string& text) {
  // The log gets the text even when no warning hook is set. It is passed as an argument to "%s",
  // so a percent sign in it is not taken as a format.
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
  if (m_hooks.warning) m_hooks.warning(text, kTellMs);
}
