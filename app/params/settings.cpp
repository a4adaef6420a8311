/*
 * Keeps the system options, block-splitting sizes and layer map of PrefSys.ini. Plain settings
 * pass through key tables bound to Info, one in read order and one in write order, while the layer
 * map is a single text value that is parsed and formatted separately. Load handles the keys first
 * and reaches the map only when all of them were read. Save starts from the file's present
 * content, so entries it does not write survive. Construction sets start-up values, several of
 * which differ from those Load gives for absent keys.
 */
#include "app/params/settings.h"

#include <algorithm>

#include "platform/core/profile.h"
#include "platform/core/text.h"

using params::Key;

namespace {

// Row order is the read order and decides what a failed load has already changed. A row marked
// NotSaved takes part in loading, but Save leaves its line in the file alone.
std::vector<params::IniKey> MakeKeys(TSettingsInfo& r)
{
    return {
        Key("SYSTEM", "AutoShowOutputDialog", r.AutoShowOutputDialog, "1"),
        Key("SYSTEM", "ShowMsgOnCutFinished", r.ShowMsgOnCutFinished, "0"),
        Key("SYSTEM", "FacilitatePrintingOnCutFinished", r.FacilitatePrintingOnCutFinished, "0").NotSaved(),
        Key("SYSTEM", "BeepOnCutFinished", r.BeepOnCutFinished, "0"),
        Key("SYSTEM", "UseFactoryCountTimeWay", r.UseFactoryCountTimeWay, "0"),
        Key("SYSTEM", "TimeScaleFactor", r.TimeScaleFactor, "1.0", 6),
        Key("SYSTEM", "CheckMarkLocBeforeCut", r.CheckMarkLocBeforeCut, "0"),
        Key("SYSTEM", "CheckMarkNumBeforeLoc", r.CheckMarkNumBeforeLoc, "0"),
        Key("SYSTEM", "NoAutoLocAsRepeatCut", r.NoAutoLocAsRepeatCut, "0"),
        Key("SYSTEM", "SetMajorRcoType", r.SetMajorRcoType, "0"),
        Key("SYSTEM", "ContainMarkLocTime", r.ContainMarkLocTime, "0"),
        Key("SYSTEM", "EasyWayMakeCorFile", r.EasyWayMakeCorFile, "1"),
        Key("SYSTEM", "QuickMarkLocMode", r.QuickMarkLocMode, "0"),
        Key("SYSTEM", "MarkLocFailBeepTime", r.MarkLocFailBeepTime, "2000"),
        Key("SYSTEM", "UseQrcodeMode", r.UseQrcodeMode, "0"),
        Key("SYSTEM", "UseVacuumTest", r.UseVacuumTest, "0"),
        Key("SYSTEM", "OperationMode", r.OperationMode, "1"),
        Key("SYSTEM", "EraseRepeatLine", r.EraseRepeatLine, "0"),
        Key("SYSTEM", "DataJoinOffset", r.DataJoinOffset, "0.02", 4),
        Key("SYSTEM", "JoinDirll", r.JoinDirll, "0"),
        Key("SYSTEM", "DataCompare", r.DataCompare, "0"),
        Key("SYSTEM", "Language", r.Language, "1"),
        Key("SYSTEM", "PathOpt", r.PathOpt, "1"),
        Key("SYSTEM", "VertexCountOptimize", r.VertexCountOptimize, "0"),
        Key("SYSTEM", "VertexCountOptimizeOffset", r.VertexCountOptimizeOffset, "0.00001", 6),
        Key("SPLITBLOCK", "BlockWidth", r.BlockWidth, "45", 6),
        Key("SPLITBLOCK", "BlockHeight", r.BlockHeight, "45", 6),
        Key("SPLITBLOCK", "BlockOverlap", r.BlockOverlap, "0.02", 6),
        Key("SPLITBLOCK", "TopMargin", r.TopMargin, "0", 6),
        Key("SPLITBLOCK", "BottomMargin", r.BottomMargin, "0", 6),
        Key("SPLITBLOCK", "LeftMargin", r.LeftMargin, "0", 6),
        Key("SPLITBLOCK", "RightMargin", r.RightMargin, "0", 6),
        Key("SPLITBLOCK", "AdjustDataEnabled", r.AdjustDataEnabled, "0"),
        Key("SPLITBLOCK", "AvoidSpliceEnabled", r.AvoidSpliceEnabled, "0"),
        Key("SPLITBLOCK", "TopAndBottomOffset", r.TopAndBottomOffset, "0", 6),
        Key("SPLITBLOCK", "LeftAndRightOffset", r.LeftAndRightOffset, "0", 6),
        Key("SPLITBLOCK", "BreakDuplicateSegmentBeforeSplit", r.BreakDuplicateSegmentBeforeSplit, "1"),
        Key("SPLITBLOCK", "CheckErrorAfterSplit", r.CheckErrorAfterSplit, "1"),
        Key("SPLITBLOCK", "AutoSplitBlock", r.AutoSplitBlock, "0"),
        Key("SPLITBLOCK", "CutOrder", r.CutOrder, "0"),
        Key("LAYERMAP", "LayerMapMode", r.LayerMapMode, "2"),
        Key("LAYERMAP", "AutoMapDefLayerType", r.AutoMapDefLayerType, "20"),
        Key("LAYERMAP", "ManualMapDefLayerType", r.ManualMapDefLayerType, "20"),
    };
}

}  // namespace

CSettings::CSettings(const std::filesystem::path& dir) : CParaInfo(dir, "PrefSys.ini")
{
    keys_ = MakeKeys(Info);
    // The file has always had JoinDirll written before EraseRepeatLine.
    saveKeys_ = keys_;
    // Only these two rows trade places, so DataJoinOffset stays between them. The swap is done on
    // the copy, which leaves the read order in keys_ untouched. Both names must exist in the
    // table, because the results are dereferenced.
    std::iter_swap(params::FindKey(saveKeys_, "EraseRepeatLine"), params::FindKey(saveKeys_, "JoinDirll"));
    SetDefaults();
}

// A missing file is not a failure: the settings then take their load defaults and the result is 1.
int CSettings::Load()
{
    platform::profile::IniDocument doc;
    if (!doc.LoadFile(Path())) return 0;
    // A count short of the table size means reading stopped at an empty value. The settings before
    // it are already changed, and the layer map is left as it was.
    if (params::ReadIniKeys(doc, keys_) != keys_.size()) return 0;
    std::string table = doc.GetString("LAYERMAP", "LayerMapTable", "", 4096);
    // Parsing into the existing map means that entries already in memory win over the file's. To
    // get the file's map alone, empty LayerMap first, as SetDefaults does.
    Info.LayerMap.Modify([&](auto& map) { ParseLayerMapTable(table, map); });
    return 1;
}

int CSettings::Save()
{
    platform::profile::IniDocument doc;
    // Reading the file first keeps the lines that this class does not write.
    if (!doc.LoadFile(Path())) return 0;
    bool ok = params::WriteIniKeys(doc, saveKeys_);
    if (ok) ok = doc.WriteString("LAYERMAP", "LayerMapTable", FormatLayerMapTable(Info.LayerMap.Get()));
    // The document is saved even after a failed write, so changes made up to that point still
    // reach the file; the result is 0 all the same.
    bool written = doc.SaveFile(Path());
    return ok && written ? 1 : 0;
}

// Each pass takes one entry and moves pos to its end, which lies beyond its start, so the loop
// ends. For "Top,21~|~Bottom,22" the first entry spans 0 to 6, and the next pass skips three
// separators and starts at 9.
void CSettings::ParseLayerMapTable(std::string_view text, std::map<std::string, int>& map)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of("~|", pos);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of("~|", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text.substr(start, end - start);
        pos = end;
        size_t comma = entry.find(',');
        // Skips an entry without a comma ("NoComma"), without a name (",5") or without a number
        // ("D,"); the entries after it are still read.
        if (comma == std::string_view::npos || comma == 0 || comma + 1 == entry.size()) continue;
        // The name is cut before the insertion, so long names that agree after the cut count as
        // one, and the first of them is kept.
        std::string name = params::CutToGbkBytes(std::string(entry.substr(0, comma)), 59);
        // emplace leaves an existing name's type alone, which makes the first entry win. Text that
        // does not start with a number gives type 0, as in "F,abc".
        map.emplace(std::move(name), platform::ParseIntPrefix(entry.substr(comma + 1)));
    }
}

// The inverse of ParseLayerMapTable, provided that names contain no comma, '~' or '|', since the
// parser splits there.
std::string CSettings::FormatLayerMapTable(const std::map<std::string, int>& map)
{
    std::string text;
    for (const auto& [name, type] : map) {
        // Every entry adds at least a comma, so the text is empty only before the first one, and
        // no separator leads or trails.
        if (!text.empty()) text += "~|~";
        text += name;
        text += ',';
        text += std::to_string(type);
    }
    return text;
}

// Eight values differ from the load defaults, among them OperationMode 3 against 1, Language 2
// against 1 and DataJoinOffset 0.03 against 0.02. DataCompare, VertexCountOptimize,
// VertexCountOptimizeOffset, CutOrder and ManualMapDefLayerType are not touched and keep what they
// held.
void CSettings::SetDefaults()
{
    TSettingsInfo& r = Info;
    r.AutoShowOutputDialog = 1;
    r.ShowMsgOnCutFinished = 0;
    r.FacilitatePrintingOnCutFinished = 0;
    r.BeepOnCutFinished = 0;
    r.UseFactoryCountTimeWay = 0;
    r.TimeScaleFactor = 1.0;
    r.CheckMarkLocBeforeCut = 0;
    r.CheckMarkNumBeforeLoc = 0;
    r.NoAutoLocAsRepeatCut = 0;
    r.SetMajorRcoType = 0;
    r.ContainMarkLocTime = 0;
    r.EasyWayMakeCorFile = 0;
    r.QuickMarkLocMode = 1;
    r.MarkLocFailBeepTime = 0;
    r.UseQrcodeMode = 0;
    r.UseVacuumTest = 0;
    r.OperationMode = 3;
    r.EraseRepeatLine = 0;
    r.DataJoinOffset = 0.03;
    r.JoinDirll = 0;
    r.Language = 2;
    r.PathOpt = 1;
    r.BlockWidth = 45.0;
    r.BlockHeight = 45.0;
    r.BlockOverlap = 0.02;
    r.TopMargin = 0.0;
    r.BottomMargin = 0.0;
    r.LeftMargin = 0.0;
    r.RightMargin = 0.0;
    r.AdjustDataEnabled = 0;
    r.AvoidSpliceEnabled = 0;
    r.TopAndBottomOffset = 0.0;
    r.LeftAndRightOffset = 0.0;
    r.BreakDuplicateSegmentBeforeSplit = 0;
    r.CheckErrorAfterSplit = 1;
    r.AutoSplitBlock = 0;
    r.LayerMapMode = 2;
    r.AutoMapDefLayerType = 43;
    r.LayerMap.Set({});
}
