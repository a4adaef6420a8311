/*
 * Turns template ids into dialogs and manages how long those dialogs live. CDialogRegistry finds
 * the factory of an id and calls it; COwnedDialogs asks it for a dialog only when none is alive
 * under the given name, then keeps the result in a guarded pointer. Launch builds on Get, and
 * Recreate deletes the old dialog before going through Launch. Nothing here locks, and since
 * widgets are created and deleted, the calls belong on the GUI thread.
 */
#include "app/shell/dialog_registry.h"

#include "app/shell/core/logger.h"

CDialogRegistry& CDialogRegistry::Instance() {
  // Built on the first call, so registering does not depend on the initialisation order of static
  // objects.
  static CDialogRegistry registry;
  return registry;
}

// A second registration of the same id replaces the first.
void CDialogRegistry::Register(int templateId, Factory factory) { m_factories[templateId] = std::move(factory); }

void CDialogRegistry::Unregister(int templateId) { m_factories.erase(templateId); }

bool CDialogRegistry::IsRegistered(int templateId) const { return m_factories.count(templateId) != 0; }

std::vector<int> CDialogRegistry::Registered() const {
  std::vector<int> ids;
  for (const auto& [id, factory] : m_factories)
    if (factory) ids.push_back(id);
  return ids;
}

QWidget* CDialogRegistry::Create(int templateId, QWidget* parent) {
  m_asked.insert(templateId);
  const auto it = m_factories.find(templateId);
  if (it == m_factories.end() || !it->second) {
    // insert reports true only the first time an id is added, which limits the warning to one per
    // template.
    if (m_reported.insert(templateId).second) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Dialog %d is not available in this program", templateId);
    }
    return nullptr;
  }
  return it->second(parent);
}

COwnedDialogs::COwnedDialogs(QWidget* owner, CDialogRegistry& registry) : m_owner(owner), m_registry(registry) {}

COwnedDialogs::~COwnedDialogs() { DeleteAll(); }

void COwnedDialogs::DeleteAll() {
  auto drop = [](QPointer<QWidget>& dialog) { delete dialog.data(); };
  if (!m_first.empty()) {
    const auto it = m_dialogs.find(m_first);
    if (it != m_dialogs.end()) {
      drop(it->second);
      m_dialogs.erase(it);
    }
  }
  // Taken out first: a dialog's destructor may run events that ask for dialogs.
  std::map<std::string, QPointer<QWidget>> dialogs;
  dialogs.swap(m_dialogs);
  for (auto& [name, dialog] : dialogs) drop(dialog);
}

QWidget* COwnedDialogs::Find(const std::string& name) const {
  const auto it = m_dialogs.find(name);
  // A name whose dialog has since been deleted gives null, just like an unknown name.
  return it == m_dialogs.end() ? nullptr : it->second.data();
}

QWidget* COwnedDialogs::Get(const std::string& name, int templateId) {
  // While the dialog lives, templateId is ignored.
  if (QWidget* dialog = Find(name)) return dialog;
  QWidget* dialog = m_registry.Create(templateId, m_owner);
  if (!dialog) return nullptr;
  // Kept as a window of its own even when the factory gave it a parent.
  dialog->setWindowFlag(Qt::Window, true);
  dialog->setObjectName(QString::number(templateId));
  m_dialogs[name] = dialog;
  return dialog;
}

QWidget* COwnedDialogs::Launch(const std::string& name, int templateId, bool activate) {
  QWidget* dialog = Get(name, templateId);
  if (!dialog) return nullptr;
  dialog->show();
  if (activate) {
    dialog->raise();
    dialog->activateWindow();
  }
  return dialog;
}

QWidget* COwnedDialogs::Recreate(const std::string& name, int templateId, bool activate) {
  const auto it = m_dialogs.find(name);
  if (it != m_dialogs.end()) {
    // Deletes at once rather than through the event loop, so the dialog's own handlers must not
    // call this.
    delete it->second.data();
    m_dialogs.erase(it);
  }
  return Launch(name, templateId, activate);
}
