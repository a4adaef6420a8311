#pragma once
// The status bar record a host creates through the interface: its marker first,
// then its window, size, look (properties 501-507) and text cells.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object_markers.h"
#include "engine/view/pixel_types.h"

struct GxStatusBar {
  struct Cell {
    int id = 0;
    int left = 2;  // pixels, at least 2
    int width = 0;  // 0: up to the next cell
    std::u16string text;
  };

  GxStatusBar();
  ~GxStatusBar();
  GxStatusBar(const GxStatusBar&) = delete;
  GxStatusBar& operator=(const GxStatusBar&) = delete;

  std::int32_t marker = gx::kMarkStatusBar;
  void* widget = nullptr;  // the bar's child window, kept as a guarded pointer
  int width = 100;
  int height = 23;
  std::u16string fontFace;  // empty: the default GUI font
  int fontHeight = 15;
  int textOffset = 5;
  GxRgb textColor = 0;
  GxRgb background = 0;  // the system's button face
  GxRgb frameColor = 0xB48080;
  std::vector<Cell> cells;
};

namespace gx {
int GetStatusBarProp(void* handle, int id, int type);
int PutStatusBarProp(void* handle, int id, int type);
}  // namespace gx
