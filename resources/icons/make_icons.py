#!/usr/bin/env python3
"""Draws Cellora's icons, a battery half full, as 16-colour .ico files.

Run it again after changing a picture; the .ico files it writes are kept
beside it and compiled into the resources.  With --theme DIR it lays out
the desktop's icons instead, drawn as the desktop's own are, in SVG beside
this script: DIR/hicolor/scalable/apps the application icon,
DIR/hicolor/symbolic/apps its one-colour symbolic variant, and
DIR/hicolor/NxN/apps the application icon rendered at the theme's fixed
sizes, so that the toolkit shows the window's icon without loading an SVG
renderer.  Those PNG files are kept beside the SVG (png/NxN.png); --render
draws them again from it, with GdkPixbuf's SVG loader (python3-gi).
"""
import shutil
import struct
import sys
from pathlib import Path

ICON_NAME = 'io.github.cellora.Cellora'
THEME_SIZES = [16, 32, 48, 64, 128, 256]

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
CLEAR, OUTLINE, EMPTY, FULL, SHINE = None, 0, 15, 10, 2


def battery(size):
    """A battery standing upright: cap, outline, charge in its lower half.

    Drawn on a 32-pixel grid scaled to the size; the outline and the shine
    are one pixel wide up to 32 pixels and grow with the size above that.
    """
    px = [[CLEAR] * size for _ in range(size)]
    s = size / 32
    line = max(1, round(s))
    left, right = round(8 * s), round(24 * s) - 1
    top, bottom = round(5 * s), round(30 * s) - 1
    cap_l, cap_r = round(12 * s), round(20 * s) - 1
    for x in range(cap_l, cap_r + 1):
        for y in range(round(2 * s), top):
            px[y][x] = OUTLINE
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = (y < top + line or y > bottom - line
                    or x < left + line or x > right - line)
            if edge:
                px[y][x] = OUTLINE
            elif y > (top + bottom) // 2:
                px[y][x] = SHINE if x < left + 2 * line else FULL
            else:
                px[y][x] = EMPTY
    return px


def image(px):
    size = len(px)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(px):  # bottom-up
        line = bytearray()
        for x in range(0, size, 2):
            hi, lo = (row[x] or 0), (row[x + 1] or 0)
            line.append((hi << 4) | lo)
        xor += line + bytes(-len(line) % 4)
        bits = bytearray((size + 7) // 8)
        for x, c in enumerate(row):
            if c is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits + bytes(-len(bits) % 4)
    return header + palette + bytes(xor) + bytes(mask)


def write_ico(path, sizes):
    images = [image(battery(size)) for size in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    Path(path).write_bytes(out + b''.join(images))


def write_theme(root):
    here = Path(__file__).parent
    for kind, name in (('scalable', f'{ICON_NAME}.svg'), ('symbolic', f'{ICON_NAME}-symbolic.svg')):
        folder = root / 'hicolor' / kind / 'apps'
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(here / name, folder / name)
    for size in THEME_SIZES:
        folder = root / 'hicolor' / f'{size}x{size}' / 'apps'
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(here / 'png' / f'{size}x{size}.png', folder / f'{ICON_NAME}.png')


def render_pngs():
    import gi
    gi.require_version('GdkPixbuf', '2.0')
    from gi.repository import GdkPixbuf
    here = Path(__file__).parent
    (here / 'png').mkdir(exist_ok=True)
    for size in THEME_SIZES:
        picture = GdkPixbuf.Pixbuf.new_from_file_at_size(str(here / f'{ICON_NAME}.svg'), size, size)
        picture.savev(str(here / 'png' / f'{size}x{size}.png'), 'png', [], [])


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == '--theme':
        write_theme(Path(sys.argv[2]))
    elif sys.argv[1:] == ['--render']:
        render_pngs()
    else:
        here = Path(__file__).parent
        write_ico(here / 'main.ico', [32])
        write_ico(here / 'main_set.ico', [32, 16])
