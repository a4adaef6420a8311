/*
 * Shows progress in two small tool windows: a box with a percentage bar or a running count, and a
 * three-line window with a cancel button. The box is opened with Create, given its limits with
 * SetRange and moved by Step or SetPos; its widget hands painting back to Draw. It paints
 * synchronously, so it works while the caller blocks the GUI thread, whereas the three-line window
 * only schedules its painting and needs events to be processed. GxBoxProgress puts the box behind
 * the GxProgress interface, and the last function registers it for file loading.
 */
#include "engine/view/progress_box.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "engine/database/db_helpers.h"
#include "engine/raster/big_raster.h"
#include "engine/view/view_helpers.h"

namespace {

using gxview::Q;

// The lowest byte is red: 0x000080 gives a dark red (128, 0, 0) and 0xFFFF80 a light cyan (128,
// 255, 255).
QColor FromBgr(unsigned c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

// Centres a window of the size over the given parent's rectangle on the screen
// (a view inside a main window, not the main window).
QPoint CentreOver(const QWidget* parent, int w, int h) {
  if (!parent) return {std::max(0, 200), std::max(0, 200)};
  const QRect r(parent->mapToGlobal(QPoint(0, 0)), parent->size());
  // Adding 1 rounds half a pixel up: a width of 401 around a box of 300 gives an offset of 51.
  return {r.left() + (r.width() - w + 1) / 2, r.top() + (r.height() - h + 1) / 2};
}

}  // namespace

// ---- CProgressBox --------------------------------------------------------------------------------

// The box cannot be clicked: every mouse message is swallowed.
class CProgressBox::Widget : public QWidget {
 public:
  Widget(CProgressBox* owner, QWidget* parent)
      : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint), owner_(owner) {
    setObjectName(QStringLiteral("ProgressBox"));
    // Qt no longer clears the background, so Draw has to fill the whole area itself, which is its
    // first step.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    owner_->Draw(p, width(), height());
  }
  void mousePressEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void mouseMoveEvent(QMouseEvent*) override {}
  void wheelEvent(QWheelEvent*) override {}

 private:
  CProgressBox* owner_;
};

CProgressBox::CProgressBox() { Reset(); }

CProgressBox::~CProgressBox() {
  if (window_) Close();
  previousFocus_ = nullptr;
  delete static_cast<QPointer<QWidget>*>(owner_);
}

void CProgressBox::Reset() {
  title_.clear();
  low_ = 0;
  high_ = 1;
  span_ = 1;
  position_ = 0;
  shown_ = 0;
  countMode_ = false;
  unit_ = 1;
}

// Fails only without an application. A box already open is closed first, which gives the focus
// back before it is recorded anew below. Sizes are clamped: 100 x 20 becomes 150 x 50.
bool CProgressBox::Create(void* parent, int width, int height, std::u16string_view title) {
  if (!QApplication::instance()) return false;
  if (window_) Close();
  Reset();
  parent_ = parent;
  width_ = std::clamp(width, 150, 1000);
  height_ = std::clamp(height, 50, 500);
  title_.assign(title.substr(0, 80));
  auto* owner = static_cast<QWidget*>(parent);
  QWidget* focus = QApplication::focusWidget();
  // The guarded pointer turns null if the widget dies while the box is open, so Close never
  // focuses a dead widget.
  previousFocus_ = focus ? new QPointer<QWidget>(focus) : nullptr;
  delete static_cast<QPointer<QWidget>*>(owner_);
  owner_ = owner ? new QPointer<QWidget>(owner) : nullptr;
  window_ = new Widget(this, owner ? owner->window() : nullptr);
  window_->setWindowTitle(Q(title_));
  window_->setFixedSize(width_, height_);
  window_->move(CentreOver(owner, width_, height_));
  window_->show();
  Repaint();
  return true;
}

// Uses the parent of the last Create. A box already open stays as it is, and its title is not
// changed.
bool CProgressBox::CreateDeferred(std::u16string_view title) {
  if (window_) return true;
  return Create(parent_, 300, 90, title);
}

bool CProgressBox::IsOpen() const { return window_ != nullptr; }

// This is the top-level window the box hangs on, while Owner() gives the widget handed to Create,
// which may be a view inside it.
void* CProgressBox::GetOpenParent() const { return window_ ? window_->parentWidget() : nullptr; }

void* CProgressBox::Window() const { return window_; }

void* CProgressBox::Owner() const {
  const auto* owner = static_cast<QPointer<QWidget>*>(owner_);
  return owner ? owner->data() : nullptr;
}

// Deletes the window before the focus goes back. The owner pointer is kept, so Owner() still
// answers after closing.
void CProgressBox::Close() {
  if (window_) {
    delete window_;
    window_ = nullptr;
  }
  title_.clear();
  if (auto* focus = static_cast<QPointer<QWidget>*>(previousFocus_)) {
    if (*focus) (*focus)->setFocus();
    delete focus;
  }
  previousFocus_ = nullptr;
}

void CProgressBox::SetText(std::u16string_view text) {
  title_.assign(text.substr(0, 80));
  Repaint();
}

// Equal ends switch to counting, where a positive value is the amount per step: after SetRange(10,
// 10) three steps show 30. With zero or a negative value the unit stays as it was. Different ends
// may come in either order.
void CProgressBox::SetRange(std::int64_t a, std::int64_t b) {
  if (a == b) {
    countMode_ = true;
    low_ = 0;
    high_ = 0;
    if (a > 0) unit_ = a;
  } else {
    countMode_ = false;
    low_ = std::min(a, b);
    high_ = std::max(a, b);
  }
  if (low_ == high_) high_ = low_ + 1;
  position_ = low_;
  shown_ = 0;
  // Both ends count, so the span is never zero. For 0 to 200 it is 201, and position 200 gives
  // 99.5, rounded to 100 percent.
  span_ = high_ - low_ + 1;
  Repaint();
}

// True means the box was repainted; false can still mean that the position moved on. With a range
// of 0 to 999 the first repaint comes at the fifth step, when 0.5 percent rounds up to 1. Counting
// mode repaints at every step.
bool CProgressBox::Step() {
  if (!window_) return false;
  ++position_;
  if (!countMode_) {
    // Computing in double keeps the multiplication by 100 from overflowing on very large ranges.
    const auto p = static_cast<std::int64_t>(static_cast<double>(position_ - low_) * 100 / span_ + 0.5);
    // Repaints only when the shown percentage grows.
    if (p <= shown_) return false;
    shown_ = p;
  }
  Repaint();
  return true;
}

bool CProgressBox::SetPos(std::int64_t p) {
  if (p < low_ || p >= high_) {
    Repaint();
    return false;
  }
  // One short of the target, because Step adds 1 before it computes. Going back moves the
  // position, but the shown percentage never falls.
  position_ = p - 1;
  return Step();
}

std::u16string CProgressBox::BarText() const {
  const std::string s = countMode_ ? std::to_string(position_ * unit_) : std::to_string(shown_) + "%";
  return std::u16string(s.begin(), s.end());
}

// Zero means no bar. For a width of 300, 50 percent gives 139 + 12 = 151; from 99 percent on the
// bar jumps to its full end at 288.
int CProgressBox::BarRight(int w) const {
  if (countMode_ || shown_ <= 0) return 0;
  if (shown_ >= 99) return w - 12;
  return static_cast<int>(shown_ / 100.0 * (w - 19 - 4) + 0.5) + 12;
}

// Paints from back to front: background, title, frame, bar, then the number on top of the bar. Its
// y of h - 15 is the text's baseline.
void CProgressBox::Draw(QPainter& p, int w, int h) const {
  p.fillRect(0, 0, w, h, FromBgr(0xC8C8C8));
  if (!title_.empty()) {
    p.setPen(Qt::black);
    p.drawText(QRect(0, 8, w, h - 8), Qt::AlignHCenter | Qt::AlignTop, Q(title_));
  }
  p.setPen(FromBgr(0x000080));
  p.setBrush(FromBgr(0xBEBEBE));
  p.drawRect(10, h - 32, w - 20, 22);
  if (const int r = BarRight(w); r > 12) {
    p.setPen(FromBgr(0xFFFF80));
    p.setBrush(FromBgr(0xFFFF80));
    p.drawRect(12, h - 30, r - 12, 18);
  }
  p.setPen(FromBgr(0x0000C8));
  p.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  const QString text = Q(BarText());
  const int tw = p.fontMetrics().horizontalAdvance(text);
  p.drawText(w / 2 - tw / 2, h - 15, text);
}

void CProgressBox::Repaint() {
  if (!window_) return;
  ++paints_;
  // The caller keeps the GUI thread busy: the box paints itself right now.
  window_->repaint();
}

void GxBoxProgress::Open(std::u16string_view title, std::u16string_view text, std::int64_t total) {
  // Create resets title and range, so text and limits must follow it. The text replaces the title
  // drawn inside the box, while the window's caption keeps the title. A total of 0 makes both ends
  // equal and so gives a running count.
  box_.Create(parent_, width_, height_, title);
  if (!text.empty()) box_.SetText(text);
  box_.SetRange(0, total);
}

CProgressBox& CProgressBox::Shared() {
  static CProgressBox box;
  return box;
}

// ---- CProgressWnd -------------------------------------------------------------------------------

class CProgressWnd::Widget : public QWidget {
 public:
  Widget(CProgressWnd* owner, QWidget* parent)
      : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint), owner_(owner) {
    setObjectName(QStringLiteral("ProgressWnd"));
    // The size must be fixed before the button is placed, since its position is taken from width()
    // and height(): x 100, y 118.
    setFixedSize(300, 150);
    auto* cancel = new QPushButton(Q(GetLangStr(u"TIN_CANCEL")), this);
    cancel->setObjectName(QStringLiteral("101"));
    cancel->setGeometry(width() / 2 - 50, height() - 32, 100, 24);
    // A click only sets the flag; the window stays open until Destroy. The click arrives only when
    // events are processed, so a long job has to let them through.
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { owner_->cancelled_ = true; });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width(), height() - 32, palette().button());
    p.setPen(Qt::black);
    const int tops[3] = {8, 30, 52};
    for (int i = 0; i < 3; ++i)
      p.drawText(QRect(0, tops[i], width(), 20), Qt::AlignHCenter | Qt::AlignTop, Q(owner_->lines_[i]));
  }

 private:
  CProgressWnd* owner_;
};

CProgressWnd::CProgressWnd() = default;

CProgressWnd::~CProgressWnd() { Destroy(); }

bool CProgressWnd::Create(void* parent, std::u16string_view title) {
  // Unlike the box, an open window is not replaced: the second call fails and leaves its texts and
  // cancel flag alone.
  if (window_ || !QApplication::instance()) return false;
  cancelled_ = false;
  for (auto& l : lines_) l.clear();
  auto* owner = static_cast<QWidget*>(parent);
  window_ = new Widget(this, owner ? owner->window() : nullptr);
  window_->setWindowTitle(Q(title));
  if (owner) {
    const QRect r = owner->window()->frameGeometry();
    // Centred on the frame of the top-level window, title bar included. For a frame from 0 to 999
    // the left edge is (999 - 300) / 2 = 349.
    window_->move((r.left() + r.right() - 300) / 2, (r.top() + r.bottom() - 150) / 2);
  }
  window_->show();
  window_->update();
  return true;
}

// Keeps 63 characters of each line. The texts are stored even without a window, but Create clears
// them, so they are set after it.
void CProgressWnd::SetTexts(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
  lines_[0].assign(a.substr(0, 63));
  lines_[1].assign(b.substr(0, 63));
  lines_[2].assign(c.substr(0, 63));
  if (window_) window_->update();
}

// False when nothing was open, so a repeated call, such as the destructor's, does no harm.
bool CProgressWnd::Destroy() {
  if (!window_) return false;
  delete window_;
  window_ = nullptr;
  return true;
}

bool CProgressWnd::Exists() const { return window_ != nullptr; }

void* CProgressWnd::Window() const { return window_; }

void InstallBriLoadBox() {
  // Over the window the user works in when the file is read.
  SetBriLoadBoxMaker(
      []() -> std::unique_ptr<GxProgress> { return std::make_unique<GxBoxProgress>(QApplication::activeWindow(), 370, 110); });
}
