#!/usr/bin/env python3
"""The launcher's icons show the picture the resources hold.

make_icons.py draws both: the .ico files compiled into the program (and the
Windows build) and the hicolor theme's PNG and SVG files.  Drawn afresh, the
.ico files must come out as committed, and the theme's 16 and 32 pixel PNGs
must hold the very pixels of the .ico images.
"""
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

ICONS = Path(__file__).resolve().parents[2] / 'resources' / 'icons'
sys.path.insert(0, str(ICONS))
# The source tree is not the place for the compiled module.
sys.dont_write_bytecode = True
import make_icons  # noqa: E402


def ico_images(data):
    """{size: rows of (r, g, b, a)} of a 4-bit .ico file."""
    _, _, count = struct.unpack_from('<HHH', data)
    images = {}
    for i in range(count):
        size, _, _, _, _, _, length, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        palette = [struct.unpack_from('<BBBB', data, offset + 40 + 4 * c)[:3][::-1]
                   for c in range(16)]
        xor_at = offset + 40 + 64
        xor_stride = ((size + 1) // 2 + 3) // 4 * 4
        mask_at = xor_at + xor_stride * size
        mask_stride = ((size + 7) // 8 + 3) // 4 * 4
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                byte = data[xor_at + y * xor_stride + x // 2]
                colour = byte >> 4 if x % 2 == 0 else byte & 15
                clear = data[mask_at + y * mask_stride + x // 8] & (0x80 >> (x % 8))
                row.append((0, 0, 0, 0) if clear else palette[colour] + (255,))
            rows.append(row)
        images[size] = rows[::-1]  # stored bottom-up
    return images


def png_pixels(data):
    """Rows of (r, g, b, a) of an unfiltered 8-bit RGBA PNG."""
    width, height = struct.unpack_from('>II', data, 16)
    at, idat = 8, b''
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        if kind == b'IDAT':
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    return [[tuple(raw[y * stride + 1 + 4 * x:y * stride + 5 + 4 * x]) for x in range(width)]
            for y in range(height)]


class IconsTest(unittest.TestCase):
    def test_ico_files_are_what_the_script_draws(self):
        with tempfile.TemporaryDirectory() as out:
            for name, sizes in (('main.ico', [32]), ('main_set.ico', [32, 16])):
                make_icons.write_ico(Path(out) / name, sizes)
                self.assertEqual((Path(out) / name).read_bytes(), (ICONS / name).read_bytes(), name)

    def test_theme_shows_the_resources_pixels(self):
        ico = ico_images((ICONS / 'main_set.ico').read_bytes())
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, str(ICONS / 'make_icons.py'), '--theme', out], check=True)
            theme = Path(out) / 'hicolor'
            for size in (16, 32):
                png = (theme / f'{size}x{size}' / 'apps' / 'io.github.cellora.Cellora.png').read_bytes()
                self.assertEqual(png_pixels(png), ico[size], f'{size}x{size}')
            for size in make_icons.THEME_SIZES:
                png = (theme / f'{size}x{size}' / 'apps' / 'io.github.cellora.Cellora.png').read_bytes()
                self.assertEqual(struct.unpack_from('>II', png, 16), (size, size))
            svg = (theme / 'scalable' / 'apps' / 'io.github.cellora.Cellora.svg').read_text()
            self.assertIn('viewBox="0 0 32 32"', svg)


if __name__ == '__main__':
    unittest.main()
