// NC files: stencil NC (read and write back) and 3D NC (read and write back).
#include "app/camfiles/job_data.h"
#include "app/camfiles/nc3d_file.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/camfiles/stencil_file.h"
#include "fuzz/camfiles/fuzz_common.h"

// Both formats get the same bytes, each with its own job, so that nothing read as stencil NC
// reaches the 3D writer. Each job is written back whatever its read returned, so empty and partly
// filled jobs go through the writers as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camfiles_fuzz::QuietLogger();
  std::string input(reinterpret_cast<const char*>(data), size);
  CTestPrjSpec app;
  {
    DVJobData job;
    CCNCFileStencil stencil(&app);
    TCamFileRequest in = camfiles_fuzz::Request(input, CAMFILE_STENCIL);
    stencil.Load(job, in);
    std::string out;
    TCamFileRequest request = camfiles_fuzz::Request(out, CAMFILE_STENCIL);
    stencil.Save(job, request);
  }
  {
    DVJobData job;
    TNc3DReader reader{&app, 0};
    TCamFileRequest in = camfiles_fuzz::Request(input, CAMFILE_NC3D);
    ReadNc3DFile(reader, job, in);
    std::string out;
    TCamFileRequest request = camfiles_fuzz::Request(out, CAMFILE_NC3D);
    WriteNc3DFile(job, request);
  }
  return 0;
}
