#pragma once
// TechPara.dat: the cut parameter table. Each record holds, for twelve parameter
// groups, one settings block per cut layer (layers 8 to 19). The store reads the
// group in-use flags and the layer names; the rest of each block belongs to the job
// executor and is kept as its bytes.
//
// File: 3 bytes current index as decimal ASCII padded with zero bytes, then the
// records of 162,544 bytes each, no count and no checksum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// The settings of one cut layer: 1,128 bytes, the layer name as zero-terminated
/// text from byte 72.
struct CutLayerBlock {
    static constexpr size_t kSize = 1128;
    static constexpr size_t kNameOffset = 72;

    std::array<uint8_t, kSize> Bytes{};

    /// The layer name (UTF-8; GBK in the file).
    std::string Name() const;
    /// Stores the name (cut to fit the block) with its terminator.
    void SetName(std::string_view utf8);
};

/// One parameter group: in-use flag, a reserved word and the twelve layer blocks.
struct CutGroup {
    static constexpr size_t kSize = 8 + 12 * CutLayerBlock::kSize;

    int32_t InUse = 0;
    int32_t Reserved = 0;
    std::array<CutLayerBlock, 12> Layers;
};

/// One record of the table: a 16-byte head (not interpreted here) and twelve groups.
struct TCutParaInfo {
    static constexpr size_t kSize = 16 + 12 * CutGroup::kSize;  // 162,544

    std::array<uint8_t, 16> Head{};
    std::array<CutGroup, 12> Groups;

    /// The block of process layer id layerId (8..19; ids outside are clamped).
    CutLayerBlock& LayerBlock(int group, int layerId);
    const CutLayerBlock& LayerBlock(int group, int layerId) const;

    /// Reads a record from kSize bytes.
    static TCutParaInfo Read(std::string_view bytes);
    /// Appends the record's kSize bytes.
    void Write(std::string& out) const;
};

/// The table. Loaded once at start-up on the UI thread; GetCurrent may be called
/// from the job thread, so the records sit behind a lock.
class CCutPara : public CParaInfo {
public:
    /// dir empty: TechPara.dat in the program directory.
    explicit CCutPara(const std::filesystem::path& dir = {});

    /// Appends the file's records and sets the current index (1 when the file says 0
    /// or less); 1 when the table then holds a record. A piece shorter than a record
    /// at the end of the file is not loaded (logged).
    int Load() override;
    /// Load on the file's bytes (the file's path only names it in messages).
    int LoadFromBytes(std::string_view bytes);
    /// Removes every record; the index stays.
    void SetDefaults() override;
    /// Rewrites the file (temporary file and rename); 0 when it cannot be written or
    /// the index does not fit the 3-byte field.
    int Save() override;

    /// Copies the current record; false (out unchanged) when the index is out of range.
    bool GetCurrent(TCutParaInfo& out) const;
    size_t Count() const;
    /// Copy of record i (1-based); false when out of range.
    bool GetRecord(int index, TCutParaInfo& out) const;
    /// Appends a record (tools and tests).
    void AddRecord(const TCutParaInfo& record);

    /// The record in use, 1-based.
    ParaValue<int> CurrentIndex;

private:
    mutable std::mutex mutex_;
    std::vector<TCutParaInfo> records_;
};

/// The 3-byte index field of TechPara.dat and DynaicCutPara.dat: "%d" padded with zero bytes.
int ParseIndexField(std::string_view bytes);
