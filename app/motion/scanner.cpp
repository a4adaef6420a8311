/*
 * Breaks an arc into equal chords, each drawn with the scanner's own MarkTo.
 */
#include "app/motion/scanner.h"

#include <cmath>

int XIScanner::ArcByLines(double cx, double cy, double sx, double sy, double sweep, double chordHeight) {
    const double r = std::hypot(sx - cx, sy - cy);
    if (r <= 0.0) return 0;
    const double ratio = (r - chordHeight) / r;
    // A chord height at or beyond the radius allows one chord per half turn.
    const double step = 2.0 * std::acos(std::max(-1.0, std::min(1.0, ratio)));
    if (step <= 0.0) return 0;
    // For r 10 and chordHeight 0.1 the step is about 0.283, so a quarter turn takes 1.571 / 0.283,
    // rounded up to 6 chords.
    const int n = static_cast<int>(std::ceil(std::fabs(sweep / step)));
    int result = 0;
    for (int i = 1; i <= n; ++i) {
        const double a = sweep * i / n;
        const double dx = sx - cx, dy = sy - cy;
        result = MarkTo(cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a));
    }
    return result;
}
