/*
 * Moves the settings of PrefDpa.ini between the file and Info, driven by one table that ties a
 * section and key name to a member and a default text. Load, Save and SetDefaults all work through
 * that table. The password takes a detour: its entry points at passWardStored_, which holds either
 * clear text or a marker. Load resolves that into Info.PassWard after the keys are read, and Save
 * sets the marker before the keys are written.
 */
#include "app/params/dpa_para.h"

#include "app/params/para_file.h"
#include "app/shell/core/logger.h"
#include "platform/core/profile.h"

using params::Key;

namespace {

// Builds the table in read order. The entries refer to the members of r, so the record has to
// outlive the table and stay at its address.
std::vector<params::IniKey> MakeKeys(TDpaParaInfo& r)
{
    // The section and key names are the file format, odd spellings such as MACHANICALARM and
    // ROTAIONPOS included: with a corrected name, Load would miss the values in existing files and
    // fall back to the defaults. Sections alternate because the order of reading matters, not the
    // grouping. The entries up to PlatePosAbsY2 are checked, so an empty value in one of them
    // fails the load; from Ip on they are Unchecked and an empty value passes. A new key that
    // older files may hold empty therefore needs Unchecked().
    return {
        Key("POSITION", "Platform1LoadPosAbsX", r.Platform1LoadPosAbsX, "0", 4),
        Key("POSITION", "Platform1LoadPosAbsY", r.Platform1LoadPosAbsY, "0", 4),
        Key("POSITION", "Platform1UnloadPosAbsX", r.Platform1UnloadPosAbsX, "0", 4),
        Key("POSITION", "Platform1UnloadPosAbsY", r.Platform1UnloadPosAbsY, "0", 4),
        Key("POSITION", "Platform2LoadPosAbsX", r.Platform2LoadPosAbsX, "0", 4),
        Key("POSITION", "Platform2LoadPosAbsY", r.Platform2LoadPosAbsY, "0", 4),
        Key("POSITION", "Platform2UnloadPosAbsX", r.Platform2UnloadPosAbsX, "0", 4),
        Key("POSITION", "Platform2UnloadPosAbsY", r.Platform2UnloadPosAbsY, "0", 4),
        Key("CONTROL", "UseDualPlatform", r.UseDualPlatform, "0"),
        Key("CONTROL", "ClampCtrlMode", r.ClampCtrlMode, "0"),
        Key("CONTROL", "ShareAxisY", r.ShareAxisY, "0"),
        Key("CONTROL", "UseVacuumTesting", r.UseVacuumTesting, "0"),
        Key("POSITION", "Platform1LocNearPosAbsX", r.Platform1LocNearPosAbsX, "0", 4),
        Key("POSITION", "Platform1LocNearPosAbsY", r.Platform1LocNearPosAbsY, "0", 4),
        Key("POSITION", "Platform2LocNearPosAbsX", r.Platform2LocNearPosAbsX, "0", 4),
        Key("POSITION", "Platform2LocNearPosAbsY", r.Platform2LocNearPosAbsY, "0", 4),
        Key("CONTROL", "Platform1UseInductorTesing", r.Platform1UseInductorTesing, "0"),
        Key("CONTROL", "Platform2UseInductorTesing", r.Platform2UseInductorTesing, "0"),
        Key("CONTROL", "ArrayAuto", r.ArrayAuto, "0"),
        Key("CONTROL", "UseDoubleFiles", r.UseDoubleFiles, "0"),
        Key("CONTROL", "UsePlcAuto", r.UsePlcAuto, "0"),
        Key("CONTROL", "FileName1", r.FileName1, "123"),
        Key("CONTROL", "FileName2", r.FileName2, "123"),
        Key("MACHANICALARM", "UpPos", r.UpPos, "0.0", 4),
        Key("MACHANICALARM", "DownPos", r.DownPos, "0.0", 4),
        Key("MACHANICALARM", "fAbnormalPos", r.fAbnormalPos, "0.0", 4),
        Key("MACHANICALARM", "PlatPos1", r.PlatPos1, "0.0", 4),
        Key("MACHANICALARM", "PlatPos2", r.PlatPos2, "0.0", 4),
        Key("MACHANICALARM", "JogDirectReverseU", r.JogDirectReverseU, "0"),
        Key("MACHANICALARM", "HomeSpeedU", r.HomeSpeedU, "30"),
        Key("MACHANICALARM", "MotorLimitSpeedU", r.MotorLimitSpeedU, "30"),
        Key("MACHANICALARM", "MotorSpeedU", r.MotorSpeedU, "30"),
        Key("MACHANICALARM", "JogDirectReverseV", r.JogDirectReverseV, "0"),
        Key("MACHANICALARM", "HomeSpeedV", r.HomeSpeedV, "30"),
        Key("MACHANICALARM", "MotorLimitSpeedV", r.MotorLimitSpeedV, "30"),
        Key("MACHANICALARM", "MotorSpeedV", r.MotorSpeedV, "30"),
        Key("MACHANICALARM", "UseMachanicalAram", r.UseMachanicalAram, "0"),
        Key("MACHANICALARM", "bUseFreeMachanicalAram", r.bUseFreeMachanicalAram, "0"),
        Key("MACHANICALARM", "Puff", r.Puff, "0"),
        Key("MACHANICALARM", "ShakeCount", r.ShakeCount, "0"),
        Key("MACHANICALARM", "ShakeTime", r.ShakeTime, "500"),
        Key("MACHANICALARM", "PuffPos1", r.PuffPos1, "500", 4).ReadAsInt(),
        Key("MACHANICALARM", "PuffPos2", r.PuffPos2, "500", 4).ReadAsInt(),
        Key("MACHANICALARM", "AirDelay", r.AirDelay, "500"),
        Key("MACHANICALARM", "UpTime", r.UpTime, "500"),
        Key("ROTAIONPOS", "PlatRotionPos1", r.PlatRotionPos1, "0", 4),
        Key("ROTAIONPOS", "PlatRotionPos2", r.PlatRotionPos2, "0", 4),
        Key("ROTAIONPOS", "PlatRotionPos3", r.PlatRotionPos3, "0", 4),
        Key("ROTAIONPOS", "PlatRotionPos4", r.PlatRotionPos4, "0", 4),
        Key("ROTAIONPOS", "PlatRotionPosUnload1", r.PlatRotionPosUnload1, "0", 4),
        Key("ROTAIONPOS", "PlatRotionPosUnload2", r.PlatRotionPosUnload2, "0", 4),
        Key("POSITION", "PlatePosAbsX1", r.PlatePosAbsX1, "0", 4),
        Key("POSITION", "PlatePosAbsY1", r.PlatePosAbsY1, "0", 4),
        Key("POSITION", "PlatePosAbsX2", r.PlatePosAbsX2, "0", 4),
        Key("POSITION", "PlatePosAbsY2", r.PlatePosAbsY2, "0", 4),
        Key("SQLServerPara", "Ip", r.Ip, "1").Unchecked(),
        Key("SQLServerPara", "Uid", r.Uid, "1").Unchecked(),
        Key("SQLServerPara", "PassWard", r.PassWard, "1").Unchecked(),
        Key("SQLServerPara", "ServerName", r.ServerName, "1").Unchecked(),
        Key("SQLServerPara", "PlateCheck", r.PlateCheck, "0").Unchecked(),
        Key("SQLServerPara", "CheckScanCodeMode", r.CheckScanCodeMode, "0").Unchecked(),
        Key("SQLServerPara", "ScanCodePosX1", r.ScanCodePosX1, "0", 4).Unchecked(),
        Key("SQLServerPara", "ScanCodePosY1", r.ScanCodePosY1, "0", 4).Unchecked(),
        Key("SQLServerPara", "ScanCodePosX2", r.ScanCodePosX2, "0", 4).Unchecked(),
        Key("SQLServerPara", "ScanCodePosY2", r.ScanCodePosY2, "0", 4).Unchecked(),
        Key("CONTROL", "AramCount", r.AramCount, "150").Unchecked(),
        Key("MACHANICALARM", "MotorSpeedWork1", r.MotorSpeedWork1, "1").Unchecked(),
        Key("MACHANICALARM", "MotorSpeedWork2", r.MotorSpeedWork2, "1").Unchecked(),
        Key("MACHANICALARM", "MotorSpeedWork3", r.MotorSpeedWork3, "1").Unchecked(),
        Key("MACHANICALARM", "MotorSpeedWork4", r.MotorSpeedWork4, "1").Unchecked(),
        Key("MACHANICALARM", "MotorReturnHomeSpeed1", r.MotorReturnHomeSpeed1, "1").Unchecked(),
        Key("MACHANICALARM", "MotorReturnHomeSpeed2", r.MotorReturnHomeSpeed2, "1").Unchecked(),
        Key("MACHANICALARM", "MotorReturnHomeSpeed3", r.MotorReturnHomeSpeed3, "1").Unchecked(),
        Key("MACHANICALARM", "MotorReturnHomeSpeed4", r.MotorReturnHomeSpeed4, "1").Unchecked(),
        Key("SQLServerPara", "bJogDirectReverse5", r.bJogDirectReverse5, "0").Unchecked(),
        Key("SQLServerPara", "bJogDirectReverse6", r.bJogDirectReverse6, "0").Unchecked(),
        Key("SQLServerPara", "bJogDirectReverse7", r.bJogDirectReverse7, "0").Unchecked(),
        Key("MACHANICALARM", "UpPos2", r.UpPos2, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "UpPos4", r.UpPos4, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "DownPos2", r.DownPos2, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "PlatPos3", r.PlatPos3, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "PlatPos4", r.PlatPos4, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "CleanCount", r.CleanCount, "0.0").Unchecked(),
        Key("MACHANICALARM", "CleanOriginPos1", r.CleanOriginPos1, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "CleanOriginPos2", r.CleanOriginPos2, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "CleanEndPos1", r.CleanEndPos1, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "CleanEndPos2", r.CleanEndPos2, "0.0", 4).Unchecked(),
        Key("POSITION", "NagativeLimt5", r.NagativeLimt5, "0", 4).Unchecked(),
        Key("POSITION", "NagativeLimt6", r.NagativeLimt6, "0", 4).Unchecked(),
        Key("POSITION", "NagativeLimt7", r.NagativeLimt7, "0", 4).Unchecked(),
        Key("POSITION", "NagativeLimt8", r.NagativeLimt8, "0", 4).Unchecked(),
        Key("MACHANICALARM", "PatCount", r.PatCount, "1").Unchecked(),
        Key("MACHANICALARM", "nWorkCount", r.nWorkCount, "1").Unchecked(),
        Key("MACHANICALARM", "NormalPos", r.NormalPos, "1", 4).Unchecked(),
        Key("MACHANICALARM", "MotorDefaultPos", r.MotorDefaultPos, "1", 4).Unchecked(),
        Key("MACHANICALARM", "strMotorLimitSpeek1", r.strMotorLimitSpeek1, "1").Unchecked(),
        Key("MACHANICALARM", "strMotorLimitSpeek2", r.strMotorLimitSpeek2, "1").Unchecked(),
        Key("MACHANICALARM", "strMotorLimitSpeek3", r.strMotorLimitSpeek3, "1").Unchecked(),
        Key("MACHANICALARM", "strMotorLimitSpeek4", r.strMotorLimitSpeek4, "1").Unchecked(),
        Key("MACHANICALARM", "ShakeCount2", r.ShakeCount2, "1").Unchecked(),
        Key("MACHANICALARM", "fShakeSpeed", r.fShakeSpeed, "1").Unchecked(),
        Key("MACHANICALARM", "nShakePos", r.nShakePos, "0", 4).Unchecked(),
        Key("MACHANICALARM", "PlatUpPos1", r.PlatUpPos1, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "PlatUpPos2", r.PlatUpPos2, "0.0", 4).Unchecked(),
        Key("MACHANICALARM", "VacuumBreakDelayTime", r.VacuumBreakDelayTime, "2000").Unchecked(),
        Key("MACHANICALARM", "fMarialDownPos", r.fMarialDownPos, "0", 4).Unchecked(),
        Key("MACHANICALARM", "strMotorSpeedCleanWork1", r.strMotorSpeedCleanWork1, "400").Unchecked(),
        Key("MACHANICALARM", "strMotorSpeedCleanWork2", r.strMotorSpeedCleanWork2, "400").Unchecked(),
        Key("MACHANICALARM", "nAramMarkCount1", r.nAramMarkCount1, "0").Unchecked(),
        Key("MACHANICALARM", "nAramMarkCount2", r.nAramMarkCount2, "0").Unchecked(),
        Key("MACHANICALARM", "bUseMarkFailed", r.bUseMarkFailed, "0").Unchecked(),
        Key("MACHANICALARM", "fShakeDistanse", r.fShakeDistanse, "2", 4).Unchecked(),
        Key("MACHANICALARM", "nAirClinUpDelay1", r.nAirClinUpDelay1, "500").Unchecked(),
        Key("MACHANICALARM", "nAirClinUpDelay2", r.nAirClinUpDelay2, "500").Unchecked(),
        Key("MACHANICALARM", "nAirClinRightDelay1", r.nAirClinRightDelay1, "500").Unchecked(),
        Key("MACHANICALARM", "nAirClinRightDelay2", r.nAirClinRightDelay2, "500").Unchecked(),
        Key("MACHANICALARM", "nFuYaDelay", r.nFuYaDelay, "5000").Unchecked(),
        Key("MACHANICALARM", "bAutoGetDrawlength", r.bAutoGetDrawlength, "0").Unchecked(),
        Key("MACHANICALARM", "fComAmount1", r.fComAmount1, "5", 4).Unchecked(),
        Key("MACHANICALARM", "fComAmount2", r.fComAmount2, "5", 4).Unchecked(),
        Key("MACHANICALARM", "UseArrayLocator", r.UseArrayLocator, "0").Unchecked(),
    };
}

}  // namespace

// The constructor only builds the table and reads no file; the caller has to call Load to get the
// stored settings.
CDpaPara::CDpaPara(const std::filesystem::path& dir) : CParaInfo(dir, "PrefDpa.ini")
{
    // MakeKeys ties the PassWard entry to Info.PassWard, and the loop below replaces that target.
    // Without the replacement, Save would write the password itself into PrefDpa.ini, and Load
    // would put the marker into Info.PassWard as if it were the password.
    keys_ = MakeKeys(Info);
    // The key table reads and writes the file's form of the password; Load and Save
    // translate between it and Info.PassWard.
    for (auto& key : keys_)
        if (key.key == "PassWard") key.target = &passWardStored_;
}

// Derived from the INI path, so the two files stay together: with PrefDpa.ini in /cfg this gives
// /cfg/PrefDpa.pwd.
std::filesystem::path CDpaPara::PasswordPath() const
{
    return Path().parent_path() / "PrefDpa.pwd";
}

// Works in two steps: first the table fills Info and passWardStored_, then the stored form is
// turned into the real password. Both early returns come before the second step, so a failed load
// leaves Info.PassWard as it was, although keys read ahead of the failing one already have their
// new values.
int CDpaPara::Load()
{
    // The file is parsed once and the keys are looked up in this copy, so they all come from the
    // same state of the file.
    platform::profile::IniDocument doc;
    if (!doc.LoadFile(Path())) return 0;
    // A count below the table size means that reading stopped at a checked key with an empty
    // value. An empty unchecked key still counts as read, so an empty Ip does not fail the load.
    if (params::ReadIniKeys(doc, keys_) != keys_.size()) return 0;
    std::string stored = passWardStored_.Get();
    // Text other than the marker is the password itself. That includes an empty value, which gives
    // an empty password, and the table default "1", which is used when the key is missing.
    if (stored != kPasswordMarker) {
        Info.PassWard = stored;  // clear text of an older file
        return 1;
    }
    // The bytes are used whole, without trimming, so a line end added to this file by a text
    // editor would become part of the password.
    auto secret = params::ReadFileBytes(PasswordPath());
    // A missing password file does not fail the load: the other settings are already in place, so
    // the result is still 1 and only the log tells of the loss.
    if (!secret) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s is missing: the SQL Server password is empty",
                                          PasswordPath().c_str());
        // Gives the optional an empty string, because it is dereferenced below and must hold a
        // value by then.
        secret.emplace();
    }
    Info.PassWard = *secret;
    return 1;
}

int CDpaPara::Save()
{
    // The password file comes first. If it cannot be written, PrefDpa.ini stays untouched and any
    // clear-text password in it is still there for the next Load. In the reverse order, a failure
    // here would leave the marker in PrefDpa.ini with no password behind it.
    if (!params::WriteFileAtomically(PasswordPath(), Info.PassWard.Get(), true)) {
        // The message names the path only; keep the password out of the log.
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write %s", PasswordPath().c_str());
        return 0;
    }
    // The PassWard entry writes this field, not Info.PassWard. After loading an older file it
    // still holds the clear text, which would go back into PrefDpa.ini if the marker were not set
    // before the next line.
    passWardStored_ = std::string(kPasswordMarker);
    // A 0 from this call comes after the password file has been replaced, so a failed save can
    // still have changed the stored password.
    return params::SaveIniFile(Path(), keys_);
}

// Changes memory only. Both files keep their content until Save, which would then store an empty
// password.
void CDpaPara::SetDefaults()
{
    // ResetKey clears a field and does not apply the default text of the table: ShakeTime becomes
    // 0 here, while Load gives it 500 when the key is missing.
    for (auto& key : keys_) params::ResetKey(key);
    // The loop cleared passWardStored_, the target of the PassWard entry, so the real password has
    // to be emptied separately.
    Info.PassWard = std::string();
    // NgFlags has no entry in the key table, so the loop above does not reach it.
    Info.NgFlags.Set({});
}
