/*
 * Passes every step of a host-defined command to the host through the record of one event, with
 * step codes from 1 for creation to 11 for snapping. CustomStepEvent fills the fields common to
 * all steps, the caller adds its own, and Raise delivers the record. Only Start and Snap act on
 * the answer, and Snap also reads a changed point back from the record.
 */
#include "engine/commands/custom_command.h"

#include "engine/database/event.h"
#include "engine/view/window.h"

namespace {

constexpr int kCustomCommandEvent = 155;

// The step's record with the common fields set, or null when no host procedure
// listens (or events are off).
GxEvent* CustomStepEvent(CCmd_CUSTOM& cmd, int stepCode) {
  GxEvent* ev = GetEventRec(kCustomCommandEvent);
  if (!ev || !ev->Prepare(true)) return nullptr;
  ev->window = cmd.Owner();
  ev->handle1 = &cmd;
  ev->ints[0] = cmd.Id();
  ev->intValue = stepCode;
  return ev;
}

// The command id already sits in ints[0], so the pixel and the keys follow from index 1; the
// doubles carry the point in drawing coordinates.
std::int32_t RaiseButtonStep(CCmd_CUSTOM& cmd, int stepCode, const CGePoint& p, GxPixel px, bool shift, bool ctrl) {
  GxEvent* ev = CustomStepEvent(cmd, stepCode);
  if (!ev) return 0;
  ev->ints[1] = px.x;
  ev->ints[2] = px.y;
  ev->ints[3] = shift ? 1 : 0;
  ev->ints[4] = ctrl ? 1 : 0;
  ev->doubles[0] = p.x;
  ev->doubles[1] = p.y;
  return ev->Raise();
}

}  // namespace

CCmd_CUSTOM::CCmd_CUSTOM(int id, std::u16string_view titleKey, GxWindow* window)
    : CBaseCmd(id, u"CUSTOM", std::u16string(titleKey), window) {
  if (GxEvent* ev = CustomStepEvent(*this, 1)) ev->Raise();
}

CCmd_CUSTOM::~CCmd_CUSTOM() {
  // The base class is still whole here, so the host can identify the command by id and handle one
  // last time.
  if (GxEvent* ev = CustomStepEvent(*this, 2)) ev->Raise();
}

bool CCmd_CUSTOM::Start(int mode) {
  step = 1;
  Owner()->SetCmdPrompt(TitleKey());
  GxEvent* ev = CustomStepEvent(*this, 3);
  // Without a listener the start fails just as if the host had answered 0, so the command does not
  // stay running.
  if (!ev) return false;
  ev->ints[1] = mode;
  return ev->Raise() != 0;
}

void CCmd_CUSTOM::Finish(int, int) {
  if (GxEvent* ev = CustomStepEvent(*this, 4)) ev->Raise();
}

void CCmd_CUSTOM::OnLButtonDown(const CGePoint& p, GxPixel px, bool shift, bool ctrl) {
  RaiseButtonStep(*this, 5, p, px, shift, ctrl);
}

void CCmd_CUSTOM::OnLButtonUp(const CGePoint& p, GxPixel px, bool shift, bool ctrl) {
  RaiseButtonStep(*this, 6, p, px, shift, ctrl);
}

void CCmd_CUSTOM::OnRButtonDown(const CGePoint& p, GxPixel px, bool shift, bool ctrl) {
  RaiseButtonStep(*this, 7, p, px, shift, ctrl);
}

void CCmd_CUSTOM::OnRButtonUp(const CGePoint& p, GxPixel px, bool shift, bool ctrl) {
  RaiseButtonStep(*this, 8, p, px, shift, ctrl);
}

void CCmd_CUSTOM::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel px, bool shift, bool ctrl,
                              GxRgb color) {
  GxEvent* ev = CustomStepEvent(*this, 9);
  if (!ev) return;
  ev->handle2 = &dc;
  ev->ints[1] = px.x;
  ev->ints[2] = px.y;
  ev->ints[3] = shift ? 1 : 0;
  ev->ints[4] = ctrl ? 1 : 0;
  ev->ints[5] = static_cast<std::int32_t>(color);
  ev->doubles[0] = p.x;
  ev->doubles[1] = p.y;
  ev->Raise();
}

void CCmd_CUSTOM::Paint(GxPaintDevice& dc, GxRgb color) {
  GxEvent* ev = CustomStepEvent(*this, 10);
  if (!ev) return;
  ev->handle2 = &dc;
  ev->ints[1] = static_cast<std::int32_t>(color);
  // Index 5 is where the mouse-move step puts its colour, so a host can read either step the same
  // way.
  ev->ints[5] = static_cast<std::int32_t>(color);
  ev->Raise();
}

bool CCmd_CUSTOM::Snap(const CGePoint& in, CGePoint& out, bool click) {
  GxEvent* ev = CustomStepEvent(*this, 11);
  if (!ev) return false;
  ev->ints[1] = click ? 1 : 0;
  ev->doubles[0] = in.x;
  ev->doubles[1] = in.y;
  GxWindow* w = Owner();
  ev->doubles[2] = w ? w->PickBoxSize() : 0.0;
  // On an answer of 0 the caller's out is left untouched, even if the host wrote to the record.
  if (ev->Raise() == 0) return false;
  out = {ev->doubles[0], ev->doubles[1]};
  return true;
}
