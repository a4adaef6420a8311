#pragma once
// The seven mouse commands that edit the engine's one triangulated surface: add,
// edit and delete points, delete triangles, swap a diagonal, draw the boundary
// through points and edit it by dragging. None of them records undo steps.

#include <vector>

#include "engine/tin/tin_model.h"
#include "engine/view/view_command.h"

/// The point editor the edit-point command opens at a pick (screen pixels); true
/// when the point's coordinates were replaced. The engine dialogs install it;
/// without one the edit is refused.
using TinPointEditor = bool (*)(GxWindow& window, int screenX, int screenY, gx::tin::CTinPoint& point);
void SetTinPointEditor(TinPointEditor editor);

/// Common ground: the surface, the start check and the pick tolerance.
class CTinCmd : public CBaseCmd {
 public:
  CTinCmd(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window);
  gx::tin::CTinModel& Model() const { return gx::tin::TheTinModel(); }

 protected:
  /// Shows the refusal of a start (engine caption) and answers false.
  bool Refuse(std::u16string_view key);
  /// Sets state 1 and the prompt of the title; true.
  bool Begin();
  /// Ends at once: the right button of the commands without a menu.
  void Leave();
  /// The pick box's half side in drawing units.
  double Tolerance() const;
  gx::tin::CTinPoint* picked_ = nullptr;
};

class CCmd_TIN_ADDPT : public CTinCmd {
 public:
  explicit CCmd_TIN_ADDPT(GxWindow* window) : CTinCmd(257, u"TINPT", u"CMD_TIN_ADDPT", window) {}
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
};

class CCmd_TIN_EDITPT : public CTinCmd {
 public:
  explicit CCmd_TIN_EDITPT(GxWindow* window) : CTinCmd(259, u"TINEDITPT", u"CMD_TIN_EDITPT", window) {}
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;

 protected:
  CCmd_TIN_EDITPT(GxWindow* window, int id, std::u16string keyword, std::u16string titleKey)
      : CTinCmd(id, std::move(keyword), std::move(titleKey), window) {}
};

class CCmd_TIN_DELPT : public CCmd_TIN_EDITPT {
 public:
  explicit CCmd_TIN_DELPT(GxWindow* window) : CCmd_TIN_EDITPT(window, 260, u"TINDELPT", u"CMD_TIN_DELPT") {}
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
};

class CCmd_TIN_DELTR : public CTinCmd {
 public:
  explicit CCmd_TIN_DELTR(GxWindow* window) : CTinCmd(263, u"TINDELTR", u"CMD_TIN_DELTR", window) {}
  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
};

class CCmd_TIN_SWAPTR : public CTinCmd {
 public:
  explicit CCmd_TIN_SWAPTR(GxWindow* window) : CTinCmd(264, u"TINSWAPTR", u"CMD_TIN_SWAPTR", window) {}
  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
};

class CCmd_TIN_BND : public CTinCmd {
 public:
  explicit CCmd_TIN_BND(GxWindow* window) : CTinCmd(266, u"TINBND", u"CMD_TIN_BND", window) {}
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;
  const std::vector<gx::tin::TinOutlineVertex>& Outline() const { return outline_; }

 private:
  /// False when the edge from the last vertex to P folds back or crosses the outline.
  bool Accepts(const CGePoint& p) const;
  std::vector<gx::tin::TinOutlineVertex> outline_;
};

class CCmd_TIN_BNDEDIT : public CTinCmd {
 public:
  explicit CCmd_TIN_BNDEDIT(GxWindow* window) : CTinCmd(267, u"TINBNDED", u"CMD_TIN_BNDEDIT", window) {}
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnLButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;
  int Mode() const { return mode_; }

 private:
  void Rebuild();
  void Dropped();
  std::vector<gx::tin::TinOutlineVertex> outline_;
  int selected_ = -1;      // outline vertex held
  int segment_ = -1;       // outline segment from this vertex to the next
  int mode_ = 0;           // 0 nothing held, 1 moving a vertex, 2 inserting into a segment
};

/// Registers the seven commands with the window command table.
void RegisterTinEditCommands();
