#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Writes the decode fixtures of this folder: each picture file beside a PNG of the pixels it
# holds, both from the same numbers here (JPEG 2000 icons through ImageMagick's `convert`).
# Run from this folder; the files it writes are committed, the read test needs no tools.
import math
import os
import struct
import subprocess
import tempfile
import zlib


def png(name, w, h, pixels, channels, depth=8):
    """pixels: rows of tuples of `channels` samples (1 grey, 3 RGB, 4 RGBA)."""
    colour = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    raw = b''
    for row in pixels:
        raw += b'\0'
        for p in row:
            for s in p:
                raw += struct.pack('>H', s) if depth == 16 else bytes([s])

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(name + '.png', 'wb').write(data)


def scale(v, maximum, to=255):
    return (v * to + maximum // 2) // maximum


# --- PCX, one plane of one bit: the palette's first entry is black, its second white.
def pcx_one_bit():
    w, h = 13, 5
    bits = [[(x * 7 + y * 3) % 5 < 2 for x in range(w)] for y in range(h)]
    bpl = 2
    head = struct.pack('<BBBBHHHHHH', 10, 5, 1, 1, 0, 0, w - 1, h - 1, 72, 72)
    palette = bytes([0, 0, 0, 255, 255, 255]) + bytes(42)
    head += palette + bytes([0, 1]) + struct.pack('<HHHH', bpl, 1, 0, 0) + bytes(54)
    body = b''
    for row in bits:
        line = bytearray(bpl)
        for x, on in enumerate(row):
            if on:
                line[x // 8] |= 0x80 >> (x % 8)
        for b in line:
            body += bytes([0xC1, b]) if b >= 0xC0 else bytes([b])
    open('pcx-1bit-palette-0-black.pcx', 'wb').write(head + body)
    png('pcx-1bit-palette-0-black', w, h, [[(255, 255, 255) if on else (0, 0, 0) for on in row] for row in bits], 3)


# --- OS/2 bitmaps (12-byte header, 3-byte palette entries) of fewer colours than their depth holds.
def os2_bmp(name, bpp, colours, w, h):
    index = [[(x + 2 * y) % len(colours) for x in range(w)] for y in range(h)]
    stride = ((w * bpp + 31) // 32) * 4
    rows = b''
    for y in reversed(range(h)):
        line = bytearray(stride)
        for x in range(w):
            bit = x * bpp
            line[bit // 8] |= index[y][x] << (8 - bpp - bit % 8)
        rows += bytes(line)
    palette = b''.join(bytes([b, g, r]) for r, g, b in colours)
    offset = 14 + 12 + len(palette)
    data = b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    data += struct.pack('<IHHHH', 12, w, h, 1, bpp) + palette + rows
    open(name + '.bmp', 'wb').write(data)
    png(name, w, h, [[colours[i] for i in row] for row in index], 3)


# --- 16-bit bitmaps: 5-5-5 (no masks), 5-6-5 (bit fields) and 4-4-4-4 with alpha (alpha bit
# fields); white must stay 255.
def bmp16(name, masks):
    w, h = 6, 4
    fields = masks or (0x7C00, 0x03E0, 0x001F)
    widths = [bin(m).count('1') for m in fields]
    shifts = [(m & -m).bit_length() - 1 for m in fields]
    values = [[tuple((x * (7 + 2 * c) + y * (1 + 4 * c)) % (1 << n) for c, n in enumerate(widths))
               for x in range(w)] for y in range(h)]
    values[0][0] = tuple((1 << n) - 1 for n in widths)
    stride = ((w * 16 + 31) // 32) * 4
    rows = b''
    for y in reversed(range(h)):
        line = b''.join(struct.pack('<H', sum(v << s for v, s in zip(p, shifts))) for p in values[y])
        rows += line + bytes(stride - len(line))
    extra = struct.pack('<' + 'I' * len(masks), *masks) if masks else b''
    compression = 0 if not masks else (3 if len(masks) == 3 else 6)
    offset = 14 + 40 + len(extra)
    data = b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    data += struct.pack('<IiiHHIIiiII', 40, w, h, 1, 16, compression, len(rows), 2835, 2835, 0, 0)
    data += extra + rows
    open(name + '.bmp', 'wb').write(data)
    png(name, w, h, [[tuple(scale(v, (1 << n) - 1) for v, n in zip(p, widths)) for p in row] for row in values], len(fields))


# --- Plain PBM whose digits touch: every digit is a pixel, 1 black.
def plain_pbm():
    rows = ['01011', '10100', '11111', '00000']
    text = 'P1\n# digits without blanks\n5 4\n' + '\n'.join(rows[:2]) + '\n1 1 1 1 1\n' + rows[3] + '\n'
    open('pbm-plain-digits-touching.pbm', 'w').write(text)
    png('pbm-plain-digits-touching', 5, 4, [[(0,) if c == '1' else (255,) for c in r] for r in rows], 1)


# --- TIFF, written entry by entry (little-endian).
SHORT, LONG, RATIONAL, SBYTE, FLOAT = 3, 4, 5, 6, 11


def tiff(name, w, h, bits, samples, photometric, planes, tile=None, sample_format=1, extra=(), more=()):
    """planes: a list of byte strings, one per plane (one when contiguous), each the rows or tiles
    in order. tile: (tw, th) when the planes are already cut into tiles."""
    entries = [(256, LONG, [w]), (257, LONG, [h]), (258, SHORT, [bits] * samples), (259, SHORT, [1]),
               (262, SHORT, [photometric]), (277, SHORT, [samples]), (284, SHORT, [1 if len(planes) == 1 else 2])]
    if extra:
        entries.append((338, SHORT, list(extra)))
    if sample_format != 1:
        entries.append((339, SHORT, [sample_format] * samples))
    entries += list(more)
    pieces = []
    for plane in planes:
        if tile:
            tw, th = tile
            across, down = (w + tw - 1) // tw, (h + th - 1) // th
            size = len(plane) // (across * down)
            pieces += [plane[i * size:(i + 1) * size] for i in range(across * down)]
        else:
            pieces.append(plane)
    data = bytearray(b'II*\0' + struct.pack('<I', 0))
    offsets = []
    for p in pieces:
        offsets.append(len(data))
        data += p
        if len(data) % 2:
            data += b'\0'
    if tile:
        entries += [(322, LONG, [tile[0]]), (323, LONG, [tile[1]]), (324, LONG, offsets),
                    (325, LONG, [len(p) for p in pieces])]
    else:
        entries += [(273, LONG, offsets), (278, LONG, [h]), (279, LONG, [len(p) for p in pieces])]
    entries.sort()
    # Values that do not fit the entry's four bytes go before the directory.
    blobs = []
    for tag, kind, values in entries:
        fmt = {SHORT: 'H', LONG: 'I', SBYTE: 'b', FLOAT: 'f'}.get(kind)
        blob = struct.pack('<' + fmt * len(values), *values) if fmt else b''.join(struct.pack('<II', *v) for v in values)
        blobs.append(blob)
    placed = []
    for blob in blobs:
        if len(blob) > 4:
            placed.append(len(data))
            data += blob
            if len(data) % 2:
                data += b'\0'
        else:
            placed.append(None)
    ifd = len(data)
    struct.pack_into('<I', data, 4, ifd)
    data += struct.pack('<H', len(entries))
    for (tag, kind, values), blob, at in zip(entries, blobs, placed):
        data += struct.pack('<HHI', tag, kind, len(values))
        data += struct.pack('<I', at) if at is not None else blob + bytes(4 - len(blob))
    data += struct.pack('<I', 0)
    open(name + '.tif', 'wb').write(bytes(data))


def tiles(samples_at, w, h, tw, th, pack):
    out = b''
    for ty in range(0, h, th):
        for tx in range(0, w, tw):
            for y in range(ty, ty + th):
                for x in range(tx, tx + tw):
                    out += pack(samples_at(x, y) if x < w and y < h else None)
    return out


def rgb16(x, y, w, h, alpha):
    p = ((x * 65535) // (w - 1), (y * 65535) // (h - 1), (x * 3001 + y * 7919 + 17) % 65536)
    return p + (((x + y) * 4099 + 1000) % 65536,) if alpha else p


def tiff_tiled_16bit():
    w, h, t = 20, 18, 16
    for alpha in (False, True):
        n = 4 if alpha else 3
        at = lambda x, y: rgb16(x, y, w, h, alpha)
        contiguous = tiles(at, w, h, t, t, lambda p: struct.pack('<' + 'H' * n, *(p or (0,) * n)))
        name = 'tiff-16bit-rgb%s-tiled' % ('a' if alpha else '')
        tiff(name, w, h, 16, n, 2, [contiguous], (t, t), extra=(2,) if alpha else ())
        png(name, w, h, [[at(x, y) for x in range(w)] for y in range(h)], n, 16)
        planes = [tiles(lambda x, y, s=s: at(x, y)[s], w, h, t, t, lambda v: struct.pack('<H', v or 0)) for s in range(n)]
        name = 'tiff-16bit-rgb%s-tiled-planar' % ('a' if alpha else '')
        tiff(name, w, h, 16, n, 2, planes, (t, t), extra=(2,) if alpha else ())
        png(name, w, h, [[at(x, y) for x in range(w)] for y in range(h)], n, 16)


def tiff_12bit():
    w, h = 7, 5
    at = lambda x, y: ((x * 4095) // (w - 1), (y * 4095) // (h - 1), (x * 611 + y * 1409) % 4096)
    rows = b''
    for y in range(h):
        bits = ''.join(format(v, '012b') for x in range(w) for v in at(x, y))
        bits += '0' * (-len(bits) % 8)
        rows += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    tiff('tiff-12bit-rgb', w, h, 12, 3, 2, [rows])
    png('tiff-12bit-rgb', w, h, [[tuple(scale(v, 4095, 65535) for v in at(x, y)) for x in range(w)] for y in range(h)], 3, 16)


def tiff_float():
    w, h = 9, 4
    at = lambda x, y: (x / (w - 1) * 1.4 - 0.2, y / (h - 1), 0.5 + 0.05 * x)
    shown = lambda v: round(min(max(v, 0.0), 1.0) * 65535)
    rows = b''.join(struct.pack('<fff', *at(x, y)) for y in range(h) for x in range(w))
    tiff('tiff-float-rgb-within1', w, h, 32, 3, 2, [rows], sample_format=3)
    png('tiff-float-rgb-within1', w, h, [[tuple(shown(v) for v in at(x, y)) for x in range(w)] for y in range(h)], 3, 16)
    # Grey samples of a stated range: SMinSampleValue..SMaxSampleValue fill the display's range.
    low, high = -50.0, 250.0
    grey = lambda x, y: low + (high - low) * ((x + y * w) / (w * h - 1))
    rows = b''.join(struct.pack('<f', grey(x, y)) for y in range(h) for x in range(w))
    tiff('tiff-float-grey-sample-range-within1', w, h, 32, 1, 1, [rows], sample_format=3,
         more=[(340, FLOAT, [low]), (341, FLOAT, [high])])
    png('tiff-float-grey-sample-range-within1', w, h,
        [[(round((grey(x, y) - low) / (high - low) * 65535),) for x in range(w)] for y in range(h)], 1, 16)


def lab_to_srgb(L, a, b):
    # CIE L*a*b* relative to D50, adapted to sRGB's D65 white with the Bradford transform.
    fy = (L + 16) / 116
    fx, fz = fy + a / 500, fy - b / 200
    finv = lambda t: t ** 3 if t ** 3 > 216 / 24389 else (116 * t - 16) / (24389 / 27)
    X, Y, Z = 0.9642 * finv(fx), finv(fy), 0.8249 * finv(fz)
    d50_to_d65 = ((0.9555766, -0.0230393, 0.0631636), (-0.0282895, 1.0099416, 0.0210077), (0.0122982, -0.0204830, 1.3299098))
    X, Y, Z = (sum(m * v for m, v in zip(row, (X, Y, Z))) for row in d50_to_d65)
    to_rgb = ((3.2404542, -1.5371385, -0.4985314), (-0.9692660, 1.8760108, 0.0415560), (0.0556434, -0.2040259, 1.0572252))
    out = []
    for row in to_rgb:
        v = min(max(sum(m * c for m, c in zip(row, (X, Y, Z))), 0.0), 1.0)
        v = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
        out.append(round(v * 255))
    return tuple(out)


def tiff_lab():
    samples = [(255, 0, 0), (0, 0, 0), (128, 0, 0), (140, 60, -40), (200, -50, 70), (90, 30, 30), (230, 5, -20), (60, -20, -60)]
    w, h = 4, 2
    rows = b''.join(struct.pack('<Bbb', *s) for s in samples)
    tiff('tiff-cielab-8bit-within1', w, h, 8, 3, 8, [rows])
    png('tiff-cielab-8bit-within1', w, h,
        [[lab_to_srgb(L * 100 / 255, a, b) for L, a, b in samples[y * w:(y + 1) * w]] for y in range(h)], 3)


# --- ICNS whose icons are JPEG 2000 code (as macOS writes its larger sizes).
def icns_jpeg2000():
    icons = b''
    for kind, side in ((b'icp4', 16), (b'icp5', 32)):
        pixels = [[(x * 255 // (side - 1), y * 255 // (side - 1), 128 if x < side // 2 else 30) for x in range(side)] for y in range(side)]
        with tempfile.TemporaryDirectory() as tmp:
            source, jp2 = os.path.join(tmp, 'icon'), os.path.join(tmp, 'icon.jp2')
            png(source, side, side, pixels, 3)
            subprocess.run(['convert', source + '.png', '-quality', '0', jp2], check=True)
            code = open(jp2, 'rb').read()
        icons += kind + struct.pack('>I', 8 + len(code)) + code
        if side == 32:
            png('icns-jpeg2000', side, side, pixels, 3)
    open('icns-jpeg2000.icns', 'wb').write(b'icns' + struct.pack('>I', 8 + len(icons)) + icons)


# --- DDS: BC4 and BC5 blocks, under the old four-character codes and the DX10 header.
def dds(name, w, h, fourcc, dxgi, blocks):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000
    head = b'DDS ' + struct.pack('<7I', 124, flags, h, w, len(blocks), 1, 1) + bytes(44)
    head += struct.pack('<II4s5I', 32, 0x4, fourcc, 0, 0, 0, 0, 0) + struct.pack('<5I', 0x1000, 0, 0, 0, 0)
    if fourcc == b'DX10':
        head += struct.pack('<5I', dxgi, 3, 0, 1, 0)
    open(name + '.dds', 'wb').write(head + blocks)


def bc4_block(e0, e1, indices):
    bits = sum(i << (3 * n) for n, i in enumerate(indices))
    return bytes([e0, e1]) + bits.to_bytes(6, 'little')


def bc4_palette(e0, e1):
    if e0 > e1:
        return [e0, e1] + [((7 - i) * e0 + i * e1 + 3) // 7 for i in range(1, 7)]
    return [e0, e1] + [((5 - i) * e0 + i * e1 + 2) // 5 for i in range(1, 5)] + [0, 255]


def bc_fixtures():
    w, h = 8, 4
    ends = [(240, 16), (30, 200)]  # one block of eight steps, one of six with 0 and 255
    red = [[0] * w for _ in range(h)]
    green = [[0] * w for _ in range(h)]
    b4 = b''
    b5 = b''
    for bx, (e0, e1) in enumerate(ends):
        idx = [(n * 3 + bx) % 8 for n in range(16)]
        idx2 = [(n * 5 + 1) % 8 for n in range(16)]
        pal, pal2 = bc4_palette(e0, e1), bc4_palette(e1, e0)
        for n in range(16):
            red[n // 4][bx * 4 + n % 4] = pal[idx[n]]
            green[n // 4][bx * 4 + n % 4] = pal2[idx2[n]]
        b4 += bc4_block(e0, e1, idx)
        b5 += bc4_block(e0, e1, idx) + bc4_block(e1, e0, idx2)
    for name, fourcc in (('dds-bc4-ati1', b'ATI1'), ('dds-bc4-dx10', b'DX10')):
        dds(name, w, h, fourcc, 80, b4)
        png(name, w, h, [[(v,) for v in row] for row in red], 1)
    for name, fourcc in (('dds-bc5-ati2', b'ATI2'), ('dds-bc5-dx10', b'DX10')):
        dds(name, w, h, fourcc, 83, b5)
        png(name, w, h, [[(r, g, 0) for r, g in zip(rr, gg)] for rr, gg in zip(red, green)], 3)
    # Uncompressed RGBA under a DX10 header (R8G8B8A8_UNORM).
    pixels = [[(x * 60, y * 80, 200 - x * 30, 255 - x * y * 10) for x in range(4)] for y in range(3)]
    dds('dds-rgba8-dx10', 4, 3, b'DX10', 28, b''.join(bytes(p) for row in pixels for p in row))
    png('dds-rgba8-dx10', 4, 3, pixels, 4)


# --- BC7: one block of each mode (and the reserved one), written field by field; the expected
# pixels follow from the same fields. Two subsets use partition 13 (rows 0-1 | rows 2-3),
# three use partition 8 (rows 0-1 | row 2 | row 3).
BC7_MODES = {  # subsets, partition/rotation/selector bits, colour/alpha bits, low bit per end point/subset, index bits
    0: (3, 4, 0, 0, 4, 0, 1, 0, 3, 0), 1: (2, 6, 0, 0, 6, 0, 0, 1, 3, 0), 2: (3, 6, 0, 0, 5, 0, 0, 0, 2, 0),
    3: (2, 6, 0, 0, 7, 0, 1, 0, 2, 0), 4: (1, 0, 2, 1, 5, 6, 0, 0, 2, 3), 5: (1, 0, 2, 0, 7, 8, 0, 0, 2, 2),
    6: (1, 0, 0, 0, 7, 7, 1, 0, 4, 0), 7: (2, 6, 0, 0, 5, 5, 1, 0, 2, 0)}
BC7_WEIGHTS = {2: [0, 21, 43, 64], 3: [0, 9, 18, 27, 37, 46, 55, 64],
               4: [0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64]}


class Bits:
    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, v, n):
        assert 0 <= v < (1 << n) or n == 0
        self.value |= v << self.count
        self.count += n


def bc7_block(mode, rng):
    if mode is None:
        return bytes(16), [(0, 0, 0, 0)] * 16
    subsets, pbits, rbits, sbits, cbits, abits, end_low, subset_low, ibits, ibits2 = BC7_MODES[mode]
    partition = {1: 0, 2: 13, 3: 8}[subsets]
    subset = {1: [0] * 16, 2: [0] * 8 + [1] * 8, 3: [0] * 8 + [1] * 4 + [2] * 4}[subsets]
    anchors = {1: [0], 2: [0, 15], 3: [0, 8, 15]}[subsets]
    rotation, selector = rng.randrange(1 << rbits), rng.randrange(1 << sbits)
    widths = [cbits] * 3 + ([abits] if abits else [])
    ends = [[[rng.randrange(1 << n) for n in widths] for e in range(2)] for s in range(subsets)]
    low = [[rng.randrange(2) for e in range(2)] for s in range(subsets)]
    if subset_low:
        low = [[l[0], l[0]] for l in low]
    first = [rng.randrange(1 << (ibits - (i in anchors))) for i in range(16)]
    second = [rng.randrange(1 << (ibits2 - (i == 0))) for i in range(16)] if ibits2 else []
    b = Bits()
    b.put(1 << mode, mode + 1)
    b.put(partition, pbits)
    b.put(rotation, rbits)
    b.put(selector, sbits)
    for c, n in enumerate(widths):
        for s in range(subsets):
            for e in range(2):
                b.put(ends[s][e][c], n)
    for s in range(subsets):
        if end_low:
            b.put(low[s][0], 1)
            b.put(low[s][1], 1)
        elif subset_low:
            b.put(low[s][0], 1)
    for i in range(16):
        b.put(first[i], ibits - (i in anchors))
    for i in range(16 if ibits2 else 0):
        b.put(second[i], ibits2 - (i == 0))
    assert b.count == 128

    def expand(v, n, l):
        if end_low or subset_low:
            v, n = v << 1 | l, n + 1
        v <<= 8 - n
        return v | v >> n

    def mix(lo, hi, index, n):
        w = BC7_WEIGHTS[n][index]
        return ((64 - w) * lo + w * hi + 32) >> 6
    pixels = []
    for i in range(16):
        s = subset[i]
        e = [[expand(ends[s][k][c], widths[c], low[s][k]) for c in range(len(widths))] for k in range(2)]
        ci, cn, ai, an = first[i], ibits, (second[i] if ibits2 else first[i]), (ibits2 or ibits)
        if selector:
            ci, cn, ai, an = ai, an, ci, cn
        p = [mix(e[0][c], e[1][c], ci, cn) for c in range(3)]
        p.append(mix(e[0][3], e[1][3], ai, an) if abits else 255)
        if rotation:
            p[3], p[rotation - 1] = p[rotation - 1], p[3]
        pixels.append(tuple(p))
    return b.value.to_bytes(16, 'little'), pixels


def blocks_picture(w, h, blocks):
    """blocks: (bytes, 16 pixels) row by row of blocks; the picture cut to w x h."""
    across = (w + 3) // 4
    rows = [[None] * w for _ in range(h)]
    for n, (_, pixels) in enumerate(blocks):
        for i, p in enumerate(pixels):
            x, y = (n % across) * 4 + i % 4, (n // across) * 4 + i // 4
            if x < w and y < h:
                rows[y][x] = p
    return b''.join(data for data, _ in blocks), rows


def bc7_fixture():
    import random
    rng = random.Random(7)
    modes = [0, 1, 2, 3, 4, 5, 6, 7, 4, 4, 5, None]  # 15 x 11: the last column and row of blocks cut
    data, rows = blocks_picture(15, 11, [bc7_block(m, rng) for m in modes])
    dds('dds-bc7-every-mode', 15, 11, b'DX10', 98, data)
    png('dds-bc7-every-mode', 15, 11, rows, 4)
    # The reserved mode's block (the last) is all zero by the format; Pillow shows it opaque.
    mode, pixels, (w, h) = pillow_pixels('dds-bc7-every-mode')
    differ = [(n % w, n // w) for n, p in enumerate(pixels) if tuple(p) != rows[n // w][n % w]]
    assert all(x >= 12 and y >= 8 for x, y in differ), 'BC7 fixture differs from Pillow at %s' % differ[:3]


# Pillow (python3-pil, which scripts/deps.sh --bench installs) decodes BC6H and BC7 with code of
# its own: the BC7 fixture must agree with it, and it gives the BC6H fixtures their expected
# pixels (at 8 bits, so those compare within one level).
def pillow_pixels(name):
    from PIL import Image
    picture = Image.open(name + '.dds')
    return picture.mode, list(picture.getdata()), picture.size


def bc6h_fixtures():
    import random
    # Unsigned: random blocks of each of the 14 modes (by their mode bits: two for the first
    # two, else five).
    rng = random.Random(6)
    blocks = b''
    for code in [0b00, 0b01, 0b00010, 0b00110, 0b01010, 0b01110, 0b10010, 0b10110, 0b11010, 0b11110,
                 0b00011, 0b00111, 0b01011, 0b01111, 0b00, 0b01]:
        width = 2 if code < 2 else 5
        blocks += ((rng.getrandbits(128) & ~((1 << width) - 1)) | code).to_bytes(16, 'little')
    name = 'dds-bc6h-unsigned-within1'
    dds(name, 16, 16, b'DX10', 95, blocks)
    mode, pixels, (w, h) = pillow_pixels(name)
    png(name, w, h, [[tuple(p[:3]) for p in pixels[y * w:(y + 1) * w]] for y in range(h)], 3)
    # Signed: Pillow reads negative end points as large positive ones, so its pixels are the
    # expected ones only for blocks of positive end points: one of explicit end points (mode
    # 00011: r0 g0 b0 r1 g1 b1 of 10 bits) and one of a base and deltas (00111: 11-bit base,
    # 9-bit deltas, the base's top bits after its first 10). A third block of negative end
    # points only must show black.
    def block(code, fields, rng):
        b = Bits()
        b.put(code, 5)
        for value, n in fields:
            b.put(value, n)
        b.put(rng.getrandbits(63), 63)
        return b.value.to_bytes(16, 'little')
    rng = random.Random(66)
    positive = [rng.randrange(250) for _ in range(6)]  # below 1.0 mostly: 248 is about 1.0
    base = [rng.randrange(400) for _ in range(3)]
    delta = [rng.randrange(90) for _ in range(3)]
    blocks = [block(0b00011, [(v, 10) for v in positive], rng),
              block(0b00111, [(v, 10) for v in base] + [f for d in delta for f in ((d, 9), (0, 1))], rng),
              block(0b00011, [(512 + rng.randrange(511), 10) for _ in range(6)], rng)]
    name = 'dds-bc6h-signed-within1'
    dds(name, 12, 4, b'DX10', 96, b''.join(blocks))
    mode, pixels, (w, h) = pillow_pixels(name)
    png(name, w, h, [[tuple(pixels[y * w + x][:3]) if x < 8 else (0, 0, 0) for x in range(w)] for y in range(h)], 3)

# --- Pictures that keep their own layout (layout/): one of each kind a reader hands over, its
# second pixel (1, 0) holding the sample values tst_readfixtures' layout table expects.
def png_file(name, w, h, depth, colour, rows, chunks=()):
    """rows: the raw sample bytes of each row (packed for depths below 8); chunks: (type, data)
    before IDAT (PLTE, tRNS)."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0))
    for kind, body in chunks:
        data += chunk(kind, body)
    data += chunk(b'IDAT', zlib.compress(b''.join(b'\0' + r for r in rows), 9)) + chunk(b'IEND', b'')
    open(name, 'wb').write(data)


def layouts():
    os.makedirs('layout', exist_ok=True)
    w16 = lambda *v: struct.pack('>' + 'H' * len(v), *v)
    # Three pixels a row, two rows; pixel (1, 0) is the one checked.
    png_file('layout/png-rgb16.png', 3, 2, 16, 2, [w16(0, 0, 0, 0x1234, 0xabcd, 0x0f01, 1, 2, 3)] * 2)
    png_file('layout/png-rgba16.png', 3, 2, 16, 6, [w16(0, 0, 0, 0, 0x1234, 0xabcd, 0x0f01, 0x8001, 1, 2, 3, 4)] * 2)
    png_file('layout/png-grey8.png', 3, 2, 8, 0, [bytes([0, 0x5a, 0xff])] * 2)
    png_file('layout/png-grey2.png', 3, 2, 2, 0, [bytes([0b00100100])] * 2)  # 0, 2, 1 of 3
    png_file('layout/png-grey16.png', 3, 2, 16, 0, [w16(0, 0x1234, 0xffff)] * 2)
    png_file('layout/png-grey-alpha8.png', 3, 2, 8, 4, [bytes([0, 0, 0x5a, 0x80, 0xff, 0xff])] * 2)
    png_file('layout/png-grey-alpha16.png', 3, 2, 16, 4, [w16(0, 0, 0x1234, 0x8001, 0xffff, 0xffff)] * 2)
    png_file('layout/png-grey16-trns.png', 3, 2, 16, 0, [w16(0x0101, 0x1234, 0xffff)] * 2, [(b'tRNS', w16(0x1234))])
    palette = bytes([10, 20, 30, 200, 100, 50, 255, 255, 255])
    png_file('layout/png-palette.png', 3, 2, 8, 3, [bytes([0, 1, 2])] * 2, [(b'PLTE', palette)])
    png_file('layout/png-palette-trns.png', 3, 2, 8, 3, [bytes([0, 1, 2])] * 2,
             [(b'PLTE', palette), (b'tRNS', bytes([255, 0x40]))])
    png_file('layout/png-rgb8.png', 3, 2, 8, 2, [bytes([0, 0, 0, 0x12, 0xab, 0x0f, 1, 2, 3])] * 2)
    png_file('layout/png-rgba8.png', 3, 2, 8, 6, [bytes([0, 0, 0, 0, 0x12, 0xab, 0x0f, 0x80, 1, 2, 3, 4])] * 2)
    # A flat grey JPEG keeps its value exactly (one DC level, no detail to lose).
    png_file('layout/flat-grey.png', 8, 8, 8, 0, [bytes([100] * 8)] * 8)
    subprocess.run(['convert', 'layout/flat-grey.png', '-quality', '100', 'layout/jpeg-grey.jpg'], check=True)
    os.remove('layout/flat-grey.png')
    # 16-bit PGM and PPM, their largest value 65535 and (scaled) 1000.
    open('layout/pgm-16bit.pgm', 'wb').write(b'P5\n3 2\n65535\n' + w16(0, 0x1234, 0xffff) * 2)
    open('layout/ppm-16bit-max1000.ppm', 'wb').write(b'P6 3 2 1000\n' + w16(0, 0, 0, 500, 1000, 1, 7, 8, 9) * 2)
    # The same in plain text (P2, P3), and a plain 10-bit PGM scaled from its largest value.
    open('layout/pgm-plain-16bit.pgm', 'w').write('P2\n# plain, 16 bits\n3 2\n65535\n0 4660 65535\n0 4660 65535\n')
    open('layout/ppm-plain-16bit.ppm', 'w').write('P3 3 2 65535\n' + '0 0 0  4660 43981 3841  1 2 3\n' * 2)
    open('layout/pgm-plain-max1023.pgm', 'w').write('P2 3 2 1023\n0 291 1023 0 291 1023\n')
    # Qt's TIFF reader: grey of 8 and 16 bits, 16-bit RGB in strips.
    tiff('layout/tiff-grey8', 3, 2, 8, 1, 1, [bytes([0, 0x5a, 0xff]) * 2])
    tiff('layout/tiff-grey16', 3, 2, 16, 1, 1, [struct.pack('<3H', 0, 0x1234, 0xffff) * 2])
    tiff('layout/tiff-rgb16', 3, 2, 16, 3, 2, [struct.pack('<9H', 0, 0, 0, 0x1234, 0xabcd, 0x0f01, 1, 2, 3) * 2])
    # 16-bit CIE L*a*b*: L* 100 (white), then a blue.
    tiff('layout/tiff-cielab-16bit', 3, 2, 16, 3, 8,
         [struct.pack('<HhhHhhHhh', 0, 0, 0, 65535, 0, 0, 30000, 2000, -9000) * 2])
    # 64-bit floats, mapped from 0..1 as 32-bit ones are.
    tiff('layout/tiff-float64-rgb', 3, 2, 64, 3, 2, [struct.pack('<9d', 0, 0, 0, 0.25, 0.5, 1.5, -1, 0, 1) * 2],
         sample_format=3)
    # A 16-bit PSD through ImageMagick.
    png_file('layout/psd-source.png', 3, 2, 16, 2, [w16(0, 0, 0, 0x1234, 0xabcd, 0x0f01, 1, 2, 3)] * 2)
    subprocess.run(['convert', 'layout/psd-source.png', '-depth', '16', 'layout/psd-rgb16.psd'], check=True)
    # AVIF and HEIF at 10 bits, JPEG XL at 16 (lossless), from a flat 16-bit PNG (x265 is far
    # off on pictures of a few pixels). 4754 lies half-way between two 8-bit levels, 128 from
    # either: a reader that reduces to 8 bits misses it.
    png_file('layout/deep-source.png', 16, 16, 16, 2, [w16(*[4754, 0xabcd, 0x0f01] * 16)] * 16)
    subprocess.run(['avifenc', '-l', '-d', '10', 'layout/deep-source.png', 'layout/avif-rgb10.avif'], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(['heif-enc', '-L', '-b', '10', '-o', 'layout/heif-rgb10.heic', 'layout/deep-source.png'], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(['cjxl', '-d', '0', 'layout/deep-source.png', 'layout/jxl-rgb16.jxl'], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(['cjxl', '-d', '0', 'layout/png-grey16.png', 'layout/jxl-grey16.jxl'], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Monochrome (YUV400) AVIF at 8 and 10 bits, without and with alpha, quantizer 0 in full
    # range; the same files named HEIF go through libheif (AVIF held in HEIF).
    png_file('layout/grey8-source.png', 16, 16, 8, 0, [bytes([0x5a] * 16)] * 16)
    png_file('layout/grey16-source.png', 16, 16, 16, 0, [w16(*[4754] * 16)] * 16)
    png_file('layout/grey-alpha8-source.png', 16, 16, 8, 4, [bytes([0x5a, 0x80] * 16)] * 16)
    png_file('layout/grey-alpha16-source.png', 16, 16, 16, 4, [w16(*[4754, 0x8001] * 16)] * 16)
    for source, depth, name in (('grey8', 8, 'grey8'), ('grey16', 10, 'grey10'), ('grey-alpha8', 8, 'grey-alpha8'),
                                ('grey-alpha16', 10, 'grey-alpha10')):
        subprocess.run(['avifenc', '-y', '400', '-d', str(depth), '-r', 'full', '--min', '0', '--max', '0',
                        '--minalpha', '0', '--maxalpha', '0', 'layout/%s-source.png' % source,
                        'layout/avif-%s.avif' % name], check=True, stdout=subprocess.DEVNULL)
    for name in ('grey8', 'grey10', 'grey-alpha10'):
        open('layout/heif-%s.heif' % name, 'wb').write(open('layout/avif-%s.avif' % name, 'rb').read())
    for source in ('psd-source', 'deep-source', 'grey8-source', 'grey16-source', 'grey-alpha8-source',
                   'grey-alpha16-source'):
        os.remove('layout/%s.png' % source)


# --- Refused variants: a 16-bit CMYK TIFF claiming JPEG compression, which JPEG cannot hold.
def unsupported():
    os.makedirs('unsupported', exist_ok=True)
    w, h = 4, 4
    tiff('unsupported/tiff-cmyk-16bit-jpeg', w, h, 16, 4, 5, [bytes(w * h * 8)])
    data = bytearray(open('unsupported/tiff-cmyk-16bit-jpeg.tif', 'rb').read())
    # The compression entry (tag 259) says JPEG (7).
    at = data.index(struct.pack('<HHI', 259, SHORT, 1))
    struct.pack_into('<H', data, at + 8, 7)
    open('unsupported/tiff-cmyk-16bit-jpeg.tif', 'wb').write(bytes(data))


if __name__ == '__main__':
    unsupported()
    pcx_one_bit()
    os2_bmp('bmp-os2-8bit-5-colours', 8, [(200, 30, 30), (30, 160, 60), (40, 60, 210), (250, 250, 250), (10, 10, 10)], 7, 5)
    os2_bmp('bmp-os2-4bit-3-colours', 4, [(255, 128, 0), (0, 0, 0), (90, 200, 250)], 9, 3)
    bmp16('bmp-16bit-555', None)
    bmp16('bmp-16bit-565-bitfields', (0xF800, 0x07E0, 0x001F))
    bmp16('bmp-16bit-4444-alpha-bitfields', (0x0F00, 0x00F0, 0x000F, 0xF000))
    plain_pbm()
    tiff_tiled_16bit()
    tiff_12bit()
    tiff_float()
    tiff_lab()
    icns_jpeg2000()
    bc_fixtures()
    bc7_fixture()
    bc6h_fixtures()
    layouts()
