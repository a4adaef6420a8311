#pragma once
// The root of every device the operator program drives, and its one-time step that
// initialises and then opens a device.

/// Root of every device. Operations answer nonzero for success.
class CDevice {
public:
    CDevice() = default;
    virtual ~CDevice() = default;
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    /// The device's kind name; callers compare it to tell kinds apart.
    virtual const char* GetName() { return "DEV"; }
    /// One-time set-up.
    virtual int Init() = 0;
    /// Connects the device.
    virtual int Open() = 0;
    /// Disconnects the device. Devices without a result of their own answer 1.
    virtual int Close() = 0;

    /// Initialises once (a failed Init is tried again next time) and opens once.
    /// Answers 0 for a disabled device without calling anything.
    int InitAndOpen();
    /// Initialises once without opening (a failed Init is tried again next time).
    /// Answers the initialised flag; 0 for a disabled device.
    int InitOnce();
    /// Closes an open device and clears its opened flag; 0 when it was not open.
    int CloseIfOpen();

    int IsInitialised() const { return m_initialised; }
    int IsOpened() const { return m_opened; }
    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int enabled) { m_enabled = enabled; }

protected:
    void SetInitialised(int value) { m_initialised = value; }
    void SetOpened(int value) { m_opened = value; }

private:
    int m_initialised = 0;
    int m_opened = 0;
    int m_enabled = 1;
};

/// Base of the links (serial, network).
class CConnector : public CDevice {
public:
    /// The operation links add after the device operations; the serial link answers 0.
    virtual int Connect() { return 0; }
};
