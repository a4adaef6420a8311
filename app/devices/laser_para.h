/*
 * Gives the laser drivers' settings a common base, so that one pointer type can carry values of
 * different shapes. A concrete record passes its fixed id to the base constructor, and that id
 * tells a receiver which derived type stands behind the pointer. Records of equal shape share a
 * template, yet two ids make two distinct types, so a cast to one does not fit the other. Ids 2
 * and 3 are not used here.
 */
#pragma once
// The laser parameter records: one per driver, told apart by the type id, built by
// the factories and handed to XILaser::SetPara. Values the factory does not set are 0.

#include <string>

class XIMCC;

struct TLaserUVPara {
    explicit TLaserUVPara(int type) : typeId(type) {}
    // Virtual so that deleting a record through a base pointer also runs the derived destructor,
    // which BellinTelAmberNxPara needs to free its string.
    virtual ~TLaserUVPara() = default;
    // Must match the record's real type: a cast chosen by a changed id would read fields that are
    // not there.
    int typeId;
};

/// Records that carry nothing after the type id.
template <int Id>
struct TLaserParaOnly : TLaserUVPara {
    TLaserParaOnly() : TLaserUVPara(Id) {}
};

/// Records with one spare value.
template <int Id>
struct TLaserParaValue : TLaserUVPara {
    TLaserParaValue() : TLaserUVPara(Id) {}
    int value = 0;
};

/// Records with two spare values and a third.
template <int Id>
struct TLaserParaThree : TLaserUVPara {
    TLaserParaThree() : TLaserUVPara(Id) {}
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
};

struct TOPTOWAVEUV12Para : TLaserUVPara {
    TOPTOWAVEUV12Para() : TLaserUVPara(0) {}
    double current = 0.0;
    int minFrequency = 0;   ///< Hz
    int maxFrequency = 0;   ///< Hz
};
using PULSEO355Para = TLaserParaOnly<1>;
struct JDSUPara : TLaserUVPara {
    JDSUPara() : TLaserUVPara(4) {}
    int trigger = 0;
};
using HUAEAYSPRUCEPara = TLaserParaOnly<5>;
struct INNGUPLUSE355Para : TLaserUVPara {
    INNGUPLUSE355Para() : TLaserUVPara(6) {}
    int value = 0;
    double current = 0.0;
};
using INNOLASPara = TLaserParaOnly<7>;
struct TFIBERMODELPara : TLaserUVPara {
    TFIBERMODELPara() : TLaserUVPara(8) {}
    // Borrowed: the record has no destructor that frees it, and copying the record copies just the
    // pointer.
    XIMCC* mcc = nullptr;
};
using HUAEAYSPRUCE_POPLAR355Para = TLaserParaOnly<9>;
using HUAEAYSPRUCE_35512Para = TLaserParaOnly<10>;
struct INNGUGRACE355Para : TLaserUVPara {
    INNGUGRACE355Para() : TLaserUVPara(11) {}
    int value = 0;
    double current = 0.0;
    int port = 0;
};
using AIOSDH355Para = TLaserParaOnly<12>;
struct TJPTFIBERMODELPara : TLaserUVPara {
    TJPTFIBERMODELPara() : TLaserUVPara(13) {}
    XIMCC* mcc = nullptr;
};
using EDGEWAVE_SN0910Para = TLaserParaValue<14>;
using LASER_EDGEWAVE_BXPara = TLaserParaValue<15>;
using LASER_YPP_GN_20Para = TLaserParaValue<16>;
struct TOPTOWAVEAOPICOPara : TLaserUVPara {
    TOPTOWAVEAOPICOPara() : TLaserUVPara(17) {}
    double current = 0.0;
    int minFrequency = 0;
    int maxFrequency = 0;
};
using JPTSEAL355Para = TLaserParaOnly<18>;
using LASER_HAIMUXING_NAMELESSPara = TLaserParaValue<19>;
struct INNGU_PICOSECONDPara : TLaserUVPara {
    INNGU_PICOSECONDPara() : TLaserUVPara(20) {}
    int value = 0;
    double current = 0.0;
    int port = 0;
};
using GUOAO_PICOSECONDPara = TLaserParaThree<21>;
using GUOSHEN_PICOSECONDPara = TLaserParaThree<22>;
using TGraceBlazerPara = TLaserParaValue<23>;
using HUAEAYSPRUCE_35510Para = TLaserParaOnly<24>;
struct BellinPara : TLaserUVPara {
    BellinPara() : TLaserUVPara(25) {}
    int value1 = 0;
    int value2 = 0;
};
struct LUOGENLNS532Para : TLaserUVPara {
    LUOGENLNS532Para() : TLaserUVPara(26) {}
    int value1 = 0;
    int value2 = 0;
};
struct BellinTelAmberNxPara : TLaserUVPara {
    BellinTelAmberNxPara() : TLaserUVPara(27) {}
    int value1 = 0;
    int value2 = 0;
    std::string host;
    // Starts at 5000 instead of 0, so a factory that fills in the host alone still hands over a
    // port.
    int tcpPort = 5000;
};
struct KAIPULIN_PICOSECONDPara : TLaserUVPara {
    KAIPULIN_PICOSECONDPara() : TLaserUVPara(28) {}
    int value1 = 0;
    // A double between two ints, which is why this record cannot use TLaserParaThree.
    double value2 = 0.0;
    int value3 = 0;
};
using SHENGLEI_PICOSECONDPara = TLaserParaThree<29>;
using HAIMUXING_PICOSECONDPara = TLaserParaThree<30>;
using GUANGZHI_S532Para = TLaserParaOnly<31>;
using DAZU_SPC2S50Q_Para = TLaserParaThree<32>;
