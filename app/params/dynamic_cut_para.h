#pragma once
// DynaicCutPara.dat: the dynamic cut parameter list, each record up to six stages of
// a staged cut. When the file does not open, DynaicCutPara2.dat of the same folder is
// first copied over it. The program never writes the list.
//
// File: 3 bytes current index (as TechPara.dat), then records of 368 bytes:
//   0   6 x int32  pulse frequency per stage
//   24  6 x int32  duty, percent
//   48  6 x int32  count
//   72  6 x 8      first 8-byte value (double)
//   120 6 x 8      second 8-byte value
//   168 6 x 8      third 8-byte value
//   216 6 x int32  fourth value
//   240 125        name, zero-terminated (GBK)
//   365 3          padding
// A record with an empty name marks the data invalid: the list is emptied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/params/para_value.h"

struct TDynamicCutPara {
    static constexpr size_t kSize = 368;
    static constexpr size_t kNameSize = 125;

    std::array<int32_t, 6> Freq{1000, 1000, 1000, 1000, 1000, 1000};
    std::array<int32_t, 6> Duty{50, 50, 50, 50, 50, 50};
    std::array<int32_t, 6> Count{1, 1, 1, 1, 1, 1};
    std::array<double, 6> Value1{};
    std::array<double, 6> Value2{};
    std::array<double, 6> Value3{};
    std::array<int32_t, 6> Value4{1000, 1000, 1000, 1000, 1000, 1000};
    std::string Name;  // UTF-8; at most 124 bytes in the file

    /// Reads a record from kSize bytes.
    static TDynamicCutPara Read(std::string_view bytes);
    /// Appends the record's kSize bytes.
    void Write(std::string& out) const;
};

/// The list. Loaded once at start-up; the job thread copies the current record, so
/// the records sit behind a lock.
class CDynamicCutParaList {
public:
    /// dir empty: the program directory.
    explicit CDynamicCutParaList(const std::filesystem::path& dir = {});

    /// 1 when at least one record was loaded. A piece shorter than a record at the
    /// end of the file is not loaded (logged).
    int Load();
    /// Load on the file's bytes.
    int LoadFromBytes(std::string_view bytes);
    /// Copies the current record; false (out unchanged) when the index is out of range.
    bool GetCurrent(TDynamicCutPara& out) const;
    size_t Count() const;

    /// The record in use, 1-based; 0 until a load.
    ParaValue<int> CurrentIndex;

    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& FallbackPath() const { return fallbackPath_; }

private:
    std::filesystem::path path_;
    std::filesystem::path fallbackPath_;
    mutable std::mutex mutex_;
    std::vector<TDynamicCutPara> records_;
};
