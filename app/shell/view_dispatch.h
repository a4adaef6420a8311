#pragma once
// The main view's commands by id: which checks each makes, in which order, and the
// handler it runs. A command given from a ribbon button, a menu, a key or a test goes
// through Dispatch, so it is checked and run the same way every time.

#include <functional>
#include <map>
#include <vector>

#include "app/shell/view_guards.h"

/// One row of the command table: the ids that issue the command and its checks.
struct TViewCommandRow {
  std::vector<int> ids;
  std::vector<TViewCheck> checks;
};

/// The checks of every command of the main view, in table order.
const std::vector<TViewCommandRow>& ViewCommandTable();
/// The checks of one id; null when the view does not know the id.
const std::vector<TViewCheck>* ViewCommandChecks(int id);

class CViewDispatch {
 public:
  using Handler = std::function<void()>;

  explicit CViewDispatch(CViewGuards& guards) : m_guards(guards) {}

  /// Binds a handler to an id of the table (checks from the table). An id outside the
  /// table is bound without checks.
  void Bind(int id, Handler handler);
  void Bind(std::initializer_list<int> ids, const Handler& handler);
  /// Makes the id's checks, then runs its handler (an id of the table without handler
  /// does nothing after its checks). False when the id is not the view's.
  bool Dispatch(int id);
  bool IsBound(int id) const { return m_handlers.count(id) != 0; }
  /// Every bound id, ascending.
  std::vector<int> BoundIds() const;

 private:
  CViewGuards& m_guards;
  std::map<int, Handler> m_handlers;
};
