#pragma once
// The spiral-cut parameters of the twelve numbered process layers, kept in
// SpiralPara.ini in the program folder: sections "SpiralPara1" to "SpiralPara12", each
// with UseSpiralCut, TargetRadius, SpiralDistance, InitRadius, SpiralOutCircle and
// SpiralInCircle. The program loads them at start-up and hands them to the executor.

#include <filesystem>

#include "app/executor/layer_cut_para.h"

class CSpiralParaTable {
 public:
  /// The file SpiralPara.ini in the given folder; every record zero.
  explicit CSpiralParaTable(const std::filesystem::path& programDir);

  /// Reads the sections in order. A key present with an empty value stops the reading
  /// (the values read before it are new, the rest keep theirs) and gives false; a
  /// missing key or file reads as 0.
  bool Load();
  /// Writes all twelve sections; false, with the old file left as it was, when the file
  /// cannot be written.
  bool Save() const;

  const std::filesystem::path& FilePath() const { return m_path; }
  TSpiralTable m_records{};

 private:
  std::filesystem::path m_path;
};
