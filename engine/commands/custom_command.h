#pragma once
// A command the host defines (ids above 30000): every step goes to the host's
// procedure of event 155 with a step code; the host keeps its own values in the
// command's user fields.

#include <array>
#include <string>

#include "engine/view/view_command.h"

class CCmd_CUSTOM : public CBaseCmd {
 public:
  static constexpr int kFirstHostId = 30001;
  static constexpr std::size_t kMaxText = 1023;

  CCmd_CUSTOM(int id, std::u16string_view titleKey, GxWindow* window);
  ~CCmd_CUSTOM() override;

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnLButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;

  /// The host's text, at most 1023 characters.
  void SetText(std::u16string_view text) { text_.assign(text.substr(0, kMaxText)); }
  const std::u16string& Text() const { return text_; }

  int startMode = 0;
  std::array<std::int32_t, 10> userInts{};
  std::array<double, 10> userDoubles{};
  std::array<void*, 10> userHandles{};

 private:
  std::u16string text_;
};
