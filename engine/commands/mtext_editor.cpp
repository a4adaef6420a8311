/*
 * Holds one process-wide editor callback: SetMTextEditor replaces it, and EditMText calls it and
 * bounds the answer.
 */
#include "engine/commands/mtext_editor.h"

namespace {

GxMTextEditor& InstalledEditor() {
  static GxMTextEditor editor;
  return editor;
}

}  // namespace

void SetMTextEditor(GxMTextEditor editor) { InstalledEditor() = std::move(editor); }

bool EditMText(GxWindow& owner, std::u16string_view title, std::u16string& text, int capacity) {
  const GxMTextEditor& editor = InstalledEditor();
  if (!editor) return false;  // no editor dialog in this build: cancelled
  if (!editor(owner, title, text, capacity)) return false;
  // The capacity counts a terminator, so 8001 keeps 8000 characters; zero or less means no cut.
  if (capacity > 0 && text.size() >= static_cast<std::size_t>(capacity)) text.resize(capacity - 1);
  return true;
}
