#pragma once

#include <cstddef>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_line.h"

// Candidate fillet arcs: every arc of radius r that touches two pieces of geometry,
// running from its tangent point on the first piece to its tangent point on the
// second and turning the short way round (|sweep| <= pi). The caller owns the output
// array and pre-fills it with default arcs; slots beyond the returned count keep
// their defaults. Candidates come in the order of the offset pairs (left/inner of
// the first with left/inner of the second, left/inner with right/outer, right/outer
// with left/inner, right/outer with right/outer).

/// Two segments (at most 4 candidates).
std::size_t GetFilletArcs(const CGeLine& first, const CGeLine& second, double r, CGeArc* out, std::size_t capacity);
/// A segment and a circle (at most 8 candidates).
std::size_t GetFilletArcsToCircle(const CGeLine& seg, const CGeCircle& circle, double r, CGeArc* out,
                                  std::size_t capacity);
/// Two circles (at most 8 candidates).
std::size_t GetFilletArcs(const CGeCircle& first, const CGeCircle& second, double r, CGeArc* out,
                          std::size_t capacity);
