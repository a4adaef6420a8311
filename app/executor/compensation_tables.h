#pragma once
// The two measured correction grids of the machine:
// - the scanner 2D compensation table: points across the scanner field, each with the
//   position measured for it (SCANNER2DCOMP.TXT, the standard StdCor.txt);
// - the district calibration table: points across the work table, each with the
//   deviation measured there (DistCaliPara.dat), subtracted from block targets.
// Both keep their points row by row and interpolate bilinearly between them.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CParaStore;

struct TScanner2DCompRecord {
    int index = 0;  ///< 1-based place in the sequence
    double x = 0, y = 0;
    double mappedX = 0, mappedY = 0;
};

/// A grid of scanner-field points: the top row (largest y) first, each row from left to
/// right, spanning -size/2 .. +size/2 on both axes.
class TScanner2DCompGrid {
public:
    /// Clears the points and appends rows x columns ideal points (mapped = place); a grid
    /// of more than CDistrictCaliTable::kMaxPoints points is left empty (0 x 0).
    void Build(double size, double scale, int rows, int columns);
    void Clear();
    /// The mapped position at (x, y); false when the grid has no usable geometry.
    /// Either output may be null.
    bool Interpolate(double x, double y, double* mappedX, double* mappedY) const;

    double fieldSize = 0;
    double scale = 0;  ///< bits per mm of the scan board
    int rows = 0;
    int columns = 0;
    std::vector<TScanner2DCompRecord> points;
    std::string filePath;
};

/// The application's scanner compensation table, SCANNER2DCOMP.TXT beside the program.
class CScanner2DCompTable : public TScanner2DCompGrid {
public:
    CScanner2DCompTable();

    /// Files larger than this are not read (a million points take about 50 MB).
    static constexpr unsigned long long kMaxFileBytes = 256ull << 20;
    /// The largest ideal grid a damaged header is repaired to: as many points as a
    /// calibration measures (100 x 100). A header asking for more is no table.
    static constexpr long long kMaxRepairedPoints = 10000;

    /// Reads the table; a bare file name is taken from the program folder. A file that
    /// cannot be opened is replaced by the 3 x 3 default grid (saved) and answers false.
    /// A header whose values are no grid (not finite, a side out of range, more than
    /// CDistrictCaliTable::kMaxPoints points) answers false with the file untouched. A
    /// header that only lacks a size, scale or side is repaired to its ideal grid (true,
    /// at most kMaxRepairedPoints points, else false with the file untouched) and the
    /// file rewritten with it, its old text kept as "<file>.bak"; the log says so.
    /// Never throws: what cannot be read answers false with the reason logged.
    bool Load(const std::string& path);
    /// Writes the header and every point; false when the file cannot be created.
    bool Save(const std::string& path);
    /// The ideal 3 x 3 grid saved as StdCor.txt in the program folder.
    bool SaveDefault(double size, double scale);
};

struct TDistrictCaliRecord {
    int row = 0;     ///< from 1
    int column = 0;  ///< from 1
    double x = 0, y = 0;
    double dx = 0, dy = 0;
};

/// The work-table calibration, DistCaliPara.dat. Loaded on the user-interface thread,
/// interpolated by the job thread: the points sit behind a lock.
class CDistrictCaliTable {
public:
    /// Files claiming more points than this are refused (a corrupt header must not
    /// allocate the machine's memory away).
    static constexpr long long kMaxPoints = 1000000;

    CDistrictCaliTable();

    /// Reads the table from its file path. False, with the table as it was, when the
    /// file cannot be opened or is malformed (the reason is logged).
    bool Load();
    /// Sets the file path (a bare name is taken from the program folder) and loads.
    bool Load(const std::string& path);
    /// The deviation at (x, y); false when the table has no usable geometry.
    bool Interpolate(double x, double y, double* dx, double* dy) const;

    int Rows() const;
    int Columns() const;
    std::vector<TDistrictCaliRecord> Points() const;
    std::string FilePath() const;
    /// Why the last load failed (empty after a good one).
    std::string LastError() const;

private:
    mutable std::mutex m_mutex;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<TDistrictCaliRecord> m_points;
    std::string m_path;
    std::string m_error;
};

/// Installs the district table's loader as the parameter store's zone-calibration
/// loader, so LoadAll reads the table when UseTwoDimensionCali is set. The table lives
/// as long as the loader or the caller's reference.
std::shared_ptr<CDistrictCaliTable> InstallDistrictCaliLoader(CParaStore& store);
