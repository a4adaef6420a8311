// Layered drill files, with the file's own header and with a format override.
#include "app/camfiles/job_data.h"
#include "app/camfiles/layered_drill.h"
#include "app/camfiles/prj_interface_fake.h"
#include "fuzz/camfiles/fuzz_common.h"

// The first byte holds the options and the rest is the file; an input of one byte gives an empty
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camfiles_fuzz::QuietLogger();
  if (size == 0) return 0;
  const uint8_t options = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  CTestPrjSpec app;
  DVJobData job;
  TLayeredDrillReader reader(&app);
  TCamFileRequest in = camfiles_fuzz::Request(input, CAMFILE_LAYERDRILL);
  // Bit 0 turns the override on. An options byte of 0x51 gives bMetric 0, zero mode D (20 % 3 is
  // 2), 5 integer and 2 decimal digits.
  if (options & 1) {
    in.bFormatOverride = 1;
    in.bMetric = (options >> 1) & 1;
    in.cZeroMode = "LTD"[(options >> 2) % 3];
    in.nIntDigits = (options >> 4) & 7;
    in.nDecDigits = (options >> 5) & 7;
  }
  ReadLayeredDrillFile(reader, job, in);
  return 0;
}
