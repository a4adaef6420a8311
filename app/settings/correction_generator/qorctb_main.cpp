// The correction-table generator the scanner calibration starts: reads the input file
// named on its command line and writes the table that file names.
#include <clocale>
#include <iostream>

#include "app/settings/correction_tool.h"

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  if (argc < 2) {
    std::cout << "usage: QORCTB.exe <input file>\n";
    return 1;
  }
  return settings::RunCorrectionGenerator(argv[1], std::cout);
}
