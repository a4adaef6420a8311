#pragma once
// PrefSys.ini: system options (operation mode, language, data optimisation),
// block-splitting sizes and the layer map (sections SYSTEM, SPLITBLOCK, LAYERMAP).
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TSettingsInfo {
    // [SYSTEM]
    ParaValue<int> AutoShowOutputDialog;
    ParaValue<int> ShowMsgOnCutFinished;
    ParaValue<int> FacilitatePrintingOnCutFinished;
    ParaValue<int> BeepOnCutFinished;
    ParaValue<int> UseFactoryCountTimeWay;
    ParaValue<double> TimeScaleFactor;
    ParaValue<int> CheckMarkLocBeforeCut;
    ParaValue<int> CheckMarkNumBeforeLoc;
    ParaValue<int> NoAutoLocAsRepeatCut;
    ParaValue<int> SetMajorRcoType;
    ParaValue<int> ContainMarkLocTime;
    ParaValue<int> EasyWayMakeCorFile;
    ParaValue<int> QuickMarkLocMode;
    ParaValue<int> MarkLocFailBeepTime;
    ParaValue<int> UseQrcodeMode;
    ParaValue<int> UseVacuumTest;
    ParaValue<int> OperationMode;
    ParaValue<int> EraseRepeatLine;
    ParaValue<double> DataJoinOffset;
    ParaValue<int> JoinDirll;
    ParaValue<int> DataCompare;
    ParaValue<int> Language;
    ParaValue<int> PathOpt;
    ParaValue<int> VertexCountOptimize;
    ParaValue<double> VertexCountOptimizeOffset;
    // [SPLITBLOCK]
    ParaValue<double> BlockWidth;
    ParaValue<double> BlockHeight;
    ParaValue<double> BlockOverlap;
    ParaValue<double> TopMargin;
    ParaValue<double> BottomMargin;
    ParaValue<double> LeftMargin;
    ParaValue<double> RightMargin;
    ParaValue<int> AdjustDataEnabled;
    ParaValue<int> AvoidSpliceEnabled;
    ParaValue<double> TopAndBottomOffset;
    ParaValue<double> LeftAndRightOffset;
    ParaValue<int> BreakDuplicateSegmentBeforeSplit;
    ParaValue<int> CheckErrorAfterSplit;
    ParaValue<int> AutoSplitBlock;
    ParaValue<int> CutOrder;
    // [LAYERMAP]
    ParaValue<int> LayerMapMode;
    ParaValue<int> AutoMapDefLayerType;
    ParaValue<int> ManualMapDefLayerType;

    /// Imported layer name -> process layer type, ordered by byte-wise name
    /// comparison; saved as LAYERMAP/LayerMapTable "name,type~|~name,type...".
    ParaGuarded<std::map<std::string, int>> LayerMap;
};

class CSettings : public CParaInfo {
public:
    /// dir empty: PrefSys.ini in the program directory.
    explicit CSettings(const std::filesystem::path& dir = {});

    /// Reads keys of SYSTEM, SPLITBLOCK and LAYERMAP, then adds the entries of
    /// LayerMapTable to LayerMap (first entry of a name wins); 0 at the first empty value.
    int Load() override;
    /// The start-up values (not all equal to the load defaults); empties LayerMap.
    void SetDefaults() override;
    /// Writes the keys and the layer map in place; 0 when a write fails.
    int Save() override;

    TSettingsInfo Info;

    /// Adds the entries of a layer map text to the map. Entries are separated by any
    /// run of '~' and '|'; an entry is name,type with the comma neither first nor last;
    /// names are cut to 59 bytes; a name already in the map keeps its type.
    static void ParseLayerMapTable(std::string_view text, std::map<std::string, int>& map);
    /// The map as its table text, names in ascending order, joined by "~|~".
    static std::string FormatLayerMapTable(const std::map<std::string, int>& map);

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
    std::vector<params::IniKey> saveKeys_;
};
