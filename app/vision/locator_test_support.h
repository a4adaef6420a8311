/*
 * Stands in for the drawing and the operator so that locator code can run without a canvas or
 * dialogs. TableDrawing answers IMarkDrawing queries from a vector that the test fills through
 * Add, and keeps the selection and the requests made as public state to assert on. BoxRecorder
 * replaces the locator panel's ask callback, logs what was asked and returns scripted answers;
 * call Install before the code under test can open a box.
 */
#pragma once
// Fixtures of the locator tests: a drawing given as a table of Mark-layer drills, and
// a recorder of the message boxes the locator asks.

#include <deque>
#include <string>
#include <vector>

#include "app/vision/locator.h"
#include "app/vision/mark_drawing.h"

namespace locator_test {

class TableDrawing : public IMarkDrawing {
 public:
  std::vector<TMarkCandidate> drills;
  std::vector<int64_t> selection;
  std::vector<std::pair<double, double>> selectRequests;
  int redraws = 0;

  // Ids are the row count plus one, so the first drill gets 1 and 0 stays unused. Erasing rows
  // from drills would let a later Add repeat an id.
  int64_t Add(double x, double y, int module = 1) {
    TMarkCandidate c;
    c.id = static_cast<int64_t>(drills.size()) + 1;
    c.x = x;
    c.y = y;
    c.module = module;
    drills.push_back(c);
    return c.id;
  }
  // The pointer refers into drills, so a later Add may invalidate it.
  TMarkCandidate* Find(int64_t id) {
    for (TMarkCandidate& c : drills)
      if (c.id == id) return &c;
    return nullptr;
  }
  std::vector<TMarkCandidate> MarkLayerDrills() override { return drills; }
  std::vector<TMarkCandidate> SelectedMarkLayerDrills() override {
    // Ids in the selection without a matching drill are skipped, so the result can be shorter than
    // selection.
    std::vector<TMarkCandidate> out;
    for (int64_t id : selection)
      if (TMarkCandidate* c = Find(id)) out.push_back(*c);
    return out;
  }
  void SetTaken(int64_t id, bool taken) override {
    if (TMarkCandidate* c = Find(id)) c->taken = taken;
  }
  bool SelectNear(double x, double y, double tolerance) override {
    // Recorded before the search, so failed requests are logged too.
    selectRequests.push_back({x, y});
    for (const TMarkCandidate& c : drills)
      if (c.valid && c.shown && std::abs(c.x - x) <= tolerance && std::abs(c.y - y) <= tolerance) {
        // The first match in table order wins, even if a later drill is closer. Its id is
        // appended, so earlier selections remain.
        selection.push_back(c.id);
        return true;
      }
    return false;
  }
  void ClearSelectionAndRedraw() override {
    selection.clear();
    ++redraws;
  }
};

struct TAsked {
  std::string text;
  CMarkLocator::EIcon icon;
  CMarkLocator::EButtons buttons;
  int timeoutMs;
  std::string caption = {};
};

/// Records every box and answers from a script (OK when the script is used up).
struct BoxRecorder {
  std::vector<TAsked> asked;
  std::deque<int> answers;
  void Install(CMarkLocator& locator) {
    // The callback captures this: the recorder must outlive any use of the locator's ask.
    locator.Panel().ask = [this](const std::string& text, CMarkLocator::EIcon icon, CMarkLocator::EButtons buttons,
                                 int timeoutMs, const std::string& caption) {
      asked.push_back({text, icon, buttons, timeoutMs, caption});
      if (answers.empty()) return CMarkLocator::kAnswerOk;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

}  // namespace locator_test
