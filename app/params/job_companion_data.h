#pragma once
// The job companion file: the job's name with the extension .dat beside the job
// file. It keeps the state that belongs to one job: the absolute zero positions of
// the two platforms, the roll-material section length, count and values, and the
// locating marks. Text lines in GBK, each ending in ",\n":
//   ZAbsZeroPosX=%.4f,AbsZeroPosY=%.4f,AbsZeroPosX2=%.4f,AbsZeroPosY2=%.4f,
//   CapSectionLength=%.4f,ManySectionCut=%d,
//   x=%.4f,y=%.4f,m=<model name>,n=%d,        (one line per mark)
//   D,%.4f,...,%.4f,                           (the 11 section values)
// Threading: one object owned by the application, used on the UI thread; the scalars
// are atomic and the mark list behind its lock (see para_value.h).

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/params/para_value.h"

struct TMark {
    double x = 0.0;
    double y = 0.0;
    std::string m = "默认";  // model name of the mark
    int n = 1;               // module number

    bool operator==(const TMark&) const = default;
};

/// One locate module of the locator's module table: its number and the stored marks
/// that locate it.
struct TLocateModuleMarks {
    int module = 0;
    std::vector<TMark> marks;

    bool operator==(const TLocateModuleMarks&) const = default;
};

class CJobCompanionData {
public:
    /// Empties the mark list; the numbers keep their values.
    void Clear();
    /// Empties the mark list, then reads the file; 0 when it does not open or a line
    /// does not parse (what was read before that line stays).
    int Load(const std::filesystem::path& path);
    /// Load on the file's bytes (the mark list is emptied first).
    int LoadFromBytes(std::string_view bytes);
    /// Writes the file (temporary file and rename); 0 when it cannot be written.
    int Save(const std::filesystem::path& path) const;

    ParaGuarded<std::vector<TMark>> Marks;
    ParaValue<double> AbsZeroPosX;
    ParaValue<double> AbsZeroPosY;
    ParaValue<double> AbsZeroPosX2;
    ParaValue<double> AbsZeroPosY2;
    ParaValue<double> CapSectionLength;
    ParaValue<int> ManySectionCut;
    std::array<ParaValue<double>, 11> SectionValues;
};
