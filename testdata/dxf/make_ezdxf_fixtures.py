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


if __name__ == "__main__":
    main()
