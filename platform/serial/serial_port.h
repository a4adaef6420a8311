#pragma once
// Serial links on POSIX termios, the stand-in for the Windows communications API.
//
// Port names: the system names its ports "COM" n. ComPortPath(n) maps them to a
// device path: the environment variable CORVANE_COM<n> when set (for instance
// CORVANE_COM1=/dev/ttyUSB0, or a pseudo-terminal in a test), otherwise /dev/ttyS<n-1>.
//
// Each SerialPort object owns its own file descriptor; opening one port never closes
// another. Reads never block when nothing has arrived.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::serial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

/// Line settings of a port.
struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
};

bool operator==(const LineSettings& a, const LineSettings& b);

/// Parity letter of a settings string: E, M, N, O (and S for space); false otherwise.
bool ParityFromLetter(char letter, Parity& parity);
/// Stop-bit figure of a settings string: 1 one, 2 two, 3 one and a half; false otherwise.
bool StopBitsFromFigure(int figure, StopBits& stopBits);

/// Parses "baud,parity,data,stop" ("9600,N,8,1"). Blanks after the commas are skipped,
/// so "115200, N, 8, 1" parses as well. False when a field is missing or unknown.
bool ParseSettings(std::string_view text, LineSettings& settings);

/// The device path of "COM" n (see the file comment).
std::string ComPortPath(int port);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    /// Opens the device for reading and writing (exclusive, non-blocking reads).
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    void Close();

    /// Applies the line settings (raw mode). One and a half stop bits has no termios
    /// form: the line uses two, and Settings() still reports one and a half.
    bool Configure(const LineSettings& settings);
    /// The settings last applied, as requested.
    const LineSettings& Settings() const { return settings_; }
    /// The settings as the terminal reports them (baud, data bits, parity, two stop bits).
    /// A pseudo-terminal keeps baud and stop bits but always reports 8 bits, no parity.
    bool ReadBack(LineSettings& settings) const;
    /// The settings as handed to the terminal (decoded from the termios flags applied).
    const LineSettings& Applied() const { return applied_; }

    /// Bytes waiting in the receive queue.
    int Available() const;
    /// Reads at most maxBytes. Answers 0 at once when nothing has arrived; otherwise
    /// reads what is there, waiting at most waitMs for the rest of a read in progress.
    int Read(void* buffer, int maxBytes, int waitMs);
    /// Writes all bytes, waiting at most timeoutMs for the line to take them; answers the
    /// number written.
    int Write(const void* bytes, int count, int timeoutMs = 1000);
    /// Drops what is queued in both directions.
    void Purge();

    /// The descriptor (tests only).
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::string path_;
    LineSettings settings_;
    LineSettings applied_;
};

}  // namespace platform::serial
