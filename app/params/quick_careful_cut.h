#pragma once
// QuickCarefulCut.ini: the block sizes of quick cutting and of careful
// cutting (the keys ending in 2), section SPLITBLOCK.
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TQuickCarefulCutInfo {
    // [SPLITBLOCK]
    ParaValue<double> BlockWidth;
    ParaValue<double> BlockHeight;
    ParaValue<double> BlockOverlap;
    ParaValue<double> MaxBlockWidth;
    ParaValue<double> MaxBlockHeight;
    ParaValue<double> MinBlockWidth;
    ParaValue<double> MinBlockHeight;
    ParaValue<double> BlockWidth2;
    ParaValue<double> BlockHeight2;
    ParaValue<double> BlockOverlap2;
    ParaValue<double> MaxBlockWidth2;
    ParaValue<double> MaxBlockHeight2;
    ParaValue<double> MinBlockWidth2;
    ParaValue<double> MinBlockHeight2;
};

class CQuickCarefulCut : public CParaInfo {
public:
    /// dir empty: QuickCarefulCut.ini in the program directory.
    explicit CQuickCarefulCut(const std::filesystem::path& dir = {});

    /// Reads every key; 0 at the first key present with an empty value (the keys
    /// before it keep their new values, the rest their old ones).
    int Load() override;
    /// All fourteen values 0 (not the load defaults).
    void SetDefaults() override;
    /// Writes every key in place; 0 when a write fails.
    int Save() override;

    TQuickCarefulCutInfo Info;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
};
