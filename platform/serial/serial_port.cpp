/*
 * Drives a serial device through termios: it parses stored settings text, opens the device
 * exclusively, applies the line settings and moves bytes without blocking in the kernel calls.
 * Configure and Decode translate between LineSettings and termios flags in opposite directions, so
 * a change to one usually needs the other. Open must succeed before the other calls do anything;
 * on a closed port they return false or 0. Writes and purges are also reported to the line traffic
 * counts, under the path given to Open.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/text.h"
#include "platform/serial/line_traffic.h"

namespace platform::serial {

namespace {

struct BaudEntry {
    int baud;
    speed_t code;
};

// Searched in both directions, by BaudCode and BaudFromCode. A rate missing here makes Configure
// fail, and decodes as 0.
constexpr BaudEntry kBauds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Declared early because Configure uses it before its definition further down.
LineSettings Decode(const termios& tio);

bool BaudCode(int baud, speed_t& code) {
    for (const auto& e : kBauds) {
        if (e.baud == baud) {
            code = e.code;
            return true;
        }
    }
    return false;
}

int BaudFromCode(speed_t code) {
    for (const auto& e : kBauds) {
        if (e.code == code) return e.baud;
    }
    return 0;
}

// Skips the blanks that some stored settings carry after their commas.
std::string_view AfterComma(std::string_view text, size_t& pos, bool& ok) {
    // After a miss pos stays npos, so the following searches miss as well and one check of ok
    // after the last field is enough.
    pos = text.find(',', pos);
    if (pos == std::string_view::npos) {
        ok = false;
        return {};
    }
    ++pos;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return text.substr(pos);
}

}  // namespace

bool operator==(const LineSettings& a, const LineSettings& b) {
    return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity && a.stopBits == b.stopBits;
}

bool ParityFromLetter(char letter, Parity& parity) {
    switch (letter) {
        case 'E': parity = Parity::Even; return true;
        case 'M': parity = Parity::Mark; return true;
        case 'N': parity = Parity::None; return true;
        case 'O': parity = Parity::Odd; return true;
        case 'S': parity = Parity::Space; return true;
        default: return false;
    }
}

bool StopBitsFromFigure(int figure, StopBits& stopBits) {
    switch (figure) {
        case 1: stopBits = StopBits::One; return true;
        case 2: stopBits = StopBits::Two; return true;
        case 3: stopBits = StopBits::OnePointFive; return true;
        default: return false;
    }
}

// For "9600,N,8,1" the baud comes from the start of the text, and the three views begin at
// "N,8,1", "8,1" and "1", each read only at its front. The result is built in a local copy, so
// settings is untouched when the text is refused.
bool ParseSettings(std::string_view text, LineSettings& settings) {
    LineSettings s;
    bool ok = true;
    size_t pos = 0;
    s.baud = ParseIntPrefix(text);
    std::string_view parity = AfterComma(text, pos, ok);
    std::string_view data = AfterComma(text, pos, ok);
    std::string_view stop = AfterComma(text, pos, ok);
    if (!ok || parity.empty() || !ParityFromLetter(parity[0], s.parity)) return false;
    s.dataBits = ParseIntPrefix(data);
    if (!StopBitsFromFigure(ParseIntPrefix(stop), s.stopBits)) return false;
    if (s.baud <= 0 || s.dataBits < 5 || s.dataBits > 8) return false;
    settings = s;
    return true;
}

// Port 3 becomes /dev/ttyS2 unless the environment variable for that port names another path,
// since ttyS numbers start at 0. Ports of 0 or below also give /dev/ttyS0.
std::string ComPortPath(int port) {
    const std::string name = "CORVANE_COM" + std::to_string(port);
    if (const char* mapped = std::getenv(name.c_str()); mapped && *mapped) return mapped;
    return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& path) {
    Close();
    // Non-blocking, so opening does not wait for a carrier, and Read and Write decide themselves
    // how long to poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Not shared: a second opener of the same device is refused, as on Windows.
    if (isatty(fd) && ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void SerialPort::Close() {
    if (fd_ >= 0) {
        // The exclusive mark belongs to the terminal, not to this descriptor. If another
        // descriptor keeps the device open, the mark would outlast the close and block the next
        // open.
        if (isatty(fd_)) ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

bool SerialPort::Configure(const LineSettings& settings) {
    if (fd_ < 0) return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return false;
    speed_t code = 0;
    if (!BaudCode(settings.baud, code)) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Clears every field set below, as the flags start from what the device had before and old
    // bits would otherwise mix in.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (settings.dataBits) {
        case 5: tio.c_cflag |= CS5; break;
        case 6: tio.c_cflag |= CS6; break;
        case 7: tio.c_cflag |= CS7; break;
        default: tio.c_cflag |= CS8; break;
    }
    switch (settings.parity) {
        case Parity::None: break;
        case Parity::Even: tio.c_cflag |= PARENB; break;
        case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
        // With CMSPAR the parity bit is constant, and PARODD picks mark over space.
        case Parity::Mark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    // One and a half stop bits are sent as two, since termios has a single flag; reading back
    // therefore gives Two.
    if (settings.stopBits != StopBits::One) tio.c_cflag |= CSTOPB;
    // Together with VTIME 0 this lets a read return at once with whatever is there, even nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0) return false;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
    settings_ = settings;
    // Decoded from the values just handed over, not asked of the device again; ReadBack does that.
    // Both members keep their old values if an earlier step fails.
    applied_ = Decode(tio);
    return true;
}

namespace {

LineSettings Decode(const termios& tio) {
    LineSettings s;
    s.baud = BaudFromCode(::cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
        case CS5: s.dataBits = 5; break;
        case CS6: s.dataBits = 6; break;
        case CS7: s.dataBits = 7; break;
        default: s.dataBits = 8; break;
    }
    if (!(tio.c_cflag & PARENB)) {
        s.parity = Parity::None;
    } else if (tio.c_cflag & CMSPAR) {
        s.parity = (tio.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    } else {
        s.parity = (tio.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    }
    s.stopBits = (tio.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    return s;
}

}  // namespace

bool SerialPort::ReadBack(LineSettings& settings) const {
    if (fd_ < 0) return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return false;
    settings = Decode(tio);
    return true;
}

int SerialPort::Available() const {
    if (fd_ < 0) return 0;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

int SerialPort::Read(void* buffer, int maxBytes, int waitMs) {
    if (fd_ < 0 || maxBytes <= 0) return 0;
    // An empty queue returns 0 here, before waitMs is looked at.
    if (Available() <= 0) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    int got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd_, out + got, static_cast<size_t>(maxBytes - got));
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        // A signal interrupted the call before any byte moved, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && got == 0 && waitMs > 0) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, waitMs) > 0) continue;
        }
        break;
    }
    return got;
}

// Returns the number of bytes accepted, which is less than count after a timeout or error. The
// timeout applies to each wait for room, not to the whole call: three stalls at 100 ms may take
// almost 300 ms.
int SerialPort::Write(const void* bytes, int count, int timeoutMs) {
    if (fd_ < 0 || count <= 0) return 0;
    const auto* in = static_cast<const unsigned char*>(bytes);
    int sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd_, in + sent, static_cast<size_t>(count - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            // Counted piece by piece, so a write that stops half way reports only what the device
            // took.
            NoteLineWritten(path_, static_cast<uint64_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) > 0) continue;
        }
        break;
    }
    return sent;
}

void SerialPort::Purge() {
    if (fd_ < 0) return;
    ::tcflush(fd_, TCIOFLUSH);
    // Discarded bytes will not reach the far end, so without this a scripted peer on the path
    // would go on looking busy.
    NoteLinePurged(path_);
}

}  // namespace platform::serial
