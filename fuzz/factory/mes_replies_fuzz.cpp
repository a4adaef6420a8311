// What the factory's MES answers a panel upload: the input is the body of the HTTP
// reply (the SOAP envelope whose result carries the MES's JSON verdict), served by a
// loopback peer. The upload must end with a verdict whatever the body holds, and only
// a reply whose verdict reads "OK" may pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/factory/mes/mes_test_peer.h"
#include "app/factory/mes/panel_upload.h"
#include "app/shell/core/logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  mes_test::MesPeer peer(body);
  const bool passed = UploadPanelToMes(TMesPanelData{}, peer.Endpoint());
  // A pass needs the word somewhere in what was served.
  if (passed && body.find("OK") == std::string::npos) std::abort();
  return 0;
}
