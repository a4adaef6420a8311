#!/usr/bin/python3
"""Writes DXF files with ezdxf, an independent DXF writer, and beside each file the
entity counts per block and type as ezdxf reports them. The reader's tests read the
files and must find the same counts.

Run with Debian's python3 (package python3-ezdxf):
    /usr/bin/python3 testdata/dxf/make_ezdxf_fixtures.py [OUTPUT_FOLDER]
"""
import collections
import math
import os
import sys

import ezdxf

# The kinds the reader keeps as records; ezdxf's counts of other kinds are not compared.
KEPT = {"POINT", "LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE", "ARC", "ELLIPSE", "TEXT", "MTEXT", "INSERT",
        "SOLID", "XLINE", "RAY", "TRACE", "3DFACE", "VIEWPORT", "WIPEOUT", "DIMENSION", "SPLINE", "HATCH"}

# Text the files carry outside ASCII, by version: R12 in code page 1252, R2000 in code
# page 936, R2013 in UTF-8.
TEXTS = {
    "R12": ("cp1252", "Caf\u00e9 cr\u00e8me \u20ac 5"),
    "R2000": ("gbk", "\u6fc0\u5149\u5207\u5272"),
    "R2013": ("cp1252", "\u6fc0\u5149\u5207\u5272\u63a7\u5236\u7cfb\u7edf \u2014 caf\u00e9"),
}


def add_shapes(space, version, text, offset):
    x0, y0 = offset
    space.add_line((x0, y0), (x0 + 10, y0 + 5), dxfattribs={"layer": "Cut", "color": 1})
    space.add_circle((x0 + 5, y0 + 5), 2.5)
    space.add_arc((x0, y0), 3, 30, 150)
    # Entities in the mirrored plane of a negative-Z extrusion.
    space.add_circle((-x0 - 5, y0 + 5, 0), 1.5, dxfattribs={"extrusion": (0, 0, -1)})
    space.add_arc((-x0, y0, 0), 4, 10, 80, dxfattribs={"extrusion": (0, 0, -1)})
    space.add_point((x0 + 1, y0 + 1))
    space.add_solid([(x0, y0), (x0 + 1, y0), (x0, y0 + 1)])
    space.add_trace([(x0, y0), (x0 + 2, y0), (x0, y0 + 2), (x0 + 2, y0 + 2)])
    space.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
    space.add_text(text, dxfattribs={"height": 2.5, "rotation": 15}).set_placement((x0, y0 - 5))
    space.add_polyline2d([(x0, y0), (x0 + 5, y0), (x0 + 5, y0 + 5)], close=True)
    space.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    if version == "R12":
        return
    space.add_lwpolyline([(x0, y0, 0, 0, 0.5), (x0 + 4, y0, 0, 0, 0), (x0 + 4, y0 + 4)], format="xyseb", close=True)
    space.add_lwpolyline([(0, 0), (3, 0), (3, 3)], dxfattribs={"extrusion": (0, 0, -1)})
    space.add_ellipse((x0, y0), major_axis=(4, 1), ratio=0.5, start_param=0, end_param=math.pi)
    space.add_mtext(text + "\\P" + "second line " * 30, dxfattribs={"char_height": 2})
    space.add_spline([(0, 0), (2, 3), (5, 1), (8, 4), (10, 0)])
    space.add_open_spline([(0, 0, 0), (1, 2, 0), (3, 1, 0), (4, 4, 0)])
    space.add_xline((0, 0), (1, 1))
    space.add_ray((0, 0), (1, 0))
    hatch = space.add_hatch(color=3)
    hatch.paths.add_polyline_path([(x0, y0), (x0 + 10, y0), (x0 + 10, y0 + 10), (x0, y0 + 10)], is_closed=True)
    edge = space.add_hatch(color=4)
    edges = edge.paths.add_edge_path()
    edges.add_line((0, 0), (10, 0))
    edges.add_arc((10, 5), 5, -90, 90)
    edges.add_line((10, 10), (0, 10))
    edges.add_line((0, 10), (0, 0))
    pattern = space.add_hatch()
    pattern.set_pattern_fill("ANSI31", scale=0.5)
    pattern.paths.add_polyline_path([(20, 0), (30, 0), (25, 8)], is_closed=True)


def make(version, folder):
    encoding, text = TEXTS[version]
    doc = ezdxf.new(version, setup=True)
    doc.encoding = encoding
    doc.layers.add("Cut", color=1)
    doc.layers.add("Off", color=5).off()

    bolt = doc.blocks.new("Bolt", base_point=(1, 1))
    bolt.add_circle((0, 0), 1)
    bolt.add_line((-1, 0), (1, 0))
    nut = doc.blocks.new("Nut")
    nut.add_blockref("Bolt", (0, 0), dxfattribs={"rotation": 30})
    nut.add_lwpolyline([(0, 0), (1, 0), (1, 1)]) if version != "R12" else nut.add_polyline2d([(0, 0), (1, 0)])

    msp = doc.modelspace()
    add_shapes(msp, version, text, (0, 0))
    msp.add_blockref("Bolt", (20, 20), dxfattribs={"xscale": 2, "yscale": 2})
    msp.add_blockref("Nut", (30, 20), dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_blockref("Bolt", (40, 20), dxfattribs={"column_count": 3, "row_count": 2, "column_spacing": 5,
                                                     "row_spacing": 5})
    dim = msp.add_linear_dim(base=(0, 30), p1=(0, 25), p2=(10, 25))
    dim.render()
    if version != "R12":
        psp = doc.layout("Layout1")
        psp.add_line((0, 0), (100, 50))
        psp.add_circle((50, 50), 10)

    name = "ezdxf_" + version.lower()
    doc.saveas(os.path.join(folder, name + ".dxf"))
    if version == "R2000":
        doc.saveas(os.path.join(folder, name + "_binary.dxf"), fmt="bin")

    counts = collections.Counter()
    for block in doc.blocks:
        for entity in block:
            if entity.dxftype() in KEPT:
                counts[(block.name, entity.dxftype())] += 1
    with open(os.path.join(folder, name + ".counts"), "w", encoding="utf-8") as f:
        f.write("# block\ttype\tcount, as ezdxf %s reports them\n" % ezdxf.__version__)
        for (block, kind), n in sorted(counts.items()):
            f.write("%s\t%s\t%d\n" % (block, kind, n))


def make_layers(folder):
    """A drawing whose layers are in every state a layer can have, one line on each,
    with the current layer, linetype, text style and point display set. R2010, as
    layer true colours need R2004 or later."""
    doc = ezdxf.new("R2010", setup=True)
    doc.layers.add("Cut", color=1)
    doc.layers.add("Hidden", color=5).off()
    doc.layers.add("Frozen", color=3).freeze()
    doc.layers.add("Locked", color=4).lock()
    doc.layers.add("NoPlot", color=6).dxf.plot = 0
    doc.layers.add("TrueColour", true_color=ezdxf.rgb2int((0x33, 0x66, 0x99)))
    doc.layers.add("Thick", color=2, linetype="DASHED", lineweight=50).description = "kept out of the cut"
    doc.styles.add("Notes", font="txt.shx")
    doc.header["$CLAYER"] = "Cut"
    doc.header["$CELTYPE"] = "DASHED"
    doc.header["$TEXTSTYLE"] = "Notes"
    doc.header["$PDMODE"] = 34
    doc.header["$PDSIZE"] = 2.5
    msp = doc.modelspace()
    for i, layer in enumerate(("Cut", "Hidden", "Frozen", "Locked", "NoPlot", "TrueColour", "Thick")):
        msp.add_line((0, i * 10), (20, i * 10 + 5), dxfattribs={"layer": layer})
    doc.saveas(os.path.join(folder, "ezdxf_layers.dxf"))


def make_texts(folder):
    """Multi-line texts as R2018 writes them, some with column data after group 101
    ("Embedded Object") that repeats the groups of the text's own place, width and
    height, and references to blocks that hold only an attribute definition or only
    a leader. Beside the file, what ezdxf reads back for each multi-line text."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_mtext("turned thirty degrees", dxfattribs={"insert": (10, 10), "char_height": 2.5, "rotation": 30})
    msp.add_mtext("level", dxfattribs={"insert": (10, 30), "char_height": 2, "width": 40})
    msp.add_mtext_static_columns(["first column", "second column"], width=20, gutter_width=2, height=30,
                                 dxfattribs={"insert": (100, 50), "char_height": 2.5})
    msp.add_mtext_dynamic_auto_height_columns("a b c " * 20, width=15, gutter_width=1, height=10, count=3,
                                              dxfattribs={"insert": (40, 60), "char_height": 1.5})
    msp.add_mtext_dynamic_manual_height_columns("x y z " * 20, width=15, gutter_width=1, heights=[10, 12],
                                                dxfattribs={"insert": (70, 60), "char_height": 1.5})
    tag = doc.blocks.new("Tag")
    tag.add_attdef("PART", (0, 0), dxfattribs={"height": 2})
    note = doc.blocks.new("Note")
    note.add_leader([(0, 0), (5, 5), (10, 5)])
    bolt = doc.blocks.new("Bolt")
    bolt.add_circle((0, 0), 1)
    msp.add_blockref("Tag", (5, 5)).add_auto_attribs({"PART": "A-17"})
    msp.add_blockref("Tag", (5, 15)).add_auto_attribs({"PART": "B-2"})
    msp.add_blockref("Note", (15, 5))
    msp.add_blockref("Bolt", (25, 5))
    path = os.path.join(folder, "ezdxf_r2018_mtext.dxf")
    doc.saveas(path)
    with open(os.path.join(folder, "ezdxf_r2018_mtext.expect"), "w", encoding="utf-8") as f:
        f.write("# handle\tx\ty\trotation (degrees)\tcharacter height\twidth, as ezdxf %s reads them back\n"
                % ezdxf.__version__)
        for mtext in ezdxf.readfile(path).modelspace().query("MTEXT"):
            f.write("%s\t%r\t%r\t%r\t%r\t%r\n" % (mtext.dxf.handle, mtext.dxf.insert.x, mtext.dxf.insert.y,
                                                   mtext.get_rotation(), mtext.dxf.char_height,
                                                   mtext.dxf.get("width", 0.0)))


def make_placements(folder):
    """Block arrays, entities seen from the other side of their plane (extrusion
    0,0,-1) and a rational spline, each on its own layer. Beside the file, ezdxf's own
    reading of each: the extents of what it draws (ezdxf.bbox over the virtual
    entities, a block array through Insert.multi_insert) and, for the text, the world
    direction of its baseline."""
    doc = ezdxf.new("R2018")
    pad = doc.blocks.new("Pad")
    pad.add_lwpolyline([(0, 0), (2, 0), (2, 1), (0, 1)], close=True)
    pad.add_line((0, 0), (3, 0.5))
    msp = doc.modelspace()
    for name in ("Array", "ArrayTurned", "MirroredLine", "MirroredInsert", "MirroredArray", "MirroredText",
                 "NurbsArc"):
        doc.layers.add(name)
    msp.add_blockref("Pad", (100, 0), dxfattribs={"layer": "Array", "column_count": 5, "row_count": 5,
                                                  "column_spacing": 10, "row_spacing": 6})
    msp.add_blockref("Pad", (200, 50), dxfattribs={"layer": "ArrayTurned", "column_count": 3, "row_count": 2,
                                                   "column_spacing": 8, "row_spacing": 5, "rotation": 30,
                                                   "xscale": 2, "yscale": 1.5})
    msp.add_line((10, 10, 0), (20, 15, 0), dxfattribs={"layer": "MirroredLine", "extrusion": (0, 0, -1)})
    msp.add_blockref("Pad", (30, 5), dxfattribs={"layer": "MirroredInsert", "extrusion": (0, 0, -1),
                                                 "rotation": 30, "xscale": 1.5})
    msp.add_blockref("Pad", (60, -20), dxfattribs={"layer": "MirroredArray", "extrusion": (0, 0, -1),
                                                   "rotation": 20, "column_count": 3, "row_count": 2,
                                                   "column_spacing": 7, "row_spacing": 4})
    msp.add_text("MIRRORED", dxfattribs={"layer": "MirroredText", "extrusion": (0, 0, -1), "rotation": 25,
                                         "height": 2.5, "insert": (40, 30)})
    # A quarter circle of radius 20 about the origin as a rational quadratic curve.
    spline = msp.add_rational_spline([(20, 0), (20, 20), (0, 20)], [1, math.sqrt(0.5), 1], degree=2,
                                     dxfattribs={"layer": "NurbsArc"})
    spline.dxf.flags = spline.dxf.flags | 8  # planar
    path = os.path.join(folder, "ezdxf_r2018_placements.dxf")
    doc.saveas(path)

    from ezdxf import bbox
    from ezdxf.math import OCS, Vec3
    back = ezdxf.readfile(path).modelspace()
    with open(os.path.join(folder, "ezdxf_r2018_placements.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\tx1\ty1\tx2\ty2 of what ezdxf %s draws, or for a text: direction x, y of its "
                "baseline and its insertion point\n" % ezdxf.__version__)
        for e in back:
            layer = e.dxf.layer
            if e.dxftype() == "TEXT":
                ocs = OCS(e.dxf.extrusion)
                d = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
                p = ocs.to_wcs(e.dxf.insert)
                f.write("%s\t%r\t%r\t%r\t%r\n" % (layer, d.x, d.y, p.x, p.y))
                continue
            parts = list(e.multi_insert()) if e.dxftype() == "INSERT" else [e]
            box = bbox.extents(parts, fast=False)
            f.write("%s\t%r\t%r\t%r\t%r\n" % (layer, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def make_widths(folder):
    """Polylines with widths, each on its own layer: a constant width (group 43), widths
    of single vertices, the default widths of a 2D POLYLINE standing for vertices that
    give none, a wide arc, a wide closed square, and widths that change along arcs.
    Beside the file, the extents of what
    ezdxf draws for each (ezdxf.bbox, which draws a wide polyline as its band)."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for name in ("ConstWidth", "VertexWidths", "DefaultWidths", "WideArc", "WideClosed", "OwnOverDefault",
                 "TaperedArc", "TaperIntoArc"):
        doc.layers.add(name)
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": "ConstWidth", "const_width": 2})
    msp.add_lwpolyline([(20, 0, 0, 4, 0), (30, 0, 0, 0, 0)], format="xyseb", dxfattribs={"layer": "VertexWidths"})
    msp.add_polyline2d([(40, 0), (50, 0), (50, 5)], dxfattribs={"layer": "DefaultWidths", "default_start_width": 1,
                                                                "default_end_width": 1})
    msp.add_lwpolyline([(60, 0, 0, 0, 1), (70, 0, 0, 0, 0)], format="xyseb",
                       dxfattribs={"layer": "WideArc", "const_width": 2})
    msp.add_lwpolyline([(80, 0), (90, 0), (90, 10), (80, 10)], close=True,
                       dxfattribs={"layer": "WideClosed", "const_width": 2})
    own = msp.add_polyline2d([(100, 0), (110, 0), (120, 0)], dxfattribs={"layer": "OwnOverDefault",
                                                                         "default_start_width": 1,
                                                                         "default_end_width": 1})
    own.vertices[0].dxf.start_width = 3
    own.vertices[0].dxf.end_width = 3
    msp.add_lwpolyline([(130, 0, 3, 1, 1), (140, 0, 0, 0, 0)], format="xyseb", dxfattribs={"layer": "TaperedArc"})
    msp.add_lwpolyline([(150, 0, 0, 2, 0), (160, 0, 2, 0, -0.5), (170, 0, 0, 0, 0)], format="xyseb",
                       dxfattribs={"layer": "TaperIntoArc"})
    path = os.path.join(folder, "ezdxf_r2000_widths.dxf")
    doc.saveas(path)

    from ezdxf import bbox
    back = ezdxf.readfile(path).modelspace()
    with open(os.path.join(folder, "ezdxf_r2000_widths.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\tx1\ty1\tx2\ty2 of what ezdxf %s draws\n" % ezdxf.__version__)
        for e in back:
            box = bbox.extents([e], fast=False)
            f.write("%s\t%r\t%r\t%r\t%r\n" % (e.dxf.layer, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def make_attribs(folder):
    """References whose attributes differ from their block's definitions: moved to a
    place of their own, invisible where the definition is visible and the other way
    round, and attributes without a definition. The definitions lie far above (y 100
    and more), the invisible attributes far above that (y 200 and more): nothing there
    may be drawn or cut. Beside the file, each attribute as ezdxf reads it back."""
    doc = ezdxf.new("R2000")
    tag = doc.blocks.new("Tag")
    tag.add_circle((0, 0), 1)
    tag.add_attdef("PART", (0, 100), dxfattribs={"height": 2})
    tag.add_attdef("NOTE", (0, 110), dxfattribs={"height": 2, "flags": 1})
    msp = doc.modelspace()
    shown, hidden = {"height": 2}, {"height": 2, "flags": 1}
    first = msp.add_blockref("Tag", (10, 10))
    first.add_attrib("PART", "A17", (10, 20), dxfattribs=shown)
    first.add_attrib("NOTE", "SECRET", (10, 210), dxfattribs=hidden)
    second = msp.add_blockref("Tag", (40, 10))
    second.add_attrib("PART", "B2", (45, 30), dxfattribs=shown)
    second.add_attrib("NOTE", "SHOWN", (40, 20), dxfattribs=shown)
    third = msp.add_blockref("Tag", (70, 10))
    third.add_attrib("PART", "C3", (70, 220), dxfattribs=hidden)
    third.add_attrib("EXTRA", "X", (70, 20), dxfattribs=shown)
    third.add_attrib("LOST", "Y", (70, 230), dxfattribs=hidden)
    path = os.path.join(folder, "ezdxf_r2000_attribs.dxf")
    doc.saveas(path)

    back = ezdxf.readfile(path)
    defined = {d.dxf.tag for d in back.blocks.get("Tag").query("ATTDEF")}
    with open(os.path.join(folder, "ezdxf_r2000_attribs.expect"), "w", encoding="utf-8") as f:
        f.write("# reference\ttag\tvalue\tx\ty\tinvisible\tdefined, as ezdxf %s reads them back\n"
                % ezdxf.__version__)
        for n, ref in enumerate(back.modelspace().query("INSERT")):
            for a in ref.attribs:
                f.write("%d\t%s\t%s\t%r\t%r\t%d\t%d\n" % (n, a.dxf.tag, a.dxf.text, a.dxf.insert.x, a.dxf.insert.y,
                                                          int(a.is_invisible), int(a.dxf.tag in defined)))


def make_tilted(folder):
    """References on tilted planes (the extrusion far from the z axis), each on its own
    layer: the block's x and y axes go through the plane's own axes, so its rotation and
    scales come out turned and shortened as the plane is seen from above. Beside the
    file, the extents in x and y of what ezdxf draws for each (multi_insert, bbox)."""
    doc = ezdxf.new("R2000")
    plate = doc.blocks.new("Plate")
    plate.add_lwpolyline([(0, 0), (4, 0), (4, 1), (0, 1)], close=True)
    msp = doc.modelspace()
    cases = (("TiltedScaled", (10, 0), (0.6, 0, 0.8), {"xscale": 2, "yscale": 1.5}),
             ("TiltedTurned", (30, 0), (0, -0.6, 0.8), {"rotation": 90, "yscale": 2}),
             ("TiltedBelow", (50, 0), (0.6, 0, -0.8), {"xscale": 1.5}),
             ("TiltedArray", (70, 0), (0.6, 0, 0.8), {"column_count": 3, "row_count": 2, "column_spacing": 6,
                                                      "row_spacing": 3}))
    for name, at, extrusion, more in cases:
        doc.layers.add(name)
        attribs = {"layer": name, "extrusion": extrusion}
        attribs.update(more)
        msp.add_blockref("Plate", at, dxfattribs=attribs)
    path = os.path.join(folder, "ezdxf_r2000_tilted_inserts.dxf")
    doc.saveas(path)

    from ezdxf import bbox
    back = ezdxf.readfile(path).modelspace()
    with open(os.path.join(folder, "ezdxf_r2000_tilted_inserts.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\tx1\ty1\tx2\ty2 of what ezdxf %s draws\n" % ezdxf.__version__)
        for e in back:
            box = bbox.extents(list(e.multi_insert()), fast=False)
            f.write("%s\t%r\t%r\t%r\t%r\n" % (e.dxf.layer, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def write_extents(path, entities, header):
    """Beside a file: each entity's layer and the x, y extents of what ezdxf draws for
    it (bbox over its own drawing, which places a curve through its plane's axes)."""
    from ezdxf import bbox
    with open(path, "w", encoding="utf-8") as f:
        f.write(header)
        for e in entities:
            box = bbox.extents([e], fast=False)
            f.write("%s\t%r\t%r\t%r\t%r\n" % (e.dxf.layer, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def make_tilted_curves(folder):
    """Curves and outlines on planes tilted away from the z axis and on planes seen from
    below, each on its own layer: circles and arcs (whose centre and angles lie in the
    plane), an ellipse (whose centre and axis are world coordinates, the plane giving
    the minor axis), a solid and a trace (corners in the plane), and a point and a
    spline (world coordinates whatever the extrusion). Beside the file, the extents in x
    and y of what ezdxf draws for each."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    tilt, steep, below = (0, 0.6, 0.8), (0.48, -0.36, 0.8), (0.6, 0, -0.8)
    cases = (
        ("TiltedCircle", lambda a: msp.add_circle((0, 0), 10, dxfattribs=a), tilt),
        ("TiltedCircleOffCentre", lambda a: msp.add_circle((20, 5, 3), 4, dxfattribs=a), steep),
        ("TiltedArc", lambda a: msp.add_arc((40, 0), 10, 0, 180, dxfattribs=a), tilt),
        ("TiltedArcAcrossZero", lambda a: msp.add_arc((10, 30), 6, 300, 60, dxfattribs=a), steep),
        ("TiltedArcBelow", lambda a: msp.add_arc((-20, 10), 5, 20, 200, dxfattribs=a), below),
        ("MirroredArc", lambda a: msp.add_arc((15, -10), 5, 30, 120, dxfattribs=a), (0, 0, -1)),
        ("UprightCircle", lambda a: msp.add_circle((5, 5, 0), 3, dxfattribs=a), (1, 0, 0)),
        ("TiltedEllipse", lambda a: msp.add_ellipse((50, 50, 0), major_axis=(8, 0, 6), ratio=0.5,
                                                    dxfattribs=a), (-0.6, 0, 0.8)),
        ("TiltedEllipseArc", lambda a: msp.add_ellipse((80, 20, 0), major_axis=(0, 6, -4.5), ratio=0.4,
                                                       start_param=0.3, end_param=2.5, dxfattribs=a),
         (0, 0.6, 0.8)),
        ("TiltedSolid", lambda a: msp.add_solid([(0, 0), (10, 0), (0, 5), (10, 5)], dxfattribs=a), tilt),
        ("TiltedTrace", lambda a: msp.add_trace([(20, 0), (30, 0), (20, 4), (30, 4)], dxfattribs=a), steep),
        ("TiltedPoint", lambda a: msp.add_point((7, 8, 9), dxfattribs=a), tilt),
        ("TiltedSpline", lambda a: msp.add_open_spline([(0, 0, 0), (5, 8, 0), (10, 0, 0), (15, 6, 0)],
                                                       dxfattribs=a), tilt),
    )
    for name, add, extrusion in cases:
        doc.layers.add(name)
        add({"layer": name, "extrusion": extrusion})
    path = os.path.join(folder, "ezdxf_r2018_tilted_curves.dxf")
    doc.saveas(path)
    write_extents(os.path.join(folder, "ezdxf_r2018_tilted_curves.expect"), ezdxf.readfile(path).modelspace(),
                  "# layer\tx1\ty1\tx2\ty2 of what ezdxf %s draws\n" % ezdxf.__version__)


def make_text_placements(folder):
    """Texts placed by their justification, on planes seen from above, from below and
    tilted, each on its own layer. Beside the file, for each text what ezdxf reads of
    its place: the world direction x, y of its baseline, its first point and its second
    point x, y (the second point through the plane's axes as the first is), and the
    world direction of the letters' up (for a mirrored text the pair is left-handed)."""
    from ezdxf.math import OCS, Vec3
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    def text(name, content, p1, p2=None, halign=0, valign=0, extrusion=(0, 0, 1), rotation=0):
        doc.layers.add(name)
        attribs = {"layer": name, "height": 5, "halign": halign, "valign": valign, "insert": p1,
                   "extrusion": extrusion, "rotation": rotation}
        if p2 is not None:
            attribs["align_point"] = p2
        msp.add_text(content, dxfattribs=attribs)
    text("Fit", "FIT", (0, 0), (60, 0), halign=5)
    text("Aligned", "FIT", (100, 0), (160, 0), halign=3)
    text("MirroredFit", "FIT", (0, -20), (60, -20), halign=5, extrusion=(0, 0, -1))
    text("MirroredAligned", "ABC", (100, -20), (160, -40), halign=3, extrusion=(0, 0, -1))
    text("MirroredFitTurned", "HHHH", (10, -60), (40, -90), halign=5, extrusion=(0, 0, -1))
    text("BottomLeft", "Bottom", (-20, -120), (180, 0), valign=1)
    text("BottomCentre", "Bottom", (-20, -120), (0, -30), halign=1, valign=1)
    text("BottomRight", "Bottom", (-20, -120), (60, -30), halign=2, valign=1)
    text("BottomTurned", "Bottom", (0, 0), (100, 100), halign=1, valign=1, rotation=90)
    text("BaselineLeft", "Base", (30, 40), (0, 0))
    text("TiltedText", "Tilted", (10, 20), extrusion=(0, 0.6, 0.8), rotation=30)
    text("TiltedBelow", "Below", (10, 20), extrusion=(0.6, 0, -0.8), rotation=15)
    doc.layers.add("TiltedMText")
    msp.add_mtext("Tilted lines", dxfattribs={"layer": "TiltedMText", "insert": (5, 6), "char_height": 2,
                                               "rotation": 40, "extrusion": (0, 0.6, 0.8)})
    path = os.path.join(folder, "ezdxf_r2018_text_placements.dxf")
    doc.saveas(path)
    with open(os.path.join(folder, "ezdxf_r2018_text_placements.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\tdirection x, y\tfirst point x, y\tsecond point x, y\tup x, y, as ezdxf %s reads "
                "them\n" % ezdxf.__version__)
        for e in ezdxf.readfile(path).modelspace():
            ocs = OCS(e.dxf.extrusion)
            if e.dxftype() == "MTEXT":
                # Its place is a world point; its rotation turns it in its own plane.
                d = Vec3(e.get_text_direction())
                p = q = e.dxf.insert
                u = Vec3(e.dxf.extrusion).cross(d)
            else:
                d = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
                u = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation + 90))
                p = ocs.to_wcs(e.dxf.insert)
                q = ocs.to_wcs(e.dxf.align_point) if e.dxf.hasattr("align_point") else p
            f.write("%s\t%r\t%r\t%r\t%r\t%r\t%r\t%r\t%r\n" % (e.dxf.layer, d.x, d.y, p.x, p.y, q.x, q.y, u.x, u.y))


def make_text_justifications(folder):
    """A text for every pair of horizontal (72: 0 to 5) and vertical (73: 0 to 3)
    justification, turned 30 degrees, once with its second point (group 11) and once
    without it, and texts written backwards (flag 2 of group 71), between two points
    too, also on a plane seen from below; each on its own layer. Beside the file, how
    ezdxf's drawing add-on places each (with the measures of its own font, which it
    takes when no font library is at hand): the point of the baseline that its
    justification puts on the text's point (the left end, the middle or the right end
    of the line), the world direction of the letters' x and y axes, and the box of the
    line from its baseline to its cap height. A text without its second point is
    drawn as ezdxf places it, at its first point (Text.transform sets the missing
    point so)."""
    from ezdxf.addons.drawing import text as drawn_text
    from ezdxf.addons.drawing.debug_backend import BasicBackend
    from ezdxf.math import Matrix44, Vec3
    from ezdxf.tools.fonts import MonospaceFont

    class Measures(BasicBackend):
        def get_font_measurements(self, cap_height, font=None):
            return MonospaceFont(cap_height).measurements

        def get_text_line_width(self, text, cap_height, font=None):
            return MonospaceFont(cap_height).text_width(text)

    doc = ezdxf.new("R2018")
    msp = doc.modelspace()

    def text(name, content, halign, valign, p2, flags=0, extrusion=(0, 0, 1), rotation=30):
        doc.layers.add(name)
        attribs = {"layer": name, "height": 3, "halign": halign, "valign": valign, "insert": (10, 20),
                   "rotation": rotation, "text_generation_flag": flags, "extrusion": extrusion}
        if p2 is not None:
            attribs["align_point"] = p2
        msp.add_text(content, dxfattribs=attribs)

    for halign in range(6):
        for valign in range(4):
            text("J%d%dP" % (halign, valign), "Hxg", halign, valign, (40, 35))
            text("J%d%dN" % (halign, valign), "Hxg", halign, valign, None)
    text("BackwardFit", "FIT", 5, 0, (60, 20), flags=2, rotation=0)
    text("BackwardAligned", "ABC", 3, 0, (70, 40), flags=2)
    text("BackwardUpsideDownFit", "FIT", 5, 0, (60, 20), flags=6, rotation=0)
    text("MirroredBackwardFit", "FIT", 5, 0, (60, 20), flags=2, extrusion=(0, 0, -1), rotation=0)
    text("SlantedBackwardFit", "FIT", 5, 0, (60, 0), flags=2, rotation=0)
    text("BackwardLeft", "Back", 0, 0, None, flags=2)
    text("BackwardCentre", "Back", 1, 0, (40, 35), flags=2)
    path = os.path.join(folder, "ezdxf_r2018_text_justifications.dxf")
    doc.saveas(path)

    out = Measures()
    with open(os.path.join(folder, "ezdxf_r2018_text_justifications.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\t72\t73\thas 11\tanchor x, y\tdirection x, y\tup x, y\tline box x1, y1, x2, y2, as "
                "ezdxf %s draws them\n" % ezdxf.__version__)
        for e in ezdxf.readfile(path).modelspace():
            has_point = e.dxf.hasattr("align_point")
            if not has_point:
                e.transform(Matrix44())
            line, m, cap = next(iter(drawn_text.simplified_text_chunks(e, out)))
            width = out.get_text_line_width(line, cap)
            halign = drawn_text._get_alignment(e)[0]
            share = {drawn_text.HAlignment.LEFT: 0.0, drawn_text.HAlignment.CENTER: 0.5,
                     drawn_text.HAlignment.RIGHT: 1.0}[halign]
            anchor = m.transform((share * width, 0, 0))
            origin = m.transform((0, 0, 0))
            d = m.transform((1, 0, 0)) - origin
            u = m.transform((0, 1, 0)) - origin
            # Two points that coincide squeeze the line to nothing: its turn is the
            # text's own.
            if d.magnitude < 1e-9:
                d = drawn_text._get_rotation(e).transform(Vec3(1, 0, 0))
            if u.magnitude < 1e-9:
                u = drawn_text._get_rotation(e).transform(Vec3(0, 1, 0))
            corners = [m.transform((x, y, 0)) for x in (0, width) for y in (0, cap)]
            d, u = d.normalize(), u.normalize()
            f.write("%s\t%d\t%d\t%d\t%r\t%r\t%r\t%r\t%r\t%r\t%r\t%r\t%r\t%r\n" % (
                e.dxf.layer, e.dxf.halign, e.dxf.valign, int(has_point), anchor.x, anchor.y, d.x, d.y, u.x, u.y,
                min(c.x for c in corners), min(c.y for c in corners), max(c.x for c in corners),
                max(c.y for c in corners)))


def make_encodings(folder):
    """Texts outside ASCII in files whose version decides their encoding: R2007 and
    later are UTF-8 whatever their code page says, so one short word must not be taken
    for another encoding; before R2007 the code page the file names decides, also when
    its bytes happen to be valid UTF-8, and whichever of $ACADVER and $DWGCODEPAGE the
    header names first (ezdxf writes the version first; one copy has the code page
    moved in front of it). Beside each file, its texts as ezdxf reads them back, in
    UTF-8."""
    cases = (
        ("ezdxf_r2018_utf8_word", "R2018", None, ["\u00D8rsted"]),
        ("ezdxf_r2010_utf8_short", "R2010", None, ["\u00D8", "na\u00EFve", "Stra\u00DFe 5"]),
        # cp1252 bytes C3 98 read as UTF-8 would be one letter, "Ø".
        ("ezdxf_r2000_cp1252_like_utf8", "R2000", "cp1252", ["\u00C3\u02DCrsted", "\u00C3\u00A9t\u00C3\u00A9"]),
        ("ezdxf_r2000_cp1252_page_first", "R2000", "cp1252", ["\u00C3\u02DCrsted", "\u00C3\u00A9t\u00C3\u00A9"]),
    )
    for name, version, encoding, texts in cases:
        doc = ezdxf.new(version)
        if encoding:
            doc.encoding = encoding
        msp = doc.modelspace()
        for i, t in enumerate(texts):
            msp.add_text(t, dxfattribs={"height": 2.5, "insert": (0, -5 * i)})
        path = os.path.join(folder, name + ".dxf")
        doc.saveas(path)
        if name.endswith("_page_first"):
            with open(path, "rb") as f:
                lines = f.read().split(b"\n")
            at = lines.index(b"$DWGCODEPAGE") - 1
            page = lines[at:at + 4]
            del lines[at:at + 4]
            version_at = lines.index(b"$ACADVER") - 1
            lines[version_at:version_at] = page
            with open(path, "wb") as f:
                f.write(b"\n".join(lines))
        back = ezdxf.readfile(path)
        with open(os.path.join(folder, name + ".expect"), "w", encoding="utf-8") as f:
            f.write("# the texts as ezdxf %s reads them back (encoding %s)\n" % (ezdxf.__version__, back.encoding))
            for e in back.modelspace().query("TEXT"):
                f.write(e.dxf.text + "\n")


def make_cam_planes(folder):
    """For the CAM reader: arcs, circles, polylines with arcs and a solid on planes seen
    from below and on tilted planes, and a block of such curves inserted in the world's
    plane, one after the other. Beside the file, the extents in x and y of what ezdxf
    draws for each (for the reference, of the block's entities as it places them)."""
    doc = ezdxf.new("R2018")
    tilt, steep, below = (0, 0.6, 0.8), (0.48, -0.36, 0.8), (0, 0, -1)
    plate = doc.blocks.new("Plate")
    plate.add_circle((0, 0), 4, dxfattribs={"extrusion": tilt})
    plate.add_arc((10, 0), 3, 0, 90, dxfattribs={"extrusion": steep})
    plate.add_arc((-10, 0), 2, 90, 270, dxfattribs={"extrusion": below})
    plate.add_solid([(0, 10), (4, 10), (0, 12), (4, 12)], dxfattribs={"extrusion": tilt})
    msp = doc.modelspace()
    cases = (
        ("TiltedCircle", lambda a: msp.add_circle((0, 0), 10, dxfattribs=a), tilt),
        ("TiltedArc", lambda a: msp.add_arc((40, 0), 10, 0, 180, dxfattribs=a), tilt),
        ("MirroredArc", lambda a: msp.add_arc((15, -10), 5, 30, 120, dxfattribs=a), below),
        ("MirroredCircle", lambda a: msp.add_circle((5, 5), 2, dxfattribs=a), below),
        ("MirroredPolyline", lambda a: msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 5, 0, 0, 0)],
                                                          format="xyseb", dxfattribs=a), below),
        ("TiltedPolyline", lambda a: msp.add_lwpolyline([(0, 0, 0, 0, 1), (10, 0, 0, 0, 0), (10, 10, 0, 0, 0)],
                                                        format="xyseb", dxfattribs=a), steep),
        ("TiltedClosedPolyline", lambda a: msp.add_polyline2d([(20, 0), (30, 0), (30, 6)], close=True,
                                                              dxfattribs=a), steep),
        ("TiltedSolid", lambda a: msp.add_solid([(0, 0), (10, 0), (0, 5), (10, 5)], dxfattribs=a), tilt),
        ("PlateReference", lambda a: msp.add_blockref("Plate", (100, 0), dxfattribs=a), (0, 0, 1)),
    )
    for name, add, extrusion in cases:
        doc.layers.add(name)
        add({"layer": name, "extrusion": extrusion})
    path = os.path.join(folder, "ezdxf_r2018_cam_planes.dxf")
    doc.saveas(path)
    from ezdxf import bbox
    with open(os.path.join(folder, "ezdxf_r2018_cam_planes.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\tx1\ty1\tx2\ty2 of what ezdxf %s draws\n" % ezdxf.__version__)
        for e in ezdxf.readfile(path).modelspace():
            parts = list(e.virtual_entities()) if e.dxftype() == "INSERT" else [e]
            box = bbox.extents(parts, fast=False)
            f.write("%s\t%r\t%r\t%r\t%r\n" % (e.dxf.layer, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def make_cam_degenerate(folder):
    """For the CAM reader: a block whose circle and arc on a tilted plane have no
    radius, beside a circle that has one, inserted in the world's plane. Beside the
    file, the extents in x and y of what ezdxf draws of the reference (it draws nothing
    for the curves without a radius)."""
    doc = ezdxf.new("R2018")
    tilt = (0, 0.6, 0.8)
    plate = doc.blocks.new("Plate")
    plate.add_circle((0, 0), 4, dxfattribs={"extrusion": tilt})
    plate.add_circle((30, 30), 0, dxfattribs={"extrusion": tilt})
    plate.add_arc((30, -30), 0, 0, 90, dxfattribs={"extrusion": tilt})
    msp = doc.modelspace()
    doc.layers.add("PlateReference")
    msp.add_blockref("Plate", (100, 0), dxfattribs={"layer": "PlateReference"})
    path = os.path.join(folder, "ezdxf_r2018_cam_degenerate.dxf")
    doc.saveas(path)
    from ezdxf import bbox
    with open(os.path.join(folder, "ezdxf_r2018_cam_degenerate.expect"), "w", encoding="utf-8") as f:
        f.write("# layer\tx1\ty1\tx2\ty2 of what ezdxf %s draws\n" % ezdxf.__version__)
        for e in ezdxf.readfile(path).modelspace():
            box = bbox.extents(list(e.virtual_entities()), fast=False)
            f.write("%s\t%r\t%r\t%r\t%r\n" % (e.dxf.layer, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))


def main():
    # Fixed dates and GUIDs: the same ezdxf writes the same bytes again.
    ezdxf.options.write_fixed_meta_data_for_testing = True
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for version in ("R12", "R2000", "R2013"):
        make(version, folder)
    make_layers(folder)
    make_texts(folder)
    make_placements(folder)
    make_widths(folder)
    make_attribs(folder)
    make_tilted(folder)
    make_tilted_curves(folder)
    make_text_placements(folder)
    make_text_justifications(folder)
    make_encodings(folder)
    make_cam_planes(folder)
    make_cam_degenerate(folder)


if __name__ == "__main__":
    main()
