#pragma once
// QRCodePara.ini: code and text marking settings (sections QRCODE and
// CUTPARA) and the combined loading and marking work mode (WORKMODE).
// Threading: see para_value.h (scalars atomic, texts behind a lock).

#include <filesystem>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

/// One member per key, named after the key.
struct TQRCodeParaInfo {
    // [QRCODE]
    ParaValue<int> QRErrCorLevel;
    ParaValue<int> Invert;
    ParaValue<double> TextSize;
    ParaValue<int> FillText;
    ParaValue<double> RotAngle;
    ParaValue<double> QRCodeSize;
    ParaValue<double> QRCodeScanDist;
    ParaValue<double> QRCodeScanAngle;
    ParaValue<int> RecognizeQRCode;
    ParaValue<int> MarkMode;
    ParaValue<double> PalletBaseWidth;
    ParaValue<double> PalletWidth;
    ParaValue<double> CompensationValue;
    ParaValue<int> JumpNumber;
    ParaText QRCodeSourceData;
    ParaValue<double> TextWidth;
    ParaValue<int> TextPosition;
    ParaValue<double> TextOffset;
    ParaValue<int> CombCodeMode;
    ParaValue<double> RowSpace;
    ParaValue<int> DoubleRowMark;
    ParaText CodeHead;
    ParaText CodeEnd;
    ParaValue<int> CodeJump;
    ParaValue<int> CodeJumpMode;
    ParaText MachineType;
    ParaValue<int> SerialNumber;
    ParaText BaseNumber;
    ParaText FixedInfo;
    ParaText JumpNumberMirvok;
    ParaValue<int> SingleLine;
    // [WORKMODE]
    ParaValue<int> ComboWorkMode;
    ParaValue<int> ComboFeedMode;
    ParaValue<int> UnloadCheck;
    ParaValue<int> ManualLoad;
    ParaValue<int> LoadDelay;
    ParaValue<int> MotoDelay;
    ParaValue<int> PalletDelay;
    ParaValue<int> BallefDelay;
    ParaValue<int> HaveMatrialDelay;
    ParaValue<int> TextFont;
    ParaValue<double> MarkCodePosX;
    ParaValue<double> MarkCodePosY;
    ParaValue<double> MarkCodePosX2;
    ParaValue<double> MarkCodePosY2;
    ParaValue<int> MarkCodePosType;
    ParaValue<double> TextFillAngle;
    // [CUTPARA]
    ParaValue<double> HeadHeight;
    ParaValue<double> JumpSpeed;
    ParaValue<int> Freq;
    ParaValue<int> JumpDelay;
    ParaValue<int> LaserOffDelay;
    ParaValue<int> LaserOnDelay;
    ParaValue<int> MarkDelay;
    ParaValue<int> MarkSpeed;
    ParaValue<int> PolygonDelay;
    ParaValue<int> Power;
    ParaValue<int> RepeatCnt;
};

class CQRCodePara : public CParaInfo {
public:
    /// dir empty: QRCodePara.ini in the program directory.
    explicit CQRCodePara(const std::filesystem::path& dir = {});

    /// Reads every key; 0 at the first key present with an empty value (the keys
    /// before it keep their new values, the rest their old ones).
    int Load() override;
    /// Zeroes the code layout values (QRErrCorLevel to TextOffset, QRCodeSourceData
    /// empty), CombCodeMode, ComboWorkMode to HaveMatrialDelay and CodeJump; the rest stay.
    void SetDefaults() override;
    /// Writes every key in place; 0 when a write fails.
    int Save() override;

    TQRCodeParaInfo Info;

    /// The key table in read order (tests and tools).
    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
};
