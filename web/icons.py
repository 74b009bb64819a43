#!/usr/bin/env python3
"""Makes the site's icons from the programs' own pictures: the nine in a
three by three grid, each cut to a square from its middle, at 512 and 192
pixels (the web app's icons) and as favicon.ico (16, 32 and 48 pixels).

usage: icons.py OUT_DIR PICTURE...   (nine pictures, row by row)
"""
import os
import subprocess
import sys

BACKGROUND = "#16161a"  # the page's own background


def main():
    out, pictures = sys.argv[1], sys.argv[2:]
    if len(pictures) != 9:
        raise SystemExit("icons.py: nine pictures wanted, got %d" % len(pictures))
    os.makedirs(out, exist_ok=True)
    # A picture is 4:3: its middle three quarters across are a square.
    tiles = [["(", p, "-gravity", "center", "-crop", "75%x100%+0+0", "+repage",
              "-filter", "box", "-resize", "166x166!", ")"] for p in pictures]
    rows = []
    for r in range(3):
        rows += ["("] + sum(tiles[3 * r:3 * r + 3], []) + [
            "-bordercolor", BACKGROUND, "-border", "2x0", "+append", ")"]
    # No time stamps: the same pictures make the same bytes.
    plain = ["-strip", "-define", "png:exclude-chunks=date,time"]
    big = os.path.join(out, "icon-512.png")
    subprocess.run(["convert"] + rows + ["-bordercolor", BACKGROUND, "-border", "0x2", "-append",
                    "-gravity", "center", "-background", BACKGROUND, "-extent", "512x512"]
                   + plain + [big], check=True)
    subprocess.run(["convert", big, "-resize", "192x192"] + plain
                   + [os.path.join(out, "icon-192.png")], check=True)
    subprocess.run(["convert", big, "-define", "icon:auto-resize=48,32,16",
                    os.path.join(out, "favicon.ico")], check=True)


if __name__ == "__main__":
    main()
