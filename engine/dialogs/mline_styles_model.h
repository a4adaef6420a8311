#pragma once
// The rules of the multi-line styles dialog (2015) without widgets. Changes go to
// the style records at once; the state the styles had at opening comes back at
// Cancel (styles created meanwhile stay). Under the drawing's edit lock Add line,
// Delete line, New and Current (the button and the double click) are refused; the
// name, the flag boxes and the elements may change while the dialog is open, and
// the end puts them back as after a Cancel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GxDbLinetype;
class GxDbMlineStyle;
class GxDrawing;

namespace gx::dlg {

class MlineStylesModel {
 public:
  explicit MlineStylesModel(GxDrawing& drawing);

  bool Locked() const;
  /// Styles not marked deleted, larger order first, then names ignoring case.
  std::vector<GxDbMlineStyle*> Rows() const;
  GxDbMlineStyle* Edited() const { return edited_; }
  void SetEdited(GxDbMlineStyle* style) { edited_ = style; }
  /// The style list shows the style being edited as the table's current one.
  void EditedBecomesCurrent();
  std::u16string CurrentLine() const;

  bool Rename(std::u16string_view name);
  /// Inverts a flag of the edited style (0x2 joints, 0x10/0x40 start caps,
  /// 0x100/0x400 end caps).
  void ToggleFlag(std::uint32_t flag);
  /// A 17th element, or one for a style without elements, is refused.
  bool AddLine();
  /// Refused at 2 elements.
  bool DeleteLine(int index);
  bool SetOffset(int index, std::u16string_view text);
  bool SetColor(int index, std::int32_t color);
  bool SetLinetype(int index, GxDbLinetype* linetype);
  /// A new style "Style%d"; the current and the edited style stay as they are.
  GxDbMlineStyle* New();
  bool MakeCurrent();

  double& WorkingScale() { return scale_; }
  int& WorkingJustification() { return justification_; }
  /// The end: OK applies the scale (0 < s < 100000) and justification and keeps
  /// the changes; otherwise the saved states come back.
  void Finish(bool ok);

 private:
  GxDrawing& drawing_;
  GxDbMlineStyle* edited_ = nullptr;
  double scale_;
  int justification_;
};

}  // namespace gx::dlg
