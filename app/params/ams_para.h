#pragma once
// PrefAms.ini: the loading station's load, unload, residual-check, press and
// first-piece positions and its IO switch.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TAmsParaInfo {
    // [POSITION]
    ParaValue<double> LoadPosAbsX;
    ParaValue<double> LoadPosAbsY;
    ParaValue<double> UnloadPosAbsX;
    ParaValue<double> UnloadPosAbsY;
    ParaValue<double> ResidualCheckPos1AbsX;
    ParaValue<double> ResidualCheckPos1AbsY;
    ParaValue<double> ResidualCheckPos2AbsX;
    ParaValue<double> ResidualCheckPos2AbsY;
    ParaValue<double> PressPosAbsX;
    ParaValue<double> PressPosAbsY;
    ParaValue<double> FirstPcsCheckPosAbsX;
    ParaValue<double> FirstPcsCheckPosAbsY;
    // [CONTROL]
    ParaValue<int> IOInterfaceEnabled;
};

class CAmsPara : public CParaInfo {
public:
    /// dir empty: PrefAms.ini in the program directory.
    explicit CAmsPara(const std::filesystem::path& dir = {});

    /// Reads every key; 0 at the first key present with an empty value (the keys
    /// before it keep their new values, the rest their old ones).
    int Load() override;
    /// Every value 0.
    void SetDefaults() override;
    /// Writes every key in place; 0 when a write fails.
    int Save() override;

    TAmsParaInfo Info;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
};
