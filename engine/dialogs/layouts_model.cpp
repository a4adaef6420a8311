/*
 * Rules behind the layouts list and the page setup, kept apart from widgets so that they run on a
 * plain drawing and window. LayoutsModel collects block pointers owned by the drawing into rows_,
 * and sorting, cell texts and the title work from that list. Changes go straight to the blocks, so
 * rows_ must be refilled after blocks are added or removed elsewhere. PageSetupModel instead works
 * on copied values, and the page changes only when Apply is called.
 */
#include "engine/dialogs/layouts_model.h"

#include <algorithm>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/view/window.h"

namespace gx::dlg {

LayoutsModel::LayoutsModel(GxDrawing& drawing, GxWindow& window) : drawing_(drawing), window_(window) { Refill(); }

bool LayoutsModel::Locked() const { return drawing_.IsLocked(); }

// Rebuilds the list from the block table, leaving out blocks that are neither model space nor a
// layout. Layouts marked deleted stay in, so that they can still be unmarked. Any order set by
// Sort is lost.
void LayoutsModel::Refill() {
  rows_.clear();
  for (GxDbTableRecord* r = drawing_.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() == kBlockModel || b->BlockKind() == kBlockLayout) rows_.push_back(b);
  }
  // The stable sort leaves blocks with equal tabOrder in table order.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const GxDbBlock* a, const GxDbBlock* b) { return a->page.tabOrder < b->page.tabOrder; });
}

int LayoutsModel::RowOf(const GxDbBlock* block) const {
  const auto it = std::find(rows_.begin(), rows_.end(), block);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// Ties keep their present order in both directions, because descending tests c > 0 instead of
// reversing the result. Sorting by name and then by paper therefore leaves the names ordered
// within each paper.
void LayoutsModel::Sort(int column, bool ascending) {
  std::stable_sort(rows_.begin(), rows_.end(), [&](const GxDbBlock* a, const GxDbBlock* b) {
    const int c = Compare(*a, *b, column);
    return ascending ? c < 0 : c > 0;
  });
}

int LayoutsModel::ObjectCount(const GxDbBlock& block) {
  int n = 0;
  for (CQvObject* o = block.Entities().Head(); o; o = o->Next())
    if (!static_cast<const GxDbEntity*>(o)->IsErased()) ++n;
  return n;
}

// Gives -1, 0 or 1 in ascending sense; an unknown column makes all rows equal.
int LayoutsModel::Compare(const GxDbBlock& a, const GxDbBlock& b, int column) const {
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (column) {
    // The shown block ranks 1 and the others 0, so ascending order puts it last.
    case kLoStatus: {
      const GxDbBlock* shown = window_.CurrentBlock();
      return order(&a == shown ? 1 : 0, &b == shown ? 1 : 0);
    }
    case kLoName: return order(CellText(a, kLoName), CellText(b, kLoName));
    // Sorted by paper id, not by the text in the cell; the orientation decides between equal ids.
    case kLoPaper: {
      const int c = order(a.page.paperId, b.page.paperId);
      return c != 0 ? c : order(a.page.landscape, b.page.landscape);
    }
    case kLoObjects: return order(ObjectCount(a), ObjectCount(b));
    default: return 0;
  }
}

std::u16string LayoutsModel::CellText(const GxDbBlock& block, int column) const {
  switch (column) {
    case kLoName: return block.BlockKind() == kBlockModel && block.page.layoutName.empty() ? u"Model"
                                                                                          : block.page.layoutName;
    case kLoPaper:
      return block.BlockKind() == kBlockLayout ? block.page.GetPaperText() : GetLangStr(u"DG_LO_NOPAPER");
    case kLoObjects: return IntText(ObjectCount(block));
    default: return {};
  }
}

bool LayoutsModel::Rename(GxDbBlock& block, std::u16string_view name) {
  return !Locked() && drawing_.Blocks().RenameLayout(&block, name);
}

// The refill puts the new layout into rows_ and brings the list back to tab order. Null under the
// edit lock.
GxDbBlock* LayoutsModel::NewLayout() {
  if (Locked()) return nullptr;
  GxDbBlock* added = drawing_.Blocks().AddPaperBlock(u"");
  Refill();
  return added;
}

// Acts as a toggle. The unmarking branch comes before the refusals, so a marked layout can be
// restored even if it holds objects. Under the edit lock the text is empty too, though nothing
// changed.
std::u16string LayoutsModel::Delete(GxDbBlock& block) {
  if (Locked()) return {};
  if (block.flags & kRecDeleted) {
    block.flags &= ~static_cast<std::uint32_t>(kRecDeleted);
    block.order = 0;
    return {};
  }
  // Model space and the shown layout stay, as the warning itself says.
  if (block.BlockKind() == kBlockModel || &block == window_.CurrentBlock() || ObjectCount(block) > 0)
    return GetLangStr(u"DG_LO_NODEL") + GetLangStr(u"DG_LO_NODEL3");
  block.flags |= kRecDeleted;
  block.order = 0;
  return {};
}

// The refusal text is set only for a marked layout; when SetBlock itself returns false, it is left
// as it was.
bool LayoutsModel::MakeCurrent(GxDbBlock& block, std::u16string& refusal) {
  if (block.flags & kRecDeleted) {
    refusal = GetLangStr(u"DG_LO_NOCUR");
    return false;
  }
  return window_.SetBlock(&block, true);
}

std::u16string LayoutsModel::CurrentLine() const {
  std::u16string line = GetLangStr(u"DG_LO_CURRENT");
  if (const GxDbBlock* b = window_.CurrentBlock()) line += u" : " + CellText(*b, kLoName);
  return line;
}

std::u16string LayoutsModel::Title() const {
  return GetLangStr(u"DG_LAYOUTS") + u"  (" + IntText(static_cast<long long>(rows_.size())) + u")";
}

// The view comes from whichever block is shown, model space included, but is written to paper
// layouts only.
void LayoutsModel::SynchronizeZoom() {
  const GxDbBlock* shown = window_.CurrentBlock();
  if (!shown || Locked()) return;
  for (GxDbBlock* b : rows_)
    if (b->BlockKind() == kBlockLayout) b->savedView = shown->savedView;
}

PageSetupModel::PageSetupModel(const GxPageSetup& page)
    : id_(page.paperId), width_(page.paperWidth), height_(page.paperHeight), album_(page.landscape != 0) {}

// Entries are table positions plus one, so the paper at index 4 is entry 5. An id missing from the
// table gives 0, the user-defined entry.
int PageSetupModel::Entry() const {
  if (id_ == GxPaperSize::kUnlimited) return 31;
  const auto table = PaperTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].id == id_) return static_cast<int>(i) + 1;
  return 0;
}

// The exchange must look at the old id_ before it is overwritten: A4 landscape, 210 x 297, becomes
// 297 x 210 once, and choosing entry 0 again leaves it so. Entries out of range change nothing.
void PageSetupModel::Choose(int entry) {
  const auto table = PaperTable();
  if (entry == 31) {
    id_ = GxPaperSize::kUnlimited;
  } else if (entry >= 1 && entry <= static_cast<int>(table.size())) {
    id_ = table[static_cast<std::size_t>(entry - 1)].id;
  } else if (entry == 0) {
    // Coming from a standard size in landscape: the fields show the sheet as it lies.
    if (id_ != GxPaperSize::kUserDefined && album_) std::swap(width_, height_);
    id_ = GxPaperSize::kUserDefined;
  }
}

// A user-defined sheet is stored with its shorter side as width, and the orientation is kept
// apart: 300 x 200 with Album becomes 200 x 300 and landscape 1. For other papers the typed sizes
// are ignored.
void PageSetupModel::Apply(GxPageSetup& page, double width, double height) const {
  GxPaperSize p = page.Paper();
  if (id_ == GxPaperSize::kUserDefined)
    p.Set(std::min(width, height), std::max(width, height));
  else
    p.SetStandard(id_);
  p.orientation = album_ ? 1 : 0;
  page.SetPaper(p);
}

}  // namespace gx::dlg
