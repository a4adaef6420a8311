#pragma once
// The layer order window: one small floating tool window for the whole engine
// listing the layers of the drawing a view window shows. A layer's row switches
// it on or off (icon), isolates it (right click on the icon), and a drag moves it
// to another place: the list order is the drawing order of the layers.

#include <cstdint>
#include <vector>

class GxDbLayer;
class GxDrawing;
class GxWindow;
class QWidget;
struct GxTableChange;

/// The rules of the list, without a window: items, rows, scrolling and drops.
class GxLayerOrderList {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kIconColumn = 17;  // x at or left of it is the icon

  struct Item {
    GxDbLayer* layer = nullptr;
    std::int32_t order = 0;
  };

  /// Every layer of the drawing in table order whose state flags lack the top bit,
  /// with order values 10, 20, ...
  void Rebuild(GxDrawing* drawing);
  const std::vector<Item>& Items() const { return items_; }
  /// New client height: rows shown, top row 0.
  void Layout(int clientHeight);
  int VisibleRows() const { return visibleRows_; }
  int TopRow() const { return top_; }
  /// Keeps the top row within 0 .. max(0, count - visible rows).
  void SetTopRow(int row);
  /// The item under a client y, -1 below the last one.
  int ItemAt(int y) const;
  /// Flips the layer's off flag (reported as property 4115); false without the item.
  bool ToggleOff(int index);
  /// Isolates the layer of the item, or ends the isolation (layer table rules).
  bool Isolate(GxDrawing* drawing, int index);
  /// A drag of item `dragged` released at client y: when the new place differs
  /// (order difference above 5) the layers get new draw orders, the layer table
  /// and the block's entities are re-sorted, and the list rebuilt. True then.
  bool Drop(GxDrawing* drawing, int dragged, int y, class GxDbBlock* block, class GxProgress* progress = nullptr);

 private:
  std::vector<Item> items_;
  int top_ = 0;
  int visibleRows_ = 5;
};

/// Opens the layer window for the view window when it is closed, closes it when it
/// is open (view command 502); the view window takes the focus. True when open afterwards.
bool ToggleLayerWindow(GxWindow& window);
/// The open layer window (a QWidget), none when closed.
QWidget* LayerWindow();
/// The list behind the open layer window, none when closed.
GxLayerOrderList* LayerWindowList();
/// Closes the layer window when it belongs to the view window (the window goes).
void CloseLayerWindowOf(const GxWindow& window);
/// The engine's follower of layer-table changes: the open layer window lists the
/// layers again when its view window shows the changed drawing; a layer switched
/// on or off (4115) while the drawing leaves layers that are off out of its
/// extents gives every window showing the drawing new extents and a redraw.
void FollowTableChange(const GxTableChange& change);
