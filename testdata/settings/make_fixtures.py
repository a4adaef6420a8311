#!/usr/bin/env python3
"""Writes the calibration fixtures from the file rules, not from the program's writer.

rtc5_job_5x5.Ext: the 20-bit card's job file of a 5 x 5 grid, pitch 10 mm, factor
860, block width 40, current table D:\\cali\\StdCor.ct5, new table
D:\\cali\\Auto_MyCor.ct5, identity matrix; every point measured 0.01 mm right of and
0.02 mm below its place. Lines end in CR LF.
"""

n, pitch = 5, 10.0
lines = [
    "[INPUT]=D:\\cali\\StdCor",
    "[OUTPUT]=D:\\cali\\Auto_MyCor",
    "[CALIBRATION]=860",
    "[RTC4]=0",
    "[FITORDER]=0",
    "[SMOOTHING]=-1",
    "[AUTO_FIT]=0",
    "[TOLERANCE]=0.1",
    "",
    "[Limit(Bits)]=524288",
    "[Limit(mm)]=40",
    "[OffsetX]=0",
    "[OffsetY]=0",
    "[Deviation]=0.5",
    "",
    "[GRIDNUMBERS]=2 2;grid X,grid Y;points: 5 per line, 5 per column, total 25",
    "",
]
for key in ("GRIDVALUES_X", "GRIDVALUES_Y"):
    lines.append("[%s]=-20.000000 -10.000000 0.000000 10.000000" % key)
    lines.append("[%s]=20.000000 0.000000 0.000000 0.000000" % key)
    lines.append("")
lines.append("Xn     Yn         X mm           Y mm")
lines.append("")
for row in range(n):
    v = 2 - row
    for column in range(n):
        u = column - 2
        lines.append("%2d     %2d   %.6f    %.6f" % (u, v, u * pitch + 0.01, v * pitch - 0.02))
with open("rtc5_job_5x5.Ext", "wb") as f:
    f.write("".join(line + "\r\n" for line in lines).encode("ascii"))
