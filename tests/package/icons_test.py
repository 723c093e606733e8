#!/usr/bin/env python3
"""The launcher's icons show the picture the resources hold.

make_icons.py draws the .ico files compiled into the program (and the
Windows build), and lays out the hicolor theme's SVG icons.  Drawn afresh,
the .ico files must come out as committed; the theme must hold the
application icon on the desktop's 128-pixel grid (and rendered at the
theme's fixed sizes) and its symbolic variant on the 16-pixel one, in one
colour for the desktop to recolour.
"""
import struct
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree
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


class IconsTest(unittest.TestCase):
    def test_ico_files_are_what_the_script_draws(self):
        with tempfile.TemporaryDirectory() as out:
            for name, sizes in (('main.ico', [32]), ('main_set.ico', [32, 16])):
                make_icons.write_ico(Path(out) / name, sizes)
                self.assertEqual((Path(out) / name).read_bytes(), (ICONS / name).read_bytes(), name)

    def test_theme_holds_the_scalable_and_symbolic_icons(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, str(ICONS / 'make_icons.py'), '--theme', out], check=True)
            theme = Path(out) / 'hicolor'
            self.assertEqual(sorted(str(p.relative_to(theme)) for p in theme.rglob('*.svg')),
                             ['scalable/apps/io.github.cellora.Cellora.svg',
                              'symbolic/apps/io.github.cellora.Cellora-symbolic.svg'])
            # The fixed sizes, each a PNG of its own size.
            for size in make_icons.THEME_SIZES:
                png = (theme / f'{size}x{size}' / 'apps' / 'io.github.cellora.Cellora.png').read_bytes()
                self.assertEqual(png[:8], b'\x89PNG\r\n\x1a\n')
                self.assertEqual(struct.unpack_from('>II', png, 16), (size, size), f'{size}x{size}')
            for path, box in (('scalable/apps/io.github.cellora.Cellora.svg', '0 0 128 128'),
                              ('symbolic/apps/io.github.cellora.Cellora-symbolic.svg', '0 0 16 16')):
                with self.subTest(icon=path):
                    root = ElementTree.parse(theme / path).getroot()
                    self.assertEqual(root.tag, '{http://www.w3.org/2000/svg}svg')
                    self.assertEqual(root.get('viewBox'), box)
            symbolic = ElementTree.parse(theme / 'symbolic/apps/io.github.cellora.Cellora-symbolic.svg')
            fills = {e.get('fill') for e in symbolic.iter() if e.get('fill')}
            self.assertEqual(fills, {'#2e3436'})


if __name__ == '__main__':
    unittest.main()
