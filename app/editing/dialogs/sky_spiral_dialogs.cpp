/*
 * Builds the two sky-writing windows and the spiral window, fills them from the stored parameters
 * once in their constructors, and writes them back on Save. Each OnSave parses its number boxes
 * into locals or a copy first, so one refused entry leaves all stored values as they were. Only
 * then are the values stored and the file written, and the outcome is told through the services.
 * The two functions at the end open these windows as children of the calling page and reuse a
 * window that already exists.
 */
#include "app/editing/dialogs/sky_spiral_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/editing/spiral_para_table.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

constexpr int kSpiralSaveButton = 1612, kUse = 1937, kSmoothRadius = 2148, kSmoothAngle = 2149;
// The ids count up from these: the modes take 2200 to 2203 and the card's five edits 2204 to 2208,
// so the two ranges meet without overlapping.
constexpr int kModeFirst = 2200, kCardFirst = 2204;
constexpr int kSpiralTabs = 511;
constexpr int kTarget = 2181, kDistance = 2180, kInit = 2182, kOut = 2183, kIn = 2184;

// Gives both the objectName and the key for findChild, so the two always have the same form.
QString SkyId(int id) { return QString::number(id); }

// Blanks around the number are accepted. Empty text, "1.5mm" and "1,5" give nullopt. Qt also
// parses "inf" and "nan", which the isfinite test turns away.
std::optional<double> Real(const QLineEdit* edit) {
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "1.5" and numbers beyond the range of int are refused, not rounded or wrapped. Negative numbers
// pass.
std::optional<int> Whole(const QLineEdit* edit) {
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// An edit with its caption and, when given, its unit after it.
QLineEdit* Edit(QFormLayout* form, QWidget* owner, int id, const char* label, const QString& text,
                const char* unit = nullptr) {
  // The owner becomes the parent of the edit, which is what lets CSpiralDlg::OnSave find it again
  // by searching the page.
  auto* e = new QLineEdit(text, owner);
  e->setObjectName(SkyId(id));
  if (!unit) {
    form->addRow(QString::fromUtf8(label), e);
    return e;
  }
  // Created without a parent because the form takes ownership of the layout in addRow.
  auto* row = new QHBoxLayout;
  row->addWidget(e);
  row->addWidget(new QLabel(QString::fromUtf8(unit), owner));
  form->addRow(QString::fromUtf8(label), row);
  return e;
}

// A refused entry or a failed save; "Save ok" only after a save that worked.
void Tell(const editing::TEditingServices& services, const std::string& text, bool warning, int timeoutMs) {
  editing::TEditNotice notice;
  notice.text = text;
  notice.warning = warning;
  notice.timeoutMs = timeoutMs;
  // The answer is not used, since these notices ask nothing. A timeout of 0 leaves the notice open
  // until it is closed.
  services.Ask(notice);
}

// The outcome of saving PrefCtrl.ini: "Save ok" for shownMs, or the failure until closed.
void TellControlSaved(const editing::TEditingServices& services, bool saved, int shownMs) {
  if (saved) {
    Tell(services, res::SelectLangText(res::InterfaceLanguage(), "保存成功", "Save ok", "儲存成功"), false, shownMs);
  } else {
    Tell(services,
         res::SelectLangText(res::InterfaceLanguage(), "无法保存PrefCtrl.ini", "PrefCtrl.ini cannot be saved",
                             "無法儲存PrefCtrl.ini"),
         true, 0);
  }
}

QPushButton* SaveButton(QWidget* owner, QLayout* layout, int language) {
  auto* save = new QPushButton(QString::fromUtf8(res::SelectLangText(language, "保存", "Save", "儲存")), owner);
  // All three windows use the same button id, so a search for it has to start at the window in
  // question.
  save->setObjectName(SkyId(kSpiralSaveButton));
  layout->addWidget(save);
  return save;
}

// The format decides what the next save reads back: with "%g" 120 shows as 120 and 12.34567 as
// 12.3457, with "%.4f" 1.5 shows as 1.5000.
QString Number(double v, const char* format) { return QString::fromStdString(platform::FormatC(format, v)); }

}  // namespace

// ---------------------------------------------------------------- smoothing

CSkyWritingSmoothDlg::CSkyWritingSmoothDlg(const editing::TEditingServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  // OpenChild finds the existing window by this name, so it must equal the id passed in
  // OpenSkyWritingDialog.
  setObjectName(SkyId(569));
  // Captions follow the language in the settings, whereas the notices of OnSave follow
  // res::InterfaceLanguage(); the two can differ.
  const int language = services.params->Settings.Info.Language;
  setWindowTitle(QString::fromUtf8(res::SelectLangText(language, "空飞参数", "Skywriting parameter", "空飛引數")));
  const TControlParaInfo& c = services.params->ControlPara.Info;
  auto* form = new QFormLayout(this);
  m_use = new QCheckBox(
      QString::fromUtf8(res::SelectLangText(language, "启用空飞功能", "Skywriting forward radius", "啟用空飛功能")), this);
  m_use->setObjectName(SkyId(kUse));
  // Any value other than 0 counts as on; OnSave writes back 1 or 0.
  m_use->setChecked(c.SkyWritingForwardRadius != 0);
  form->addRow(m_use);
  m_radius = Edit(form, this, kSmoothRadius, res::SelectLangText(language, "空飞转弯半径：", "Smooth radius：", "空飛轉彎半徑："),
                  Number(c.SmoothRadius, "%g"));
  m_angle = Edit(form, this, kSmoothAngle, res::SelectLangText(language, "最大角度：", "Max angle：", "最大角度："),
                 Number(c.SmoothAngle, "%g"));
  connect(SaveButton(this, form, language), &QPushButton::clicked, this, &CSkyWritingSmoothDlg::OnSave);
}

void CSkyWritingSmoothDlg::OnSave() {
  const std::optional<double> radius = Real(m_radius), angle = Real(m_angle);
  // Both numbers are checked before the first assignment, so a bad angle does not leave a new
  // radius behind.
  if (!radius || !angle) {
    Tell(m_services,
         res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字", "Please enter a number", "請輸入一個數字"),
         true, 1000);
    return;
  }
  // m_services is a copy, but its params pointer leads to the application's own store, so the
  // change is visible outside this window.
  TControlParaInfo& c = m_services.params->ControlPara.Info;
  c.SkyWritingForwardRadius = m_use->isChecked() ? 1 : 0;
  c.SmoothRadius = *radius;
  c.SmoothAngle = *angle;
  TellControlSaved(m_services, m_services.params->ControlPara.Save(), 500);
}

// ---------------------------------------------------------------- card sky-writing

CSkyWritingDlg::CSkyWritingDlg(const editing::TEditingServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  // Must equal the id that OpenSkyWritingDialog passes for this window.
  setObjectName(SkyId(2198));
  setWindowTitle(QStringLiteral("SkyWriting"));
  const TControlParaInfo& c = services.params->ControlPara.Info;
  auto* form = new QFormLayout(this);
  // The position in this list is the value stored as SkyWritingMode; reordering it would change
  // the meaning of saved files.
  const char* modes[4] = {"禁用", "模式1", "模式2", "模式3"};
  for (int i = 0; i < 4; ++i) {
    // Radio buttons with the same parent exclude each other, so no button group is needed.
    m_modes[size_t(i)] = new QRadioButton(QString::fromUtf8(modes[i]), this);
    m_modes[size_t(i)]->setObjectName(SkyId(kModeFirst + i));
    form->addRow(m_modes[size_t(i)]);
  }
  const int mode = c.SkyWritingMode;
  // A stored mode outside 0 to 3, such as 7 or -1, selects the first button, and the next save
  // then stores 0.
  m_modes[size_t(mode >= 0 && mode <= 3 ? mode : 0)]->setChecked(true);
  const char* labels[5] = {"振镜滞后：", "开光偏移：", "切入时间：", "切出时间：", "最小偏转角度："};
  // Same order as the labels, as m_edits and as the assignments in OnSave; a change in one place
  // needs the others changed too.
  const QString values[5] = {QString::number(c.Timelag.Get()), QString::number(c.LaserOnShift.Get()),
                             QString::number(c.NpreTime.Get()), QString::number(c.NposTime.Get()),
                             Number(c.LimitAngle, "%g")};
  // The four times in microseconds, the angle in degrees.
  for (int i = 0; i < 5; ++i)
    m_edits[size_t(i)] = Edit(form, this, kCardFirst + i, labels[i], values[i], i < 4 ? "us" : "。");
  // The labels of this window are Chinese in every language, and the fixed 1 gives the button a
  // Chinese caption to match.
  connect(SaveButton(this, form, 1), &QPushButton::clicked, this, &CSkyWritingDlg::OnSave);
}

void CSkyWritingDlg::OnSave() {
  // The times are gathered here first, so a refusal at the fourth box leaves the first three
  // unstored.
  std::array<int, 4> times{};
  for (int i = 0; i < 4; ++i) {
    const std::optional<int> v = Whole(m_edits[size_t(i)]);
    if (!v) {
      Tell(m_services,
           res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字", "Please enter a number", "請輸入一個數字"),
           true, 1000);
      return;
    }
    times[size_t(i)] = *v;
  }
  // The angle may have a fraction, so unlike the four times it is read with Real.
  const std::optional<double> limit = Real(m_edits[4]);
  if (!limit) {
    Tell(m_services,
         res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字", "Please enter a number", "請輸入一個數字"),
         true, 1000);
    return;
  }
  TControlParaInfo& c = m_services.params->ControlPara.Info;
  // Exactly one button is checked, and its index becomes the mode.
  for (int i = 0; i < 4; ++i)
    if (m_modes[size_t(i)]->isChecked()) c.SkyWritingMode = i;
  c.Timelag = times[0];
  c.LaserOnShift = times[1];
  c.NpreTime = times[2];
  c.NposTime = times[3];
  c.LimitAngle = *limit;
  TellControlSaved(m_services, m_services.params->ControlPara.Save(), 800);
}

// ---------------------------------------------------------------- spiral

CSpiralDlg::CSpiralDlg(const editing::TEditingServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName(SkyId(592));
  const int language = services.params->Settings.Info.Language;
  setWindowTitle(QString::fromUtf8(res::SelectLangText(language, "螺旋线", "Spiral", "螺旋線")));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(SkyId(kSpiralTabs));
  layout->addWidget(m_tabs);
  // Without a table the pages show default records, and OnSave returns without doing anything.
  const TSpiralTable records = services.spirals ? services.spirals->m_records : TSpiralTable{};
  for (int i = 0; i < 12; ++i) {
    const TSpiralPara& r = records[size_t(i)];
    auto* page = new QWidget(m_tabs);
    // All twelve pages share this name, and their controls share ids as well. A control is
    // therefore looked up from its page, and the page from its tab index.
    page->setObjectName(SkyId(593));
    auto* form = new QFormLayout(page);
    auto* use = new QCheckBox(QString::fromUtf8(res::SelectLangText(language, "使用螺旋线切割", "Use spiral", "使用螺旋線切割")), page);
    use->setObjectName(SkyId(kUse));
    use->setChecked(r.UseSpiralCut != 0);
    form->addRow(use);
    Edit(form, page, kTarget, res::SelectLangText(language, "目标半径：", "Targe radius：", "目標半徑："), Number(r.TargetRadius, "%.4f"), "mm");
    Edit(form, page, kDistance, res::SelectLangText(language, "螺旋间距：", "Spiral distance：", "螺旋間距："), Number(r.SpiralDistance, "%.4f"), "mm");
    Edit(form, page, kInit, res::SelectLangText(language, "初始半径：", "Init Radius：", "初始半徑："), Number(r.InitRadius, "%.4f"), "mm");
    Edit(form, page, kOut, res::SelectLangText(language, "外边界环数：", "Out circle：", "外邊界環數："), QString::number(r.SpiralOutCircle));
    Edit(form, page, kIn, res::SelectLangText(language, "内边界环数：", "In circle：", "內邊界環數："), QString::number(r.SpiralInCircle));
    // The Chinese pages carry the reminder; nothing enforces it.
    if (language == 1 || language == 2)
      form->addRow(new QLabel(
          QString::fromUtf8(language == 1 ? "注：初始半径必须大于 0" : language == 2 ? "注：初始半徑必須大於0" : ""), page));
    // Tabs count from 1 and records from 0: record 0 is Layer1 and record 11 is Layer12.
    const std::string caption =
        platform::FormatC(language == 1 ? "图层%d" : language == 2 ? "圖層%d" : "Layer%d", i + 1);
    m_tabs->addTab(page, QString::fromStdString(caption));
  }
  // One button below the tabs saves all twelve pages, not just the visible one.
  connect(SaveButton(this, layout, language), &QPushButton::clicked, this, &CSpiralDlg::OnSave);
}

void CSpiralDlg::OnSave() {
  if (!m_services.spirals) return;
  // Works on a copy, so the shared table receives either all twelve records or none.
  TSpiralTable records = m_services.spirals->m_records;
  for (int i = 0; i < 12; ++i) {
    QWidget* page = m_tabs->widget(i);
    const auto edit = [page](int id) { return page->findChild<QLineEdit*>(SkyId(id)); };
    const std::optional<double> target = Real(edit(kTarget)), distance = Real(edit(kDistance)), init = Real(edit(kInit));
    const std::optional<int> out = Whole(edit(kOut)), in = Whole(edit(kIn));
    if (!target || !distance || !init || !out || !in) {
      // Brings the page with the refused entry to the front before the notice. With a bad entry on
      // Layer5 this is index 4, and the four records already read are dropped with the copy.
      m_tabs->setCurrentIndex(i);
      Tell(m_services,
           res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字", "Please enter a number", "請輸入一個數字"),
           true, 1000);
      return;
    }
    TSpiralPara& r = records[size_t(i)];
    r.UseSpiralCut = page->findChild<QCheckBox*>(SkyId(kUse))->isChecked() ? 1 : 0;
    r.TargetRadius = *target;
    r.SpiralDistance = *distance;
    r.InitRadius = *init;
    r.SpiralOutCircle = *out;
    r.SpiralInCircle = *in;
  }
  // Save takes no argument and writes what the table holds, so the new records have to be in place
  // before it is called.
  m_services.spirals->m_records = records;
  // Leaving here on a failure keeps spiralsSaved from being called for a table that did not reach
  // the file.
  if (!m_services.spirals->Save()) {
    Tell(m_services,
         res::SelectLangText(res::InterfaceLanguage(), "无法保存SpiralPara.ini", "SpiralPara.ini cannot be saved",
                             "無法儲存SpiralPara.ini"),
         true, 0);
    return;
  }
  // The hook is optional; when it is set, it runs after the file was written and before the user
  // is told.
  if (m_services.spiralsSaved) m_services.spiralsSaved();
  Tell(m_services, res::SelectLangText(res::InterfaceLanguage(), "保存成功！", "Save ok！", "儲存成功！"), false, 0);
}

namespace editing {

namespace {

// Returns the page's window of type T with this id and makes it if there is none. The page is its
// parent, so Qt deletes the window with the page. Closing it only hides it, so a window opened
// again shows its boxes as they were left and is not filled from the parameters anew.
template <class T>
QDialog* OpenChild(QWidget* page, int id, const TEditingServices& services) {
  // Only direct children count, because the window is created directly under the page.
  if (auto* open = page->findChild<T*>(SkyId(id), Qt::FindDirectChildrenOnly)) {
    open->show();
    // The window may already be visible behind another one, where show() alone would change
    // nothing.
    open->raise();
    return open;
  }
  auto* dialog = new T(services, page);
  // Non-modal, so the page stays usable while the window is open.
  dialog->setModal(false);
  dialog->show();
  return dialog;
}

}  // namespace

QDialog* OpenSkyWritingDialog(QWidget* page, const TEditingServices& services) {
  switch (services.params->DevicePara.Info.ScanerType.Get()) {
    case 0: return OpenChild<CSkyWritingSmoothDlg>(page, 569, services);
    case 1: return OpenChild<CSkyWritingDlg>(page, 2198, services);
    // Callers have to expect null for every other scanner type.
    default: return nullptr;
  }
}

// Does not depend on the scanner type, and opens even when the services have no spiral table.
QDialog* OpenSpiralDialog(QWidget* page, const TEditingServices& services) {
  return OpenChild<CSpiralDlg>(page, 592, services);
}

}  // namespace editing
