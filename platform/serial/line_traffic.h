#pragma once
// Bytes a driver has written to a device path and bytes the far end has taken from it.
// A scripted peer on a pseudo-terminal cannot see bytes still inside the kernel's tty
// layer, so it compares these counts instead of trusting the master's input queue.

#include <cstdint>
#include <string>

namespace platform::serial {

void NoteLineWritten(const std::string& path, uint64_t bytes);
void NoteLineRead(const std::string& path, uint64_t bytes);
/// After a purge nothing written before it is still on its way.
void NoteLinePurged(const std::string& path);
/// Starts the counts of a path afresh (a new pseudo-terminal may reuse an old name).
void ResetLineTraffic(const std::string& path);
/// True while bytes written to the path have not all been read at the far end.
bool LineHasBytesInFlight(const std::string& path);

}  // namespace platform::serial
