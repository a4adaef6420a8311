/*
 * Lets the user pick a point's base type, its four option bits and its size, with a live preview.
 * DlgSetPointType copies the caller's type and size into a PointTypeModel; the type list and check
 * boxes change the model at once and redraw a scratch drawing, while the size is read only on OK.
 * The caller's values are written after OK alone, so any other way out leaves them as they were.
 */
#include "engine/dialogs/point_type_choice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "engine/dialogs/dialog_frame.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/point.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

namespace {

constexpr int kFirstOptionBit = 5;
constexpr int kPointTypeHelpTopic = 32;

// Options 0 to 3 give 32, 64, 128 and 256, just above the five base type bits.
std::int32_t OptionBit(int which) { return std::int32_t{1} << (kFirstOptionBit + which); }

}  // namespace

// Zero counts as relative, and so does NaN, since neither is above 0.
PointTypeModel::PointTypeModel(std::int32_t type, double size) : type_(type), size_(size), relative_(!(size > 0.0)) {}

// Replaces the low five bits and keeps the rest: type 35 (32 + 3) with index 4 becomes 36. Masking
// the index keeps a larger one out of the option bits.
void PointTypeModel::SetBaseType(int index) {
  type_ = (type_ & ~std::int32_t{31}) | (index & 31);
}

bool PointTypeModel::Option(int which) const { return (type_ & OptionBit(which)) != 0; }

void PointTypeModel::ToggleOption(int which) { type_ ^= OptionBit(which); }

std::u16string PointTypeModel::SizeText() const { return LengthText(std::fabs(size_), 4); }

// The sign of the stored size carries the kind, so a typed minus is dropped first: "-4" gives 4,
// or -4 when relative. Text that is no number leaves 0. A relative zero is stored as -0.0, which
// still equals 0 in PointStyleSizeFromChoice and becomes -1.
void PointTypeModel::Confirm(std::u16string_view sizeText, bool relative) {
  double v = 0.0;
  ReadDouble(sizeText, v, 11);
  v = std::fabs(v);
  size_ = relative ? -v : v;
  relative_ = relative;
}

double PointStyleSizeFromChoice(double chosen) { return chosen == 0.0 ? -1.0 : chosen; }

bool DlgSetPointType(QWidget* parent, std::int32_t& type, double& size) {
  if (!gx::WidgetsAvailableFor("point type")) return false;
  PointTypeModel model(type, size);
  GxEngineDialog dialog(parent, 1932, kPointTypeHelpTopic, &PlaceOf(1932));
  dialog.SetCloseCode(kEndCancel);
  dialog.setWindowTitle(Text(u"DG_SELPTYPE"));
  auto named = [](QWidget* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  QWidget* pointLabel = named(new QLabel(Text(u"DG_SPT_POINT"), &dialog), 101);
  auto* types = static_cast<QComboBox*>(named(new QComboBox(&dialog), 102));
  for (std::u16string_view key : {u"DG_SPT_PIXEL", u"DG_SPT_NONE", u"DG_SPT_PLUS", u"DG_SPT_X", u"DG_SPT_TICK"})
    types->addItem(Text(key));
  // A base type beyond the five entries, such as 7, shows no selection and stays in the model
  // until an entry is picked. Filling the list also moves its index, so the handler is connected
  // only later.
  types->setCurrentIndex(model.BaseType() < types->count() ? model.BaseType() : -1);
  // The preview shows one point of the chosen type at size 0.9 in a 2 x 2 view,
  // whatever size is typed.
  GxDrawing scratch;
  scratch.InitNew();
  scratch.pointMode = model.Type();
  scratch.pointSize = 0.9;
  auto* point = static_cast<GxDbPoint*>(scratch.ModelSpace()->NewEntity(kTypePoint));
  auto* previewGroup = new QGroupBox(QStringLiteral("Preview"), &dialog);
  previewGroup->setObjectName(QStringLiteral("112"));
  auto* preview = new PreviewFrame(previewGroup, 1.0);
  preview->setObjectName(QStringLiteral("113"));
  preview->FixView(GxExtents{-1, -1, 1, 1});
  preview->Show(scratch.ModelSpace());
  (new QVBoxLayout(previewGroup))->addWidget(preview);
  auto redraw = [&scratch, &model, preview, point] {
    scratch.pointMode = model.Type();
    if (point) {
      point->SetMode(model.Type());
      point->MarkChanged();
    }
    preview->Refit();
  };
  QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, [&model, redraw](int i) {
    // Index -1 means no selection; masked with 31 it would set all five base bits.
    if (i >= 0) model.SetBaseType(i);
    redraw();
  });
  auto* options = static_cast<QGroupBox*>(named(new QGroupBox(Text(u"DG_SPT_OPTIONS"), &dialog), 103));
  auto* optionLayout = new QVBoxLayout(options);
  const std::u16string_view optionKeys[] = {u"DG_SPT_CIRCLE", u"DG_SPT_SQUARE", u"DG_SPT_RHOMB", u"DG_SPT_FILLED"};
  for (int which = 0; which < 4; ++which) {
    auto* box = static_cast<QCheckBox*>(named(new QCheckBox(Text(optionKeys[which]), options), 104 + which));
    // Set before connecting, because the handler flips the bit: an initial tick reported to it
    // would clear the option just read.
    box->setChecked(model.Option(which));
    QObject::connect(box, &QCheckBox::toggled, &dialog, [&model, which, redraw] {
      model.ToggleOption(which);
      redraw();
    });
    optionLayout->addWidget(box);
  }
  QWidget* sizeLabel = named(new QLabel(Text(u"DG_SPT_SIZE"), &dialog), 109);
  auto* sizeField = static_cast<QLineEdit*>(named(new QLineEdit(QString::fromStdU16String(model.SizeText()), &dialog), 110));
  auto* sizeKind = static_cast<QComboBox*>(named(new QComboBox(&dialog), 111));
  sizeKind->addItem(Text(u"DG_SPT_ABSSIZE"));
  sizeKind->addItem(Text(u"DG_SPT_RELSIZE"));
  sizeKind->setCurrentIndex(model.Relative() ? 1 : 0);

  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  // Must run before the model's size is read below. It accepts any text, as Confirm turns
  // unreadable input into 0.
  dialog.SetConfirm([&] {
    model.Confirm(sizeField->text().toStdU16String(), sizeKind->currentIndex() == 1);
    return true;
  });
  auto* grid = new QGridLayout;
  grid->addWidget(pointLabel, 0, 0);
  grid->addWidget(types, 0, 1, 1, 2);
  grid->addWidget(options, 1, 0, 1, 3);
  grid->addWidget(sizeLabel, 2, 0);
  grid->addWidget(sizeField, 2, 1);
  grid->addWidget(sizeKind, 2, 2);
  grid->addWidget(previewGroup, 3, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  if (dialog.Run() != kEndOk) return false;
  type = model.Type();
  size = model.Size();
  return true;
}

}  // namespace gx::dlg
