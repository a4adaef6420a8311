#pragma once
// Texts of the production-run dialogs by string id, in the interface language; other
// ids come from the process texts.

#include <string>
#include <vector>

#include "app/shell/prompt_service.h"

namespace production_text {

inline constexpr int kSaveOk = 32803;
inline constexpr int kPromptCaption = 32818;
inline constexpr int kArrayFailed = 32938;
inline constexpr int kArrayCannotStart = 32939;
inline constexpr int kArrayProgress = 33023;
inline constexpr int kApplyParameters = 33079;
inline constexpr int kAxesNotHomed = 33080;
inline constexpr int kArrayStart = 33081;
inline constexpr int kWrongPassword = 33083;
inline constexpr int kCloseWhileRunning = 33137;
inline constexpr int kArrayStopped = 33138;
inline constexpr int kArrayBegins = 33139;
inline constexpr int kArrayDone = 33140;
inline constexpr int kSkipOrRecognise = 33141;
inline constexpr int kDoorOpen = 33167;
inline constexpr int kReady = 57345;

std::string Text(int id, int language);
std::string Text(int id);
/// Every id the table holds.
std::vector<int> Ids();

/// One box through the prompt service (nothing without one); the answer.
int ShowBox(IPromptService* prompts, const std::string& text, IPromptService::EIcon icon, int timeoutMs = 0,
            const std::string& caption = "Corvane", IPromptService::EButtons buttons = IPromptService::ButtonsOk);

}  // namespace production_text
