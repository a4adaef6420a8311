#pragma once
// GlobalPara.ini: program-wide process options, one section SYSTEM, and the
// names of the stored layer parameter sets. Save rewrites the whole file with LF line
// ends; keys and sections the class does not know are dropped.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <string>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TGlobalParaInfo {
    // [SYSTEM]
    ParaValue<int> ShowMsgOnCutFinished;
    ParaValue<int> FacilitatePrintingOnCutFinished;
    ParaValue<int> BeepOnCutFinished;
    ParaValue<double> TimeScaleFactor;
    ParaValue<int> CheckMarkLocBeforeCut;
    ParaValue<int> CheckMarkNumBeforeLoc;
    ParaValue<int> NoAutoLocAsRepeatCut;
    ParaValue<int> SetMajorRcoType;
    ParaValue<int> ContainMarkLocTime;
    ParaValue<int> EasyWayMakeCorFile;
    ParaValue<int> MarkLocFailBeepTime;
    ParaValue<int> UseQrcodeMode;
    ParaValue<int> UseVacuumTest;
    ParaValue<int> AutoPullout;
    ParaValue<double> RecognizeDelay;
    ParaValue<int> OuputWndRecordMax;
    ParaValue<int> SelectInfo;
    ParaValue<int> SelectAlarm;
    ParaValue<int> AccurateMarkLocMode;
    ParaValue<int> MarkLocAllowance;
    ParaValue<int> HaveEmergencyStop;
    ParaValue<int> AutoSplitBlock;
    ParaValue<int> NoUseAxisZ;
    ParaValue<int> UseGlow;
    ParaValue<int> LoginFront;
    ParaValue<int> NoAllProcess;
    ParaValue<int> DataZeroPos;
    ParaValue<int> MarkLocatorCount;
    ParaValue<double> MaxPermitScale;
    ParaValue<int> UseAutoProcess;
    ParaValue<int> SafetyDoorCheck;
    ParaValue<int> UsePowerUnitW;
    ParaValue<int> RecognizeCount;
    ParaValue<int> HaveMachanicalArm;
    ParaValue<int> UseDetector;
    ParaValue<int> UseDoubleHeadHeight;
    ParaValue<int> UseDisplacementSensor;
    ParaValue<int> OpticalGrating;
    ParaValue<int> OpticalGratingReverse;
    ParaValue<int> SafetyDoorReverse;
    ParaValue<int> EmergencyStopReverse;
    ParaValue<int> LaserAlarmReverse;
    ParaValue<int> ArcBreakPoint;
    ParaValue<int> UseMarkPointBindMode;
    ParaValue<int> UseAutoStardardCut;
    ParaValue<int> UseOneMarkLocator;
    ParaValue<int> BlockRepeatCount;
    ParaValue<int> BlockRepeatCut;
    ParaValue<int> TimeOutChangeOperater;
    ParaValue<int> SafetyDoorPauseToStop;
    ParaValue<int> Blow;
    ParaValue<double> CutOffsetX;
    ParaValue<double> CutOffsetY;
    ParaValue<double> CutOffsetX2;
    ParaValue<double> CutOffsetY2;
    ParaValue<int> UseSmallCircleMarkPoint;
    ParaValue<double> SmallCircleRadius;
    ParaValue<int> RecogniseFailPullOut;
    ParaValue<int> NewPowerCheckMode;
    ParaValue<int> StartFinisReturnHome;
    ParaValue<int> NewCalMarkMode;
    ParaValue<int> CheckProcessFinishHome;
    ParaValue<int> BlockDrillLessAddDelay;
    ParaValue<int> AddTurnCount;
    ParaValue<int> LaserOnDelay;
    ParaValue<int> MarkLocatorFaileMoreModeRecognise;
    ParaValue<int> UseVacuumAdsorb;
    ParaValue<int> IsCCDUseAxis6;
    ParaValue<int> HaveCCDAxis;
    ParaValue<double> PlatOffsetX;
    ParaValue<double> PlatOffsetY;
    ParaValue<double> PlatOffsetX2;
    ParaValue<double> PlatOffsetY2;
    ParaValue<int> UsePulseWidth;
    ParaValue<int> FillMarkCircle;
    ParaValue<int> UnloadFinishOutTime;
    ParaValue<int> SyncLocatorCut;
    ParaValue<double> Rotate;
    ParaValue<int> CheckRotate;
    ParaValue<int> UseProcessCount;
    ParaValue<int> UseSpiralCut;
    ParaValue<double> MarkLocatorMaxOffset;
    ParaValue<int> SyncLocatorFailePause;
    ParaValue<int> DoubleOpticalGrating;
    ParaValue<int> PlatUnloadOpticalGratingUseless;
    ParaValue<int> CleanDust;
    ParaValue<double> CleanDustTimeOut;
    ParaValue<double> CutTimeCount;
    ParaValue<int> TurnBackLaser;
    ParaValue<int> LayerOrderProcess;
    ParaValue<int> ShowAllDrillsLength;
    ParaValue<int> InteractionClientPlat;
    ParaValue<int> LaserType;
    ParaValue<int> ClearPower;
    ParaValue<int> ClearRepeatCount;
    ParaValue<int> ClearMarkSpeed;
    ParaValue<int> UseCleanCut;
    ParaValue<int> DisplacementSensorType;
    ParaValue<int> ManualRegniseSucessNoConfirm;
    ParaValue<int> CutFinishTurnOffVacuum;
    ParaValue<int> UseShortCut;
    ParaValue<int> UseDriverAlarm;
    /// Names of the layer parameter sets (LayerPara/<name>.ini).
    ParaGuarded<std::vector<std::string>> NameArray;
    /// Names of the single-layer parameter sets (SingleLayerPara/<name>.ini).
    ParaGuarded<std::vector<std::string>> SingleNameArray;

    // Run-time values, never loaded or saved.
    ParaValue<int> FactoryTimingMode;
    ParaValue<int> QuickAutoLocMode;
    ParaValue<int> AutoLineFlag;
};

class CGlobalPara : public CParaInfo {
public:
    /// dir empty: GlobalPara.ini in the program directory.
    explicit CGlobalPara(const std::filesystem::path& dir = {});

    /// Reads every key of SYSTEM, then NameArray and SingleNameArray (which never
    /// fail); 0 at the first key present with an empty value.
    int Load() override;
    /// The start-up values of every key (not all equal to the load defaults);
    /// both name lists empty; FactoryTimingMode and AutoLineFlag 0, QuickAutoLocMode 1.
    void SetDefaults() override;
    /// Rewrites the whole file (temporary file and rename); 0 when it cannot be
    /// written or a name holds a line break.
    int Save() override;

    TGlobalParaInfo Info;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
    std::vector<params::IniKey> loadKeys_;
};
