/*
 * Gives the job commands their surroundings: lookups in the layer table and the document, operator
 * notices, logging and the drawing lock. The lookups go through the references held by the context
 * on every call, so nothing is cached here. Optional pointers may stay null and are tested before
 * use.
 */
#include "app/shell/job_context.h"

#include "app/editing/canvas_drills.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"

namespace {

// One default object serves every context whose pHooks is null; it has no data members, so
// contexts share no state through it.
IJobViewHooks& NoJobViewHooks() {
  static IJobViewHooks hooks;
  return hooks;
}

}  // namespace

TJobContext::TJobContext(CCorvaneApp& a, CCorvaneDoc& d, IPromptService& p) : app(a), doc(d), prompts(p) {}

void IJobViewHooks::TakeSplitCheck(int, GxCompareResult* result) { gxBlockCompareResultRelease(result); }

GxEngineHandle TJobContext::Window() const { return app.LayerTable().Window(); }

GxEngineHandle TJobContext::ShownBlock() const { return ::ShownBlock(Window()); }

GxEngineHandle TJobContext::ModelSpace() const { return app.LayerTable().ModelSpace(); }

bool TJobContext::BlockMode() const { return doc.m_jobData.m_nBlockMode == 2; }

IJobViewHooks& TJobContext::Hooks() { return pHooks ? *pHooks : NoJobViewHooks(); }

platform::Semaphore& TJobContext::DrawingLock() { return app.DrawingLock(); }

void TJobContext::ResetLocatedMarks() {
  if (pLocator && state.bMainWindow) pLocator->ResetLocateResults();
}

void TJobContext::Notice(const std::string& text, int timeoutMs) {
  prompts.Message(text, IPromptService::IconInformation, timeoutMs);
}

void TJobContext::LogInfo(const std::string& text) {
  // Passed as an argument, so a percent sign in the text is not read as a format.
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str());
}

// Replaces the first "%d" only: "%d of %d" with 5 gives "5 of %d".
std::string FillNumber(std::string text, int value) {
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

CJobLock::CJobLock(TJobContext& context) : m_lock(context.DrawingLock()) { m_lock.Wait(); }

CJobLock::~CJobLock() { m_lock.Release(); }
