#!/usr/bin/env bash
# Sets what our readers make of the boards in testdata/camfiles/compare against
# gerbv's rendering of the same window (Debian package gerbv, a widely used open
# Gerber viewer), pixel by pixel. Prints for each file the share of dark pixels both
# agree on (dark in both over dark in either) and the same away from edges (pixels
# with all eight neighbours alike in both pictures), where the two rasterisers'
# rules for edge pixels do not count. Where gerbv reads a drill file wrongly or not at
# all, a seventh column names a Gerber file of the flashes the holes must land on, as
# large as the holes: gerbv renders that instead.
#
#   bench/camfiles/compare_with_gerbv.sh BUILD_DIR
#
# BUILD_DIR holds bench/camfiles/gerber_raster (cmake -DCV_BENCH=ON). Needs gerbv and
# ImageMagick's convert.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")/../.." && pwd)
boards=$here/testdata/camfiles/compare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file  x0 y0 width height (inches)  dpi  [reference]
while read -r file x0 y0 w h dpi reference; do
  [ -z "$file" ] && continue
  "$build/bench/camfiles/gerber_raster" "$boards/$file" "$x0" "$y0" "$w" "$h" "$dpi" "$work/ours.pbm"
  gerbv -x png -D "$dpi" -B 0 -O "${x0}x${y0}" -W "${w}x${h}" -b '#FFFFFF' -f '#000000FF' \
    -o "$work/gerbv.png" "$boards/${reference:-$file}" 2>/dev/null
  convert "$work/gerbv.png" -colorspace Gray -threshold 50% -compress none "$work/gerbv.pbm"
  python3 - "$file${reference:+ vs $reference}" "$work/ours.pbm" "$work/gerbv.pbm" <<'PY'
import sys

def read(path):
    tokens = open(path).read().split()
    assert tokens[0] == "P1"
    w, h = int(tokens[1]), int(tokens[2])
    bits = "".join(tokens[3:])
    return w, h, [bits[r * w:(r + 1) * w] for r in range(h)]

name = sys.argv[1]
w1, h1, a = read(sys.argv[2])
w2, h2, b = read(sys.argv[3])
w, h = min(w1, w2), min(h1, h2)
both = either = cb = ce = 0
def alike(img, r, c):
    v = img[r][c]
    return all(img[r + dr][c + dc] == v for dr in (-1, 0, 1) for dc in (-1, 0, 1))
for r in range(h):
    for c in range(w):
        x, y = a[r][c] == "1", b[r][c] == "1"
        both += x and y
        either += x or y
        if 0 < r < h - 1 and 0 < c < w - 1 and alike(a, r, c) and alike(b, r, c):
            cb += x and y
            ce += x or y
print(f"{name:24s} {w}x{h} px  agree {100.0 * both / max(either, 1):6.2f}%  "
      f"away from edges {100.0 * cb / max(ce, 1):6.2f}%  (dark px ours+gerbv {either})")
PY
done <<'LIST'
kicad_f_cu.gbr      0 0 1 1 1000
altium_gtl.gbx      0 0 1.8 1.6 1000
eagle_cmp.gbr       0 0 0.7 0.5 2000
allegro_top.art     0 0 1.4 1 1000
pads_panel.gbr      0 0 4 3.5 500
altium_pth.txt      0 0 1.8 1.4 1000
kicad_pth.drl       0 0 1 1 1000
noheader_drill.drl  0 0 2.5 1 1000
lpc_pour.gbr        0 0 1 1 1000
mentor_lp_ln.gbr    0 0 1 1 1000
stroke_turn_back.gbr 0 0 1 1 1000
dot_draws.gbr       0 0 0.7 0.5 2000
g93_origin.drl      0 0 1 0.8 1000
g93_origin.drl      0 0 1 0.8 1000 g93_origin_pads.gbr
allegro_fixed.drl   0 0 3 2 500 allegro_fixed_pads.gbr
LIST
