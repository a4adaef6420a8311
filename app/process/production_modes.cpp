/*
 * Keeps one set of callbacks per production mode and forwards the panel's calls to it. Find copies
 * the set out under m_lock and the callback then runs unlocked, so it can call Install or Remove
 * without deadlock. Remove erases the entry, not a copy a caller has already taken.
 */
#include "app/process/production_modes.h"

#include "app/process/robot_arm.h"

void CProductionModes::Install(EMode mode, THandler handler) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_handlers[mode] = std::move(handler);
}

void CProductionModes::Remove(EMode mode) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_handlers.erase(mode);
}

bool CProductionModes::Find(EMode mode, THandler* handler) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_handlers.find(mode);
  // On a miss *handler is left untouched, so callers must test the result.
  if (it == m_handlers.end()) return false;
  *handler = it->second;
  return true;
}

bool CProductionModes::Has(EMode mode) {
  THandler handler;
  return Find(mode, &handler);
}

bool CProductionModes::Act(EMode mode, EAction action) {
  THandler handler;
  // An empty std::function would throw when called, so an unset act counts as not handled.
  if (!Find(mode, &handler) || !handler.act) return false;
  return handler.act(action);
}

bool CProductionModes::IsRunning(EMode mode) {
  THandler handler;
  return Find(mode, &handler) && handler.isRunning && handler.isRunning();
}

bool CProductionModes::SkipRequested(EMode mode) {
  THandler handler;
  return Find(mode, &handler) && handler.skipRequested && handler.skipRequested();
}

int CProductionModes::SectionIndex(EMode mode) {
  THandler handler;
  // 0 also stands for a mode without handlers.
  return Find(mode, &handler) && handler.sectionIndex ? handler.sectionIndex() : 0;
}

void CProductionModes::RejectBoard(int platform) {
  // Platform 2 clears its own flag, any other number clears platform 1's; without an arm nothing
  // happens.
  if (CMachanicalArm* arm = m_arm.get()) (platform == 2 ? arm->Line().plat2BoardOk : arm->Line().plat1BoardOk) = 0;
}
