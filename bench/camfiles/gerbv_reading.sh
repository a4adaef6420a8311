#!/usr/bin/env bash
# Prints what gerbv makes of the small Gerber fixtures that the reader's tests set
# against it (testdata/camfiles/gerber/), the numbers those tests hold:
#  - gerbv's own export of the file as RS-274X (coordinates and apertures as gerbv
#    read them, in inches; it leaves out image transforms such as SF);
#  - the dark shapes of gerbv's rendering, each as its box (inches) and area
#    (square inches), found as the connected groups of dark pixels.
#
#   bench/camfiles/gerbv_reading.sh
#
# Needs gerbv, ImageMagick's convert and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
fixtures=$here/testdata/camfiles/gerber
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file  x0 y0 width height (inches)  dpi
while read -r file x0 y0 w h dpi; do
  [ -z "$file" ] && continue
  echo "== $file"
  gerbv -x rs274x -o "$work/export.gbr" "$fixtures/$file" 2>"$work/messages" || true
  sed -n '/Define apertures/,$p' "$work/export.gbr" | grep -v '^G04'
  grep -v '^$' "$work/messages" || true
  gerbv -x png -D "$dpi" -B 0 -O "${x0}x${y0}" -W "${w}x${h}" -b '#FFFFFF' -f '#000000FF' \
    -o "$work/gerbv.png" "$fixtures/$file" 2>/dev/null
  convert "$work/gerbv.png" -colorspace Gray -threshold 50% -compress none "$work/gerbv.pbm"
  python3 - "$work/gerbv.pbm" "$dpi" "$x0" "$y0" <<'PY'
import sys
tokens = open(sys.argv[1]).read().split()
w, h = int(tokens[1]), int(tokens[2])
bits = "".join(tokens[3:])
dpi, x0, y0 = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
dark = {(i % w, h - 1 - i // w) for i, c in enumerate(bits) if c == "1"}
seen, shapes = set(), []
for start in sorted(dark):
    if start in seen:
        continue
    seen.add(start)
    stack, group = [start], []
    while stack:
        cx, cy = stack.pop()
        group.append((cx, cy))
        for n in ((cx + 1, cy), (cx - 1, cy), (cx, cy + 1), (cx, cy - 1)):
            if n in dark and n not in seen:
                seen.add(n)
                stack.append(n)
    xs = [p[0] for p in group]
    ys = [p[1] for p in group]
    shapes.append((min(xs) / dpi + x0, (max(xs) + 1) / dpi + x0, min(ys) / dpi + y0, (max(ys) + 1) / dpi + y0,
                   len(group) / dpi / dpi))
for s in sorted(shapes):
    print(f"  shape x {s[0]:.4f}..{s[1]:.4f}  y {s[2]:.4f}..{s[3]:.4f}  area {s[4]:.5f}")
PY
done <<'LIST'
unit_codes_after_mo.gbr    -0.5 -0.5 4 2 500
scale_factor_apertures.gbr 0 0 2.5 2 1000
unequal_arc_radii.gbr      -1 -0.5 4.5 2 500
mirror_pads.gbr            -1 0 1 1 1000
image_name_after_apertures.gbr 0 0 1 0.5 1000
image_rotation.gbr         -1 0 1 1 1000
incremental_coordinates.gbr 0 0 1 0.5 1000
offset_after_objects.gbr   0 0 1 1 1000
unit_code_mid_line.gbr     -0.5 -0.5 4 1 500
unit_code_in_region.gbr    -0.5 -0.5 2 2 500
negative_scale_factor.gbr  -2 -1 4 2 1000
LIST
