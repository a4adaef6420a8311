#pragma once
// The commands a view window owns: one-shot commands registered by id and
// keyword, and one object of each interactive command class. The command
// classes themselves belong to the command subsystem, which registers a maker
// for each; the window only keeps the list and finishes the running command.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/view/pixel_types.h"
#include "shared/geometry/ge_point.h"

class GxPaintDevice;
class GxWindow;

class GxViewCommand {
 public:
  GxViewCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner);
  virtual ~GxViewCommand() = default;
  GxViewCommand(const GxViewCommand&) = delete;
  GxViewCommand& operator=(const GxViewCommand&) = delete;

  int Id() const { return id_; }
  const std::u16string& Keyword() const { return keyword_; }
  const std::u16string& TitleKey() const { return titleKey_; }
  GxWindow* Owner() const { return owner_; }
  virtual bool IsOneShot() const { return false; }
  /// The command's end step; `selectionAllowed` is what the window goes back to.
  virtual void Finish(int selectionAllowed) { (void)selectionAllowed; }

  // ---- Steps the window calls while the command runs --------------------------
  /// Start with the dispatcher's argument; false when the command is done at once
  /// (it then does not become the running command).
  virtual bool Start(int argument) {
    (void)argument;
    return true;
  }
  /// A line typed for the command (a value, a point or a keyword).
  virtual void OnText(std::u16string_view text) { (void)text; }
  virtual void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) {
    (void)point, (void)pixel, (void)shift, (void)ctrl;
  }
  virtual void OnLButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) {
    (void)point, (void)pixel, (void)shift, (void)ctrl;
  }
  virtual void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) {
    (void)point, (void)pixel, (void)shift, (void)ctrl;
  }
  virtual void OnRButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) {
    (void)point, (void)pixel, (void)shift, (void)ctrl;
  }
  /// The rubber band at the cursor, drawn on the cursor picture of a mouse move.
  virtual void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                           GxRgb color) {
    (void)dc, (void)point, (void)pixel, (void)shift, (void)ctrl, (void)color;
  }
  /// What the command keeps on the finished picture.
  virtual void Paint(GxPaintDevice& dc, GxRgb color) { (void)dc, (void)color; }
  /// True when the command snapped the point itself (the window's snap chain is
  /// then skipped).
  virtual bool Snap(const CGePoint& in, CGePoint& out, bool click) {
    (void)in, (void)out, (void)click;
    return false;
  }
  /// Points the command has collected so far (Enter ends a polyline from two on).
  virtual int VertexCount() const { return 0; }
  /// The window's snap chain (object snap, tracking, ortho) serves this command.
  bool acceptsSnap = false;

  /// Set while the window runs the Finish step (a command must not restart then).
  bool finishing = false;

 private:
  int id_;
  std::u16string keyword_;
  std::u16string titleKey_;
  GxWindow* owner_;
};

/// A command that does its work in one step (`GxWindow::RunCmd1` of the command subsystem).
class GxOneShotCommand : public GxViewCommand {
 public:
  using GxViewCommand::GxViewCommand;
  bool IsOneShot() const override { return true; }
  /// The body; false when the command has none here (the window's own bodies are
  /// tried first).
  virtual bool Run(int argument) {
    (void)argument;
    return false;
  }
};

/// The window's commands in registration order; ids are unique.
class GxCommandList {
 public:
  /// Appends the command; false (and the command dropped) when its id is listed.
  bool Add(std::unique_ptr<GxViewCommand> command);
  GxViewCommand* Find(int id) const;
  /// The first command from the head whose keyword matches (ASCII case-insensitive).
  GxViewCommand* FindKeyword(std::u16string_view keyword) const;
  std::size_t Size() const { return commands_.size(); }
  GxViewCommand* At(std::size_t i) const { return commands_[i].get(); }
  void Clear() { commands_.clear(); }

 private:
  std::vector<std::unique_ptr<GxViewCommand>> commands_;
};

/// Maker of one interactive command object for a window.
using GxCommandMaker = std::unique_ptr<GxViewCommand> (*)(GxWindow* owner);
/// Adds a command class to those every new window gets (in call order); a maker
/// already registered is not added twice.
void RegisterCommandClass(GxCommandMaker maker);
/// Forgets all registered command classes (tests).
void ClearCommandClasses();

/// Fills a new window's list: the built-in one-shot commands, then one object of
/// each registered command class.
void FillCommandList(GxWindow* owner, GxCommandList& list);
