#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Regenerates the SVG icons of this folder from Debian's Material Icons font.

Needs the Debian packages fonts-material-design-icons-iconfont and python3-fonttools.
Glyphs are looked up by their ligature name in the package's SCSS code-point table and written as
24 x 24 single-path SVGs in black; the UI tints them. Icons drawn by hand (see README.md) are not
touched.
"""
import re
import sys
from pathlib import Path

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

SHARE = Path(__import__('os').environ.get('ICON_SHARE', '/usr/share'))
FONT = SHARE / "fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
CODES = SHARE / "fonts-material-design-icons-iconfont/scss/_variables.scss"

# file name (without .svg) -> glyph name in the font
ICONS = {
    "home": "home",
    "search": "search",
    "download": "file_download",
    "download_done": "download_done",
    "downloading": "downloading",
    "settings": "settings",
    "play": "play_arrow",
    "pause": "pause",
    "play_circle": "play_circle_filled",
    "pause_circle": "pause_circle_filled",
    "skip_previous": "skip_previous",
    "skip_next": "skip_next",
    "replay": "replay",
    "timer": "timer",
    "timer_off": "timer_off",
    "headphones": "headphones",
    "chevron_right": "chevron_right",
    "chevron_left": "chevron_left",
    "expand_more": "expand_more",
    "expand_less": "expand_less",
    "keyboard_arrow_down": "keyboard_arrow_down",
    "close": "close",
    "check": "check",
    "folder": "folder",
    "folder_open": "folder_open",
    "storage": "storage",
    "delete": "delete",
    "delete_outline": "delete_outline",
    "favorite": "favorite",
    "favorite_border": "favorite_border",
    "volume_up": "volume_up",
    "volume_down": "volume_down",
    "volume_off": "volume_off",
    "hearing": "hearing",
    "info": "info",
    "info_outline": "info_outline",
    "error_outline": "error_outline",
    "speed": "speed",
    "arrow_back": "arrow_back",
    "more_vert": "more_vert",
    "refresh": "refresh",
    "sync": "sync",
    "queue_music": "queue_music",
    "music_note": "music_note",
    "library_music": "library_music",
    "menu_book": "menu_book",
    "cloud_off": "cloud_off",
    "language": "language",
    "schedule": "schedule",
    "person": "person",
    "bedtime": "bedtime",
    "bookmark": "bookmark",
    "bookmark_add": "bookmark_add",
    "bookmark_border": "bookmark_border",
    "edit": "edit",
    "ios_share": "ios_share",
}


def main(out_dir: Path) -> None:
    codes = dict(re.findall(r'"([a-z0-9_]+)":\s*([0-9a-f]+)', CODES.read_text()))
    font = TTFont(FONT)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    units = font["head"].unitsPerEm
    scale = 24.0 / units
    for file_name, glyph_name in ICONS.items():
        glyph = cmap[int(codes[glyph_name], 16)]
        pen = SVGPathPen(glyphs, ntos=lambda v: ("%.3f" % v).rstrip("0").rstrip("."))
        # Font units grow upwards from the baseline; SVG units grow downwards from the top.
        glyphs[glyph].draw(TransformPen(pen, (scale, 0, 0, -scale, 0, 24)))
        svg = (
            '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
            f'<path fill="#000000" d="{pen.getCommands()}"/></svg>\n'
        )
        (out_dir / f"{file_name}.svg").write_text(svg)


if __name__ == "__main__":
    main(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent)
