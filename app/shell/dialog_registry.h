#pragma once
// Dialogs the view opens belong to other parts of the program. Each part registers a
// factory for its dialog template here at start-up; the view asks the registry by
// template id. A template nobody registered is logged once and shows nothing.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// A dialog that shows one of several pages (the device parameter sheet).
class IPagedDialog {
 public:
  virtual ~IPagedDialog() = default;
  virtual void ShowPage(int page) = 0;
};

/// The code parameter dialog (602): shows the code-marking position of the platform the
/// executor switched to.
class ICodePositionView {
 public:
  virtual ~ICodePositionView() = default;
  virtual void ShowCodePosition(double x, double y) = 0;
};

/// A dialog that reloads what it shows after the job data changed.
class IRefreshableDialog {
 public:
  virtual ~IRefreshableDialog() = default;
  virtual void Refresh() = 0;
};

class CDialogRegistry {
 public:
  /// Builds the dialog as a child of the parent (may be null); null when it cannot.
  using Factory = std::function<QWidget*(QWidget* parent)>;

  /// The program's registry.
  static CDialogRegistry& Instance();

  void Register(int templateId, Factory factory);
  void Unregister(int templateId);
  bool IsRegistered(int templateId) const;
  /// A new dialog of the template; null when none is registered (logged once per
  /// template) or the factory gives none.
  QWidget* Create(int templateId, QWidget* parent);
  /// Every template that has a factory, in id order.
  std::vector<int> Registered() const;
  /// Every template asked for so far, with or without a factory.
  const std::set<int>& Asked() const { return m_asked; }

 private:
  std::map<int, Factory> m_factories;
  std::set<int> m_reported;
  std::set<int> m_asked;
};

/// The modeless dialogs of one owner (the view): created on first use, kept and only
/// shown again later, deleted with the owner. A dialog is known by its name (its class)
/// because one dialog may serve several commands and keeps the template it was first
/// made from.
class COwnedDialogs {
 public:
  explicit COwnedDialogs(QWidget* owner, CDialogRegistry& registry = CDialogRegistry::Instance());
  /// Deletes the dialogs, those named in the first-order list first.
  ~COwnedDialogs();
  COwnedDialogs(const COwnedDialogs&) = delete;
  COwnedDialogs& operator=(const COwnedDialogs&) = delete;

  /// The dialog of the name, created from the template on first use; null when the
  /// template has no factory (nothing is stored, so a later registration still works).
  QWidget* Get(const std::string& name, int templateId);
  /// Get, then shows it (and activates it); null when there is none.
  QWidget* Launch(const std::string& name, int templateId, bool activate);
  /// Deletes the dialog of the name and makes it again (a run dialog that must start
  /// fresh), then shows it.
  QWidget* Recreate(const std::string& name, int templateId, bool activate);
  /// The dialog of the name when it exists.
  QWidget* Find(const std::string& name) const;
  /// Names deleted first at destruction (the output dialog).
  void SetFirstToDelete(std::string name) { m_first = std::move(name); }
  /// Deletes every dialog now, in the destructor's order (a closing program, whose
  /// line windows stop their lines while the panel they drive still exists).
  void DeleteAll();

 private:
  QWidget* m_owner;
  CDialogRegistry& m_registry;
  // Guarded: a dialog that deleted itself is simply made again.
  std::map<std::string, QPointer<QWidget>> m_dialogs;
  std::string m_first;
};
