/*
 * Builds one options object on first use and hands out a reference to it.
 */
#include "engine/view/window_options.h"

GxDragOptions& SharedDragOptions() {
  static GxDragOptions options;
  return options;
}
