#pragma once
// The cut parameters of the process layers and the job-level values that go with them
// (array offsets, platform positions, sensor points), stored as LayerPara.ini in the
// program folder, as a job's own {job}.ini, as named sets in the LayerPara folder, and
// one layer at a time as the single-layer files of the SingleLayerPara folder.
//
// Paths are kept as stored (a Windows "X:\..." path or a path of this system) and
// mapped at the file-system call. Files are GBK, one "key=value" per line, LF only.

#include <array>
#include <cstdint>
#include <string>

#include "app/executor/layer_cut_para.h"

class CLayerParaTable {
 public:
  static constexpr int kRecords = kLayerEntries;  // record 0 global, 1..12 "Layer1".."Layer12"
  static constexpr int kBlockOffsets = 64;        // the file holds entries 0 to 11
  static constexpr int kStoredBlockOffsets = 12;
  /// The set name of a table that was never given one.
  static constexpr const char* kDefaultSetName = "默认参数";

  /// The given program folder (a path of this system); the file is LayerPara.ini in it.
  explicit CLayerParaTable(std::string programDir);

  /// Reads the whole file at the file path. 1 when every value was read; 0 when a key
  /// present with an empty value stopped the reading (the values before it are new,
  /// the rest kept). A missing file gives the defaults and 1.
  int Load();
  /// Writes the whole file at the file path. 1 when written; 0 when it could not be
  /// written, and the old file is then left as it was.
  int Save();
  /// Load or Save with this path for the call only; their result, so a file that was
  /// not written or not read whole is reported rather than taken as done.
  int LoadFile(const std::string& path);
  int SaveFile(const std::string& path);
  /// Section [CutParaLayer] of the file at the file path into or from one record.
  /// An index outside 0..12 does nothing and gives 0.
  int LoadLayer(int index);
  int SaveLayer(int index);
  /// LoadLayer or SaveLayer with this path for the call only; their result.
  int LoadLayerFile(const std::string& path, int index);
  int SaveLayerFile(const std::string& path, int index);

  /// The whole file's text (UTF-8) as Save writes it.
  std::string FormatFile() const;
  /// The single-layer file's text (UTF-8) of one record.
  std::string FormatLayerFile(int index) const;

  const std::string& FilePath() const { return m_strFilePath; }
  void SetFilePath(std::string path) { m_strFilePath = std::move(path); }
  const std::string& ProgramDir() const { return m_strExeDir; }

  TLayerCutTable m_layers{};
  double ArrayOffsetX = 0;
  double ArrayOffsetY = 0;
  std::array<double, kBlockOffsets> m_blockOffsetX{};
  std::array<double, kBlockOffsets> m_blockOffsetY{};
  std::array<double, kBlockOffsets> m_blockOffsetX2{};
  std::array<double, kBlockOffsets> m_blockOffsetY2{};
  int32_t NumberX = 1;
  int32_t NumberY = 1;
  int32_t UseOffset = 0;
  std::string m_strFileParaName = kDefaultSetName;
  std::string m_strSingleLayerFileParaName;
  double BoardWidth = 0;
  std::string m_strCurGlobalLayerParaName = kDefaultSetName;
  double Platform1LoadPosAbsX = 0;
  double Platform1LoadPosAbsY = 0;
  double Platform1UnloadPosAbsX = 0;
  double Platform1UnloadPosAbsY = 0;
  double Platform1LocNearPosAbsX = 0;
  double Platform1LocNearPosAbsY = 0;
  double Platform2LoadPosAbsX = 0;
  double Platform2LoadPosAbsY = 0;
  double Platform2UnloadPosAbsX = 0;
  double Platform2UnloadPosAbsY = 0;
  double Platform2LocNearPosAbsX = 0;
  double Platform2LocNearPosAbsY = 0;
  double SenorBaseHight = 0;
  double SenorBaseHight2 = 0;
  int32_t UseSensorOffset = 0;
  /// [platform][point] of the four displacement-sensor measuring points.
  std::array<std::array<double, 4>, 2> m_detectorX{};
  std::array<std::array<double, 4>, 2> m_detectorY{};
  double SenorHight = 0;
  int32_t SenorHightCheckPosType = 0;

 private:
  std::string m_strExeDir;
  std::string m_strFilePath;
};
