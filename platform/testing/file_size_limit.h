#pragma once
// A write that really fails, for tests that run as root: root passes every permission
// check, so a read-only file or folder does not stop it, but the file-size limit
// (RLIMIT_FSIZE) holds for every user. Below the limit a write past `bytes` fails with
// EFBIG (once SIGXFSZ is ignored; by default that signal ends the process).
//
// The limit is the process's: while it holds, every file of the process stops growing
// past it. Keep it around one synchronous step that writes the file of the test.

#include <sys/resource.h>

namespace cv_testing {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~ScopedFileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &previous_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool Active() const { return active_; }

 private:
  rlimit previous_{};
  bool active_ = false;
};

}  // namespace cv_testing
