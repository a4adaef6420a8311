#pragma once
// PrefCtrl.ini: machine control settings (laser values, motor dialog
// positions, array pitch and block offsets, mark offsets, sky-writing, automated-line
// values, auto-focus range, window title). Save rewrites the whole file: the three
// sections CONTROLPARA, ARRAYOFFSET and ARRAYOFFSET2 with LF line ends, nothing else.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TControlParaInfo {
    // [CONTROLPARA]
    ParaValue<double> Power;
    ParaValue<int> StandbyCurrent;
    ParaValue<int> Freq;
    ParaValue<int> Pulse;
    ParaValue<double> DutyCycle;
    ParaValue<int> BaseFreq;
    ParaValue<int> Keeptime;
    ParaValue<double> XPos;
    ParaValue<double> YPos;
    ParaValue<double> ZPos;
    ParaValue<double> WPos;
    ParaValue<int> ExpandSearchAround;
    ParaValue<double> SearchRadius;
    ParaValue<int> UseOffset;
    ParaValue<double> OffsetX;
    ParaValue<double> OffsetY;
    ParaValue<int> NumberX;
    ParaValue<int> NumberY;
    ParaValue<int> ProcessCount;
    ParaValue<double> ArrayOffsetX;
    ParaValue<double> ArrayOffsetY;
    ParaValue<int> ControlFreq;
    ParaValue<int> ControlPower;
    ParaValue<int> ControlPulse;
    ParaValue<int> ControlOn;
    ParaValue<int> CheckCurrent;
    ParaValue<double> MarkOffsetX;
    ParaValue<double> MarkOffsetY;
    ParaValue<int> PowerTurnOver;
    ParaValue<int> UseArrayCut;
    ParaValue<double> StartZ;
    ParaValue<double> EndZ;
    ParaValue<double> SecondOffsetX;
    ParaValue<int> ProcessTime;
    ParaValue<double> SecondOffsetY;
    ParaValue<int> UseSecondOffset;
    ParaValue<int> UseColArray;
    ParaValue<double> BoardWidth;
    ParaValue<double> BoardBaseWidth;
    ParaValue<int> StandardAutoWorkMode;
    ParaValue<int> UseClampPlace;
    ParaValue<int> ReduceExpand;
    ParaValue<double> ReduceExpandX;
    ParaValue<double> ReduceExpandY;
    ParaValue<int> SkyWritingForwardRadius;
    ParaValue<double> SmoothRadius;
    ParaValue<double> SmoothAngle;
    ParaValue<int> AbsorbDelay;
    ParaValue<int> ClamDelay;
    ParaValue<int> ClamDelay2;
    ParaValue<int> SkyWritingMode;
    ParaValue<int> Timelag;
    ParaValue<int> LaserOnShift;
    ParaValue<int> NpreTime;
    ParaValue<int> NposTime;
    ParaValue<double> LimitAngle;
    ParaValue<int> ExternCutOrder1;
    ParaValue<int> ExternCutOrder2;
    ParaValue<int> ExternCutOrder3;
    ParaValue<double> UpAndDownStep1;
    ParaValue<double> UpAndDownStep2;
    ParaValue<double> UpAndDownStep3;
    ParaValue<double> UpAndDownStep4;
    ParaValue<double> UpAndDownStep5;
    ParaValue<double> UpAndDownStep6;
    ParaValue<double> UpAndDownStep7;
    ParaValue<double> ExternBaseHeight1;
    ParaValue<double> ExternBaseHeight2;
    ParaValue<double> ExternBaseHeight3;
    ParaValue<double> ExternBaseHeight4;
    ParaValue<double> ExternBaseHeight5;
    ParaValue<double> ExternBaseHeight6;
    ParaValue<double> ExternBaseHeight7;
    ParaValue<int> UnlineMode;
    ParaValue<int> TurnOnLaserTime;
    ParaValue<int> CheckLoadUnloadMatrial;
    ParaValue<double> DrillWidth;
    ParaValue<double> FrontMargin;
    ParaValue<double> FirstZeroX;
    ParaValue<double> FirstZeroY;
    ParaValue<double> ZeroOffset;
    ParaValue<int> CheckLoadAram;
    ParaValue<int> CheckOnPlateAram;
    ParaValue<int> CheckDownPlateAram;
    ParaValue<int> CheckHandlingMotor;
    ParaValue<int> CheckFrontSideDoor;
    ParaValue<int> CheckEquipSideDoor;
    ParaValue<int> CNCWriteFile;
    /// Step sizes of the motor control dialog.
    ParaGuarded<std::vector<int>> StepArray;
    /// Caption of the main window.
    ParaText Title;

    // Block offsets by array block index: [ARRAYOFFSET] ArrayBlockOffsetX<i> / Y<i>
    // and [ARRAYOFFSET2] ArrayBlockOffsetX<i>2 / Y<i>2.
    std::array<ParaValue<double>, 64> ArrayBlockOffsetX;
    std::array<ParaValue<double>, 64> ArrayBlockOffsetY;
    std::array<ParaValue<double>, 64> ArrayBlockOffsetX2;
    std::array<ParaValue<double>, 64> ArrayBlockOffsetY2;

    // Run-time values, never loaded or saved.
    ParaValue<double> LastMeasuredPower;
    ParaValue<double> CurrentArrayOffsetX;
    ParaValue<double> CurrentArrayOffsetY;
    /// The laser stage later current settings address (0 seed, 1 Amp1, 2 Amp2): one
    /// value for every laser window.
    ParaValue<int> CurrentMode;
};

class CControlPara : public CParaInfo {
public:
    /// dir empty: PrefCtrl.ini in the program directory.
    explicit CControlPara(const std::filesystem::path& dir = {});

    /// Reads the scalar keys, the block offsets, StepArray and Title; 0 at the
    /// first key present with an empty value (StepArray never fails).
    int Load() override;
    /// Every value and block offset 0, Title empty, StepArray empty.
    void SetDefaults() override;
    /// Rewrites the whole file (temporary file and rename); 0 when it cannot be
    /// written or the title holds a line break.
    int Save() override;

    TControlParaInfo Info;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
    std::vector<params::IniKey> loadKeys_;   // scalars in read order, then the offsets
    std::vector<params::IniKey> offsetKeys_; // [ARRAYOFFSET] then [ARRAYOFFSET2], as saved
    params::IniKey titleKey_;
};
