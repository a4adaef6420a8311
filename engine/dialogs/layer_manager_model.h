#pragma once
// The rules of the layer manager (dialog 1922) without widgets: which layers are
// listed and in what order, the texts of the text cells, edits in place, marking
// layers deleted, making a layer current and the flag, colour and lineweight
// changes of the clickable cells. Changes are made on the layers at once; only
// the removal of marked layers waits for OK. Under the drawing's edit lock
// nothing changes. Given a viewport the model runs in viewport mode: visibility,
// colours, linetype and lineweight of a layer are read from and written to the
// viewport's record of that layer when it has one, else the layer's own.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class GxDbLayer;
class GxDbLinetype;
class GxDbViewport;
class GxDrawing;

namespace gx::dlg {

/// Grid column ids of the layer list.
enum LayerColumn : int {
  kLayStatus = 0, kLayName, kLayOn, kLayLock, kLayColor, kLayFillColor, kLayLineweight, kLayLinetype,
  kLayPrint, kLaySnap, kLayObjects, kLayDescription, kLayColumnCount
};

/// Default widths of the twelve columns and of the thirteenth, unused one.
inline constexpr int kLayerColumnWidths[13] = {50, 150, 50, 50, 80, 80, 80, 80, 50, 50, 50, 250, 50};

class LayerManagerModel {
 public:
  /// `foreground`: the view's foreground colour (0x00BBGGRR) that colour 7,
  /// ByLayer and ByBlock show.
  LayerManagerModel(GxDrawing& drawing, std::uint32_t foreground, GxDbViewport* viewport = nullptr);

  GxDrawing& Drawing() const { return drawing_; }
  bool Locked() const;
  GxDbViewport* Viewport() const { return viewport_; }
  bool ViewportMode() const { return viewport_ != nullptr; }

  /// The five values a viewport may override, as the list shows them.
  bool HasOverride(const GxDbLayer& layer) const;
  bool Visible(const GxDbLayer& layer) const;
  std::int32_t Color(const GxDbLayer& layer, bool fill) const;
  GxDbLinetype* Linetype(const GxDbLayer& layer) const;
  std::int32_t Lineweight(const GxDbLayer& layer) const;
  /// None leaves the linetype as it is.
  void SetLinetype(GxDbLayer& layer, GxDbLinetype* linetype);
  /// Viewport mode: adds the viewport's record of the layer (with the layer's
  /// values) or removes the one it has; false in normal mode.
  bool ToggleOverride(GxDbLayer& layer);

  /// Rebuilds the rows: every layer without flag 0x10, sorted by the sort column.
  void Refill();
  const std::vector<GxDbLayer*>& Rows() const { return rows_; }
  /// The entities on the layer, as counted at the last Refill (the Objects column
  /// and Clear Layer). A viewport's record of the layer keeps it from deletion
  /// (its use count) but is no object of it.
  int Objects(const GxDbLayer& layer) const;
  int RowOf(const GxDbLayer* layer) const;
  void SetSort(int column, bool ascending);
  int SortColumn() const { return sortColumn_; }
  /// Order of two layers by a column, ascending (negative: a first).
  int Compare(const GxDbLayer& a, const GxDbLayer& b, int column) const;

  /// Text of the text cells (name, lineweight, linetype, objects, description);
  /// false for the painted columns.
  bool CellText(const GxDbLayer& layer, int column, std::u16string& text) const;
  /// An edit in place: 1 renames, 6 sets the lineweight, 11 the description.
  bool SetCellText(GxDbLayer& layer, int column, std::u16string_view text);
  /// "def..." (any case) -3, a number 0..32.75 mm in thousandths (half up), else -3.
  static std::int32_t LineweightFromText(std::u16string_view text);

  /// "Current : name" (and " : description" when there is one).
  std::u16string CurrentLine() const;
  /// "Layers  (n)", in viewport mode "Viewport Layers  (n)".
  std::u16string Title() const;

  /// New layer "Layer%d", palette colour 7, default linetype, lineweight Default.
  GxDbLayer* NewLayer();

  struct DeleteResult {
    int selected = 0;
    int refused = 0;
  };
  /// Marks the selected layers deleted, or unmarks those already marked; the built-in
  /// layer "0", the current layer, protected layers and layers with objects are
  /// refused and counted.
  DeleteResult Delete(const std::vector<GxDbLayer*>& selected);
  /// The warning after a delete with refusals; empty when nothing was refused.
  static std::u16string DeleteWarning(const DeleteResult& result);
  /// Unmarks the marked layers that may not go (any more): the built-in and
  /// protected ones, the current one, those with objects or other uses, and those
  /// something shown names; with `recorded` false (their delete frees them) also
  /// those an undo step can bring back a use of.
  void KeepUndeletable(bool recorded);
  /// Whether some layer is marked deleted.
  bool AnyMarked() const;
  /// Removes the marked layers (the dialog's OK) as the host's delete of a record
  /// does: while undo records, each is kept for the undo that brings it back. The
  /// number removed.
  int PurgeMarked();

  /// A layer marked deleted or protected cannot be current.
  static bool CanBeCurrent(const GxDbLayer& layer);
  /// Makes it current; `turnOn` clears its off flag first.
  bool MakeCurrent(GxDbLayer& layer, bool turnOn);

  /// Visibility of the On cell; true when the click must first ask whether the
  /// current layer stays on (clicked row visible and current).
  bool OnClickAsks(const GxDbLayer& row) const;
  /// The On click: the row's visibility inverted (or with `keepOn` made visible),
  /// and every selected layer given the row's new visibility.
  void ClickOn(GxDbLayer& row, const std::vector<GxDbLayer*>& selected, bool keepOn);
  /// Lock (0x2) or Print (0x4): inverted on the row, copied to the selection.
  void ClickFlag(GxDbLayer& row, std::uint32_t flag, const std::vector<GxDbLayer*>& selected);
  /// Colour or fill colour: the row takes `chosen` when given; every selected layer
  /// then takes the row's colour.
  void SetColors(GxDbLayer& row, bool fill, const std::int32_t* chosen, const std::vector<GxDbLayer*>& selected);
  /// Object snap (0x800) of the row only.
  void ClickSnap(GxDbLayer& row);
  /// Clears the lock of every listed layer (context menu "Unlock All Layers").
  void UnlockAll();
  /// Switches every listed layer on ("View All Layers").
  void ViewAll();

 private:
  std::uint32_t SortRgb(std::int32_t color) const;
  void SetVisible(GxDbLayer& layer, bool visible);
  void SetLineweight(GxDbLayer& layer, std::int32_t lineweight);
  void SetColor(GxDbLayer& layer, bool fill, std::int32_t color);

  GxDrawing& drawing_;
  std::uint32_t foreground_;
  GxDbViewport* viewport_;
  std::vector<GxDbLayer*> rows_;
  std::unordered_map<const GxDbLayer*, int> objects_;
  int sortColumn_ = kLayName;
  bool ascending_ = true;
};

/// Replaces "%d" and "%s" in order by the given texts.
std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string> values);
/// Decimal text of an integer.
std::u16string IntText(long long value);

}  // namespace gx::dlg
