#include "engine/database/progress.h"

#include "engine/database/drawing.h"

void PlugProgress(int code, int value, GxDrawing* drawing) {
  if (!drawing || !drawing->progress) return;
  switch (code) {
    case 2: drawing->progress->SetPos(value); break;
    case 3: drawing->progress->Step(); break;
    default: break;  // 0 and 1 carry no text here; negative codes do nothing
  }
}
