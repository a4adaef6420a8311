/*
 * Maps each setting of the fly-cut ini file to a member of Info through one key table, which
 * drives both Load and Save. The constructor builds the table, and from then on reading and
 * writing are a walk over it with the shared ini helpers. A new setting therefore needs a member
 * and a table row, and no change to Load or Save.
 */
#include "app/params/fly_cut_para.h"

using params::Key;

namespace {

// The rows refer to the members of r rather than to copies, which is how Load can change Info when
// it is given only the table. So r has to live as long as the table does.
std::vector<params::IniKey> MakeKeys(TFlyCutParaInfo& r)
{
    // Each row gives section, key, member and the text used when the key is absent; the last
    // number, on the double members, is the count of decimals written. FlyVelCompFactor, for
    // instance, falls back to 0.35 and is saved as 0.3500. Row order is read order: if
    // MinorBowBandLen is present but empty, the three rows above it have been updated and those
    // from it on have not.
    return {
        Key("PLATFLY", "UseOnTheFly", r.UseOnTheFly, "0"),
        Key("PLATFLY", "FlyDist", r.FlyDist, "1", 4),
        Key("PLATFLY", "MainBowBandLen", r.MainBowBandLen, "5", 4),
        Key("PLATFLY", "MinorBowBandLen", r.MinorBowBandLen, "3", 4),
        Key("PLATFLY", "FlySegDrillTimeRestNew", r.FlySegDrillTimeRestNew, "0", 4),
        Key("PLATFLY", "FlyVelCompThreshold", r.FlyVelCompThreshold, "20", 4),
        Key("PLATFLY", "FlyVelCompFactor", r.FlyVelCompFactor, "0.35", 4),
        Key("PLATFLY", "FlyProcVelMaxX", r.FlyProcVelMaxX, "10", 4),
        Key("PLATFLY", "FlyProcVelMaxY", r.FlyProcVelMaxY, "10", 4),
        Key("PLATFLY", "FlyJumpVelX", r.FlyJumpVelX, "1", 4),
        Key("PLATFLY", "Fly2DJumpVelX", r.Fly2DJumpVelX, "100", 4),
        Key("PLATFLY", "FlyJumpVelY", r.FlyJumpVelY, "1", 4),
        Key("PLATFLY", "FlyAccVelAreaDistX", r.FlyAccVelAreaDistX, "0", 4),
        Key("PLATFLY", "FlyDecVelAreaDistX", r.FlyDecVelAreaDistX, "0", 4),
        Key("PLATFLY", "FlyAccVelAreaDistY", r.FlyAccVelAreaDistY, "0", 4),
        Key("PLATFLY", "FlyDecVelAreaDistY", r.FlyDecVelAreaDistY, "0", 4),
        Key("PLATFLY", "GalvoFollowTimeUs", r.GalvoFollowTimeUs, "1"),
        Key("PLATFLY", "Galvo2DFollowTimeUs", r.Galvo2DFollowTimeUs, "50"),
        Key("PLATFLY", "UseSpotMoveFly", r.UseSpotMoveFly, "0"),
        Key("PLATFLY", "BlockMoveOrderXOrYPrior", r.BlockMoveOrderXOrYPrior, "0"),
        Key("PLATFLY", "UseTurnCnt", r.UseTurnCnt, "0"),
        Key("PLATFLY", "FlyMaxInterpAcc", r.FlyMaxInterpAcc, "0", 4),
        Key("PLATFLY", "WriteDebugData", r.WriteDebugData, "0"),
        Key("PLATFLY", "BlockSizeX", r.BlockSizeX, "1", 4),
        Key("PLATFLY", "BlockSizeY", r.BlockSizeY, "1", 4),
        Key("PLATFLY", "ScannerSizeX", r.ScannerSizeX, "1", 4),
        Key("PLATFLY", "ScannerSizeY", r.ScannerSizeY, "1", 4),
        Key("PLATFLY", "XYRatio", r.XYRatio, "1", 4),
        Key("PLATFLY", "ClusterDistance", r.ClusterDistance, "1", 4),
        Key("PLATFLY", "StartFlyPosX", r.StartFlyPosX, "0", 4),
        Key("PLATFLY", "StartFlyPosY", r.StartFlyPosY, "0", 4),
        Key("PLATFLY", "UseFlyCutCount", r.UseFlyCutCount, "0"),
        Key("PLATFLY", "FlyCutCount", r.FlyCutCount, "1"),
        Key("PLATFLY", "FlyCutCountToLayerPara", r.FlyCutCountToLayerPara, "0"),
        Key("PLATFLY", "DynamicCutMode", r.DynamicCutMode, "0"),
        Key("PLATFLY", "CutCountCompensate", r.CutCountCompensate, "0"),
        Key("PLATFLY", "MarkSpeed", r.MarkSpeed, "1000"),
        Key("PLATFLY", "LayerOrderCut", r.LayerOrderCut, "0"),
        Key("PLATFLY", "FlyScanWorkMode", r.FlyScanWorkMode, "0"),
        Key("PLATFLY", "FillAngleType", r.FillAngleType, "0"),
        Key("PLATFLY", "FillDist", r.FillDist, "0", 3),
        Key("PLATFLY", "Angle", r.Angle, "0", 3),
        Key("PLATFLY", "FillLength", r.FillLength, "1", 3),
        Key("PLATFLY", "FillDrillType", r.FillDrillType, "0"),
        Key("PLATFLY", "AbsZeroPosX", r.AbsZeroPosX, "0", 3),
        Key("PLATFLY", "AbsZeroPosY", r.AbsZeroPosY, "0", 3),
        Key("PLATFLY", "SmallDrillRepeatCountPlus", r.SmallDrillRepeatCountPlus, "0"),
    };
}

}  // namespace

CFlyCutPara::CFlyCutPara(const std::filesystem::path& dir) : CParaInfo(dir, "FlyCutPara.ini")
{
    // Info is already constructed at this point, so the rows can bind to its members. No file is
    // read here; the caller has to run Load.
    keys_ = MakeKeys(Info);
}

// The helper's yes or no becomes the 1 or 0 that callers of Load test for.
int CFlyCutPara::Load() { return params::LoadIniFile(Path(), keys_) ? 1 : 0; }

int CFlyCutPara::Save() { return params::SaveIniFile(Path(), keys_); }

// Calling this after a failed Load does not bring back earlier values. The fallback texts in the
// key table take effect only through Load.
void CFlyCutPara::SetDefaults()
{
    // This file has no defaults of its own: the values stay as they are.
}
