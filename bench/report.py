#!/usr/bin/env python3
"""The bench suite's report: merges the JSON of every bench binary into one results file,
prints one table of every figure beside its peer and its target, and draws the plots.

    report.py OUT_DIR TARGETS PLOTS RESULT.json...

Every figure is the median of the repetitions of a run (or the single run without them).
The rows of the table come from TARGETS and the plots from PLOTS; bench/README.md describes
both files. Standard library only, so it runs on a fresh Debian with python3 alone; plots
need gnuplot and are skipped, with a note, without it."""

import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(paths):
    """Each benchmark's figures by run name: times in ns, bytes_per_second, counters."""
    runs, raw = {}, {"context": None, "benchmarks": []}
    for path in paths:
        text = Path(path).read_text()
        if not text.strip():
            continue  # a binary whose benchmarks a filter left out writes nothing
        data = json.loads(text)
        raw["context"] = raw["context"] or data.get("context")
        raw["benchmarks"] += data.get("benchmarks", [])
        for b in data.get("benchmarks", []):
            aggregate = b.get("aggregate_name")
            if b.get("run_type") == "aggregate" and aggregate != "median":
                continue
            name = b.get("run_name", b["name"])
            if aggregate is None and name in runs:
                continue  # a repetition: the median stands for them
            scale = NS[b.get("time_unit", "ns")]
            figures = {k: v for k, v in b.items() if isinstance(v, (int, float))}
            figures["time"] = b["real_time"] * scale
            figures["cpu"] = b["cpu_time"] * scale
            if b.get("error_occurred"):
                figures = {"error": b.get("error_message", "error")}
            runs[name] = figures
    return runs, raw


def rows(path):
    for line in Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            yield [field.strip() for field in line.split("|")]


def show(value, measure):
    if value is None:
        return "absent"
    if measure.endswith("per_resource") and not measure.startswith("allocs"):
        value, measure = value * 1e9, "time"  # Google Benchmark keeps these in seconds
    if measure in ("time", "cpu"):
        for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
            if abs(value) >= scale:
                return f"{value / scale:.3g} {unit}"
        return f"{value:.3g} ns"
    if measure == "bytes_per_second":
        return f"{value / 1e9:.3g} GB/s"
    return f"{value:.4g}"


def verdict(value, target):
    """holds or misses for one target: >=X, <=X, or ~X (within X times either way)."""
    if target == "-" or value is None:
        return "-" if value is not None else "absent"
    bound = float(target.lstrip("<>=~"))
    if target.startswith(">="):
        ok = value >= bound
    elif target.startswith("<="):
        ok = value <= bound
    elif target.startswith("~"):
        ok = value > 0 and max(value, 1 / value) <= bound
    else:
        raise ValueError(f"target {target!r}: write >=X, <=X, ~X or -")
    return "holds" if ok else "misses"


def measure_of(runs, name, measure):
    figures = runs.get(name)
    if figures is None or "error" in figures:
        return None
    return figures.get(measure)


def table(runs, targets):
    """One line per row of TARGETS: figure, its peer, the ratio (or difference), target."""
    out, misses = [], 0
    for fields in rows(targets):
        figure, measure, peer, target = (fields + ["", "", "", "-"])[:4]
        difference = measure.endswith("-")
        measure = measure.rstrip("-")
        value = measure_of(runs, figure, measure)
        peer_value = measure_of(runs, peer, measure) if peer != "-" else None
        if peer == "-":
            compared = value
        elif value is None or peer_value is None or (not difference and peer_value == 0):
            compared = None
        else:
            compared = value - peer_value if difference else value / peer_value
        result = verdict(compared, target)
        misses += result == "misses"
        shown = "" if peer == "-" else (
            ("absent" if compared is None else
             show(compared, measure) if difference else f"{compared:.3g}x"))
        out.append([figure, measure, show(value, measure), peer if peer != "-" else "",
                    show(peer_value, measure) if peer != "-" else "", shown, target, result])
    header = ["figure", "measure", "value", "peer", "peer value", "vs peer", "target", ""]
    widths = [max(len(r[i]) for r in out + [header]) for i in range(len(header))]
    lines = ["  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() for r in [header] + out]
    lines.insert(1, "-" * len(lines[0]))
    return "\n".join(lines), misses


def plots(runs, plot_file, out_dir):
    """Each plot of PLOTS as an SVG: one line per series, x from the regex's capture."""
    figures = {}
    for fields in rows(plot_file):
        file, title, xlabel, measure, label, pattern = fields
        plot = figures.setdefault(file, {"title": title, "xlabel": xlabel, "measure": measure,
                                         "series": []})
        points = []  # each series has its own measure; the first names the y axis
        for name, values in runs.items():
            match = re.fullmatch(pattern, name)
            if match and values.get(measure) is not None:
                points.append((float(match.group(1)), values[measure]))
        plot["series"].append((label, sorted(points)))
    gnuplot = shutil.which("gnuplot")
    written = []
    for file, plot in figures.items():
        series = [(label, points) for label, points in plot["series"] if points]
        if not series:
            continue
        data = out_dir / (Path(file).stem + ".dat")
        blocks = []
        for label, points in series:
            blocks.append("\n".join(f"{x:g} {y:g}" for x, y in points))
        data.write_text("\n\n\n".join(blocks) + "\n")
        scale, unit = ((1e-9, "GB/s") if plot["measure"] == "bytes_per_second" else
                       (1.0, "ns") if plot["measure"] in ("time", "cpu") else
                       (1e9, "ns") if plot["measure"].endswith("per_resource") else (1.0, ""))
        xs = [x for _, points in series for x, _ in points]
        logx = ("set logscale x 2\nset format x '%.0b%B'\n"
                if max(xs) / max(min(xs), 1e-9) > 64 else "")
        ylabel = f"{plot['measure'].replace('_', ' ')} ({unit})" if unit else plot["measure"]
        script = (f"set terminal svg size 900,540 dynamic noenhanced background '#ffffff'\n"
                  f"set output '{out_dir / file}'\n"
                  f"set title '{plot['title']}'\nset xlabel '{plot['xlabel']}'\n"
                  f"set ylabel '{ylabel}'\nset key outside right\nset grid\n{logx}"
                  "set logscale y\n" +
                  "plot " + ", ".join(
                      f"'{data}' index {i} using 1:($2*{scale:g}) with linespoints "
                      f"title '{label}'" for i, (label, _) in enumerate(series)) + "\n")
        (out_dir / (Path(file).stem + ".gp")).write_text(script)
        if gnuplot:
            subprocess.run([gnuplot], input=script, text=True, check=True)
            written.append(str(out_dir / file))
    if not gnuplot:
        return "no gnuplot here: plot data and scripts written, plots not drawn"
    return "plots: " + ", ".join(written)


def main():
    out_dir, targets, plot_file, *results = sys.argv[1:]
    out_dir = Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    runs, raw = load(results)
    (out_dir / "results.json").write_text(json.dumps(raw, indent=1) + "\n")
    text, misses = table(runs, targets)
    print(text)
    print()
    print(f"results: {out_dir / 'results.json'}")
    print(plots(runs, plot_file, out_dir))
    if misses:
        print(f"{misses} target(s) missed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
