#pragma once
// The base of the engine's modal dialogs: object names are the control ids, the
// standard buttons OK (1), Cancel (2) and Help (9) take their texts from the string
// table, Help raises host event 101 with the dialog's topic and leaves the dialog
// open, Esc ends with 2 and the close box with the dialog's close code. A dialog
// with memory opens where it was last left (centred the first time).

#include <QDialog>
#include <functional>
#include <string_view>

class QHBoxLayout;
class QPushButton;

namespace gx::dlg {

struct DialogPlace;

class GxEngineDialog : public QDialog {
 public:
  /// `memory` null: centred on every opening.
  GxEngineDialog(QWidget* owner, int resourceId, int helpTopic, DialogPlace* memory);

  /// A push button with the id as object name and the text of the key.
  QPushButton* AddButton(int id, std::u16string_view key);
  /// The bottom row of most dialogs: a stretch, then OK (the default), Cancel and Help.
  QHBoxLayout* AddStandardButtonRow();
  /// The control with the id, or null.
  QWidget* Control(int id) const;
  template <class T>
  T* Control(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  /// Runs the dialog modally and answers its end code.
  int Run();
  void SetCloseCode(int code) { closeCode_ = code; }
  /// Opens centred over the owner window instead of the screen.
  void CentreOverOwner() { overOwner_ = true; }
  int HelpTopic() const { return helpTopic_; }
  /// Hides Help when the host has no procedure for event 101, putting the given
  /// buttons in its place.
  void HideHelpWithoutHost(std::initializer_list<int> movedIds);

  /// The OK button (1, or a dialog's own id): read, check and store; false keeps
  /// the dialog open.
  virtual bool Confirm() { return confirm_ ? confirm_() : true; }
  /// A confirm step given from outside (dialogs built without a class of their own).
  void SetConfirm(std::function<bool()> confirm) { confirm_ = std::move(confirm); }
  int EndCodeOfOk() const { return okCode_; }
  void SetOkCode(int code) { okCode_ = code; }

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void OnHelp();
  void OnOk();

 private:
  int helpTopic_;
  DialogPlace* memory_;
  int closeCode_ = 0;
  int okCode_ = 1;
  bool placed_ = false;
  bool overOwner_ = false;
  std::function<bool()> confirm_;
};

/// The text of a string-table key as a QString.
QString Text(std::u16string_view key);
/// True when the host registered a procedure for the help event.
bool HostHasHelp();

}  // namespace gx::dlg
