// Aperture macros and their expressions: the input is the body of a macro that
// apertures with several modifier lists then flash, and also one expression on its own.
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/macro_expr.h"
#include "app/camfiles/prj_interface_fake.h"
#include "fuzz/camfiles/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camfiles_fuzz::QuietLogger();
  std::string body(reinterpret_cast<const char*>(data), size);
  {
    CExpr expr;
    double result = 0;
    expr.CalcExprValue(body.substr(0, 4096), {0.5, -1.25, 3, 1e300, 0}, result);
  }
  std::string text = "%FSLAX24Y24*%\n%MOIN*%\n%AMFZ*\n" + body +
                     "*%\n%ADD10FZ,1X2X3X4X5X6X7X8X9*%\n%ADD11FZ,0.5*%\n%ADD12FZ*%\n"
                     "D10*\nX0Y0D03*\nD11*\nX10000Y0D03*\nD12*\nX20000Y0D03*\nM02*\n";
  CTestPrjSpec app;
  DVJobData job;
  CGerberFile reader(&app);
  TCamFileRequest in = camfiles_fuzz::Request(text, CAMFILE_GERBER);
  reader.Read(job, in);
  return 0;
}
