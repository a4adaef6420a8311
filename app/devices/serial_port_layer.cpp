/*
 * Keeps four port slots behind one mutex, which each public function holds for its whole call.
 * Opening, reading and writing name a slot and also make it current, whereas changing line
 * parameters and closing act on whichever slot is current. A read or write on another slot in
 * between therefore redirects them, so callers select the slot again before such a call.
 */
#include "app/devices/serial_port_layer.h"

#include <array>
#include <memory>
#include <mutex>

#include "app/devices/rs232.h"
#include "platform/serial/serial_port.h"

namespace {

using platform::serial::LineSettings;
using platform::serial::Parity;
using platform::serial::SerialPort;
using platform::serial::StopBits;

constexpr int kSlots = 4;

struct PortTable {
    std::mutex mutex;  // guards the table itself; requests on one slot are the caller's to order
    std::array<std::unique_ptr<SerialPort>, kSlots> ports;
    std::array<ITrafficMonitor*, kSlots> monitors{};
    int current = 0;
};

PortTable& Table() {
    static PortTable table;
    return table;
}

SerialPort* Select(PortTable& t, int slot) {
    // A slot out of range leaves the current slot as it was.
    if (slot < 0 || slot >= kSlots) return nullptr;
    t.current = slot;
    return t.ports[static_cast<size_t>(slot)].get();
}

bool ToSettings(int baud, int dataBits, int parity, int stopBits, LineSettings& s) {
    static constexpr Parity kParity[] = {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space};
    static constexpr StopBits kStop[] = {StopBits::One, StopBits::OnePointFive, StopBits::Two};
    // The codes index the two tables below, so they are checked first; on refusal s is left
    // untouched.
    if (parity < 0 || parity > 4 || stopBits < 0 || stopBits > 2) return false;
    s.baud = baud;
    s.dataBits = dataBits;
    s.parity = kParity[parity];
    s.stopBits = kStop[stopBits];
    return true;
}

}  // namespace

int SerialOpenPort(int port, int baud, int dataBits, int parity, int stopBits, int slot) {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (slot < 0 || slot >= kSlots) return 0;
    Select(t, slot);
    auto& p = t.ports[static_cast<size_t>(slot)];
    // The old port goes before the new one is opened, because Windows does not open a COM port a
    // second time while it is held. A failure further down therefore leaves the slot empty, yet
    // current.
    p.reset();
    auto opened = std::make_unique<SerialPort>();
    LineSettings s;
    if (!ToSettings(baud, dataBits, parity, stopBits, s)) return 0;
    if (!opened->Open(platform::serial::ComPortPath(port)) || !opened->Configure(s)) return 0;
    opened->Purge();
    // The slot receives the port only once it is open, configured and purged, so a half set up
    // port never gets into the table.
    p = std::move(opened);
    return 1;
}

int SerialSetLineParams(int baud, int dataBits, int parity, int stopBits) {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto& p = t.ports[static_cast<size_t>(t.current)];
    LineSettings s;
    // Codes that ToSettings refuses end in the reset below as well, just like a failed Configure.
    if (p && ToSettings(baud, dataBits, parity, stopBits, s) && p->Configure(s)) return 1;
    p.reset();
    return 0;
}

int SerialSelectPort(int slot) {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (slot < 0 || slot >= kSlots) return 0;
    Select(t, slot);
    return 1;
}

void SerialClosePort() {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.ports[static_cast<size_t>(t.current)].reset();
}

int SerialRead(int size, void* buffer, int waitMs, int slot) {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    SerialPort* p = Select(t, slot);
    // One byte of the buffer is held back, so a size of 1 leaves nothing to read; a size of 100
    // asks for 99.
    if (!p || size <= 1) return 0;
    return p->Read(buffer, size - 1, waitMs);
}

int SerialWrite(int count, const void* bytes, int slot) {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    SerialPort* p = Select(t, slot);
    if (!p) return 0;
    const int written = p->Write(bytes, count, 1000);
    // A port was found, so the slot is in range for monitors too. Only the bytes written are
    // reported: 6 of 10 when the port took 6. The table mutex is still held and is not recursive,
    // so OnSent must not call back into these functions on the same thread.
    if (ITrafficMonitor* monitor = t.monitors[static_cast<size_t>(slot)]; monitor && written > 0) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        monitor->OnSent(std::vector<uint8_t>(b, b + written));
    }
    return written;
}

void SerialSetSlotMonitor(int slot, ITrafficMonitor* monitor) {
    PortTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (slot >= 0 && slot < kSlots) t.monitors[static_cast<size_t>(slot)] = monitor;
}
