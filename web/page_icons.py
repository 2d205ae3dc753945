"""The installed page's large icons from the drawn 256-pixel one (the icon
tool draws on the editor's 640 x 480 screen, so no larger): ICON-512 the
icon at twice its size, each pixel a 2 x 2 block so that it stays sharp,
and MASKABLE-512 the icon at its own size in the middle of a square of the
page's background, inside the circle that launchers keep of a maskable icon.

Usage: page_icons.py ICON-256.png ICON-512.png MASKABLE-512.png"""

import struct
import sys
import zlib

BACKGROUND = (0x20, 0x20, 0x20, 0xFF)  # the page's and the manifest's background


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # grey, RGB, palette, grey+alpha, RGBA


def unfiltered(raw, height, stride, bpp):
    """The scanlines of a non-interlaced image with their filters undone."""
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, corner = previous[i], previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return rows


def samples(line, width, depth, channels):
    """The row's samples, each scaled to 8 bits unless it indexes a palette."""
    if depth == 8:
        return list(line[:width * channels])
    per_byte, mask = 8 // depth, (1 << depth) - 1
    return [(line[k // per_byte] >> (8 - depth * (k % per_byte + 1))) & mask
            for k in range(width * channels)]


def read_png(path):
    """The PNG at path as decode_png gives it, without the alpha flag."""
    width, height, rows, _ = decode_png(open(path, "rb").read(), path)
    return width, height, rows


def decode_png(data, path="the image"):
    """A non-interlaced PNG of 8 bits or fewer a sample, in any colour type,
    as (width, height, rows of 8-bit RGBA bytes, whether it carries alpha)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat, width, height, depth, colour = 8, b"", 0, 0, 8, 6
    palette, alphas = [], b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth > 8 or colour not in CHANNELS or interlace:
                sys.exit(f"{path}: not a PNG of at most 8 bits a sample without interlacing")
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = CHANNELS[colour]
    stride, bpp = (width * channels * depth + 7) // 8, max(1, channels * depth // 8)
    scale = 255 // ((1 << depth) - 1)
    rows = []
    for line in unfiltered(zlib.decompress(idat), height, stride, bpp):
        if depth == 8 and colour in (2, 6):  # as they come, or with opaque alpha added
            out = bytearray(line) if colour == 6 else bytearray(b"\xff" * (width * 4))
            if colour == 2:
                out[0::4], out[1::4], out[2::4] = line[0::3], line[1::3], line[2::3]
            rows.append(bytes(out))
            continue
        values, out = samples(line, width, depth, channels), bytearray()
        for x in range(width):
            v = values[x * channels:(x + 1) * channels]
            if colour == 3:
                out += bytes(palette[v[0]]) + bytes([alphas[v[0]] if v[0] < len(alphas) else 255])
            elif colour == 0:
                out += bytes([v[0] * scale] * 3 + [255])
            elif colour == 4:
                out += bytes([v[0]] * 3 + [v[1]])
            elif colour == 2:
                out += bytes(v + [255])
            else:
                out += bytes(v)
        rows.append(bytes(out))
    return width, height, rows, colour in (4, 6) or (colour == 3 and len(alphas) > 0)


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                    8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def doubled(rows):
    out = []
    for row in rows:
        line = b"".join(row[i:i + 4] * 2 for i in range(0, len(row), 4))
        out += [line, line]
    return out


def over_background(pixel):
    """A pixel of the icon laid over the opaque background."""
    alpha = pixel[3]
    return bytes((pixel[c] * alpha + BACKGROUND[c] * (255 - alpha) + 127) // 255
                 for c in range(3)) + b"\xff"


def maskable(width, height, rows, size):
    left, top = (size - width) // 2, (size - height) // 2
    fill = bytes(BACKGROUND)
    out = []
    for y in range(size):
        if top <= y < top + height:
            row = rows[y - top]
            middle = b"".join(over_background(row[i:i + 4]) for i in range(0, len(row), 4))
            out.append(fill * left + middle + fill * (size - left - width))
        else:
            out.append(fill * size)
    return out


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    width, height, rows = read_png(sys.argv[1])
    if (width, height) != (256, 256):
        sys.exit(f"{sys.argv[1]}: {width} x {height}, not 256 x 256")
    write_png(sys.argv[2], 512, 512, doubled(rows))
    write_png(sys.argv[3], 512, 512, maskable(width, height, rows, 512))


if __name__ == "__main__":
    main()
