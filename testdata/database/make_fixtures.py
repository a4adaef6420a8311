#!/usr/bin/env python3
"""Builds the byte fixtures of older native drawing file versions, field by field,
independently of the engine's writer. Run from this folder; the .vxl files it writes
are kept in the repository."""

import struct


class Writer:
    def __init__(self, version):
        self.v = version
        self.out = bytearray()

    def raw(self, b):
        self.out += b

    def i8(self, x):
        self.out += struct.pack('<B', x)

    def i16(self, x):
        self.out += struct.pack('<h', x)

    def u16(self, x):
        self.out += struct.pack('<H', x)

    def i32(self, x):
        self.out += struct.pack('<i', x)

    def u32(self, x):
        self.out += struct.pack('<I', x)

    def f32(self, x):
        self.out += struct.pack('<f', x)

    def f64(self, x):
        self.out += struct.pack('<d', x)

    def s(self, text):
        data = text.encode('utf-16-le')
        self.u16(len(data) // 2)
        self.out += data

    def handle(self, x):
        # Ids are 4 bytes before version 40, two 32-bit words in 40..48, 8 bytes after.
        if self.v < 40:
            self.i32(x)
        elif self.v < 49:
            self.i32(x)
            self.i32(0)
        else:
            self.out += struct.pack('<q', x)

    def record_base(self, rid, name, desc='', flags=0, order=0):
        self.handle(rid)
        self.s(name)
        self.s(desc)
        self.u32(flags)
        self.i32(order)


def header(w, block3_name_length=5):
    if w.v >= 100:
        w.out += struct.pack('<q', 0x1122334455667788)
    w.s('old drawing')
    w.i32(2)  # linear precision
    w.i32(0)  # angle unit
    w.i32(1)  # angle precision
    w.f64(0.0)
    w.i32(0)
    for ch in (0xB0, 0x27, 0x22):
        w.u16(ch)
    w.i32(128)  # circle resolution
    w.i32(20)  # spline resolution
    if w.v >= 104:
        w.i32(7)  # text detail
    for b in (0, 1, 0, 0):
        w.i8(b)
    w.i32(-2147483392)  # current colour ByLayer
    w.i32(-2147483392)
    w.i16(-1)
    w.f64(1.0)
    w.f64(1.0)
    w.i16(25)
    w.f64(1.0)
    w.i32(4)
    w.i32(0)
    w.f64(0.0)
    w.f64(1.0)
    w.i8(1)
    w.f64(3.0)
    w.i8(0)
    w.i8(1)
    w.f64(1.0)
    w.i32(0)
    w.i32(0)
    if w.v >= 132:
        w.i8(0)  # barcodes not filled
    w.i32(0)
    obsolete_blocks(w, block3_name_length)
    w.handle(20)  # next object id


def obsolete_blocks(w, name_length=5):
    """The three settings blocks old versions carry before the next object id,
    filled with values the reader must step over."""
    v = w.v
    if v <= 100:
        return
    if v < 133:  # block 1
        w.i8(1)
        if v >= 103:
            w.i8(0)
        for x in (1.0, 2.0, 3.0, 4.0, 5.0):
            w.f64(x)
        if v >= 105:
            w.f64(6.0)
        w.i32(2)
        for k in range(2):
            w.i32(k)
            for x in range(5):
                w.f64(x * 0.5)
    if v >= 155:
        return
    if v > 128:  # block 2
        w.i8(1)
        w.i16(3)
        for k in range(3):
            w.f64(k * 1.5)
            w.i32(k)
        if v >= 135:
            w.i16(7)
            w.f64(0.25)
    if v > 135:  # block 3
        w.s('P' * name_length)
        w.s('plotter')
        w.i16(2)  # groups
        w.i16(1)
        w.i16(2)
        if v >= 147:
            w.f64(0.5)
        for g in range(2):
            w.f64(g + 0.5)
            w.i16(g + 1)  # entries in the group
            for k in range(g + 1):
                w.f64(k * 2.0)
                w.i32(k)
                if v >= 138:
                    w.i8(1)
                if v >= 140:
                    w.i8(2)
                    w.i8(3)


def empty_table(w):
    w.i32(0)
    w.handle(0)


def segment_and_raw_record(w):
    """Model space content: a segment of a test kind and a record of an unknown kind."""
    version = w.v
    w.i32(2)
    # Segment 9001 on layer "Cut".
    w.i16(9001)
    w.handle(7)
    w.handle(3)
    w.handle(1)
    w.i32(-2147483392)
    w.f32(1.0)
    w.u32(0x80000)  # has XData
    w.i16(-1)
    if version >= 54:
        w.f64(2.5)  # elevation in the common header
    w.i32(-2147483648)
    w.i8(255)
    w.handle(0)
    w.i32(11)
    for v in (1.0, 2.0, 3.0, 4.0):
        w.f64(v)
    w.i16(10001)
    w.i16(0)
    w.i32(4)
    w.raw(b'A\0\0\0')
    for v in (1.0, 2.0, 3.0, 4.0):
        w.f64(v)
    if version < 54:
        w.f64(2.5)  # elevation in the entity's own record
    w.i32(123456789)
    w.i16(777)
    w.raw(b'raw bytes')
    w.i32(123456789)


def entity_header(w, eid, layer, flags):
    w.handle(eid)
    w.handle(layer)
    w.handle(1)  # linetype Continuous
    w.i32(-2147483392)  # colour ByLayer
    w.f32(1.0)
    w.u32(flags)
    w.i16(-1)
    if w.v >= 54:
        w.f64(0.0)
    w.i32(-2147483648)
    w.i8(255)
    w.handle(0)
    w.i32(0)
    for v in (0.0, 0.0, 0.0, 0.0):
        w.f64(v)


def old_polyline(w, eid, closed, vertices):
    """A polyline record of a version below 146: a byte after each vertex marks the
    end of a path. `vertices` holds (x, y, bulge, end of path)."""
    w.i16(102)
    entity_header(w, eid, 3, 0x10 if closed else 0)
    w.u32(0x100 | 0x80 | (1 if closed else 0))  # path bytes, bulges, closed
    w.i8(0)  # lines and arcs
    w.i32(len(vertices))
    for x, y, bulge, end in vertices:
        w.f64(x)
        w.f64(y)
        w.f64(0.0)
        w.f64(bulge)
        w.i8(1 if end else 0)
    w.i32(123456789)


def multipath_polylines(w):
    """A closed polyline of three paths (two squares, the outer one with a bulge,
    and a triangle), then a polyline whose record marks no path end."""
    w.i32(2)
    old_polyline(w, 7, True, [(0, 0, 0.5, 0), (10, 0, 0, 0), (10, 10, 0, 0), (0, 10, 0, 1),
                              (2, 2, 0, 0), (8, 2, 0, 0), (8, 8, 0, 0), (2, 8, 0, 1),
                              (20, 0, 0, 0), (30, 0, 0, 0), (25, 5, 0, 0)])
    old_polyline(w, 8, False, [(0, 20, 0, 0), (5, 20, 0, 0)])


def sweep_curves(sweep):
    """An arc and an elliptic arc whose sweep is `sweep` radians (infinite or huge)."""
    def model(w):
        w.i32(2)
        w.i16(104)  # arc
        entity_header(w, 7, 3, 0)
        w.f64(1.0)  # centre
        w.f64(2.0)
        w.f64(5.0)  # radius
        w.f64(0.5)  # start angle
        w.f64(sweep)
        w.i8(0)  # not a sector
        w.i32(123456789)
        w.i16(109)  # ellipse
        entity_header(w, 8, 3, 0)
        w.f64(1.0)  # centre
        w.f64(2.0)
        w.f64(6.0)  # radii
        w.f64(3.0)
        w.f64(0.25)  # rotation
        w.f64(0.5)  # start angle
        w.f64(sweep)
        w.i8(0)
        w.i32(123456789)
    return model


def custom_record_holding_end_mark(w):
    """A record of the unknown kind 2000 in the custom layout (common header with
    XData, a 32-bit length, the bytes) whose XData and bytes hold the end mark's
    bytes, then a line."""
    mark = (123456789).to_bytes(4, 'little')
    w.i32(2)
    w.i16(2000)
    w.handle(7)
    w.handle(3)
    w.handle(1)
    w.i32(-2147483392)
    w.f32(1.0)
    w.u32(0x80000)  # has XData
    w.i16(-1)
    w.f64(0.0)
    w.i32(-2147483648)
    w.i8(255)
    w.handle(0)
    w.i32(0)
    for v in (0.0, 0.0, 0.0, 0.0):
        w.f64(v)
    w.i16(10001)
    w.i16(0)
    w.i32(6)
    w.raw(b'x' + mark + b'\0')
    data = b'ab' + mark + b'cd' + mark
    w.u32(len(data))
    w.raw(data)
    w.i32(123456789)
    w.i16(101)  # line from (1, 2) to (3, 4)
    entity_header(w, 8, 3, 0)
    for v in (1.0, 2.0, 3.0, 4.0):
        w.f64(v)
    w.i8(0)
    w.i32(123456789)


def build(version, block3_name_length=5, model=None):
    model = model or segment_and_raw_record
    w = Writer(version)
    w.raw(b'VXL%04d\0' % version)
    w.i32(0)  # no preview
    header(w, block3_name_length)
    # Linetypes: Continuous.
    w.i32(1)
    w.i16(2)
    w.record_base(1, 'Continuous', 'Solid line', 1 | 0x80)
    w.s('')
    w.f64(1.0)
    w.handle(1)
    # Layers: "0" and "Cut".
    w.i32(2)
    for rid, name, color in ((2, '0', -2147483641), (3, 'Cut', -2147483647)):
        w.i16(1)
        w.record_base(rid, name, '', 0x80 if name == '0' else 0)
        w.i32(color)
        w.i32(color)
        w.handle(1)
        w.i32(-3)
        w.i32(0)
        w.i8(1)
    w.handle(2)
    for _ in range(6):  # text, dimension, point styles, images, fillings, multi-line styles
        empty_table(w)
    # Blocks: model space with a segment and a record of an unknown kind.
    w.i32(1)
    w.i16(10)
    w.record_base(4, '*Model_Space')
    w.i8(1)
    w.f64(0.0)
    w.f64(0.0)
    w.i32(0)
    if version >= 127:
        w.i8(0)
    for v in (0.0, 0.0, 0.0, 0.0):
        w.f64(v)
    model(w)
    w.handle(4)  # current block
    w.handle(0)  # active layout
    if version >= 157:
        w.i16(0)  # extended data of the drawing: tags and length 0, none
        w.i16(0)
        w.i32(0)
    return bytes(w.out)


if __name__ == '__main__':
    for version in (35, 45, 53, 54, 103, 126, 130, 131, 140, 155, 157):
        with open('old_v%03d.vxl' % version, 'wb') as f:
            f.write(build(version))
    with open('old_v145_multipath.vxl', 'wb') as f:
        f.write(build(145, model=multipath_polylines))
    # A settings block whose name is one character too long: the load must fail.
    with open('old_v140_long_name.vxl', 'wb') as f:
        f.write(build(140, block3_name_length=256))
    # A drawing as once written with a custom record under its own kind.
    with open('custom_kind_2000_holding_end_mark.vxl', 'wb') as f:
        f.write(build(157, model=custom_record_holding_end_mark))
    # Findings of the fuzzer, replayed by its test: an arc and an ellipse of infinite
    # and of huge sweep must load in bounded time.
    for name, sweep in (('sweep_infinite', float('inf')), ('sweep_huge', 1e300), ('sweep_1e15', 1e15)):
        with open('fuzz_regressions/mem_%s' % name, 'wb') as f:
            f.write(bytes([0]) + build(157, model=sweep_curves(sweep)))
    # The fuzzer's seeds: a mode byte (0 memory, 1 file) and a whole file.
    for mode, version in ((0, 35), (0, 54), (0, 131), (0, 157), (1, 157)):
        name = '%s_old_v%03d' % ('file' if mode else 'mem', version)
        with open('fuzz_corpus/' + name, 'wb') as f:
            f.write(bytes([mode]) + build(version))
