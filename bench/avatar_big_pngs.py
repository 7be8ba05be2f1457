#!/usr/bin/env python3
"""Writes the PNGs that cost the avatar loader the most for their file size, row by row (none of
them is ever whole in this script's memory):

  rgba16-10000.png   16-bit RGBA, 10,000 x 10,000, a soft gradient (about 0.8 MB)
  mono-10000.png     1-bit grey, 10,000 x 10,000, stripes (about 12 KB)
  rgb16-100mp.png    16-bit RGB, 12,500 x 8,000 = 100 MP
  grey8-10000.png    8-bit grey, 10,000 x 10,000 (100 MB decoded, accepted)
  grey16-10000.png   16-bit grey, 10,000 x 10,000 (200 MB decoded, the most accepted)
  palette4-10000.png 4-bit palette, 10,000 x 10,000 (decoded as 8-bit indexed, accepted)
  mono-4000x25000.png 1-bit grey, 100 MP whose shorter side is under twice the crop's

  python3 bench/avatar_big_pngs.py <folder>
then, for each:  /usr/bin/time -v build/bench/bench_avatar_crop <folder>/<file>
"""
import struct
import sys
import zlib
from pathlib import Path


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write(path: Path, width: int, height: int, depth: int, colour: int, row_of, palette: bytes = b"") -> None:
    z = zlib.compressobj(9)
    body = bytearray()
    for y in range(height):
        body += z.compress(b"\x00" + row_of(y))
    body += z.flush()
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + (chunk(b"PLTE", palette) if palette else b"") + chunk(b"IDAT", bytes(body)) + chunk(b"IEND", b""))
    print(f"{path.name}: {width} x {height}, {depth}-bit, {path.stat().st_size // 1024} KB")


def main() -> None:
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    # One row of each kind is built once per distinct value; the rows repeat in bands.
    rgba_rows = {}

    def rgba16(y: int) -> bytes:
        band = y // 100
        if band not in rgba_rows:
            rgba_rows.clear()
            v = (band * 650) & 0xFFFF
            rgba_rows[band] = struct.pack(">HHHH", v, 0xFFFF - v, 0x8000, 0xFFFF) * 10000
        return rgba_rows[band]

    write(folder / "rgba16-10000.png", 10000, 10000, 16, 6, rgba16)
    stripes = (b"\xF0" * 1250, b"\x0F" * 1250)
    write(folder / "mono-10000.png", 10000, 10000, 1, 0, lambda y: stripes[(y // 8) % 2])
    rgb_rows = {}

    def rgb16(y: int) -> bytes:
        band = y // 80
        if band not in rgb_rows:
            rgb_rows.clear()
            v = (band * 650) & 0xFFFF
            rgb_rows[band] = struct.pack(">HHH", v, 0x4000, 0xFFFF - v) * 12500
        return rgb_rows[band]

    write(folder / "rgb16-100mp.png", 12500, 8000, 16, 2, rgb16)
    grey = [bytes((x * 255 // 9999 + y // 40) & 255 for x in range(10000)) for y in range(0, 10000, 2500)]
    write(folder / "grey8-10000.png", 10000, 10000, 8, 0, lambda y: grey[y // 2500])
    grey16 = [b"".join(struct.pack(">H", (x * 6 + y) & 0xFFFF) for x in range(10000)) for y in range(0, 10000, 2500)]
    write(folder / "grey16-10000.png", 10000, 10000, 16, 0, lambda y: grey16[y // 2500])
    palette = bytes(c for i in range(16) for c in (i * 17, 255 - i * 17, (i * 53) & 255))
    nibbles = [bytes(((2 * x + y // 625) & 15) << 4 | ((2 * x + 1 + y // 625) & 15) for x in range(5000)) for y in range(0, 10000, 625)]
    write(folder / "palette4-10000.png", 10000, 10000, 4, 3, lambda y: nibbles[y // 625], palette)
    tall = (b"\xAA" * 500, b"\x55" * 500)
    write(folder / "mono-4000x25000.png", 4000, 25000, 1, 0, lambda y: tall[y % 2])


if __name__ == "__main__":
    main()
