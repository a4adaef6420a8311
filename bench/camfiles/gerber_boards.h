#pragma once
// Generated Gerber boards shared by the camfiles benchmarks.

#include <cstdio>
#include <string>

namespace bench {

/// A file of about `targetBytes`: rows of 500 cells 0.4 mm apart, each with a track of a
/// line and an arc (round aperture 0.2 mm), a rectangle, a macro and a round flash. A
/// larger file adds rows, so twice the bytes is twice the board's height.
inline std::string MakeGerber(size_t targetBytes) {
  std::string text =
      "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n"
      "%AMROUNDPAD*1,1,$1,0,0*21,1,$1,$2,0,0,0*%\n"
      "%ADD10C,0.200000*%\n%ADD11R,1.000000X0.600000*%\n%ADD12ROUNDPAD,0.8X0.5*%\n%ADD13C,0.8*%\n";
  char line[512];
  long i = 0;
  while (text.size() < targetBytes) {
    const long x = (i % 500) * 400000;
    const long y = (i / 500) * 400000;
    std::snprintf(line, sizeof line,
                  "D10*\nX%ldY%ldD02*\nX%ldY%ldD01*\nG02X%ldY%ldI100000J0D01*\nG01*\n"
                  "D11*\nX%ldY%ldD03*\nD12*\nX%ldY%ldD03*\nD13*\nX%ldY%ldD03*\n",
                  x, y, x + 300000, y, x + 300000, y, x, y + 200000, x + 100000, y + 300000, x + 200000,
                  y + 300000);
    text += line;
    ++i;
  }
  text += "M02*\n";
  return text;
}

}  // namespace bench
