#pragma once
// The process-wide table of serial port slots (0 to 3) with its current slot, for the
// drivers that read and write a port by slot. A slot owns its port; links (XIRS232)
// own their own ports and never share a slot's.

// Parity codes: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop codes: 0 one, 1 one and a
// half, 2 two (the Windows numbering).

/// Opens "COM" port in the slot (closing the port the slot held first).
int SerialOpenPort(int port, int baud, int dataBits, int parity, int stopBits, int slot);
/// Replaces the line settings of the current slot's port; on failure the port is closed.
int SerialSetLineParams(int baud, int dataBits, int parity, int stopBits);
/// Makes the slot current (0 for a slot outside 0..3).
int SerialSelectPort(int slot);
/// Closes the current slot's port.
void SerialClosePort();
/// Reads at most size - 1 bytes of what has arrived; 0 at once when nothing has.
int SerialRead(int size, void* buffer, int waitMs, int slot);
/// Writes the bytes; the number written, 0 on failure.
int SerialWrite(int count, const void* bytes, int slot);

class ITrafficMonitor;
/// Hands every write to the slot's port to the monitor (null: none), as a link hands its
/// own traffic to its monitor; the slot keeps it across reopening.
void SerialSetSlotMonitor(int slot, ITrafficMonitor* monitor);
