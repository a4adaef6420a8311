#!/usr/bin/python3
"""Writes the contours sample_mixed.dxf should give, computed from the file's own
tags (ezdxf's low-level tag reader, no entity layer of ezdxf) with plain geometry.

One line per contour: status, label, vertex count (-1: not fixed), extents
min x, min y, max x, max y. Status "agree": the engine's conversion must give it;
"differs": the engine gives something else today (see the label).

Run: /usr/bin/python3 testdata/camfiles/sample_mixed_geometry.py > testdata/camfiles/sample_mixed.contours
"""
import math
import os
import sys

from ezdxf.lldxf.tagger import ascii_tags_loader


def read(path):
    with open(path, encoding="cp1252") as f:
        tags = list(ascii_tags_loader(f))
    result = []
    section = None
    block = None
    i = 0
    while i < len(tags):
        t = tags[i]
        if t.code == 0 and t.value == "SECTION":
            section = tags[i + 1].value
            i += 2
            continue
        if t.code == 0 and t.value == "BLOCK":
            j = i + 1
            while tags[j].code != 0:
                if tags[j].code == 2:
                    block = tags[j].value
                j += 1
            i = j
            continue
        if t.code == 0 and t.value == "ENDBLK":
            block = None
            i += 1
            continue
        if t.code == 0 and t.value in ("ENDSEC", "EOF"):
            i += 1
            continue
        if t.code == 0:
            kind = t.value
            data = []
            j = i + 1
            while j < len(tags) and tags[j].code != 0:
                data.append((tags[j].code, tags[j].value))
                j += 1
            result.append((section, block, kind, data))
            i = j
            continue
        i += 1
    return result


def value(data, code, default=None):
    for c, v in data:
        if c == code:
            return float(v) if isinstance(default, float) or default is None and c >= 10 else v
    return default


def values(data, code):
    return [float(v) for c, v in data if c == code]


class Transform:
    """x' = A x + t, as a 2x2 matrix and an offset."""

    def __init__(self, a=1.0, b=0.0, c=0.0, d=1.0, tx=0.0, ty=0.0):
        self.m = (a, b, c, d, tx, ty)

    def apply(self, p):
        a, b, c, d, tx, ty = self.m
        return (a * p[0] + b * p[1] + tx, c * p[0] + d * p[1] + ty)

    def then(self, outer):
        """This transform followed by the outer one."""
        a, b, c, d, tx, ty = self.m
        A, B, C, D, TX, TY = outer.m
        return Transform(A * a + B * c, A * b + B * d, C * a + D * c, C * b + D * d,
                         A * tx + B * ty + TX, C * tx + D * ty + TY)


def insert_transform(data):
    x, y = value(data, 10, 0.0), value(data, 20, 0.0)
    sx, sy = value(data, 41, 1.0), value(data, 42, 1.0)
    angle = math.radians(value(data, 50, 0.0))
    co, si = math.cos(angle), math.sin(angle)
    # Scale, then rotate, then move to the insertion point (block base point 0, 0).
    return Transform(co * sx, -si * sy, si * sx, co * sy, x, y)


def extents(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def bulge_arc_points(p, q, bulge):
    """Points along the arc from p to q with the bulge (densely, for extents)."""
    sweep = 4 * math.atan(bulge)
    chord = math.dist(p, q)
    radius = chord / (2 * math.sin(abs(sweep) / 2))
    mx, my = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
    # The centre lies left of p->q for an anticlockwise arc of less than a half turn.
    h = math.sqrt(max(radius * radius - chord * chord / 4, 0))
    ux, uy = (q[0] - p[0]) / chord, (q[1] - p[1]) / chord
    side = 1 if (bulge > 0) == (abs(sweep) < math.pi) else -1
    cx, cy = mx - uy * h * side, my + ux * h * side
    a0 = math.atan2(p[1] - cy, p[0] - cx)
    return [(cx + radius * math.cos(a0 + sweep * k / 360), cy + radius * math.sin(a0 + sweep * k / 360))
            for k in range(361)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    items = read(os.path.join(here, "sample_mixed.dxf"))
    blocks = {}
    top = []
    for section, block, kind, data in items:
        if section == "BLOCKS" and block:
            blocks.setdefault(block, []).append((kind, data))
        elif section == "ENTITIES":
            top.append((kind, data))

    rows = []

    def emit(status, label, count, pts):
        rows.append((status, label, count) + extents(pts))

    # A polyline's centre line through its vertices, arcs where a vertex has a bulge.
    def polyline(kind, tf, where, vertices, closed):
        pts = []
        n = len(vertices)
        for i, (p, bulge) in enumerate(vertices):
            q = vertices[(i + 1) % n][0]
            if i == n - 1 and not closed:
                pts.append(p)
                break
            if abs(bulge) > 1e-6:
                pts += bulge_arc_points(p, q, bulge)
            else:
                pts += [p, q]
        count = n + (1 if closed else 0)
        emit("agree", where + kind.lower() + "-centre-line", count, [tf.apply(p) for p in pts])

    def walk(kind, data, tf, where):
        if kind == "LINE":
            emit("agree", where + "line", 2,
                 [tf.apply((value(data, 10, 0.0), value(data, 20, 0.0))), tf.apply((value(data, 11, 0.0), value(data, 21, 0.0)))])
        elif kind == "ARC":
            cx, cy, r = value(data, 10, 0.0), value(data, 20, 0.0), value(data, 40, 0.0)
            a0, a1 = math.radians(value(data, 50, 0.0)), math.radians(value(data, 51, 0.0))
            if a1 <= a0:
                a1 += 2 * math.pi
            pts = [tf.apply((cx + r * math.cos(a0 + (a1 - a0) * k / 360), cy + r * math.sin(a0 + (a1 - a0) * k / 360)))
                   for k in range(361)]
            emit("agree", where + "arc", 2, pts)
        elif kind == "CIRCLE":
            cx, cy, r = value(data, 10, 0.0), value(data, 20, 0.0), value(data, 40, 0.0)
            pts = [tf.apply((cx + r * math.cos(2 * math.pi * k / 720), cy + r * math.sin(2 * math.pi * k / 720)))
                   for k in range(721)]
            a, b, c, d, _, _ = tf.m
            uneven = abs(math.hypot(a, c) - math.hypot(b, d)) > 1e-9
            # Scaled unevenly a circle becomes an ellipse; the engine keeps a circle.
            emit("differs" if uneven else "agree", where + ("circle-becomes-ellipse" if uneven else "circle"), -1, pts)
        elif kind == "LWPOLYLINE":
            xs, ys = values(data, 10), values(data, 20)
            polyline(kind, tf, where, [((x, y), 0.0) for x, y in zip(xs, ys)], int(value(data, 70, "0")) & 1 == 1)
        elif kind == "SOLID":
            corners = [(value(data, 10, 0.0), value(data, 20, 0.0)), (value(data, 11, 0.0), value(data, 21, 0.0)),
                       (value(data, 13, 0.0), value(data, 23, 0.0)), (value(data, 12, 0.0), value(data, 22, 0.0))]
            emit("agree", where + "solid", -1, [tf.apply(p) for p in corners])
        elif kind == "INSERT":
            name = value(data, 2, "")
            inner = insert_transform(data).then(tf)
            for k, d in blocks.get(name, []):
                walk(k, d, inner, where + name + "/")
        elif kind == "MLINE":
            # Two elements at offsets +1 and -1 of the style, straight between the vertices.
            verts = [(x, y) for x, y in zip(values(data, 11), values(data, 21))]
            for off in (1.0, -1.0):
                emit("differs", where + "mline-element(engine: none)", 2, [tf.apply((x, y + off)) for x, y in verts])

    i = 0
    while i < len(top):
        kind, data = top[i]
        if kind == "POLYLINE":
            vertices = []
            j = i + 1
            while top[j][0] == "VERTEX":
                d = top[j][1]
                vertices.append(((value(d, 10, 0.0), value(d, 20, 0.0)), value(d, 42, 0.0)))
                j += 1
            polyline(kind, Transform(), "", vertices, int(value(data, 70, "0")) & 1 == 1)
            i = j + 1  # past SEQEND
            continue
        if kind == "TEXT":
            i += 1  # its strokes follow the engine's font: not computed here
            continue
        walk(kind, data, Transform(), "")
        i += 1

    for status, label, count, x1, y1, x2, y2 in rows:
        print(f"{status} {label} {count} {x1:.6f} {y1:.6f} {x2:.6f} {y2:.6f}")


if __name__ == "__main__":
    main()
