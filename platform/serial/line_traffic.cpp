/*
 * Keeps two running byte totals per device path, written and read, behind one mutex, so a path has
 * bytes in flight while the first total exceeds the second.
 */
#include "platform/serial/line_traffic.h"

#include <map>
#include <mutex>

namespace platform::serial {

namespace {

struct LineCounts {
    uint64_t written = 0;
    uint64_t read = 0;
};

// Never destroyed: ports closed by static owners may still count after statics end.
std::mutex& TrafficMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<std::string, LineCounts>& Traffic() {
    static auto* counts = new std::map<std::string, LineCounts>;
    return *counts;
}

}  // namespace

void NoteLineWritten(const std::string& path, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(TrafficMutex());
    Traffic()[path].written += bytes;
}

void NoteLineRead(const std::string& path, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(TrafficMutex());
    Traffic()[path].read += bytes;
}

void NoteLinePurged(const std::string& path) {
    std::lock_guard<std::mutex> lock(TrafficMutex());
    auto it = Traffic().find(path);
    // Lowers written to read, so 10 written and 4 read become 4 and 4 and nothing counts as in
    // flight. A path without counts gets no entry.
    if (it != Traffic().end()) it->second.written = it->second.read;
}

void ResetLineTraffic(const std::string& path) {
    std::lock_guard<std::mutex> lock(TrafficMutex());
    Traffic().erase(path);
}

bool LineHasBytesInFlight(const std::string& path) {
    std::lock_guard<std::mutex> lock(TrafficMutex());
    auto it = Traffic().find(path);
    // A path that was never counted, or was reset, has nothing in flight.
    return it != Traffic().end() && it->second.written > it->second.read;
}

}  // namespace platform::serial
