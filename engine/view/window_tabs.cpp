/*
 * Fills a window's strip with tabs for its model space and layout blocks, and shows the block
 * whose tab is chosen. A tab's key is the block's id: RefreshTabs takes it from the block table,
 * and OnTabSelect finds the block by it again. CWndTabs forwards the strip's select and menu
 * callbacks to its owner window. CreateTabs has to run before tabs can be added or selected.
 */
#include "engine/view/window_tabs.h"

#include <QWidget>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/event.h"
#include "engine/database/db_helpers.h"
#include "engine/view/tab_strip_widget.h"
#include "engine/view/window.h"

bool CWndTabs::OnTabSelect(CQvBaseTab* tab) { return owner_->OnTabSelect(tab); }

void CWndTabs::OnTabMenu(CQvBaseTab* tab, int, int) { owner_->OnTabMenu(tab); }

namespace {

// Colours of the view's panes that the strip shares: text, current outline and
// current text.
constexpr GxRgb kPaneText = 0x000000;
constexpr GxRgb kPaneOutline = 0x282828;
constexpr GxRgb kPaneCurrentText = 0x000000;

bool IsLayoutTabBlock(const GxDbBlock& b) {
  return b.BlockKind() == gx::kBlockModel || b.BlockKind() == gx::kBlockLayout;
}

// A layout's block is stored under an internal "*Paper_Space..." name; the user
// knows it by its layout name.
std::u16string TabTitle(const GxDbBlock& b) {
  if (b.BlockKind() == gx::kBlockLayout && !b.page.layoutName.empty()) return b.page.layoutName;
  return b.GetDisplayName();
}

}  // namespace

void GxWindow::CreateTabs(QWidget* parent) {
  tabs_ = std::make_unique<CWndTabs>(this);
  tabs_->SetDefaultMetrics();
  tabs_->SetButtonTips(GetLangStr(u"LTT_SCROLLLEFT"), GetLangStr(u"LTT_SCROLLRIGHT"), GetLangStr(u"LTT_FCLOSE"));
  // Has to follow the creation of tabs_, since SetTabColors returns early without it.
  SetTabColors();
  tabStrip_ = new CQvTabsWidget(tabs_.get(), parent);
}

void GxWindow::SetTabColors() {
  if (!tabs_) return;
  tabs_->SetColor(0xFFFFFF, 0);
  tabs_->SetColor(0xE9F0F7, 1);
  tabs_->SetColor(0x282828, 2);
  tabs_->SetColor(kPaneText, 3);
  tabs_->SetColor(0xF0F0F0, 4);
  tabs_->SetColor(kPaneOutline, 5);
  tabs_->SetColor(kPaneCurrentText, 6);
}

bool GxWindow::RefreshTabs() {
  if (!tabs_ || !block_) return false;
  tabs_->RemoveAllTabs();
  // While a block is edited, or a block of another kind is shown, the strip stays empty, and this
  // still counts as success.
  if (IsEditingBlock() || !IsLayoutTabBlock(*block_)) {
    tabs_->Relayout();
    return true;
  }
  if (GxDrawing* d = block_->Drawing()) {
    for (auto* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      if (!IsLayoutTabBlock(*b) || (b->flags & 0x80000000u) != 0 || tabs_->FindTab(b->Id())) continue;
      tabs_->AddTab(b->Id(), TabTitle(*b), b->Description(), b);
    }
  }
  // Relayout is called here only when no tab could be selected, for example because the shown
  // block was skipped above.
  if (!SelectTabByKey(block_->Id())) tabs_->Relayout();
  return true;
}

bool GxWindow::SelectTabByKey(std::int64_t key) {
  if (!tabs_) return false;
  CQvBaseTab* t = tabs_->FindTab(key);
  return t && tabs_->SelectTabQuiet(t);
}

bool GxWindow::AddTab(std::int64_t key, std::u16string_view title, std::u16string_view tooltip, void* user) {
  if (!tabs_ || tabs_->FindTab(key)) return false;
  tabs_->AddTab(key, title, tooltip, user);
  tabs_->Relayout();
  return true;
}

void GxWindow::ClearTabs() {
  if (tabs_) tabs_->RemoveAllTabs();
}

bool GxWindow::OnTabSelect(CQvBaseTab* tab) {
  if (GxDrawing* d = GetDrawing()) {
    for (auto* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      if (b->Id() != tab->key) continue;
      // Choosing the tab of the block already shown returns false and changes nothing.
      return b != block_ && SetBlock(b, true);
    }
    return false;
  }
  // Without a drawing, keys are not looked up as block ids; the choice goes out as event 171 with
  // the low 32 bits of the key.
  GxEvent* ev = GetEventRec(171);
  if (!ev || !ev->Prepare(true)) return false;
  ev->window = this;
  ev->intValue = static_cast<std::int32_t>(tab->key & 0xFFFFFFFF);
  return ev->Raise() != 0;
}

bool GxWindow::OnTabMenu(CQvBaseTab*) {
  if (!block_) return false;
  ExecCommand(516);
  // Rebuilds the tabs because the command may have changed the blocks.
  RefreshTabs();
  return false;
}
