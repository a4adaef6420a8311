#pragma once
// The correction-table generator behind the calibration's card tables, and the runner
// that starts it. The generator reads the input the calibration writes (the measured-
// points file of 16-bit cards or the job file of the 20-bit card), combines the
// measurement with the input table and writes the table the input names. Its tables use
// the text format of the own 2D correction table. The program is started with an
// argument vector, never through a shell.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/settings/scanner_calibration.h"

namespace settings {

/// What a tool input file says.
struct TToolInput {
  std::string inputTable;
  std::string outputTable;
  int caliFactor = 0;
  int n = 0;
  double pitch = 0;
  std::vector<TCaliPoint> points;  ///< nominal x, y and measured mx, my, in file order
};

/// Reads either input form; false with the reason when the text is not one.
bool ParseToolInput(const std::string& text, TToolInput& input, std::string* error);

/// The generator: reads the input file, writes the output table, reports to out.
/// 0 on success, else non-zero with the reason reported.
int RunCorrectionGenerator(const std::filesystem::path& inputFile, std::ostream& out);

/// Starts a program with its arguments (argv[0] is its path) in workDir, standard
/// output and error into the file output; waits for it. Its exit status, or -1 when it
/// could not be started or ended by a signal.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& output,
               const std::filesystem::path& workDir);

}  // namespace settings
