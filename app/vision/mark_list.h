#pragma once
// The rows of the process panel's mark list (control 1034): five text columns and one
// selected row at most. The locator fills it from its mark sets and the locate pass
// walks it; the panel's list widget mirrors it. Safe to use from any thread; observers
// are told after every change (on the thread that made it).

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CMarkListModel {
 public:
  static constexpr int kColumns = 5;
  using TRow = std::array<std::string, kColumns>;

  int Count() const;
  void Clear();
  void DeleteRow(int index);
  std::string Text(int row, int column) const;
  void SetText(int row, int column, const std::string& text);
  /// The selected row; -1 when none.
  int Selected() const;
  /// Selects a row (-1 or a row outside the list: no selection).
  void Select(int row);
  std::vector<TRow> Rows() const;
  /// Replaces every row at once and selects a row (one change).
  void Replace(std::vector<TRow> rows, int selected);

  /// Called after each change, on the thread that made it (none: nobody watches).
  void SetObserver(std::function<void()> observer);

 private:
  std::function<void()> m_onChanged;
  void Changed();
  mutable std::mutex m_lock;
  std::vector<TRow> m_rows;
  int m_nSelected = -1;
};

/// The list's context menu (menu 233, popup "MARKLIST") for a right click on a row:
/// delete 32946, view deformation 32947, reset results 1967, in the interface language.
/// No items: the click was on no row and no menu opens.
struct TMarkListMenu {
  struct TItem {
    int id = 0;
    std::string text;
    bool enabled = true;
  };
  std::vector<TItem> items;
  bool Shown() const { return !items.empty(); }
  /// Whether the command is offered and enabled.
  bool Enabled(int id) const;
};

/// The module number at the front of a column-3 text ("%d %s"); 0 when there is none.
int ModuleNumberOfText(const std::string& text);
