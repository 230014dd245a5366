"""The page's files, put together by the build from the program and web/: the folder a server
serves (zipped as cvvd-web.zip) and the single file with everything inlined.

usage: python3 web/assemble.py OUT VERSION CAPTION_HEADER RSVG_CONVERT PROGRAM_JS PROGRAM_WASM
  OUT/zip/            the page's folder: the page, its worker and manifest, the icons, the program
                      and gzip copies of the program
  OUT/cvvd-web.zip    that folder, zipped
  OUT/cvvd-VERSION.html  one file that runs from disk: the page with its style, its script and
                      the same program written into it (its wasm in base64, which page.js
                      hands to the program)

The caption is read from the program's source (CAPTION_HEADER), its one place, and written into
the page's title and heading, so the first paint does not wait for a script. The same sources
give the same bytes: file times come from SOURCE_DATE_EPOCH.
"""
import base64
import gzip
import hashlib
import html
import json
import os
import re
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# What the served page's head links: the icons, the manifest, the style, and the program's two
# files fetched at once rather than after page.js and cvvd.js ask for them: the js preloaded, the
# wasm fetched by the head itself and handed to the program by page.js (WebKit fetches a
# preloaded file again when a script's fetch asks for it). The page asks for the program by
# addresses that name its build (@PROGRAM@, the hash of its two files; the worker keeps them
# under their plain names): WebKit takes a script it preloaded before from its memory, past the
# worker, and so gave a new build's page the old build's js; and no cache on the way can give a
# new page an old program.
HEAD = """<link rel="icon" href="icon.svg" type="image/svg+xml">
<link rel="icon" href="icon-192.png" sizes="192x192" type="image/png">
<link rel="apple-touch-icon" href="icon-192.png">
<link rel="manifest" href="manifest.webmanifest">
<link rel="stylesheet" href="page.css">
<link rel="preload" href="cvvd.js?@PROGRAM@" as="script">
<script>window.cvvdWasm = fetch("cvvd.wasm?@PROGRAM@", { credentials: "same-origin" });</script>"""
SCRIPTS = '<script src="page.js" defer></script>'
# The files the worker keeps; sw.js itself is the browser's to fetch.
KEPT = ["index.html", "page.css", "page.js", "cvvd.js", "cvvd.wasm", "manifest.webmanifest",
        "icon.svg", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]


def caption(header):
    """The caption as the program's source spells it: kCaption's string literals, joined."""
    with open(header) as f:
        found = re.search(r"kCaption\s*=\s*((?:\"[^\"\\]*\"\s*)+);", f.read())
    if not found:
        sys.exit(f"assemble.py: no kCaption in {header}")
    return "".join(re.findall(r"\"([^\"\\]*)\"", found.group(1)))


def page(template, title, head, scripts):
    out = template.replace("@CAPTION@", html.escape(title, quote=False))
    return out.replace("<!--@HEAD@-->", head).replace("<!--@SCRIPTS@-->", scripts)


def maskable(svg):
    """The icon inside the safe zone of a maskable icon (the circle of 80 % of its size, which
    every mask keeps), on a white square to the edges."""
    inner = re.sub(r"^.*?<svg[^>]*>", "", svg, flags=re.S).rsplit("</svg>", 1)[0]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" '
            'viewBox="0 0 256 256"><rect width="256" height="256" fill="#ffffff"/>'
            f'<g transform="translate(51.2 51.2) scale(0.6)">{inner}</g></svg>')


def render(rsvg, svg_bytes, size):
    return subprocess.run([rsvg, "-w", str(size), "-h", str(size)], input=svg_bytes,
                          stdout=subprocess.PIPE, check=True).stdout


def stamp_worker(template, files):
    """sw.js for these files (name to bytes): their SHA-256 each, the build named after them."""
    digests = {name: hashlib.sha256(files[name]).hexdigest() for name in KEPT}
    build = hashlib.sha256("".join(digests[n] for n in sorted(digests)).encode()).hexdigest()
    return (template.replace("@BUILD@", build[:16])
            .replace("@FILES@", json.dumps(digests, indent=2, sort_keys=True)).encode())


def inert(text, what):
    """Text that can sit inside a script element as it is."""
    lower = text.lower()
    if "</script" in lower or "<!--" in lower:
        sys.exit(f"assemble.py: {what} holds text that would end its script element")
    return text


def write_zip(path, folder, names, when):
    with zipfile.ZipFile(path + ".new", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in names:
            info = zipfile.ZipInfo(name, when)
            info.external_attr = 0o100644 << 16
            info.create_system = 3
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(path + ".new", path)


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def main(out, version, header, rsvg, program_js, program_wasm):
    title = caption(header)
    single_name = f"cvvd-{version}.html"
    # The page says which build it is, as the packages do.
    template = read(os.path.join(HERE, "index.html")).replace("@VERSION@", html.escape(version))
    js, wasm = read(program_js, "rb"), read(program_wasm, "rb")
    program = hashlib.sha256(js + wasm).hexdigest()[:16]
    script = (read(os.path.join(HERE, "page.js")).replace("@SINGLE@", single_name)
              .replace("@PROGRAM@", program))
    style = read(os.path.join(HERE, "page.css"))
    svg = read(os.path.join(ROOT, "data", "cvvd.svg"))
    files = {
        "index.html": page(template, title, HEAD.replace("@PROGRAM@", program), SCRIPTS).encode(),
        "page.css": style.encode(),
        "page.js": script.encode(),
        "manifest.webmanifest": read(os.path.join(HERE, "manifest.webmanifest"), "rb"),
        "cvvd.js": js,
        "cvvd.wasm": wasm,
        "icon.svg": svg.encode(),
        "icon-192.png": render(rsvg, svg.encode(), 192),
        "icon-512.png": render(rsvg, svg.encode(), 512),
        "icon-maskable-512.png": render(rsvg, maskable(svg).encode(), 512),
    }
    files["sw.js"] = stamp_worker(read(os.path.join(HERE, "sw.js")), files)
    for name in ("cvvd.js", "cvvd.wasm"):
        files[name + ".gz"] = gzip.compress(files[name], compresslevel=9, mtime=0)

    folder = os.path.join(out, "zip")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name not in files:
            os.remove(os.path.join(folder, name))
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or 315532800)  # 1980, zip's first day
    for name, data in files.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        os.utime(path, (epoch, epoch))
    when = time.gmtime(max(epoch, 315532800))[:6]
    write_zip(os.path.join(out, "cvvd-web.zip"), folder, sorted(files), when)

    # The single file: no worker (a file has none) and no manifest; its icon and style inside it.
    icon = "data:image/svg+xml;base64," + base64.b64encode(svg.encode()).decode()
    head = f'<link rel="icon" href="{icon}" type="image/svg+xml">\n<style>\n{style}</style>'
    wasm = base64.b64encode(files["cvvd.wasm"]).decode()
    scripts = (f'<script type="text/plain" id="program-wasm">{wasm}</script>\n'
               f'<script type="text/plain" id="program">{inert(files["cvvd.js"].decode(), "cvvd.js")}'
               f'</script>\n<script>\n{inert(script, "page.js")}</script>')
    with open(os.path.join(out, single_name + ".new"), "w") as f:
        f.write(page(template, title, head, scripts))
    os.replace(os.path.join(out, single_name + ".new"), os.path.join(out, single_name))


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
