/*
 * Asks the user for a value or a file name through replaceable services. Callers fetch the current
 * service from ValueInputService or FileDialogService, pass a request and read the answer from
 * that same request when the call returns true. The Qt versions show modal dialogs, while the
 * scripted ones take their answers from a queue. The services in force are kept in file-wide
 * pointers that do not own them, so an installed service must outlive its use.
 */
#include "engine/view/prompt_services.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "engine/database/db_helpers.h"
#include "engine/view/view_helpers.h"
#include "engine/view/widget_application.h"

namespace {

using gxview::Q;

std::u16string U(const QString& s) {
  // The length is passed along, so a null character inside the text does not end the copy.
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

// The engine's "Input" dialog: prompt 101, field 102, confirm 1 and "Cancel" 2.
class QtValueInput : public GxValueInputService {
 public:
  bool Ask(GxValueRequest& r) override {
    // Without widgets the question counts as cancelled and the request stays as it was.
    if (!gx::WidgetsAvailableFor("input dialog")) return false;
    auto* owner = static_cast<QWidget*>(r.owner);
    QDialog dialog(owner ? owner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("1901"));
    dialog.setWindowTitle(Q(r.title));
    auto* prompt = new QLabel(Q(r.prompt), &dialog);
    prompt->setObjectName(QStringLiteral("101"));
    auto* field = new QLineEdit(Q(r.text), &dialog);
    field->setObjectName(QStringLiteral("102"));
    // One place is held back from maxLength, so 30 allows 29 characters. The field takes at least
    // 1, even where the cut after the dialog leaves nothing.
    field->setMaxLength(std::max(1, r.maxLength - 1));
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Q(GetLangStr(u"TIN_CANCEL")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(field);
    layout->addWidget(buttons);
    if (r.x >= 0 || r.y >= 0) dialog.move(r.x, r.y);
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted) return false;
    // Applies the exact limit again: with maxLength 1 the field accepts one character, but the
    // answer becomes empty.
    r.text = U(field->text()).substr(0, static_cast<std::size_t>(std::max(0, r.maxLength - 1)));
    return true;
  }
};

// "Name (*.a;*.b)|*.a;*.b|..." as Qt filters "Name (*.a *.b);;...".
QString QtFilter(std::u16string_view filter) {
  const QStringList parts = Q(filter).split(QLatin1Char('|'));
  QStringList out;
  // Names and patterns come in pairs, so a last part without a partner, such as the empty one
  // after a closing bar, is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString name = parts[i];
    const qsizetype open = name.indexOf(QLatin1Char('('));
    // Qt reads the patterns from the parentheses, so the name's own are cut off before new ones
    // are added: "Image (*.a;*.b)" with "*.a;*.b" gives "Image (*.a *.b)".
    if (open > 0) name = name.left(open).trimmed();
    out << QStringLiteral("%1 (%2)").arg(name, patterns);
  }
  return out.join(QStringLiteral(";;"));
}

class QtFileDialog : public GxFileDialogService {
 public:
  bool OpenFile(GxFileRequest& r) override {
    if (!gx::WidgetsAvailableFor("file dialog")) return false;
    QString start = Q(r.folder);
    // A relative suggestion is placed in the start folder; an absolute one replaces it.
    if (!r.path.empty()) start = QFileInfo(QDir(start), Q(r.path)).filePath();
    const QString chosen =
        QFileDialog::getOpenFileName(static_cast<QWidget*>(r.owner), QString(), start, QtFilter(r.filter));
    if (chosen.isEmpty()) return false;
    r.path = U(chosen);
    r.folder = U(QFileInfo(chosen).absolutePath());
    return true;
  }
  bool SaveFile(GxFileRequest& r) override {
    if (!gx::WidgetsAvailableFor("file dialog")) return false;
    QString start = Q(r.folder);
    if (!r.path.empty()) start = QFileInfo(QDir(start), Q(r.path)).filePath();
    // A dialog object is used here because the static Qt call has no way to set a default suffix,
    // which is added to names typed without one.
    QFileDialog dialog(static_cast<QWidget*>(r.owner), QString(), start, QtFilter(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Q(r.defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().front();
    r.path = U(chosen);
    r.folder = U(QFileInfo(chosen).absolutePath());
    return true;
  }
};

QtValueInput g_qtValueInput;
GxValueInputService* g_valueInput = nullptr;
GxValueInputService* g_defaultValueInput = nullptr;
QtFileDialog g_qtFileDialog;
GxFileDialogService* g_fileDialog = nullptr;

}  // namespace

// An installed service comes first, then the default one, then the Qt dialog. Setting null at one
// level therefore falls through to the next.
GxValueInputService& ValueInputService() {
  if (g_valueInput) return *g_valueInput;
  return g_defaultValueInput ? *g_defaultValueInput : g_qtValueInput;
}
void SetValueInputService(GxValueInputService* service) { g_valueInput = service; }
void SetDefaultValueInputService(GxValueInputService* service) { g_defaultValueInput = service; }

bool GxScriptedValueInput::Ask(GxValueRequest& request) {
  // The request is recorded before it is answered, so it holds the text that was offered, and
  // cancelled questions are recorded too.
  asked.push_back(request);
  if (answers.empty() || !answers.front()) {
    // An empty entry is one scripted cancel and is used up; a script that has run out cancels
    // every further question.
    if (!answers.empty()) answers.pop_front();
    return false;
  }
  // Cut like the real dialog's answer: with maxLength 4, "hello" becomes "hel".
  request.text = answers.front()->substr(0, static_cast<std::size_t>(std::max(0, request.maxLength - 1)));
  answers.pop_front();
  return true;
}

GxFileDialogService& FileDialogService() { return g_fileDialog ? *g_fileDialog : g_qtFileDialog; }
void SetFileDialogService(GxFileDialogService* service) { g_fileDialog = service; }

bool GxScriptedFileDialog::OpenFile(GxFileRequest& request) {
  asked.push_back(request);
  if (answers.empty() || !answers.front()) {
    if (!answers.empty()) answers.pop_front();
    return false;
  }
  // The path is taken as scripted, with no default extension added, also when the request is for
  // saving.
  request.path = *answers.front();
  request.folder = FolderOf(request.path);
  answers.pop_front();
  return true;
}

std::u16string FolderOf(std::u16string_view path) {
  // Either kind of slash separates, and the last one is not part of the result: "a/b.bri" gives
  // "a", while "/b.bri" gives an empty folder.
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}
