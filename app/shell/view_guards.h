#pragma once
// The checks every command of the main view makes before it acts: no processing runs,
// the user holds a right, a document exists, the job is not split into blocks. A check
// that fails tells the operator in a self-closing notice and the command does nothing.

#include <functional>
#include <string>
#include <vector>

class CRunState;
class IPromptService;

/// One check of a command, in the order the command makes them.
struct TViewCheck {
  enum Kind { Busy, Right, Document, NotBlockMode };
  Kind kind = Busy;
  int value = 0;  // Right: the right number; NotBlockMode: the refusal's string id
  int timeoutMs = 0;  // NotBlockMode: how long the refusal shows

  bool operator==(const TViewCheck&) const = default;
};

/// Short names for the command tables.
namespace viewcheck {
inline constexpr TViewCheck B{TViewCheck::Busy};
inline constexpr TViewCheck R101{TViewCheck::Right, 101};
inline constexpr TViewCheck R200{TViewCheck::Right, 200};
inline constexpr TViewCheck R310{TViewCheck::Right, 310};
inline constexpr TViewCheck Doc{TViewCheck::Document};
}  // namespace viewcheck

/// What the checks read. Every function may be empty: an empty rights function grants
/// nothing, an empty document function means no document, an empty block-mode
/// function means not in block mode.
struct TViewGuardSources {
  CRunState* runState = nullptr;
  std::function<bool(int right)> hasRight;
  std::function<bool()> hasDocument;
  std::function<bool()> inBlockMode;
};

class CViewGuards {
 public:
  /// Notices are shown this long (ms).
  static constexpr int kNoticeMs = 1000;

  CViewGuards(IPromptService& prompts, TViewGuardSources sources);

  /// True when no processing runs; otherwise the busy notice (string 33090, 1 s).
  bool CheckNotProcessing();
  /// True when the current user holds the right; otherwise the rights notice (33084).
  bool CheckRight(int right);
  /// Makes the checks in order and stops at the first that fails; true when all pass.
  bool Pass(const std::vector<TViewCheck>& checks);

  /// The self-closing notice of the view's commands: no owner, caption "Corvane",
  /// information icon; waits until it closes.
  void Notice(const std::string& text, int timeoutMs = kNoticeMs);

  IPromptService& Prompts() { return m_prompts; }
  bool IsProcessing() const;
  bool HasRight(int right) const { return m_sources.hasRight && m_sources.hasRight(right); }
  bool HasDocument() const { return m_sources.hasDocument && m_sources.hasDocument(); }
  bool InBlockMode() const { return m_sources.inBlockMode && m_sources.inBlockMode(); }

 private:
  IPromptService& m_prompts;
  TViewGuardSources m_sources;
};
