// Window properties 301-499: the view's state and settings read and changed by id.
// A get fills the register field of the property's type (two fields where the
// property has two kinds); a put takes the field of the caller's value kind and
// answers 0 for a value it refuses, keeping the old one. The grid, object-snap and
// polar settings act on the records the window points at (the drawing's while it
// shows a block); the snap and polar ids are in window_snap_props.cpp.

#include <QWidget>
#include <cmath>

#include "engine/api/api_state.h"
#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/api/window/window_api.h"
#include "engine/api/window/window_prop_helpers.h"
#include "engine/commands/xline_command.h"
#include "engine/database/block.h"
#include "engine/database/event.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_point.h"

namespace gx {
namespace {

// The window's construction-line command, whose fixed angle is property 424.
CCmd_XLINE* XlineCommand(const GxWindow& w) {
  // Null when the command list has no such command or holds another type under that id; both the
  // get and the put of 424 then answer 0.
  return dynamic_cast<CCmd_XLINE*>(w.Commands().Find(CCmd_XLINE::kId));
}

int GetView(GxWindow& w, int id) {
  // The visible rectangle, cursor position and pick rectangle are fetched before the switch,
  // whichever id is asked for, so the cases only choose a number from them.
  const GxExtents& v = w.VisibleRect();
  GxPixel pixel;
  CGePoint world;
  w.GetCursorPos(pixel, world);
  const GxExtents pick = w.GetCursorPickRect();
  switch (id) {
    case 302: return GiveInt(static_cast<int>(w.PixelWidth()));
    case 303: return GiveInt(static_cast<int>(w.PixelHeight()));
    case 304:
      // gxEntGetGrip places its offset handles with the scale a host read last.
      SetGripUnitsPerPixel(w.Scale());
      return GiveDouble(w.Scale());
    case 305: return GiveDouble(w.PickBoxSize());
    // Properties 306 and 307 fill two fields: the pixel goes into the int field and the drawing
    // coordinate into the double field. The caller chooses by the field it reads.
    case 306: GiveInt(pixel.x); return GiveDouble(world.x);
    case 307: GiveInt(pixel.y); return GiveDouble(world.y);
    case 308: return GiveDouble(pick.xMin);
    case 309: return GiveDouble(pick.yMin);
    case 310: return GiveDouble(pick.xMax);
    case 311: return GiveDouble(pick.yMax);
    case 312: return GiveDouble(v.xMin);
    case 313: return GiveDouble(v.yMin);
    case 314: return GiveDouble(v.xMax);
    case 315: return GiveDouble(v.yMax);
    // The centre is derived from the edges: a view from x = 10 to x = 30 answers 20 here, and 20
    // again as its width under 318.
    case 316: return GiveDouble((v.xMin + v.xMax) / 2);
    case 317: return GiveDouble((v.yMin + v.yMax) / 2);
    case 318: return GiveDouble(v.Width());
    case 319: return GiveDouble(v.Height());
    default: return 0;
  }
}

int GetState(GxWindow& w, int id) {
  const GxWindowOptions& o = w.options;
  switch (id) {
    case 301: return GiveInt(o.tag);
    case 320: return GiveBool((w.flags_ & GxWindow::kRulers) != 0);
    case 321: return GiveBool(w.SelectionAllowed() != 0);
    case 323: return GiveHandle(w.CurrentBlock());
    case 324: return GiveHandle(w.GetDrawing());
    case 325: return GiveHandle(w.View());
    case 326: return GiveBool(o.cursorOverride);
    case 330: return GiveBool(w.Magnifier().on);
    case 331: return GiveBool(w.IsNavigatorOpen());
    case 332: return GiveInt(static_cast<int>(w.background));
    case 333: return GiveInt(static_cast<int>(w.cursorColor));
    case 334: return GiveInt(static_cast<int>(w.foreground));
    case 335: return GiveInt(static_cast<int>(w.promptFill));
    case 336: return GiveInt(static_cast<int>(w.promptBorder));
    case 337: return GiveInt(static_cast<int>(w.promptTextColor));
    case 338:
      // The shape code travels in the handle field because GiveBool, called next, overwrites the
      // int field with 0 or 1.
      GiveHandle(reinterpret_cast<void*>(static_cast<std::intptr_t>(w.CursorShape())));
      return GiveBool(w.showSystemCursor);
    case 339: return GiveBool(w.CrosshairShown());
    case 340: return GiveInt(w.CrosshairSize());
    case 341: return GiveBool(w.coordBoxShown);
    case 345:
      // Called before the field is read, here and for 346, so that the answer includes any change
      // the call makes.
      w.FollowDrawingLineweights();
      return GiveInt(w.lineweightMode);
    case 346:
      w.FollowDrawingLineweights();
      return GiveDouble(w.lineweightPixel);
    case 350: return GiveBool(w.imagesViaBitmap);
    case 351: return GiveBool(w.editFrameShown);
    case 352: return GiveBool(w.basePointShown);
    case 355: return GiveBool(o.paperSheetFill);
    case 356: return GiveBool(w.previewMode != 0);
    case 357: return GiveBool(w.ViewLocked());
    case 358: {
      GxViewCommand* c = w.RunningCommand();
      GiveHandle(c);
      GiveInt(c ? c->Id() : 0);
      return GiveBool(c != nullptr);
    }
    case 359: return GiveBool(o.oneEntityDrawing);
    case 361: return GiveBool(w.shiftRightSnapMenu);
    case 367: return GiveBool(o.basePointSet);
    // Without a base point both coordinates read 0.0, which is also a valid position; property 367
    // tells the two cases apart.
    case 368: return GiveDouble(o.basePointSet ? o.basePoint.x : 0.0);
    case 369: return GiveDouble(o.basePointSet ? o.basePoint.y : 0.0);
    // Properties 400 to 404 come from one shared record and not from this window, so a put through
    // one window is read back through every other.
    case 400: return GiveInt(SharedDragOptions().panStep);
    case 401: return GiveBool(SharedDragOptions().onePixelPens);
    case 402: return GiveBool(SharedDragOptions().imageFrames);
    case 403: return GiveBool(SharedDragOptions().outlines);
    case 404: return GiveBool(SharedDragOptions().coarseText);
    case 410: return GiveInt(static_cast<int>(o.distLabelColor));
    case 411: return GiveInt(static_cast<int>(o.distLineColor));
    case 412: return GiveInt(o.distLineWidth);
    case 413: return GiveInt(o.distFontHeight);
    case 414: return GiveBool(o.distFlag);
    case 417: return GiveBool(o.nudge);
    case 418: return GiveDouble(o.nudgeDistance);
    case 419: return GiveDouble(o.nudgeRotation);
    case 420: return GiveDouble(o.nudgeScale);
    case 424: {
      const CCmd_XLINE* xline = XlineCommand(w);
      // With no construction-line command the answer is 0 and the register keeps whatever it held.
      return xline ? GiveDouble(xline->Angle()) : 0;
    }
    case 425:
      // The file name goes into the text field and the flag into the bool field, so a single get
      // answers both.
      PropRegister().SetText(w.GetBackgroundFile());
      return GiveBool(w.HasBackgroundImage());
    case 426: return GiveInt(w.LtypeViewMin());
    case 427: return GiveInt(w.LtypeViewMax());
    case 428: return GiveBool(o.tinShown);
    case 496: return GiveInt(o.lastX);
    case 497: return GiveInt(o.lastY);
    case 498: return GiveInt(o.lastWidth);
    case 499: return GiveInt(o.lastHeight);
    default: return 0;
  }
}

// ---- Puts ----------------------------------------------------------------------------------

int PutUnitsPerPixel(GxWindow& w, int type) {
  double v = 0.0;
  // Written as !(v > 0) so that NaN is refused together with zero and negative values.
  if (!TakeDouble(type, v) || !(v > 0)) return 0;
  // ZoomBy takes a factor, not a target scale. Going from 2 units per pixel to 0.5 asks for 2 /
  // 0.5 = 4.
  w.ZoomBy(w.Scale() / v);
  return 1;
}

int PutRulers(GxWindow& w, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  w.SetRulers(on);  // only a change raises event 133
  return 1;
}

int PutColor(GxWindow& w, GxRgb& field, int type) {
  int v = 0;
  // Through TakeInt a bool put is accepted too, as 0 or 1.
  if (!TakeInt(type, v)) return 0;
  // Drops everything above 24 bits, so a put of -1 is stored as 0xFFFFFF.
  field = static_cast<GxRgb>(v) & 0xFFFFFF;
  w.Redraw();
  return 1;
}

// 338: a bool shows or hides the system cursor, an int or a handle picks its shape.
int PutCursor(GxWindow& w, int type) {
  if (type == kPropBool) {
    const bool show = PropRegister().boolValue != 0;
    // PutCrosshair holds the matching rule from its side, so a put cannot turn off the last of the
    // two cursors.
    if (!show && !w.CrosshairShown()) return 0;  // the view would have no cursor at all
    w.showSystemCursor = show;
    w.ApplyCursor();
    return 1;
  }
  // 64 bits wide so that an int code and a pointer-sized handle both fit without loss.
  // SetCursorShape decides whether the code is accepted.
  std::int64_t code = 0;
  if (type == kPropInt) code = PropRegister().intValue;
  else if (type == kPropHandle) code = reinterpret_cast<std::intptr_t>(PropRegister().handleValue);
  else return 0;
  return w.SetCursorShape(code) ? 1 : 0;
}

int PutCrosshair(GxWindow& w, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  // To change from the crosshair to the system cursor, a host must first put 338 as true and then
  // 339 as false; the other order is refused here.
  if (!on && !w.showSystemCursor) return 0;
  w.SetCrosshairShown(on);
  w.Redraw();
  return 1;
}

int PutCrosshairSize(GxWindow& w, int type) {
  int v = 0;
  if (!TakeInt(type, v)) return 0;
  // A size the window refuses answers 0 and causes no redraw.
  if (!w.SetCrosshairSize(v)) return 0;
  w.Redraw();
  return 1;
}

int PutPickSelection(GxWindow& w, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  // Stops a running command; its finish step gets the new value.
  w.CancelCommand(on ? 1 : 0);
  // Clears the cursor text after the command has been stopped, so text set during the cancelling
  // does not stay behind.
  w.SetCursorText(u"");
  return 1;
}

int PutMagnifier(GxWindow& w, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  const GxWindow::MagnifierState& m = w.Magnifier();
  // SetMagnifier takes the whole state at once, so the present size, step and options are handed
  // back and only the on flag changes.
  w.SetMagnifier(on, m.width, m.height, m.step, m.options);
  // Sent for every accepted put, even when the magnifier already was in the requested state.
  w.NotifyMagnifier();
  w.Redraw();
  return 1;
}

// Opening and closing the navigator each tell the host (event 116).
int PutNavigator(GxWindow& w, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  // A put that asks for the state the navigator is already in changes nothing and takes the last
  // branch, which only sends the notification.
  if (on && !w.IsNavigatorOpen()) w.OpenNavigator();
  else if (!on && w.IsNavigatorOpen()) w.CloseNavigator();
  else w.NotifyNavigator();
  return 1;
}

int PutBackgroundImage(GxWindow& w, int type) {
  // A string put loads a file and shows it at once; a bool or int put only shows or hides the
  // image. After a failed load the view is still redrawn, but the answer is 0 and the show flag is
  // not touched.
  if (type == kPropString) {
    const bool loaded = w.LoadBackgroundImage(PropRegister().Text());
    if (loaded) w.ShowBackgroundImage(true);
    w.Redraw();
    return loaded ? 1 : 0;
  }
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  w.ShowBackgroundImage(on);
  w.Redraw();
  return 1;
}

int PutLinetypeLimit(GxWindow& w, int id, int type) {
  int v = 0;
  if (!TakeInt(type, v)) return 0;
  // This window judges the limit first. If it refuses, the function ends before the library
  // settings or other windows are touched.
  if (!(id == 426 ? w.SetLtypeViewMin(v) : w.SetLtypeViewMax(v))) return 0;
  // The pair is the library's: every window takes it at once, not at its next resize.
  LibrarySettings& lib = Library();
  // Both limits are read back from the window, so the library receives a matching pair although
  // only one was put.
  lib.linetypeViewMin = w.LtypeViewMin();
  lib.linetypeViewMax = w.LtypeViewMax();
  for (GxWindow* each : GxWindow::LiveWindows()) {
    each->SetLtypeViewRange(lib.linetypeViewMin, lib.linetypeViewMax);
    each->Redraw();
  }
  return 1;
}

// Ids that can be read but have no case here, such as 323, 358 or 496 to 499, end in the default
// and answer 0, which makes them read-only.
int PutOption(GxWindow& w, int id, int type) {
  GxWindowOptions& o = w.options;
  GxDragOptions& drag = SharedDragOptions();
  switch (id) {
    case 301: return PutIntField(o.tag, type);
    case 320: return PutRulers(w, type);
    case 321: return PutPickSelection(w, type);
    case 330: return PutMagnifier(w, type);
    case 331: return PutNavigator(w, type);
    case 332: return PutColor(w, w.background, type);
    case 333: return PutColor(w, w.cursorColor, type);
    case 334: return PutColor(w, w.foreground, type);
    case 335: return PutColor(w, w.promptFill, type);
    case 336: return PutColor(w, w.promptBorder, type);
    case 337: return PutColor(w, w.promptTextColor, type);
    case 338: return PutCursor(w, type);
    case 339: return PutCrosshair(w, type);
    case 340: return PutCrosshairSize(w, type);
    case 341: return PutBoolField(w.coordBoxShown, type);
    // Modes 0, 1 and 2 are taken; any other value answers 0 and the old mode stays.
    case 345: return PutIntField(w.lineweightMode, type, 0, 2);
    case 346: return PutPositiveDouble(w.lineweightPixel, type);
    case 350: return PutBoolField(w.imagesViaBitmap, type);
    case 351: return PutBoolField(w.editFrameShown, type);
    case 352: return PutBoolField(w.basePointShown, type);
    case 355: return PutBoolField(o.paperSheetFill, type);
    case 356: {
      bool on = false;
      if (!TakeBool(type, on)) return 0;
      w.SetPreviewMode(on);
      return 1;
    }
    case 357: {
      bool on = false;
      if (!TakeBool(type, on)) return 0;
      w.SetViewLock(on);
      return 1;
    }
    case 359: return PutBoolField(o.oneEntityDrawing, type);
    case 361: PutBoolField(w.shiftRightSnapMenu, type); return 0;  // stored, but answers 0
    case 400: {
      // The step must lie in 0 to 20. It is stored in the shared record before SyncLibraryOptions
      // runs, and a refused value never gets that far.
      if (!PutIntField(drag.panStep, type, 0, 20)) return 0;
      SyncLibraryOptions(w);
      return 1;
    }
    case 401: {
      if (!PutBoolField(drag.onePixelPens, type)) return 0;
      SyncLibraryOptions(w);
      return 1;
    }
    case 402: return PutBoolField(drag.imageFrames, type);
    case 403: return PutBoolField(drag.outlines, type);
    case 404: return PutBoolField(drag.coarseText, type);
    case 410: return PutColor(w, o.distLabelColor, type);
    case 411: return PutColor(w, o.distLineColor, type);
    case 412: return PutIntField(o.distLineWidth, type, 0, 10);
    case 413: {
      int v = 0;
      // Two separate ranges, 5 to 50 and -50 to -5, which PutIntField cannot express with one pair
      // of limits. So 12 and -12 are taken, while 0, 4 and 51 are refused.
      if (!TakeInt(type, v) || !((v >= 5 && v <= 50) || (v >= -50 && v <= -5))) return 0;
      o.distFontHeight = v;
      return 1;
    }
    case 414: return PutBoolField(o.distFlag, type);
    case 417: return PutBoolField(o.nudge, type);
    case 418: return PutPositiveDouble(o.nudgeDistance, type);
    case 419: {
      double v = 0.0;
      // The upper limit is pi/4 and is itself allowed: 0.5 is taken, 0.8 is refused. Zero,
      // negative values and NaN fail the first comparison.
      if (!TakeDouble(type, v) || !(v > 0 && v <= 0.7853981633974483)) return 0;
      o.nudgeRotation = v;
      return 1;
    }
    case 420: {
      double v = 0.0;
      // Exactly 1 is refused, since scaling by it would change nothing; 2 is the largest factor
      // taken.
      if (!TakeDouble(type, v) || !(v > 1 && v <= 2)) return 0;
      o.nudgeScale = v;
      return 1;
    }
    case 424: {
      CCmd_XLINE* xline = XlineCommand(w);
      double v = 0.0;
      if (!xline || !TakeDouble(type, v)) return 0;
      // The angle goes through NormalizeAngle before it is stored, so a later get may return a
      // different number from the one put.
      xline->SetAngle(NormalizeAngle(v));
      return 1;
    }
    case 425: return PutBackgroundImage(w, type);
    case 426:
    case 427: return PutLinetypeLimit(w, id, type);
    case 428: {
      // The flag is stored first so that the extents are worked out with the new setting.
      if (!PutBoolField(o.tinShown, type)) return 0;
      w.UpdateDrawingExtents();
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

namespace {

// Ids of the drawing aids: object snap, ortho, polar, grid and rectangular snap.
bool IsSnapId(int id) { return id == 360 || (id >= 362 && id <= 365) || (id >= 370 && id <= 391); }

}  // namespace

// Answers 0 with the register untouched when the handle leads to no window. Otherwise the id alone
// picks the reader, and type is passed on only to the snap properties.
int GetWindowProp(void* handle, int id, int type) {
  GxWindow* w = WindowOfHandle(handle);
  if (!w) return 0;
  // GetView takes this whole range, so a case for one of these ids added to GetState would never
  // be reached.
  if (id >= 302 && id <= 319) return GetView(*w, id);
  // The snap ids have gaps: 361 and 367 to 369 lie between them but belong to GetState and must
  // stay out of IsSnapId.
  if (IsSnapId(id)) return GetSnapProp(*w, id, type);
  return GetState(*w, id);
}

int PutWindowProp(void* handle, int id, int type) {
  GxWindow* w = WindowOfHandle(handle);
  if (!w) return 0;
  // The only id from 302 to 319 that can be put. The others fall through to PutOption, which has
  // no case for them and answers 0.
  if (id == 304) return PutUnitsPerPixel(*w, type);
  if (IsSnapId(id)) return PutSnapProp(*w, id, type);
  return PutOption(*w, id, type);
}

}  // namespace gx
