// DXF block insertions: a block of 2,000 separate circles inserted 10 times, and a
// block of 130 circles inserted 130 times through a nested block, against the same
// circles written outside any block (the reference: no union at all); and a row of
// 3,200 overlapping circles in one block, which unite into one outline.
#include <benchmark/benchmark.h>

#include <string>

#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/shell/core/logger.h"

namespace {

void Pair(std::string& text, int code, const std::string& value) {
  text += std::to_string(code);
  text += '\n';
  text += value;
  text += '\n';
}

void Circle(std::string& text, double x, double y, double r) {
  Pair(text, 0, "CIRCLE");
  Pair(text, 8, "0");
  Pair(text, 10, std::to_string(x));
  Pair(text, 20, std::to_string(y));
  Pair(text, 40, std::to_string(r));
}

void Insert(std::string& text, const std::string& block, double x, double y) {
  Pair(text, 0, "INSERT");
  Pair(text, 8, "0");
  Pair(text, 2, block);
  Pair(text, 10, std::to_string(x));
  Pair(text, 20, std::to_string(y));
}

void BeginBlock(std::string& text, const std::string& name) {
  Pair(text, 0, "BLOCK");
  Pair(text, 2, name);
  Pair(text, 8, "0");
  Pair(text, 10, "0");
  Pair(text, 20, "0");
  Pair(text, 70, "0");
}

// Circles of radius 0.4 on a square grid of pitch 1: none touches another.
void CircleGrid(std::string& text, int count, double ox, double oy) {
  const int columns = 50;
  for (int k = 0; k < count; ++k) Circle(text, ox + (k % columns), oy + (k / columns), 0.4);
}

std::string InBlock(int circles, int inserts) {
  std::string text;
  Pair(text, 0, "SECTION");
  Pair(text, 2, "BLOCKS");
  BeginBlock(text, "PADS");
  CircleGrid(text, circles, 0, 0);
  Pair(text, 0, "ENDBLK");
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "SECTION");
  Pair(text, 2, "ENTITIES");
  for (int k = 0; k < inserts; ++k) Insert(text, "PADS", k * 60.0, 0);
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "EOF");
  return text;
}

std::string Nested(int circles, int inserts) {
  std::string text;
  Pair(text, 0, "SECTION");
  Pair(text, 2, "BLOCKS");
  BeginBlock(text, "PADS");
  CircleGrid(text, circles, 0, 0);
  Pair(text, 0, "ENDBLK");
  BeginBlock(text, "PANEL");
  for (int k = 0; k < inserts; ++k) Insert(text, "PADS", (k % 13) * 60.0, (k / 13) * 10.0);
  Pair(text, 0, "ENDBLK");
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "SECTION");
  Pair(text, 2, "ENTITIES");
  Insert(text, "PANEL", 0, 0);
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "EOF");
  return text;
}

std::string Outside(int circles, int copies) {
  std::string text;
  Pair(text, 0, "SECTION");
  Pair(text, 2, "ENTITIES");
  for (int k = 0; k < copies; ++k) CircleGrid(text, circles, k * 60.0, 0);
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "EOF");
  return text;
}

void Read(benchmark::State& state, std::string text) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetMinLevel(5);
  long contours = 0;
  for (auto _ : state) {
    CTestPrjSpec app;
    DVJobData job;
    CCAMDxfReader reader(&app);
    TCamFileRequest request;
    request.strFileName = "bench.dxf";
    request.nFileKind = CAMFILE_DXF;
    request.bArchive = 1;
    request.pArchive = &text;
    if (!reader.Read(job, request)) state.SkipWithError("read failed");
    contours = 0;
    for (const Handle(DVImage)& image : job.m_seqImages)
      for (const Handle(DVLayer)& layer : image->m_seqLayers) contours += layer->m_seqDrill.Length();
  }
  state.counters["contours"] = static_cast<double>(contours);
}

void BM_DxfBlockOf2000CirclesInserted10Times(benchmark::State& state) { Read(state, InBlock(2000, 10)); }
BENCHMARK(BM_DxfBlockOf2000CirclesInserted10Times)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfBlockOf130CirclesNested130Times(benchmark::State& state) { Read(state, Nested(130, 130)); }
BENCHMARK(BM_DxfBlockOf130CirclesNested130Times)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Dxf20000CirclesOutsideBlocks(benchmark::State& state) { Read(state, Outside(2000, 10)); }
BENCHMARK(BM_Dxf20000CirclesOutsideBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// 3,200 circles of radius 1 in a row 0.5 apart, each overlapping the next three: in
// one block inserted once they unite into one outline; the reference is the same
// circles outside any block, read without a union.
std::string OverlappingRow(int circles, bool inBlock) {
  std::string text;
  Pair(text, 0, "SECTION");
  Pair(text, 2, "BLOCKS");
  if (inBlock) BeginBlock(text, "ROW");
  std::string row;
  for (int k = 0; k < circles; ++k) Circle(row, k * 0.5, 0, 1);
  if (inBlock) {
    text += row;
    Pair(text, 0, "ENDBLK");
  }
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "SECTION");
  Pair(text, 2, "ENTITIES");
  if (inBlock) {
    Insert(text, "ROW", 0, 0);
  } else {
    text += row;
  }
  Pair(text, 0, "ENDSEC");
  Pair(text, 0, "EOF");
  return text;
}

void BM_DxfOverlappingRow3200(benchmark::State& state) { Read(state, OverlappingRow(3200, state.range(0) != 0)); }
BENCHMARK(BM_DxfOverlappingRow3200)->ArgName("block")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
