#pragma once
// What an operator may touch, chosen by the main frame: the user level applied to the
// ribbon, the process panel and the vision window; the operator kept inside the
// operator category; the language for the next start and the visual style. Qt-free: the
// frame hands in its ribbon, the login dialog and the panel as small interfaces.

#include <filesystem>
#include <functional>
#include <optional>

class CParaStore;
class CRunState;
class CUserRights;
class IPromptService;

// Levels of the rights table.
inline constexpr int kLevelAdministrator = 1;
inline constexpr int kLevelTechnician = 2;
inline constexpr int kLevelOperator = 3;

/// The ribbon as the level rules see it.
class IRibbonCategories {
 public:
  virtual ~IRibbonCategories() = default;
  virtual void ShowOperatorCategory(bool show) = 0;
  virtual void RecalcLayout() = 0;
  virtual void ActivateOperatorCategory() = 0;
  virtual void ActivateFirstCategory() = 0;
  virtual bool OperatorCategoryActive() const = 0;
};

// Command ids of the level, language and style commands.
inline constexpr int ID_LOGIN_DURING_WORK = 1923;
inline constexpr int ID_LANGUAGE_SIMPLIFIED = 1997;
inline constexpr int ID_LANGUAGE_ENGLISH = 1998;
inline constexpr int ID_LANGUAGE_TRADITIONAL = 1999;
inline constexpr int ID_STYLE_FIRST = 145;
inline constexpr int ID_STYLE_BLUE = 151;
inline constexpr int ID_STYLE_WINDOWS7 = 155;
inline constexpr int ID_RIBBON_CUSTOMISE = 156;

class CFrameUserLevel {
 public:
  /// profile: the program folder's settings file that keeps "ApplicationLook".
  CFrameUserLevel(CParaStore& params, CRunState& runState, IRibbonCategories& ribbon, IPromptService& prompts,
                  std::filesystem::path profile);

  /// Shows the login dialog modally for a level; the confirmed level, nullopt when the
  /// login was cancelled.
  std::function<std::optional<int>(int currentLevel)> login;
  /// The panel's run-state rule (running keeps the setting commands disabled).
  std::function<void(bool running)> panelSetRunState;
  /// The vision window's operation mode.
  std::function<void(int level)> visionOperationMode;
  /// Applies a visual style to the windows (command id 145..155 or another value).
  std::function<void(int style)> applyStyle;

  /// The rights object that protected commands ask; it follows every level applied.
  void SetRights(CUserRights* rights) { m_pRights = rights; }

  int OperationMode() const;
  /// Applies a level to the rights, the vision window and the panel (any level other
  /// than 1 or 2 is the operator's).
  void ApplyUserLevel(int level);
  /// Command 1923.
  void LoginDuringWork();
  void LoginAtStart();
  /// WM_OPERATOR_MODE; answers 1.
  int OnOperatorModeMessage(long long lParam);
  /// The ribbon's category changed: an operator stays in the operator category.
  void OnCategoryChanged();
  /// The idle time-out: back to the operator level.
  void IdleAutoLock();

  /// Commands 1997, 1998, 1999: the language for the next start.
  void ChooseLanguage(int command);
  bool LanguageChecked(int command) const;
  int LanguageChoice() const { return m_nLanguageChoice; }
  /// At close: the choice becomes PrefSys.ini [SYSTEM] Language.
  void StoreLanguage();
  /// The choice taken again from the settings in memory (after they were read anew).
  void TakeStoredLanguage();

  /// The style of "ApplicationLook" (default 151).
  int CurrentStyle() const { return m_nStyle; }
  /// Commands 145..155.
  void ChooseStyle(int command);
  bool StyleChecked(int command) const { return command == m_nStyle; }

 private:
  void SaveSettings();
  void EnterOperatorCategory();
  void LeaveOperatorCategory();

  CParaStore& m_params;
  CRunState& m_runState;
  IRibbonCategories& m_ribbon;
  IPromptService& m_prompts;
  CUserRights* m_pRights = nullptr;
  std::filesystem::path m_profile;
  int m_nLanguageChoice = 1;
  int m_nStyle = ID_STYLE_BLUE;
};
