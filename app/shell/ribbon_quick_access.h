#pragma once
// The ribbon's quick-access bar and its customisation window (command 156): the
// operator picks ribbon commands for a row of buttons beside the tabs; the choice is
// kept in the frame's profile, where the ribbon keeps the rest of its state.

#include <QDialog>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CFrameRibbon;
class QListWidget;

/// One command the ribbon offers: its id and the caption of its button.
struct TRibbonCommand {
  int id = 0;
  QString text;
};

/// The ribbon's commands in tab order, each once (the operator category repeats ids).
std::vector<TRibbonCommand> RibbonCommands(const CFrameRibbon& ribbon);

/// The customisation window: every ribbon command with a check for the bar.
class CRibbonCustomiseDlg : public QDialog {
  Q_OBJECT

 public:
  CRibbonCustomiseDlg(const std::vector<TRibbonCommand>& commands, const std::vector<int>& chosen, int language,
                      QWidget* parent = nullptr);
  /// The checked commands in the list's order.
  std::vector<int> Chosen() const;

 private:
  QListWidget* m_list = nullptr;
};

class CQuickAccessBar : public QWidget {
  Q_OBJECT

 public:
  /// profile: the frame's profile file; language: 1 simplified, 2 traditional, else English.
  CQuickAccessBar(CFrameRibbon& ribbon, std::filesystem::path profile, int language, QWidget* parent = nullptr);

  const std::vector<int>& Commands() const { return m_commands; }
  /// Opens the customisation window modally; a confirmed choice is shown and stored.
  void Customise();

  /// A bar button was pressed: its command id.
  std::function<void(int id)> onCommand;

 private:
  void Show(std::vector<int> ids);

  CFrameRibbon& m_ribbon;
  std::filesystem::path m_profile;
  int m_nLanguage;
  std::vector<int> m_commands;
};
