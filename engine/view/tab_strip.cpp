/*
 * Keeps a strip's tabs in order and decides which one is current, where each lies and what mouse
 * and timer input does to them, without touching a window. AddTab only measures and appends; a new
 * tab has no position until Relayout, which SelectTab and CloseTab run themselves. MouseMove has
 * to come before a press, because LeftPress and RightPress go by the hovered button it recorded.
 * The owner may change the list while it is asked, so SelectTab and CloseTab compare the removal
 * count around the question.
 */
#include "engine/view/tab_strip.h"

#include <algorithm>

CQvBaseTab::CQvBaseTab(std::int64_t k, std::u16string_view title, std::u16string_view tooltip, void* u)
    : key(k), user(u) {
  SetTexts(title, tooltip);
}

void CQvBaseTab::SetTexts(std::u16string_view title, std::u16string_view tooltip) {
  if (!title.empty()) title_ = std::u16string(title.substr(0, kMaxTitle));
  if (!tooltip.empty()) tooltip_ = std::u16string(tooltip.substr(0, kMaxTooltip));
  // Zero means not measured: MeasureTab and then Relayout must run before the new title gets its
  // room.
  normalWidth = boldWidth = 0;
}

CQvCtrlTabs::CQvCtrlTabs() {
  // Without a window font, a title is measured at an average glyph width.
  measure_ = [this](std::u16string_view text, bool bold) {
    // At the default font height of 13 this gives 7 pixels a character, 8 in bold; other heights
    // scale it, rounded down.
    return static_cast<int>(text.size()) * (fontHeight * (bold ? 8 : 7) / 13);
  };
}

CQvCtrlTabs::~CQvCtrlTabs() = default;

void CQvCtrlTabs::SetDefaultMetrics() {
  topMargin = 5;
  tabHeight = 17;
  activeExtra = 3;
  bottomMargin = 3;
  textOffset = 1;
  activeTextOffset = 3;
  fontHeight = 13;
}

void CQvCtrlTabs::SetButtonTips(std::u16string_view left, std::u16string_view right, std::u16string_view close) {
  const std::u16string_view tips[3] = {left, right, close};
  for (int i = 0; i < 3; ++i) buttonTips_[i] = std::u16string(tips[i].substr(0, 31));
}

bool CQvCtrlTabs::SetColor(GxRgb color, int index) {
  if (index < 0 || index >= kColorCount) return false;
  colors_[index] = color;
  return true;
}

void CQvCtrlTabs::Move(int width) {
  width_ = width;
  visible_ = width - 50;
  // With the layout metrics the height is 28, so y is (28 - 5 - 15) / 2 = 4, plus 5 when the
  // margin is on top. Metrics changed later reach the buttons only at the next Move.
  int y = (Height() - topMargin - 15) / 2;
  if (orientation == 0) y += topMargin;
  buttons_[kLeftButton] = {width - 46, y};
  buttons_[kRightButton] = {width - 33, y};
  buttons_[kCloseButton] = {width - 18, y};
  Invalidate();
}

void CQvCtrlTabs::MeasureTab(CQvBaseTab& tab) const {
  if (tab.GetTitle().empty()) {
    tab.normalWidth = tab.boldWidth = 0;
    return;
  }
  const std::u16string shown = tab.ShownTitle();
  tab.normalWidth = measure_(shown, false) + fontHeight * 10 / 8;
  tab.boldWidth = measure_(shown, true) + fontHeight * 10 / 7 + activeExtra;
}

CQvBaseTab* CQvCtrlTabs::AddTab(std::int64_t key, std::u16string_view title, std::u16string_view tooltip,
                                void* user) {
  // Duplicate keys are not refused; FindTab gives the first match. The returned pointer survives
  // growth of the vector, since each tab is its own heap object.
  tabs_.push_back(std::make_unique<CQvBaseTab>(key, title, tooltip, user));
  MeasureTab(*tabs_.back());
  return tabs_.back().get();
}

CQvBaseTab* CQvCtrlTabs::FindTab(std::int64_t key) const {
  for (const auto& t : tabs_)
    if (t->key == key) return t.get();
  return nullptr;
}

bool CQvCtrlTabs::InList(const CQvBaseTab* tab) const {
  return tab && std::any_of(tabs_.begin(), tabs_.end(), [tab](const auto& t) { return t.get() == tab; });
}

int CQvCtrlTabs::CurrentIndex() const {
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].get() == current_) return static_cast<int>(i);
  return -1;
}

bool CQvCtrlTabs::SelectTab(CQvBaseTab* tab, bool ask) {
  if (!InList(tab)) return false;
  const std::uint64_t removals = removals_;
  if (ask && !OnTabSelect(tab)) return false;
  // The owner may have rebuilt the tabs while it answered.
  if (removals_ != removals || !InList(tab)) return false;
  current_ = tab;
  Relayout();
  return true;
}

bool CQvCtrlTabs::CloseTab(CQvBaseTab* tab) {
  if (!tab) tab = current_;
  if (!InList(tab)) return false;
  // Searched again right before each erase, since tabs the owner added while asked may have
  // invalidated an earlier iterator.
  auto at = [this](const CQvBaseTab* t) {
    return std::find_if(tabs_.begin(), tabs_.end(), [t](const auto& p) { return p.get() == t; });
  };
  const std::uint64_t removals = removals_;
  if (tab != current_) {
    if (!CanCloseTab(tab)) return false;
    if (removals_ != removals || !InList(tab)) return false;
    tabs_.erase(at(tab));
    ++removals_;
    Relayout();
    return true;
  }
  auto it = at(tab);
  // The neighbour is picked before the owner is asked: the right one, or the left one when the tab
  // is last. The pointer still holds afterwards, because an unchanged removal count means that no
  // tab was destroyed.
  CQvBaseTab* next = nullptr;
  if (it + 1 != tabs_.end()) next = (it + 1)->get();
  else if (it != tabs_.begin()) next = (it - 1)->get();
  if (!CanCloseTab(tab)) return false;
  if (removals_ != removals || !InList(tab)) return false;
  tabs_.erase(at(tab));
  ++removals_;
  current_ = nullptr;
  hoveredIndex_ = -1;
  // The owner may refuse the neighbour as well; the tab stays closed and the strip is left without
  // a current one.
  if (next && SelectTab(next, true)) return true;
  Relayout();
  return true;
}

void CQvCtrlTabs::RemoveAllTabs() {
  for (const auto& t : tabs_) OnTabRemoved(t.get());
  if (!tabs_.empty()) ++removals_;
  tabs_.clear();
  current_ = nullptr;
  hoveredIndex_ = -1;
  Invalidate();
}

void CQvCtrlTabs::Relayout() {
  int x = 0;
  for (const auto& t : tabs_) {
    t->left = x;
    t->right = x + (t.get() == current_ ? t->boldWidth : t->normalWidth);
    x = t->right;
  }
  total_ = x;
  // Until Move has given a positive visible width nothing scrolls. Otherwise 15 pixels stay free
  // right of the current tab and 13 left of it: with 200 visible and a right edge at 300, the
  // offset becomes 300 - 200 + 15 = 115.
  if (visible_ > 0 && current_) {
    if (current_->right - offset_ > visible_ - 15) offset_ = current_->right - visible_ + 15;
    else if (current_->left - offset_ < 13) offset_ = current_->left - 13;
  }
  Invalidate();
}

CQvBaseTab* CQvCtrlTabs::TabAt(int x) const {
  if (x >= visible_) return nullptr;
  // Both edges are excluded, so the pixel where two tabs meet hits neither.
  for (const auto& t : tabs_)
    if (t->left - offset_ < x && x < t->right - offset_) return t.get();
  return nullptr;
}

bool CQvCtrlTabs::InBox(int button, int x, int y) const {
  const GxPixel b = buttons_[button];
  return x >= b.x && x < b.x + kButtonWidth && y >= b.y && y < b.y + kButtonHeight;
}

bool CQvCtrlTabs::MouseMove(int x, int y) {
  bool repaint = false;
  int hovered = -1;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    CQvBaseTab* t = tabs_[i].get();
    const bool was = t->hover;
    t->hover = x < visible_ && t->left - offset_ < x && x < t->right - offset_;
    if (t->hover) {
      hovered = static_cast<int>(i);
      tooltip_ = t->GetTooltip();
    }
    repaint = repaint || was != t->hover;
  }
  hoveredIndex_ = hovered;
  int button = kNoButton;
  const bool scrolls = CanScrollLeft() || CanScrollRight();
  if (scrolls && InBox(kLeftButton, x, y)) button = kLeftButton;
  else if (scrolls && InBox(kRightButton, x, y)) button = kRightButton;
  else if (closeButtonShown && InBox(kCloseButton, x, y)) button = kCloseButton;
  if (button != hoveredButton_) {
    hoveredButton_ = button;
    if (button == kNoButton) pressed_ = false;
    else tooltip_ = buttonTips_[button];
    repaint = true;
  }
  if (repaint) Invalidate();
  return repaint;
}

void CQvCtrlTabs::MouseLeave() {
  for (const auto& t : tabs_) t->hover = false;
  hoveredIndex_ = -1;
  hoveredButton_ = kNoButton;
  pressed_ = false;
  Invalidate();
}

int CQvCtrlTabs::LeftPress(int x, int y) {
  (void)y;
  if (hoveredButton_ != kNoButton) {
    pressed_ = true;
    Invalidate();
    if (hoveredButton_ == kLeftButton) return CanScrollLeft() ? kTimerLeft : 0;
    if (hoveredButton_ == kRightButton) return CanScrollRight() ? kTimerRight : 0;
    // True from the owner means it dealt with the button itself. Otherwise CloseTab asks its own
    // question, and does nothing when no tab is current.
    if (!OnCloseButton(current_)) CloseTab(current_);
    return 0;
  }
  CQvBaseTab* t = TabAt(x);
  if (t && t != current_) SelectTab(t, true);
  return 0;
}

void CQvCtrlTabs::LeftRelease() {
  if (pressed_) Invalidate();
  pressed_ = false;
  repeatStep_ = 1;
}

bool CQvCtrlTabs::TimerTick(int timer) {
  if (timer == kTimerLeft) {
    if (!CanScrollLeft()) return false;
    offset_ = std::max(offset_ - repeatStep_, kMinOffset);
  } else if (timer == kTimerRight) {
    if (!CanScrollRight()) return false;
    offset_ += repeatStep_;
  } else {
    return false;
  }
  // Steps grow 1, 2, 3 up to 50 until LeftRelease resets them. Leftward the offset is clamped,
  // while the last step right may pass the end by up to 49 pixels.
  repeatStep_ = std::min(repeatStep_ + 1, kMaxRepeatStep);
  Invalidate();
  return true;
}

void CQvCtrlTabs::RightPress(int x, int y) {
  (void)y;
  if (hoveredButton_ != kNoButton || x >= visible_) return;
  CQvBaseTab* t = TabAt(x);
  if (!t) return;
  // A refused selection also cancels the menu, which opens for the current tab on release.
  if (t != current_ && !SelectTab(t, true)) return;
  rightClicked_ = true;
}

void CQvCtrlTabs::RightRelease(int screenX, int screenY) {
  if (!rightClicked_) return;
  rightClicked_ = false;
  if (current_) OnTabMenu(current_, screenX, screenY);
}

GxRgb CQvCtrlTabs::HoverFace(GxRgb face) {
  int r = RgbRed(face), g = RgbGreen(face), b = RgbBlue(face);
  // From these limits on, raising would pass 255 in all three bytes (245 + 11, 244 + 12 and 243 +
  // 13 are each 256) and the hover would end in plain white, so the face is darkened.
  if (r >= 245 && g > 243 && b > 242) return MakeRgb(r - 11, g - 12, b - 13);
  return MakeRgb(std::min(r + 11, 255), std::min(g + 12, 255), std::min(b + 13, 255));
}
