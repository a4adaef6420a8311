#pragma once
// The layout tab strip of a view window: one tab per model space and paper
// layout, choosing a tab shows that layout.

#include "engine/view/tab_strip.h"

class GxWindow;

class CWndTabs : public CQvCtrlTabs {
 public:
  explicit CWndTabs(GxWindow* owner) : owner_(owner) { frame = false; }

  void OnTabRemoved(CQvBaseTab*) override {}
  bool CanCloseTab(CQvBaseTab*) override { return false; }
  bool OnTabSelect(CQvBaseTab* tab) override;
  bool OnCloseButton(CQvBaseTab*) override { return false; }
  void OnTabMenu(CQvBaseTab* tab, int screenX, int screenY) override;
  void OnCommand(int) override {}

 private:
  GxWindow* owner_;
};
