// Mouse input of the view window: who gets each event (the running command, the
// host, or the window's own picking, rubber band, grips and panning), and the
// clearing of all interaction that Esc and cancellations use.

#include <cmath>
#include <cstdio>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/db_helpers.h"
#include "engine/database/notify.h"
#include "engine/database/undo.h"
#include "engine/entities/line.h"
#include "engine/view/active_vport.h"
#include "engine/view/entity_sources.h"
#include "engine/view/input_events.h"
#include "engine/view/key_state.h"
#include "engine/view/message_box.h"
#include "engine/view/view_widget.h"
#include "engine/view/context_menu.h"
#include "engine/view/window.h"

namespace {

// Shared by all windows. While it is null, moves show no height label.
GxWindow::HeightAt g_heightProvider = nullptr;
// Takes the place of RunContextMenu when set; null brings the built-in menu back.
GxWindow::ContextMenuRunner g_menuRunner = nullptr;

// The corners may come in either order: (5, 1) and (2, 4) give the box from (2, 1) to (5, 4).
GxExtents RectOf(const CGePoint& a, const CGePoint& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

void GxWindow::SetHeightProvider(HeightAt provider) { g_heightProvider = provider; }
void GxWindow::SetContextMenuRunner(ContextMenuRunner runner) { g_menuRunner = runner; }

// Accepts 0 to 20 pixels. A value outside that is refused and the old threshold stays. With 0, a
// move of a single pixel already pans.
bool GxWindow::SetPanThreshold(int pixels) {
  if (pixels < 0 || pixels > 20) return false;
  panThreshold_ = pixels;
  return true;
}

void GxWindow::ShowOverlay() {
  if (widget_) widget_->ShowCursorOverlay();
}

void GxWindow::RestorePicture() {
  if (widget_) widget_->RestorePicture();
}

void GxWindow::RaiseMouseEvent(int id, const CGePoint& p, GxPixel px, bool shift, bool ctrl, std::int32_t* rc) {
  // Cleared first, so a missing record or a failed Prepare reads as "the host did not take it" and
  // the caller goes on with its own handling.
  if (rc) *rc = 0;
  GxEvent* ev = GetEventRec(id);
  if (!ev || !ev->Prepare(true)) return;
  // Fields: world point in doubles 1-2 (the scale in 3 for a move), pixel in
  // integers 2-3, Shift and Ctrl in integers 4-5.
  ev->window = this;
  ev->drawing = GetDrawing();
  ev->block = block_;
  ev->doubles[0] = p.x;
  ev->doubles[1] = p.y;
  if (id == 105) ev->doubles[2] = Scale();
  ev->ints[1] = px.x;
  ev->ints[2] = px.y;
  ev->ints[3] = shift ? 1 : 0;
  ev->ints[4] = ctrl ? 1 : 0;
  const std::int32_t code = ev->Raise();
  if (rc) *rc = code;
}

// The running command has the first chance to snap and the window's own snapping is the fallback.
// If neither snaps, both arguments stay as they came; if one does, the pixel is worked out again
// from the new point so that the two still describe the same place.
void GxWindow::SnapForInput(CGePoint& world, GxPixel& pixel, bool click) {
  CGePoint out;
  bool snapped = running_ && running_->Snap(world, out, click);
  if (!snapped) snapped = SnapPoint(world, out, click);
  if (snapped) {
    world = out;
    pixel = WorldToPixel(out);
  }
}

void GxWindow::StartPanning(int x, int y) {
  panStart_ = {x, y};
  panning = true;
  RestorePicture();
  ApplyCursor();
}

void GxWindow::EndPanning() {
  panning = false;
  UpdateScrollBars();
  Redraw();
  ApplyCursor();
}

void GxWindow::BeginPicking() {
  selectionState_ = 1;
  gripPicked_ = false;
  cursorText_.clear();
  Redraw();
}

// ---- Moves ------------------------------------------------------------------------------------

void GxWindow::OnMouseMove(unsigned keys, int x, int y, bool redraw) {
  if (previewMode) return;
  // Moves outside the drawing area are dropped before anything is stored, so cursorPixel keeps the
  // last place inside.
  if (x < 0 || y < 0 || x >= static_cast<int>(PixelWidth()) || y >= static_cast<int>(PixelHeight())) return;
  cursorPixel = {x, y};
  if (!hasFocus_ && !redraw) ApplyCursor();
  if (mouseOutside_) {
    mouseOutside_ = false;
    ApplyCursor();
  }
  gxview::EventScope scope(105);
  if (panning) {
    // The view moves against the pointer: going from 200 to 210 gives dx = -10, which shifts the
    // visible area left and makes the picture follow the hand. dy is taken the other way round
    // because pixel rows count downwards while world y goes up.
    const int dx = panStart_.x - x;
    const int dy = y - panStart_.y;
    if (std::abs(dx) > panThreshold_ || std::abs(dy) > panThreshold_) {
      PushZoomHistory(5);
      Pan(dx * Scale(), dy * VScale());
      UpdateScrollBars();
      Redraw();
      // The anchor moves only after a pan, so steps below the threshold add up. With a threshold
      // of 3, a move of 2 pixels does nothing and a further 2 pans by all 4.
      panStart_ = {x, y};
    }
    // While panning, a move neither snaps nor raises event 105.
    return;
  }
  CGePoint world = PixelToWorld(x, y);
  GxPixel px{x, y};
  SnapForInput(world, px, false);
  cursorWorld = world;
  cursorPixel = px;
  lastMoveKeys_ = keys;
  ShowOverlay();
  panStart_ = cursorPixel;
  // The provider is asked only when the pixel has changed. As px is the snapped pixel, moves that
  // stay caught on one snap point ask just once.
  if (g_heightProvider && !(px == lastHeightPixel_)) {
    lastHeightPixel_ = px;
    double z = 0.0;
    if (g_heightProvider(this, world, z)) {
      // snprintf cuts a number too long for the buffer and still ends the text, so the length
      // taken below is valid. The text is plain ASCII, which allows widening it character by
      // character.
      char text[64];
      std::snprintf(text, sizeof text, "Z=%.3f", z);
      SetHoverText(std::u16string(text, text + std::char_traits<char>::length(text)), x + 8, y - 8, 0);
    } else if (!hoverText_.empty()) {
      SetHoverText(u"", 0, 0, 0);
    }
  }
  RaiseMouseEvent(105, world, px, (keys & kMkShift) != 0, (keys & kMkControl) != 0, nullptr);
}

namespace {
// Applies the dragged handle of an active-viewport record at the point and records
// the viewport's changed view (centre, scale, angle: 5713-5716) in one undo group.
void DropVportFrame(GxDrawing* d, GxActVport& record, const CGePoint& point) {
  // A record without a viewport, or with an entity that is no viewport source, returns here before
  // an undo group is opened.
  auto* src = record.viewport ? dynamic_cast<GxViewportSource*>(record.viewport) : nullptr;
  if (!src) return;
  // Taken as a copy before DragGrip changes the viewport, as the old values are needed for the
  // notifications.
  const GxViewportInfo before = src->GetViewportInfo();
  if (d) d->Undo().BeginGroup();
  if (record.DragGrip(point) && d) {
    const GxViewportInfo after = src->GetViewportInfo();
    const double was[4] = {before.modelCentre.x, before.modelCentre.y, before.zoom, before.rotation};
    // The order of both arrays must match the property numbers: centre x is 5713, centre y 5714,
    // scale 5715 and angle 5716. Only values that differ are notified, so a mere rotation records
    // 5716 alone.
    const double now[4] = {after.modelCentre.x, after.modelCentre.y, after.zoom, after.rotation};
    for (int i = 0; i < 4; ++i)
      if (was[i] != now[i]) NotifyEntPropDouble(d, record.viewport, 5713 + i, was[i], now[i]);
  }
  if (d) d->Undo().EndGroup();
}
}  // namespace

// ---- Left button ---------------------------------------------------------------------------------

void GxWindow::OnLButtonDown(unsigned keys, int x, int y) {
  if (previewMode) return;
  if (!hasFocus_) TakeFocus();
  if (menuJustClosed_) {
    // The click that closed the context menu is no click on the drawing.
    menuJustClosed_ = false;
    return;
  }
  ApplyCursor();
  if (printPreview_) return;
  const bool shift = keys & kMkShift;
  const bool ctrl = keys & kMkControl;
  cursorPixel = {x, y};
  // Lives until the function returns, so it spans whichever branch the click takes.
  gxview::EventScope scope(106);
  CGePoint world = PixelToWorld(x, y);
  GxPixel px{x, y};
  SnapForInput(world, px, true);
  cursorWorld = world;
  const GxSelOptions& so = EngineCtx().selOptions;
  // A click that ends a command is the command's, not a pick as well.
  const bool hadCommand = running_ != nullptr;
  // The branches sit in a lambda so that each can return early and the click is still remembered
  // and CheckCommandExit still called after it.
  [&] {
    if (running_) {
      // A click this close to the last one is taken as a repeat and withheld from the command, and
      // from the host as well. The distance is in world units, so the factor of Scale() makes the
      // limit just under two pixels at any zoom.
      if (world.DistanceTo(lastClickWorld_) <= 1.99 * Scale()) return;
      running_->OnLButtonDown(world, px, shift, ctrl);
    }
    // While there are active viewports a click works on their frames only: the return that closes
    // this block skips event 106 and picking, whether a handle was hit or not.
    if (block_ && HasActiveVports()) {
      if (dragVport_) {
        // The frame's new place was previewed by the drag; the click drops it there
        // and the viewport takes the new view, as one undo step.
        DropVportFrame(GetDrawing(), *dragVport_, world);
        dragVport_->dragHandle = -1;
        SetDraggedVport(nullptr, -1);
        StopInteraction(false, true);
        Redraw();
        return;
      }
      // Half the side of the square around the click. A pick box size of 3 at a scale of 0.5 gives
      // 4 * 0.5 = 2 world units to each side.
      const double f = (so.pickBoxSize + 1) * Scale();
      for (CQvObject* o = block_->activeViewports.Head(); o; o = o->Next()) {
        auto* r = dynamic_cast<GxActVport*>(o);
        if (!r) continue;
        // The index is what SetDraggedVport receives: 0 the centre, 1 the rotation handle, 2 to 5
        // the corners. The first hit wins, so where handles crowd together the centre comes before
        // the corners.
        const CGePoint handles[6] = {r->centre, r->rotationHandle, r->corners[0], r->corners[1], r->corners[2],
                                     r->corners[3]};
        for (int h = 0; h < 6; ++h) {
          if (std::fabs(handles[h].x - world.x) <= f && std::fabs(handles[h].y - world.y) <= f) {
            SetDraggedVport(r, h);
            selectionState_ = 0;
            RestorePicture();
            return;
          }
        }
      }
      return;
    }
    if (running_) osnapPrm->oneShot = 0;
    std::int32_t rc = 0;
    RaiseMouseEvent(106, world, px, shift, ctrl, &rc);
    // running_ is read again because the handler of event 106 may have started a command;
    // hadCommand covers one that was there when the click came.
    if (rc != 0 || hadCommand || running_) return;
    if (!selectionAllowed_) {
      StartPanning(x, y);
      return;
    }
    // State 1 waits for a pick, 2 has a rubber band open from rubberStart_, and 0 with gripPicked_
    // has a grip in hand. In state 0 without a grip the click does nothing here.
    if (selectionState_ == 1) {
      const GxExtents pick = PickBox(world);
      // Grips are tried before entities, since a grip lies on its entity and a pick there would
      // otherwise take the entity. A band opens only if nothing was hit and pickByRect is on.
      if (HitGrips(pick, false)) {
        gripPicked_ = true;
        selectionState_ = 0;
      } else if (SelectAtPoint(pick, shift, ctrl) == 0 && so.pickByRect) {
        selectionState_ = 2;
        rubberStart_ = world;
        RestorePicture();
      }
    } else if (selectionState_ == 2 && !so.pickDrag) {
      // The second argument is true for a band drawn to the left or straight up or down: from x =
      // 50 to x = 20 gives true, from 20 to 50 false.
      SelectByRect(RectOf(rubberStart_, world), world.x <= rubberStart_.x, shift, ctrl);
      selectionState_ = 1;
      RestorePicture();
    } else if (selectionState_ == 0 && gripPicked_) {
      DropGrips(world, shift, ctrl);
      BeginPicking();
    }
  }();
  // Recorded for withheld repeats too, so the next click is measured from the last press and not
  // from the last one the command got.
  lastClickPixel_ = px;
  lastClickWorld_ = world;
  CheckCommandExit();
}

void GxWindow::OnLButtonUp(int x, int y) {
  if (previewMode) return;
  const GxKeyState& k = KeyState();
  if (k.ctrl && k.shift && x < 7 && y < 7) ShowAbout();
  gxview::EventScope scope(107);
  // The pixels differ after a snapped move as well, and then the release takes the raw point. A
  // running command keeps the snapped one.
  if (!(cursorPixel == GxPixel{x, y}) && !running_) {
    // The release may come without a move to its place.
    cursorPixel = {x, y};
    cursorWorld = PixelToWorld(x, y);
  }
  if (running_) {
    running_->OnLButtonUp(cursorWorld, cursorPixel, k.shift, k.ctrl);
    CheckCommandExit();
    return;
  }
  std::int32_t rc = 0;
  RaiseMouseEvent(107, cursorWorld, cursorPixel, k.shift, k.ctrl, &rc);
  if (rc != 0) return;
  if (selectionAllowed_) {
    if (selectionState_ == 2 && EngineCtx().selOptions.pickDrag) {
      const GxPixel start = WorldToPixel(rubberStart_);
      // A band of two pixels or less is a click, not a rectangle.
      if (std::abs(x - start.x) > 2 || std::abs(y - start.y) > 2)
        SelectByRect(RectOf(rubberStart_, cursorWorld), cursorWorld.x <= rubberStart_.x, k.shift, k.ctrl);
      // The band ends here even when it was too small to select anything.
      selectionState_ = 1;
      RestorePicture();
      // A move is replayed at the same place to bring back the cursor overlay, which
      // RestorePicture has just dealt with; it raises event 105 too.
      OnMouseMove(0, x, y);
    }
  } else if (panning) {
    EndPanning();
  }
}

void GxWindow::OnLButtonDblClk(int x, int y) {
  if (previewMode) return;
  gxview::EventScope scope(108);
  // In print preview a double click runs command 3, as a right click does.
  if (printPreview_) {
    ExecCommand(3, 0);
    return;
  }
  const CGePoint world = PixelToWorld(x, y);
  if (block_ && block_->BlockKind() == gx::kBlockLayout) {
    // A double click on a paper viewport switches it: active ones off, others on.
    for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      const auto* vp = dynamic_cast<const GxViewportSource*>(e);
      if (!vp || e->IsErased() || e->TypeCode() != gx::kTypeViewport) continue;
      const GxExtents& r = e->extents;
      // The comparisons are strict, so a click exactly on the border is outside. Where viewports
      // overlap, the first in entity order is taken.
      if (!(world.x > r.xMin && world.x < r.xMax && world.y > r.yMin && world.y < r.yMax)) continue;
      cursorWorld = world;
      StopInteraction(false, true);
      ToggleVport(!vp->GetViewportInfo().active);
      return;
    }
  }
  if (block_ && block_->BlockKind() == gx::kBlockModel && HasActiveVports()) {
    for (CQvObject* o = block_->activeViewports.Head(); o; o = o->Next()) {
      auto* r = dynamic_cast<GxActVport*>(o);
      if (!r || !r->Contains(world)) continue;
      cursorWorld = world;
      ZoomToVport();
      return;
    }
  }
  // Reached only if no viewport took the double click. The event carries the raw point, as nothing
  // is snapped in this method.
  GxEvent* ev = GetEventRec(108);
  std::int32_t rc = 0;
  if (ev && ev->Prepare(true)) {
    const GxKeyState& k = KeyState();
    ev->window = this;
    ev->block = block_;
    ev->doubles[0] = world.x;
    ev->doubles[1] = world.y;
    ev->ints[1] = x;
    ev->ints[2] = y;
    ev->ints[3] = k.shift ? 1 : 0;
    ev->ints[4] = k.ctrl ? 1 : 0;
    rc = ev->Raise();
  }
  // With picking off and the event not taken by the host, a double click switches the magnifier:
  // on at factor 10 about the clicked point, then off again.
  if (rc == 0 && !selectionAllowed_) {
    if (MagnifierOn()) {
      EndMagnifier();
    } else {
      BeginMagnifier(10, &world);
    }
    UpdateScrollBars();
    Redraw();
  }
}

// ---- Right and middle buttons, wheel ---------------------------------------------------------------

void GxWindow::OnRButtonDown(int, int) {
  if (previewMode) return;
  gxview::EventScope scope(109);
  if (printPreview_) {
    ExecCommand(3, 0);
    return;
  }
  const GxKeyState& k = KeyState();
  // Shift with the right button opens the snap menu ahead of the running command, which sees the
  // click only if that menu reports false.
  if (k.shift && shiftRightSnapMenu && TrackSnapMenu(cursorPixel.x, cursorPixel.y)) return;
  if (running_) {
    running_->OnRButtonDown(cursorWorld, cursorPixel, k.shift, k.ctrl);
    CheckCommandExit();
    return;
  }
  std::int32_t rc = 0;
  RaiseMouseEvent(109, cursorWorld, cursorPixel, k.shift, k.ctrl, &rc);
  if (rc != 0) return;
  // The menu is modal; the click that closes it may reach the view afterwards.
  const std::shared_ptr<bool> alive = alive_;
  const int chosen = g_menuRunner ? g_menuRunner(this, cursorWorld) : RunContextMenu(cursorWorld);
  // The menu may let the window be destroyed while it is open. The local shared pointer keeps the
  // flag readable then, and no member may be touched once it is false.
  if (!*alive) return;
  // A negative result means no menu was shown, so no click is to be swallowed. Zero is a dismissed
  // menu and a positive result is the command to run.
  if (chosen >= 0) menuJustClosed_ = true;
  if (chosen > 0) OnCommand(chosen);
  // A viewport picked by a menu that ran no command is no one's any more.
  else if (PopupTarget().window == this) PopupTarget().viewport = nullptr;
  // The line a grip menu recorded is for the grip command that menu starts, which
  // takes it; a menu closed any other way leaves none for a later start to edit.
  if (GxPopupTarget& t = PopupTarget(); t.window == this && t.entity) {
    GxDbEntity* e = LivePopupEntity(*this);
    // A recorded entity that is no longer live is cleared like a line; a live one of another kind
    // stays.
    if (!e || dynamic_cast<GxDbLine*>(e)) {
      t.entity = nullptr;
      t.entityId = 0;
      t.grip = -1;
    }
  }
  Redraw();
}

void GxWindow::OnRButtonUp() {
  if (previewMode) return;
  gxview::EventScope scope(110);
  const GxKeyState& k = KeyState();
  if (running_) {
    running_->OnRButtonUp(cursorWorld, cursorPixel, k.shift, k.ctrl);
    CheckCommandExit();
  } else {
    RaiseMouseEvent(110, cursorWorld, cursorPixel, k.shift, k.ctrl, nullptr);
  }
}

void GxWindow::OnMButtonDown(int x, int y) {
  if (previewMode) return;
  if (!hasFocus_) TakeFocus();
  StartPanning(x, y);
}

void GxWindow::OnMButtonUp() {
  if (previewMode) return;
  EndPanning();
}

void GxWindow::OnMouseWheel(int delta, int x, int y) {
  if (previewMode) return;
  PushZoomHistory(1);
  if (x < 0 || y < 0 || x >= static_cast<int>(PixelWidth()) || y >= static_cast<int>(PixelHeight())) return;
  const CGePoint p = PixelToWorld(x, y);
  // Only the sign of delta counts: 240 zooms as far as 120, and 0 zooms out. The two factors are
  // inverses, so one step in and one step out restore the scale.
  ZoomBy(delta > 0 ? 1.3 : 1.0 / 1.3, true, p.x, p.y);
  UpdateScrollBars();
  Redraw();
}

void GxWindow::WheelZoomAtCentre(int delta) {
  PushZoomHistory(1);
  ZoomBy(delta > 0 ? 1.3 : 1.0 / 1.3);
  UpdateScrollBars();
  Redraw();
}

// ---- Clearing ---------------------------------------------------------------------------------

void GxWindow::ClearInteraction(bool ask) {
  panning = false;
  // An open rubber band is dropped. The state becomes 1 if picking is allowed and 0 if it is not.
  if (selectionState_ == 2) selectionState_ = selectionAllowed_;
  if (block_) {
    bool left = false;
    // The question comes only when there is nothing else to clear. With something selected the
    // first call just unselects it, and a second call then asks.
    if (ask && IsEditingBlock() && block_->Selection().count == 0 && !running_) {
      const bool shape = block_->shape != nullptr;
      const int answer =
          MsgBox(GetLangStr(shape ? u"EDITSHAPE_EXIT" : u"EDITBLOCK_EXIT"), gx::kMbYesNo | gx::kMbIconQuestion);
      TakeFocus();
      if (answer == gx::kIdYes) left = LeaveBlockEdit();
    }
    // Once the block editor has been left, the selection and the host's grips are not touched.
    if (!left && block_) {
      if (block_->Selection().count > 0) {
        block_->UnselectAll();
        UpdatePropSheet(true);
      }
      ClearHostGrips();
    }
  }
  if (block_) {
    osnapPrm->oneShot = 0;
    ResetTracking();
    lastPointValid = false;
    prevPointValid = false;
  }
  pickTarget_ = nullptr;
  Redraw();
}
