/*
 * Interactive placement of a raster image in a drawing. Start runs two replaceable dialogs that
 * choose the image and fill insertion_, the record shared by the later steps. Whatever was not
 * typed there is picked on screen: step 1 takes the point, step 2 the size, which is stored as a
 * resolution in pixels per 25.4 drawing units. Mouse moves only preview; a click or typed text
 * completes the missing value, and Insert then adds the reference to the current block and ends
 * the command.
 */
#include "engine/commands/image_command.h"

#include <cmath>
#include <string>

#include "engine/commands/command_labels.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/database/notify.h"
#include "engine/raster/dib.h"
#include "engine/raster/image_ref.h"
#include "engine/view/message_box.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {
// Without the engine dialogs every dialog is cancelled.
class CancelledImageDialogs : public GxImageDialogs {
 public:
  int ImageManager(GxWindow&) override { return 2; }
  bool InsertImage(GxWindow&, GxImageInsertion&) override { return false; }
};

// Getter and setter share this one static pointer. Nothing here deletes it, so whoever installs
// the dialogs must keep them alive while they are installed.
GxImageDialogs*& InstalledImageDialogs() {
  static GxImageDialogs* dialogs = nullptr;
  return dialogs;
}

// The grid lines of the size preview lie 8 pixels apart.
constexpr int kPreviewGridPixels = 8;
}  // namespace

GxImageDialogs& ImageDialogs() {
  static CancelledImageDialogs cancelled;
  GxImageDialogs* d = InstalledImageDialogs();
  return d ? *d : cancelled;
}

// Passing null brings back the cancelling fallback.
void SetImageDialogs(GxImageDialogs* dialogs) { InstalledImageDialogs() = dialogs; }

CCmd_IMAGE::CCmd_IMAGE(GxWindow* window) : CBaseCmd(kId, u"IMAGE", u"CMD_IMAGE", window) {}

// On false, width and height are left untouched, so callers must test the result before dividing
// by them.
bool CCmd_IMAGE::PixelSize(int& width, int& height) const {
  const auto* dib = insertion_.image ? static_cast<const CQvDib*>(insertion_.image->picture) : nullptr;
  if (!dib || !dib->IsValid()) return false;
  width = dib->Width();
  height = int(dib->RowCount());
  return true;
}

// Size in drawing units at the typed resolution: 300 pixels at 150 give 300 / 150 * 25.4 = 50.8.
// Without a valid picture or a positive resolution it is {0, 0}.
CGePoint CCmd_IMAGE::NaturalSize() const {
  int w = 0, h = 0;
  if (!PixelSize(w, h) || !(insertion_.resolution > 0)) return {0, 0};
  return {w / insertion_.resolution * 25.4, h / insertion_.resolution * 25.4};
}

// Returns true only when a point or size still has to be picked; with both typed, the image is
// inserted at once and the result is false.
bool CCmd_IMAGE::Start(int) {
  GxWindow* w = Owner();
  step = 0;
  if (!CheckActiveLayer()) return false;
  GxDrawing* d = w->GetDrawing();
  auto giveBack = [w] {
    w->Redraw();
    w->TakeFocus();
  };
  if (!d || ImageDialogs().ImageManager(*w) != GxImageDialogs::kInsert) {
    giveBack();
    return false;
  }
  insertion_.image = static_cast<GxDbImage*>(d->Images().Current());
  if (!insertion_.image) {
    giveBack();
    return false;
  }
  int pw = 0, ph = 0;
  if (!PixelSize(pw, ph)) {
    w->MsgBox(u"Invalid image", gx::kMbOk | gx::kMbIconError);  // under the engine's caption
    return false;
  }
  // The dialog gets insertion_ by reference, and its pointTyped and scaleTyped flags decide which
  // steps remain.
  const bool confirmed = ImageDialogs().InsertImage(*w, insertion_);
  giveBack();
  if (!confirmed) return false;
  if (insertion_.pointTyped && insertion_.scaleTyped) {
    Insert();
    return false;
  }
  w->SetCmdPrompt(u"CMD_IMAGE");
  step = insertion_.pointTyped ? 2 : 1;
  return true;
}

void CCmd_IMAGE::Preview(GxPaintDevice& dc, const CGePoint& c, const CGePoint& q, GxRgb color) {
  double dx = std::fabs(q.x - c.x), dy = std::fabs(q.y - c.y);
  int pw = 0, ph = 0;
  if (dx == 0 || dy == 0 || !PixelSize(pw, ph)) return;
  const double r = double(pw) / ph;
  // The picture keeps its shape: the side the cursor leads drives the other.
  if (dx / dy > r) {
    widthDriven_ = true;
    dy = dx / r;
  } else {
    widthDriven_ = false;
    dx = r * dy;
  }
  GxWindow* w = Owner();
  dc.SetPen({color, 1, GxPenStyle::kSolid});
  w->DrawRect(dc, c.x, c.y, c.x + dx, c.y + dy);
  const double step = kPreviewGridPixels * w->Scale();
  const double one = w->Scale();
  // With a zero step the loops below would never advance.
  if (!(step > 0)) return;
  for (double y = c.y + one; y < c.y + dy; y += step) w->DrawLine(dc, {c.x, y}, {c.x + dx, y});
  for (double x = c.x + one; x < c.x + dx; x += step) w->DrawLine(dc, {x, c.y}, {x, c.y + dy});
}

void CCmd_IMAGE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb color) {
  GxWindow* w = Owner();
  if (step == 1) {
    // A typed scale fixes the size, so the frame is centred on the cursor, as the click will place
    // it.
    if (insertion_.scaleTyped) {
      const CGePoint n = NaturalSize();
      Preview(dc, {p.x - n.x / 2, p.y - n.y / 2}, {p.x + n.x / 2, p.y + n.y / 2}, color);
    }
    w->SetCursorText(PointLabel(w->GetDrawing(), p));
  } else if (step == 2) {
    Preview(dc, insertion_.point, p, color);
    const GxDrawing* d = w->GetDrawing();
    w->SetCursorText(u"@ " + LengthText(d, p.x - insertion_.point.x) + u", " + LengthText(d, p.y - insertion_.point.y));
  }
}

void CCmd_IMAGE::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  if (step == 1) {
    insertion_.point = p;
    if (insertion_.scaleTyped) {
      const CGePoint n = NaturalSize();
      // The stored point is the corner with the lowest x and y, half the size away from the click.
      insertion_.point = {p.x - n.x / 2, p.y - n.y / 2};
      Insert();
    } else {
      step = 2;
    }
    return;
  }
  if (step != 2) return;
  const double dx = std::fabs(p.x - insertion_.point.x), dy = std::fabs(p.y - insertion_.point.y);
  int pw = 0, ph = 0;
  if (dx == 0 || dy == 0 || !PixelSize(pw, ph)) return;
  // Same side test as in Preview, so the result matches the frame shown. A driving width of 50.8
  // for 200 pixels gives 200 / 50.8 * 25.4 = 100.
  insertion_.resolution = dx / dy > double(pw) / ph ? pw / dx * 25.4 : ph / dy * 25.4;
  Insert();
}

void CCmd_IMAGE::OnText(std::u16string_view text) {
  // In step 2, text without a comma, "<" or "@" is a plain length; anything else is parsed as a
  // point and handled like a click. A length that is not positive is ignored and the step stays
  // open.
  if (step == 2 && text.find_first_of(u",<@") == std::u16string_view::npos) {
    const double n = CQvStr::ToDouble(text);
    int pw = 0, ph = 0;
    // A size along the side the last preview made driving.
    if (n > 0 && PixelSize(pw, ph)) {
      insertion_.resolution = (widthDriven_ ? pw : ph) / n * 25.4;
      Insert();
    }
    return;
  }
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_IMAGE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Exit(); }

void CCmd_IMAGE::Insert() {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxDbImageRef* r = nullptr;
  if (block) {
    // The add stays silent; the command announces the image in its own undo step.
    block->skipAddReport = 1;
    r = AddImageRefFromRecord(block, insertion_.image, insertion_.point, insertion_.resolution, insertion_.border);
    block->skipAddReport = 0;
  }
  if (r) {
    // Reached only if a reference was created; the redraw and Exit below run either way.
    block->UpdateExtents(r);
    NotifyEntAdded(block->Drawing(), r, true);
  }
  w->UpdateFromBlock();
  w->Redraw();
  w->TakeFocus();
  Exit();
}
