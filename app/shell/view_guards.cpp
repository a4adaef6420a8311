/*
 * Runs a command's list of checks and stops at the first that fails. Pass sends each entry to a
 * predicate that asks its source anew, so an answer holds only for the moment of the call. Busy,
 * right and block-mode refusals show a notice, while a missing document refuses silently.
 */
#include "app/shell/view_guards.h"

#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"

CViewGuards::CViewGuards(IPromptService& prompts, TViewGuardSources sources)
    : m_prompts(prompts), m_sources(std::move(sources)) {}

// Without a run state nothing counts as processing, so the busy check passes.
bool CViewGuards::IsProcessing() const { return m_sources.runState && m_sources.runState->IsProcessing(); }

void CViewGuards::Notice(const std::string& text, int timeoutMs) {
  m_prompts.Message(text, IPromptService::IconInformation, timeoutMs, "Corvane");
}

bool CViewGuards::CheckNotProcessing() {
  if (!IsProcessing()) return true;
  Notice(res::LoadText(IDS_PROCESSING_BUSY));
  return false;
}

bool CViewGuards::CheckRight(int right) {
  if (HasRight(right)) return true;
  Notice(res::LoadText(IDS_NO_PERMISSION));
  return false;
}

// An empty list passes. Order matters to the operator, who sees only the first refusal.
bool CViewGuards::Pass(const std::vector<TViewCheck>& checks) {
  for (const TViewCheck& check : checks) {
    switch (check.kind) {
      case TViewCheck::Busy:
        if (!CheckNotProcessing()) return false;
        break;
      case TViewCheck::Right:
        if (!CheckRight(check.value)) return false;
        break;
      case TViewCheck::Document:
        if (!HasDocument()) return false;
        break;
      case TViewCheck::NotBlockMode:
        if (InBlockMode()) {
          Notice(res::LoadText(check.value), check.timeoutMs);
          return false;
        }
        break;
    }
  }
  return true;
}
