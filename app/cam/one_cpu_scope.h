#pragma once
// For tests that compare work shared out over threads with the same work on one thread:
// the pool sizes its threads by the CPUs the calling thread may run on, so pinned to one
// it shares nothing out.

#include <sched.h>

class COneCpuScope {
 public:
  /// Pins the calling thread to the first CPU it may run on, until the scope ends.
  COneCpuScope() {
    if (sched_getaffinity(0, sizeof m_all, &m_all) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (!CPU_ISSET(c, &m_all)) continue;
      CPU_SET(c, &one);
      break;
    }
    m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~COneCpuScope() {
    if (m_pinned) sched_setaffinity(0, sizeof m_all, &m_all);
  }
  COneCpuScope(const COneCpuScope&) = delete;
  COneCpuScope& operator=(const COneCpuScope&) = delete;

  bool Pinned() const { return m_pinned; }
  /// True when the calling thread may run on more than one CPU: there is something to
  /// compare.
  static bool SeveralCpus() {
    cpu_set_t all;
    return sched_getaffinity(0, sizeof all, &all) == 0 && CPU_COUNT(&all) > 1;
  }

 private:
  cpu_set_t m_all;
  bool m_pinned = false;
};
