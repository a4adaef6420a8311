// Reads a generated Gerber file of about 10 MB (tracks, arcs, flashes of circle,
// rectangle and macro apertures) from disk into the job data; reports the time per
// read and the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/shell/core/logger.h"

namespace {

std::string MakeGerber(size_t targetBytes) {
  std::string text =
      "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n"
      "%AMROUNDPAD*1,1,$1,0,0*21,1,$1,$2,0,0,0*%\n"
      "%ADD10C,0.200000*%\n%ADD11R,1.000000X0.600000*%\n%ADD12ROUNDPAD,0.8X0.5*%\n%ADD13C,0.8*%\n";
  char line[512];
  long i = 0;
  while (text.size() < targetBytes) {
    const long x = (i % 500) * 400000;
    const long y = (i / 500) * 400000;
    std::snprintf(line, sizeof line,
                  "D10*\nX%ldY%ldD02*\nX%ldY%ldD01*\nG02X%ldY%ldI100000J0D01*\nG01*\n"
                  "D11*\nX%ldY%ldD03*\nD12*\nX%ldY%ldD03*\nD13*\nX%ldY%ldD03*\n",
                  x, y, x + 300000, y, x + 300000, y, x, y + 200000, x + 100000, y + 300000, x + 200000,
                  y + 300000);
    text += line;
    ++i;
  }
  text += "M02*\n";
  return text;
}

void BM_ReadGerber10MB(benchmark::State& state) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetMinLevel(5);
  const auto path = std::filesystem::temp_directory_path() / "camfiles_bench_10mb.gbr";
  const std::string text = MakeGerber(10u << 20);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  size_t contours = 0;
  for (auto _ : state) {
    CTestPrjSpec app;
    DVJobData job;
    CGerberFile reader(&app);
    TCamFileRequest request;
    request.strFileName = path.string();
    request.nFileKind = CAMFILE_GERBER;
    if (!reader.Read(job, request)) state.SkipWithError("read failed");
    contours = 0;
    for (const Handle(DVImage)& image : job.m_seqImages)
      for (const Handle(DVLayer)& layer : image->m_seqLayers) contours += static_cast<size_t>(layer->m_seqDrill.Length());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["contours"] = static_cast<double>(contours);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGerber10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
