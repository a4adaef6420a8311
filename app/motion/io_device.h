#pragma once
// The IO device: the extended 32-bit IO words of the maker's controller on port 1.

#include <cstdint>

#include "app/devices/device.h"

class XIMCC;

/// Base of the IO parameter records.
struct TIOPara {
    explicit TIOPara(int type) : typeId(type) {}
    virtual ~TIOPara() = default;
    int typeId;
};

struct TQorMccIOPara : TIOPara {
    TQorMccIOPara() : TIOPara(1) {}
    XIMCC* controller = nullptr;
};

class XIIO : public CDevice {
public:
    virtual int SetPara(const TIOPara* para) = 0;
    /// The input word; 0 when the read failed.
    virtual uint32_t ReadInputs() = 0;
    virtual int WriteOutputs(uint32_t word) = 0;
    virtual uint32_t ReadOutputs() = 0;
    virtual int Reserved1() { return 1; }
    virtual int Reserved2() { return 1; }
    virtual int Reserved3() { return 1; }
    virtual int Reserved4() { return 1; }
};

class IO_QOR_MCC : public XIIO {
public:
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    /// Accepts type 1 with a controller named "MCC_TEST_BASIC".
    int SetPara(const TIOPara* para) override;
    uint32_t ReadInputs() override;
    int WriteOutputs(uint32_t word) override;
    uint32_t ReadOutputs() override;

private:
    XIMCC* m_mcc = nullptr;
};
