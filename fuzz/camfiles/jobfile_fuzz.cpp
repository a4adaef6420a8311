// Job files: read, then write the job read back out.
#include "app/camfiles/job_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "fuzz/camfiles/fuzz_common.h"

// The result of the read is not checked, so a job filled only in part is written too. The writer
// gets its own empty string, and the input stays apart from the output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camfiles_fuzz::QuietLogger();
  std::string input(reinterpret_cast<const char*>(data), size);
  CTestPrjSpec app;
  DVJobData job;
  TJobReader reader{&app, 0};
  TCamFileRequest in = camfiles_fuzz::Request(input, CAMFILE_JOB);
  ReadJobFile(reader, job, in);
  std::string out;
  TCamFileRequest request = camfiles_fuzz::Request(out, CAMFILE_JOB);
  WriteJobFile(job, request);
  return 0;
}
