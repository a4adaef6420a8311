#pragma once
// What the serial laser drivers share: the embedded link with its connection
// operations, Init, Open and Close of the serial text pattern, one request exchange
// (write, 200 ms, read what arrived), the optional named request lock, and the laser
// timing that card-timing modes hand to the scanner card.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "app/devices/laser.h"

class TLaserUVStatus;

class CSerialLaser : public XILaserUV {
public:
    /// `name` is what GetName answers; `settings` the link settings Init writes (null:
    /// the link keeps what the factory gave it); `mutexName` the named lock taken around
    /// a request (null: the driver takes none).
    CSerialLaser(const char* name, const char* settings, const char* mutexName);

    const char* GetName() override { return m_name; }
    /// Writes the settings string; 0 for a disabled link, 1 when already initialised,
    /// else the link's initialisation.
    int Init() override;
    /// Opens the link (initialising it first when needed); 1 when the link is open.
    int Open() override;
    int Close() override;

    void Attach(const TRS232Para& para) override;
    XIRS232* GetLink() override { return &m_link; }

    static constexpr const char* kCommError = "COMMUNICATION ERROR";
    static constexpr const char* kPortFailed = "通讯端口打开失败";
    /// kPortFailed in the interface language.
    static std::string PortFailedText();

protected:
    bool LinkOpen() const { return m_link.IsOpened(); }
    /// Writes the request (20 ms pause), sleeps 200 ms and reads what has arrived: at
    /// most 99 bytes, a read in progress waited for at most waitMs. The first
    /// monitorBytes received go to the link's traffic monitor. Answers the bytes received.
    std::string Exchange(std::string_view request, int waitMs, int monitorBytes);
    /// The wait of the text protocols: 20 ms for a query (a request that begins with
    /// "?"), 250 ms for anything else.
    static int QueryWait(std::string_view request);
    /// The driver's request lock, held for one request and its reply (unlocked when the
    /// driver has none).
    std::unique_lock<std::recursive_timed_mutex> LockRequests();
    /// The binary-frame exchange: with the link closed it sends nothing and fails (showing
    /// "通讯端口打开失败" when `showClosed`); otherwise, under the request lock when
    /// `lock`, writes the frame and reads the reply (20 ms wait). True when anything came
    /// back; `reply` receives the bytes received.
    bool SendFrame(const std::string& frame, std::string& reply, bool showClosed, bool lock);
    /// Shows "通讯端口打开失败" (drivers that tell the operator about a closed link).
    void ShowPortFailure();

    /// Laser timing of the scanner card: half period 8 000 000 / f x 0.5 ticks of 1/8 µs,
    /// both pulses 2 x half x power / 100. 0 without a card; a frequency of 0 or less
    /// (no period) is refused with a logged error.
    int CardTiming(int frequency, int power, int channel);
    /// The same in 16-bit integer arithmetic, as some lasers' firmware timing expects.
    int CardTimingTicks(int frequency, int power, int channel);

    /// 1 when the record is there and of the driver's type id, else 0.
    static int AcceptRecord(const TLaserUVPara* para, int typeId);
    /// Marks the status failed with the text; answers 0.
    static int FailStatus(TLaserUVStatus* status, const std::string& text);

    XIRS232 m_link;

private:
    bool FrequencyUsable(int frequency);

    const char* m_name;
    const char* m_settings;
    const char* m_mutexName;
};

/// The reply from character `offset` on; false when the reply is shorter than that (a
/// communication error: the driver never reads past what arrived).
bool ReplyFrom(const std::string& reply, size_t offset, std::string_view& rest);
/// The byte at `offset` of a binary reply; false when the reply is shorter.
bool ReplyByte(const std::string& reply, size_t offset, uint8_t& value);
/// A number a reply reported, truncated to an int; `fallback` when it is no finite
/// number or lies outside the int range (a garbled reply, not a reading).
int ReplyInt(double value, int fallback);
/// The reply's bytes as a buffer of `size` - 1 bytes at most (reply buffers of the
/// drivers keep their C size).
std::string Clip(const std::string& reply, int size);

/// The program-wide logger, created when it does not exist yet.
class CLogger;
CLogger& DeviceLogger();
