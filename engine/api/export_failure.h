#pragma once
// What every export does with arguments and failures it cannot pass on: numbers
// that are not finite are refused before anything is touched (error code 11), and
// no exception leaves the library, since a host written in C, or any host, cannot
// catch one; an export ends in a handler that notes the failure in the engine's
// log, sets error code 12 (memory) or 13 (anything else) and returns its failure
// result.

#include <cstddef>
#include <initializer_list>

namespace gx {

/// True when every value is finite; otherwise error code 11 and a log line naming
/// the function and the argument's place (from 1) in `values`.
bool FiniteArgs(const char* function, std::initializer_list<double> values);
/// The same for an array of n values.
bool FiniteArray(const char* function, const double* values, std::size_t n);
/// Refuses a call with error code 11 and a log line saying why.
void RefuseArgument(const char* function, const char* why);

/// For the handler of an export: the exception being handled goes to the log and
/// the error code.
void NoteExportException(const char* function) noexcept;

}  // namespace gx

/// Returns `failure` from the export when one of the numbers is not finite.
#define GX_FINITE_OR(failure, ...) \
  if (!::gx::FiniteArgs(__func__, {__VA_ARGS__})) return failure
/// The same for exports whose failure result is the zero of their type.
#define GX_FINITE(...) GX_FINITE_OR({}, __VA_ARGS__)

/// The handler of an export's function-try-block: `GX_API int gxF(...) try {...}
/// GX_EXPORT_CATCH_OR(0)`.
#define GX_EXPORT_CATCH_OR(failure)         \
  catch (...) {                             \
    ::gx::NoteExportException(__func__);    \
    return failure;                         \
  }
#define GX_EXPORT_CATCH() GX_EXPORT_CATCH_OR({})
