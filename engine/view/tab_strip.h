#pragma once
// A self-drawn strip of tabs with a scroll offset, two auto-repeat scroll
// buttons and an optional close button. The rules live here without any window
// so they can be driven directly; tab_strip_widget.h paints them and feeds the
// mouse. An owner class decides what selecting, closing and right-clicking mean.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/view/pixel_types.h"

class CQvBaseTab {
 public:
  static constexpr std::size_t kMaxTitle = 64;
  static constexpr std::size_t kMaxTooltip = 256;

  CQvBaseTab(std::int64_t key, std::u16string_view title, std::u16string_view tooltip, void* user);

  /// Takes the texts (cut to 64 and 256 characters); a missing or empty text keeps
  /// the old one. The measured widths are reset.
  void SetTexts(std::u16string_view title, std::u16string_view tooltip);
  const std::u16string& GetTitle() const { return title_; }
  const std::u16string& GetTooltip() const { return tooltip_; }
  /// The title as drawn and measured: a "*" follows it while modified.
  std::u16string ShownTitle() const { return modified ? title_ + u"*" : title_; }

  std::int64_t key = 0;
  int normalWidth = 0;
  int boldWidth = 0;
  int left = 0;
  int right = 0;
  bool modified = false;
  bool hover = false;
  void* user = nullptr;

 private:
  std::u16string title_;
  std::u16string tooltip_;
};

class CQvCtrlTabs {
 public:
  enum Button { kNoButton = -1, kLeftButton = 0, kRightButton = 1, kCloseButton = 2 };
  static constexpr int kTimerLeft = 101;
  static constexpr int kTimerRight = 102;
  static constexpr int kMinOffset = -13;
  static constexpr int kMaxRepeatStep = 50;
  static constexpr int kButtonWidth = 13;
  static constexpr int kButtonHeight = 14;
  static constexpr int kColorCount = 7;

  /// Text width in pixels of a title in the strip's font (normal or bold).
  using Measurer = std::function<int(std::u16string_view text, bool bold)>;

  CQvCtrlTabs();
  virtual ~CQvCtrlTabs();
  CQvCtrlTabs(const CQvCtrlTabs&) = delete;
  CQvCtrlTabs& operator=(const CQvCtrlTabs&) = delete;

  // What the owner decides, in slot order.
  virtual void OnTabRemoved(CQvBaseTab* tab) = 0;
  virtual bool CanCloseTab(CQvBaseTab* tab) = 0;
  virtual bool OnTabSelect(CQvBaseTab* tab) = 0;
  virtual bool OnCloseButton(CQvBaseTab* current) = 0;
  virtual void OnTabMenu(CQvBaseTab* tab, int screenX, int screenY) = 0;
  virtual void OnCommand(int id) = 0;

  /// Margins and sizes of the layout tabs: 5, 17, 3, 3, 1, 3, 13.
  void SetDefaultMetrics();
  void SetButtonTips(std::u16string_view left, std::u16string_view right, std::u16string_view close);
  /// Colour slot 0..6; other indexes change nothing and give false.
  bool SetColor(GxRgb color, int index);
  GxRgb Color(int index) const { return index >= 0 && index < kColorCount ? colors_[index] : 0; }

  /// Height of the strip window.
  int Height() const { return topMargin + tabHeight + activeExtra + bottomMargin; }
  /// New window width: the visible width and the button boxes follow it.
  void Move(int width);

  CQvBaseTab* AddTab(std::int64_t key, std::u16string_view title, std::u16string_view tooltip, void* user);
  CQvBaseTab* FindTab(std::int64_t key) const;
  /// Makes a tab of the list current; with `ask`, the owner may refuse.
  bool SelectTab(CQvBaseTab* tab, bool ask);
  bool SelectTabQuiet(CQvBaseTab* tab) { return SelectTab(tab, false); }
  /// Closes `tab` (the current tab when none) when the owner agrees.
  bool CloseTab(CQvBaseTab* tab = nullptr);
  void RemoveAllTabs();
  /// Recomputes the positions and scrolls the current tab into view.
  void Relayout();
  /// Measures a tab with the installed measurer.
  void MeasureTab(CQvBaseTab& tab) const;
  void SetMeasurer(Measurer m) { measure_ = std::move(m); }
  /// Called whenever the strip must be painted again.
  void SetInvalidator(std::function<void()> f) { invalidate_ = std::move(f); }

  const std::vector<std::unique_ptr<CQvBaseTab>>& Tabs() const { return tabs_; }
  CQvBaseTab* CurrentTab() const { return current_; }
  int CurrentIndex() const;
  int ScrollOffset() const { return offset_; }
  int TotalWidth() const { return total_; }
  int Width() const { return width_; }
  int VisibleWidth() const { return visible_; }
  bool CanScrollLeft() const { return offset_ >= kMinOffset + 1; }
  bool CanScrollRight() const { return total_ - offset_ > visible_; }
  /// Top-left corner of a button box.
  GxPixel ButtonBox(int button) const { return buttons_[button]; }
  int HoveredButton() const { return hoveredButton_; }
  bool PressedButton() const { return pressed_; }
  int RepeatStep() const { return repeatStep_; }
  /// The tab under strip x (before scrolling is undone), or none.
  CQvBaseTab* TabAt(int x) const;
  const std::u16string& TooltipText() const { return tooltip_; }
  const std::u16string& ButtonTip(int button) const { return buttonTips_[button]; }

  // Mouse and timers; each returns what the widget must do next.
  /// True when the strip needs painting.
  bool MouseMove(int x, int y);
  void MouseLeave();
  /// The timer to start (kTimerLeft, kTimerRight) or 0.
  int LeftPress(int x, int y);
  void LeftRelease();
  void RightPress(int x, int y);
  void RightRelease(int screenX, int screenY);
  /// One tick of a scroll timer: scrolls by the step and speeds up; false when
  /// the strip cannot scroll that way any more.
  bool TimerTick(int timer);

  /// The face of a hovered tab: each byte raised by 11, 12, 13 (or lowered when
  /// the face is already nearly white).
  static GxRgb HoverFace(GxRgb face);

  // Metrics (defaults of the bare control).
  bool frame = true;
  bool topFrame = true;
  int topMargin = 0;
  int tabHeight = 17;
  int activeExtra = 3;
  int bottomMargin = 3;
  int textOffset = 1;
  int activeTextOffset = 3;
  int fontHeight = 13;
  std::u16string faceName = u"Tahoma";
  int orientation = 0;
  bool closeButtonShown = false;

 private:
  void Invalidate() const {
    if (invalidate_) invalidate_();
  }
  bool InList(const CQvBaseTab* tab) const;
  bool InBox(int button, int x, int y) const;

  std::vector<std::unique_ptr<CQvBaseTab>> tabs_;
  CQvBaseTab* current_ = nullptr;
  // Counts removals: a tab the owner removed while it was asked may have been
  // replaced by a new one at the same address, so its pointer proves nothing then.
  std::uint64_t removals_ = 0;
  int width_ = 0;
  int visible_ = -50;
  int offset_ = kMinOffset;
  int total_ = 0;
  int hoveredIndex_ = -1;
  int hoveredButton_ = kNoButton;
  bool pressed_ = false;
  int repeatStep_ = 1;
  bool rightClicked_ = false;
  GxPixel buttons_[3] = {};
  std::u16string buttonTips_[3] = {u"Scroll left", u"Scroll right", u"Close"};
  std::u16string tooltip_;
  GxRgb colors_[kColorCount] = {0xFFFFFF, 0xD3F1F5, 0x000000, 0x000000, 0xC8C8C8, 0x000000, 0x000000};
  Measurer measure_;
  std::function<void()> invalidate_;
};
