#include "app/executor/compensation_tables.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// A name without a folder lives beside the program; a stored path keeps its form and
// is mapped at the file call.
std::filesystem::path Resolve(const std::string& stored) {
    if (stored.find_first_of("\\/") == std::string::npos) return platform::ProgramFile(stored);
    return platform::MapPath(stored);
}

std::vector<std::string> ReadLines(const std::filesystem::path& path, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    std::vector<std::string> lines;
    if (!opened) return lines;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // A line ends at CR or LF; the writers differ (CR LF, bare LF).
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

int CountCommas(const std::string& line) { return static_cast<int>(std::count(line.begin(), line.end(), ',')); }

// The numbers of a comma-separated line, each read from its start as far as it goes.
std::vector<double> Fields(const std::string& line) {
    std::vector<double> values;
    size_t start = 0;
    while (true) {
        values.push_back(platform::ParseRealPrefix(std::string_view(line).substr(start)));
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// Bilinear interpolation of two values on a row-by-row grid whose geometry comes from its
// first (top left) and last (bottom right) point.
struct TGridCorner {
    double x, y;
};

template <class Record, class Getter>
bool InterpolateGrid(const std::vector<Record>& points, int rows, int columns, TGridCorner first, TGridCorner last,
                     double x, double y, Getter get, double* outA, double* outB) {
    if (rows < 2 || columns < 2 || static_cast<size_t>(rows) * static_cast<size_t>(columns) != points.size())
        return false;
    const double stepX = (last.x - first.x) / (columns - 1);
    const double stepY = (first.y - last.y) / (rows - 1);
    // Points that share an x or a y give no geometry to interpolate on.
    if (!std::isfinite(stepX) || !std::isfinite(stepY) || stepX == 0 || stepY == 0) return false;
    const double u = std::clamp((x - first.x) / stepX, 0.0, static_cast<double>(columns - 1));
    const double v = std::clamp((rows - 1) - (y - last.y) / stepY, 0.0, static_cast<double>(rows - 1));
    const int i = static_cast<int>(u);
    const int j = static_cast<int>(v);
    const double fu = u - i, fv = v - j;
    const auto value = [&](int row, int column, double& a, double& b) {
        get(points[static_cast<size_t>(row) * columns + column], a, b);
    };
    const auto alongRow = [&](int row, double& a, double& b) {
        value(row, i, a, b);
        if (i + 1 < columns) {
            double a2 = 0, b2 = 0;
            value(row, i + 1, a2, b2);
            a = a * (1 - fu) + a2 * fu;
            b = b * (1 - fu) + b2 * fu;
        }
    };
    double a = 0, b = 0;
    alongRow(j, a, b);
    if (j + 1 < rows) {
        double a2 = 0, b2 = 0;
        alongRow(j + 1, a2, b2);
        a = a * (1 - fv) + a2 * fv;
        b = b * (1 - fv) + b2 * fv;
    }
    if (outA) *outA = a;
    if (outB) *outB = b;
    return true;
}

}  // namespace

// ---- scanner compensation grid ----

void TScanner2DCompGrid::Build(double size, double scale_, int rows_, int columns_) {
    points.clear();
    fieldSize = size;
    scale = scale_;
    rows = rows_;
    columns = columns_;
    // No grid beyond what a table may hold is made, whoever asks.
    if (rows <= 0 || columns <= 0 || static_cast<long long>(rows) * columns > CDistrictCaliTable::kMaxPoints) {
        rows = columns = 0;
        return;
    }
    // A single row or column sits on the field's centre line.
    const auto place = [size](int k, int count) { return count > 1 ? -size / 2 + k * size / (count - 1) : 0.0; };
    points.reserve(static_cast<size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            TScanner2DCompRecord p;
            p.index = r * columns + c + 1;
            p.x = place(c, columns);
            p.y = place(rows - 1 - r, rows);
            p.mappedX = p.x;
            p.mappedY = p.y;
            points.push_back(p);
        }
    }
}

void TScanner2DCompGrid::Clear() {
    fieldSize = 0;
    scale = 0;
    rows = 0;
    columns = 0;
    points.clear();
}

bool TScanner2DCompGrid::Interpolate(double x, double y, double* mappedX, double* mappedY) const {
    if (points.empty()) return false;
    return InterpolateGrid(
        points, rows, columns, {points.front().x, points.front().y}, {points.back().x, points.back().y}, x, y,
        [](const TScanner2DCompRecord& p, double& a, double& b) {
            a = p.mappedX;
            b = p.mappedY;
        },
        mappedX, mappedY);
}

CScanner2DCompTable::CScanner2DCompTable() { filePath = platform::ProgramFile("SCANNER2DCOMP.TXT").string(); }

bool CScanner2DCompTable::Save(const std::string& path) {
    filePath = path.find('\\') == std::string::npos && path.find('/') == std::string::npos
                   ? platform::ProgramFile(path).string()
                   : path;
    // The table is a text-mode file of the original program: CR LF line ends. It goes
    // to disk whole or not at all: a failed write leaves the old table.
    std::string text = FormatC("%.3g,%.3g,%d,%d\r\n", fieldSize, scale, rows, columns);
    for (const TScanner2DCompRecord& p : points)
        text += FormatC("%d,%.3f,%.3f,%.3f,%.3f\r\n", p.index, p.x, p.y, p.mappedX, p.mappedY);
    platform::TReplaceError error;
    if (platform::ReplaceFile(Resolve(filePath), text, &error)) return true;
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write the compensation table %s (%s)", filePath.c_str(),
                                      platform::ReplaceErrorText(error).c_str());
    return false;
}

bool CScanner2DCompTable::SaveDefault(double size, double scale_) {
    Build(size, scale_, 3, 3);
    return Save(platform::ProgramFile("StdCor.txt").string());
}

namespace {

// A grid side read from a header: a finite number whose whole part lies in 0 ..
// kMaxPoints (a side longer than the most points a table may hold is no grid). False
// for anything else, which a plain conversion to int would turn into nonsense.
bool GridSide(double value, int& side) {
    if (!std::isfinite(value) || value <= -1 || value >= CDistrictCaliTable::kMaxPoints + 1.0) return false;
    side = static_cast<int>(value);
    return side >= 0;
}

bool GridFits(int rows, int columns, long long most) { return static_cast<long long>(rows) * columns <= most; }

}  // namespace

bool CScanner2DCompTable::Load(const std::string& path) {
    filePath = path.find('\\') == std::string::npos && path.find('/') == std::string::npos
                   ? platform::ProgramFile(path).string()
                   : path;
    const std::string keep = filePath;
    CLogger* log = CLogger::GetInstance();
    try {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(Resolve(filePath), ec);
        // A million points take about 50 MB of text.
        if (!ec && bytes > kMaxFileBytes) {
            Clear();
            log->WriteLine(CLogger::WARNING, "%s: %llu bytes is not a compensation table; it is not read",
                           keep.c_str(), static_cast<unsigned long long>(bytes));
            return false;
        }
        bool opened = false;
        std::vector<std::string> lines = ReadLines(Resolve(filePath), opened);
        if (!opened) {
            // A machine without a measured table starts from the ideal one.
            Build(48, 810, 3, 3);
            if (Save(keep))
                log->WriteLine(CLogger::WARNING, "%s cannot be read; the ideal 3 x 3 grid was written there",
                               keep.c_str());
            return false;
        }
        Clear();
        size_t at = 0;
        while (at < lines.size() && IsBlank(lines[at])) ++at;
        if (at == lines.size() || CountCommas(lines[at]) < 3) {
            log->WriteLine(CLogger::WARNING, "%s: the header needs size, scale, rows and columns", keep.c_str());
            return false;
        }
        const std::string headerLine = lines[at];
        const std::vector<double> header = Fields(lines[at++]);
        double size = header[0], scale_ = header[1];
        int rows_ = 0, columns_ = 0;
        // Every value of the header is checked before anything is built from it.
        if (!std::isfinite(size) || !std::isfinite(scale_) || !GridSide(header[2], rows_) ||
            !GridSide(header[3], columns_)) {
            log->WriteLine(CLogger::WARNING, "%s: the header \"%s\" holds a value no grid has; the table is not read",
                           keep.c_str(), headerLine.c_str());
            return false;
        }
        if (std::fabs(size) < 0.001 || std::fabs(scale_) < 0.001 || rows_ == 0 || columns_ == 0) {
            // A header that cannot describe a grid is repaired to the ideal grid of what it says.
            if (std::fabs(size) < 0.001) size = 100;
            if (std::fabs(scale_) < 0.001) scale_ = 65535 / size;
            if (rows_ != 0) {
                columns_ = rows_;
            } else if (columns_ == 0) {
                rows_ = columns_ = 3;
            } else {
                rows_ = columns_;
            }
            if (!GridFits(rows_, columns_, kMaxRepairedPoints)) {
                log->WriteLine(CLogger::WARNING,
                               "%s: the header \"%s\" would be repaired to a grid of %d x %d points, more than a "
                               "calibration measures; the table is not read and the file is left as it is",
                               keep.c_str(), headerLine.c_str(), rows_, columns_);
                return false;
            }
            Build(size, scale_, rows_, columns_);
            // The operator's file is replaced by a generated grid: its old text is kept
            // beside it, and the log says so.
            const std::filesystem::path file = Resolve(keep);
            std::filesystem::path backup = file;
            backup += ".bak";
            platform::TReplaceError copied;
            if (!platform::ReplaceFileByCopy(file, backup, &copied)) {
                log->WriteLine(CLogger::WARNING,
                               "%s: the header \"%s\" does not describe a grid; the ideal %d x %d grid is used, "
                               "and the file is left as it is (no copy of it could be kept: %s)",
                               keep.c_str(), headerLine.c_str(), rows_, columns_,
                               platform::ReplaceErrorText(copied).c_str());
            } else if (Save(keep)) {
                log->WriteLine(CLogger::WARNING,
                               "%s: the header \"%s\" does not describe a grid; the file now holds the ideal %d x "
                               "%d grid, its old text is in %s",
                               keep.c_str(), headerLine.c_str(), rows_, columns_, backup.string().c_str());
            } else {
                log->WriteLine(CLogger::WARNING,
                               "%s: the header \"%s\" does not describe a grid; the ideal %d x %d grid is used, "
                               "the file could not be written",
                               keep.c_str(), headerLine.c_str(), rows_, columns_);
            }
            filePath = keep;
            return true;
        }
        if (!GridFits(rows_, columns_, CDistrictCaliTable::kMaxPoints)) {
            log->WriteLine(CLogger::WARNING, "%s: a grid of %d x %d points is refused", keep.c_str(), rows_,
                           columns_);
            return false;
        }
        Build(size, scale_, rows_, columns_);
        for (; at < lines.size(); ++at) {
            if (IsBlank(lines[at])) continue;
            if (CountCommas(lines[at]) < 4) {
                log->WriteLine(CLogger::WARNING, "%s: line %zu needs five values", keep.c_str(), at + 1);
                return false;
            }
            const std::vector<double> v = Fields(lines[at]);
            // Not a whole number in the grid's range (a NaN included): no point's line.
            if (!(v[0] >= 1 && v[0] < static_cast<double>(points.size()) + 1)) continue;
            TScanner2DCompRecord& p = points[static_cast<size_t>(v[0]) - 1];
            p.x = v[1];
            p.y = v[2];
            p.mappedX = v[3];
            p.mappedY = v[4];
        }
        filePath = keep;
        return true;
    } catch (const std::exception& e) {
        // The callers (calibration, the correction upload) go on without a table.
        Clear();
        filePath = keep;
        log->WriteLine(CLogger::ERROR, "%s cannot be read: %s", keep.c_str(), e.what());
        return false;
    }
}

// ---- district calibration ----

CDistrictCaliTable::CDistrictCaliTable() : m_path(platform::ProgramFile("DistCaliPara.dat").string()) {}

bool CDistrictCaliTable::Load(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path.find_first_of("\\/") == std::string::npos ? platform::ProgramFile(path).string() : path;
    }
    return Load();
}

bool CDistrictCaliTable::Load() {
    const std::string path = FilePath();
    const auto fail = [this, &path](const std::string& why) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = path + ": " + why;
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", m_error.c_str());
        return false;
    };
    bool opened = false;
    const std::vector<std::string> lines = ReadLines(Resolve(path), opened);
    if (!opened) return fail("cannot be opened");

    size_t at = 0;
    while (at < lines.size() && lines[at].empty()) ++at;
    if (at == lines.size() || lines[at].find(',') == std::string::npos) return fail("the first line needs rows,columns");
    const std::vector<double> header = Fields(lines[at++]);
    int rows = 0, columns = 0;
    if (!GridSide(header[0], rows) || !GridSide(header[1], columns))
        return fail(FormatC("the first line's grid %.6g x %.6g is refused", header[0], header[1]));
    if (rows < 1 || columns < 1 || !GridFits(rows, columns, kMaxPoints))
        return fail(FormatC("a grid of %d x %d points is refused", rows, columns));

    std::vector<TDistrictCaliRecord> points(static_cast<size_t>(rows) * columns);
    std::vector<bool> given(points.size(), false);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            TDistrictCaliRecord& p = points[static_cast<size_t>(r - 1) * columns + (c - 1)];
            p.row = r;
            p.column = c;
        }
    }
    for (; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.empty()) continue;
        if (CountCommas(line) < 5) return fail(FormatC("line %zu needs row, column, x, y, dx, dy", at + 1));
        const std::vector<double> v = Fields(line);
        int row = 0, column = 0;
        // A place far beyond any grid names no point of it; the check below says so.
        if (!GridSide(v[0], row) || !GridSide(v[1], column))
            return fail(FormatC("line %zu names row %.6g, column %.6g outside the %d x %d grid", at + 1, v[0], v[1],
                                rows, columns));
        const long long n = static_cast<long long>(row - 1) * columns + column;
        if (n < 1 || n > static_cast<long long>(points.size())) continue;
        TDistrictCaliRecord& p = points[static_cast<size_t>(n - 1)];
        // A row or column outside the header's grid lands on another point's place.
        if (p.row != row || p.column != column)
            return fail(FormatC("line %zu names row %d, column %d outside the %d x %d grid", at + 1, row, column, rows,
                                columns));
        p.x = v[2];
        p.y = v[3];
        p.dx = v[4];
        p.dy = v[5];
        given[static_cast<size_t>(n - 1)] = true;
    }
    // Points left at zero would pull every target near them towards the origin.
    const auto missing = std::find(given.begin(), given.end(), false);
    if (missing != given.end()) {
        const size_t k = static_cast<size_t>(missing - given.begin());
        return fail(FormatC("row %d, column %d of the %d x %d grid is missing", points[k].row, points[k].column, rows,
                            columns));
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows = rows;
    m_columns = columns;
    m_points = std::move(points);
    m_error.clear();
    return true;
}

bool CDistrictCaliTable::Interpolate(double x, double y, double* dx, double* dy) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_points.empty()) return false;
    return InterpolateGrid(
        m_points, m_rows, m_columns, {m_points.front().x, m_points.front().y}, {m_points.back().x, m_points.back().y},
        x, y,
        [](const TDistrictCaliRecord& p, double& a, double& b) {
            a = p.dx;
            b = p.dy;
        },
        dx, dy);
}

int CDistrictCaliTable::Rows() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
}

int CDistrictCaliTable::Columns() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_columns;
}

std::vector<TDistrictCaliRecord> CDistrictCaliTable::Points() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_points;
}

std::string CDistrictCaliTable::FilePath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

std::string CDistrictCaliTable::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

std::shared_ptr<CDistrictCaliTable> InstallDistrictCaliLoader(CParaStore& store) {
    auto table = std::make_shared<CDistrictCaliTable>();
    store.LoadZoneCalibration = [table](const std::filesystem::path& path) {
        return table->Load(path.string()) ? 1 : 0;
    };
    return table;
}
