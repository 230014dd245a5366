"""Lighthouse's scores for the page, served on 127.0.0.1 with its gzip copies as a host that
serves precompressed files would: its mobile run (a mid-range phone, simulated slow 4G and a CPU
four times slower) and its desktop run, each a few times, in Debian's Chromium. A score is a
figure of the machine's load at the time, so it is measured here and written down in
docs/performance.md, never asserted by a test.

usage: python3 bench/lighthouse.py NODE_MODULES FOLDER [RUNS]
  NODE_MODULES: where npm put bench/lighthouse's packages (bash scripts/web.sh lighthouse)
  FOLDER: the page's folder (build/web/zip)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from site_server import Site  # noqa: E402

CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
METRICS = [("first-contentful-paint", "FCP", "ms"), ("largest-contentful-paint", "LCP", "ms"),
           ("total-blocking-time", "TBT", "ms"), ("cumulative-layout-shift", "CLS", ""),
           ("speed-index", "SI", "ms")]


def run(cli, url, preset, profile):
    flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-quic",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root without it
    args = ["node", cli, url, "--quiet", "--output=json", "--output-path=stdout",
            f"--only-categories={','.join(CATEGORIES)}", f"--chrome-flags={' '.join(flags)}"]
    if preset == "desktop":
        args.append("--preset=desktop")
    env = dict(os.environ, CHROME_PATH=shutil.which("chromium") or "/usr/bin/chromium")
    out = subprocess.run(args, stdout=subprocess.PIPE, env=env, check=True, timeout=300).stdout
    return json.loads(out)


def main(modules, folder, runs=3):
    cli = os.path.join(modules, "lighthouse", "cli", "index.js")
    site = Site(folder)
    profiles = tempfile.mkdtemp(prefix="cvvd-lighthouse-")
    try:
        for preset in ("mobile", "desktop"):
            reports = [run(cli, site.url, preset, tempfile.mkdtemp(dir=profiles))
                       for _ in range(int(runs))]
            scores = {c: [round(100 * r["categories"][c]["score"]) for r in reports]
                      for c in CATEGORIES}
            print(f"{preset}: " + ", ".join(f"{c} {'/'.join(map(str, s))}"
                                            for c, s in scores.items()))
            for audit, name, unit in METRICS:
                values = [r["audits"][audit]["numericValue"] for r in reports]
                shown = [f"{v:.0f}" if unit else f"{v:.3f}" for v in values]
                print(f"  {name} {'/'.join(shown)} {unit} (median {statistics.median(values):.3g})")
            failing = sorted({a["id"] for r in reports for a in r["audits"].values()
                              if a.get("score") is not None and a["score"] < 0.9 and
                              a.get("scoreDisplayMode") in ("binary", "numeric", "metricSavings")})
            print(f"  audits under 0.9 in some run: {', '.join(failing) or 'none'}")
    finally:
        site.stop()
        shutil.rmtree(profiles, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])
