// Gerber files (parameters, macros, expressions, modes): read as .gbr and .gbx with
// aperture merging on and off, then write what was read.
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "fuzz/camfiles/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camfiles_fuzz::QuietLogger();
  if (size == 0) return 0;
  // The first byte picks the options, the rest is the file.
  const uint8_t options = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  CTestPrjSpec app;
  DVJobData job;
  CGerberFile reader(&app);
  TCamFileRequest in = camfiles_fuzz::Request(input, (options & 1) ? CAMFILE_GERBERX : CAMFILE_GERBER);
  in.bMergeApertures = (options >> 1) & 1;
  in.bPathOutline = (options >> 2) & 1;
  reader.Read(job, in);
  std::string out;
  CGerberFile writer(&app);
  TCamFileRequest request = camfiles_fuzz::Request(out, CAMFILE_GERBER);
  writer.Write(job, request);
  return 0;
}
