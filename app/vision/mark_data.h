#pragma once
// One mark set of the locator: the global marks of a platform or head, or the marks of
// one local locate module, with design and measured positions, list rows, vision model
// names, recognised flags and the fitted results. A plain record, copied by value.

#include <cstdint>
#include <string>
#include <string_view>

/// The most marks one set holds, and the highest module number collected.
inline constexpr int kMaxMarksPerSet = 800;

/// Status tags of a set.
inline constexpr const char* kMarkStateNotLocated = "[N]";
inline constexpr const char* kMarkStateLocated = "[Y]";
inline constexpr const char* kMarkStateScaleOver = "[B]";

/// Vision model name of a mark that uses the default model.
inline constexpr const char* kDefaultVisionModel = "默认";

struct TMarkData {
  int32_t m_nModuleNum;
  int32_t m_nModuleNum2;
  char m_szState[10];
  char m_szState2[10];
  int32_t m_nMarkCount;
  /// Per mark: design X, design Y, measured X, measured Y (mm, stage coordinates).
  double m_Marks[kMaxMarksPerSet][4];
  int32_t m_nMarkRow[kMaxMarksPerSet];
  char m_szModel[kMaxMarksPerSet][256];
  /// Larger absolute scale deviation in percent, stored twice.
  double m_dScaleDev[2];
  double m_dOffsetX;
  double m_dOffsetY;
  double m_dAngle;
  double m_dScaleX;  ///< factor minus 1
  double m_dScaleY;
  double m_dScaleX2;
  double m_dScaleY2;
  double m_dOffsetX2;
  double m_dOffsetY2;
  double m_dAngle2;
  int32_t m_bRecognised[kMaxMarksPerSet];

  /// Module numbers, count, tags, results and every entry to zero; every model name
  /// becomes the default model.
  void Reset();
  /// Removes the mark at index: later marks move down, the freed last entry is cleared.
  /// Nothing when the index is not in use.
  void RemoveMark(int index);
  /// Appends a mark with its design position and list row, measured (0, 0), not
  /// recognised, default model. False (nothing changed) when the set is full.
  bool AppendMark(double x, double y, int row);

  void SetState(std::string_view tag);
  void SetState2(std::string_view tag);
  std::string State() const { return m_szState; }
  std::string State2() const { return m_szState2; }
  /// The model name of mark i; stored cut at a character boundary when too long.
  std::string Model(int i) const { return m_szModel[i]; }
  void SetModel(int i, std::string_view name);

  double DesignX(int i) const { return m_Marks[i][0]; }
  double DesignY(int i) const { return m_Marks[i][1]; }
  double MeasuredX(int i) const { return m_Marks[i][2]; }
  double MeasuredY(int i) const { return m_Marks[i][3]; }
  void SetMeasured(int i, double x, double y) {
    m_Marks[i][2] = x;
    m_Marks[i][3] = y;
  }
  /// Every mark in use has a measured position (false for an empty set).
  bool AllRecognised() const;
  /// The larger absolute scale deviation in percent used by the limit checks: the
  /// second copy for sets of fewer than three marks, else the first.
  double ScaleDeviation() const { return m_nMarkCount < 3 ? m_dScaleDev[1] : m_dScaleDev[0]; }
};

/// Copies a text into a fixed field, cutting it at a UTF-8 character boundary.
void CopyBoundedText(char* field, std::size_t size, std::string_view text);
