// Reads a generated DXF 2000 file of about 20 MB (lines, arcs, circles, lightweight
// polylines with bulges, texts, block inserts, splines and hatches, every entity with
// its handle, owner and layer as real writers give them) into the record model, and
// the same file through dxflib's reader as the reference. Prints both timings, their
// ratio, the heap the document holds and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include "plugins/dxf/reader/dxf_doc.h"
#include "shared/util/qv_str.h"

namespace {

// The size is checked before each entity, so the file ends a little past 20 × 2^20 = 20,971,520
// bytes: the last entity, ENDSEC and EOF come on top.
constexpr size_t kTargetBytes = 20u << 20;

// Formats DXF group pairs, a code line followed by a value line, into a FILE that the caller opens
// and closes. The handle counter lives here, so one Writer must produce the whole file for handles
// to stay unique.
class Writer {
 public:
  explicit Writer(FILE* f) : m_f(f) {}
  // The argument's type picks the format. Integer values need a long, hence literals such as 8L: a
  // plain int would be ambiguous between the double and long overloads.
  void Pair(int code, const char* value) { std::fprintf(m_f, "%3d\n%s\n", code, value); }
  void Pair(int code, double value) { std::fprintf(m_f, "%3d\n%.6f\n", code, value); }
  void Pair(int code, long value) { std::fprintf(m_f, "%3d\n%ld\n", code, value); }
  // Handle, owner, subclass markers and layer of an entity in model space.
  void Entity(const char* name, const char* subclass, const char* layer) {
    Pair(0, name);
    Handle();
    // 1F is the handle WriteTables gives the *Model_Space block record; the two must change
    // together.
    Pair(330, "1F");
    Pair(100, "AcDbEntity");
    Pair(8, layer);
    Pair(100, subclass);
  }
  void Handle() {
    char h[24];
    // Layers, block circles and entities draw from one hexadecimal sequence: the 40 layers take
    // 100 to 127, the two circles 128 and 129, and the first entity 12A.
    std::snprintf(h, sizeof h, "%lX", m_handle++);
    Pair(5, h);
  }
  long Tell() const { return std::ftell(m_f); }

 private:
  FILE* m_f;
  // Starts above the handles written by hand (1B, 1F, A0, A1), so the sequence can't repeat one of
  // them.
  long m_handle = 0x100;
};

void WriteTables(Writer& w) {
  w.Pair(0, "SECTION");
  w.Pair(2, "HEADER");
  w.Pair(9, "$ACADVER");
  w.Pair(1, "AC1015");
  w.Pair(9, "$DWGCODEPAGE");
  w.Pair(3, "ANSI_1252");
  w.Pair(9, "$INSBASE");
  w.Pair(10, 0.0);
  w.Pair(20, 0.0);
  w.Pair(30, 0.0);
  w.Pair(0, "ENDSEC");
  w.Pair(0, "SECTION");
  w.Pair(2, "TABLES");
  w.Pair(0, "TABLE");
  w.Pair(2, "LAYER");
  // The count must match the i % 40 in WriteEntity, or entities would name layers that the table
  // lacks.
  for (int i = 0; i < 40; ++i) {
    w.Pair(0, "LAYER");
    w.Handle();
    w.Pair(100, "AcDbSymbolTableRecord");
    w.Pair(100, "AcDbLayerTableRecord");
    w.Pair(2, ("Layer" + std::to_string(i)).c_str());
    w.Pair(70, 0L);
    w.Pair(62, static_cast<long>(i % 255 + 1));
    w.Pair(6, "Continuous");
  }
  w.Pair(0, "ENDTAB");
  w.Pair(0, "TABLE");
  w.Pair(2, "BLOCK_RECORD");
  for (const char* name : {"*Model_Space", "*Paper_Space", "Pad", "Via"}) {
    w.Pair(0, "BLOCK_RECORD");
    // Fixed handles, because other records refer to them: 1F is the owner in Writer::Entity, and
    // A0 and A1 come back as the owners of the Pad and Via blocks below.
    w.Pair(5, name[0] == '*' ? (name[1] == 'M' ? "1F" : "1B") : (name[0] == 'P' ? "A0" : "A1"));
    w.Pair(2, name);
  }
  w.Pair(0, "ENDTAB");
  w.Pair(0, "ENDSEC");
  w.Pair(0, "SECTION");
  w.Pair(2, "BLOCKS");
  for (const char* name : {"Pad", "Via"}) {
    w.Pair(0, "BLOCK");
    w.Pair(330, name[0] == 'P' ? "A0" : "A1");
    w.Pair(2, name);
    w.Pair(10, 0.0);
    w.Pair(20, 0.0);
    w.Entity("CIRCLE", "AcDbCircle", "0");
    w.Pair(10, 0.0);
    w.Pair(20, 0.0);
    w.Pair(40, 0.4);
    w.Pair(0, "ENDBLK");
  }
  w.Pair(0, "ENDSEC");
}

void WriteEntity(Writer& w, long i) {
  // Entities sit on a grid 1000 columns wide with a pitch of 2.5: i = 2503 lands in column 503,
  // row 2, at (1257.5, 5).
  const double x = static_cast<double>(i % 1000) * 2.5;
  const double y = static_cast<double>(i / 1000) * 2.5;
  const std::string layer = "Layer" + std::to_string(i % 40);
  // Eight entities in a row give two lines and one of each other kind. As 8 divides 40, a layer
  // holds a single kind: Layer13 gets only inserts, since 13 % 8 = 5.
  switch (i % 8) {
    case 0:
    case 1:
      w.Entity("LINE", "AcDbLine", layer.c_str());
      w.Pair(10, x);
      w.Pair(20, y);
      w.Pair(30, 0.0);
      w.Pair(11, x + 1.2);
      w.Pair(21, y + 0.7);
      w.Pair(31, 0.0);
      break;
    case 2:
      w.Entity("ARC", "AcDbCircle", layer.c_str());
      w.Pair(10, x);
      w.Pair(20, y);
      w.Pair(40, 0.8);
      w.Pair(100, "AcDbArc");
      w.Pair(50, 15.0);
      w.Pair(51, 245.0);
      break;
    case 3:
      w.Entity("LWPOLYLINE", "AcDbPolyline", layer.c_str());
      // The vertex count must equal the loop's eight passes. A bulge follows the vertex it belongs
      // to, here the odd ones; 0.41421356 is tan(90°/4), a quarter circle.
      w.Pair(90, 8L);
      w.Pair(70, 1L);
      for (int k = 0; k < 8; ++k) {
        w.Pair(10, x + (k % 4) * 0.3);
        w.Pair(20, y + (k / 4) * 0.3);
        if (k % 2) w.Pair(42, 0.41421356);
      }
      break;
    case 4:
      w.Entity("TEXT", "AcDbText", layer.c_str());
      w.Pair(10, x);
      w.Pair(20, y);
      w.Pair(40, 1.5);
      w.Pair(1, ("Panel R" + std::to_string(i)).c_str());
      w.Pair(100, "AcDbText");
      break;
    case 5:
      w.Entity("INSERT", "AcDbBlockReference", layer.c_str());
      // In this case i % 16 is either 5 or 13, so the inserts alternate between the two blocks.
      w.Pair(2, i % 16 == 5 ? "Pad" : "Via");
      w.Pair(10, x);
      w.Pair(20, y);
      break;
    case 6:
      w.Entity("SPLINE", "AcDbSpline", layer.c_str());
      w.Pair(70, 8L);
      w.Pair(71, 3L);
      // Degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots; these three counts and both
      // loops must agree. The fourfold end knots make the curve start and end on its outer control
      // points.
      w.Pair(72, 8L);
      w.Pair(73, 4L);
      w.Pair(74, 0L);
      for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) w.Pair(40, k);
      for (int k = 0; k < 4; ++k) {
        w.Pair(10, x + k);
        w.Pair(20, y + (k % 2));
        w.Pair(30, 0.0);
      }
      break;
    default:
      w.Entity("HATCH", "AcDbHatch", layer.c_str());
      // Order matters, as codes 10 and 20 are used twice: first for the elevation point, then,
      // after the loop's header, for the four corners of a unit square.
      w.Pair(10, 0.0);
      w.Pair(20, 0.0);
      w.Pair(30, 0.0);
      w.Pair(2, "SOLID");
      w.Pair(70, 1L);
      w.Pair(71, 0L);
      w.Pair(91, 1L);
      w.Pair(92, 7L);
      w.Pair(72, 0L);
      w.Pair(73, 1L);
      w.Pair(93, 4L);
      for (int k = 0; k < 4; ++k) {
        w.Pair(10, x + (k == 1 || k == 2 ? 1.0 : 0.0));
        w.Pair(20, y + (k >= 2 ? 1.0 : 0.0));
      }
      w.Pair(97, 0L);
      w.Pair(75, 0L);
      w.Pair(76, 1L);
      w.Pair(98, 0L);
      break;
  }
}

// The file is generated on the first call and overwritten by the next process; later calls only
// hand back the path and the stored count.
const std::string& BenchFile(long& entities) {
  static long count = 0;
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "dxf_bench_20mb.dxf").string();
    FILE* f = std::fopen(p.c_str(), "w");
    Writer w(f);
    WriteTables(w);
    w.Pair(0, "SECTION");
    w.Pair(2, "ENTITIES");
    while (static_cast<size_t>(w.Tell()) < kTargetBytes) WriteEntity(w, count++);
    w.Pair(0, "ENDSEC");
    w.Pair(0, "EOF");
    std::fclose(f);
    return p;
  }();
  entities = count;
  return path;
}

// Counts what dxflib hands over, so its reader does the same work of parsing every entity.
struct CountingAdapter : DL_CreationAdapter {
  // Not limited to model space: WriteEntity emits no CIRCLE, so addCircle can only count those
  // inside the Pad and Via blocks.
  long n = 0;
  void addLine(const DL_LineData&) override { ++n; }
  void addArc(const DL_ArcData&) override { ++n; }
  void addCircle(const DL_CircleData&) override { ++n; }
  void addPolyline(const DL_PolylineData&) override { ++n; }
  void addText(const DL_TextData&) override { ++n; }
  void addInsert(const DL_InsertData&) override { ++n; }
  void addSpline(const DL_SplineData&) override { ++n; }
  void addHatch(const DL_HatchData&) override { ++n; }
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls when memory is freed.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadDxf20MBAgainstDxflib(benchmark::State& state) {
  long written = 0;
  const std::string& path = BenchFile(written);
  const std::u16string path16 = CQvStr::FromUtf8(path);
  double ours = 0, reference = 0, heapMb = 0, peakAfterOurs = 0;
  const double peakBefore = PeakRssMb();
  size_t stored = 0;
  long referenceEntities = 0;
  for (auto _ : state) {
    const size_t heapBefore = mallinfo2().uordblks;
    auto t0 = std::chrono::steady_clock::now();
    DxfReadResult result = ReadDxfFile(path16);
    ours += SecondsSince(t0);
    if (!result) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    // Measured while the result is still alive; after the reset below the difference would no
    // longer show the document.
    heapMb = static_cast<double>(mallinfo2().uordblks - heapBefore) / (1 << 20);
    stored = result.doc->modelSpace->entities.Count();
    // Freed outside both timed spans, and before dxflib runs, so that the document doesn't add to
    // the memory in use during the reference read.
    result.doc.reset();
    // Taken in the first iteration only, before dxflib has run: from then on the process peak may
    // include its memory too.
    if (peakAfterOurs == 0) peakAfterOurs = PeakRssMb();

    t0 = std::chrono::steady_clock::now();
    CountingAdapter adapter;
    DL_Dxf dxf;
    dxf.in(path, &adapter);
    reference += SecondsSince(t0);
    referenceEntities = adapter.n;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["entities_written"] = static_cast<double>(written);
  state.counters["entities_read"] = static_cast<double>(stored);
  state.counters["dxflib_entities"] = static_cast<double>(referenceEntities);
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["dxflib_ms"] = reference / n * 1000;
  state.counters["ours/dxflib"] = reference > 0 ? ours / reference : 0;
  state.counters["doc_heap_MB"] = heapMb;
  state.counters["rss_before_MB"] = peakBefore;
  state.counters["peak_rss_after_ours_MB"] = peakAfterOurs;
  state.counters["peak_rss_MB"] = PeakRssMb();
}
// The library's own time per iteration spans both readers and the cleanup between them; the speed
// of each is in the ours_ms and dxflib_ms counters.
BENCHMARK(BM_ReadDxf20MBAgainstDxflib)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
