/*
 * Turns bad arguments and escaping exceptions into an engine error code plus a log line naming the
 * export. The finite checks run on the way in, while NoteExportException is called from an
 * export's catch handler.
 */
#include "engine/api/export_failure.h"

#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

#include "engine/core/engine_log.h"
#include "engine/core/error_state.h"

namespace gx {

// Stops at the first bad value, so a NaN at index 2 is reported as number 3; an n of 0 passes.
bool FiniteArray(const char* function, const double* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) {
      SetErrorCode(kErrBadArgument);
      LogLineF("%s refused: number %zu of its number arguments is NaN or infinite", function ? function : "?", i + 1);
      return false;
    }
  }
  return true;
}

bool FiniteArgs(const char* function, std::initializer_list<double> values) {
  return FiniteArray(function, values.begin(), values.size());
}

void RefuseArgument(const char* function, const char* why) {
  SetErrorCode(kErrBadArgument);
  LogLineF("%s refused: %s", function ? function : "?", why ? why : "invalid argument");
}

void NoteExportException(const char* function) noexcept {
  const char* name = function ? function : "?";
  try {
    // Rethrows the exception being handled so the clauses below can sort it by type; with none
    // active this would end the program. The two memory types stand before std::exception because
    // they derive from it.
    throw;
  } catch (const std::bad_alloc&) {
    SetErrorCode(kErrNoMemory);
    LogLineF("%s failed: not enough memory", name);
  } catch (const std::length_error& e) {
    SetErrorCode(kErrNoMemory);
    LogLineF("%s failed: a size beyond what memory can hold (%s)", name, e.what());
  } catch (const std::exception& e) {
    SetErrorCode(kErrInternal);
    LogLineF("%s failed: %s", name, e.what());
  } catch (...) {
    SetErrorCode(kErrInternal);
    LogLineF("%s failed: an unknown exception", name);
  }
}

}  // namespace gx
