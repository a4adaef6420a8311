#pragma once
// The motion controller's programme variables the production lines drive: written as
// "M30=1" through the controller's send operation and read back as numbers. The
// programme and the PLC behind them are outside the program; the lines rely only on
// these meanings. M39 and M69 are the output and input words, read bit by bit.

#include <string>

#include "platform/core/text.h"

namespace line_vars {

// ---- reel line ----
inline constexpr int kKnife1 = 30;            ///< 1 down; axis mode 3: held 1 around pulls and knife-1 cuts
inline constexpr int kKnife2 = 31;
inline constexpr int kSuction1 = 32;          ///< axis mode 2
inline constexpr int kSuction2 = 33;          ///< axis mode 2; opens the detector in the mode-3 power check
inline constexpr int kSingleHead = 34;        ///< 1 for work mode 0 or the combined beam
inline constexpr int kHead1 = 35;             ///< head selection; also pulsed as suction
inline constexpr int kHead2 = 36;             ///< head selection; also pulsed as push
inline constexpr int kAlarm = 42;             ///< alarm output around an alarm box
inline constexpr int kAlarmLamp = 47;         ///< alarm lamp, alone around a prompt
inline constexpr int kMarksLight = 45;        ///< 1 at the run start when locating marks exist
inline constexpr int kModeThreeSuction = 46;  ///< suction of axis mode 3
inline constexpr int kMaterialAtKnife1 = 60;  ///< read: non-zero while material lies at knife 1
inline constexpr int kMaterialAtKnife2 = 61;
inline constexpr int kMaterialPresent = 63;

// ---- dual-platform line ----
inline constexpr int kClamp1 = 30;        ///< vacuum clamp of platform 1: 0 when back at loading
inline constexpr int kClamp2 = 31;
inline constexpr int kRunEndPulse = 32;
inline constexpr int kBothAtLoading = 34;
inline constexpr int kPausedLamp = 35;
inline constexpr int kLineSpare = 38;     ///< 0 at the start and the end
inline constexpr int kPassPlatform1 = 40; ///< 0/1 while platform 1's pass runs, 1/0 for platform 2
inline constexpr int kPassPlatform2 = 41;
inline constexpr int kLineStopped = 43;
inline constexpr int kLineRunning = 44;
/// Read: 1 when motor n (the platform's Y motor) is in position ("M205", "M405").
inline int MotorInPosition(int motor) { return motor * 100 + 5; }

// ---- both ----
inline constexpr int kOutputWord = 39;
inline constexpr int kInputWord = 69;

/// "M<n>=<value>".
inline std::string Assign(int variable, int value) { return platform::FormatC("M%d=%d", variable, value); }
/// "M<n>" (a query).
inline std::string Name(int variable) { return platform::FormatC("M%d", variable); }

}  // namespace line_vars

/// Bits of the output word M39, the input word M69 and the IO board's extended
/// output word as the reel line uses them.
namespace reel_bits {
inline constexpr int kOutDetector = 1;    ///< power check of the two-head machine
inline constexpr int kOutSuctionSix = 6;  ///< suction cup 1 outside axis mode 2
inline constexpr int kOutKnife1 = 8;      ///< echo of "M30"
inline constexpr int kOutKnife2 = 9;      ///< echo of "M31"
inline constexpr int kOutSuction1 = 10;   ///< also with PLCPullMatrial beside the count prompt
inline constexpr int kOutSuction2 = 11;   ///< also the suction of axis mode 3
inline constexpr int kOutPressRoll1 = 13;
inline constexpr int kOutPressRoll2 = 14;
inline constexpr int kOutKnifeCut = 15;   ///< set before each cut, cleared after the knife-done message

inline constexpr int kInKnife1Down = 0;
inline constexpr int kInBeamSplit = 5;
inline constexpr int kInBeamCombine = 6;
inline constexpr int kInCutSensor1 = 8;
inline constexpr int kInCutSensor2 = 9;
inline constexpr int kInPullDone = 10;    ///< the external controller finished a pull
inline constexpr int kInSuctionCheck = 12;
inline constexpr int kInVacuum = 13;
inline constexpr int kInMaterial2 = 14;
inline constexpr int kInKnife2Down = 15;

inline constexpr int kExtHead1 = 0;
inline constexpr int kExtHead2 = 1;
inline constexpr int kExtPulling = 2;
inline constexpr int kExtKnife2 = 3;
}  // namespace reel_bits
