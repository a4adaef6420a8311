// The CAM DXF reader: entities, blocks and insertions, multilines.
#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "fuzz/camfiles/fuzz_common.h"

// There is no options byte, so even an empty input reaches the reader. The request keeps only the
// address of input, which must outlive the read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camfiles_fuzz::QuietLogger();
  std::string input(reinterpret_cast<const char*>(data), size);
  CTestPrjSpec app;
  DVJobData job;
  CCAMDxfReader reader(&app);
  TCamFileRequest in = camfiles_fuzz::Request(input, CAMFILE_DXF);
  reader.Read(job, in);
  return 0;
}
