#pragma once
// The commands a view window owns: one-shot commands registered by id and
// keyword, and one object of each interactive command class. The command
// classes themselves belong to the command subsystem, which registers a maker
// for each; the window keeps the list, starts commands, routes its input to the
// running one and ends it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/view/pixel_types.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_object.h"

class GxDbEntity;
class GxPaintDevice;
class GxWindow;

/// The base of every command of a window. A command is a list object with the
/// command signature, registered as a live command so that hosts may hold its
/// handle. The window calls its ten steps; a step a command has no use for keeps
/// the empty body here (Snap declines).
class GxViewCommand : public CQvObject {
 public:
  static constexpr std::int16_t kSignature = -14413;

  GxViewCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner);
  ~GxViewCommand() override;
  GxViewCommand(const GxViewCommand&) = delete;
  GxViewCommand& operator=(const GxViewCommand&) = delete;

  int Id() const { return id_; }
  const std::u16string& Keyword() const { return keyword_; }
  const std::u16string& TitleKey() const { return titleKey_; }
  void SetKeyword(std::u16string_view keyword) { keyword_ = keyword; }
  void SetTitleKey(std::u16string_view key) { titleKey_ = key; }
  GxWindow* Owner() const { return owner_; }
  /// The command signature holds (every exported command function checks it).
  bool IsValid() const { return signature == kSignature; }
  virtual bool IsOneShot() const { return false; }
  /// Starting the command puts its id into the window's recent-command list.
  bool IsRecordable() const { return !titleKey_.empty() && recordable && !notRecorded; }

  // ---- Steps the window calls while the command runs --------------------------
  /// Start with the caller's mode (0 from the command line); false when the
  /// command is over at once (the window still calls Finish once).
  virtual bool Start(int mode) {
    (void)mode;
    return true;
  }
  /// The end step, called once for every run (also after a Start that gave up).
  /// The `finishing` field tells a cancel (set) from the command's own exit.
  virtual void Finish(int code, int mode) { (void)code, (void)mode; }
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
  /// The rubber band at the cursor, drawn on the cursor picture of a mouse move
  /// (it vanishes with the next move).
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
  /// The Enter key of a polyline command; true when the command took it (the
  /// window then leaves the run going), false for the window's own rule.
  virtual bool OnEnter() { return false; }

  // ---- Shared operations ------------------------------------------------------
  /// Asks the window to leave the command's input loop after the current message.
  void Exit();
  bool ExitRequested() const { return exit_; }
  void ClearExit() { exit_ = false; }
  /// A typed point taken like a click there (no Shift, no Ctrl).
  void ClickAt(const CGePoint& point);
  /// A box over the view captioned with the command's title; the button id.
  int MsgBox(std::u16string_view key, unsigned type);
  /// The title key, or its text.
  std::u16string GetTitle(bool raw) const;
  /// The key's text, with "%s" replaced by the argument when one is given, into
  /// the command window history.
  void PrintMessage(std::u16string_view key, std::u16string_view argument = {}, bool hasArgument = false);
  /// The command draws its own cursor: the window's cross-hair goes (its flag is
  /// kept) and comes back with ShowCrosshair.
  void HideCrosshair();
  void ShowCrosshair();
  bool CrosshairHidden() const { return crosshairHidden_; }
  /// Drawing commands ask this first: false when the current layer is off and
  /// the user answered No.
  bool CheckActiveLayer();
  /// Draws one entity (normally the command's temporary one) on the device.
  void DrawEntity(GxPaintDevice& dc, GxDbEntity* entity);
  /// How DrawSelTransformed places the selection's outlines.
  enum class SelTransform { kMove = 1, kRotate = 2, kScale = 3, kMirror = 4 };
  /// Draws the outlines of the selected entities as the transform would place
  /// them, without touching the entities: move by b - a, rotate about a by
  /// `value`, scale about a by `value`, mirror about the line a-b.
  void DrawSelTransformed(GxPaintDevice& dc, SelTransform kind, const CGePoint& a, const CGePoint& b, double value);

  /// The command's own state number (1 waiting for the first point; 0 not started).
  int step = 0;
  /// Never put into the recent-command list.
  bool notRecorded = false;
  bool recordable = true;
  /// The window's snap chain (object snap, tracking, ortho) serves this command.
  bool acceptsSnap = true;
  /// Set while the window runs Finish to end the command from outside (cancel,
  /// Escape, another command); clear when Finish follows the command's own exit.
  bool finishing = false;
  /// The code of the last cancel: 1 for Escape, else 0.
  int finishCode = 0;
  /// Result of the last run of a one-shot command.
  bool oneShotResult = false;
  /// The parameter of the latest start (0 from the command line).
  int startMode = 0;
  /// Values a host keeps on the command between its steps (command properties
  /// 2010-2039): zero at creation and left alone by the command itself.
  std::array<std::int32_t, 10> userInts{};
  std::array<double, 10> userDoubles{};
  std::array<void*, 10> userHandles{};
  static constexpr std::size_t kMaxHostText = 1023;
  /// The host's text (property 2040), at most 1023 characters.
  void SetHostText(std::u16string_view text) { hostText_.assign(text.substr(0, kMaxHostText)); }
  const std::u16string& HostText() const { return hostText_; }

 private:
  int id_;
  std::u16string keyword_;
  std::u16string titleKey_;
  GxWindow* owner_;
  bool exit_ = false;
  bool savedCrosshair_ = false;
  bool crosshairHidden_ = false;
  std::u16string hostText_;
};

/// The interactive command base under the name the command classes use.
using CBaseCmd = GxViewCommand;

/// A command that does its work in one step (`GxWindow::RunCmd1`).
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
  /// A one-shot command with a body: replaces the body-less entry of its id in
  /// place (appended when the id is not listed); false, dropped, when another
  /// command holds the id.
  bool ReplaceBodyless(std::unique_ptr<GxViewCommand> command);
  GxViewCommand* Find(int id) const;
  /// The first command from the head whose keyword matches (ASCII case-insensitive).
  GxViewCommand* FindKeyword(std::u16string_view keyword) const;
  std::size_t Size() const { return commands_.size(); }
  GxViewCommand* At(std::size_t i) const { return commands_[i].get(); }
  void Clear() { commands_.clear(); }

 private:
  std::vector<std::unique_ptr<GxViewCommand>> commands_;
};

/// True when the two keywords match ignoring ASCII case.
bool SameCommandKeyword(std::u16string_view a, std::u16string_view b);

/// Maker of one interactive command object for a window.
using GxCommandMaker = std::unique_ptr<GxViewCommand> (*)(GxWindow* owner);
/// Adds a command class to those every new window gets (in call order); a maker
/// already registered is not added twice.
void RegisterCommandClass(GxCommandMaker maker);
/// Forgets all registered command classes (tests).
void ClearCommandClasses();

/// Fills a new window's list: the built-in one-shot commands, then one object of
/// each registered command class. A registered one-shot class takes the place of
/// the body-less entry with its id instead of being dropped.
void FillCommandList(GxWindow* owner, GxCommandList& list);

/// The action of a one-shot id that a later layer provides (the engine dialogs
/// install the settings dialogs here); the one-shot result.
using GxOneShotBody = bool (*)(GxWindow& window, int id, int mode);
/// Installs the body of the id (null removes it); a later call replaces it.
void RegisterOneShotBody(int id, GxOneShotBody body);
/// The installed body of the id, or null.
GxOneShotBody FindOneShotBody(int id);
/// Forgets every installed body (tests).
void ClearOneShotBodies();
