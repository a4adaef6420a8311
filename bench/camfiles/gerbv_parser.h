#pragma once
// libgerbv's Gerber parser, called in this process as the reference of the reader
// benchmarks. Its header pulls in GTK 2 and glib, so only gerbv_parser.cpp sees it.

#include <cstddef>

namespace bench {

/// What libgerbv made of a file: its geometric entities (nets) and apertures.
struct TGerbvRead {
  long nets = -1;  // -1 when the file did not parse
  long apertures = 0;
};

/// Parses `path` into a new libgerbv project, counts what it holds and frees it.
/// `parseSeconds` gets the thread CPU time of the parse alone (not the count, not the
/// freeing).
TGerbvRead GerbvRead(const char* path, double& parseSeconds);

}  // namespace bench
