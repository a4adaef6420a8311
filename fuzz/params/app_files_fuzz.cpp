// The operator program's small files from outside: the first byte modulo 4 picks the
// reel line's file queue, the correction-table generator's input, the spiral
// parameter table or the automated line's exchange file; the rest is the file (see scripts/fuzz). What reads is used as the program uses it, and a file the program
// writes back must read back the same, so a value that cannot survive a save shows up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/editing/spiral_para_table.h"
#include "app/executor/compensation_tables.h"
#include "app/lines/reel_queue.h"
#include "app/process/line_exchange_file.h"
#include "app/settings/correction_tool.h"
#include "app/settings/scanner_calibration.h"
#include "app/shell/core/logger.h"
#include "fuzz/fuzz_files.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ReelQueue(const std::string& bytes) {
  CReelQueue queue;
  std::string error;
  if (!CReelQueue::Parse(bytes, &queue.rows, &error)) return;
  // A queue read is saved again after every change: what it saves must read back.
  const std::string saved = CReelQueue::Serialize(queue.rows);
  std::vector<TReelQueueRow> again;
  if (!CReelQueue::Parse(saved, &again, &error)) Fail("a reel queue read does not read back after its save");
  if (again.size() != queue.rows.size() || CReelQueue::Serialize(again) != saved)
    Fail("a reel queue read changes with each save");
  queue.TotalArea();
  for (const TReelQueueRow& row : queue.rows) {
    CReelQueue::LengthAlong(row.size);
    std::string along, across;
    CReelQueue::SplitSize(row.size, &along, &across);
    CReelQueue::Kind(row.path);
  }
  if (!queue.rows.empty()) {
    queue.SetCount(0, queue.rows[0].remaining, 2);
    queue.MoveDown(0);
    queue.MoveTop(static_cast<int>(queue.rows.size()) - 1);
  }
  queue.TurnSizes(5, 5, 250);
  queue.EraseFinished();
}

void CorrectionInput(const std::string& bytes) {
  settings::TToolInput input;
  std::string error;
  if (!settings::ParseToolInput(bytes, input, &error)) return;
  // As the generator does with an input table that is not ours: from the ideal field.
  TScanner2DCompGrid current;
  TScanner2DCompGrid result;
  const double region = input.pitch * (input.n - 1);
  BuildOwnCorrectionTable(current, input.points, input.n, input.pitch, region, input.caliFactor, result);
  SummarizeOffsets(input.points, 0);
}

void SpiralTable(const std::string& bytes) {
  const std::filesystem::path& folder = fuzz_files::ScratchFolder();
  if (folder.empty()) return;
  CSpiralParaTable table(folder);
  WriteFile(table.FilePath(), bytes);
  table.Load();
  // The program saves what it loaded when the operator closes the dialog.
  if (!table.Save()) return;
  const std::string saved = ReadFile(table.FilePath());
  CSpiralParaTable again(folder);
  if (!again.Load()) Fail("a spiral table read does not read back after its save");
  if (!again.Save()) return;
  if (ReadFile(again.FilePath()) != saved) Fail("a spiral table read changes with each save");
}

// The automated line's exchange file names the next job: whatever it holds, a job is
// only ever taken from inside the job folder, and the file is used up.
void ExchangeFile(const std::string& bytes) {
  const std::filesystem::path& folder = fuzz_files::ScratchFolder();
  if (folder.empty()) return;
  const std::filesystem::path jobs = folder / "jobs";
  const std::filesystem::path exchange = folder / "exchange.txt";
  std::error_code ec;
  std::filesystem::create_directories(jobs, ec);
  WriteFile(jobs / "board.cvn", "job");
  WriteFile(folder / "outside.cvn", "not a job of the folder");
  WriteFile(exchange, bytes);
  std::filesystem::path job;
  const EExchangeResult result = ReadExchangeFile(exchange, jobs, &job);
  if (std::filesystem::exists(exchange, ec)) Fail("an exchange file read is left to be read again");
  if (result != kExchangeOpened) return;
  if (job.parent_path() != jobs || !std::filesystem::is_regular_file(job, ec))
    Fail("an exchange file names a job outside the job folder");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % 4;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (reader) {
    case 0: ReelQueue(bytes); break;
    case 1: CorrectionInput(bytes); break;
    case 2: SpiralTable(bytes); break;
    default: ExchangeFile(bytes); break;
  }
  return 0;
}
