// Small services of the interface that need no window: polar geometry, the host
// text list, a drawing file's description and extended data read without opening
// the drawing, the help event of the engine's dialogs and the points file reader.

#include "engine/api/small_exports.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity_support.h"
#include "engine/database/event.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/geometry/item_point_list.h"

namespace gx {
namespace {

struct TextList {
  std::vector<std::u16string> texts;
  std::size_t position = 0;
};

TextList& HostTexts() {
  static TextList list;
  return list;
}

// The extended data of the last gxGetDrwXData, owned here; the library settings
// point at it for the register ids 3251 and 3252.
std::vector<std::uint8_t>& XDataBuffer() {
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

void FreeXData() {
  std::vector<std::uint8_t>().swap(XDataBuffer());
  Library().lastXData = nullptr;
  Library().lastXDataLength = 0;
}

bool IsNumberChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

}  // namespace

std::vector<std::u16string>& HostTextList() { return HostTexts().texts; }

void FireHelpEvent(void* dialog, int topic) {
  GxEvent* ev = GetEventRec(101);
  if (!ev || !ev->proc) return;
  // The help event reaches the host even while events are switched off.
  EngineContext& ctx = EngineCtx();
  const bool events = ctx.eventsEnabled;
  ctx.eventsEnabled = true;
  if (ev->Prepare(true)) {
    ev->window = dialog;
    ev->ints[0] = topic;
    ev->intValue = topic;
    ev->Raise();
  }
  ctx.eventsEnabled = events;
}

int LoadPointsFile(std::u16string_view path, CItemPointList& points) {
  const std::string native = platform::MapPath(platform::Utf16ToUtf8Lossy(path)).string();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(native.c_str(), "rb"), &std::fclose);
  if (!file) return 0;
  int read = 0;
  char line[256];
  // A line is read up to 254 characters, as the file format has it.
  while (std::fgets(line, 255, file.get()) != nullptr) {
    double values[3] = {0, 0, 0};
    int found = 0;
    const std::size_t n = std::strlen(line);
    std::size_t i = 0;
    while (i < n && line[i] != '\n' && line[i] != '\r') {
      if (!IsNumberChar(line[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && IsNumberChar(line[j])) ++j;
      // An overlong number is no number of this file: the reading stops there.
      if (j - i > 15) {
        if (read > 0) points.UpdateExtents();
        return read;
      }
      if (found < 3) values[found] = platform::ParseRealPrefix(std::string_view(line + i, j - i));
      ++found;
      i = j;
    }
    if (found < 2) continue;
    points.AddXYZ(values[0], values[1], found >= 3 ? values[2] : 0.0);
    ++read;
  }
  if (read > 0) points.UpdateExtents();
  return read;
}

}  // namespace gx

GX_API void gxGetPolarPoint(double x, double y, double angle, double distance, double* outX, double* outY) try {
  GX_ENTRY_GUARD_OR();
  GX_FINITE_OR(, x, y, angle, distance);
  CGePoint p{x, y};
  if (distance != 0) CGePoint{x, y}.GetPolarPoint(p, angle, distance);
  if (outX) *outX = p.x;
  if (outY) *outY = p.y;
} GX_EXPORT_CATCH_OR()

GX_API void gxGetPolarPrm(double x0, double y0, double x1, double y1, double* angle, double* distance) try {
  GX_ENTRY_GUARD_OR();
  GX_FINITE_OR(, x0, y0, x1, y1);
  const CGePoint a{x0, y0};
  const CGePoint b{x1, y1};
  if (distance) *distance = a.DistanceTo(b);
  if (angle) *angle = (x0 == x1 && y0 == y1) ? 0.0 : a.AngleTo(b);
} GX_EXPORT_CATCH_OR()

GX_API int gxGetStr(int mode) try {
  GX_ENTRY_GUARD();
  gx::TextList& list = gx::HostTexts();
  switch (mode) {
    case -1:
      list.texts.clear();
      list.position = 0;
      return 1;
    case 0: list.position = 0; break;
    case 1: ++list.position; break;
    default: return 0;
  }
  const bool exists = list.position < list.texts.size();
  gx::PropRegister().SetText(exists ? std::u16string_view(list.texts[list.position]) : std::u16string_view(u"?"));
  return exists ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxGetDrwXData(const char16_t* fileName) try {
  GX_ENTRY_GUARD();
  gx::FreeXData();
  gx::PropRegister().SetText(u"");
  if (fileName == nullptr || fileName[0] == 0) return 1;
  auto drawing = std::make_unique<GxDrawing>();
  drawing->InitNew();
  if (!drawing->LoadFile(fileName)) return 0;
  gx::PropRegister().SetText(drawing->DescriptionText());
  if (const GxXData* x = drawing->XData(); x && !x->bytes.empty()) {
    gx::XDataBuffer().assign(x->bytes.begin(), x->bytes.end());
    gx::Library().lastXData = gx::XDataBuffer().data();
    gx::Library().lastXDataLength = static_cast<std::int32_t>(gx::XDataBuffer().size());
  }
  return 1;
} GX_EXPORT_CATCH()
