#include "engine/core/error_state.h"

#include <atomic>

namespace gx {
namespace {

struct ErrorState {
  std::atomic<int> code{kErrNone};
  std::u16string message;
};

// The report of the export call running: -1 outside any call (a check then only
// sets the code), 0 inside one with no failed check yet, 1 after a failed check.
// Only the thread admitted into the interface touches it (a refused call writes
// nothing but the atomic code), so it needs no lock.
int g_callReport = -1;

ErrorState& State() {
  static ErrorState state;
  return state;
}

}  // namespace

int ErrorCode() { return State().code.load(std::memory_order_relaxed); }
void SetErrorCode(int code) { State().code.store(code, std::memory_order_relaxed); }

void SetErrorMessage(std::u16string_view message) {
  State().message.assign(message.substr(0, kStoredMessageCapacity - 1));
}

void ClearErrorMessage() { State().message.clear(); }
const std::u16string& ErrorMessage() { return State().message; }

std::u16string_view ErrorCodeText(int code) {
  switch (code) {
    case kErrWrongObject: return u"Wrong type of object";
    case kErrStringTag: return u"String tag is not found";
    case kErrCancelled: return u"User cancelled operation";
    case kErrFileName: return u"Wrong filename";
    case kErrLoad: return u"Load error";
    case kErrSave: return u"Save error";
    case kErrBlockRef: return u"Unresolved block reference";
    case kErrViewRef: return u"Unresolved view reference";
    case kErrHatchAssoc: return u"Unresolved hatch assoc";
    case kErrBadArgument: return u"Invalid argument";
    case kErrNoMemory: return u"Not enough memory";
    case kErrInternal: return u"Internal error";
    default: return {};
  }
}

std::u16string BuildErrorText() {
  const std::u16string& message = State().message;
  // A message may hold an embedded terminator when it came from a fixed buffer;
  // the text ends there as a C string would.
  std::u16string_view stored(message.c_str());
  if (!stored.empty()) return std::u16string(stored.substr(0, kErrorTextFromMessage));
  return std::u16string(ErrorCodeText(ErrorCode()));
}

void ReportCheck(bool passed) {
  if (!passed) {
    SetErrorCode(kErrWrongObject);
    if (g_callReport >= 0) g_callReport = 1;
  } else if (g_callReport != 1) {
    SetErrorCode(kErrNone);
  }
}

int BeginCallReport() {
  const int outer = g_callReport;
  g_callReport = 0;
  return outer;
}

void EndCallReport(int outer) { g_callReport = outer; }

void ResetErrorState() {
  SetErrorCode(kErrNone);
  State().message.clear();
}

}  // namespace gx
