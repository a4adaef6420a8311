/*
 * Ties each value of the loading station's record to its section and key in PrefAms.ini. The
 * constructor builds that table once, and loading, saving and resetting all run through it, so a
 * new value needs a member and a table row.
 */
#include "app/params/ams_para.h"

using params::Key;

namespace {

// The record is taken by non-const reference because the keys write loaded and default values into
// its members.
std::vector<params::IniKey> MakeKeys(TAmsParaInfo& r)
{
    return {
        Key("POSITION", "LoadPosAbsX", r.LoadPosAbsX, "0", 4),
        Key("POSITION", "LoadPosAbsY", r.LoadPosAbsY, "0", 4),
        Key("POSITION", "UnloadPosAbsX", r.UnloadPosAbsX, "0", 4),
        Key("POSITION", "UnloadPosAbsY", r.UnloadPosAbsY, "0", 4),
        Key("POSITION", "ResidualCheckPos1AbsX", r.ResidualCheckPos1AbsX, "0", 4),
        Key("POSITION", "ResidualCheckPos1AbsY", r.ResidualCheckPos1AbsY, "0", 4),
        Key("POSITION", "ResidualCheckPos2AbsX", r.ResidualCheckPos2AbsX, "0", 4),
        Key("POSITION", "ResidualCheckPos2AbsY", r.ResidualCheckPos2AbsY, "0", 4),
        Key("POSITION", "PressPosAbsX", r.PressPosAbsX, "0", 4),
        Key("POSITION", "PressPosAbsY", r.PressPosAbsY, "0", 4),
        Key("POSITION", "FirstPcsCheckPosAbsX", r.FirstPcsCheckPosAbsX, "0", 4),
        Key("POSITION", "FirstPcsCheckPosAbsY", r.FirstPcsCheckPosAbsY, "0", 4),
        Key("CONTROL", "IOInterfaceEnabled", r.IOInterfaceEnabled, "0"),
    };
}

}  // namespace

CAmsPara::CAmsPara(const std::filesystem::path& dir) : CParaInfo(dir, "PrefAms.ini")
{
    keys_ = MakeKeys(Info);
}

// The table order decides which values are already replaced when loading stops early.
int CAmsPara::Load() { return params::LoadIniFile(Path(), keys_) ? 1 : 0; }

int CAmsPara::Save() { return params::SaveIniFile(Path(), keys_); }

void CAmsPara::SetDefaults()
{
    for (auto& key : keys_) params::ResetKey(key);
}
