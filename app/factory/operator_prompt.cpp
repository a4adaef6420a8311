/*
 * Asks the operator through modal Qt dialogs, each call blocking until the window closes, and
 * turns the answers into standard strings. Filters arrive as "title|patterns" pairs separated by
 * bars and are rewritten by QtFileFilter before the file dialogs see them. Callers reach the one
 * shared implementation through DefaultPrompt and know only the interface.
 */
#include "app/factory/operator_prompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "app/res/resource.h"
#include "app/res/string_table.h"

namespace {

class CQtPrompt final : public IOperatorPrompt {
 public:
  void Message(QWidget* parent, const std::string& text, EIcon icon, int timeoutMs) override {
    QMessageBox box(icon == EIcon::Information ? QMessageBox::Information
                    : icon == EIcon::Warning   ? QMessageBox::Warning
                                               : QMessageBox::Critical,
                    QStringLiteral("Corvane"), QString::fromStdString(text), QMessageBox::Ok, parent);
    // The box is the timer's context object, so a timer still pending when the operator closes the
    // box early is dropped with it. A timeout of zero or less leaves the box open until it is
    // answered.
    if (timeoutMs > 0) QTimer::singleShot(timeoutMs, &box, &QMessageBox::accept);
    box.exec();
  }

  // No is the default button, and closing the box also counts as No, so only an explicit Yes gives
  // true.
  bool AskYesNo(QWidget* parent, const std::string& text) override {
    return QMessageBox::warning(parent, QStringLiteral("Corvane"), QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  }

  std::optional<std::string> SaveFileName(QWidget* parent, const std::string& defaultName,
                                          const std::string& filter) override {
    QFileDialog dialog(parent, QString(), QString::fromStdString(defaultName),
                       QString::fromStdString(QtFileFilter(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix of the filter's first pattern ("*.rar"), csv when it names none.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // For "Archive|*.rar;*.zip" the second part is "*.rar;*.zip", its first pattern "*.rar", and
    // dropping two characters leaves "rar". The suffix is added only to a name typed without one.
    const QString first = parts.size() > 1 ? parts[1].split(QLatin1Char(';')).front() : QString();
    dialog.setDefaultSuffix(first.startsWith(QLatin1String("*.")) && first.size() > 2 ? first.mid(2)
                                                                                      : QStringLiteral("csv"));
    dialog.selectFile(QString::fromStdString(defaultName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
  }

  // A cancelled dialog gives an empty list, not a separate answer.
  std::vector<std::string> OpenFileNames(QWidget* parent, const std::string& filter) override {
    std::vector<std::string> names;
    for (const QString& file :
         QFileDialog::getOpenFileNames(parent, QString(), QString(), QString::fromStdString(QtFileFilter(filter))))
      names.push_back(file.toStdString());
    return names;
  }

  std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title) override {
    const QString folder = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title));
    // Qt reports a cancelled choice as an empty string, which becomes nullopt here.
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
  }
};

}  // namespace

IOperatorPrompt& DefaultPrompt() {
  // Built at the first call and kept until the program ends, so callers may hold the reference.
  static CQtPrompt prompt;
  return prompt;
}

// Turns "Text(*.txt;*.csv)|*.txt;*.csv" into "Text (*.txt *.csv)": Qt wants the patterns in
// brackets, separated by spaces, and the entries separated by two semicolons.
std::string QtFileFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  // Steps over title and patterns together; an odd last part is a title without patterns.
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString title = parts[i];
    // A title without its pattern list takes the patterns from its own brackets.
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
    if (patterns.isEmpty()) {
      const qsizetype open = title.indexOf(QLatin1Char('(')), close = title.lastIndexOf(QLatin1Char(')'));
      if (open >= 0 && close > open) patterns = title.mid(open + 1, close - open - 1);
    }
    const qsizetype open = title.indexOf(QLatin1Char('('));
    // The title's own bracket is cut off, since the patterns are appended in a new one.
    if (open >= 0) title = title.left(open);
    entries << title + QStringLiteral(" (") + patterns.split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                   QStringLiteral(")");
  }
  return entries.join(QStringLiteral(";;")).toStdString();
}

