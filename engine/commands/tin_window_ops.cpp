#include "engine/commands/tin_window_ops.h"

#include <QApplication>
#include <QEvent>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/tin_hooks.h"
#include "engine/api/tin_props.h"
#include "engine/commands/command_dialogs.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/text/text.h"
#include "engine/tin/tin_labels.h"
#include "engine/tin/tin_model.h"
#include "engine/view/context_menu.h"
#include "engine/view/key_map.h"
#include "engine/view/message_box.h"
#include "engine/view/progress_box.h"
#include "engine/view/tin_fill_image.h"
#include "engine/raster/bri_image.h"
#include "engine/view/prompt_services.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/qv_str.h"

using gx::tin::CTinModel;
using gx::tin::TheTinModel;

namespace gx::tinops {
namespace {

constexpr double kFirstDelta = 0.1;
constexpr int kProgressIntervalMs = 250;

double g_delta = kFirstDelta;
std::u16string g_folder;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A box over the view; the caption is the engine's unless one is given.
int Box(GxWindow& w, std::u16string_view text, unsigned type, std::u16string_view caption = {}) {
  const int answer = MessageBoxService().Show(w.View(), text, caption.empty() ? EngineCaption() : caption, type);
  w.TakeFocus();
  return answer;
}
int KeyBox(GxWindow& w, std::u16string_view key, unsigned type) { return Box(w, GetLangStr(key), type); }

bool IsDialogName(const char16_t* name) { return !name || !*name || std::u16string_view(name) == u"<Dialog>"; }

// The leading number of a text, the rest ignored; a text that does not begin with
// a (finite) number counts as 0.
double LeadingNumber(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) ascii.push_back(c < 128 ? static_cast<char>(c) : '?');
  char* end = nullptr;
  const double v = platform::StrtodC(ascii.c_str(), &end);
  return end != ascii.c_str() && std::isfinite(v) ? v : 0.0;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool IsUserInput(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

bool IsMouseInput(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick ||
         t == QEvent::MouseMove || t == QEvent::Wheel;
}

// Input that arrived while a long operation ran and was not the progress window's
// mouse input: it waits, in order, and is delivered once the operation has ended.
struct HeldInput {
  QPointer<QObject> target;
  std::unique_ptr<QEvent> event;
};

// Hands the held input to its windows at once, in the order it came, while no
// modal box is up to refuse it.
void DeliverHeld(std::vector<HeldInput>& held) {
  std::vector<HeldInput> now = std::move(held);
  held.clear();
  for (HeldInput& h : now)
    if (h.target) QCoreApplication::sendEvent(h.target, h.event.get());
}

// What passes while a long operation polls: one mouse message of its progress
// window (the Cancel button) and one window's paint per poll. Every other input is
// held back until the operation ends, so the drawing is not edited under the running
// operation and nothing typed or clicked meanwhile is lost; timers and socket
// notices of the program wait too (they come again by themselves), so no host code
// they would run reaches the model mid-operation.
// A modal box the host opens from a queued call during the poll (a worker's
// question, a machine alarm) runs its own loop in here: it gets its input, and the
// gate lets timers and notices through while it is up (its time-out may run on an
// object Qt makes for it), or nobody could ever close it and the operation would
// wait for it for ever. Input of the windows it blocks still waits.
class ProgressInputGate : public QObject {
 public:
  ProgressInputGate(QWidget* box, std::vector<HeldInput>& held, std::vector<HeldInput>& boxMouse)
      : box_(box), held_(held), boxMouse_(boxMouse), modalBefore_(QApplication::activeModalWidget()) {}

  // The progress window's mouse message carried over from an earlier poll is this
  // poll's one: newer ones wait behind it. A poll that began with none carried has
  // let its one through already, so what it held waits for the next poll.
  void ReserveForCarried() { reserved_ = !boxMouse_.empty(); }
  void SendCarried() {
    if (!reserved_) return;
    while (!boxMouse_.empty()) {
      HeldInput next = std::move(boxMouse_.front());
      boxMouse_.erase(boxMouse_.begin());
      if (!next.target) continue;
      carried_ = next.event.get();
      QCoreApplication::sendEvent(next.target, next.event.get());
      carried_ = nullptr;
      return;
    }
  }

  // One paint per poll: the progress window's when it has one, else the window
  // that asked first. The other requests go back to the queue: the window posts no
  // new one while one is outstanding, so each is seen at a later poll or once the
  // operation has ended, and no window is left unpainted. Called with the gate
  // removed.
  void PaintOneAndRequeue() {
    std::vector<HeldInput> waiting = std::move(paints_);
    paints_.clear();
    for (HeldInput& h : waiting) {
      if (!h.target) continue;
      if (!painted_) {
        painted_ = true;
        QCoreApplication::sendEvent(h.target, h.event.get());
      } else {
        QCoreApplication::postEvent(h.target, h.event.release(), Qt::LowEventPriority);
      }
    }
  }

 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type == QEvent::UpdateRequest && target->isWidgetType()) return HoldPaint(target, e);
    const bool timed = type == QEvent::Timer || type == QEvent::SockAct || type == QEvent::SockClose;
    if (timed || IsUserInput(type))
      if (QWidget* opened = ModalOpenedMeanwhile(); opened && (timed || Within(opened, target))) return false;
    if (timed) return !ForBox(target);
    // The query before a shortcut acts changes nothing; the shortcut itself waits.
    if (!IsUserInput(type) || type == QEvent::ShortcutOverride) return false;
    if (IsMouseInput(type) && ForBox(target)) return !AdmitBoxMouse(target, e);
    Hold(held_, target, e);
    return true;
  }

 private:
  bool HoldPaint(QObject* target, QEvent* e) {
    if (ForBox(target)) {
      painted_ = true;
      return false;
    }
    // A box opened meanwhile paints as it needs to, and so do the windows under it:
    // its request may have come before it was modal.
    if (target->isWidgetType() && static_cast<QWidget*>(target)->isModal()) RequeuePaints();
    if (ModalOpenedMeanwhile()) {
      RequeuePaints();
      return false;
    }
    for (const HeldInput& h : paints_)
      if (h.target == target) return true;
    paints_.push_back({QPointer<QObject>(target), std::unique_ptr<QEvent>(e->clone())});
    return true;
  }
  void RequeuePaints() {
    for (HeldInput& h : paints_)
      if (h.target) QCoreApplication::postEvent(h.target, h.event.release(), Qt::LowEventPriority);
    paints_.clear();
  }
  // One message per poll. A message of the platform comes to the progress window
  // itself, which hands it on to the button under the pointer: what reaches a
  // widget of the window is that hand-over (or Qt's own hover update) and passes.
  bool AdmitBoxMouse(QObject* target, QEvent* e) {
    if (!target->isWindowType()) return true;
    if ((!admitted_ && !reserved_) || e == carried_) {
      admitted_ = true;
      return true;
    }
    Hold(boxMouse_, target, e);
    return false;
  }
  static void Hold(std::vector<HeldInput>& into, QObject* target, QEvent* e) {
    // Moves in a row over one window: the last one is where the pointer is.
    if (e->type() == QEvent::MouseMove && !into.empty() && into.back().target == target &&
        into.back().event->type() == QEvent::MouseMove)
      into.back().event.reset(e->clone());
    else
      into.push_back({QPointer<QObject>(target), std::unique_ptr<QEvent>(e->clone())});
  }
  QWidget* ModalOpenedMeanwhile() const {
    QWidget* m = QApplication::activeModalWidget();
    return m && m != modalBefore_ && m != box_ ? m : nullptr;
  }
  // A widget of the box, or a window of one (the box's own, a popup of its own).
  static bool Within(const QWidget* modal, QObject* target) {
    const QWidget* w = nullptr;
    if (target->isWidgetType()) {
      w = static_cast<QWidget*>(target);
    } else if (target->isWindowType()) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == target) w = top;
    }
    for (; w; w = w->parentWidget())
      if (w == modal) return true;
    return false;
  }
  bool ForBox(QObject* target) const {
    if (!box_) return false;
    if (target->isWidgetType()) {
      auto* w = static_cast<QWidget*>(target);
      return w == box_ || box_->isAncestorOf(w);
    }
    return target->isWindowType() && target == box_->windowHandle();
  }
  QWidget* box_;
  std::vector<HeldInput>& held_;
  std::vector<HeldInput>& boxMouse_;
  QPointer<QWidget> modalBefore_;
  std::vector<HeldInput> paints_;
  bool painted_ = false;
  const QEvent* carried_ = nullptr;
  bool reserved_ = false;
  bool admitted_ = false;
};

// The progress window of the long operations, updated at most every 250 ms.
class Progress {
 public:
  Progress(GxWindow& w, std::u16string_view titleKey) : start_(NowMs()), last_(start_) {
    open_ = wnd_.Create(w.View(), GetLangStr(titleKey));
  }
  ~Progress() {
    Close();
    // The held input goes on to its windows, in the order it came.
    for (HeldInput& h : held_)
      if (h.target) QCoreApplication::postEvent(h.target, h.event.release());
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// Closes the progress window and hands over the input held meanwhile.
  std::vector<HeldInput> CloseAndTakeHeld() {
    Close();
    return std::move(held_);
  }

  void Lines(const std::u16string& a, const std::u16string& b) { wnd_.SetTexts(a, b, Elapsed()); }
  /// False when the user asked to stop; lines are only formed when due.
  template <typename MakeLines>
  bool Tick(MakeLines make) {
    const std::int64_t now = NowMs();
    if (now - last_ < kProgressIntervalMs) return true;
    last_ = now;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      ProgressInputGate gate(static_cast<QWidget*>(wnd_.Window()), held_, boxMouse_);
      app->installEventFilter(&gate);
      gate.ReserveForCarried();
      // The whole dispatch: only the event dispatcher reads the window system
      // (an X11 click never reaches the queue otherwise), and it sends the posted
      // events of every object on the way; those cannot be held back either, since
      // a queued call cannot be copied and one eaten is lost.
      QApplication::processEvents();
      gate.SendCarried();
      app->removeEventFilter(&gate);
      gate.PaintOneAndRequeue();
    }
    if (wnd_.Cancelled()) return false;
    make();
    return true;
  }
  std::int64_t ElapsedMs() const { return NowMs() - start_; }
  std::u16string Elapsed() const {
    const std::int64_t ms = ElapsedMs();
    return FillNumbers(GetLangStr(u"TIN_ELAPSEDTIME2"),
                       {static_cast<double>(ms / 60000), static_cast<double>((ms / 1000) % 60)});
  }

 private:
  void Close() {
    if (open_) wnd_.Destroy();
    open_ = false;
    boxMouse_.clear();  // its window is gone
  }
  CProgressWnd wnd_;
  bool open_ = false;
  std::vector<HeldInput> held_;
  std::vector<HeldInput> boxMouse_;
  std::int64_t start_;
  std::int64_t last_;
};

void Finish(GxWindow& w) {
  w.Redraw();
  w.TakeFocus();
}

// The view takes the model's extents (or the stored limits when those are all
// zero) unless the view is locked or both are empty.
void ViewToModel(GxWindow& w) {
  const CTinModel& m = TheTinModel();
  if (w.ViewLocked()) return;
  GxExtents box{m.extents[0], m.extents[1], m.extents[2], m.extents[3]};
  if (box.xMin == 0 && box.yMin == 0 && box.xMax == 0 && box.yMax == 0) box = w.Limits();
  if (box.xMin == 0 && box.yMin == 0 && box.xMax == 0 && box.yMax == 0) return;
  w.ZoomBox(box);
}

GxExtents ModelBox() {
  const CTinModel& m = TheTinModel();
  return {m.extents[0], m.extents[1], m.extents[2], m.extents[3]};
}

void Renumber(CTinModel& m) {
  m.RenumberPoints();
  m.RenumberTriangles();
}

// What the window had before step mode took the keyboard: its cross-hair flag (the
// one a command suspends) and the code its last cancel left, both given back when
// step mode ends.
struct StepState {
  GxWindow* window = nullptr;
  bool crosshair = true;
  int cancelCode = 1;
};
StepState g_step;

void BeginStepMode(GxWindow& w) {
  g_step.window = &w;
  g_step.cancelCode = w.SelectionAllowed();
  w.CancelCommand(0);
  // Taken after the cancel: a command that had suspended the cross-hair has given
  // the window its own flag back by then.
  g_step.crosshair = w.CrosshairShown();
  w.SetCrosshairShown(false);
}

void RestoreStepWindow(GxWindow& w) {
  g_step.window = nullptr;
  w.SetCrosshairShown(g_step.crosshair);
  w.CancelCommand(g_step.cancelCode);
}

void EndStepMode(GxWindow& w, bool buildIndex) {
  CTinModel& m = TheTinModel();
  m.FinishStepTriangulation();
  RestoreStepWindow(w);
  Renumber(m);
  if (buildIndex) BuildIndex(w);
  Finish(w);
}

bool FilePick(GxWindow& w, bool save, std::u16string_view filter, std::u16string_view ext, std::u16string& path) {
  GxFileRequest r;
  r.filter.assign(filter);
  r.defaultExt.assign(ext);
  r.folder = g_folder;
  r.owner = w.View();
  const bool ok = save ? FileDialogService().SaveFile(r) : FileDialogService().OpenFile(r);
  w.TakeFocus();
  if (!ok) {
    gx::SetErrorCode(gx::kErrCancelled);
    return false;
  }
  g_folder = FolderOf(r.path);
  path = r.path;
  return true;
}


}  // namespace

std::u16string FillNumbers(std::u16string_view text, std::initializer_list<double> values) {
  std::u16string out;
  auto next = values.begin();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%' || next == values.end()) {
      out.push_back(text[i++]);
      continue;
    }
    // A field of flags, width and precision that ends in d or f.
    std::size_t j = i + 1;
    std::string conversion = "%";
    while (j < text.size() && (text[j] == u'0' || text[j] == u'-' || text[j] == u'+' || text[j] == u' ')) conversion += static_cast<char>(text[j++]);
    int digits = 0;
    while (j < text.size() && text[j] >= u'0' && text[j] <= u'9' && digits < 2) {
      conversion += static_cast<char>(text[j++]);
      ++digits;
    }
    if (j < text.size() && text[j] == u'.') {
      conversion += '.';
      ++j;
      digits = 0;
      while (j < text.size() && text[j] >= u'0' && text[j] <= u'9' && digits < 2) {
        conversion += static_cast<char>(text[j++]);
        ++digits;
      }
    }
    if (j >= text.size() || (text[j] != u'd' && text[j] != u'f')) {
      out.push_back(text[i++]);
      continue;
    }
    char buffer[128];
    if (text[j] == u'd') {
      conversion += "lld";
      std::snprintf(buffer, sizeof buffer, conversion.c_str(), static_cast<long long>(*next));
    } else {
      conversion += 'f';
      std::snprintf(buffer, sizeof buffer, conversion.c_str(), *next);
    }
    out += Ascii(buffer);
    ++next;
    i = j + 1;
  }
  return out;
}

void ResetRemembered() {
  g_delta = kFirstDelta;
  g_folder.clear();
}
double RememberedDelta() { return g_delta; }

void BuildIndex(GxWindow& w) {
  CProgressBox box;
  box.Create(w.View(), 300, 100, u"TIN");
  box.SetText(u"Creating TIN tiles...");
  TheTinModel().BuildLocationIndex(
      [](bool range, std::int64_t value, void* user) {
        auto* b = static_cast<CProgressBox*>(user);
        if (range) {
          b->SetRange(0, value);
          b->SetPos(0);
        } else if (value >= b->Low() && value < b->High()) {
          b->SetPos(value > 0 ? value - 1 : 0);
          b->Step();
        }
      },
      &box);
  box.Close();
}

void Triangulate(GxWindow& w) {
  CTinModel& m = TheTinModel();
  if (m.BoundaryCount() < 3) {
    Box(w, GetLangStr(u"TIN_NOBNDR"), gx::kMbOk | gx::kMbIconError, GetLangStr(u"TIN_TRIANG"));
    Finish(w);
    return;
  }
  if (m.Flag(16)) {
    if (m.StartStepTriangulation()) {
      BeginStepMode(w);
      KeyBox(w, u"TIN_TRISTEPINFO", gx::kMbOk | gx::kMbIconInformation);
    } else {
      KeyBox(w, u"TIN_TRICANTSTART", gx::kMbOk | gx::kMbIconInformation);
    }
    Finish(w);
    return;
  }
  std::int64_t points = 0, triangles = 0;
  std::int64_t elapsed = 0;
  bool finished = false;
  std::vector<HeldInput> held;
  {
    Progress progress(w, u"TIN_TRIANG");
    progress.Lines(FillNumbers(GetLangStr(u"TIN_POINTS"), {0}), FillNumbers(GetLangStr(u"TIN_TRIANGLES"), {0}));
    struct Ctx {
      Progress* p;
    } ctx{&progress};
    finished = m.Triangulate(
        &points, &triangles,
        [](const gx::tin::CTinFront& front, void* user) {
          Progress& p = *static_cast<Ctx*>(user)->p;
          return p.Tick([&] {
            p.Lines(FillNumbers(GetLangStr(u"TIN_POINTS"), {static_cast<double>(front.PointCount())}),
                    FillNumbers(GetLangStr(u"TIN_TRIANGLES"), {static_cast<double>(front.TriangleCount())}));
          });
        },
        &ctx);
    elapsed = progress.ElapsedMs();
    held = progress.CloseAndTakeHeld();
  }
  Renumber(m);
  BuildIndex(w);
  // What the operator typed or clicked meanwhile reaches its windows before the
  // result box opens: a modal box would refuse it.
  DeliverHeld(held);
  // A stopped run has taken the old triangles inside the boundary away and made
  // none: calling it completed would hide that the surface now has a hole.
  if (!finished) {
    Box(w, GetLangStr(u"TIN_TRICANCELLED"), gx::kMbOk | gx::kMbIconInformation, GetLangStr(u"TIN_TRIANG"));
    Finish(w);
    return;
  }
  const std::int64_t minutes = elapsed / 60000;
  std::u16string text = GetLangStr(u"TIN_TRIANG_OK");
  text += u'\n' + FillNumbers(GetLangStr(u"TIN_POINTS"), {static_cast<double>(points)});
  text += u'\n' + FillNumbers(GetLangStr(u"TIN_TRIANGLES"), {static_cast<double>(triangles)});
  text += u'\n' + FillNumbers(GetLangStr(u"TIN_ELAPSEDTIME"),
                              {static_cast<double>(minutes), static_cast<double>(elapsed - minutes * 60000) / 1000.0});
  Box(w, text, gx::kMbOk | gx::kMbIconInformation);
  Finish(w);
}

int GenerateIsolines(GxWindow& w) {
  CTinModel& m = TheTinModel();
  Progress progress(w, u"TIN_ISOGEN");
  progress.Lines(FillNumbers(GetLangStr(u"TIN_ISOGEN_Z"), {0}), FillNumbers(GetLangStr(u"TIN_ISOGEN_NUM"), {0}));
  // Isolines cannot be stopped: the ticks only keep the progress lines current.
  return m.GenerateIsolines(
      [](double level, int made, void* user) {
        Progress& p = *static_cast<Progress*>(user);
        p.Tick([&] {
          p.Lines(FillNumbers(GetLangStr(u"TIN_ISOGEN_Z"), {level}),
                  FillNumbers(GetLangStr(u"TIN_ISOGEN_NUM"), {static_cast<double>(made)}));
        });
      },
      &progress);
}

std::u16string FillFileOf(std::u16string_view tinFile) {
  std::u16string name(tinFile);
  if (name.empty() || !ChangeFileExt(name, 256, u"bri")) return {};
  return name;
}

bool StepKey(GxWindow& w, int vk, bool shift, bool ctrl) {
  CTinModel& m = TheTinModel();
  if (g_step.window != &w) return false;
  // Step mode ended elsewhere (the surface was cleared or replaced): the window
  // gets its state back and the key is its own again.
  if (!m.StepRunning()) {
    RestoreStepWindow(w);
    return false;
  }
  int steps = 0;
  if (vk == gx::kVkReturn || vk == gx::kVkSpace) steps = 1;
  else if (vk == gx::kVkPrior || vk == gx::kVkNext) steps = shift || ctrl ? 100 : 10;
  else if (vk == gx::kVkEscape) {
    KeyBox(w, u"TIN_TRICANCELLED", gx::kMbOk | gx::kMbIconInformation);
    EndStepMode(w, false);
    return true;
  }
  for (int i = 0; i < steps; ++i) {
    if (!m.StepRunning() || !m.TriangulationStep()) {
      EndStepMode(w, true);
      return true;
    }
  }
  if (steps > 0) Finish(w);
  return true;
}

bool AutoBoundary(GxWindow& w, double distance) {
  CTinModel& m = TheTinModel();
  if (m.PointCount() < 3) {
    KeyBox(w, u"TIN_NOPOINTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  if (distance <= 0) {
    GxValueRequest r;
    r.title = GetLangStr(u"TIN_BNDAUTO");
    r.prompt = GetLangStr(u"TIN_BNDDIST");
    r.text = Ascii(gx::tin::FormatTinNumber(m.boundaryDistance, 5));
    r.maxLength = 10;
    r.owner = w.View();
    if (!ValueInputService().Ask(r)) {
      Finish(w);
      return false;
    }
    distance = LeadingNumber(r.text);
    if (distance < 0) {
      Finish(w);
      return false;
    }
  }
  bool built = false;
  {
    Progress progress(w, u"TIN_BNDPROC");
    progress.Lines(u"", FillNumbers(GetLangStr(u"TIN_POINTS"), {0}));
    built = m.AutoBoundary(
        distance,
        [](int, int value, void* user) {
          Progress& p = *static_cast<Progress*>(user);
          return p.Tick([&] { p.Lines(u"", FillNumbers(GetLangStr(u"TIN_POINTS"), {static_cast<double>(value)})); });
        },
        &progress);
  }
  Finish(w);
  return built;
}

void ClearBoundary(GxWindow& w) {
  CTinModel& m = TheTinModel();
  if (m.BoundaryCount() > 0) m.ClearBoundary();
  else KeyBox(w, u"TIN_NOBNDR", gx::kMbOk | gx::kMbIconError);
  Finish(w);
}

namespace {
void DeleteByBoundary(GxWindow& w, bool points) {
  CTinModel& m = TheTinModel();
  if (m.BoundaryCount() < 3) {
    KeyBox(w, u"TIN_NOBNDR", gx::kMbOk | gx::kMbIconError);
  } else if (KeyBox(w, points ? u"TIN_PNTDELB" : u"TIN_TRIDELB", gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdYes) {
    const int n = points ? m.DeletePointsInBoundary() : m.DeleteTrianglesInBoundary();
    Box(w, FillNumbers(GetLangStr(points ? u"TIN_NDELPTS" : u"TIN_NDELTRS"), {static_cast<double>(n)}),
        gx::kMbOk | gx::kMbIconInformation, GetLangStr(points ? u"TIN_CMD_PNTDELB" : u"TIN_CMD_TRIDELB"));
  }
  Finish(w);
}
}  // namespace

void DeletePointsByBoundary(GxWindow& w) { DeleteByBoundary(w, true); }
void DeleteTrianglesByBoundary(GxWindow& w) { DeleteByBoundary(w, false); }

void DeleteAllTriangles(GxWindow& w, bool silent) {
  CTinModel& m = TheTinModel();
  if (!m.FirstPoint()) {
    if (!silent) KeyBox(w, u"TIN_NOTRI", gx::kMbOk | gx::kMbIconError);
    return;
  }
  if (!silent && KeyBox(w, u"TIN_ASKDELTR", gx::kMbYesNo | gx::kMbIconQuestion) != gx::kIdYes) {
    w.Redraw();
    return;
  }
  m.DeleteAllTriangles();
  w.UpdateFromBlock();
  w.Redraw();
}

void Clear(GxWindow& w) {
  CTinModel& m = TheTinModel();
  if (!m.FirstPoint()) {
    KeyBox(w, u"TIN_NOPOINTS", gx::kMbOk | gx::kMbIconError);
  } else if (KeyBox(w, u"TIN_ASKCLEAR", gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdYes) {
    m.Clear();
    w.UpdateFromBlock();
  }
  w.Redraw();
}

bool AskDuplicateDelta(GxWindow& w) {
  GxValueRequest r;
  r.title = GetLangStr(u"TIN_DELDUPPT");
  r.prompt = GetLangStr(u"TIN_ENTERDELTA");
  r.text = Ascii(gx::tin::FormatTinNumber(g_delta, 5));
  r.maxLength = 10;
  r.owner = w.View();
  if (!ValueInputService().Ask(r)) return false;
  const double value = LeadingNumber(r.text);
  if (value >= 0) g_delta = value;
  return true;
}

int DeleteDuplicatePoints(GxWindow& w) {
  CTinModel& m = TheTinModel();
  if (!m.FirstPoint()) {
    KeyBox(w, u"TIN_NOPOINTS", gx::kMbOk | gx::kMbIconError);
    return 0;
  }
  if (!AskDuplicateDelta(w)) return 0;
  const int n = m.DeleteDuplicatePoints(g_delta);
  if (n > 0) Box(w, FillNumbers(GetLangStr(u"TIN_DUPPTDELETED"), {static_cast<double>(n)}), gx::kMbOk | gx::kMbIconInformation);
  else KeyBox(w, u"TIN_NODUPPT", gx::kMbOk | gx::kMbIconInformation);
  return n;
}

void ZoomExtents(GxWindow& w) {
  if (!TheTinModel().FirstPoint()) {
    KeyBox(w, u"TIN_NOPOINTS", gx::kMbOk | gx::kMbIconError);
    return;
  }
  ViewToModel(w);
}

int LoadPointsFile(GxWindow& w, const char16_t* name) {
  std::u16string path;
  if (IsDialogName(name)) {
    if (!FilePick(w, false, u"Points file  (*.txt)|*.txt|", u"txt", path)) return 0;
  } else {
    path = name;
  }
  w.TakeFocus();
  CTinModel& m = TheTinModel();
  const std::size_t before = m.PointCount();
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  std::FILE* file = utf8 ? std::fopen(platform::MapPath(*utf8).c_str(), "r") : nullptr;
  const bool read = file && m.ReadPointsText(file);
  const int added = static_cast<int>(m.PointCount() - before);
  if (!read || added <= 0) {
    KeyBox(w, u"TIN_PTNOADD", gx::kMbOk | gx::kMbIconError);
    return 0;
  }
  if (Box(w, FillNumbers(GetLangStr(u"TIN_PTADDED"), {static_cast<double>(added)}),
          gx::kMbYesNo | gx::kMbIconInformation) == gx::kIdYes)
    DeleteDuplicatePoints(w);
  ViewToModel(w);
  const GxDbBlock* block = w.CurrentBlock();
  GxExtents box = ModelBox();
  if (!(block && !block->FirstEntity())) {
    box.Grow(CGePoint{w.Limits().xMin, w.Limits().yMin});
    box.Grow(CGePoint{w.Limits().xMax, w.Limits().yMax});
  }
  w.SetDrawingExtents(box, true);
  return added;
}

bool FileLoad(GxWindow& w, const char16_t* name) {
  CTinModel& m = TheTinModel();
  std::u16string path;
  if (IsDialogName(name)) {
    bool clear = false;
    if (m.FirstPoint()) {
      const int answer = Box(w, u"Do you want to clear current TIN data?", gx::kMbYesNoCancel | gx::kMbIconQuestion);
      if (answer == gx::kIdCancel) return false;
      clear = answer == gx::kIdYes;
    }
    if (!FilePick(w, false, u"TIN model  (*.tin)|*.tin|TOT file  (*.tot)|*.tot", u"tin", path)) return false;
    if (clear) m.Clear();
  } else {
    path = name;
  }
  if (!m.LoadFile(path)) return false;
  // The fill picture kept beside the file; a missing one is no error.
  const std::u16string fill = FillFileOf(path);
  CBriImage& image = TinFillImage();
  if (!fill.empty() && image.Read(fill)) {
    if (image.fillParameter > 0) m.fillStep = image.fillParameter;
    if (image.pixelSize > 0) m.fillPixelSize = image.pixelSize;
  }
  if (!m.HasLocationIndex()) BuildIndex(w);
  if (!w.ViewLocked()) w.ZoomBox(ModelBox());
  w.TakeFocus();
  w.UpdateDrawingExtents();
  return true;
}

bool FileSave(GxWindow& w, const char16_t* name, bool boundedPart) {
  CTinModel& m = TheTinModel();
  if (!m.FirstPoint()) {
    KeyBox(w, u"TIN_NOPOINTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  if (boundedPart && m.BoundaryCount() < 3) {
    KeyBox(w, u"TIN_NOBNDR", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  std::u16string path;
  if (IsDialogName(name)) {
    // Which kinds the save offers: property 1870 of the model (1 LandXML, 2 TIN).
    const int kind = gx::TinFileKindSetting();
    const std::u16string_view filter = kind == 1   ? u"LandXML file  (*.xml)|*.xml"
                                       : kind == 2 ? u"TIN model  (*.tin)|*.tin"
                                                   : u"TIN model  (*.tin)|*.tin|LandXML file  (*.xml)|*.xml";
    if (!FilePick(w, true, filter, kind == 1 ? u"xml" : u"tin", path)) return false;
  } else {
    path = name;
  }
  if (!m.SaveFile(path, boundedPart ? 1 : 0)) return false;
  // Only a picture built here is written: one read from a file is already there.
  CBriImage& image = TinFillImage();
  const std::u16string fill = FillFileOf(path);
  if (image.widthPx > 0 && !image.loaded && !fill.empty()) {
    image.fillParameter = m.fillStep;
    image.SaveFile(fill);
  }
  return true;
}

bool BoundaryFileSave(GxWindow& w, const char16_t* name) {
  if (TheTinModel().BoundaryCount() > 2) return FileSave(w, name, true);
  KeyBox(w, u"TIN_NOBNDR", gx::kMbOk | gx::kMbIconError);
  return false;
}

int IsolinesToDrawing(GxWindow& w) {
  CTinModel& m = TheTinModel();
  GxDbBlock* block = w.CurrentBlock();
  if (!m.FirstIso()) {
    KeyBox(w, u"TIN_NOISO", gx::kMbOk | gx::kMbIconError);
    return 0;
  }
  if (!block) return 0;
  GxDrawing* d = block->Drawing();
  int count = 0;
  // One undo step for the whole conversion.
  if (d) d->Undo().BeginGroup();
  for (const gx::tin::CTinIsoline* iso = m.FirstIso(); iso; iso = iso->NextIso()) {
    auto* pl = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
    if (!pl) break;
    {
      // The new polyline's own vertices and closed flag are no steps: its add is.
      UndoSuspend building(d);
      for (const gx::tin::CTinIsoVertex& v : iso->Vertices()) pl->AddVertex({v.x, v.y});
      pl->SetClosed(iso->closed);
    }
    pl->UpdateExtents();
    // The polyline is not announced to the host; it still joins the undo step, so
    // undoing the conversion takes it back with its labels.
    if (d) {
      if (d->Undo().CanRecord()) d->Undo().AddEntity(pl);
      d->SetModified(true);
    }
    const std::uint32_t rgb = m.colors[iso->bold ? 5 : 4] & 0xFFFFFF;
    pl->SetColorValue(false, static_cast<std::int32_t>(rgb));  // announced as a change of 5003
    pl->SetElevation(iso->level);
    const std::u16string label = Ascii(gx::tin::TinIsolineLabelText(iso->level));
    const int labels = gx::tin::TinMakeIsolineLabels(iso->Vertices(), iso->closed);
    for (int i = 0; i < labels; ++i) {
      const gx::tin::TinIsolineLabel& at = gx::tin::TinLabels()[i];
      GxDbText* t = BlockNewText(block);
      if (!t) break;
      {
        // Anchor and text belong to the new label: no change reports for them.
        const std::uint8_t saved = block->reportsSuspended;
        block->reportsSuspended = 1;
        t->SetPosition({at.x, at.y});
        t->SetText(label);
        block->reportsSuspended = saved;
      }
      t->UpdateExtents();
      block->AnnounceAdded(t);
      // Rotation, alignment and colour are changes of the added label, each reported.
      double angle = std::fmod(at.angle, 2 * M_PI);
      if (angle < 0) angle += 2 * M_PI;
      if (!(std::fabs(at.angle) <= 1e6) || angle < 1e-6 || 2 * M_PI - angle < 1e-6) angle = 0;
      t->SetRotation(angle);
      t->SetAlign(at.alignment >= 0 && at.alignment <= 2 ? at.alignment : 1);
      t->SetColorValue(false, static_cast<std::int32_t>(rgb));
      t->UpdateExtents();
    }
    ++count;
  }
  if (d) d->Undo().EndGroup();
  block->UpdateExtents();
  w.Redraw();
  return count;
}

void RegisterTinOneShots() {
  auto body = [](int id, GxOneShotBody b) { RegisterOneShotBody(id, b); };
  body(251, [](GxWindow& w, int, int) { Clear(w); return true; });
  body(252, [](GxWindow& w, int, int) { return FileLoad(w, nullptr); });
  body(253, [](GxWindow& w, int, int) { return FileSave(w, nullptr, false); });
  body(254, [](GxWindow& w, int, int) {
    if (!TheTinModel().FirstPoint()) {
      KeyBox(w, u"TIN_NOPOINTS", gx::kMbOk | gx::kMbIconError);
      return false;
    }
    const bool ok = CommandDialogs().TinProperties(w) == gx::kIdOk;
    if (GxDbBlock* b = w.CurrentBlock()) b->UpdateExtents();
    Finish(w);
    return ok;
  });
  body(255, [](GxWindow& w, int, int) {
    if (!TheTinModel().FirstPoint()) {
      KeyBox(w, u"TIN_NOTRI", gx::kMbOk | gx::kMbIconError);
      return false;
    }
    const bool ok = CommandDialogs().TinIsolines(w) == gx::kIdOk;
    w.TakeFocus();
    return ok;
  });
  body(256, [](GxWindow& w, int, int) {
    CTinModel& m = TheTinModel();
    if (!m.FirstPoint()) {
      KeyBox(w, u"TIN_NOTRI", gx::kMbOk | gx::kMbIconError);
      return false;
    }
    const bool ok = CommandDialogs().TinFill(w) == gx::kIdOk;
    if (ok) m.display[7] = 1;
    w.TakeFocus();
    return ok;
  });
  body(258, [](GxWindow& w, int, int) { return LoadPointsFile(w, nullptr) > 0; });
  body(261, [](GxWindow& w, int, int) { return DeleteDuplicatePoints(w) > 0; });
  body(262, [](GxWindow& w, int, int mode) { DeleteAllTriangles(w, mode != 0); return true; });
  body(265, [](GxWindow& w, int, int) { ZoomExtents(w); return true; });
  body(268, [](GxWindow& w, int, int) { return AutoBoundary(w, -1); });
  body(269, [](GxWindow& w, int, int) { Triangulate(w); return true; });
  body(270, [](GxWindow& w, int, int) { DeleteTrianglesByBoundary(w); return true; });
  body(271, [](GxWindow& w, int, int) { DeletePointsByBoundary(w); return true; });
  body(272, [](GxWindow& w, int, int) { ClearBoundary(w); return true; });
  body(273, [](GxWindow& w, int, int) { return BoundaryFileSave(w, nullptr); });
  body(274, [](GxWindow& w, int, int) { return IsolinesToDrawing(w) > 0; });
  body(277, [](GxWindow& w, int, int) {
    CTinModel& m = TheTinModel();
    m.display[13] = m.display[13] ? 0 : 1;
    w.Redraw();
    return true;
  });
  body(278, [](GxWindow& w, int, int) {
    CTinModel& m = TheTinModel();
    m.display[14] = m.display[14] ? 0 : 1;
    w.SetCursorText(u"");
    w.Redraw();
    return true;
  });
  body(279, [](GxWindow& w, int, int mode) {
    CTinModel& m = TheTinModel();
    m.display[15] = m.display[15] ? 0 : 1;
    if (mode == 0)
      Box(w, GetLangStr(u"TIN_TRSTEP") + (m.display[15] ? u" ON" : u" OFF"), gx::kMbOk | gx::kMbIconInformation);
    return true;
  });

  TinWindowOps ops;
  ops.loadPoints = [](void* w, const char16_t* name) {
    return LoadPointsFile(*static_cast<GxWindow*>(static_cast<GxWindowHead*>(w)), name);
  };
  ops.autoBoundary = [](void* w, double distance) {
    return AutoBoundary(*static_cast<GxWindow*>(static_cast<GxWindowHead*>(w)), distance) ? 1 : 0;
  };
  ops.saveBoundedPart = [](void* w, const char16_t* name) {
    return BoundaryFileSave(*static_cast<GxWindow*>(static_cast<GxWindowHead*>(w)), name) ? 1 : 0;
  };
  ops.loadFile = [](void* w, const char16_t* name) {
    return FileLoad(*static_cast<GxWindow*>(static_cast<GxWindowHead*>(w)), name) ? 1 : 0;
  };
  ops.saveFile = [](void* w, const char16_t* name) {
    return FileSave(*static_cast<GxWindow*>(static_cast<GxWindowHead*>(w)), name, false) ? 1 : 0;
  };
  ops.message = [](void* w, const char16_t* key) {
    KeyBox(*static_cast<GxWindow*>(static_cast<GxWindowHead*>(w)), key, gx::kMbOk | gx::kMbIconError);
  };
  SetTinWindowOps(ops);
  GxWindow::SetKeyFilter(&StepKey);

  // The view's surface menu runs the same operations as the one-shots, with their
  // questions, reports and file dialogs.
  GxTinMenuOps menu = TinMenuOps();
  menu.run = [](GxWindow& w, int id) {
    switch (id) {
      case 32180:
        if (TheTinModel().StepRunning()) return StepKey(w, gx::kVkReturn, false, false);
        Triangulate(w);
        return true;
      case 32181: DeleteTrianglesByBoundary(w); return true;
      case 32182: DeletePointsByBoundary(w); return true;
      case 32183: ClearBoundary(w); return true;
      case 32184: return BoundaryFileSave(w, nullptr);
      default: return false;
    }
  };
  SetTinMenuOps(menu);
}

}  // namespace gx::tinops
