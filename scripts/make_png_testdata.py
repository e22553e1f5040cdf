#!/usr/bin/env python3
"""Writes the PNG test pictures of tests/data/png: one small picture of each
colour type and bit depth, some interlaced, some with a tRNS chunk.

Only the standard library is used (zlib, struct), so the files come from
this project alone. Rows use every filter type in turn, so a reader's
unfiltering is exercised too. The pictures are 13 x 11: odd sizes leave
partial bytes at the end of low-depth rows and uneven interlace passes.

Run from the project folder:  python3 scripts/make_png_testdata.py
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 13, 11
OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "png")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def sample(x, y, channel, depth):
    """A value that differs from pixel to pixel and channel to channel."""
    top = (1 << depth) - 1
    return (x * 7 + y * 13 + channel * 29 + x * y * 3) * (top // 31 + 1) % (top + 1)


def pack_row(values, depth):
    """Samples of one row packed at their depth, big-endian, last byte padded."""
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if depth == 8:
        return bytes(values)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(values), per_byte):
        byte = 0
        for j, v in enumerate(values[i:i + per_byte]):
            byte |= v << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp, first_filter=0):
    """Each row filtered with type (first_filter + row number) mod 5."""
    out = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for n, row in enumerate(rows):
        kind = (first_filter + n) % 5
        filtered = bytearray()
        for i, value in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
            filtered.append((value - predictor) & 0xFF)
        out.append(kind)
        out += filtered
        previous = row
    return bytes(out)


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}

# Adam7: (x start, y start, x step, y step) of each pass.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def picture_samples(colour_type, depth, palette_size):
    """Samples per pixel, rows from the top."""
    channels = CHANNELS[colour_type]
    pixels = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if colour_type == 3:
                row.append([(x + y * 3) % palette_size])
            else:
                row.append([sample(x, y, c, depth) for c in range(channels)])
        pixels.append(row)
    return pixels


def image_data(pixels, colour_type, depth, interlaced):
    channels = CHANNELS[colour_type]
    bpp = max(1, channels * depth // 8)

    def rows_of(coords_rows):
        return [pack_row([v for (x, y) in coords for v in pixels[y][x]], depth) for coords in coords_rows]

    if not interlaced:
        rows = rows_of([[(x, y) for x in range(WIDTH)] for y in range(HEIGHT)])
        return filter_rows(rows, bpp)
    data = b""
    for number, (x0, y0, dx, dy) in enumerate(PASSES):
        xs = list(range(x0, WIDTH, dx))
        ys = list(range(y0, HEIGHT, dy))
        if not xs or not ys:
            continue
        data += filter_rows(rows_of([[(x, y) for x in xs] for y in ys]), bpp, number)
    return data


def write_png(name, colour_type, depth, interlaced=False, trns=None, palette_size=None):
    if colour_type == 3:
        palette_size = palette_size or min(1 << depth, 200)
    pixels = picture_samples(colour_type, depth, palette_size)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, depth, colour_type, 0, 0, 1 if interlaced else 0)
    body = chunk(b"IHDR", header)
    if colour_type == 3:
        entries = bytes(v for i in range(palette_size) for v in ((i * 37) % 256, (i * 91 + 40) % 256, (255 - i * 53) % 256))
        body += chunk(b"PLTE", entries)
    if trns is not None:
        body += chunk(b"tRNS", trns)
    compressed = zlib.compress(image_data(pixels, colour_type, depth, interlaced), 9)
    # Two IDAT chunks: a reader must join them.
    half = len(compressed) // 2
    body += chunk(b"IDAT", compressed[:half]) + chunk(b"IDAT", compressed[half:])
    body += chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + body)


def grey_trns(depth):
    # The sample value of pixel (0, 0): at least one pixel is transparent.
    return struct.pack(">H", sample(0, 0, 0, depth))


def rgb_trns(depth):
    return struct.pack(">HHH", *(sample(0, 0, c, depth) for c in range(3)))


def main():
    os.makedirs(OUT, exist_ok=True)
    for depth in (1, 2, 4, 8, 16):
        write_png(f"grey{depth}.png", 0, depth)
    for depth in (1, 2, 4, 8):
        write_png(f"palette{depth}.png", 3, depth)
    for depth in (8, 16):
        write_png(f"rgb{depth}.png", 2, depth)
        write_png(f"greyalpha{depth}.png", 4, depth)
        write_png(f"rgba{depth}.png", 6, depth)
    # Interlaced: the low depths, a palette, and alpha at both depths.
    write_png("grey2-interlaced.png", 0, 2, interlaced=True)
    write_png("palette4-interlaced.png", 3, 4, interlaced=True)
    write_png("rgb8-interlaced.png", 2, 8, interlaced=True)
    write_png("rgba16-interlaced.png", 6, 16, interlaced=True)
    write_png("greyalpha8-interlaced.png", 4, 8, interlaced=True)
    # tRNS: a transparent grey level or colour, and palette entries of every alpha.
    write_png("grey4-trns.png", 0, 4, trns=grey_trns(4))
    write_png("grey16-trns.png", 0, 16, trns=grey_trns(16))
    write_png("rgb8-trns.png", 2, 8, trns=rgb_trns(8))
    write_png("rgb16-trns-interlaced.png", 2, 16, interlaced=True, trns=rgb_trns(16))
    write_png("palette8-trns.png", 3, 8, trns=bytes((i * 41) % 256 for i in range(150)))
    write_png("palette2-trns.png", 3, 2, trns=bytes([0, 128]))


if __name__ == "__main__":
    main()
