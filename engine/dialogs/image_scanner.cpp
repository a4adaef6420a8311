#include "engine/dialogs/image_scanner.h"

#include <dlfcn.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QInputDialog>
#include <QStringList>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/db_helpers.h"
#include "engine/raster/dib.h"
#include "engine/view/message_box.h"

namespace gx::dlg {

namespace {

// A scanned page larger than this is refused: the byte counts come from the device.
constexpr std::size_t kMaxScanBytes = std::size_t(256) * 1024 * 1024;
constexpr int kMaxScanSide = 60000;
constexpr const char* kSaneLibrary = "libsane.so.1";

void ScanTell(void* owner, const std::u16string& text) {
  MessageBoxService().Show(owner, text, EngineCaption(), gx::kMbOk | gx::kMbIconError);
}

QString ScanText(const char16_t* key) { return QString::fromStdU16String(GetLangStr(key)); }

std::u16string ScanWide(const char* s) {
  std::u16string out;
  for (const char* c = s ? s : ""; *c; ++c) out.push_back(char16_t(static_cast<unsigned char>(*c)));
  return out;
}

// The SANE entry points, taken from the library opened on demand.
struct SaneApi {
  decltype(&sane_init) init = nullptr;
  decltype(&sane_exit) exit = nullptr;
  decltype(&sane_get_devices) getDevices = nullptr;
  decltype(&sane_open) open = nullptr;
  decltype(&sane_close) close = nullptr;
  decltype(&sane_start) start = nullptr;
  decltype(&sane_get_parameters) getParameters = nullptr;
  decltype(&sane_read) read = nullptr;
  decltype(&sane_cancel) cancel = nullptr;
  decltype(&sane_strstatus) strstatus = nullptr;
  decltype(&sane_get_option_descriptor) optionDescriptor = nullptr;
  decltype(&sane_control_option) controlOption = nullptr;

  bool Load() {
    if (init) return true;
    // Kept open for the process: backends may leave handlers behind.
    void* lib = dlopen(kSaneLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto take = [lib](auto& f, const char* name) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
      return f != nullptr;
    };
    const bool all = take(exit, "sane_exit") && take(getDevices, "sane_get_devices") && take(open, "sane_open") &&
                     take(close, "sane_close") && take(start, "sane_start") &&
                     take(getParameters, "sane_get_parameters") && take(read, "sane_read") &&
                     take(cancel, "sane_cancel") && take(strstatus, "sane_strstatus") &&
                     take(optionDescriptor, "sane_get_option_descriptor") &&
                     take(controlOption, "sane_control_option") && take(init, "sane_init");
    if (!all) init = nullptr;
    return all;
  }
};

SaneApi& Sane() {
  static SaneApi api;
  return api;
}

// One sample of a line as an 8-bit value.
std::uint8_t ScanSample(const std::uint8_t* line, int depth, int index) {
  switch (depth) {
    case 1: return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;  // 1 is black in line art
    case 16: return line[index * 2 + 1];  // little-endian: the high byte
    default: return line[index];
  }
}

// A whole page of one frame as a 24-bit picture; false for a layout not read here.
bool ScanPageToPicture(const SANE_Parameters& p, const std::vector<std::uint8_t>& bytes, CQvDib& out) {
  const bool rgb = p.format == SANE_FRAME_RGB;
  if (!rgb && p.format != SANE_FRAME_GRAY) return false;
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
  if (p.bytes_per_line <= 0 || p.pixels_per_line <= 1 || p.pixels_per_line > kMaxScanSide) return false;
  const std::size_t stride = std::size_t(p.bytes_per_line);
  const int channels = rgb ? 3 : 1;
  if (std::size_t(p.pixels_per_line) * channels * std::size_t(p.depth) > stride * 8) return false;
  const std::size_t rows = bytes.size() / stride;
  if (rows <= 1 || rows > std::size_t(kMaxScanSide)) return false;
  if (!out.Create(p.pixels_per_line, int(rows), 24)) return false;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* line = bytes.data() + y * stride;
    const int memoryRow = int(rows - 1 - y);  // the first line scanned is the top
    for (int x = 0; x < p.pixels_per_line; ++x) {
      const std::uint8_t r = ScanSample(line, p.depth, x * channels);
      const std::uint8_t g = rgb ? ScanSample(line, p.depth, x * 3 + 1) : r;
      const std::uint8_t b = rgb ? ScanSample(line, p.depth, x * 3 + 2) : r;
      out.SetPixel24(x, memoryRow, r, g, b);
    }
  }
  return true;
}

// The device to scan from: the only one, or the one the user picks.
std::string ChooseScanDevice(void* owner, const SANE_Device** devices) {
  std::vector<std::string> names;
  QStringList shown;
  for (const SANE_Device** d = devices; d && *d; ++d) {
    names.emplace_back((*d)->name ? (*d)->name : "");
    shown << QStringLiteral("%1 %2 (%3)").arg((*d)->vendor, (*d)->model, (*d)->name);
  }
  if (names.size() <= 1) return names.empty() ? std::string() : names.front();
  bool ok = false;
  const QString picked = QInputDialog::getItem(static_cast<QWidget*>(owner), ScanText(u"DG_SCAN_TITLE"),
                                               ScanText(u"DG_SCAN_DEVICE"), shown, 0, false, &ok);
  if (!ok) return {};
  return names[std::size_t(std::max<qsizetype>(0, shown.indexOf(picked)))];
}

bool ScanSourceIsFeeder(const QString& source) {
  return source.contains(QStringLiteral("feeder"), Qt::CaseInsensitive) ||
         source.contains(QStringLiteral("ADF"), Qt::CaseInsensitive);
}

// The device's paper source: with a choice the user picks one (what a TWAIN source
// asks in its own window). True when pages come from a document feeder, so that the
// scan goes on until the feeder is empty; false for a flatbed, a single source or a
// cancelled choice (`cancelled` set).
bool ChooseScanSource(SaneApi& api, SANE_Handle h, void* owner, bool& cancelled) {
  cancelled = false;
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* o = api.optionDescriptor(h, i);
    if (!o) return false;
    if (!o->name || std::string_view(o->name) != SANE_NAME_SCAN_SOURCE || o->type != SANE_TYPE_STRING ||
        o->size <= 0 || !SANE_OPTION_IS_ACTIVE(o->cap))
      continue;
    std::vector<char> value(std::size_t(o->size) + 1, '\0');
    if (api.controlOption(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return false;
    QString current = QString::fromUtf8(value.data());
    QStringList offered;
    if (o->constraint_type == SANE_CONSTRAINT_STRING_LIST && o->constraint.string_list)
      for (const SANE_String_Const* s = o->constraint.string_list; *s; ++s) offered << QString::fromUtf8(*s);
    if (offered.size() > 1 && SANE_OPTION_IS_SETTABLE(o->cap)) {
      bool ok = false;
      const QString picked =
          QInputDialog::getItem(static_cast<QWidget*>(owner), ScanText(u"DG_SCAN_TITLE"), ScanText(u"DG_SCAN_PAPER"),
                                offered, std::max<qsizetype>(0, offered.indexOf(current)), false, &ok);
      if (!ok) {
        cancelled = true;
        return false;
      }
      if (picked != current) {
        QByteArray chosen = picked.toUtf8();
        chosen.resize(std::max<qsizetype>(chosen.size() + 1, o->size), '\0');
        if (api.controlOption(h, i, SANE_ACTION_SET_VALUE, chosen.data(), nullptr) != SANE_STATUS_GOOD) return false;
        current = picked;
      }
    }
    return ScanSourceIsFeeder(current);
  }
}

// SANE through the library opened at run time.
class SaneScanner final : public GxScannerService {
 public:
  bool Acquire(void* owner, const std::function<void(const CQvDib&)>& deliver) override {
    SaneApi& api = Sane();
    if (!api.Load()) {
      ScanTell(owner, u"The scanner library " + ScanWide(kSaneLibrary) + u" is not found");
      return false;
    }
    SANE_Int version = 0;
    if (api.init(&version, nullptr) != SANE_STATUS_GOOD) {
      ScanTell(owner, u"The scanner library could not be started");
      return false;
    }
    const bool ok = Scan(api, owner, deliver);
    api.exit();
    return ok;
  }

 private:
  static bool Scan(SaneApi& api, void* owner, const std::function<void(const CQvDib&)>& deliver) {
    const SANE_Device** devices = nullptr;
    if (api.getDevices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices || !devices[0]) {
      ScanTell(owner, u"No scanner found");
      return false;
    }
    const std::string name = ChooseScanDevice(owner, devices);
    if (name.empty()) return false;
    SANE_Handle h = nullptr;
    SANE_Status st = api.open(name.c_str(), &h);
    if (st != SANE_STATUS_GOOD) {
      ScanTell(owner, u"Scanner " + ScanWide(name.c_str()) + u": " + ScanWide(api.strstatus(st)));
      return false;
    }
    bool cancelled = false;
    const bool feeder = ChooseScanSource(api, h, owner, cancelled);
    if (cancelled) {
      api.close(h);
      return false;
    }
    // A flatbed gives one page; a feeder every page it holds, until it reports
    // that it is empty. An empty feeder ends the scan quietly, at the first page too.
    bool any = false;
    std::u16string failure;
    for (;;) {
      std::vector<std::uint8_t> bytes;
      SANE_Parameters p{};
      st = api.start(h);
      if (st == SANE_STATUS_NO_DOCS) break;
      if (st != SANE_STATUS_GOOD) {
        // The device could not take a page (jammed, cover open, busy): no window of
        // its own tells the user, so the engine does.
        failure = u"Scanner " + ScanWide(name.c_str()) + u": " + ScanWide(api.strstatus(st));
        break;
      }
      st = api.getParameters(h, &p);
      if (st == SANE_STATUS_GOOD) st = ReadPage(api, h, p, bytes);
      CQvDib picture;
      // A page that fails gives no image and ends the scan quietly; the pages
      // already delivered stay. What the device does after a failed read is its
      // own, so no further page is asked for.
      if ((st != SANE_STATUS_EOF && st != SANE_STATUS_GOOD) || !ScanPageToPicture(p, bytes, picture)) break;
      deliver(picture);
      any = true;
      if (!feeder) break;
    }
    api.cancel(h);
    api.close(h);
    if (!failure.empty()) ScanTell(owner, failure);
    return any;
  }

  static SANE_Status ReadPage(SaneApi& api, SANE_Handle h, const SANE_Parameters& p, std::vector<std::uint8_t>& out) {
    if (p.lines > 0 && p.bytes_per_line > 0 &&
        std::size_t(p.lines) * std::size_t(p.bytes_per_line) <= kMaxScanBytes)
      out.reserve(std::size_t(p.lines) * std::size_t(p.bytes_per_line));
    SANE_Byte chunk[32768];
    for (;;) {
      SANE_Int got = 0;
      const SANE_Status st = api.read(h, chunk, SANE_Int(sizeof chunk), &got);
      if (st != SANE_STATUS_GOOD) return st;
      if (got < 0 || std::size_t(got) > sizeof chunk || out.size() + std::size_t(got) > kMaxScanBytes)
        return SANE_STATUS_NO_MEM;
      out.insert(out.end(), chunk, chunk + got);
    }
  }
};

GxScannerService* g_scanner = nullptr;

}  // namespace

GxScannerService& ScannerService() {
  static SaneScanner sane;
  return g_scanner ? *g_scanner : sane;
}

void SetScannerService(GxScannerService* service) { g_scanner = service; }

}  // namespace gx::dlg
