#pragma once

// The angle constants every kernel routine uses, so that results computed in
// different places agree to the last bit.
namespace ge {

inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double k3HalfPi = 4.71238898038469;
inline constexpr double k2Pi = 6.283185307179586;

// Sweeps and arcs this small count as no arc at all.
inline constexpr double kNoArcSweep = 1e-4;
// Cross product bound under which two directions count as parallel.
inline constexpr double kParallelTolerance = 1e-7;
// A crossing parameter still lies on its segment inside [kParamMin, kParamMax].
inline constexpr double kParamMin = -1e-5;
inline constexpr double kParamMax = 1.00001;

}  // namespace ge
