#pragma once
// The laser status record filled by XILaser::GetStatus, with its text forms.

#include <string>

/// Request flags of XILaser::GetStatus, one per field.
enum LaserStatusFlag : int {
    kStatusDIO = 0x01,
    kStatusQSW = 0x02,
    kStatusSHT = 0x04,
    kStatusEXT = 0x08,
    kStatusPRF = 0x10,
    kStatusPWF = 0x20,
    kStatusIS = 0x40,
    kStatusIA = 0x80,
};

class TLaserUVStatus {
public:
    virtual ~TLaserUVStatus() = default;
    /// The error text when failed, else the fields in the record's format.
    virtual void ToString(std::string& text) const;

    int failed = 0;
    std::string errorText;
    int reserved = 1;
    int DIO = 0;
    int QSW = 0;
    int SHT = 0;
    int EXT = 0;
    int PRF = 0;   ///< Hz
    int PWF = 0;   ///< as the laser reports it (tenths of a percent on the UV laser)
    double IS = 0.0;
    double IA = 0.0;
};

class TLaserUVStatus_Pulseo355 : public TLaserUVStatus {
public:
    void ToString(std::string& text) const override;
    int extra = -1;
    int EPRF = 0;  ///< external frequency, Hz
};

class TLaserStatus_HUARAYSPRUCE : public TLaserUVStatus {
public:
    void ToString(std::string& text) const override;
    int EPRF = 0;
};

/// Same fields, shown as PC (Q-switch) and AOM (external trigger).
class TLaserStatus_AIODSH355 : public TLaserUVStatus {
public:
    void ToString(std::string& text) const override;
};
