/*
 * Gives view commands their shared behaviour and builds the command list of a window. Commands
 * reach the window through an owner pointer, which may be null, so the helpers check it before
 * use. The list starts with plain one-shot entries from a fixed table, and registered makers then
 * add interactive commands or replace plain entries by id. Makers and one-shot bodies live in
 * process-wide lists, so makers must be registered before a window's list is filled.
 */
#include "engine/view/view_command.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/paint_buf.h"
#include "engine/database/layer_tables.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

GxViewCommand::GxViewCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner)
    : CQvObject(0, kSignature), id_(id), keyword_(std::move(keyword)), titleKey_(std::move(titleKey)), owner_(owner) {
  gx::RegisterObject(gx::ObjectKind::kCommand, this);
}

GxViewCommand::~GxViewCommand() {
  gx::UnregisterObject(gx::ObjectKind::kCommand, this);
  // A stale handle must not pass the signature test either.
  signature = 0;
}

// The exit flag is set first, so it already holds when the owner is told. Without an owner the
// flag is all that changes.
void GxViewCommand::Exit() {
  exit_ = true;
  if (owner_) {
    owner_->SetMenuOpen(false);
    owner_->CommandExitRequested(this);
  }
}

// Passes a world point on as a left button press, with the matching pixel worked out from the
// window. One-shot commands ignore it.
void GxViewCommand::ClickAt(const CGePoint& point) {
  if (IsOneShot() || !owner_) return;
  OnLButtonDown(point, owner_->WorldToPixel(point), false, false);
}

std::u16string GxViewCommand::GetTitle(bool raw) const { return raw ? titleKey_ : GetLangStr(titleKey_); }

// The key is translated before showing, and the window is redrawn and takes the focus back once
// the box closes. Without an owner no box appears and the answer is 0.
int GxViewCommand::MsgBox(std::u16string_view key, unsigned type) {
  if (!owner_) return 0;
  const int answer = MessageBoxService().Show(owner_->View(), GetLangStr(key), GetTitle(false), type);
  owner_->Redraw();
  owner_->TakeFocus();
  return answer;
}

void GxViewCommand::PrintMessage(std::u16string_view key, std::u16string_view argument, bool hasArgument) {
  if (!owner_) return;
  std::u16string text = GetLangStr(key);
  // Only the first %s is replaced; if the translated text has none, the argument is dropped and
  // the text is printed as it is.
  if (hasArgument) {
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, argument);
  }
  owner_->AppendCmdHistory(text);
}

void GxViewCommand::HideCrosshair() {
  // A second call must not run on: it would save the hidden state as the one to restore, and
  // ShowCrosshair would then leave the crosshair off.
  if (!owner_ || crosshairHidden_) return;
  savedCrosshair_ = owner_->CrosshairShown();
  owner_->SetCrosshairShown(false);
  crosshairHidden_ = true;
  owner_->BlitBackBuffer();
}

void GxViewCommand::ShowCrosshair() {
  if (!owner_ || !crosshairHidden_) return;
  owner_->SetCrosshairShown(savedCrosshair_);
  crosshairHidden_ = false;
  owner_->BlitBackBuffer();
}

// True means the command may go on. The question appears only when the current layer is off, and
// any answer other than No counts as consent.
bool GxViewCommand::CheckActiveLayer() {
  GxDrawing* d = owner_ ? owner_->GetDrawing() : nullptr;
  if (!d || !owner_->CurrentBlock()) return true;
  const GxDbLayer* layer = d->Layers().CurrentLayer();
  if (!layer || !layer->IsOff()) return true;
  return MsgBox(u"CMD_ACTLAYEROFF", gx::kMbYesNo | gx::kMbIconWarning) != gx::kIdNo;
}

void GxViewCommand::DrawEntity(GxPaintDevice& dc, GxDbEntity* entity) {
  if (owner_ && entity) owner_->DrawCommandEntity(dc, entity);
}

namespace {

// The arguments change their role with the kind: a move shifts by b - a, rotation and scaling use
// a as centre and value as radians or factor, and a mirror takes the line through a and b as its
// axis.
CGePoint Transformed(GxViewCommand::SelTransform kind, const CGePoint& p, const CGePoint& a, const CGePoint& b,
                     double value) {
  switch (kind) {
    case GxViewCommand::SelTransform::kMove: return {p.x + b.x - a.x, p.y + b.y - a.y};
    case GxViewCommand::SelTransform::kRotate: {
      const double c = std::cos(value), s = std::sin(value);
      const double dx = p.x - a.x, dy = p.y - a.y;
      return {a.x + dx * c - dy * s, a.y + dx * s + dy * c};
    }
    case GxViewCommand::SelTransform::kScale: return {a.x + (p.x - a.x) * value, a.y + (p.y - a.y) * value};
    case GxViewCommand::SelTransform::kMirror: {
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      // Two equal points define no axis, so the point stays where it is and the division below is
      // avoided.
      if (len2 == 0) return p;
      // Projects the point onto the axis, then goes as far again beyond it. With the axis from
      // (0,0) to (10,0) and the point (3,4), t is 0.3, the foot is (3,0) and the image is (3,-4).
      const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
      const CGePoint foot{a.x + t * dx, a.y + t * dy};
      return {2 * foot.x - p.x, 2 * foot.y - p.y};
    }
  }
  return p;
}

// A preview buffer small enough to fill on every mouse move.
constexpr std::int32_t kPreviewPoints = 200000;
constexpr std::int32_t kPreviewRuns = 20000;

}  // namespace

// Draws a preview without touching the entities: they are tessellated into a temporary buffer, and
// only the copied points are transformed.
void GxViewCommand::DrawSelTransformed(GxPaintDevice& dc, SelTransform kind, const CGePoint& a, const CGePoint& b,
                                       double value) {
  GxDbBlock* block = owner_ ? owner_->CurrentBlock() : nullptr;
  if (!block) return;
  GxPaintBuf buf(kPreviewPoints, kPreviewRuns);
  buf.pixelSize = owner_->Scale();
  for (GxDbEntity* e : block->Selection().Entities()) e->Tessellate(buf);
  std::vector<CGePoint> pts;
  std::int32_t at = 0;
  for (std::int32_t r = 0; r < buf.runCount; ++r) {
    const GxPaintRun& run = buf.runs[static_cast<std::size_t>(r)];
    pts.clear();
    for (std::int32_t i = 0; i < run.count; ++i)
      pts.push_back(Transformed(kind, buf.points[static_cast<std::size_t>(at + i)], a, b, value));
    // Runs lie end to end in the point array, so runs of 3 and 4 points start at 0 and 3. The
    // offset must advance even for a run too short to draw.
    at += run.count;
    if (pts.size() >= 2) owner_->DrawPolylinePts(dc, pts.data(), static_cast<int>(pts.size()), run.flags & kRunClosed);
  }
}

// Only the letters A to Z are folded, so "grid" matches "GRID", while all other characters must be
// identical.
bool SameCommandKeyword(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

namespace {

struct OneShot {
  int id;
  const char16_t* keyword;
  const char16_t* title;
};

// The view's own one-shot commands in the order of the command table (a dash for
// no keyword or title is an empty text).
constexpr OneShot kOneShots[] = {
    {101, u"GRID", u""},
    {103, u"PTRACK", u""},
    {102, u"OSNAP", u""},
    {104, u"SELOPTS", u"CMD_SELOPTS"},
    {105, u"", u""},
    {1011, u"", u""},
    {1012, u"", u""},
    {1015, u"", u""},
    {1016, u"", u""},
    {422, u"", u""},
    {425, u"PGMODEL", u""},
    {423, u"PGNEXT", u""},
    {424, u"PGPREV", u""},
    {426, u"", u""},
    {427, u"", u""},
    {428, u"", u""},
    {117, u"", u""},
    {501, u"LAYER", u"CMD_LAYER"},
    {503, u"COLOR", u"CMD_COLOR"},
    {505, u"LTYPE", u"CMD_LINETYPE"},
    {507, u"TSTYLE", u"CMD_TEXTSTYLE"},
    {511, u"PSTYLE", u"CMD_PNTSTYLE"},
    {512, u"DSTYLE", u"CMD_DIMSTYLE"},
    {513, u"MLSTYLE", u"CMD_MLSTYLE"},
    {515, u"LFILL", u"CMD_FILLING"},
    {516, u"LAYOUT", u"CMD_LAYOUT"},
    {517, u"XREFS", u"CMD_XREFS"},
    {331, u"", u""},
    {301, u"", u""},
    {302, u"", u""},
    {351, u"", u""},
    {304, u"", u""},
    {305, u"", u""},
    {319, u"", u""},
    {106, u"KBMOVE", u"MI_MOVEKB"},
    {522, u"DRWPRM", u"MI_DRWPROPS"},
    {523, u"SYSPRM", u"MI_SYSPROPS"},
    {234, u"ECW", u"CMD_ECW"},
    {244, u"BRI", u"CMD_BRI"},
    {236, u"PTARR", u"CMD_PTARR"},
    {118, u"SAVESTR", u""},
    {119, u"DELDUPVER", u""},
    {120, u"DELEXVER", u""},
    {239, u"SHAPE", u""},
    {136, u"UNHIDE", u""},
    {429, u"", u""},
    {430, u"", u""},
    {251, u"", u""},
    {262, u"", u""},
    {252, u"", u""},
    {253, u"", u""},
    {254, u"TINPROPS", u"CMD_TIN_PROPS"},
    {255, u"TINISO", u"CMD_TIN_GENISO"},
    {256, u"TINFILL", u"CMD_TIN_GENFILL"},
    {258, u"TINLOADPT", u"CMD_TIN_LOADPT"},
    {261, u"", u""},
    {265, u"TINZOOM", u"CMD_TIN_ZOOM"},
    {268, u"TINBNDAUTO", u"CMD_TIN_BNDAUTO"},
    {269, u"", u""},
    {270, u"", u""},
    {271, u"", u""},
    {272, u"", u""},
    {273, u"", u""},
    {274, u"ISODRW", u"ISO_INTO_DRW"},
    {277, u"TINTILES", u""},
    {278, u"TINZ", u""},
    {279, u"TINSTEP", u""},
    {141, u"", u""},
    {113, u"SCALEB", u""},
    {142, u"", u""},
    {341, u"XHL", u""},
    {342, u"XHP", u""},
    {345, u"JOINALL", u""},
    {348, u"ENTEXT", u""},
    {349, u"JUMPS", u""},
    {350, u"UNSIMG", u""},
    {354, u"UPDATE", u""},
    {355, u"DELOVER", u""},
    {356, u"CMPD", u""},
};

// The mesh one-shot sits among the interactive commands, right after the command
// of this id (or last, when a window has no such command).
constexpr OneShot kMeshOneShot = {204, u"LMESH", u"CMD_LMESH"};
constexpr int kMeshAfter = 203;

// An id already in the list is left alone, which lets FillCommandList offer the mesh entry twice
// and still get it once.
void AddOneShot(GxWindow* owner, GxCommandList& list, const OneShot& c) {
  if (list.Find(c.id)) return;
  list.Add(std::make_unique<GxOneShotCommand>(c.id, c.keyword, c.title, owner));
}

// The list is created on first use, so a maker can be registered while other static objects are
// still being set up.
std::vector<GxCommandMaker>& Makers() {
  static std::vector<GxCommandMaker> makers;
  return makers;
}

std::vector<std::pair<int, GxOneShotBody>>& OneShotBodies() {
  static std::vector<std::pair<int, GxOneShotBody>> bodies;
  return bodies;
}

}  // namespace

// The list takes ownership. A command whose id is already present is refused and destroyed with
// the argument.
bool GxCommandList::Add(std::unique_ptr<GxViewCommand> command) {
  if (!command || Find(command->Id())) return false;
  commands_.push_back(std::move(command));
  return true;
}

GxViewCommand* GxCommandList::Find(int id) const {
  for (const auto& c : commands_)
    if (c->Id() == id) return c.get();
  return nullptr;
}

// An empty keyword finds nothing; otherwise the many entries without a keyword would match it.
GxViewCommand* GxCommandList::FindKeyword(std::u16string_view keyword) const {
  if (keyword.empty()) return nullptr;
  for (const auto& c : commands_)
    if (SameCommandKeyword(c->Keyword(), keyword)) return c.get();
  return nullptr;
}

// A null or repeated maker is ignored. The order of registration is the order in which the
// commands are later made.
void RegisterCommandClass(GxCommandMaker maker) {
  auto& m = Makers();
  if (maker && std::find(m.begin(), m.end(), maker) == m.end()) m.push_back(maker);
}

void ClearCommandClasses() { Makers().clear(); }

void FillCommandList(GxWindow* owner, GxCommandList& list) {
  for (const OneShot& c : kOneShots) AddOneShot(owner, list, c);
  for (GxCommandMaker make : Makers()) {
    std::unique_ptr<GxViewCommand> command = make(owner);
    // The id has to be read here, because the command pointer is empty after the move below.
    const bool meshNext = command && command->Id() == kMeshAfter;
    // A one-shot class takes over the plain entry of its id, while an interactive command whose id
    // is taken is dropped by Add.
    if (command && command->IsOneShot()) list.ReplaceBodyless(std::move(command));
    else list.Add(std::move(command));
    if (meshNext) AddOneShot(owner, list, kMeshOneShot);
  }
  // Takes effect only if no maker produced the command that the mesh entry follows; it then goes
  // last.
  AddOneShot(owner, list, kMeshOneShot);
}

// The replacement goes into the same slot, so the command keeps its place in the list. A command
// with an unknown id is appended instead.
bool GxCommandList::ReplaceBodyless(std::unique_ptr<GxViewCommand> command) {
  if (!command) return false;
  for (auto& c : commands_) {
    if (c->Id() != command->Id()) continue;
    // Only the plain entry made from the id table gives way.
    if (typeid(*c) != typeid(GxOneShotCommand)) return false;
    c = std::move(command);
    return true;
  }
  commands_.push_back(std::move(command));
  return true;
}

// The old body for the id is removed first, so the latest registration wins and a null body simply
// unregisters.
void RegisterOneShotBody(int id, GxOneShotBody body) {
  auto& bodies = OneShotBodies();
  bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [id](const auto& b) { return b.first == id; }),
               bodies.end());
  if (body) bodies.emplace_back(id, body);
}

GxOneShotBody FindOneShotBody(int id) {
  for (const auto& [bodyId, body] : OneShotBodies())
    if (bodyId == id) return body;
  return nullptr;
}

void ClearOneShotBodies() { OneShotBodies().clear(); }
