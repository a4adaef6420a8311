#pragma once
// CoilAutoProc.ini: roll-material (coil) production settings, section
// COILAUTOPROC. CheckKnifeDownUpInplace is read but never written.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TCoilAutoProcInfo {
    // [COILAUTOPROC]
    ParaValue<int> CylinderOffDelay;
    ParaValue<int> CoilDelay;
    ParaValue<int> KinfeDownDelay;
    ParaValue<int> KnifeUpDelay;
    ParaValue<int> CylinderOnDelay;
    ParaValue<double> FrontMargin;
    ParaValue<double> BackMargin;
    ParaValue<double> CoilWidth;
    ParaValue<double> FirstZeroX;
    ParaValue<double> FirstZeroY;
    ParaValue<double> SecondZeroX;
    ParaValue<double> SecondZeroY;
    ParaValue<double> LengthX;
    ParaValue<double> LengthY;
    ParaValue<double> Distance;
    ParaValue<double> Distance2;
    ParaValue<double> DistanceHome;
    ParaValue<int> CoilAuto;
    ParaValue<int> KnifeLast;
    ParaValue<int> WorkMode;
    ParaValue<int> Rotate;
    ParaValue<int> DetectKnife;
    ParaValue<int> MarkSpeed;
    ParaValue<int> TurnCnt;
    ParaValue<int> CoilToCoil;
    ParaValue<int> LengthAways;
    ParaValue<int> PullOutMatrial;
    ParaValue<int> UseOffset;
    ParaValue<int> CapPowerCheck;
    ParaValue<int> ReduceEpand;
    ParaValue<double> ReduceExpandX;
    ParaValue<double> ReduceExpandY;
    ParaValue<double> ReduceExpandX2;
    ParaValue<double> ReduceExpandY2;
    ParaValue<int> UseLayerPara;
    ParaValue<int> BeatMaterialDelay;
    ParaValue<int> DishargeDelay;
    ParaValue<int> SmallDrillRepeatCountPlus;
    ParaValue<int> SmallRectDrillRepeatCountPlus;
    ParaValue<int> BlockDrillLessAddTurn;
    ParaValue<int> AddTurnCount;
    ParaValue<double> CircleSize;
    ParaValue<int> KnifeLastMatrialMode;
    ParaValue<int> ComposionLight;
    ParaValue<int> FinishFilePause;
    ParaValue<int> FinishCountPause;
    ParaValue<int> UseFinishCountPause;
    ParaValue<int> RepeatCnt;
    ParaValue<int> CapOpenFilecvn;
    ParaValue<int> DoublePlatHaveMatrialCheck;
    ParaValue<int> ManySectionCut;
    ParaValue<double> SectionLen1;
    ParaValue<double> SectionLen2;
    ParaValue<double> SectionLen3;
    ParaValue<double> SectionLen4;
    ParaValue<double> SectionLen5;
    ParaValue<int> UseSplitCompositionLaserCheck;
    ParaValue<double> MarkWidthOffset;
    ParaValue<double> MarkWidthOffset2;
    ParaValue<int> MarkUseFill;
    ParaValue<double> MarkCircleDistance;
    ParaValue<double> MarkThreeOffset;
    ParaValue<int> RightInLeftOut;
    ParaValue<int> MarkCountType;
    ParaValue<int> LengCutType;
    ParaValue<int> NetCommunication;
    ParaValue<int> MachineNumber;
    ParaValue<int> MixProcess;
    ParaValue<int> EnableMixCut;
    ParaValue<int> PLCPullMatrial;
    ParaValue<int> CheckKnifeDownUpInplace;
    ParaValue<int> PowerCheckFreq;
    ParaValue<int> MarkType;
    ParaValue<double> MarkCodePosX;
    ParaValue<double> MarkCodePosY;
    ParaText RecogniseMode;
    ParaValue<double> MarkSize;
    ParaValue<int> RecogniseCheckPower;
    ParaValue<int> UseMarkFill;
    ParaValue<int> ExternPullMatrial;
    ParaValue<int> VacuumBreakDelay;
    ParaValue<double> FillDistance;
    ParaValue<double> SmallDrillSize;
    ParaValue<double> SmallRectLength;
    ParaValue<int> FillTypeLength;
    ParaValue<int> CreateRepeatCount;
    ParaValue<double> PullMatrialPlaceTol;
    ParaValue<int> CutFrontPullMatrialDelay;
    ParaValue<int> PullMatrialPlaceSyncTimeOut;
    ParaValue<int> CutFinishAdsorpOpen;
};

class CCoilAutoProc : public CParaInfo {
public:
    /// dir empty: CoilAutoProc.ini in the program directory.
    explicit CCoilAutoProc(const std::filesystem::path& dir = {});

    /// Reads every key; 0 at the first key present with an empty value (the keys
    /// before it keep their new values, the rest their old ones).
    int Load() override;
    /// Every value 0, then DetectKnife 1 (not the load defaults).
    void SetDefaults() override;
    /// Writes every key in place; 0 when a write fails.
    int Save() override;

    TCoilAutoProcInfo Info;
    /// Run time, never stored: the reel window opened a queued file as the document;
    /// the view turns it once loaded when Rotate is set, then clears it.
    int m_bPreviewOpened = 0;
    /// Run time, never stored: the current section number (1 at start), shown and
    /// taken back by the reel window.
    int m_nCurrentSection = 1;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
};
