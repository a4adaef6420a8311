#!/usr/bin/env python3
"""Writes the inputs that once took the CAM readers minutes, replayed within a time
bound by the fuzz targets' slow-seed tests. Run from the checkout root:
    python3 testdata/camfiles/fuzz_slow/make_slow_seeds.py .
The Gerber files start with the target's option byte (2: apertures merged)."""
import sys, os
root = sys.argv[1]
slow = os.path.join(root, "testdata/camfiles/fuzz_slow")
os.makedirs(slow + "/camfiles_gerber_fuzz", exist_ok=True)
os.makedirs(slow + "/camfiles_dxf_fuzz", exist_ok=True)
hdr = "%FSLAX46Y46*%\n%MOMM*%\n"
# 7,000 round apertures whose diameters lie 2 nm apart: none equals another.
t = [hdr]
for i in range(7000):
    t.append("%%ADD%dC,%.6f*%%\n" % (10 + i, 0.5 + i * 0.000002))
t.append("D10*\nX0Y0D03*\nM02*\n")
open(slow + "/camfiles_gerber_fuzz/merge_2nm_apart.gbr", "wb").write(b"\x02" + "".join(t).encode())
# 7,000 macro apertures with seven modifiers each lying just above a boundary of
# the old index's coarse cells (1/1024 * 1.0123 mm); the last one tells them apart.
cell = 1.0 / 1024 * 1.0123
t = [hdr, "%AMSEVEN*1,1,$1,$2,$3*1,1,$4,$5,$6*1,1,$7,0,0*%\n"]
for i in range(7000):
    mods = "X".join([".0009889"] * 6 + ["%.7f" % ((i + 1) * cell + 3e-7)])
    t.append("%%ADD%dSEVEN,%s*%%\n" % (10 + i, mods))
t.append("D10*\nX0Y0D03*\nM02*\n")
open(slow + "/camfiles_gerber_fuzz/merge_border_modifiers.gbr", "wb").write(b"\x02" + "".join(t).encode())
# 2,000 step-and-repeat blocks of one flash each, every one repeated 100 x 100 times:
# 20 million copies without a bound over the whole file; 2 million with it.
t = ["%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\n"]
for b in range(2000):
    t.append("%%SRX100Y100I1J1*%%\nX%dY0D03*\n%%SR*%%\n" % (b * 100))
t.append("M02*\n")
open(slow + "/camfiles_gerber_fuzz/step_repeat_blocks_beyond_the_file_cap.gbr", "wb").write(b"\x00" + "".join(t).encode())
# 2,000 lines of a drill file, each repeating its hole 10,000 times: 20 million holes
# without a bound over the whole file; 2 million with it.
os.makedirs(slow + "/camfiles_drill_fuzz", exist_ok=True)
t = ["METRIC,TZ\nT1C0.5\nT1\nX1000Y1000\n"] + ["R10000X1\n"] * 2000 + ["M30\n"]
open(slow + "/camfiles_drill_fuzz/repeat_lines_beyond_the_file_cap.drl", "wb").write(b"\x00" + "".join(t).encode())
# 1,600 overlapping circles in a line inside one block, inserted once.
def pair(c, v): return "%d\n%s\n" % (c, v)
t = [pair(0, "SECTION"), pair(2, "BLOCKS"), pair(0, "BLOCK"), pair(2, "ROW"), pair(8, "0"),
     pair(10, "0"), pair(20, "0"), pair(70, "0")]
for i in range(1600):
    t += [pair(0, "CIRCLE"), pair(8, "0"), pair(10, "%.2f" % (i * 0.5)), pair(20, "0"), pair(40, "1")]
t += [pair(0, "ENDBLK"), pair(0, "ENDSEC"), pair(0, "SECTION"), pair(2, "ENTITIES"),
      pair(0, "INSERT"), pair(8, "0"), pair(2, "ROW"), pair(10, "0"), pair(20, "0"),
      pair(0, "ENDSEC"), pair(0, "EOF")]
open(slow + "/camfiles_dxf_fuzz/block_overlapping_circles.dxf", "w").write("".join(t))
