#pragma once
// The rules of the dimension style manager (2006) and its three pages (2007 to
// 2009) without widgets. Under the drawing's edit lock nothing changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GxDbDimStyle;
class GxDrawing;

namespace gx::dlg {

/// Prefix and suffix of the style's one text "prefix<>suffix".
void SplitAffix(std::u16string_view affix, std::u16string& prefix, std::u16string& suffix);
/// "%s<>%s" of the two (each at most 11 characters), cut to 15 characters.
std::u16string JoinAffix(std::u16string_view prefix, std::u16string_view suffix);
/// The nine precision samples of a linear format (1 to 5; others decimal).
const std::vector<std::u16string>& LinearPrecisionSamples(int format);
/// The nine precision samples of an angular format (0 to 3; others degrees).
const std::vector<std::u16string>& AngularPrecisionSamples(int format);
/// Centre mark from the Type list (0 none, 1 mark, 2 line, -1 nothing chosen) and
/// the typed size (its absolute value).
double CentreMarkSize(int kind, std::u16string_view sizeText);
/// The Type entry of a stored size: 1 mark above 0, 2 line below 0, 0 none.
int CentreMarkKind(double size);
/// The first arrowhead; a second equal to the old first follows it.
void SetFirstArrow(GxDbDimStyle& style, int index);
/// The separator of a Separator list entry: 0 '.', 1 ',', 2 ' ' (-1: '.').
std::int32_t SeparatorOf(int entry);
int SeparatorEntry(std::int32_t separator);

class DimStylesModel {
 public:
  explicit DimStylesModel(GxDrawing& drawing);
  bool Locked() const;
  /// Styles not erased, larger order first, then names ignoring case.
  std::vector<GxDbDimStyle*> Rows() const;
  GxDbDimStyle* Selected() const { return selected_; }
  void Select(GxDbDimStyle* style) { selected_ = style; }
  std::u16string CurrentName() const;
  GxDbDimStyle* New();
  /// Nothing for a standard, not erasable, current or used style.
  bool Delete();
  bool MakeCurrent();
  enum class RenameResult { kDone, kDuplicate, kRefused };
  RenameResult Rename(std::u16string_view name);

 private:
  GxDrawing& drawing_;
  GxDbDimStyle* selected_ = nullptr;
};

}  // namespace gx::dlg
