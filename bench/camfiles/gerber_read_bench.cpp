// Reading speed of the Gerber reader.
//
// BM_ReadGerber10MB reads a generated file of about 10 MB (tracks, arcs, flashes of
// circle, rectangle and macro apertures) with tracks as centre lines (outline:0) or with
// their outlines (outline:1), and sets the memory the read took against the contour
// data it produced:
// - peak_MB is the growth of resident memory over what the process held just before
//   the read: before it the heap's free pages go back to the system
//   (malloc_trim), the kernel's high-water mark is reset (writing "5" to
//   /proc/self/clear_refs) and VmRSS noted; after the read, VmHWM less that. So the
//   program's start-up, the generated text and earlier runs do not count. This read
//   runs once, untimed, before the timed ones. Where the mark cannot be reset,
//   ru_maxrss less the memory before the read stands in (an upper bound).
// - contour_data_MB is what the read contours hold in their plain form: 24 bytes per
//   vertex (x, y and bulge as doubles) of each outline and each kept centre line, and
//   40 bytes per contour (start and count of both vertex ranges, D code and polarity).
// - peak_over_data is their ratio, the figure the goal (<= 1.5) is set on.
// BM_ReadGerber10MBBytes splits the heap that one read of the same file keeps into
// contour objects, vertex list blocks, layer list nodes and registry slots.
//
// BM_ReadGerberBoard reads a generated board of the kind CAD tools write (30,000
// tracks, 5,000 pads, ten copper regions of 5,000 vertices drawn with an aperture)
// in centre-line mode and in outline mode, and reports MB/s and contours/s for both.
//
// BM_ReadGerberBoardVsGerbv reads the same board in centre-line mode (outline:0) or
// with track outlines (outline:1) and then has
// gerbv (Debian package gerbv, a widely used open Gerber viewer) read it on its
// command line, side by side in one run: `gerbv -x rs274x -o /dev/null board.gbr`,
// less the time gerbv takes for a file with one flash (its start-up). The counter
// gerbv_over_ours is gerbv's reading time divided by ours. The benchmark skips itself
// when gerbv is not installed (apt-get install gerbv). BM_ReadGerber10MBVsGerbv does the
// same with the 10 MB file.
//
// BM_ReadGerberMacroBoardVsGerbv does the same with a board of many aperture macros
// (rounded rectangles, thermals, octagons): the flash outlines of macro apertures.
//
// BM_ReadGerberVsLibgerbv sets our read of the same three boards against libgerbv's
// parser called as a library (gerbv_open_layer_from_filename into a project of
// gerbv_create_project), each read in a forked copy of the benchmark, in thread CPU
// time and in the growth of resident memory over the read; built only where
// pkg-config finds libgerbv (gerbv, libglib2.0-dev, libgtk2.0-dev).
// BM_ReadGerber10MBLoggedVsQuiet reads the 10 MB file with the logger as the program
// ships it (level:1, INFO and above on standard output, sent to a file, and the output
// pane's sink; level:0 the same with the TEST trace on, CORVANE_LOG_LEVEL=0) and then
// with the logger off, in one run; log_over_quiet is their ratio.
//
// BM_MergeApertures20000 reads 20,000 distinct aperture definitions with aperture
// merging on: every definition is looked up among the ones before it.
// BM_MergeCloseApertures20000 does so with definitions that lie within a few
// tolerances of each other (merge:1), against the same file read without merging.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/shell/core/logger.h"
#include "bench/camfiles/gerber_boards.h"
#ifdef CV_HAVE_LIBGERBV
#include "bench/camfiles/gerbv_parser.h"
#endif

extern char** environ;

namespace {

void QuietLog() {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetMinLevel(5);
}

std::filesystem::path WriteTemp(const std::string& name, const std::string& text) {
  // Named per process: other runs of this benchmark on the machine write and remove
  // files of the same name.
  const auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

// What a read produced: its contours and their vertices (outlines and centre lines).
struct TReadResult {
  long contours = -1;  // -1 when the read failed
  size_t vertices = 0;
};

// Plain-form sizes of the contour data (see the top of the file).
constexpr double kVertexBytes = 3 * sizeof(double);
constexpr double kContourBytes = 40;

void CountContours(const DVJobData& job, TReadResult& result) {
  result.contours = 0;
  result.vertices = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      result.contours += layer->m_seqDrill.Length();
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        const Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
        if (drill.IsNull()) continue;
        result.vertices += static_cast<size_t>(drill->m_seqVertex.Length() + drill->m_seqCenterLine.Length());
      }
    }
  }
}

// One value in kB of /proc/self/status ("VmRSS:", "VmHWM:"), 0 when missing.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  }
  return 0;
}

// Returns free heap pages to the system and restarts the resident high-water mark;
// false when the mark cannot be reset (older kernels, restricted /proc).
bool RestartPeak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail();
}

// Reads one file into a job; the reader's result.
int ReadInto(CTestPrjSpec& app, DVJobData& job, const std::filesystem::path& path, int pathOutline, int merge = 0) {
  CGerberFile reader(&app);
  TCamFileRequest request;
  request.strFileName = path.string();
  request.nFileKind = CAMFILE_GERBER;
  request.bPathOutline = pathOutline;
  request.bMergeApertures = merge;
  return reader.Read(job, request);
}

// Reads one file.
TReadResult ReadFile(const std::filesystem::path& path, int pathOutline, int merge = 0) {
  TReadResult result;
  CTestPrjSpec app;
  DVJobData job;
  if (ReadInto(app, job, path, pathOutline, merge)) CountContours(job, result);
  return result;
}

using bench::MakeGerber;

void BM_ReadGerber10MB(benchmark::State& state) {
  QuietLog();
  const int outline = static_cast<int>(state.range(0));
  const std::string text = MakeGerber(10u << 20);
  const auto path = WriteTemp("camfiles_bench_10mb.gbr", text);
  // The peak is taken on a read of its own before the timed ones, which (as before)
  // reuse the heap the reads before them freed.
  const bool restarted = RestartPeak();
  const long startKb = StatusKb("VmRSS:");
  TReadResult last = ReadFile(path, outline);
  long endKb = StatusKb("VmHWM:");
  if (!restarted) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    endKb = usage.ru_maxrss;
  }
  const long peakKb = endKb - startKb;
  for (auto _ : state) {
    last = ReadFile(path, outline);
    if (last.contours < 0) state.SkipWithError("read failed");
  }
  const double dataBytes =
      static_cast<double>(last.vertices) * kVertexBytes + static_cast<double>(last.contours) * kContourBytes;
  const double peakBytes = static_cast<double>(peakKb) * 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["contours"] = static_cast<double>(last.contours);
  state.counters["vertices"] = static_cast<double>(last.vertices);
  state.counters["peak_MB"] = peakBytes / (1 << 20);
  state.counters["contour_data_MB"] = dataBytes / (1 << 20);
  state.counters["peak_over_data"] = dataBytes > 0 ? peakBytes / dataBytes : 0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGerber10MB)->ArgNames({"outline"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a heap block of `bytes` takes from glibc's malloc: an 8-byte size word, rounded
// up to 16, 32 at least.
double ChunkBytes(std::size_t bytes) { return static_cast<double>(std::max<std::size_t>(32, (bytes + 8 + 15) & ~std::size_t{15})); }

// Where the bytes of the 10 MB file's read go, in one untimed read: heap_MB is the heap
// in use after the read less before it (the job kept, the reader gone), split into
// the contour objects, their vertex list blocks, the layers' list nodes (three
// pointers each) and the registry's slots; other_MB is the rest (apertures, layers).
// flash_lists_MB is the part of lists_MB that the flashes hold (their outlines, moved
// to the flash, and their one-point centre lines).
void BM_ReadGerber10MBBytes(benchmark::State& state) {
  QuietLog();
  const int outline = static_cast<int>(state.range(0));
  const auto path = WriteTemp("camfiles_bench_10mb_bytes.gbr", MakeGerber(10u << 20));
  double heap = 0, objects = 0, lists = 0, nodes = 0, slots = 0, flashLists = 0;
  long contours = 0, flashes = 0, vertices = 0, centres = 0, emptyLists = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    CTestPrjSpec app;
    DVJobData job;
    if (!ReadInto(app, job, path, outline)) {
      state.SkipWithError("read failed");
      break;
    }
    heap = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    objects = lists = nodes = slots = flashLists = 0;
    contours = flashes = vertices = centres = emptyLists = 0;
    for (const Handle(DVImage)& image : job.m_seqImages) {
      for (const Handle(DVLayer)& layer : image->m_seqLayers) {
        for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
          ++contours;
          nodes += ChunkBytes(3 * sizeof(void*));
          slots += sizeof(void*);
          const Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
          if (drill.IsNull()) continue;
          objects += ChunkBytes(sizeof(DVDrill));
          flashes += drill->m_bFlash;
          for (const DVVertexList* list : {&drill->m_seqVertex, &drill->m_seqCenterLine}) {
            vertices += list->Length();
            centres += list->CentreCount();
            if (list->StorageBytes() == 0) {
              ++emptyLists;
            } else {
              lists += ChunkBytes(list->StorageBytes());
              if (drill->m_bFlash) flashLists += ChunkBytes(list->StorageBytes());
            }
          }
        }
      }
    }
  }
  constexpr double kMB = 1 << 20;
  state.counters["contours"] = static_cast<double>(contours);
  state.counters["flashes"] = static_cast<double>(flashes);
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["centres"] = static_cast<double>(centres);
  state.counters["lists_without_block"] = static_cast<double>(emptyLists);
  state.counters["object_bytes"] = static_cast<double>(sizeof(DVDrill));
  state.counters["heap_MB"] = heap / kMB;
  state.counters["objects_MB"] = objects / kMB;
  state.counters["lists_MB"] = lists / kMB;
  state.counters["nodes_MB"] = nodes / kMB;
  state.counters["slots_MB"] = slots / kMB;
  state.counters["flash_lists_MB"] = flashLists / kMB;
  state.counters["other_MB"] = (heap - objects - lists - nodes - slots) / kMB;
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGerber10MBBytes)->ArgNames({"outline"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Coordinates in micrometres for the 4.6 format of the board.
long Um(double mm) { return std::lround(mm * 1e6); }

// A board as PCB tools write it: a round track aperture and a thinner one, pads of
// four kinds, tracks of one to four segments (every tenth with an arc), and copper
// regions whose wavy boundaries are drawn with the track aperture selected, so their
// outlines in outline mode cross themselves at every inner wave.
std::string MakeBoard() {
  std::string text =
      "G04 generated board*\n%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n"
      "%AMROUNDPAD*1,1,$1,0,0*21,1,$1,$2,0,0,0*%\n"
      "%ADD10C,0.200000*%\n%ADD11C,0.150000*%\n%ADD12R,1.000000X0.600000*%\n"
      "%ADD13ROUNDPAD,0.8X0.5*%\n%ADD14O,1.200000X0.800000*%\n%ADD15C,1.000000*%\n";
  text.reserve(3u << 20);
  char line[256];
  // Tracks on a 200 x 150 grid of 1.3 mm cells.
  for (int t = 0; t < 30000; ++t) {
    const double x = (t % 200) * 1.3;
    const double y = (t / 200) * 1.3;
    const int aperture = t % 3 == 0 ? 11 : 10;
    std::snprintf(line, sizeof line, "D%d*\nX%ldY%ldD02*\n", aperture, Um(x), Um(y));
    text += line;
    const int segments = 1 + t % 4;
    double cx = x, cy = y;
    for (int s = 0; s < segments; ++s) {
      if (t % 10 == 0 && s == 0) {
        // A quarter arc about (x, y + 0.5).
        std::snprintf(line, sizeof line, "G03X%ldY%ldI0J%ldD01*\nG01*\n", Um(cx + 0.5), Um(cy + 0.5), Um(0.5));
        cx += 0.5;
        cy += 0.5;
      } else if (s % 2 == 0) {
        cx += 0.3;
        std::snprintf(line, sizeof line, "X%ldD01*\n", Um(cx));
      } else {
        cx += 0.2;
        cy += 0.2;
        std::snprintf(line, sizeof line, "X%ldY%ldD01*\n", Um(cx), Um(cy));
      }
      text += line;
    }
  }
  // Pads beside the tracks, 200 columns of 2.6 mm.
  for (int p = 0; p < 5000; ++p) {
    const double x = (p % 100) * 2.6 + 0.9;
    const double y = (p / 100) * 2.6 + 0.9;
    std::snprintf(line, sizeof line, "D%d*\nX%ldY%ldD03*\n", 12 + p % 4, Um(x), Um(y));
    text += line;
  }
  // Ten regions of 5,000 vertices: circles of radius 10 with 200 small waves.
  for (int g = 0; g < 10; ++g) {
    const double ox = 30 + g * 25.0;
    const double oy = 250;
    text += "D10*\nG36*\n";
    constexpr int kVertices = 5000;
    for (int k = 0; k <= kVertices; ++k) {
      const double a = 2 * M_PI * (k % kVertices) / kVertices;
      const double r = 10 + 0.05 * std::sin(200 * a);
      std::snprintf(line, sizeof line, "X%ldY%ldD0%d*\n", Um(ox + r * std::cos(a)), Um(oy + r * std::sin(a)),
                    k == 0 ? 2 : 1);
      text += line;
    }
    text += "G37*\n";
  }
  text += "M02*\n";
  return text;
}

const std::string& Board() {
  static const std::string board = MakeBoard();
  return board;
}

void BM_ReadGerberBoard(benchmark::State& state) {
  QuietLog();
  const int outline = static_cast<int>(state.range(0));
  const auto path = WriteTemp("camfiles_bench_board.gbr", Board());
  long contours = 0;
  for (auto _ : state) {
    contours = ReadFile(path, outline).contours;
    if (contours < 0) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Board().size()));
  state.counters["contours"] = static_cast<double>(contours);
  state.counters["contours_per_s"] =
      benchmark::Counter(static_cast<double>(contours) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGerberBoard)->ArgNames({"outline"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs gerbv on one file without a shell; the wall time in seconds, or -1 when it
// could not be started or failed.
double RunGerbv(const std::filesystem::path& file) {
  std::vector<std::string> args = {"gerbv", "-x", "rs274x", "-o", "/dev/null", file.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "gerbv", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our read of `text` against gerbv's, both in wall time (see the top of the file); the
// contours as centre lines or outlines as `outline` says, or as the first argument does.
void ReadAgainstGerbv(benchmark::State& state, const std::string& text, const char* fileName, int outline = -1) {
  QuietLog();
  if (outline < 0) outline = static_cast<int>(state.range(0));
  const auto path = WriteTemp(fileName, text);
  const auto empty = WriteTemp("camfiles_bench_one_flash.gbr",
                               "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nM02*\n");
  if (RunGerbv(empty) < 0) {
    state.SkipWithError("gerbv is not installed (apt-get install gerbv)");
    return;
  }
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (ReadFile(path, outline).contours < 0) state.SkipWithError("read failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    const double startUp = RunGerbv(empty);
    const double whole = RunGerbv(path);
    if (startUp < 0 || whole < 0) state.SkipWithError("gerbv failed");
    peer += std::max(whole - startUp, 0.0);
  }
  state.counters["gerbv_ms"] = peer * 1000 / static_cast<double>(state.iterations());
  state.counters["gerbv_over_ours"] = ours > 0 ? peer / ours : 0;
  state.counters["ours/gerbv"] = peer > 0 ? ours / peer : 0;
  std::filesystem::remove(path);
  std::filesystem::remove(empty);
}

void BM_ReadGerberBoardVsGerbv(benchmark::State& state) {
  ReadAgainstGerbv(state, Board(), "camfiles_bench_board_peer.gbr");
}
BENCHMARK(BM_ReadGerberBoardVsGerbv)
    ->ArgNames({"outline"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_ReadGerber10MBVsGerbv(benchmark::State& state) {
  static const std::string text = MakeGerber(10u << 20);
  ReadAgainstGerbv(state, text, "camfiles_bench_10mb_peer.gbr");
}
BENCHMARK(BM_ReadGerber10MBVsGerbv)
    ->ArgNames({"outline"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Flashes each after a move elsewhere, as pick-and-place and paste layers are written:
// every move leaves a contour of one point, which the read drops again at its end.
// Dropping them one at a time from the layer's list cost the square of their number.
std::string MakeMovesAndFlashes(int flashes) {
  std::string text = "G04 generated moves and flashes*\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.500000*%\nD10*\n";
  text.reserve(static_cast<std::size_t>(flashes) * 48 + 64);
  char line[128];
  for (int f = 0; f < flashes; ++f) {
    const double x = (f % 400) * 1.5, y = (f / 400) * 1.5;
    std::snprintf(line, sizeof line, "X%ldY%ldD02*\nX%ldY%ldD03*\n", Um(x + 0.7), Um(y + 0.7), Um(x), Um(y));
    text += line;
  }
  text += "M02*\n";
  return text;
}

void BM_ReadGerberMovesAndFlashesVsGerbv(benchmark::State& state) {
  ReadAgainstGerbv(state, MakeMovesAndFlashes(static_cast<int>(state.range(0))), "camfiles_bench_moves_peer.gbr",
                   0);
}
BENCHMARK(BM_ReadGerberMovesAndFlashesVsGerbv)
    ->ArgNames({"flashes"})
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// A macro-heavy board as KiCad writes one: a pad of its own RoundRect aperture for
// every size and turn of a footprint (2,000 definitions, the body an outline, the
// corners circles with their rotation modifier and the sides vector lines), 300
// thermal reliefs, 200 octagons, and 20,000 flashes of them between 3,000 tracks.
std::string MakeMacroBoard() {
  std::string text =
      "G04 generated macro board*\n%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n"
      "%AMRoundRect*\n0 Rectangle with rounded corners*\n"
      "4,1,4,$2,$3,$4,$5,$6,$7,$8,$9,$2,$3,0*\n"
      "1,1,$1+$1,$2,$3,0*\n1,1,$1+$1,$4,$5,0*\n1,1,$1+$1,$6,$7,0*\n1,1,$1+$1,$8,$9,0*\n"
      "20,1,$1+$1,$2,$3,$4,$5,0*\n20,1,$1+$1,$4,$5,$6,$7,0*\n20,1,$1+$1,$6,$7,$8,$9,0*\n20,1,$1+$1,$8,$9,$2,$3,0*%\n"
      "%AMThermal*7,0,0,$1,$2,$3,$4*%\n"
      "%AMOC8*5,1,8,0,0,1.08239X$1,22.5*%\n"
      "%ADD10C,0.200000*%\n";
  text.reserve(2u << 20);
  char line[512];
  int d = 11;
  std::vector<int> pads;
  for (int k = 0; k < 2000; ++k, ++d) {
    const double w = 0.6 + (k % 40) * 0.02, h = 0.4 + (k / 40 % 25) * 0.03;
    const double r = 0.25 * std::min(w, h);
    const double a = (k % 7) * 15.0 * M_PI / 180;
    double cx[4], cy[4];
    const double hx[4] = {-1, 1, 1, -1}, hy[4] = {-1, -1, 1, 1};
    for (int c = 0; c < 4; ++c) {
      const double x = hx[c] * (w / 2 - r), y = hy[c] * (h / 2 - r);
      cx[c] = x * std::cos(a) - y * std::sin(a);
      cy[c] = x * std::sin(a) + y * std::cos(a);
    }
    std::snprintf(line, sizeof line,
                  "%%ADD%dRoundRect,%.6fX%.6fX%.6fX%.6fX%.6fX%.6fX%.6fX%.6fX%.6fX0*%%\n", d, r, cx[0], cy[0], cx[1],
                  cy[1], cx[2], cy[2], cx[3], cy[3]);
    text += line;
    pads.push_back(d);
  }
  for (int k = 0; k < 300; ++k, ++d) {
    std::snprintf(line, sizeof line, "%%ADD%dThermal,%.4fX%.4fX0.2X%d*%%\n", d, 1.2 + k * 0.002, 0.8 + k * 0.001,
                  k % 2 ? 45 : 0);
    text += line;
    pads.push_back(d);
  }
  for (int k = 0; k < 200; ++k, ++d) {
    std::snprintf(line, sizeof line, "%%ADD%dOC8,%.4f*%%\n", d, 0.8 + k * 0.003);
    text += line;
    pads.push_back(d);
  }
  for (int f = 0; f < 20000; ++f) {
    std::snprintf(line, sizeof line, "D%d*\nX%ldY%ldD03*\n", pads[static_cast<size_t>(f * 7919) % pads.size()],
                  Um((f % 200) * 2.0), Um((f / 200) * 2.0));
    text += line;
  }
  text += "D10*\n";
  for (int t = 0; t < 3000; ++t) {
    const double x = (t % 100) * 4.0 + 1.0, y = (t / 100) * 6.0 + 1.0;
    std::snprintf(line, sizeof line, "X%ldY%ldD02*\nX%ldY%ldD01*\nX%ldY%ldD01*\n", Um(x), Um(y), Um(x + 2), Um(y),
                  Um(x + 2.5), Um(y + 0.5));
    text += line;
  }
  text += "M02*\n";
  return text;
}

const std::string& MacroBoard() {
  static const std::string board = MakeMacroBoard();
  return board;
}

void BM_ReadGerberMacroBoardVsGerbv(benchmark::State& state) {
  ReadAgainstGerbv(state, MacroBoard(), "camfiles_bench_macro_peer.gbr");
}
BENCHMARK(BM_ReadGerberMacroBoardVsGerbv)
    ->ArgNames({"outline"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

#ifdef CV_HAVE_LIBGERBV
// Thread CPU seconds of this thread.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Two reads of one file in a forked copy of this process: what the reads found, how
// far resident memory rose over the first, and the thread CPU seconds of the first
// (cold: every heap page is new) and of the second (warm: it reuses the heap the
// first gave back).
struct TForkedRead {
  long items = -1;  // contours or nets; -1 when a read failed
  double coldSeconds = 0;
  double warmSeconds = 0;
  double peakBytes = 0;
};

// Runs `read` (which returns its item count and sets its own time) twice in a child
// forked from this process, so that each parser has a heap of its own: run one after
// the other in one heap, the many small blocks libgerbv leaves behind lay fragments in
// malloc's bins that cost our next outline read half its time in the bin search. The
// child runs no program of its own: no start-up, no output file.
template <class F>
TForkedRead ReadForked(F read) {
  TForkedRead result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    const bool restarted = RestartPeak();
    const long startKb = StatusKb("VmRSS:");
    TForkedRead child;
    child.items = read(child.coldSeconds);
    long endKb = StatusKb("VmHWM:");
    if (!restarted) {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      endKb = usage.ru_maxrss;
    }
    child.peakBytes = static_cast<double>(endKb - startKb) * 1024.0;
    if (read(child.warmSeconds) != child.items) child.items = -1;
    const bool written = ::write(fds[1], &child, sizeof child) == static_cast<ssize_t>(sizeof child);
    _exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  if (pid > 0 && ::read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = {};
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return result;
}

// Our read of a board against libgerbv's parser of the same file, each in a forked
// copy of this process (see ReadForked): thread CPU time of the read alone on both
// sides (time_ours/gerbv of the warm reads, cold_ours/gerbv of the first ones) and the
// growth of resident memory over the first. libgerbv keeps every draw as a net
// of its centre line with the aperture, so it is the reference of both our modes.
// board: 0 the 10 MB file, 1 the CAD-style board, 2 the macro board.
void BM_ReadGerberVsLibgerbv(benchmark::State& state) {
  QuietLog();
  const int board = static_cast<int>(state.range(0));
  const int outline = static_cast<int>(state.range(1));
  static const std::string tenMB = MakeGerber(10u << 20);
  const std::string& text = board == 0 ? tenMB : board == 1 ? Board() : MacroBoard();
  // WriteTemp names it for this process: runs of other builds on the machine must not share it.
  const auto path = WriteTemp("camfiles_bench_libgerbv.gbr", text);
  auto ours = [&](double& seconds) -> long {
    CTestPrjSpec app;
    DVJobData job;
    const double start = ThreadSeconds();
    if (!ReadInto(app, job, path, outline)) return -1;
    seconds = ThreadSeconds() - start;
    TReadResult counted;
    CountContours(job, counted);
    return counted.contours;
  };
  auto peer = [&](double& seconds) -> long { return bench::GerbvRead(path.c_str(), seconds).nets; };
  TForkedRead lastOurs, lastPeer;
  double oursTime = 0, peerTime = 0, oursCold = 0, peerCold = 0, oursPeak = 0, peerPeak = 0;
  for (auto _ : state) {
    lastOurs = ReadForked(ours);
    lastPeer = ReadForked(peer);
    if (lastOurs.items < 0 || lastPeer.items < 0) {
      state.SkipWithError(lastOurs.items < 0 ? "our read failed" : "libgerbv did not parse the file");
      break;
    }
    state.SetIterationTime(lastOurs.warmSeconds);
    oursTime += lastOurs.warmSeconds;
    peerTime += lastPeer.warmSeconds;
    oursCold += lastOurs.coldSeconds;
    peerCold += lastPeer.coldSeconds;
    oursPeak += lastOurs.peakBytes;
    peerPeak += lastPeer.peakBytes;
  }
  const double n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["contours"] = static_cast<double>(lastOurs.items);
  state.counters["gerbv_nets"] = static_cast<double>(lastPeer.items);
  state.counters["ours_ms"] = oursTime * 1000 / n;
  state.counters["gerbv_ms"] = peerTime * 1000 / n;
  state.counters["time_ours/gerbv"] = peerTime > 0 ? oursTime / peerTime : 0;
  state.counters["cold_ours/gerbv"] = peerCold > 0 ? oursCold / peerCold : 0;
  state.counters["ours_peak_MB"] = oursPeak / n / (1 << 20);
  state.counters["gerbv_peak_MB"] = peerPeak / n / (1 << 20);
  state.counters["peak_ours/gerbv"] = peerPeak > 0 ? oursPeak / peerPeak : 0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGerberVsLibgerbv)
    ->ArgNames({"board", "outline"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
#endif

// Distinct apertures of three kinds, none equal to another within the merge tolerance.
std::string MakeApertures(int count) {
  std::string text = "%FSLAX46Y46*%\n%MOMM*%\n";
  char line[128];
  for (int k = 0; k < count; ++k) {
    const double v = 0.1 + k * 1e-4;
    switch (k % 3) {
      case 0: std::snprintf(line, sizeof line, "%%ADD%dC,%.4f*%%\n", 10 + k, v); break;
      case 1: std::snprintf(line, sizeof line, "%%ADD%dR,%.4fX0.3*%%\n", 10 + k, v); break;
      default: std::snprintf(line, sizeof line, "%%ADD%dO,0.5X%.4f*%%\n", 10 + k, v); break;
    }
    text += line;
  }
  text += "D10*\nX0Y0D03*\nM02*\n";
  return text;
}

void BM_MergeApertures20000(benchmark::State& state) {
  QuietLog();
  const std::string text = MakeApertures(20000);
  const auto path = WriteTemp("camfiles_bench_apertures.gbr", text);
  for (auto _ : state) {
    if (ReadFile(path, 0, 1).contours < 0) state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations() * 20000);
  std::filesystem::remove(path);
}
BENCHMARK(BM_MergeApertures20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20,000 apertures that no other equals although they lie close: round ones 2 nm
// apart, and macro ones whose seven modifiers all lie just above a multiple of
// 1/1024 * 1.0123 mm (where an index of coarse cells would have to try neighbours).
// The reference reads the same file with merging off.
std::string MakeCloseApertures(int count, bool border) {
  std::string text = "%FSLAX46Y46*%\n%MOMM*%\n";
  if (border) text += "%AMSEVEN*1,1,$1,$2,$3*1,1,$4,$5,$6*1,1,$7,0,0*%\n";
  const double cell = 1.0 / 1024 * 1.0123;
  char line[256];
  for (int k = 0; k < count; ++k) {
    if (border) {
      std::snprintf(line, sizeof line, "%%ADD%dSEVEN,.0009889X.0009889X.0009889X.0009889X.0009889X.0009889X%.7f*%%\n",
                    10 + k, (k + 1) * cell + 3e-7);
    } else {
      std::snprintf(line, sizeof line, "%%ADD%dC,%.6f*%%\n", 10 + k, 0.5 + k * 0.000002);
    }
    text += line;
  }
  text += "D10*\nX0Y0D03*\nM02*\n";
  return text;
}

void BM_MergeCloseApertures20000(benchmark::State& state) {
  QuietLog();
  const bool border = state.range(0) != 0;
  const int merge = static_cast<int>(state.range(1));
  const auto path = WriteTemp("camfiles_bench_close_apertures.gbr", MakeCloseApertures(20000, border));
  for (auto _ : state) {
    if (ReadFile(path, 0, merge).contours < 0) state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations() * 20000);
  std::filesystem::remove(path);
}
BENCHMARK(BM_MergeCloseApertures20000)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"border", "merge"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// With CAM_BENCH_RESULTS=<file> set, one more benchmark reads the 10 MB file both ways
// and writes what it holds to that file: per layer the contours and vertices, the
// bounds, and a hash of every vertex, so that a change of the contour code can be
// checked to read the same contours.
struct TDigest {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
  }
  void Add(double v) { Add(&v, sizeof v); }
  void Add(int v) { Add(&v, sizeof v); }
};

void AddList(TDigest& digest, TBoundRect& bounds, const DVVertexList& list) {
  digest.Add(list.Length());
  for (int i = 1; i <= list.Length(); ++i) {
    const TPoint2d& p = VertexPoint(list, i);
    const TArcData& a = VertexArc(list, i);
    bounds.Widen(p.x, p.y);
    digest.Add(p.x);
    digest.Add(p.y);
    digest.Add(a.nSense);
    if (a.nSense != SENSE_LINE) {
      digest.Add(a.fCx);
      digest.Add(a.fCy);
    }
  }
}

void BM_WriteReadResults(benchmark::State& state) {
  QuietLog();
  FILE* out = std::fopen(std::getenv("CAM_BENCH_RESULTS"), "w");
  if (!out) {
    state.SkipWithError("cannot write the results file");
    return;
  }
  // The 10 MB file first (its lines as they always were), then the CAD-style board and
  // the macro board, whose flash outlines the 10 MB file hardly has.
  const std::filesystem::path paths[] = {WriteTemp("camfiles_bench_10mb_results.gbr", MakeGerber(10u << 20)),
                                         WriteTemp("camfiles_bench_cad_results.gbr", Board()),
                                         WriteTemp("camfiles_bench_macro_results.gbr", MacroBoard())};
  for (auto _ : state) {
    for (int file = 0; file < 3; ++file) {
      const auto& path = paths[file];
      if (file > 0) std::fprintf(out, "board %d\n", file);
      for (int outline = 0; outline <= 1; ++outline) {
        CTestPrjSpec app;
        DVJobData job;
        const int read = ReadInto(app, job, path, outline);
        std::fprintf(out, "outline %d read %d\n", outline, read);
        int layerIndex = 0;
        for (const Handle(DVImage)& image : job.m_seqImages) {
          for (const Handle(DVLayer)& layer : image->m_seqLayers) {
            TDigest digest;
            TBoundRect bounds;
            long vertices = 0;
            for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
              const Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
              if (drill.IsNull()) continue;
              digest.Add(drill->m_nDCode);
              digest.Add(drill->m_bFlash);
              digest.Add(drill->m_nPolarity);
              AddList(digest, bounds, drill->m_seqVertex);
              AddList(digest, bounds, drill->m_seqCenterLine);
              vertices += drill->m_seqVertex.Length() + drill->m_seqCenterLine.Length();
            }
            std::fprintf(out, " layer %d contours %d vertices %ld bounds %.9f %.9f %.9f %.9f hash %016llx\n",
                         ++layerIndex, layer->m_seqDrill.Length(), vertices, bounds.fMinX, bounds.fMinY,
                         bounds.fMaxX, bounds.fMaxY, static_cast<unsigned long long>(digest.hash));
          }
        }
      }
    }
  }
  std::fclose(out);
  for (const auto& path : paths) std::filesystem::remove(path);
}

const bool kReadResultsRegistered =
    std::getenv("CAM_BENCH_RESULTS") != nullptr &&
    benchmark::RegisterBenchmark("BM_WriteReadResults", BM_WriteReadResults)->Iterations(1) != nullptr;

}  // namespace

namespace {

// The output pane's filter as the running program's sink applies it: level 0 and INFO
// headers dropped, the rest queued.
class CPaneLikeSink : public ICustomOutputDest {
 public:
  void output(const std::string& text, int level) override {
    if (level <= 0 || text.find("INFO") != std::string::npos || text.find("CArc::CArc") != std::string::npos) return;
    queued.push_back(text);
  }
  bool TakesLevel(int level) const override { return level >= 1; }
  std::vector<std::string> queued;
};

// Runs `read` with standard output sent to a temporary file, as when the program's
// output goes to a file or a pipe; the thread CPU seconds it took.
template <class F>
double WithStdoutToFile(F read) {
  std::fflush(stdout);
  const auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_camfiles_bench_stdout.txt");
  const int saved = dup(1);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 1);
  ::close(file);
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  read();
  std::fflush(stdout);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  dup2(saved, 1);
  ::close(saved);
  std::filesystem::remove(path);
  return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
}

// The 10 MB read with the logger at a given lowest level (1 as shipped; standard output
// and the output pane's sink) against the same read with the logger off, in one run:
// log_over_quiet - 1 is what logging costs (goal: under 10%).
void BM_ReadGerber10MBLoggedVsQuiet(benchmark::State& state) {
  const std::string text = MakeGerber(10u << 20);
  const auto path = WriteTemp("camfiles_bench_10mb_logged.gbr", text);
  const int outline = static_cast<int>(state.range(0));
  const int minLevel = static_cast<int>(state.range(1));
  CPaneLikeSink sink;
  double logged = 0, quiet = 0;
  auto readLogged = [&] {
    CLogger* log = CLogger::GetInstance();
    log->SetMinLevel(minLevel);
    log->SetOutputFlags(CLogger::OUT_STDOUT);
    log->SetSink(&sink);
    const double seconds = WithStdoutToFile([&] {
      if (ReadFile(path, outline).contours < 0) state.SkipWithError("read failed");
    });
    log->SetSink(nullptr);
    QuietLog();
    return seconds;
  };
  auto readQuiet = [&] {
    QuietLog();
    return WithStdoutToFile([&] {
      if (ReadFile(path, outline).contours < 0) state.SkipWithError("read failed");
    });
  };
  // One read of each before, and then in the order logged, quiet, quiet, logged: a read
  // after another reuses the heap that one gave back, so neither side always comes first.
  readQuiet();
  for (auto _ : state) {
    double l = readLogged();
    double q = readQuiet();
    q += readQuiet();
    l += readLogged();
    state.SetIterationTime(l / 2);
    logged += l / 2;
    quiet += q / 2;
  }
  QuietLog();
  const double n = static_cast<double>(state.iterations());
  state.counters["logged_s"] = logged / n;
  state.counters["quiet_s"] = quiet / n;
  state.counters["log_over_quiet"] = quiet > 0 ? logged / quiet : 0;
  state.counters["pane_lines"] = static_cast<double>(sink.queued.size()) / (2 * n);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGerber10MBLoggedVsQuiet)
    ->ArgNames({"outline", "level"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
