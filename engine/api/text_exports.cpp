// The exports that create texts: single-line, arc, Windows-font texts and
// attribute definitions.
#include "engine/api/text_exports.h"

#include <cmath>
#include <string_view>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/text/arc_text.h"
#include "engine/text/attdef.h"
#include "engine/text/dim_linear.h"
#include "engine/text/mtext.h"
#include "engine/text/text.h"
#include "engine/text/text_win.h"

namespace {

// A null pointer becomes an empty view, because building a u16string_view straight from null is
// undefined. The view borrows the caller's characters, so the string has to stay alive until the
// export returns.
std::u16string_view TextOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Finishes an add: extents, then the host is told (and the undo record taken).
GXHANDLE Announce(GxDbBlock* block, GxDbText* t) {
  // Extents come first so that whoever hears of the addition already finds them current. Callers
  // must have closed their UndoSuspend and EventsOff scope by now, or the announcement and the
  // undo record would fall into the quiet period.
  t->UpdateExtents();
  block->AnnounceAdded(t);
  // The upcast hands over the CQvObject part of the entity, whatever its class, so text, dimension
  // and attribute handles are all made from the same base type.
  return gx::HandleOf(static_cast<CQvObject*>(t));
}

// Finishes an add that raises no event: extents, then the undo record.
GXHANDLE RecordQuietly(GxDbBlock* block, GxDbEntity* e) {
  e->UpdateExtents();
  // AnnounceAdded is not called on this path, so the undo entry and the modified mark are made by
  // hand. A block without a drawing gets neither, and the handle is still returned.
  if (GxDrawing* d = block->Drawing()) {
    d->Undo().AddEntity(e);
    d->SetModified(true);
  }
  return gx::HandleOf(static_cast<CQvObject*>(e));
}

}  // namespace

// The pattern of the text exports: check the block, create the entity, set it up with undo and
// events held back, then finish once. The host thus learns of one complete text rather than of
// each setter. Height, rotation and the other properties stay as BlockNewText left them.
GX_API GXHANDLE gxBlockAddText(GXHANDLE blockHandle, const char16_t* text, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbText* t = BlockNewText(block);
  if (!t) return nullptr;
  {
    // Both guards end with this inner scope, before Announce runs. If a setter throws, they are
    // also unwound before the handler after the function's try block is entered.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetPosition({x, y});
    t->SetText(TextOf(text));
  }
  return Announce(block, t);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddText2(GXHANDLE blockHandle, const char16_t* text, double x, double y, int align,
                                double height, double widthFactor, double rotation, double oblique) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, height, widthFactor, rotation, oblique);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  // Alignments 11 and 12 need a second point, which this signature lacks; gxBlockAddText3 takes
  // exactly those two. The refusal comes before BlockNewText, so nothing is left behind in the
  // block.
  if (!block || align == 11 || align == 12) return nullptr;
  GxDbText* t = BlockNewText(block);
  if (!t) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetPosition({x, y});
    t->SetText(TextOf(text));
    t->SetAlign(align);
    t->SetHeight(height);
    t->SetWidthFactor(widthFactor);
    t->SetRotation(rotation);
    t->SetOblique(oblique);
  }
  return Announce(block, t);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddText3(GXHANDLE blockHandle, const char16_t* text, double x1, double y1, double x2,
                                double y2, int align, double value, double oblique) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, value, oblique);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  // The mirror image of the test in gxBlockAddText2: between them the two exports cover each
  // alignment value once. With align 11 this one goes on, with align 0 it returns null and creates
  // nothing.
  if (!block || (align != 11 && align != 12)) return nullptr;
  GxDbText* t = BlockNewText(block);
  if (!t) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetPosition({x1, y1});
    t->SetAlignPoint({x2, y2});
    t->SetText(TextOf(text));
    t->SetAlign(align);
    // One argument serves two purposes: for 11 value is the width factor, for 12 it is the height.
    // A call with align 12 and value 2.5 sets the height to 2.5 and leaves the width factor as
    // created. Rotation has no parameter here and is not set.
    if (align == 11) {
      t->SetWidthFactor(value);
    } else {
      t->SetHeight(value);
    }
    t->SetOblique(oblique);
  }
  return Announce(block, t);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddAttDef(GXHANDLE blockHandle, int flags, const char16_t* tag, const char16_t* prompt,
                                 const char16_t* value, double x, double y, int align, double height,
                                 double widthFactor, double rotation, double oblique) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, height, widthFactor, rotation, oblique);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  // BlockAddAttdef takes all the values in one call, so there is no quiet setup scope here and no
  // Announce afterwards; only the extents and the handle remain to be done. Null tag, prompt or
  // value arrive as empty text. The cast keeps the bits of flags, so -1 becomes 0xFFFFFFFF.
  GxDbAttdef* a = BlockAddAttdef(block, static_cast<std::uint32_t>(flags), TextOf(tag), TextOf(prompt),
                                 TextOf(value), {x, y}, align, height, widthFactor, rotation, oblique);
  if (!a) return nullptr;
  a->UpdateExtents();
  return gx::HandleOf(static_cast<CQvObject*>(a));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddTextWin(GXHANDLE blockHandle, const char16_t* text, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbTextWin* t = BlockNewTextWin(block);
  if (!t) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetPosition({x, y});
    t->SetText(TextOf(text));
  }
  // Windows-font texts finish through RecordQuietly, not Announce: the addition can be undone, but
  // the host receives no added event for it.
  return RecordQuietly(block, t);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddTextWin2(GXHANDLE blockHandle, const char16_t* text, double x, double y, int align,
                                   double height, double widthFactor, double rotation) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, height, widthFactor, rotation);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbTextWin* t = BlockNewTextWin(block);
  if (!t) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetPosition({x, y});
    t->SetText(TextOf(text));
    // Alignment goes to the setter unfiltered, unlike in gxBlockAddText2, and there is no oblique
    // angle to pass.
    t->SetAlign(align);
    t->SetHeight(height);
    t->SetWidthFactor(widthFactor);
    t->SetRotation(rotation);
  }
  return RecordQuietly(block, t);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddArcText(GXHANDLE blockHandle, const char16_t* text, double cx, double cy, double radius,
                                  double angle, int clockwise, double height, double widthFactor, int align) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, angle, height, widthFactor);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbArcText* t = BlockNewArcText(block);
  if (!t) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetCenter({cx, cy});
    t->SetRadius(radius);
    t->SetAngle(angle);
    // Any nonzero value counts as clockwise, so 1 and -1 mean the same.
    t->SetClockwise(clockwise != 0);
    t->SetHeight(height);
    t->SetWidthFactor(widthFactor);
    t->SetAlign(align);
    t->SetText(TextOf(text));
  }
  // Announce accepts only a GxDbText, so its three steps are written out here in the same order:
  // extents, announcement, handle.
  t->UpdateExtents();
  block->AnnounceAdded(t);
  return gx::HandleOf(static_cast<CQvObject*>(t));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddMText(GXHANDLE blockHandle, const char16_t* text, double x, double y, double wrapWidth,
                                int align, double rotation, double height, double widthFactor) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, wrapWidth, rotation, height, widthFactor);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbMText* t = BlockNewMText(block);
  if (!t) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    t->SetPosition({x, y});
    t->SetText(TextOf(text));
    t->SetWrapWidth(wrapWidth);
    t->SetAlign(align);
    t->SetRotation(rotation);
    // The height argument sets the character height, while wrapWidth above governs the line width.
    // Neither is range-checked here, so zero and negative values reach the setters.
    t->SetCharHeight(height);
    t->SetWidthFactor(widthFactor);
  }
  t->UpdateExtents();
  block->AnnounceAdded(t);
  return gx::HandleOf(static_cast<CQvObject*>(t));
} GX_EXPORT_CATCH()

namespace {

// Linear and aligned dimensions: set up quietly, announced, then the angle and the
// user text. The text point is taken as given (no snapping at creation).
GXHANDLE AddDimLinear(GXHANDLE blockHandle, bool aligned, double x1, double y1, double x2, double y2, double tx,
                      double ty, double angle, const char16_t* text) {
  // The callers have already run the entry guard and the finite checks; this helper starts with
  // the block and must not be reached without them.
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbDimLinear* dim = BlockNewDimLinear(block, aligned);
  if (!dim) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    dim->SetPoint1({x1, y1});
    dim->SetPoint2({x2, y2});
    dim->SetTextPoint({tx, ty}, 0.0, false);
  }
  dim->UpdateExtents();
  block->AnnounceAdded(dim);
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    // An aligned dimension takes its direction from its two points, so the angle argument is
    // ignored for it and its callers pass 0.0.
    if (!aligned) dim->SetAngle(angle);
    // Null and empty text both skip the call, so the dimension keeps the text state it was created
    // with.
    if (text && *text) dim->SetText(text);
  }
  // The angle and the user text were set after the first extents were computed, so they are
  // computed again.
  dim->UpdateExtents();
  return gx::HandleOf(static_cast<CQvObject*>(dim));
}

}  // namespace

GX_API GXHANDLE gxBlockAddDimLin(GXHANDLE block, double x1, double y1, double x2, double y2, double dx, double dy,
                                 double angle, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, dx, dy, angle);
  return AddDimLinear(block, false, x1, y1, x2, y2, dx, dy, angle, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimHor(GXHANDLE block, double x1, double y1, double x2, double y2, double dy,
                                 const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, dy);
  // The text point is centred between the measured points in x, and dy gives its height. For (0,0)
  // and (10,4) with dy 8 it lands at (5,8), with angle 0.
  return AddDimLinear(block, false, x1, y1, x2, y2, (x1 + x2) / 2, dy, 0.0, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimVer(GXHANDLE block, double x1, double y1, double x2, double y2, double dx,
                                 const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, dx);
  // The counterpart of gxBlockAddDimHor turned by a quarter: dx places the text and y is the
  // midpoint. For (0,0) and (10,4) with dx 15 the text point is (15,2).
  return AddDimLinear(block, false, x1, y1, x2, y2, dx, (y1 + y2) / 2, M_PI / 2, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimAli(GXHANDLE block, double x1, double y1, double x2, double y2, double dx, double dy,
                                 const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, dx, dy);
  return AddDimLinear(block, true, x1, y1, x2, y2, dx, dy, 0.0, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimAli2(GXHANDLE block, double x1, double y1, double x2, double y2, double offset,
                                  const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, offset);
  // The direction from point 1 to point 2 turned 90 degrees counter-clockwise, so a positive
  // offset lies to the left of that direction. For (0,0) to (10,0) with offset 3 the text point is
  // (5,3); swapping the points gives (5,-3). Coincident points give atan2(0,0), which is 0, so the
  // offset then runs along positive y.
  const double a = std::atan2(y2 - y1, x2 - x1) + M_PI / 2;
  return AddDimLinear(block, true, x1, y1, x2, y2, (x1 + x2) / 2 + offset * std::cos(a),
                      (y1 + y2) / 2 + offset * std::sin(a), 0.0, text);
} GX_EXPORT_CATCH()
