#!/usr/bin/python3
"""Renders the program icons from tools/icons/app-icon.html with WebKitGTK (tools/render-page.c)
and writes assets/icons/icon-{16,32,48,128,256}.png and app.ico. Needs xvfb-run and Debian's
python3-pil. Usage: tools/icons/render-icons.py /path/to/render-page"""
import subprocess, sys, os, tempfile
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZES = [16, 32, 48, 128, 256]
renderer = sys.argv[1] if len(sys.argv) > 1 else '/tmp/render-page'
page = 'file://' + os.path.join(ROOT, 'tools/icons/app-icon.html')
with tempfile.TemporaryDirectory() as tmp:
    shot = os.path.join(tmp, 'row.png')
    # The snapshot has no alpha channel, so draw the row twice, on black and on white, and
    # recover each pixel's alpha from the difference.
    shots = {}
    for name, bg in (('black', '#000'), ('white', '#fff')):
        out = os.path.join(tmp, name + '.png')
        subprocess.run(['xvfb-run', '-a', renderer, page, out, '600', '300',
                        "document.body.style.background='" + bg + "'"], check=True)
        shots[name] = Image.open(out).convert('RGB')
    x = 0
    icons = []
    for n in SIZES:
        b = shots['black'].crop((x, 0, x + n, n))
        w = shots['white'].crop((x, 0, x + n, n))
        img = Image.new('RGBA', (n, n))
        px = img.load(); pb = b.load(); pw = w.load()
        for j in range(n):
            for i in range(n):
                cb, cw = pb[i, j], pw[i, j]
                a = 255 - max(0, min(255, round(sum(cw[k] - cb[k] for k in range(3)) / 3)))
                if a == 0:
                    px[i, j] = (0, 0, 0, 0)
                else:
                    px[i, j] = tuple(max(0, min(255, round(cb[k] * 255 / a))) for k in range(3)) + (a,)
        img.save(os.path.join(ROOT, 'assets/icons/icon-%d.png' % n), optimize=True)
        icons.append(img)
        x += n + 8
    icons[-1].save(os.path.join(ROOT, 'assets/icons/app.ico'), sizes=[(n, n) for n in SIZES],
                   append_images=icons[:-1])
print('icons written')
