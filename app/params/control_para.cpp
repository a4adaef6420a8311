/*
 * Loads and saves the machine control settings through tables in which each key ties an INI
 * section, name and default text to one member of Info. The constructor builds the tables and
 * resets the values; Load fills Info through loadKeys_, Save writes it through keys_ and
 * offsetKeys_, so reading and writing can follow different orders. The step list and the title are
 * handled beside the tables, after the scalar keys. A failed Load can leave Info partly updated.
 */
#include "app/params/control_para.h"

#include <algorithm>

#include "app/params/para_file.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

using params::Key;

namespace {

// Entries stand in the order of the saved lines, so moving one changes the file. Each key stays
// bound to a member of r, so r must outlive the table and its copies.
std::vector<params::IniKey> MakeKeys(TControlParaInfo& r)
{
    // The text is what Load takes for a missing key, not what SetDefaults sets: without a file
    // Power loads as 50, while SetDefaults leaves it 0. The trailing number on the double values
    // is the count of decimals written.
    return {
        Key("CONTROLPARA", "Power", r.Power, "50", 4),
        Key("CONTROLPARA", "StandbyCurrent", r.StandbyCurrent, "85"),
        Key("CONTROLPARA", "Freq", r.Freq, "80000"),
        Key("CONTROLPARA", "Pulse", r.Pulse, "1"),
        Key("CONTROLPARA", "DutyCycle", r.DutyCycle, "80000", 2),
        Key("CONTROLPARA", "BaseFreq", r.BaseFreq, "80"),
        Key("CONTROLPARA", "Keeptime", r.Keeptime, "1000"),
        Key("CONTROLPARA", "XPos", r.XPos, "30", 4),
        Key("CONTROLPARA", "YPos", r.YPos, "30", 4),
        Key("CONTROLPARA", "ZPos", r.ZPos, "30", 4),
        Key("CONTROLPARA", "WPos", r.WPos, "30", 4),
        Key("CONTROLPARA", "ExpandSearchAround", r.ExpandSearchAround, "0"),
        Key("CONTROLPARA", "SearchRadius", r.SearchRadius, "3", 4),
        Key("CONTROLPARA", "UseOffset", r.UseOffset, "0"),
        Key("CONTROLPARA", "OffsetX", r.OffsetX, "0", 4),
        Key("CONTROLPARA", "OffsetY", r.OffsetY, "0", 4),
        Key("CONTROLPARA", "NumberX", r.NumberX, "0"),
        Key("CONTROLPARA", "NumberY", r.NumberY, "0"),
        Key("CONTROLPARA", "ProcessCount", r.ProcessCount, "0"),
        Key("CONTROLPARA", "ArrayOffsetX", r.ArrayOffsetX, "0", 4),
        Key("CONTROLPARA", "ArrayOffsetY", r.ArrayOffsetY, "0", 4),
        Key("CONTROLPARA", "ControlFreq", r.ControlFreq, "0"),
        Key("CONTROLPARA", "ControlPower", r.ControlPower, "0"),
        Key("CONTROLPARA", "ControlPulse", r.ControlPulse, "0"),
        Key("CONTROLPARA", "ControlOn", r.ControlOn, "0"),
        Key("CONTROLPARA", "CheckCurrent", r.CheckCurrent, "0"),
        Key("CONTROLPARA", "MarkOffsetX", r.MarkOffsetX, "0", 4),
        Key("CONTROLPARA", "MarkOffsetY", r.MarkOffsetY, "0", 4),
        Key("CONTROLPARA", "PowerTurnOver", r.PowerTurnOver, "0"),
        Key("CONTROLPARA", "UseArrayCut", r.UseArrayCut, "0"),
        Key("CONTROLPARA", "StartZ", r.StartZ, "0", 4),
        Key("CONTROLPARA", "EndZ", r.EndZ, "0", 4),
        Key("CONTROLPARA", "SecondOffsetX", r.SecondOffsetX, "0", 4),
        Key("CONTROLPARA", "ProcessTime", r.ProcessTime, "0"),
        Key("CONTROLPARA", "SecondOffsetY", r.SecondOffsetY, "0", 4),
        Key("CONTROLPARA", "UseSecondOffset", r.UseSecondOffset, "0"),
        Key("CONTROLPARA", "UseColArray", r.UseColArray, "0"),
        Key("CONTROLPARA", "BoardWidth", r.BoardWidth, "0", 4),
        Key("CONTROLPARA", "BoardBaseWidth", r.BoardBaseWidth, "0", 4),
        Key("CONTROLPARA", "StandardAutoWorkMode", r.StandardAutoWorkMode, "0"),
        Key("CONTROLPARA", "UseClampPlace", r.UseClampPlace, "0"),
        Key("CONTROLPARA", "ReduceExpand", r.ReduceExpand, "0"),
        Key("CONTROLPARA", "ReduceExpandX", r.ReduceExpandX, "0", 4),
        Key("CONTROLPARA", "ReduceExpandY", r.ReduceExpandY, "0", 4),
        Key("CONTROLPARA", "SkyWritingForwardRadius", r.SkyWritingForwardRadius, "0"),
        Key("CONTROLPARA", "SmoothRadius", r.SmoothRadius, "2", 4),
        Key("CONTROLPARA", "SmoothAngle", r.SmoothAngle, "90", 4),
        Key("CONTROLPARA", "AbsorbDelay", r.AbsorbDelay, "0"),
        Key("CONTROLPARA", "ClamDelay", r.ClamDelay, "0"),
        Key("CONTROLPARA", "ClamDelay2", r.ClamDelay2, "0"),
        Key("CONTROLPARA", "SkyWritingMode", r.SkyWritingMode, "0"),
        Key("CONTROLPARA", "Timelag", r.Timelag, "0"),
        Key("CONTROLPARA", "LaserOnShift", r.LaserOnShift, "0"),
        Key("CONTROLPARA", "NpreTime", r.NpreTime, "0"),
        Key("CONTROLPARA", "NposTime", r.NposTime, "0"),
        Key("CONTROLPARA", "LimitAngle", r.LimitAngle, "0", 4),
        Key("CONTROLPARA", "ExternCutOrder1", r.ExternCutOrder1, "0"),
        Key("CONTROLPARA", "ExternCutOrder2", r.ExternCutOrder2, "0"),
        Key("CONTROLPARA", "ExternCutOrder3", r.ExternCutOrder3, "0"),
        Key("CONTROLPARA", "UpAndDownStep1", r.UpAndDownStep1, "0", 4),
        Key("CONTROLPARA", "UpAndDownStep2", r.UpAndDownStep2, "0", 4),
        Key("CONTROLPARA", "UpAndDownStep3", r.UpAndDownStep3, "0", 4),
        Key("CONTROLPARA", "UpAndDownStep4", r.UpAndDownStep4, "0", 4),
        Key("CONTROLPARA", "UpAndDownStep5", r.UpAndDownStep5, "0", 4),
        Key("CONTROLPARA", "UpAndDownStep6", r.UpAndDownStep6, "0", 4),
        Key("CONTROLPARA", "UpAndDownStep7", r.UpAndDownStep7, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight1", r.ExternBaseHeight1, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight2", r.ExternBaseHeight2, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight3", r.ExternBaseHeight3, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight4", r.ExternBaseHeight4, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight5", r.ExternBaseHeight5, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight6", r.ExternBaseHeight6, "0", 4),
        Key("CONTROLPARA", "ExternBaseHeight7", r.ExternBaseHeight7, "0", 4),
        Key("CONTROLPARA", "UnlineMode", r.UnlineMode, "0"),
        Key("CONTROLPARA", "TurnOnLaserTime", r.TurnOnLaserTime, "500"),
        Key("CONTROLPARA", "CheckLoadUnloadMatrial", r.CheckLoadUnloadMatrial, "1"),
        Key("CONTROLPARA", "DrillWidth", r.DrillWidth, "1", 4),
        Key("CONTROLPARA", "FrontMargin", r.FrontMargin, "1", 4),
        Key("CONTROLPARA", "FirstZeroX", r.FirstZeroX, "1", 4),
        Key("CONTROLPARA", "FirstZeroY", r.FirstZeroY, "1", 4),
        Key("CONTROLPARA", "ZeroOffset", r.ZeroOffset, "1", 4),
        Key("CONTROLPARA", "CheckLoadAram", r.CheckLoadAram, "0"),
        Key("CONTROLPARA", "CheckOnPlateAram", r.CheckOnPlateAram, "0"),
        Key("CONTROLPARA", "CheckDownPlateAram", r.CheckDownPlateAram, "0"),
        Key("CONTROLPARA", "CheckHandlingMotor", r.CheckHandlingMotor, "0"),
        Key("CONTROLPARA", "CheckFrontSideDoor", r.CheckFrontSideDoor, "0"),
        Key("CONTROLPARA", "CheckEquipSideDoor", r.CheckEquipSideDoor, "0"),
        Key("CONTROLPARA", "CNCWriteFile", r.CNCWriteFile, "0"),
    };
}

constexpr const char* kDefaultSteps = "2,5,10,50,100,200,500,1000,2000,5000";

}  // namespace

CControlPara::CControlPara(const std::filesystem::path& dir) : CParaInfo(dir, "PrefCtrl.ini")
{
    keys_ = MakeKeys(Info);
    // Entries 0 to 127 hold the first section, X before Y: block 5 sits at 10 and 11.
    for (int i = 0; i < 64; ++i) {
        offsetKeys_.push_back(Key("ARRAYOFFSET", platform::FormatC("ArrayBlockOffsetX%d", i), Info.ArrayBlockOffsetX[i], "0", 3));
        offsetKeys_.push_back(Key("ARRAYOFFSET", platform::FormatC("ArrayBlockOffsetY%d", i), Info.ArrayBlockOffsetY[i], "0", 3));
    }
    // Entries 128 to 255 repeat the pattern, block 5 at 138 and 139. Block 1 is named
    // ArrayBlockOffsetX12 here, just like block 12 of the first section; only the section tells
    // them apart.
    for (int i = 0; i < 64; ++i) {
        offsetKeys_.push_back(Key("ARRAYOFFSET2", platform::FormatC("ArrayBlockOffsetX%d2", i), Info.ArrayBlockOffsetX2[i], "0", 3));
        offsetKeys_.push_back(Key("ARRAYOFFSET2", platform::FormatC("ArrayBlockOffsetY%d2", i), Info.ArrayBlockOffsetY2[i], "0", 3));
    }
    // Pulse is written fourth but has always been read after ArrayOffsetY.
    loadKeys_ = keys_;
    // The rotation takes Pulse from position 3 to position 20, and DutyCycle to ArrayOffsetY each
    // move up one place. The order matters because reading stops at an empty value, which decides
    // what is already updated by then. Pulse must stand before ArrayOffsetY in the table.
    auto pulse = params::FindKey(loadKeys_, "Pulse");
    auto pitchY = params::FindKey(loadKeys_, "ArrayOffsetY");
    std::rotate(pulse, pulse + 1, pitchY + 1);
    // The offsets are read block by block: X and Y of ARRAYOFFSET, then of ARRAYOFFSET2.
    for (int i = 0; i < 64; ++i) {
        // For block 3 these are entries 6, 7, 134 and 135.
        loadKeys_.push_back(offsetKeys_[2 * i]);
        loadKeys_.push_back(offsetKeys_[2 * i + 1]);
        loadKeys_.push_back(offsetKeys_[128 + 2 * i]);
        loadKeys_.push_back(offsetKeys_[128 + 2 * i + 1]);
    }
    // Kept out of keys_ so that the title can be read and written after the step list.
    titleKey_ = Key("CONTROLPARA", "Title", Info.Title, "Corvane");
    // Must come after the tables are filled, because the reset walks through them.
    SetDefaults();
}

int CControlPara::Load()
{
    platform::profile::IniDocument doc;
    // A missing file passes this test, and every key then takes its default text.
    if (!doc.LoadFile(Path())) return 0;
    // ReadIniKeys returns how many keys it read before an empty value stopped it, so a count below
    // the table size means failure. The step list and title are then left alone.
    if (params::ReadIniKeys(doc, loadKeys_) != loadKeys_.size()) return 0;
    std::vector<int> steps;
    // Empty items are dropped and trailing text is ignored: 5,,10 gives 5 and 10, and 3x gives 3.
    // The default steps apply when the key is missing, not when its value is empty.
    for (const auto& item : params::SplitList(doc.GetString("CONTROLPARA", "StepArray", kDefaultSteps, 1024)))
        steps.push_back(platform::ParseIntPrefix(item));
    Info.StepArray = std::move(steps);
    // An empty title returns 0 although the other values have already been taken over.
    return params::ReadIniKeys(doc, std::span(&titleKey_, 1)) == 1 ? 1 : 0;
}

// Builds the complete text in memory and touches the file only at the end, so a refused value
// leaves the old file as it was.
int CControlPara::Save()
{
    std::string text = "[CONTROLPARA]\n";
    bool ok = params::AppendIniLines(text, keys_);
    std::string steps;
    // An empty list is written as a key without a value, which loads again as an empty list.
    for (int step : Info.StepArray.Get()) {
        if (!steps.empty()) steps += ',';
        steps += std::to_string(step);
    }
    text += "StepArray=" + steps + "\n";
    ok = ok && params::AppendIniLines(text, std::span(&titleKey_, 1));
    text += "[ARRAYOFFSET]\n";
    // The split at 128 matches the two constructor loops; a different number of blocks must be
    // changed in both places.
    ok = ok && params::AppendIniLines(text, std::span(offsetKeys_).first(128));
    text += "[ARRAYOFFSET2]\n";
    ok = ok && params::AppendIniLines(text, std::span(offsetKeys_).subspan(128));
    if (!ok) return 0;
    return params::WriteFileAtomically(Path(), params::ToFileText(text)) ? 1 : 0;
}

void CControlPara::SetDefaults()
{
    // This covers loadKeys_ as well, since its entries are copies bound to the same members.
    // Run-time values such as CurrentMode have no key and keep their value.
    for (auto& key : keys_) params::ResetKey(key);
    for (auto& key : offsetKeys_) params::ResetKey(key);
    Info.Title = std::string();
    Info.StepArray.Set({});
}
