/*
 * Keeps one operating level in step across the saved settings, the rights object, the vision
 * window, the process panel and the ribbon. Logins, the operator mode message and the idle
 * time-out each settle the level in Settings.Info.OperationMode, switch the ribbon where needed
 * and pass through ApplyUserLevel. That order matters, because ApplyUserLevel reads the stored
 * mode back for the panel. The language choice is held apart from the settings until
 * StoreLanguage, while a style is applied and stored at once.
 */
#include "app/shell/frame_user_level.h"

#include "app/factory/core/user_rights.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/profile.h"

namespace {
constexpr const char* kProfileSection = "Settings";
constexpr const char* kLookKey = "ApplicationLook";
}  // namespace

// The body must test m_profile, since the parameter has been moved from by then. With an empty
// path nothing is read and the style keeps its default, ID_STYLE_BLUE.
CFrameUserLevel::CFrameUserLevel(CParaStore& params, CRunState& runState, IRibbonCategories& ribbon,
                                 IPromptService& prompts, std::filesystem::path profile)
    : m_params(params), m_runState(runState), m_ribbon(ribbon), m_prompts(prompts), m_profile(std::move(profile)) {
  m_nLanguageChoice = m_params.Settings.Info.Language.Get();
  if (!m_profile.empty()) m_nStyle = platform::profile::GetInt(m_profile, kProfileSection, kLookKey, ID_STYLE_BLUE);
}

int CFrameUserLevel::OperationMode() const { return m_params.Settings.Info.OperationMode.Get(); }

void CFrameUserLevel::SaveSettings() {
  if (!m_params.Settings.Save()) CLogger::GetInstance()->WriteLine(CLogger::WARNING, "PrefSys.ini could not be saved");
}

// The category is shown and the layout recalculated before it is activated; LeaveOperatorCategory
// mirrors this order.
void CFrameUserLevel::EnterOperatorCategory() {
  m_ribbon.ShowOperatorCategory(true);
  m_ribbon.RecalcLayout();
  m_ribbon.ActivateOperatorCategory();
}

void CFrameUserLevel::LeaveOperatorCategory() {
  m_ribbon.ShowOperatorCategory(false);
  m_ribbon.RecalcLayout();
  m_ribbon.ActivateFirstCategory();
}

// Levels 1 and 2 are neither stored nor saved here, so the caller has to do that; any other level
// is stored as 3 and saved. Level 5, for example, gives the rights object 3 and the settings 3,
// but the vision window still receives 5.
void CFrameUserLevel::ApplyUserLevel(int level) {
  const bool raised = level == kLevelAdministrator || level == kLevelTechnician;
  if (!raised) {
    m_params.Settings.Info.OperationMode = kLevelOperator;
    SaveSettings();
  }
  if (m_pRights) m_pRights->SetLevel(raised ? level : kLevelOperator);
  if (visionOperationMode) visionOperationMode(level);
  // The argument is true for an operator, which keeps the setting commands disabled as if a run
  // were on. During a real run the panel is left alone, so a level change cannot alter its state.
  if (!m_runState.IsProcessing() && panelSetRunState) panelSetRunState(OperationMode() == kLevelOperator);
}

// A cancelled login, or no login callback, leaves everything as it was. The ribbon changes only
// when the operator boundary is crossed: from 3 to 2 leaves the operator category, from 1 to 2
// touches nothing on the ribbon.
void CFrameUserLevel::LoginDuringWork() {
  const int old = OperationMode();
  const std::optional<int> confirmed = login ? login(old) : std::nullopt;
  if (!confirmed) return;
  int level = *confirmed;
  if (level == kLevelAdministrator || level == kLevelTechnician) {
    if (old == kLevelOperator) {
      m_params.Settings.Info.OperationMode = level;
      LeaveOperatorCategory();
    }
  } else {
    // An unknown level is normalised before use, so a confirmed 7 goes on as 3 and the vision
    // window gets 3 as well.
    level = kLevelOperator;
    if (old != kLevelOperator) {
      m_params.Settings.Info.OperationMode = kLevelOperator;
      EnterOperatorCategory();
    }
  }
  ApplyUserLevel(level);
  // Needed for a change between administrator and technician: with old 2 and confirmed 1 neither
  // branch above stores the level, and ApplyUserLevel saves only the operator's.
  m_params.Settings.Info.OperationMode = level;
  SaveSettings();
}

// Asks from the operator level whatever mode was saved last. A cancelled login ends at level 3
// without a ribbon call, so the ribbon must already be showing the operator category.
void CFrameUserLevel::LoginAtStart() {
  const std::optional<int> confirmed = login ? login(kLevelOperator) : std::nullopt;
  int level = kLevelOperator;
  if (confirmed && (*confirmed == kLevelAdministrator || *confirmed == kLevelTechnician)) {
    level = *confirmed;
    m_params.Settings.Info.OperationMode = level;
    LeaveOperatorCategory();
  }
  m_params.Settings.Info.OperationMode = level;
  SaveSettings();
  ApplyUserLevel(level);
}

// An lParam of 1 selects the operator and any other value the administrator. The operator's mode
// is saved through ApplyUserLevel; the administrator's is only set in memory here.
int CFrameUserLevel::OnOperatorModeMessage(long long lParam) {
  if (lParam == 1) {
    m_params.Settings.Info.OperationMode = kLevelOperator;
    m_ribbon.ShowOperatorCategory(true);
    m_ribbon.ActivateOperatorCategory();
  } else {
    m_params.Settings.Info.OperationMode = kLevelAdministrator;
    m_ribbon.ShowOperatorCategory(false);
    m_ribbon.ActivateFirstCategory();
  }
  m_ribbon.RecalcLayout();
  ApplyUserLevel(OperationMode());
  return 1;
}

void CFrameUserLevel::OnCategoryChanged() {
  if (OperationMode() != kLevelOperator) return;
  // The check avoids activating a category that is already the active one.
  if (!m_ribbon.OperatorCategoryActive()) m_ribbon.ActivateOperatorCategory();
}

void CFrameUserLevel::IdleAutoLock() {
  m_params.Settings.Info.OperationMode = kLevelOperator;
  EnterOperatorCategory();
  ApplyUserLevel(kLevelOperator);
}

// Only the member changes, so the running program and the settings keep the old language until
// StoreLanguage. An unknown command returns before the restart message.
void CFrameUserLevel::ChooseLanguage(int command) {
  switch (command) {
    case ID_LANGUAGE_SIMPLIFIED: m_nLanguageChoice = 1; break;
    case ID_LANGUAGE_ENGLISH: m_nLanguageChoice = 0; break;
    case ID_LANGUAGE_TRADITIONAL: m_nLanguageChoice = 2; break;
    default: return;
  }
  m_prompts.Message(res::LoadText(IDS_RESTART_TO_APPLY), IPromptService::IconWarning);
}

bool CFrameUserLevel::LanguageChecked(int command) const {
  switch (command) {
    case ID_LANGUAGE_SIMPLIFIED: return m_nLanguageChoice == 1;
    case ID_LANGUAGE_ENGLISH: return m_nLanguageChoice == 0;
    case ID_LANGUAGE_TRADITIONAL: return m_nLanguageChoice == 2;
    default: return false;
  }
}

void CFrameUserLevel::TakeStoredLanguage() { m_nLanguageChoice = m_params.Settings.Info.Language.Get(); }

void CFrameUserLevel::StoreLanguage() {
  m_params.Settings.Info.Language = m_nLanguageChoice;
  SaveSettings();
}

// The new style counts as current even when the write fails; the failure is only logged, and the
// next start then reads whatever the profile still holds.
void CFrameUserLevel::ChooseStyle(int command) {
  m_nStyle = command;
  if (applyStyle) applyStyle(command);
  if (!m_profile.empty() &&
      !platform::profile::WriteString(m_profile, kProfileSection, kLookKey, std::to_string(command))) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The visual style could not be stored in %s",
                                      m_profile.string().c_str());
  }
}
