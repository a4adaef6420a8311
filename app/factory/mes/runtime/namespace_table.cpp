// The runtime's global namespace table: the one the generator wrote for the service.
// The shared runtime library looks it up by name, so it must stay visible outside the
// program even when the build hides symbols by default.
#define SOAP_NMAC __attribute__((visibility("default")))
#include "soapH.h"
#include "WebService1Soap.nsmap"
