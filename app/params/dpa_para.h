#pragma once
// PrefDpa.ini: the dual-platform line (platform positions and switches,
// robot-arm loader, rotation and cover-plate positions, cleaning, SQL Server link).
//
// The SQL Server password (PassWard) is never written into PrefDpa.ini: Save keeps it
// in "PrefDpa.pwd" beside it, readable by the owner only, and writes the marker
// kPasswordMarker as the key's value. A clear-text value found in PrefDpa.ini (an
// older file, or typed in by hand) is taken as the password and moved out at the
// next Save.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TDpaParaInfo {
    // [POSITION]
    ParaValue<double> Platform1LoadPosAbsX;
    ParaValue<double> Platform1LoadPosAbsY;
    ParaValue<double> Platform1UnloadPosAbsX;
    ParaValue<double> Platform1UnloadPosAbsY;
    ParaValue<double> Platform2LoadPosAbsX;
    ParaValue<double> Platform2LoadPosAbsY;
    ParaValue<double> Platform2UnloadPosAbsX;
    ParaValue<double> Platform2UnloadPosAbsY;
    // [CONTROL]
    ParaValue<int> UseDualPlatform;
    ParaValue<int> ClampCtrlMode;
    ParaValue<int> ShareAxisY;
    ParaValue<int> UseVacuumTesting;
    // [POSITION]
    ParaValue<double> Platform1LocNearPosAbsX;
    ParaValue<double> Platform1LocNearPosAbsY;
    ParaValue<double> Platform2LocNearPosAbsX;
    ParaValue<double> Platform2LocNearPosAbsY;
    // [CONTROL]
    ParaValue<int> Platform1UseInductorTesing;
    ParaValue<int> Platform2UseInductorTesing;
    ParaValue<int> ArrayAuto;
    ParaValue<int> UseDoubleFiles;
    ParaValue<int> UsePlcAuto;
    ParaText FileName1;
    ParaText FileName2;
    // [MACHANICALARM]
    ParaValue<double> UpPos;
    ParaValue<double> DownPos;
    ParaValue<double> fAbnormalPos;
    ParaValue<double> PlatPos1;
    ParaValue<double> PlatPos2;
    ParaValue<int> JogDirectReverseU;
    ParaText HomeSpeedU;
    ParaText MotorLimitSpeedU;
    ParaText MotorSpeedU;
    ParaValue<int> JogDirectReverseV;
    ParaText HomeSpeedV;
    ParaText MotorLimitSpeedV;
    ParaText MotorSpeedV;
    ParaValue<int> UseMachanicalAram;
    ParaValue<int> bUseFreeMachanicalAram;
    ParaValue<int> Puff;
    ParaValue<int> ShakeCount;
    ParaValue<int> ShakeTime;
    ParaValue<double> PuffPos1;
    ParaValue<double> PuffPos2;
    ParaValue<int> AirDelay;
    ParaValue<int> UpTime;
    // [ROTAIONPOS]
    ParaValue<double> PlatRotionPos1;
    ParaValue<double> PlatRotionPos2;
    ParaValue<double> PlatRotionPos3;
    ParaValue<double> PlatRotionPos4;
    ParaValue<double> PlatRotionPosUnload1;
    ParaValue<double> PlatRotionPosUnload2;
    // [POSITION]
    ParaValue<double> PlatePosAbsX1;
    ParaValue<double> PlatePosAbsY1;
    ParaValue<double> PlatePosAbsX2;
    ParaValue<double> PlatePosAbsY2;
    // [SQLServerPara]
    ParaText Ip;
    ParaText Uid;
    ParaText PassWard;
    ParaText ServerName;
    ParaValue<int> PlateCheck;
    ParaValue<int> CheckScanCodeMode;
    ParaValue<double> ScanCodePosX1;
    ParaValue<double> ScanCodePosY1;
    ParaValue<double> ScanCodePosX2;
    ParaValue<double> ScanCodePosY2;
    // [CONTROL]
    ParaValue<int> AramCount;
    // [MACHANICALARM]
    ParaText MotorSpeedWork1;
    ParaText MotorSpeedWork2;
    ParaText MotorSpeedWork3;
    ParaText MotorSpeedWork4;
    ParaText MotorReturnHomeSpeed1;
    ParaText MotorReturnHomeSpeed2;
    ParaText MotorReturnHomeSpeed3;
    ParaText MotorReturnHomeSpeed4;
    // [SQLServerPara]
    ParaValue<int> bJogDirectReverse5;
    ParaValue<int> bJogDirectReverse6;
    ParaValue<int> bJogDirectReverse7;
    // [MACHANICALARM]
    ParaValue<double> UpPos2;
    ParaValue<double> UpPos4;
    ParaValue<double> DownPos2;
    ParaValue<double> PlatPos3;
    ParaValue<double> PlatPos4;
    ParaValue<int> CleanCount;
    ParaValue<double> CleanOriginPos1;
    ParaValue<double> CleanOriginPos2;
    ParaValue<double> CleanEndPos1;
    ParaValue<double> CleanEndPos2;
    // [POSITION]
    ParaValue<double> NagativeLimt5;
    ParaValue<double> NagativeLimt6;
    ParaValue<double> NagativeLimt7;
    ParaValue<double> NagativeLimt8;
    // [MACHANICALARM]
    ParaValue<int> PatCount;
    ParaValue<int> nWorkCount;
    ParaValue<double> NormalPos;
    ParaValue<double> MotorDefaultPos;
    ParaText strMotorLimitSpeek1;
    ParaText strMotorLimitSpeek2;
    ParaText strMotorLimitSpeek3;
    ParaText strMotorLimitSpeek4;
    ParaValue<int> ShakeCount2;
    ParaText fShakeSpeed;
    ParaValue<double> nShakePos;
    ParaValue<double> PlatUpPos1;
    ParaValue<double> PlatUpPos2;
    ParaValue<int> VacuumBreakDelayTime;
    ParaValue<double> fMarialDownPos;
    ParaText strMotorSpeedCleanWork1;
    ParaText strMotorSpeedCleanWork2;
    ParaValue<int> nAramMarkCount1;
    ParaValue<int> nAramMarkCount2;
    ParaValue<int> bUseMarkFailed;
    ParaValue<double> fShakeDistanse;
    ParaValue<int> nAirClinUpDelay1;
    ParaValue<int> nAirClinUpDelay2;
    ParaValue<int> nAirClinRightDelay1;
    ParaValue<int> nAirClinRightDelay2;
    ParaValue<int> nFuYaDelay;
    ParaValue<int> bAutoGetDrawlength;
    ParaValue<double> fComAmount1;
    ParaValue<double> fComAmount2;
    ParaValue<int> UseArrayLocator;

    // Run-time values of the line's threads, never loaded or saved.
    ParaValue<int> Plat1StartBlock;
    ParaValue<int> Plat2StartBlock;
    ParaValue<int> CurrentPlatform;
    ParaValue<int> Plat1BoardAbnormal;
    ParaValue<int> Plat2BoardAbnormal;
    ParaValue<int> Plat1AbnormalSignal;
    ParaValue<int> Plat2AbnormalSignal;
    ParaValue<int> Plat1MarkFailLeft;
    ParaValue<int> Plat2MarkFailLeft;
    /// Defective-board flags filled by the SQL Server board query.
    ParaGuarded<std::vector<int>> NgFlags;
};

class CDpaPara : public CParaInfo {
public:
    /// dir empty: PrefDpa.ini in the program directory.
    explicit CDpaPara(const std::filesystem::path& dir = {});

    /// 1 when the checked keys (POSITION to PlatePosAbsY2) were read; 0 at the first
    /// of them with an empty value. The later keys never fail (an empty value is 0 or
    /// empty text). Run-time values and NgFlags are left alone.
    int Load() override;
    /// Every number 0, every text empty, NgFlags empty.
    void SetDefaults() override;
    /// Writes the password file, then every key in place; 0 when the password file
    /// or a checked key cannot be written.
    int Save() override;

    TDpaParaInfo Info;

    /// The value PrefDpa.ini holds for PassWard once the password lives in its own file.
    static constexpr std::string_view kPasswordMarker = "{PrefDpa.pwd}";
    /// The file that holds the password.
    std::filesystem::path PasswordPath() const;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
    ParaText passWardStored_;  // PassWard as PrefDpa.ini holds it
};
