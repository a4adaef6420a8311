/*
 * Checks both halves of failure handling: exceptions turned into a result, a code and a log line,
 * and non-finite numbers refused by place. Both tests compare the newest log line and reset the
 * error state at their end.
 */
#include "engine/api/export_failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/core/engine_log.h"
#include "engine/core/error_state.h"

namespace {

// Walks the log by feeding each entry's serial back to LogAfter until an entry with serial 0
// comes; an empty log gives an empty text.
std::string NewestLine() {
  std::string text;
  for (gx::LogEntry e = gx::LogAfter(0); e.serial != 0; e = gx::LogAfter(e.serial)) text = e.text;
  return text;
}

// An export as the interface writes them: the handler turns what is thrown into
// the failure result.
int ThrowingExport(int what) try {
  if (what == 1) throw std::bad_alloc();
  if (what == 2) throw std::length_error("vector::reserve");
  if (what == 3) throw std::runtime_error("broken");
  // An int does not derive from std::exception, so it reaches the catch-all clause.
  if (what == 4) throw 7;
  return 1;
} GX_EXPORT_CATCH()

TEST(ExportFailure, AnExceptionBecomesTheFailureResultACodeAndALogLine) {
  const struct {
    int what;
    int code;
    const char* line;
  } cases[] = {
      {1, gx::kErrNoMemory, "ThrowingExport failed: not enough memory"},
      {2, gx::kErrNoMemory, "ThrowingExport failed: a size beyond what memory can hold (vector::reserve)"},
      {3, gx::kErrInternal, "ThrowingExport failed: broken"},
      {4, gx::kErrInternal, "ThrowingExport failed: an unknown exception"},
  };
  for (const auto& c : cases) {
    // Clearing the code first keeps a value left by the previous case from passing for this one's.
    gx::SetErrorCode(0);
    EXPECT_EQ(ThrowingExport(c.what), 0);
    EXPECT_EQ(gx::ErrorCode(), c.code);
    EXPECT_EQ(NewestLine(), c.line);
  }
  gx::ResetErrorState();
}

TEST(ExportFailure, NumbersThatAreNotFiniteAreNamedByTheirPlace) {
  EXPECT_TRUE(gx::FiniteArgs("gxSome", {0.0, -1e308, 1e308}));
  EXPECT_FALSE(gx::FiniteArgs("gxSome", {0.0, 1.0, NAN}));
  EXPECT_EQ(gx::ErrorCode(), gx::kErrBadArgument);
  EXPECT_EQ(NewestLine(), "gxSome refused: number 3 of its number arguments is NaN or infinite");
  const double values[] = {1, 2, 3, INFINITY};
  // The infinity sits at index 3: a length of 4 includes it, a length of 3 stops before it.
  EXPECT_FALSE(gx::FiniteArray("gxArray", values, 4));
  EXPECT_TRUE(gx::FiniteArray("gxArray", values, 3));
  gx::ResetErrorState();
}

}  // namespace
