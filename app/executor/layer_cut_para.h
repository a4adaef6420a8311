#pragma once
// The cut parameters the executor reads per process layer: the 13 layer records of the
// application's layer table (LayerPara.ini; record 0 global, records 1 to 12 the process
// layers "Layer1" to "Layer12" with layer codes 8 to 19), and the spiral shots of the
// twelve process layers (SpiralPara.ini). The shell fills them; the job thread takes a
// copy when a job starts.

#include <array>
#include <cstdint>

struct TLayerCutPara {
    double Power = 0;  ///< percent, laser 1
    int32_t Freq = 0;  ///< Hz, laser 1
    double Power2 = 0;
    int32_t Freq2 = 0;
    int32_t MarkSpeed = 0;  ///< mm/s
    double HeadHeight = 0;  ///< mm, focus height of the layer
    int32_t RepeatCnt = 0;
    int32_t TurnCnt = 0;
    int32_t MarkDelay = 0;  ///< 10 µs
    double JumpSpeed = 0;   ///< mm/s
    int32_t JumpDelay = 0;  ///< 10 µs
    int32_t PolygonDelay = 0;  ///< 10 µs
    int32_t LaserOnDelay = 0;  ///< µs
    int32_t LaserOffDelay = 0;  ///< µs
    int32_t EnablePlatformMove = 0;
    int32_t CountForPlatformMove = 1;
    double PatformMoveZDist = 0;  ///< mm
    double DutyCycle = 0;         ///< µs, the pulse width
    int32_t TurnPathOpt = 0;
    int32_t LayerDelay = 0;  ///< ms
    int32_t NoCutTheLayerDirll = 0;
    int32_t BackLineLength = 0;   ///< µs, switch-off compensation
    int32_t StartLineLength = 0;  ///< µs, switch-on compensation
    int32_t UseLengthCompenstate = 0;
    int16_t EdgeLevel = 0;  ///< 10 µs
    int32_t UseVarPolyDelay = 0;
    int32_t BlockDrillLessAddTurn = 0;
    int32_t AddTurnCount = 0;
    double SpwmFsInitPluseWide = 50;  ///< percent
    double SpwmFsPluseWideStep = 1;   ///< percent
    double AnalogVolt = 0;
    int32_t ColdCut = 0;
};

inline constexpr int kLayerEntries = 13;
using TLayerCutTable = std::array<TLayerCutPara, kLayerEntries>;

/// The spiral shot of one process layer.
struct TSpiralPara {
    int UseSpiralCut = 0;
    double TargetRadius = 0;    ///< mm
    double SpiralDistance = 0;  ///< mm
    double InitRadius = 0;      ///< mm
    int SpiralOutCircle = 0;    ///< full circles after the spiral
    int SpiralInCircle = 0;     ///< full circles before it
};

using TSpiralTable = std::array<TSpiralPara, 12>;

/// Full circles cut before or after one spiral at most: each is a scanner command per
/// hole, so a broken count of billions would never end a job.
inline constexpr int kMaxSpiralCircles = 1000;
