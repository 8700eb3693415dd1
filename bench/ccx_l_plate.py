#!/usr/bin/env python3
"""Top-face moments of a simply supported L-shaped plate round its
re-entrant corner, by CalculiX.

The plate is an L of side L with arms W wide (by default 11.7 m and 5.7 m,
the slab of an L tank between its walls' centre lines), corner at the
origin of the outline, re-entrant corner at (W, W), every edge hinged
(translations held), under a uniform pressure q (kN/m², downwards; a
positive shell pressure of CalculiX pushes this plate, normal +z, upwards,
so the deck gives it as -q).  It is meshed with eight-node shells (S8R) of
the given sizes, the grid passing through the re-entrant corner.  A thin
plate (--thickness 50) gives the thin-plate (Kirchhoff) moments.  Printed per mesh, in kN·m/m, positive with
the upper face in tension: Mx and My at distances from the corner along the
two extension lines of the re-entrant edges (y = W, x < W and x = W, y < W)
and along the bisector into the corner square, and the largest top-face
moment (either direction) anywhere farther than each distance.

Not run by the test suite: it needs ccx (Debian package calculix-ccx).

    bench/ccx_l_plate.py [--side 11700] [--arm 5700] [--thickness 250]
                         [--q 10] [--sizes 150 75]
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

E, NU = 30000.0, 0.2  # N/mm²
DISTANCES = (250, 500, 1000, 1425, 1500, 2000, 2500, 3000)


def axis(length, size, through):
    n1 = max(1, round(through / size))
    n2 = max(1, round((length - through) / size))
    return [through * k / n1 for k in range(n1)] + [through + (length - through) * k / n2 for k in range(n2 + 1)]


def write_deck(path, side, arm, t, q, size):
    xs = axis(side, size, arm)
    coords, ids = {}, {}

    def node(x, y):
        key = (round(x, 6), round(y, 6))
        if key not in ids:
            ids[key] = len(ids) + 1
            coords[ids[key]] = key
        return ids[key]

    els = []
    for j in range(len(xs) - 1):
        for i in range(len(xs) - 1):
            cx, cy = 0.5 * (xs[i] + xs[i + 1]), 0.5 * (xs[j] + xs[j + 1])
            if cx > arm and cy > arm:
                continue  # the missing quarter
            c = [(xs[i], xs[j]), (xs[i + 1], xs[j]), (xs[i + 1], xs[j + 1]), (xs[i], xs[j + 1])]
            mids = [((c[k][0] + c[(k + 1) % 4][0]) / 2, (c[k][1] + c[(k + 1) % 4][1]) / 2) for k in range(4)]
            els.append([node(*p) for p in c] + [node(*p) for p in mids])

    def on_edge(x, y):
        e = 1e-6
        return (abs(y) < e or abs(x) < e or (abs(x - side) < e and y <= arm + e) or
                (abs(y - side) < e and x <= arm + e) or (abs(y - arm) < e and x >= arm - e) or
                (abs(x - arm) < e and y >= arm - e))

    edge = [n for n, (x, y) in coords.items() if on_edge(x, y)]
    lines = ["*HEADING", f"L plate, element size {size} mm", "*NODE"]
    lines += [f"{n}, {x:.6f}, {y:.6f}, 0" for n, (x, y) in sorted(coords.items())]
    lines.append("*ELEMENT, TYPE=S8R, ELSET=PLATE")
    lines += [f"{k + 1}, " + ", ".join(str(n) for n in e) for k, e in enumerate(els)]
    lines.append("*NSET, NSET=EDGE")
    lines += [", ".join(str(n) for n in edge[k:k + 16]) for k in range(0, len(edge), 16)]
    lines += ["*MATERIAL, NAME=C30", "*ELASTIC", f"{E}, {NU}",
              "*SHELL SECTION, ELSET=PLATE, MATERIAL=C30", f"{t}",
              "*BOUNDARY", "EDGE, 1, 3", "*STEP", "*STATIC", "*DLOAD", f"PLATE, P, {-q / 1000.0}",
              "*NODE FILE", "U", "*EL FILE", "S", "*END STEP"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(coords), len(els)


def read_frd(path):
    """Expanded nodes' coordinates and stresses."""
    xyz, stress = {}, {}
    block = None
    with open(path) as f:
        for line in f:
            if line.startswith("    2C"):
                block = "nodes"
                continue
            if line.startswith(" -4  STRESS"):
                block = "stress"
                continue
            if line.startswith(" -4"):
                block = None
                continue
            if line.startswith(" -3"):
                block = None
                continue
            if block is None or not line.startswith(" -1"):
                continue
            n = int(line[3:13])
            vals = [float(line[13 + 12 * k:25 + 12 * k]) for k in range((len(line.rstrip()) - 13) // 12)]
            if block == "nodes":
                xyz[n] = vals[:3]
            elif block == "stress":
                stress[n] = vals
    return xyz, stress


def moments(xyz, stress, t):
    """(x, y) -> (Mx, My) in kN·m/m from the top and bottom faces' stresses."""
    top, bottom = {}, {}
    for n, (x, y, z) in xyz.items():
        if n not in stress:
            continue
        key = (round(x, 3), round(y, 3))
        if abs(z - t / 2) < 1e-3:
            top[key] = stress[n]
        elif abs(z + t / 2) < 1e-3:
            bottom[key] = stress[n]
    out = {}
    for key, s in top.items():
        b = bottom.get(key)
        if b is None:
            continue
        k = t * t / 6.0 / 1000.0 / 2.0
        out[key] = ((s[0] - b[0]) * k, (s[1] - b[1]) * k)
    return out


def near(field, x, y):
    best = min(field, key=lambda p: (p[0] - x) ** 2 + (p[1] - y) ** 2)
    return best, field[best]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ccx", default=shutil.which("ccx") or "ccx")
    ap.add_argument("--side", type=float, default=11700.0)
    ap.add_argument("--arm", type=float, default=5700.0)
    ap.add_argument("--thickness", type=float, default=250.0)
    ap.add_argument("--q", type=float, default=10.0, help="kN/m², downwards")
    ap.add_argument("--sizes", type=float, nargs="+", default=[150.0, 75.0], help="element sizes, mm")
    ap.add_argument("--keep", help="folder to keep the decks and results in")
    args = ap.parse_args()
    if not shutil.which(args.ccx):
        sys.exit("ccx not found (Debian package calculix-ccx)")
    c = args.arm
    for size in args.sizes:
        work = args.keep or tempfile.mkdtemp(prefix="ccx-l-")
        os.makedirs(work, exist_ok=True)
        name = f"l{int(size)}"
        nodes, elements = write_deck(os.path.join(work, name + ".inp"), args.side, args.arm, args.thickness,
                                     args.q, size)
        env = dict(os.environ, OMP_NUM_THREADS="3")
        done = subprocess.run([args.ccx, "-i", name], cwd=work, env=env, capture_output=True, text=True)
        if done.returncode != 0 or "ERROR" in done.stdout:
            sys.exit(f"ccx failed:\n{done.stdout[-2000:]}{done.stderr[-2000:]}")
        field = moments(*read_frd(os.path.join(work, name + ".frd")), args.thickness)
        print(f"element {size:g} mm: {nodes} nodes, {elements} S8R, q = {args.q:g} kN/m²")
        print(f"{'r mm':>6} | {'y=W, x<W: Mx':>13} {'My':>8} | {'x=W, y<W: Mx':>13} {'My':>8} | "
              f"{'bisector Mx':>12} {'My':>8} | {'max top beyond r':>16}")
        for r in DISTANCES:
            _, (ax, ay) = near(field, c - r, c)
            _, (bx, by) = near(field, c, c - r)
            d = r / math.sqrt(2)
            _, (sx, sy) = near(field, c - d, c - d)
            beyond = [(max(m), p) for p, m in field.items()
                      if math.hypot(p[0] - c, p[1] - c) >= r - 1e-6]
            top, where = max(beyond)
            print(f"{r:>6} | {ax:>13.2f} {ay:>8.2f} | {bx:>13.2f} {by:>8.2f} | {sx:>12.2f} {sy:>8.2f} | "
                  f"{top:>8.2f} at ({where[0]:.0f}, {where[1]:.0f})")
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
