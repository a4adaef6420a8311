#pragma once
// FlyCutPara.ini: on-the-fly cutting settings, section PLATFLY.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TFlyCutParaInfo {
    // [PLATFLY]
    ParaValue<int> UseOnTheFly;
    ParaValue<double> FlyDist;
    ParaValue<double> MainBowBandLen;
    ParaValue<double> MinorBowBandLen;
    ParaValue<double> FlySegDrillTimeRestNew;
    ParaValue<double> FlyVelCompThreshold;
    ParaValue<double> FlyVelCompFactor;
    ParaValue<double> FlyProcVelMaxX;
    ParaValue<double> FlyProcVelMaxY;
    ParaValue<double> FlyJumpVelX;
    ParaValue<double> Fly2DJumpVelX;
    ParaValue<double> FlyJumpVelY;
    ParaValue<double> FlyAccVelAreaDistX;
    ParaValue<double> FlyDecVelAreaDistX;
    ParaValue<double> FlyAccVelAreaDistY;
    ParaValue<double> FlyDecVelAreaDistY;
    ParaValue<int> GalvoFollowTimeUs;
    ParaValue<int> Galvo2DFollowTimeUs;
    ParaValue<int> UseSpotMoveFly;
    ParaValue<int> BlockMoveOrderXOrYPrior;
    ParaValue<int> UseTurnCnt;
    ParaValue<double> FlyMaxInterpAcc;
    ParaValue<int> WriteDebugData;
    ParaValue<double> BlockSizeX;
    ParaValue<double> BlockSizeY;
    ParaValue<double> ScannerSizeX;
    ParaValue<double> ScannerSizeY;
    ParaValue<double> XYRatio;
    ParaValue<double> ClusterDistance;
    ParaValue<double> StartFlyPosX;
    ParaValue<double> StartFlyPosY;
    ParaValue<int> UseFlyCutCount;
    ParaValue<int> FlyCutCount;
    ParaValue<int> FlyCutCountToLayerPara;
    ParaValue<int> DynamicCutMode;
    ParaValue<int> CutCountCompensate;
    ParaValue<int> MarkSpeed;
    ParaValue<int> LayerOrderCut;
    ParaValue<int> FlyScanWorkMode;
    ParaValue<int> FillAngleType;
    ParaValue<double> FillDist;
    ParaValue<double> Angle;
    ParaValue<double> FillLength;
    ParaValue<int> FillDrillType;
    ParaValue<double> AbsZeroPosX;
    ParaValue<double> AbsZeroPosY;
    ParaValue<int> SmallDrillRepeatCountPlus;
};

class CFlyCutPara : public CParaInfo {
public:
    /// dir empty: FlyCutPara.ini in the program directory.
    explicit CFlyCutPara(const std::filesystem::path& dir = {});

    /// Reads every key; 0 at the first key present with an empty value (the keys
    /// before it keep their new values, the rest their old ones).
    int Load() override;
    /// Nothing: the values stay as they are.
    void SetDefaults() override;
    /// Writes every key in place; 0 when a write fails.
    int Save() override;

    TFlyCutParaInfo Info;
    /// Run time, never stored: the enhanced fly the fly-cut parameter window switched on.
    int m_bEnhancedFly = 0;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
};
