/*
 * Turns a measured grid of scanner points into a new correction table, and separately starts an
 * external program and waits for it. RunCorrectionGenerator reads the whole input file, and
 * ParseToolInput picks one of two parsers by the first line. Both parsers fill the same TToolInput
 * with n x n points, their nominal places and their measured ones, so the later steps need not
 * know which form was read. The measurement is then combined with the old table, or with an empty
 * grid if that cannot be loaded, and the result is saved. RunProgram shares no state with this
 * path.
 */
#include "app/settings/correction_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/executor/compensation_tables.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

extern char** environ;

namespace settings {

namespace {

// Carriage returns are dropped wherever they stand, so both line-end styles read alike. Empty
// lines in the middle are kept, because ParsePointsFile finds its header fields by line number:
// "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // A last line without a line end still counts; after a final line end nothing is left to add.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Cuts at the last occurrence of the suffix and drops all that follows it; "old.ct5 Inputfile"
// becomes "old.ct5". Text without the suffix comes back whole.
std::string Before(const std::string& s, const char* suffix) {
  const size_t at = s.rfind(suffix);
  return at == std::string::npos ? s : s.substr(0, at);
}

// Reads up to the first token that is no number: "1.5 2 abc 3" gives 1.5 and 2. The classic locale
// keeps the dot as decimal sign whatever the program's locale is.
std::vector<double> Numbers(const std::string& s) {
  std::vector<double> values;
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double v = 0;
  while (in >> v) values.push_back(v);
  return values;
}

bool ParsePointsFile(const std::vector<std::string>& lines, TToolInput& input, std::string* error) {
  if (lines.size() < 6) {
    if (error) *error = "the header needs six lines";
    return false;
  }
  input.inputTable = Before(lines[1], " Inputfile");
  input.outputTable = Before(lines[2], " Outputfile");
  input.caliFactor = platform::ParseIntPrefix(lines[3]);
  const int count = platform::ParseIntPrefix(lines[4]);
  input.pitch = platform::ParseRealPrefix(lines[5]);
  // The count is checked before it is squared back: a huge one would overflow.
  input.n = count < 4 || count > kMaxCaliPoints ? 0 : static_cast<int>(std::lround(std::sqrt(count)));
  // Rounding the root and squaring it again shows whether the count is a true square: 81 gives 9
  // and passes, while 80 also rounds to 9 but 81 differs from 80.
  if (input.n < 2 || input.n * input.n != count) {
    if (error) *error = platform::FormatC("%d points make no square grid", count);
    return false;
  }
  // Centres the grid on zero. For n = 3 half is 1, so point 0 gets u = -1, v = 1 and point 5 gets
  // u = 1, v = 0: rows run from the top down, each from left to right. An even n gives half steps,
  // such as -1.5 for n = 4.
  const double half = (input.n - 1) / 2.0;
  for (size_t at = 6; at < lines.size() && static_cast<int>(input.points.size()) < count; ++at) {
    const std::vector<double> v = Numbers(lines[at]);
    // A line with fewer than two numbers uses up no grid place, so blank lines may stand between
    // the points.
    if (v.size() < 2) continue;
    const int k = static_cast<int>(input.points.size());
    TCaliPoint p;
    p.u = k % input.n - half;
    p.v = half - k / input.n;
    p.x = p.u * input.pitch;
    p.y = p.v * input.pitch;
    p.mx = v[0];
    p.my = v[1];
    p.measured = true;
    input.points.push_back(p);
  }
  if (static_cast<int>(input.points.size()) != count) {
    if (error) *error = platform::FormatC("%d of %d points given", static_cast<int>(input.points.size()), count);
    return false;
  }
  return true;
}

// The grid size may be known only after some lines are read, so the indices are held as doubles
// and checked once the loop is over. Lines after the one starting with "Xn" are taken as points
// unless they match one of the keys.
bool ParseJobFile(const std::vector<std::string>& lines, TToolInput& input, std::string* error) {
  std::vector<double> gridX;
  std::vector<std::array<double, 2>> indices;  // as written, checked against the grid below
  bool inPoints = false;
  for (const std::string& line : lines) {
    if (StartsWith(line, "[INPUT]=")) input.inputTable = line.substr(8) + ".ct5";
    else if (StartsWith(line, "[OUTPUT]=")) input.outputTable = line.substr(9) + ".ct5";
    else if (StartsWith(line, "[CALIBRATION]=")) input.caliFactor = platform::ParseIntPrefix(line.substr(14));
    else if (StartsWith(line, "[GRIDNUMBERS]=")) {
      // Checked before it is doubled: a huge or negative count names no grid (n stays 0).
      const int half = platform::ParseIntPrefix(line.substr(14));
      // The file gives the steps on one side of the centre: 5 means 11 points per axis, and the
      // limit of 50 means 101.
      input.n = half >= 1 && half <= 50 ? 2 * half + 1 : 0;
    }
    else if (StartsWith(line, "[GRIDVALUES_X]=") && gridX.size() < 2) {
      for (double v : Numbers(line.substr(15))) gridX.push_back(v);
    } else if (StartsWith(line, "Xn")) inPoints = true;
    else if (inPoints) {
      const std::vector<double> v = Numbers(line);
      if (v.size() < 4) continue;
      // Index pair and point are added together, after the short-line test, so entry k of one list
      // belongs to entry k of the other.
      indices.push_back({v[0], v[1]});
      TCaliPoint p;
      p.mx = v[2];
      p.my = v[3];
      p.measured = true;
      input.points.push_back(p);
    }
  }
  if (input.n < 3 || gridX.size() < 2 || input.n > 101) {
    if (error) *error = "the job file names no grid";
    return false;
  }
  // The pitch is the distance between the first two grid values: -50 and -40 give 10.
  input.pitch = gridX[1] - gridX[0];
  // The grid indices run from -(n - 1) / 2 to (n - 1) / 2; anything else is no point of
  // this grid (and would not fit the indices' type).
  const double last = (input.n - 1) / 2;
  for (size_t k = 0; k < indices.size(); ++k) {
    for (const double index : indices[k]) {
      // For n = 11 last is 5, so -5 and 5 pass while 6 and 2.5 do not. The negated comparison also
      // rejects a NaN, which would slip through a plain "greater than" test.
      if (!(std::fabs(index) <= last) || index != std::floor(index)) {
        if (error)
          *error = platform::FormatC("point %d lies outside the %d x %d grid", static_cast<int>(k) + 1, input.n, input.n);
        return false;
      }
    }
    input.points[k].xn = static_cast<int>(indices[k][0]);
    input.points[k].yn = static_cast<int>(indices[k][1]);
  }
  for (TCaliPoint& p : input.points) {
    p.u = p.xn;
    p.v = p.yn;
    p.x = p.xn * input.pitch;
    p.y = p.yn * input.pitch;
  }
  if (static_cast<int>(input.points.size()) != input.n * input.n) {
    if (error) *error = platform::FormatC("%d of %d points given", static_cast<int>(input.points.size()), input.n * input.n);
    return false;
  }
  return true;
}

// A name in the input lives where the tool runs (the program folder); a Windows path is
// mapped below the data root.
std::filesystem::path Resolve(const std::string& stored) {
  if (stored.find_first_of("\\/") == std::string::npos) return std::filesystem::current_path() / stored;
  return platform::MapPath(stored);
}

}  // namespace

bool ParseToolInput(const std::string& text, TToolInput& input, std::string* error) {
  // Clears what an earlier call left, as the parsers append points. After a failure input may be
  // partly filled.
  input = TToolInput{};
  const std::vector<std::string> lines = SplitLines(text);
  if (!lines.empty() && StartsWith(lines[0], "[INPUT]=")) return ParseJobFile(lines, input, error);
  if (!lines.empty() && StartsWith(lines[0], "Data points")) return ParsePointsFile(lines, input, error);
  if (error) *error = "neither a measured-points file nor a job file";
  return false;
}

int RunCorrectionGenerator(const std::filesystem::path& inputFile, std::ostream& out) {
  std::ifstream in(inputFile, std::ios::binary);
  if (!in) {
    out << "Cannot open the input file " << inputFile.string() << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  TToolInput input;
  std::string error;
  if (!ParseToolInput(text.str(), input, &error)) {
    out << inputFile.string() << ": " << error << "\n";
    return 3;
  }
  out << "Input table: " << input.inputTable << "\n";
  out << platform::FormatC("Grid %d x %d, pitch %.3f mm, factor %d", input.n, input.n, input.pitch, input.caliFactor)
      << "\n";

  // The input table when it is one of ours, else the ideal grid of the measurement.
  TScanner2DCompGrid current;
  CScanner2DCompTable table;
  std::error_code ec;
  const std::filesystem::path inputTable = Resolve(input.inputTable);
  // current stays an empty grid unless the file exists, loads and has points; a failed load is
  // reported but does not end the run.
  if (std::filesystem::exists(inputTable, ec) && table.Load(inputTable.string()) && !table.points.empty()) {
    current = table;
  } else {
    out << "The input table is not a grid table; starting from the ideal field\n";
  }
  // The side length of the measured field: 11 points at 10 mm span 10 gaps, so 100 mm.
  const double region = input.pitch * (input.n - 1);
  TScanner2DCompGrid result;
  const TOwnTableOutcome outcome =
      BuildOwnCorrectionTable(current, input.points, input.n, input.pitch, region, input.caliFactor, result);
  if (!outcome.ok) {
    out << "A grid point has no measured value\n";
    return 4;
  }
  const TOffsetSummary s = SummarizeOffsets(input.points, 0);
  out << platform::FormatC("Largest deviation X %.4f mm (point %d), Y %.4f mm (point %d)", s.x, s.xPoint, s.y, s.yPoint)
      << "\n";
  CScanner2DCompTable written;
  // Copies just the grid part; whatever else the table class holds keeps its default.
  static_cast<TScanner2DCompGrid&>(written) = result;
  const std::filesystem::path output = Resolve(input.outputTable);
  // The empty name is tested first, because Resolve would turn it into the current folder.
  if (input.outputTable.empty() || !written.Save(output.string())) {
    out << "Cannot write the output table " << input.outputTable << "\n";
    return 5;
  }
  out << "Output table: " << input.outputTable << "\n";
  return 0;
}

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& output,
               const std::filesystem::path& workDir) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order. The output file is opened before the folder
  // change, so a relative output path counts from the caller's folder, and standard error is
  // duplicated once standard output already points to the file.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal handled in this process can interrupt the wait, which is then repeated; otherwise the
  // child would be left unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace settings
