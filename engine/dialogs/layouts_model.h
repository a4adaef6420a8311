#pragma once
// The rules of the layouts manager (dialog 1941) and the page setup (1942) without
// widgets. Model space and the layout the window shows are never marked deleted;
// under the drawing's edit lock nothing changes.

#include <string>
#include <string_view>
#include <vector>

#include "engine/database/paper_size.h"

class GxDbBlock;
class GxDrawing;
class GxWindow;
struct GxPageSetup;

namespace gx::dlg {

enum LayoutColumn : int { kLoStatus = 0, kLoName, kLoPaper, kLoObjects, kLoColumnCount };
inline constexpr int kLayoutColumnWidths[kLoColumnCount] = {50, 150, 200, 50};

class LayoutsModel {
 public:
  LayoutsModel(GxDrawing& drawing, GxWindow& window);

  bool Locked() const;
  /// Model space and the paper layouts, by their tab order.
  void Refill();
  const std::vector<GxDbBlock*>& Rows() const { return rows_; }
  int RowOf(const GxDbBlock* block) const;
  void Sort(int column, bool ascending);
  int Compare(const GxDbBlock& a, const GxDbBlock& b, int column) const;

  std::u16string CellText(const GxDbBlock& block, int column) const;
  static int ObjectCount(const GxDbBlock& block);
  /// Only paper layouts take a new name, and not one another layout has.
  bool Rename(GxDbBlock& block, std::u16string_view name);
  GxDbBlock* NewLayout();
  /// Marks the layout deleted, or unmarks it; empty when done, else the warning.
  std::u16string Delete(GxDbBlock& block);
  /// False (with the refusal text) for a layout marked deleted.
  bool MakeCurrent(GxDbBlock& block, std::u16string& refusal);
  std::u16string CurrentLine() const;
  std::u16string Title() const;
  /// Synchronised zoom at OK: every paper layout takes the shown layout's view.
  void SynchronizeZoom();

 private:
  GxDrawing& drawing_;
  GxWindow& window_;
  std::vector<GxDbBlock*> rows_;
};

/// The page setup's working values: a list entry (0 user-defined, 1 to 30 the
/// paper table, 31 unlimited), width and height, orientation.
class PageSetupModel {
 public:
  explicit PageSetupModel(const GxPageSetup& page);
  int Entry() const;
  /// A list entry chosen; choosing "User-defined" with Album checked exchanges
  /// width and height.
  void Choose(int entry);
  bool SizeEditable() const { return id_ == GxPaperSize::kUserDefined; }
  bool OrientationEditable() const { return id_ != GxPaperSize::kUnlimited; }
  void SetAlbum(bool album) { album_ = album; }
  bool Album() const { return album_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  std::int32_t Id() const { return id_; }
  /// OK with the typed width and height: stored into the page.
  void Apply(GxPageSetup& page, double width, double height) const;

 private:
  std::int32_t id_;
  double width_;
  double height_;
  bool album_;
};

}  // namespace gx::dlg
