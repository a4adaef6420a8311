/*
 * Ties every QRCodePara.ini setting to a member of Info through one key table, which the
 * constructor builds and which Load and Save both walk. Reading and writing therefore cover the
 * same keys in the same order. SetDefaults works apart from the table: it assigns part of Info
 * directly, with values that partly differ from the load defaults held in the table.
 */
#include "app/params/qr_code_para.h"

using params::Key;

namespace {

// Each entry names the section, the key, the member it fills and the text used when the file lacks
// the key; the trailing number on double members is the count of decimals. Entries refer to the
// members of r, so r must live as long as the table. Row order is read order, and since reading
// stops at an empty value, moving a row changes which settings survive a failed load.
std::vector<params::IniKey> MakeKeys(TQRCodeParaInfo& r)
{
    return {
        Key("QRCODE", "QRErrCorLevel", r.QRErrCorLevel, "0"),
        Key("QRCODE", "Invert", r.Invert, "0"),
        Key("QRCODE", "TextSize", r.TextSize, "4", 4),
        Key("QRCODE", "FillText", r.FillText, "0"),
        Key("QRCODE", "RotAngle", r.RotAngle, "0", 4),
        Key("QRCODE", "QRCodeSize", r.QRCodeSize, "4", 4),
        Key("QRCODE", "QRCodeScanDist", r.QRCodeScanDist, "0.02", 4),
        Key("QRCODE", "QRCodeScanAngle", r.QRCodeScanAngle, "0", 4),
        Key("QRCODE", "RecognizeQRCode", r.RecognizeQRCode, "0"),
        Key("QRCODE", "MarkMode", r.MarkMode, "0"),
        Key("QRCODE", "PalletBaseWidth", r.PalletBaseWidth, "0", 4),
        Key("QRCODE", "PalletWidth", r.PalletWidth, "0", 4),
        Key("QRCODE", "CompensationValue", r.CompensationValue, "0", 4),
        Key("QRCODE", "JumpNumber", r.JumpNumber, "0"),
        Key("QRCODE", "QRCodeSourceData", r.QRCodeSourceData, "0"),
        Key("QRCODE", "TextWidth", r.TextWidth, "2", 4),
        Key("QRCODE", "TextPosition", r.TextPosition, "0"),
        Key("QRCODE", "TextOffset", r.TextOffset, "1", 4),
        Key("QRCODE", "CombCodeMode", r.CombCodeMode, "0"),
        Key("QRCODE", "RowSpace", r.RowSpace, "0", 4),
        Key("QRCODE", "DoubleRowMark", r.DoubleRowMark, "0"),
        Key("QRCODE", "CodeHead", r.CodeHead, "0"),
        Key("QRCODE", "CodeEnd", r.CodeEnd, "0"),
        Key("QRCODE", "CodeJump", r.CodeJump, "0000"),
        Key("QRCODE", "CodeJumpMode", r.CodeJumpMode, "0"),
        Key("QRCODE", "MachineType", r.MachineType, "123"),
        Key("QRCODE", "SerialNumber", r.SerialNumber, "0"),
        Key("QRCODE", "BaseNumber", r.BaseNumber, "123").Empty(),
        Key("QRCODE", "FixedInfo", r.FixedInfo, "123").Empty(),
        Key("QRCODE", "JumpNumberMirvok", r.JumpNumberMirvok, "123").Empty(),
        Key("QRCODE", "SingleLine", r.SingleLine, "0"),
        Key("WORKMODE", "ComboWorkMode", r.ComboWorkMode, "0"),
        Key("WORKMODE", "ComboFeedMode", r.ComboFeedMode, "0"),
        Key("WORKMODE", "UnloadCheck", r.UnloadCheck, "0"),
        Key("WORKMODE", "ManualLoad", r.ManualLoad, "0"),
        Key("WORKMODE", "LoadDelay", r.LoadDelay, "0"),
        Key("WORKMODE", "MotoDelay", r.MotoDelay, "0"),
        Key("WORKMODE", "PalletDelay", r.PalletDelay, "0"),
        Key("WORKMODE", "BallefDelay", r.BallefDelay, "0"),
        Key("WORKMODE", "HaveMatrialDelay", r.HaveMatrialDelay, "0"),
        Key("WORKMODE", "TextFont", r.TextFont, "0"),
        Key("WORKMODE", "MarkCodePosX", r.MarkCodePosX, "0", 4),
        Key("WORKMODE", "MarkCodePosY", r.MarkCodePosY, "0", 4),
        Key("WORKMODE", "MarkCodePosX2", r.MarkCodePosX2, "0", 4),
        Key("WORKMODE", "MarkCodePosY2", r.MarkCodePosY2, "0", 4),
        Key("WORKMODE", "MarkCodePosType", r.MarkCodePosType, "0"),
        Key("WORKMODE", "TextFillAngle", r.TextFillAngle, "0", 4),
        Key("CUTPARA", "HeadHeight", r.HeadHeight, "0", 4),
        Key("CUTPARA", "JumpSpeed", r.JumpSpeed, "5000", 4),
        Key("CUTPARA", "Freq", r.Freq, "100000"),
        Key("CUTPARA", "JumpDelay", r.JumpDelay, "0"),
        Key("CUTPARA", "LaserOffDelay", r.LaserOffDelay, "0"),
        Key("CUTPARA", "LaserOnDelay", r.LaserOnDelay, "0"),
        Key("CUTPARA", "MarkDelay", r.MarkDelay, "1000"),
        Key("CUTPARA", "MarkSpeed", r.MarkSpeed, "1000"),
        Key("CUTPARA", "PolygonDelay", r.PolygonDelay, "0"),
        Key("CUTPARA", "Power", r.Power, "50"),
        Key("CUTPARA", "RepeatCnt", r.RepeatCnt, "1"),
    };
}

}  // namespace

CQRCodePara::CQRCodePara(const std::filesystem::path& dir) : CParaInfo(dir, "QRCodePara.ini")
{
    // The table has to point at this object's own Info, because Load and Save reach the settings
    // only through it.
    keys_ = MakeKeys(Info);
    SetDefaults();
}

// A result of 0 can leave Info mixed. With TextSize present but empty, for instance, QRErrCorLevel
// and Invert already hold the file's values while TextSize, RotAngle and everything after them
// keep the old ones.
int CQRCodePara::Load() { return params::LoadIniFile(Path(), keys_) ? 1 : 0; }

int CQRCodePara::Save() { return params::SaveIniFile(Path(), keys_); }

// These values are not what Load gives for absent keys: TextSize becomes 0 here but 4 from a file
// without that key, and QRCodeScanDist 0 against 0.02.
void CQRCodePara::SetDefaults()
{
    TQRCodeParaInfo& r = Info;
    // Integer and double members need separate loops, since the pointers in one braced list must
    // share a type. A new setting is reset only if it is added to the list of its type.
    for (auto* v : {&r.QRErrCorLevel, &r.Invert, &r.FillText, &r.RecognizeQRCode, &r.MarkMode, &r.JumpNumber,
                    &r.TextPosition, &r.CombCodeMode, &r.ComboWorkMode, &r.ComboFeedMode, &r.UnloadCheck,
                    &r.ManualLoad, &r.LoadDelay, &r.MotoDelay, &r.PalletDelay, &r.BallefDelay, &r.HaveMatrialDelay,
                    &r.CodeJump})
        *v = 0;
    for (auto* v : {&r.TextSize, &r.RotAngle, &r.QRCodeSize, &r.QRCodeScanDist, &r.QRCodeScanAngle,
                    &r.PalletBaseWidth, &r.PalletWidth, &r.CompensationValue, &r.TextWidth, &r.TextOffset})
        *v = 0.0;
    // A text member fits neither pointer list, so it is cleared on its own.
    r.QRCodeSourceData = std::string();
}
