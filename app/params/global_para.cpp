/*
 * Loads, saves and resets the machine-wide settings of one ini section, plus two lists of names.
 * Two tables over the same members drive this: loadKeys_ sets the order of reading and keys_ the
 * order of writing. Load fills the table values first and the lists only if all of those were
 * read. Save builds the complete text in memory and replaces the file in one step, and SetDefaults
 * puts fixed start values into Info without touching the disk.
 */
#include "app/params/global_para.h"

#include <algorithm>
#include <string_view>

#include "app/params/para_file.h"
#include "platform/core/profile.h"

using params::Key;

namespace {

// The rows point into r, so both tables made from them act on the same Info and stay valid only
// while it exists.
std::vector<params::IniKey> MakeKeys(TGlobalParaInfo& r)
{
    // The fourth argument is used when the file lacks the key, and it is separate from what
    // SetDefaults assigns: MarkLocFailBeepTime becomes 2000 from a file without the key but 0 from
    // SetDefaults. A change to one of them has to be weighed against the other. UseGlow is read
    // under that spelling and written as USEGLOW, so both spellings matter to existing files. All
    // rows belong to SYSTEM, which lets Save write a single section header.
    return {
        Key("SYSTEM", "ShowMsgOnCutFinished", r.ShowMsgOnCutFinished, "0"),
        Key("SYSTEM", "FacilitatePrintingOnCutFinished", r.FacilitatePrintingOnCutFinished, "0"),
        Key("SYSTEM", "BeepOnCutFinished", r.BeepOnCutFinished, "0"),
        Key("SYSTEM", "TimeScaleFactor", r.TimeScaleFactor, "1.0", 6),
        Key("SYSTEM", "CheckMarkLocBeforeCut", r.CheckMarkLocBeforeCut, "0"),
        Key("SYSTEM", "CheckMarkNumBeforeLoc", r.CheckMarkNumBeforeLoc, "0"),
        Key("SYSTEM", "NoAutoLocAsRepeatCut", r.NoAutoLocAsRepeatCut, "0"),
        Key("SYSTEM", "SetMajorRcoType", r.SetMajorRcoType, "0"),
        Key("SYSTEM", "ContainMarkLocTime", r.ContainMarkLocTime, "0"),
        Key("SYSTEM", "EasyWayMakeCorFile", r.EasyWayMakeCorFile, "1"),
        Key("SYSTEM", "MarkLocFailBeepTime", r.MarkLocFailBeepTime, "2000"),
        Key("SYSTEM", "UseQrcodeMode", r.UseQrcodeMode, "0"),
        Key("SYSTEM", "UseVacuumTest", r.UseVacuumTest, "0"),
        Key("SYSTEM", "AutoPullout", r.AutoPullout, "0"),
        Key("SYSTEM", "RecognizeDelay", r.RecognizeDelay, "500", 4),
        Key("SYSTEM", "OuputWndRecordMax", r.OuputWndRecordMax, "100"),
        Key("SYSTEM", "SelectInfo", r.SelectInfo, "1"),
        Key("SYSTEM", "SelectAlarm", r.SelectAlarm, "1"),
        Key("SYSTEM", "AccurateMarkLocMode", r.AccurateMarkLocMode, "0"),
        Key("SYSTEM", "MarkLocAllowance", r.MarkLocAllowance, "20"),
        Key("SYSTEM", "HaveEmergencyStop", r.HaveEmergencyStop, "0"),
        Key("SYSTEM", "AutoSplitBlock", r.AutoSplitBlock, "0"),
        Key("SYSTEM", "NoUseAxisZ", r.NoUseAxisZ, "0"),
        Key("SYSTEM", "UseGlow", r.UseGlow, "0").SaveAs("SYSTEM", "USEGLOW"),
        Key("SYSTEM", "LoginFront", r.LoginFront, "0"),
        Key("SYSTEM", "NoAllProcess", r.NoAllProcess, "1"),
        Key("SYSTEM", "DataZeroPos", r.DataZeroPos, "0"),
        Key("SYSTEM", "MarkLocatorCount", r.MarkLocatorCount, "2"),
        Key("SYSTEM", "MaxPermitScale", r.MaxPermitScale, "0.12", 4),
        Key("SYSTEM", "UseAutoProcess", r.UseAutoProcess, "0"),
        Key("SYSTEM", "SafetyDoorCheck", r.SafetyDoorCheck, "0"),
        Key("SYSTEM", "UsePowerUnitW", r.UsePowerUnitW, "0"),
        Key("SYSTEM", "RecognizeCount", r.RecognizeCount, "1"),
        Key("SYSTEM", "HaveMachanicalArm", r.HaveMachanicalArm, "0"),
        Key("SYSTEM", "UseDetector", r.UseDetector, "0"),
        Key("SYSTEM", "UseDoubleHeadHeight", r.UseDoubleHeadHeight, "0"),
        Key("SYSTEM", "UseDisplacementSensor", r.UseDisplacementSensor, "0"),
        Key("SYSTEM", "OpticalGrating", r.OpticalGrating, "0"),
        Key("SYSTEM", "OpticalGratingReverse", r.OpticalGratingReverse, "0"),
        Key("SYSTEM", "SafetyDoorReverse", r.SafetyDoorReverse, "0"),
        Key("SYSTEM", "EmergencyStopReverse", r.EmergencyStopReverse, "1"),
        Key("SYSTEM", "LaserAlarmReverse", r.LaserAlarmReverse, "0"),
        Key("SYSTEM", "ArcBreakPoint", r.ArcBreakPoint, "0"),
        Key("SYSTEM", "UseMarkPointBindMode", r.UseMarkPointBindMode, "0"),
        Key("SYSTEM", "UseAutoStardardCut", r.UseAutoStardardCut, "0"),
        Key("SYSTEM", "UseOneMarkLocator", r.UseOneMarkLocator, "0"),
        Key("SYSTEM", "BlockRepeatCount", r.BlockRepeatCount, "1"),
        Key("SYSTEM", "BlockRepeatCut", r.BlockRepeatCut, "0"),
        Key("SYSTEM", "TimeOutChangeOperater", r.TimeOutChangeOperater, "30"),
        Key("SYSTEM", "SafetyDoorPauseToStop", r.SafetyDoorPauseToStop, "0"),
        Key("SYSTEM", "Blow", r.Blow, "0"),
        Key("SYSTEM", "CutOffsetX", r.CutOffsetX, "0", 6),
        Key("SYSTEM", "CutOffsetY", r.CutOffsetY, "0", 6),
        Key("SYSTEM", "CutOffsetX2", r.CutOffsetX2, "0", 6),
        Key("SYSTEM", "CutOffsetY2", r.CutOffsetY2, "0", 6),
        Key("SYSTEM", "UseSmallCircleMarkPoint", r.UseSmallCircleMarkPoint, "0"),
        Key("SYSTEM", "SmallCircleRadius", r.SmallCircleRadius, "0", 6),
        Key("SYSTEM", "RecogniseFailPullOut", r.RecogniseFailPullOut, "0"),
        Key("SYSTEM", "NewPowerCheckMode", r.NewPowerCheckMode, "0"),
        Key("SYSTEM", "StartFinisReturnHome", r.StartFinisReturnHome, "0"),
        Key("SYSTEM", "NewCalMarkMode", r.NewCalMarkMode, "0"),
        Key("SYSTEM", "CheckProcessFinishHome", r.CheckProcessFinishHome, "1"),
        Key("SYSTEM", "BlockDrillLessAddDelay", r.BlockDrillLessAddDelay, "0"),
        Key("SYSTEM", "AddTurnCount", r.AddTurnCount, "0"),
        Key("SYSTEM", "LaserOnDelay", r.LaserOnDelay, "0"),
        Key("SYSTEM", "MarkLocatorFaileMoreModeRecognise", r.MarkLocatorFaileMoreModeRecognise, "0"),
        Key("SYSTEM", "UseVacuumAdsorb", r.UseVacuumAdsorb, "1"),
        Key("SYSTEM", "IsCCDUseAxis6", r.IsCCDUseAxis6, "0"),
        Key("SYSTEM", "HaveCCDAxis", r.HaveCCDAxis, "0"),
        Key("SYSTEM", "PlatOffsetX", r.PlatOffsetX, "0", 4),
        Key("SYSTEM", "PlatOffsetY", r.PlatOffsetY, "0", 4),
        Key("SYSTEM", "PlatOffsetX2", r.PlatOffsetX2, "0", 4),
        Key("SYSTEM", "PlatOffsetY2", r.PlatOffsetY2, "0", 4),
        Key("SYSTEM", "UsePulseWidth", r.UsePulseWidth, "0"),
        Key("SYSTEM", "FillMarkCircle", r.FillMarkCircle, "0"),
        Key("SYSTEM", "UnloadFinishOutTime", r.UnloadFinishOutTime, "20"),
        Key("SYSTEM", "SyncLocatorCut", r.SyncLocatorCut, "0"),
        Key("SYSTEM", "Rotate", r.Rotate, "1", 2),
        Key("SYSTEM", "CheckRotate", r.CheckRotate, "0"),
        Key("SYSTEM", "UseProcessCount", r.UseProcessCount, "0"),
        Key("SYSTEM", "UseSpiralCut", r.UseSpiralCut, "0"),
        Key("SYSTEM", "MarkLocatorMaxOffset", r.MarkLocatorMaxOffset, "2", 3),
        Key("SYSTEM", "SyncLocatorFailePause", r.SyncLocatorFailePause, "0"),
        Key("SYSTEM", "DoubleOpticalGrating", r.DoubleOpticalGrating, "1"),
        Key("SYSTEM", "PlatUnloadOpticalGratingUseless", r.PlatUnloadOpticalGratingUseless, "0"),
        Key("SYSTEM", "CleanDust", r.CleanDust, "0"),
        Key("SYSTEM", "CleanDustTimeOut", r.CleanDustTimeOut, "4", 4),
        Key("SYSTEM", "CutTimeCount", r.CutTimeCount, "0", 4),
        Key("SYSTEM", "TurnBackLaser", r.TurnBackLaser, "0"),
        Key("SYSTEM", "LayerOrderProcess", r.LayerOrderProcess, "0"),
        Key("SYSTEM", "ShowAllDrillsLength", r.ShowAllDrillsLength, "0"),
        Key("SYSTEM", "InteractionClientPlat", r.InteractionClientPlat, "0"),
        Key("SYSTEM", "LaserType", r.LaserType, "0"),
        Key("SYSTEM", "ClearPower", r.ClearPower, "0"),
        Key("SYSTEM", "ClearRepeatCount", r.ClearRepeatCount, "0"),
        Key("SYSTEM", "ClearMarkSpeed", r.ClearMarkSpeed, "0"),
        Key("SYSTEM", "UseCleanCut", r.UseCleanCut, "0"),
        Key("SYSTEM", "DisplacementSensorType", r.DisplacementSensorType, "0"),
        Key("SYSTEM", "ManualRegniseSucessNoConfirm", r.ManualRegniseSucessNoConfirm, "1"),
        Key("SYSTEM", "CutFinishTurnOffVacuum", r.CutFinishTurnOffVacuum, "1"),
        Key("SYSTEM", "UseShortCut", r.UseShortCut, "0"),
        Key("SYSTEM", "UseDriverAlarm", r.UseDriverAlarm, "0"),
    };
}

// Used by Load for NameArray when the file has no such key, so that the list then starts with one
// name.
constexpr const char* kDefaultName = "默认参数";

}  // namespace

// Leaves the object with the start values set but no file read; Load has to be called for the
// stored settings.
CGlobalPara::CGlobalPara(const std::filesystem::path& dir) : CParaInfo(dir, "GlobalPara.ini")
{
    keys_ = MakeKeys(Info);
    // SafetyDoorReverse has always been read before OpticalGratingReverse.
    loadKeys_ = keys_;
    // The search runs in the copy, so the order of keys_, and with it the order of the saved
    // lines, is not affected.
    auto door = params::FindKey(loadKeys_, "SafetyDoorReverse");
    // Moves the one element at door to the front of the range and shifts the others back by one:
    // the neighbours OpticalGratingReverse, SafetyDoorReverse become SafetyDoorReverse,
    // OpticalGratingReverse. This needs both keys in the table, with OpticalGratingReverse first,
    // or the range would be invalid. The order shows when reading stops partway, as it decides
    // which of the two has already been updated.
    std::rotate(params::FindKey(loadKeys_, "OpticalGratingReverse"), door, door + 1);
    // Done in the constructor so that Info holds defined values even if Load is never called or
    // fails at once.
    SetDefaults();
}

// Returns 1 only when the file was opened, all table keys were read and both lists were set.
// Nothing is rolled back here on failure, so a caller that gets 0 cannot assume that Info is as it
// was before the call.
int CGlobalPara::Load()
{
    platform::profile::IniDocument doc;
    // Leaves before anything is stored, so Info is unchanged on this path.
    if (!doc.LoadFile(Path())) return 0;
    // A count below the table size means that reading ended early; the name lists then keep their
    // old content.
    if (params::ReadIniKeys(doc, loadKeys_) != loadKeys_.size()) return 0;
    // The lists are not table rows, because one text has to be split into several names. They are
    // read from the same loaded document, so lists and numbers come from one state of the file.
    Info.NameArray = params::SplitList(doc.GetString("SYSTEM", "NameArray", kDefaultName, 1024));
    Info.SingleNameArray = params::SplitList(doc.GetString("SYSTEM", "SingleNameArray", "", 1024));
    return 1;
}

// Writes the file anew from the table and the two lists, so a section or key that is in neither is
// not carried over. Failures are collected in ok and tested before the disk is touched, which
// leaves the old file as it was when a value cannot be written.
int CGlobalPara::Save()
{
    // One header is enough, as the rows and both lists share this section; a row for another
    // section would need its own header here.
    std::string text = "[SYSTEM]\n";
    // Uses keys_ and not loadKeys_, so the lines keep the order of the table above.
    bool ok = params::AppendIniLines(text, keys_);
    for (const char* name : {"NameArray", "SingleNameArray"}) {
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address. The reference avoids copying the list object.
        const auto& list = std::string_view(name) == "NameArray" ? Info.NameArray : Info.SingleNameArray;
        std::string joined = params::JoinList(list.Get());
        // A line break inside a name would end the line early and turn the rest into a line of its
        // own: a name holding a break followed by Blow=1 would be read back as the key Blow. Such
        // a list makes the whole save fail. Once ok is false it stays false, whatever the second
        // list holds.
        ok = ok && joined.find_first_of("\r\n") == std::string::npos;
        text += std::string(name) + "=" + joined + "\n";
    }
    if (!ok) return 0;
    // The text is converted to the file's encoding as a whole, after the checks. The atomic write
    // means that a reader finds either the old file or the new one, not a half-written mix.
    return params::WriteFileAtomically(Path(), params::ToFileText(text)) ? 1 : 0;
}

// Resets the table members, both lists and three run-time values. Most numbers go to zero even
// where the key table has another fallback, so the result is not the same as loading a file
// without keys. Nothing is saved until Save is called.
void CGlobalPara::SetDefaults()
{
    // A reference, so the assignments reach the live members that the key tables also point to; a
    // copy would be lost on return.
    TGlobalParaInfo& r = Info;
    r.ShowMsgOnCutFinished = 0;
    r.FacilitatePrintingOnCutFinished = 0;
    r.BeepOnCutFinished = 0;
    // The one floating-point value here that does not start at zero; it agrees with the table's
    // 1.0.
    r.TimeScaleFactor = 1.0;
    r.CheckMarkLocBeforeCut = 0;
    r.CheckMarkNumBeforeLoc = 0;
    r.NoAutoLocAsRepeatCut = 0;
    r.SetMajorRcoType = 0;
    r.ContainMarkLocTime = 0;
    r.EasyWayMakeCorFile = 0;
    r.MarkLocFailBeepTime = 0;
    r.UseQrcodeMode = 0;
    r.UseVacuumTest = 0;
    r.AutoPullout = 0;
    // Zero here, while a file without this key gives 500.
    r.RecognizeDelay = 0.0;
    r.OuputWndRecordMax = 0;
    r.SelectInfo = 0;
    r.SelectAlarm = 0;
    r.AccurateMarkLocMode = 0;
    r.MarkLocAllowance = 0;
    r.HaveEmergencyStop = 0;
    r.AutoSplitBlock = 0;
    r.NoUseAxisZ = 0;
    r.UseGlow = 0;
    r.LoginFront = 0;
    r.NoAllProcess = 0;
    r.DataZeroPos = 0;
    // Zero until a file is loaded; Load falls back to 2 when the key is absent.
    r.MarkLocatorCount = 0;
    r.MaxPermitScale = 0.0;
    r.UseAutoProcess = 0;
    r.SafetyDoorCheck = 0;
    r.UsePowerUnitW = 0;
    // Starts at 1, as in the key table, unlike the neighbouring values that are cleared.
    r.RecognizeCount = 1;
    r.HaveMachanicalArm = 0;
    r.UseDetector = 0;
    r.UseDoubleHeadHeight = 0;
    r.UseDisplacementSensor = 0;
    r.OpticalGrating = 0;
    r.OpticalGratingReverse = 0;
    r.SafetyDoorReverse = 0;
    // Cleared here although the table's fallback is 1, so this flag can change its state between
    // construction and the first Load.
    r.EmergencyStopReverse = 0;
    r.LaserAlarmReverse = 0;
    r.ArcBreakPoint = 0;
    r.UseMarkPointBindMode = 0;
    r.UseAutoStardardCut = 0;
    r.UseOneMarkLocator = 0;
    r.BlockRepeatCount = 1;
    r.BlockRepeatCut = 0;
    // The same 30 as in the key table; the two have to be changed together to stay equal.
    r.TimeOutChangeOperater = 30;
    r.SafetyDoorPauseToStop = 0;
    r.Blow = 0;
    r.CutOffsetX = 0.0;
    r.CutOffsetY = 0.0;
    r.CutOffsetX2 = 0.0;
    r.CutOffsetY2 = 0.0;
    r.UseSmallCircleMarkPoint = 0;
    r.SmallCircleRadius = 0.0;
    r.RecogniseFailPullOut = 0;
    r.NewPowerCheckMode = 0;
    r.StartFinisReturnHome = 0;
    r.NewCalMarkMode = 0;
    // One of the few flags that start switched on, here and in the table alike.
    r.CheckProcessFinishHome = 1;
    r.BlockDrillLessAddDelay = 0;
    r.AddTurnCount = 0;
    r.LaserOnDelay = 0;
    r.MarkLocatorFaileMoreModeRecognise = 0;
    r.UseVacuumAdsorb = 1;
    r.IsCCDUseAxis6 = 0;
    r.HaveCCDAxis = 0;
    r.PlatOffsetX = 0.0;
    r.PlatOffsetY = 0.0;
    r.PlatOffsetX2 = 0.0;
    r.PlatOffsetY2 = 0.0;
    r.UsePulseWidth = 0;
    r.FillMarkCircle = 0;
    r.UnloadFinishOutTime = 0;
    r.SyncLocatorCut = 0;
    // Zero here, but 1 when Load finds no such key.
    r.Rotate = 0.0;
    r.CheckRotate = 0;
    r.UseProcessCount = 0;
    r.UseSpiralCut = 0;
    r.MarkLocatorMaxOffset = 0.0;
    r.SyncLocatorFailePause = 0;
    r.DoubleOpticalGrating = 0;
    r.PlatUnloadOpticalGratingUseless = 0;
    r.CleanDust = 0;
    r.CleanDustTimeOut = 0.0;
    r.CutTimeCount = 0.0;
    r.TurnBackLaser = 0;
    r.LayerOrderProcess = 0;
    r.ShowAllDrillsLength = 0;
    r.InteractionClientPlat = 0;
    r.LaserType = 0;
    r.ClearPower = 0;
    r.ClearRepeatCount = 0;
    r.ClearMarkSpeed = 0;
    r.UseCleanCut = 0;
    r.DisplacementSensorType = 0;
    r.ManualRegniseSucessNoConfirm = 0;
    r.CutFinishTurnOffVacuum = 0;
    r.UseShortCut = 0;
    r.UseDriverAlarm = 0;
    // Both lists end up empty. That differs from Load, which puts kDefaultName into NameArray when
    // the file has no entry for it.
    r.NameArray.Set({});
    r.SingleNameArray.Set({});
    // This value and the two below have no row in the key table: Load leaves them alone and Save
    // does not write them, so they last only as long as the object unless this method resets them.
    r.FactoryTimingMode = 0;
    // The only one of these three that starts at 1.
    r.QuickAutoLocMode = 1;
    r.AutoLineFlag = 0;
}
