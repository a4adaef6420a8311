#pragma once
// TRIM and EXTEND: pick the cutting or boundary edges, then the curves to cut
// back to them or to lengthen up to them (Shift swaps the two). SPLIT cuts every
// selected curve into a typed number of equal parts.

#include "engine/view/view_command.h"

class GxDbBlock;

/// TRIM and EXTEND are one design; `extends` chooses what a plain pick does.
class GxCutCommand : public CBaseCmd {
 public:
  GxCutCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window, bool extends);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  bool extends_;
  GxDbBlock* block_ = nullptr;
  std::uint8_t savedGrips_ = 0;
  bool gripsSaved_ = false;
};

class CCmd_TRIM : public GxCutCommand {
 public:
  static constexpr int kId = 321;
  explicit CCmd_TRIM(GxWindow* window) : GxCutCommand(kId, u"TRIM", u"CMD_TRIM", window, false) {}
};

class CCmd_EXTEND : public GxCutCommand {
 public:
  static constexpr int kId = 322;
  explicit CCmd_EXTEND(GxWindow* window) : GxCutCommand(kId, u"EXTEND", u"CMD_EXTEND", window, true) {}
};

class CCmd_SPLIT : public CBaseCmd {
 public:
  static constexpr int kId = 313;
  static constexpr int kMinParts = 2;
  static constexpr int kMaxParts = 1000;

  explicit CCmd_SPLIT(GxWindow* window) : CBaseCmd(kId, u"SPLIT", u"CMD_SPLIT", window) {}
  /// Does the whole work and ends at once (always false).
  bool Start(int mode) override;
  int Parts() const { return parts_; }

 private:
  int parts_ = 3;
};
