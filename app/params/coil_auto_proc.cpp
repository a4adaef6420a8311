/*
 * Ties every setting of the coil process to a key in the single section COILAUTOPROC of
 * CoilAutoProc.ini. The constructor builds a table of keys that refer to the members of Info, and
 * Load, Save and SetDefaults each walk that table instead of naming the settings one by one. The
 * one exception is DetectKnife, whose default is set separately after the table has been applied.
 * A new setting therefore needs a member in the record and a row here.
 */
#include "app/params/coil_auto_proc.h"

using params::Key;

namespace {

// The record comes in by non-const reference because the keys write into its members, so it has to
// live as long as the returned table. The key names are what existing files contain and must keep
// their exact spelling, odd ones such as KinfeDownDelay, ReduceEpand and LengCutType included; a
// respelled key would no longer find the value stored under the old name.
std::vector<params::IniKey> MakeKeys(TCoilAutoProcInfo& r)
{
    // Row order is read order, and it matters when a load stops early. The quoted text in each row
    // is the default for that key. Most are "0", but some settings start from a working value,
    // such as 200 for CoilWidth, 0.5 for CircleSize, 1 for RepeatCnt, 500 for VacuumBreakDelay and
    // 20000 for PullMatrialPlaceSyncTimeOut. CheckKnifeDownUpInplace is marked as not saved, so a
    // value for it has to be put into the file by hand.
    return {
        Key("COILAUTOPROC", "CylinderOffDelay", r.CylinderOffDelay, "0"),
        Key("COILAUTOPROC", "CoilDelay", r.CoilDelay, "0"),
        Key("COILAUTOPROC", "KinfeDownDelay", r.KinfeDownDelay, "0"),
        Key("COILAUTOPROC", "KnifeUpDelay", r.KnifeUpDelay, "0"),
        Key("COILAUTOPROC", "CylinderOnDelay", r.CylinderOnDelay, "0"),
        Key("COILAUTOPROC", "FrontMargin", r.FrontMargin, "0", 2),
        Key("COILAUTOPROC", "BackMargin", r.BackMargin, "0", 2),
        Key("COILAUTOPROC", "CoilWidth", r.CoilWidth, "200", 2),
        Key("COILAUTOPROC", "FirstZeroX", r.FirstZeroX, "0", 2),
        Key("COILAUTOPROC", "FirstZeroY", r.FirstZeroY, "0", 2),
        Key("COILAUTOPROC", "SecondZeroX", r.SecondZeroX, "0", 2),
        Key("COILAUTOPROC", "SecondZeroY", r.SecondZeroY, "0", 2),
        Key("COILAUTOPROC", "LengthX", r.LengthX, "0", 2),
        Key("COILAUTOPROC", "LengthY", r.LengthY, "0", 2),
        Key("COILAUTOPROC", "Distance", r.Distance, "0", 2),
        Key("COILAUTOPROC", "Distance2", r.Distance2, "0", 2),
        Key("COILAUTOPROC", "DistanceHome", r.DistanceHome, "0", 2),
        Key("COILAUTOPROC", "CoilAuto", r.CoilAuto, "0"),
        Key("COILAUTOPROC", "KnifeLast", r.KnifeLast, "0"),
        Key("COILAUTOPROC", "WorkMode", r.WorkMode, "0"),
        Key("COILAUTOPROC", "Rotate", r.Rotate, "0"),
        Key("COILAUTOPROC", "DetectKnife", r.DetectKnife, "0"),
        Key("COILAUTOPROC", "MarkSpeed", r.MarkSpeed, "0"),
        Key("COILAUTOPROC", "TurnCnt", r.TurnCnt, "0"),
        Key("COILAUTOPROC", "CoilToCoil", r.CoilToCoil, "0"),
        Key("COILAUTOPROC", "LengthAways", r.LengthAways, "0"),
        Key("COILAUTOPROC", "PullOutMatrial", r.PullOutMatrial, "0"),
        Key("COILAUTOPROC", "UseOffset", r.UseOffset, "0"),
        Key("COILAUTOPROC", "CapPowerCheck", r.CapPowerCheck, "0"),
        Key("COILAUTOPROC", "ReduceEpand", r.ReduceEpand, "0"),
        Key("COILAUTOPROC", "ReduceExpandX", r.ReduceExpandX, "0", 4),
        Key("COILAUTOPROC", "ReduceExpandY", r.ReduceExpandY, "0", 4),
        Key("COILAUTOPROC", "ReduceExpandX2", r.ReduceExpandX2, "0", 4),
        Key("COILAUTOPROC", "ReduceExpandY2", r.ReduceExpandY2, "0", 4),
        Key("COILAUTOPROC", "UseLayerPara", r.UseLayerPara, "0"),
        Key("COILAUTOPROC", "BeatMaterialDelay", r.BeatMaterialDelay, "0"),
        Key("COILAUTOPROC", "DishargeDelay", r.DishargeDelay, "0"),
        Key("COILAUTOPROC", "SmallDrillRepeatCountPlus", r.SmallDrillRepeatCountPlus, "0"),
        Key("COILAUTOPROC", "SmallRectDrillRepeatCountPlus", r.SmallRectDrillRepeatCountPlus, "0"),
        Key("COILAUTOPROC", "BlockDrillLessAddTurn", r.BlockDrillLessAddTurn, "0"),
        Key("COILAUTOPROC", "AddTurnCount", r.AddTurnCount, "0"),
        Key("COILAUTOPROC", "CircleSize", r.CircleSize, "0.5", 4),
        Key("COILAUTOPROC", "KnifeLastMatrialMode", r.KnifeLastMatrialMode, "0"),
        Key("COILAUTOPROC", "ComposionLight", r.ComposionLight, "0"),
        Key("COILAUTOPROC", "FinishFilePause", r.FinishFilePause, "0"),
        Key("COILAUTOPROC", "FinishCountPause", r.FinishCountPause, "0"),
        Key("COILAUTOPROC", "UseFinishCountPause", r.UseFinishCountPause, "0"),
        Key("COILAUTOPROC", "RepeatCnt", r.RepeatCnt, "1"),
        Key("COILAUTOPROC", "CapOpenFilecvn", r.CapOpenFilecvn, "0"),
        Key("COILAUTOPROC", "DoublePlatHaveMatrialCheck", r.DoublePlatHaveMatrialCheck, "0"),
        Key("COILAUTOPROC", "ManySectionCut", r.ManySectionCut, "0"),
        Key("COILAUTOPROC", "SectionLen1", r.SectionLen1, "0", 4),
        Key("COILAUTOPROC", "SectionLen2", r.SectionLen2, "0", 4),
        Key("COILAUTOPROC", "SectionLen3", r.SectionLen3, "0", 4),
        Key("COILAUTOPROC", "SectionLen4", r.SectionLen4, "0", 4),
        Key("COILAUTOPROC", "SectionLen5", r.SectionLen5, "0", 4),
        Key("COILAUTOPROC", "UseSplitCompositionLaserCheck", r.UseSplitCompositionLaserCheck, "0"),
        Key("COILAUTOPROC", "MarkWidthOffset", r.MarkWidthOffset, "0", 4),
        Key("COILAUTOPROC", "MarkWidthOffset2", r.MarkWidthOffset2, "0", 4),
        Key("COILAUTOPROC", "MarkUseFill", r.MarkUseFill, "1"),
        Key("COILAUTOPROC", "MarkCircleDistance", r.MarkCircleDistance, "1", 4),
        Key("COILAUTOPROC", "MarkThreeOffset", r.MarkThreeOffset, "100", 4),
        Key("COILAUTOPROC", "RightInLeftOut", r.RightInLeftOut, "1"),
        Key("COILAUTOPROC", "MarkCountType", r.MarkCountType, "0"),
        Key("COILAUTOPROC", "LengCutType", r.LengCutType, "0"),
        Key("COILAUTOPROC", "NetCommunication", r.NetCommunication, "0"),
        Key("COILAUTOPROC", "MachineNumber", r.MachineNumber, "0"),
        Key("COILAUTOPROC", "MixProcess", r.MixProcess, "0"),
        Key("COILAUTOPROC", "EnableMixCut", r.EnableMixCut, "0"),
        Key("COILAUTOPROC", "PLCPullMatrial", r.PLCPullMatrial, "0"),
        Key("COILAUTOPROC", "CheckKnifeDownUpInplace", r.CheckKnifeDownUpInplace, "0").NotSaved(),
        Key("COILAUTOPROC", "PowerCheckFreq", r.PowerCheckFreq, "0"),
        Key("COILAUTOPROC", "MarkType", r.MarkType, "0"),
        Key("COILAUTOPROC", "MarkCodePosX", r.MarkCodePosX, "0", 3),
        Key("COILAUTOPROC", "MarkCodePosY", r.MarkCodePosY, "0", 3),
        Key("COILAUTOPROC", "RecogniseMode", r.RecogniseMode, "0").Cap(127),
        Key("COILAUTOPROC", "MarkSize", r.MarkSize, "1", 3),
        Key("COILAUTOPROC", "RecogniseCheckPower", r.RecogniseCheckPower, "0"),
        Key("COILAUTOPROC", "UseMarkFill", r.UseMarkFill, "0"),
        Key("COILAUTOPROC", "ExternPullMatrial", r.ExternPullMatrial, "0"),
        Key("COILAUTOPROC", "VacuumBreakDelay", r.VacuumBreakDelay, "500"),
        Key("COILAUTOPROC", "FillDistance", r.FillDistance, "0.01", 4),
        Key("COILAUTOPROC", "SmallDrillSize", r.SmallDrillSize, "0.5", 4),
        Key("COILAUTOPROC", "SmallRectLength", r.SmallRectLength, "0.5", 4),
        Key("COILAUTOPROC", "FillTypeLength", r.FillTypeLength, "0"),
        Key("COILAUTOPROC", "CreateRepeatCount", r.CreateRepeatCount, "1"),
        Key("COILAUTOPROC", "PullMatrialPlaceTol", r.PullMatrialPlaceTol, "0.6", 3),
        Key("COILAUTOPROC", "CutFrontPullMatrialDelay", r.CutFrontPullMatrialDelay, "0"),
        Key("COILAUTOPROC", "PullMatrialPlaceSyncTimeOut", r.PullMatrialPlaceSyncTimeOut, "20000"),
        Key("COILAUTOPROC", "CutFinishAdsorpOpen", r.CutFinishAdsorpOpen, "0"),
    };
}

}  // namespace

CCoilAutoProc::CCoilAutoProc(const std::filesystem::path& dir) : CParaInfo(dir, "CoilAutoProc.ini")
{
    // Done once for the life of the object: the keys refer to the members of Info, so later
    // changes to a setting are seen by Save without rebuilding the table.
    keys_ = MakeKeys(Info);
}

// A key that is present with an empty value ends the load with 0, and nothing is rolled back. If
// WorkMode were empty, the rows from CylinderOffDelay to KnifeLast would already hold new values,
// while WorkMode, Rotate and the rest would keep their old ones.
int CCoilAutoProc::Load() { return params::LoadIniFile(Path(), keys_) ? 1 : 0; }

// Takes the current values from Info through the table and passes the writer's result on
// unchanged, 0 when a write fails.
int CCoilAutoProc::Save() { return params::SaveIniFile(Path(), keys_); }

// Changes only the values in memory; the file stays as it is until Save is called.
void CCoilAutoProc::SetDefaults()
{
    for (auto& key : keys_) params::ResetKey(key);
    // Must come after the loop, which has just set this value to 0 from its table row. The two
    // defaults differ on purpose of use: this 1 applies only to SetDefaults, since Load works from
    // the table alone and never reaches this line.
    Info.DetectKnife = 1;
}
