#pragma once
// The fault texts of the lasers that report status codes before a run: machine number
// 19's UV laser and machine number 32's laser, in the three interface languages.

namespace laser_status {

struct TLaserFault {
  int code;
  const char* simplified;  // machine 32: the vendor's text, logged as it stands
  const char* english;
  const char* traditional;
};

/// Machine 19's text of a status code; null for a code without one.
const TLaserFault* UvLaserFault(int code);
/// Machine 32's fault of a status code; null for a code that lets the laser cut.
const TLaserFault* Machine32Fault(int code);
/// The fault's text in the language (1 simplified, 2 traditional Chinese, else English).
const char* FaultText(const TLaserFault& fault, int language);

}  // namespace laser_status
