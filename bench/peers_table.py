#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The driver of bench/peers.sh: runs Quorrel and its peers by turns (Quorrel, the peers,
# Quorrel again, ...) on the same pinned cores for a few rounds and prints every figure as a
# Markdown table of medians over the rounds, with Quorrel's ratio to the reference the
# target names and the spread of Quorrel's own rounds (how noisy the machine was).
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import time


def parse(output):
    values = {}
    for line in output.splitlines():
        parts = line.split()
        if len(parts) == 2:
            values[parts[0]] = float(parts[1])
    return values


class Runner:
    def __init__(self, args):
        self.pin = ["taskset", "-c", args.cores]
        self.quorrel_peer = os.path.join(args.build, "bench", "quorrel_peer")
        self.quorrel = os.path.join(args.build, "app", "quorrel")
        self.vips = args.vips
        self.python = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer_python.py")]
        self.work = args.work

    def path(self, name):
        return os.path.join(self.work, name)

    def run(self, command, env=None):
        full = dict(os.environ, QT_QPA_PLATFORM="offscreen", VIPS_CONCURRENCY="2", OMP_NUM_THREADS="2")
        full.update(env or {})
        start = time.perf_counter()
        done = subprocess.run(self.pin + command, capture_output=True, text=True, env=full)
        wall = (time.perf_counter() - start) * 1000
        if done.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(command), done.stderr))
        values = parse(done.stdout)
        values["wall"] = wall
        return values

    def tool(self, who, job, *args):
        """One job of one tool: a dict of its printed figures."""
        if who == "Quorrel":
            return self.run([self.quorrel_peer, job] + list(args))
        if who == "libvips":
            return self.run([self.vips, job] + list(args))
        return self.run(self.python + [who.lower(), job] + list(args))


PEERS = ["libvips", "OpenCV", "Pillow"]


def jobs(runner):
    """Every measurement as (key, tool, arguments, reps); run once per round, in this order."""
    p = runner.path
    out = []
    for mp, file in (("24", p("photo24.jpg")), ("108", p("photo108.jpg"))):
        for who, reps in (("Quorrel", "9"), ("libvips", "3"), ("OpenCV", "3"), ("Pillow", "3")):
            out.append(("stretch" + mp, who, ("stretch", file, reps)))
    for kind in ("jpg", "png"):
        for mp in ("24", "108"):
            for who in ["Quorrel"] + PEERS:
                out.append(("decode-%s%s" % (kind, mp), who, ("decode", p("photo%s.%s" % (mp, kind)), "3")))
    for picture in ("photo24", "screen"):
        for who in ["Quorrel"] + PEERS:
            reps = "1" if who == "Pillow" and picture == "photo24" else "3"
            target = p("out-%s-%s.png" % (picture, who))
            out.append(("save-" + picture, who, ("savepng", p(picture + ".png"), target, reps)))
    return out


def batch(runner, who):
    target = runner.path("batch-out-" + who)
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    files = sorted(glob.glob(runner.path("batch/*.jpg")))
    if who == "Quorrel":
        command = [runner.quorrel, "--band", "25%:75%", "--scale", "90", "--jobs", "2", "--output", target] + files
        return runner.run(command)["wall"]
    if who == "libvips":
        return runner.run([runner.vips, "batch", target] + files)["wall"]
    return runner.run(runner.python + ["pillow", "batch", target] + files)["wall"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--vips", required=True)
    parser.add_argument("--cores", default="2,3")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    runner = Runner(args)

    samples = {}  # (key, who, figure) -> [value per round]

    def add(key, who, figure, value):
        samples.setdefault((key, who, figure), []).append(value)

    load_before = os.getloadavg()[0]
    for _ in range(args.rounds):
        for key, who, arguments in jobs(runner):
            for figure, value in runner.tool(who, *arguments).items():
                add(key, who, figure, value)
        for who in ("Quorrel", "Pillow", "libvips"):
            add("batch", who, "wall", batch(runner, who))
    load_after = os.getloadavg()[0]

    def med(key, who, figure):
        values = samples.get((key, who, figure))
        return statistics.median(values) if values else None

    def spread(key, figure):
        values = samples.get((key, "Quorrel", figure))
        return "%.0f %%" % ((max(values) / min(values) - 1) * 100) if values and min(values) > 0 else ""

    rows = []

    def row(name, key, figure, reference, target, unit="ms", peers=PEERS, scale=1.0):
        q = med(key, "Quorrel", figure)
        number = "%.2f" if unit == "MB" else "%.1f"
        cells = []
        values = {}
        for who in PEERS:
            v = med(key, who, figure) if who in peers else None
            values[who] = v
            cells.append(number % (v * scale) if v is not None else "")
        if reference == "best":
            present = {w: v for w, v in values.items() if v is not None}
            ref_name = min(present, key=present.get)
            ref = present[ref_name]
        else:
            ref_name, ref = reference
        ratio = q / ref
        met = "" if target is None else ("yes" if ratio <= target else "no")
        rows.append(("| %s | " + number + " %s | %s | %.2f (%s) | %s | %s | %s |") % (
            name, q * scale, unit, " | ".join(cells), ratio, ref_name,
            "≤ %.2f" % target if target is not None else "", met, spread(key, figure)))

    for mp in ("24", "108"):
        key = "stretch" + mp
        row("band stretch %s MP, steady" % mp, key, "steady", "best", None)
        row("band stretch %s MP, steady / warm copy floor" % mp, key, "steady",
            ("floor %.1f ms" % med(key, "Quorrel", "floor"), med(key, "Quorrel", "floor")), 1.2, peers=[])
        row("band stretch %s MP, first click after load / steady" % mp, key, "click",
            ("steady", med(key, "Quorrel", "steady")), 1.5, peers=[])
        row("band stretch %s MP, a new process's first call / steady" % mp, key, "first",
            ("steady", med(key, "Quorrel", "steady")), None, peers=[])
    for kind, label in (("jpg", "JPEG"), ("png", "PNG")):
        for mp in ("24", "108"):
            key = "decode-%s%s" % (kind, mp)
            row("%s decode %s MP" % (label, mp), key, "decode", ("libvips", med(key, "libvips", "decode")), 1.0)
    key = "save-photo24"
    row("PNG save, photograph 24 MP: time", key, "save", ("OpenCV", med(key, "OpenCV", "save")), 0.5)
    row("PNG save, photograph 24 MP: size", key, "bytes", ("Pillow", med(key, "Pillow", "bytes")), 0.97,
        unit="MB", scale=1e-6)
    key = "save-screen"
    row("PNG save, screenshot 3840 x 2160: size", key, "bytes", ("libvips", med(key, "libvips", "bytes")), 1.0,
        unit="MB", scale=1e-6)
    row("PNG save, screenshot 3840 x 2160: time", key, "save", ("libvips", med(key, "libvips", "save")), 1.0)
    row("batch, 40 JPEGs 3000 x 2000, two at a time", "batch", "wall", ("Pillow", med("batch", "Pillow", "wall")),
        0.5, peers=["libvips", "Pillow"])

    print("Cores %s, %d rounds, medians; load average %.1f before, %.1f after (%d cores)."
          % (args.cores, args.rounds, load_before, load_after, os.cpu_count()))
    print()
    print("| figure | Quorrel | libvips | OpenCV | Pillow | Quorrel / reference | target | met | Quorrel's spread |")
    print("|---|---|---|---|---|---|---|---|---|")
    for line in rows:
        print(line)


if __name__ == "__main__":
    main()
