/*
 * Lets the operator type a rotation angle, edit the overall offset and scaling, and read the size
 * of the selection or a deformation. Small helpers create the edits and buttons under their
 * numeric ids and turn typed text into numbers. The rotation answer leaves through a dynamic
 * property, while the offset window loads the shared control parameters at each showing and writes
 * them back on OK. The size window asks a callback whenever it is to be shown, and the deformation
 * window formats its public fields when UpdateDisplay is called. Captions are picked in the
 * constructors, so a change of language reaches newly built windows.
 */
#include "app/editing/dialogs/value_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

// Plain decimal text, 1762 becoming "1762"; creation and lookup must both use this form or
// findChild comes back empty.
QString ValueId(int id) { return QString::number(id); }

// The owner deletes the edit. Where the form belongs to a group box, adding the row moves the edit
// under that box, so later lookups have to search the children recursively, as findChild does by
// default.
QLineEdit* AddEdit(QFormLayout* form, QWidget* owner, int id, const char* label, bool readOnly = false) {
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(ValueId(id));
  edit->setReadOnly(readOnly);
  form->addRow(QString::fromUtf8(label), edit);
  return edit;
}

// The role decides the signal of the button box: AcceptRole raises accepted, RejectRole raises
// rejected. The id is just the object name and takes no part in that, which is why Cancel can be 4
// in one window and 2 in another.
QPushButton* AddButton(QDialogButtonBox* box, int id, const char* text, QDialogButtonBox::ButtonRole role) {
  auto* b = box->addButton(QString::fromUtf8(text), role);
  b->setObjectName(ValueId(id));
  return b;
}

// A whole text as a number (blanks around it allowed).
std::optional<double> WholeNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// As much of a number as the text begins with, 0 without one; "inf" and "nan" are no
// scale either.
double LeadingNumber(const QString& text) {
  // atof stops at the first character that does not fit: "1.5x" gives 1.5 and "abc" gives 0. A
  // number too large for a double comes back infinite and so ends as 0 too.
  const double v = std::atof(text.toStdString().c_str());
  return std::isfinite(v) ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------- rotation

CRotationValueDlg::CRotationValueDlg(int language, QWidget* parent) : QDialog(parent) {
  setObjectName(ValueId(261));
  setWindowTitle(QString::fromUtf8(res::SelectLangText(language, "旋转角度", "Rotation", "旋轉角度")));
  auto* form = new QFormLayout(this);
  m_edit = AddEdit(form, this, 1762, res::SelectLangText(language, "旋转角度（0-360）：", "Rotation(0-360):",
                                                          "旋轉角度（0-360）："));
  auto* buttons = new QDialogButtonBox(this);
  // The default button is the one Enter triggers, so typing an angle and pressing Enter is enough.
  AddButton(buttons, 1, res::SelectLangText(language, "确定", "OK", "確定"), QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  AddButton(buttons, 4, res::SelectLangText(language, "取消", "Cancel", "取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // Set before the window is shown, so that a caller reading the property after Cancel finds 0:
  // reject does not touch it.
  setProperty("value", 0);
}

// atol skips leading blanks, takes a sign and stops at the first character that is no digit: " -3"
// gives -3 and "45.7" gives 45, cut and not rounded. The 0-360 of the caption is not applied, so
// "400" stays 400.
int CRotationValueDlg::ParseAngle(const std::string& text) { return static_cast<int>(std::atol(text.c_str())); }

// The angle and the property are set before the base call, because QDialog::accept closes the
// window and emits its signals; a slot connected to them can already read the new value.
void CRotationValueDlg::accept() {
  m_angle = ParseAngle(m_edit->text().toStdString());
  setProperty("value", m_angle);
  QDialog::accept();
}

// ---------------------------------------------------------------- offset

COffsetDialog::COffsetDialog(const editing::TEditingServices& services, int templateId, QWidget* parent)
    : QDialog(parent), m_services(services), m_template(templateId == 583 ? 583 : 228) {
  // A template id other than 583 has become 228 by now, so the later tests need to tell just two
  // windows apart.
  setObjectName(ValueId(m_template));
  // The params pointer must be set for this window: the constructor, LoadValues and accept all
  // read it without a test.
  const int language = services.params->Settings.Info.Language;
  setWindowTitle(QString::fromUtf8(res::SelectLangText(language, "整体偏移", "Overall Offset", "整體偏移")));
  auto* layout = new QVBoxLayout(this);
  auto* offset = new QGroupBox(this);
  auto* of = new QFormLayout(offset);
  m_useOffset = new QCheckBox(
      QString::fromUtf8(res::SelectLangText(language, "启用整体偏移", "Enable overall offset", "啟用整體偏移")), offset);
  m_useOffset->setObjectName(ValueId(1522));
  of->addRow(m_useOffset);
  m_offsetX = AddEdit(of, offset, 1374, "X (mm):");
  m_offsetY = AddEdit(of, offset, 1377, "Y (mm):");
  layout->addWidget(offset);
  m_scaleGroup = new QGroupBox(QString::fromUtf8(res::SelectLangText(language, "缩放大小", "Reduce expand", "縮放大小")), this);
  auto* sf = new QFormLayout(m_scaleGroup);
  m_useScale = new QCheckBox(QString::fromUtf8(res::SelectLangText(language, "启用缩放", "Enable", "啟用縮放")), m_scaleGroup);
  m_useScale->setObjectName(ValueId(2068));
  sf->addRow(m_useScale);
  m_scaleX = AddEdit(sf, m_scaleGroup, 2069, "X:");
  m_scaleY = AddEdit(sf, m_scaleGroup, 2070, "Y:");
  layout->addWidget(m_scaleGroup);
  // The scaling group is built in both windows and merely hidden in 583. LoadValues and accept can
  // therefore use its controls without asking which window they serve.
  m_scaleGroup->setVisible(m_template == 228);
  // What the two settings are for and when they go off again; the window without the
  // scaling leaves out its line.
  std::vector<const char*> notes = {
      res::SelectLangText(language, "整体偏移用于修正Mark点定位后切割位置与应有位置之间的偏差。",
                          "The overall offset corrects a deviation between the cut and the position it should have "
                          "after mark alignment.",
                          "整體偏移用於修正Mark點定位後切割位置與應有位置之間的偏差。"),
      res::SelectLangText(language, "偏移值不能太大，以免超出平台行程。",
                          "Keep the offset values small, lest the platform travel be exceeded.",
                          "偏移值不能太大，以免超出平臺行程。")};
  // Inserted before the last note and not after it, and numbered later from its place in the list:
  // window 228 counts to 4, window 583 to 3 without a gap.
  if (m_template == 228)
    notes.push_back(res::SelectLangText(language, "缩放只用于不定位的切割。", "The scaling serves only cutting without locating.",
                                        "縮放只用於不定位的切割。"));
  notes.push_back(res::SelectLangText(language, "每次打开文件时，两个启用选项都会被清除。",
                                      "Both enable options are cleared whenever a file is opened.",
                                      "每次開啟檔案時，兩個啟用選項都會被清除。"));
  QString noteText = QString::fromUtf8(res::SelectLangText(language, "说明：", "Notes:", "說明："));
  // Each arg call fills the lowest marker left, so number, separator and note go in that order;
  // the first line in English starts "1. The overall offset". The note comes last, so its text is
  // not searched for markers.
  for (std::size_t i = 0; i < notes.size(); ++i)
    noteText += QString("\n%1%2%3").arg(i + 1).arg(QString::fromUtf8(res::SelectLangText(language, "、", ". ", "、")))
                    .arg(QString::fromUtf8(notes[i]));
  auto* note = new QLabel(noteText, this);
  // A name instead of an id, as the label has no number of its own; lookups use "note".
  note->setObjectName("note");
  note->setWordWrap(true);
  // The notes wrap to the width the groups take; they do not widen the window.
  note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(this);
  AddButton(buttons, 1, res::SelectLangText(language, "保存", "OK", "儲存"), QDialogButtonBox::AcceptRole)->setDefault(true);
  AddButton(buttons, 2, res::SelectLangText(language, "退出", "Cancel", "退出"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Fills the edits before the first showing as well. Without it an accept on a window not yet
  // shown would find empty offsets and refuse them.
  LoadValues();
}

void COffsetDialog::LoadValues() {
  const TControlParaInfo& c = m_services.params->ControlPara.Info;
  // Any value but 0 counts as switched on; accept stores exactly 1 or 0.
  m_useOffset->setChecked(c.UseOffset != 0);
  // Every digit a double holds, so an unchanged value is saved as it was.
  m_offsetX->setText(QString::fromStdString(platform::FormatC("%.15g", c.OffsetX.Get())));
  m_offsetY->setText(QString::fromStdString(platform::FormatC("%.15g", c.OffsetY.Get())));
  m_useScale->setChecked(c.ReduceExpand != 0);
  // The scales show four fixed decimals, so 1 appears as "1.0000", unlike the offsets, where 1.5
  // appears as "1.5".
  m_scaleX->setText(QString::fromStdString(platform::FormatC("%.4f", c.ReduceExpandX.Get())));
  m_scaleY->setText(QString::fromStdString(platform::FormatC("%.4f", c.ReduceExpandY.Get())));
}

// Reloading at the showing is what drops edits left from a Cancel: the dialog object and its texts
// outlive the closing, and reject does not reset them.
void COffsetDialog::showEvent(QShowEvent* event) {
  LoadValues();
  QDialog::showEvent(event);
}

void COffsetDialog::accept() {
  // The offsets must be numbers: the window stays open on the first that is not, once
  // the operator has read why. A scaling that is no number is 0, which scales nothing.
  for (QLineEdit* edit : {m_offsetX, m_offsetY}) {
    // X is tested before Y and the first failure returns, so one press of OK gives at most one
    // notice. Nothing has been stored at this point, which leaves the parameters as they were.
    if (!WholeNumber(edit->text())) {
      editing::TEditNotice notice;
      notice.text = res::SelectLangText(m_services.params->Settings.Info.Language, "请输入一个数字。",
                                        "Please enter a number.", "請輸入一個數字。");
      m_services.Ask(notice);
      // With the rejected text focused and selected, the next keys typed replace it.
      edit->setFocus();
      edit->selectAll();
      return;
    }
  }
  // Both texts have passed the loop, so the optionals hold a value here. All four numbers are read
  // before the first assignment below.
  const double x = *WholeNumber(m_offsetX->text()), y = *WholeNumber(m_offsetY->text());
  const double sx = LeadingNumber(m_scaleX->text()), sy = LeadingNumber(m_scaleY->text());
  // A reference into the shared store, not a copy: each assignment is seen at once by other users
  // of the parameters, and Save then writes them out.
  TControlParaInfo& c = m_services.params->ControlPara.Info;
  // The switch is stored apart from its numbers, so unticking a box keeps the values for the next
  // time.
  c.UseOffset = m_useOffset->isChecked() ? 1 : 0;
  c.OffsetX = x;
  c.OffsetY = y;
  c.ReduceExpand = m_useScale->isChecked() ? 1 : 0;
  c.ReduceExpandX = sx;
  c.ReduceExpandY = sy;
  // The save is neither confirmed nor checked; the dialog closes.
  m_services.params->ControlPara.Save();
  QDialog::accept();
}

// ---------------------------------------------------------------- area

CAreaDialog::CAreaDialog(const editing::TEditingServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName(ValueId(449));
  // This window also works without parameters; language 0 then selects the English texts.
  const int language = services.params ? static_cast<int>(services.params->Settings.Info.Language) : 0;
  setWindowTitle(QString::fromUtf8(
      res::SelectLangText(language, "显示选择宽度和高度", "Show Length and Height", "顯示選擇寬度和高度")));
  auto* form = new QFormLayout(this);
  m_width = AddEdit(form, this, 1093, res::SelectLangText(language, "宽：", "Lenght:", "寬："), true);
  m_height = AddEdit(form, this, 1096, res::SelectLangText(language, "高：", "Height:", "高："), true);
  auto* buttons = new QDialogButtonBox(this);
  // Both edits are read-only, so there is nothing to cancel and one button is enough.
  AddButton(buttons, 1, "O K", QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  form->addRow(buttons);
}

bool CAreaDialog::ShowSelectionSize() {
  // A callback that is not set counts as no selection, the same as one that returns nothing.
  const std::optional<std::array<double, 4>> r = m_services.selectionRect ? m_services.selectionRect() : std::nullopt;
  if (!r) return false;
  // Elements 1 and 3 are the horizontal limits, 0 and 2 the vertical ones, the larger first in
  // each pair. A rectangle {5, 7, 1, 4} gives a width of 7 - 4 = "3.0000 mm" and a height of 5 - 1
  // = "4.0000 mm".
  m_width->setText(QString::fromStdString(platform::FormatC("%.4f mm", (*r)[1] - (*r)[3])));
  m_height->setText(QString::fromStdString(platform::FormatC("%.4f mm", (*r)[0] - (*r)[2])));
  return true;
}

// show() and hide() both go through setVisible, so the test sits here and not in showEvent, which
// would come too late to keep the window hidden. Hiding takes no measurement.
void CAreaDialog::setVisible(bool visible) {
  // Every showing measures anew; with nothing selected the window stays as it was.
  if (visible && !ShowSelectionSize()) return;
  QDialog::setVisible(visible);
}

// ---------------------------------------------------------------- deformation

ShowOffsetDialog::ShowOffsetDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(ValueId(232));
  // No services are passed to this window, so it takes the global interface language and not the
  // one in the stored settings.
  const int language = res::InterfaceLanguage();
  const auto text = [language](const char* simplified, const char* english, const char* traditional) {
    return res::SelectLangText(language, simplified, english, traditional);
  };
  setWindowTitle(QString::fromUtf8(text("变形量", "Deformation", "變形量")));
  auto* layout = new QVBoxLayout(this);
  // Adds a titled box to the window and returns the form inside it; the box owns that form, the
  // dialog owns the box.
  const auto group = [this, layout](const char* title) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    layout->addWidget(box);
    return new QFormLayout(box);
  };
  QFormLayout* translation = group(text("平移量", "Translation", "平移量"));
  AddEdit(translation, this, 1533, "X:", true);
  AddEdit(translation, this, 1536, "Y:", true);
  QFormLayout* ratio = group(text("伸缩比率", "Expansion", "伸縮比率"));
  // The ids do not follow the rows: X is 1537 and Y is 1535, with the rotation at 1534.
  // UpdateDisplay has to use the same pairing.
  AddEdit(ratio, this, 1537, "X %:", true);
  AddEdit(ratio, this, 1535, "Y %:", true);
  QFormLayout* rotation = group(text("旋转角度", "Rotation", "旋轉角度"));
  AddEdit(rotation, this, 1534, text("弧度", "Rad:", "弧度"), true);
  QFormLayout* expansion = group(text("涨缩量", "Expansion2", "漲縮量"));
  AddEdit(expansion, this, 1764, "", true);
  AddEdit(expansion, this, 1766, "DIST:", true);
}

// Assigning the public fields changes nothing on screen until this is called. The values are
// rounded for display and not converted: a ratio of 99.999 reads "100.00". The distance is already
// text and is shown as it stands.
void ShowOffsetDialog::UpdateDisplay() {
  const auto set = [this](int id, const std::string& text) {
    // Searches through the group boxes down to the edit; an id without an edit is passed over
    // silently.
    if (auto* e = findChild<QLineEdit*>(ValueId(id))) e->setText(QString::fromStdString(text));
  };
  set(1533, platform::FormatC("%.3f", translationX));
  set(1536, platform::FormatC("%.3f", translationY));
  set(1537, platform::FormatC("%.2f", ratioX));
  set(1535, platform::FormatC("%.2f", ratioY));
  set(1534, platform::FormatC("%.4f", rotation));
  set(1764, platform::FormatC("%.4f", expansion));
  set(1766, distance);
}
