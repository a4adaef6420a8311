#!/usr/bin/env python3
"""Builds the LayerPara.ini fixtures from the file's rules: 13 layer sections, then
[ARRAYPARA], [MEASUREHEIGHT], [ARRAYOFFSET], [ARRAYOFFSET2], [CURCUTPARA]; GBK bytes,
every line ended by a single LF.

  LayerPara.defaults.ini  what a table loaded from a missing file saves
  LayerPara.values.ini    every value distinct, so a swapped key or format shows
"""
import os

# key, format, default
LAYER_KEYS = [
    ("Power", "%.2f", 0), ("Freq", "%d", 0), ("Power2", "%.2f", 0), ("Freq2", "%d", 0),
    ("MarkSpeed", "%d", 0), ("MarkDelay", "%d", 0), ("HeadHeight", "%f", 0),
    ("RepeatCnt", "%d", 0), ("TurnCnt", "%d", 0), ("JumpSpeed", "%f", 0),
    ("JumpDelay", "%d", 0), ("PolygonDelay", "%d", 0), ("LaserOnDelay", "%d", 0),
    ("LaserOffDelay", "%d", 0), ("DutyCycle", "%.4f", 0), ("TurnPathOpt", "%d", 0),
    ("LayerDelay", "%d", 0), ("EnablePlatformMove", "%d", 0), ("CountForPlatformMove", "%d", 1),
    ("PatformMoveZDist", "%.4f", 0), ("NoCutTheLayerDirll", "%d", 0), ("BackLineLength", "%d", 0),
    ("StartLineLength", "%d", 0), ("UseLengthCompenstate", "%d", 0), ("EdgeLevel", "%d", 10),
    ("UseVarPolyDelay", "%d", 0), ("AnalogVolt", "%.4f", 0), ("BlockDrillLessAddTurn", "%d", 0),
    ("AddTurnCount", "%d", 0), ("SpwmFsInitPluseWide", "%.2f", 50), ("SpwmFsPluseWideStep", "%.2f", 1),
    ("ColdCut", "%d", 0),
]

PLATFORM_KEYS = [f"Platform{p}{what}PosAbs{axis}" for p in (1, 2)
                 for what in ("Load", "Unload", "LocNear") for axis in ("X", "Y")]


def sections(value):
    """value(section, key, format, default, serial) gives the text of one key."""
    serial = iter(range(10000))
    out = []

    def put(section, key, fmt, default):
        out.append((section, key, value(section, key, fmt, default, next(serial))))

    for n in range(1, 14):
        for key, fmt, default in LAYER_KEYS:
            put(f"CutParaLayer{n}", key, fmt, default)
    for key, fmt, default in [("ArrayOffsetX", "%.4f", 0), ("ArrayOffsetY", "%.4f", 0),
                              ("UseOffset", "%d", 0), ("BoardWidth", "%.4f", 0),
                              ("NumberX", "%d", 1), ("NumberY", "%d", 1)]:
        put("ARRAYPARA", key, fmt, default)
    for key in PLATFORM_KEYS:
        put("ARRAYPARA", key, "%.4f", 0)
    put("MEASUREHEIGHT", "SenorBaseHight", "%.4f", 0)
    put("MEASUREHEIGHT", "SenorBaseHight2", "%.4f", 0)
    put("MEASUREHEIGHT", "UseSensorOffset", "%d", 0)
    for p in (1, 2):
        for i in range(1, 5):
            put("MEASUREHEIGHT", f"DisplacementSensorPlatform{p}DetectorX{i}", "%.4f", 0)
            put("MEASUREHEIGHT", f"DisplacementSensorPlatform{p}DetectorY{i}", "%.4f", 0)
    put("MEASUREHEIGHT", "SenorHight", "%.4f", 0)
    put("MEASUREHEIGHT", "SenorHightCheckPosType", "%d", 0)
    for i in range(12):
        put("ARRAYOFFSET", f"ArrayBlockOffsetX{i}", "%.3f", 0)
        put("ARRAYOFFSET", f"ArrayBlockOffsetY{i}", "%.3f", 0)
    for i in range(12):
        put("ARRAYOFFSET2", f"ArrayBlockOffsetX{i}2", "%.3f", 0)
        put("ARRAYOFFSET2", f"ArrayBlockOffsetY{i}2", "%.3f", 0)
    put("CURCUTPARA", "CurGlobalLayerParaName", "%s", "默认参数")
    return out


def write(name, entries):
    text, current = "", None
    for section, key, val in entries:
        if section != current:
            text += f"[{section}]\n"
            current = section
        text += f"{key}={val}\n"
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as f:
        f.write(text.encode("gbk"))


def default_value(section, key, fmt, default, serial):
    return fmt % default


def distinct_value(section, key, fmt, default, serial):
    if fmt == "%s":
        return "客户甲 厚板"
    if key == "EdgeLevel":
        return "65535"  # -1 held in 16 bits, written unsigned
    if fmt == "%d":
        return "%d" % (serial - 300)  # negative values too
    return fmt % (serial + 0.3)


write("LayerPara.defaults.ini", sections(default_value))
write("LayerPara.values.ini", sections(distinct_value))
