/*
 * Loads, saves and resets two parallel sets of block sizes through a single key table over Info.
 * Since all three operations walk that table, a setting added there is covered by each of them.
 */
#include "app/params/quick_careful_cut.h"

using params::Key;

namespace {

// The second seven rows mirror the first seven with the same load defaults. Sizes and overlaps
// carry six decimals, the limits four. The rows refer to the members of r, which must outlive
// them.
std::vector<params::IniKey> MakeKeys(TQuickCarefulCutInfo& r)
{
    return {
        Key("SPLITBLOCK", "BlockWidth", r.BlockWidth, "45", 6),
        Key("SPLITBLOCK", "BlockHeight", r.BlockHeight, "45", 6),
        Key("SPLITBLOCK", "BlockOverlap", r.BlockOverlap, "0.02", 6),
        Key("SPLITBLOCK", "MaxBlockWidth", r.MaxBlockWidth, "50", 4),
        Key("SPLITBLOCK", "MaxBlockHeight", r.MaxBlockHeight, "50", 4),
        Key("SPLITBLOCK", "MinBlockWidth", r.MinBlockWidth, "10", 4),
        Key("SPLITBLOCK", "MinBlockHeight", r.MinBlockHeight, "10", 4),
        Key("SPLITBLOCK", "BlockWidth2", r.BlockWidth2, "45", 6),
        Key("SPLITBLOCK", "BlockHeight2", r.BlockHeight2, "45", 6),
        Key("SPLITBLOCK", "BlockOverlap2", r.BlockOverlap2, "0.02", 6),
        Key("SPLITBLOCK", "MaxBlockWidth2", r.MaxBlockWidth2, "50", 4),
        Key("SPLITBLOCK", "MaxBlockHeight2", r.MaxBlockHeight2, "50", 4),
        Key("SPLITBLOCK", "MinBlockWidth2", r.MinBlockWidth2, "10", 4),
        Key("SPLITBLOCK", "MinBlockHeight2", r.MinBlockHeight2, "10", 4),
    };
}

}  // namespace

CQuickCarefulCut::CQuickCarefulCut(const std::filesystem::path& dir) : CParaInfo(dir, "QuickCarefulCut.ini")
{
    keys_ = MakeKeys(Info);
}

int CQuickCarefulCut::Load() { return params::LoadIniFile(Path(), keys_) ? 1 : 0; }

int CQuickCarefulCut::Save() { return params::SaveIniFile(Path(), keys_); }

void CQuickCarefulCut::SetDefaults()
{
    // Resetting does not use the default texts above: BlockWidth becomes 0 here, but 45 when Load
    // finds no such key.
    for (auto& key : keys_) params::ResetKey(key);
}
