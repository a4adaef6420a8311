// Value prompts next to the cursor (coarsening deviation, bulge, radius) and the
// file commands that add a points array, a big raster image or an ECW picture.

#include <QWidget>
#include <cstdio>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/entity_common.h"
#include "engine/view/file_entities.h"
#include "engine/view/message_box.h"
#include "engine/view/progress_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

std::u16string Replace(std::u16string text, std::u16string_view what, std::u16string_view with) {
  const std::size_t at = text.find(what);
  if (at != std::u16string::npos) text.replace(at, what.size(), with);
  return text;
}

using gxview::LowerAscii;

// The at most 5 characters after the last '.', none for names shorter than 3.
std::u16string ExtensionOf(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  if (name.size() < 3 || dot == std::u16string_view::npos || dot == 0) return {};
  return LowerAscii(std::u16string(name.substr(dot + 1, 5)));
}

}  // namespace

GxPromptValues& PromptValues() {
  static GxPromptValues values;
  return values;
}

bool& EcwAvailable() {
  static bool available = false;
  return available;
}

std::u16string PromptNumberText(double value, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  for (char& c : s)
    if (c == ',') c = '.';
  const std::size_t dot = s.find('.');
  if (dot != std::string::npos)
    while (s.size() > dot + 2 && s.back() == '0') s.pop_back();
  return std::u16string(s.begin(), s.end());
}

// The dialog's top-left corner goes to the last cursor position over the view
// (its client's top-left corner before the mouse ever moved there). A position
// above and left of the view (the pointer left it while captured) is passed on
// as it is, both negative, and the dialog centres itself on the view; one that
// is outside on one side only is kept on the view's edge.
void GxWindow::PlacePromptAtCursor(GxValueRequest& r) {
  GxWindow& w = *this;
  r.owner = w.View();
  const bool neverMoved = w.cursorPixel == GxPixel{-1, -1};  // the window's start value
  if (!neverMoved && w.cursorPixel.x < 0 && w.cursorPixel.y < 0) {
    r.x = w.cursorPixel.x;
    r.y = w.cursorPixel.y;
    return;
  }
  auto* view = static_cast<QWidget*>(w.View());
  const int x = std::max(0, w.cursorPixel.x);
  const int y = std::max(0, w.cursorPixel.y);
  const QPoint g = view ? view->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  r.x = g.x();
  r.y = g.y();
}


bool GxWindow::AskCoarseDelta() {
  GxPromptValues& v = PromptValues();
  GxValueRequest r;
  r.title = GetLangStr(u"COARSE_VAL_TITLE");
  r.prompt = GetLangStr(u"COARSE_VAL_DELTA");
  r.text = PromptNumberText(v.coarseDelta, 5);
  PlacePromptAtCursor(r);
  bool ok = false;
  if (ValueInputService().Ask(r)) {
    const double d = LeadingDouble(r.text);
    if (d > 0) {
      v.coarseDelta = d;
      ok = true;
    }
  }
  Redraw();
  return ok;
}

bool GxWindow::AskBulge() {
  GxPromptValues& v = PromptValues();
  GxValueRequest r;
  r.title = GetLangStr(u"BULGE_VAL_TITLE");
  r.prompt = GetLangStr(u"BULGE_VAL_PROMPT");
  r.text = PromptNumberText(v.bulge, 7);
  PlacePromptAtCursor(r);
  bool ok = false;
  if (ValueInputService().Ask(r)) {
    v.bulge = LeadingDouble(r.text);
    ok = true;
  }
  Redraw();
  return ok;
}

bool GxWindow::AskRadius(double& value, bool fillet, double maximum) {
  GxValueRequest r;
  r.title = GetLangStr(fillet ? u"FILLET_VAL_TITLE" : u"RADIUS_VAL_TITLE");
  double shown = value;
  if (maximum > 0) {
    r.prompt = Replace(GetLangStr(u"FILLET_RADIUS"), u"%s", PromptNumberText(maximum, 5));
    if (shown > maximum) shown = maximum;
  } else {
    r.prompt = GetLangStr(u"RADIUS_VAL");
  }
  r.text = PromptNumberText(shown, 5);
  PlacePromptAtCursor(r);
  bool ok = false;
  if (ValueInputService().Ask(r)) {
    const double d = LeadingDouble(r.text);
    if (d >= 0) {
      value = d;
      ok = true;
    }
  }
  Redraw();
  return ok;
}

namespace {

// The file dialogs start in the last folder a file was chosen from (the
// settings' LASTDIR, which the settings file keeps between runs).
std::u16string StartFolder() { return gx::Library().lastFolder; }

void RememberFolder(const std::u16string& folder) {
  if (!folder.empty()) gx::Library().lastFolder = folder;
}

// Zooms to the entity's extents grown about their centre.
void ZoomToEntity(GxWindow& w, GxDbEntity* e, double factor) {
  GxExtents box = e->extents;
  box.ScaleAboutCenter(factor);
  if (!box.IsEmpty()) w.ZoomBox(box);
}

}  // namespace

bool GxWindow::LoadPointArrayFile(GxDbEntity* entity) {
  if (!block_) return false;
  GxBoxProgress progress(View());
  GxFileRequest req;
  req.owner = View();
  req.filter = u"Points array (*.txt)|*.txt";
  req.defaultExt = u"txt";
  req.folder = StartFolder();
  if (auto* src = dynamic_cast<GxFileEntitySource*>(entity)) {
    const std::u16string file = src->SourceFile();
    req.folder = FolderOf(file);
    const std::size_t slash = file.find_last_of(u"/\\");
    req.path = slash == std::u16string::npos ? file : file.substr(slash + 1);
  }
  if (!FileDialogService().OpenFile(req)) return false;
  RememberFolder(req.folder);
  progress.Box().Create(View(), 300, 100, EngineCaption());
  GxDbEntity* e = entity ? entity : block_->NewEntity(gx::kTypePtArray);
  if (auto* src = dynamic_cast<GxFileEntitySource*>(e)) src->LoadSourceFile(req.path, &progress);
  TakeFocus();
  bool loaded = false;
  if (e) {
    e->UpdateExtents();
    block_->UpdateExtents(nullptr);
    UpdateFromBlock();
    ZoomToEntity(*this, e, 1.0);
    loaded = true;
  }
  progress.Box().Close();
  return loaded;
}

bool GxWindow::OpenBriFile() {
  if (!block_) return false;
  GxFileRequest req;
  req.owner = View();
  req.filter = u"Big raster image (*.bri)|*.bri";
  req.defaultExt = u"bri";
  req.folder = StartFolder();
  if (!FileDialogService().OpenFile(req)) return false;
  RememberFolder(req.folder);
  if (ExtensionOf(req.path) != u"bri") return false;
  GxDbEntity* e = block_->NewEntity(gx::kTypeBri);
  GxBoxProgress progress(View());
  auto* src = dynamic_cast<GxFileEntitySource*>(e);
  bool ok = false;
  if (src && src->LoadSourceFile(req.path, &progress)) {
    e->UpdateExtents();
    block_->UpdateExtents(nullptr);
    UpdateFromBlock();
    ZoomToEntity(*this, e, 1.05);
    ok = true;
  } else {
    MsgBox(Replace(GetLangStr(u"BRI_CANTOPEN"), u"%s", req.path), gx::kMbOk | gx::kMbIconError);
  }
  TakeFocus();
  return ok;
}

bool GxWindow::OpenEcwFile() {
  if (!block_) return false;
  if (!EcwAvailable()) {
    MsgBox(GetLangStr(u"ECW_NOINIT"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxFileRequest req;
  req.owner = View();
  req.filter =
      u"All supported file types (*.ecw;*.jp2)|*.ecw;*.jp2|Enhanced Compression Wavelet (*.ecw)|*.ecw|"
      u"JPEG 2000 (*.jp2)|*.jp2";
  req.defaultExt = u"ecw";
  req.folder = StartFolder();
  if (!FileDialogService().OpenFile(req)) return false;
  RememberFolder(req.folder);
  GxDbEntity* e = block_->NewEntity(gx::kTypeEcw);
  auto* src = dynamic_cast<GxFileEntitySource*>(e);
  bool ok = false;
  if (src && src->LoadSourceFile(req.path, nullptr)) {
    e->UpdateExtents();
    block_->UpdateExtents(nullptr);
    UpdateFromBlock();
    ZoomToEntity(*this, e, 1.05);
    ok = true;
  } else {
    MsgBox(Replace(GetLangStr(u"ECW_CANTOPEN"), u"%s", req.path), gx::kMbOk | gx::kMbIconError);
  }
  TakeFocus();
  return ok;
}
