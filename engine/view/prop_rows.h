#pragma once
// Rows of the property window as it shows an entity: the description of one row
// (GxPropInfo), the common rows every entity has ahead of its class's own rows,
// and the text forms in which the window reads and edits the common values.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GxDbEntity;
class GxDrawing;

/// Row kinds of the property window.
enum GxPropKind : int {
  kPkGroup = 0,
  kPkEdit = 1,
  kPkList = 2,
  kPkTextDlg = 5,
  kPkHatchDlg = 6,
  kPkConfirm = 7,
  kPkChoice = 8,
  kPkColor = 9,
  kPkButton = 10,
};

/// Row flags given to GxPropInfo::Set.
enum GxPropRowFlags : int { kPropFlagReadOnly = 1, kPropFlagRebuild = 2, kPropFlagNotApplic = 4 };

/// List entries that stand for the "Select Color..." item of a colour list.
inline constexpr std::int64_t kSelectColorWindow = -100761;
inline constexpr std::int64_t kSelectColorEntity = -100762;
inline constexpr std::int64_t kSelectFillColor = -100763;

/// Marker text of a value that differs among the selected entities.
inline constexpr char16_t kVariesMarker[] = u"#_VaRiEs_#";

/// One row of the property window.
struct GxPropInfo {
  static constexpr std::size_t kMaxValues = 2000;

  std::int64_t id = 0;  // 0 for a group header
  std::u16string name;
  std::u16string tooltip;
  int kind = kPkEdit;
  bool readOnly = false;
  bool notApplicable = false;
  bool rebuild = false;
  int group = 0;  // 0..499
  std::vector<std::int64_t> values;
  std::array<std::u16string, 3> choiceNames;

  /// Fills the row; the label is "name//tooltip" (name cut to 31, tooltip to 255
  /// characters). Empties the value list.
  void Set(std::int64_t id, int kind, std::u16string_view label, int flags);
  /// A group header; a number of 500 or more becomes 0.
  void SetGroup(std::u16string_view title, int number);
  /// Names of the states 0, 1, 2 of a choice row (15 characters each).
  void SetChoiceNames(std::u16string_view s0, std::u16string_view s1, std::u16string_view s2);
  /// Appended while fewer than 2000 values are held; false when dropped.
  bool AddValue(std::int64_t value);
  /// The value at the index, 0 past the end.
  std::int64_t GetValue(std::size_t index) const { return index < values.size() ? values[index] : 0; }
  /// Sorts the value list of a record row by the records' names, ignoring case.
  void SortValues(GxDrawing* drawing);
};

namespace gx {

/// Common rows of an entity: 15 for points and polylines (no elevation row), else 16.
int EntityBasePropCount(const GxDbEntity& e);
/// A common row; false past the common rows.
bool EntityBasePropRow(const GxDbEntity& e, int row, GxPropInfo& out);
/// Common rows plus the rows of the entity's class.
int EntityPropCountAll(const GxDbEntity& e);
/// A common row below the common count, else the class's row at the index minus it.
bool EntityPropRowAt(const GxDbEntity& e, int row, GxPropInfo& out);

/// Text of a common value (5001-5055 with a text form); false for other ids.
bool EntityBasePropToText(const GxDbEntity& e, int id, std::u16string& out);
/// Sets a common value from its text; true when the id has a text form, even
/// when the value was out of range and ignored.
bool EntityBasePropFromText(GxDbEntity& e, int id, std::u16string_view text);
/// Common text form, else the class's own.
bool EntityPropText(const GxDbEntity& e, int id, std::u16string& out);
/// The guarded edit of the property window: refused for a locked entity, layer
/// or drawing; then the common text form or the class's own. True when accepted.
bool EditEntityPropText(GxDbEntity& e, int id, std::u16string_view text);

/// Lineweight text: "ByLayer (...)", "ByBlock", "Default (...)" or millimetres.
std::u16string FormatEntityLineweight(const GxDbEntity& e);
/// "ByLayer"/"ByBlock"/"Default" by their first three letters, else millimetres
/// 0..32.5, or exactly -1 or -2; false (unchanged) otherwise.
bool SetEntityLineweightText(GxDbEntity& e, std::u16string_view text);

/// Index of a colour code in the drawing's used-colour list, searched from the
/// newest entry; -1 when absent.
int UsedColorIndex(const GxDrawing& d, std::int32_t code);
/// The same searched from the oldest entry (the window rows' current colours).
int UsedColorIndexFromOldest(const GxDrawing& d, std::int32_t code);

}  // namespace gx
