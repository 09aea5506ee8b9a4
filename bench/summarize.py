#!/usr/bin/env python3
"""Prints the table of bench/run.sh from the raw results in its work folder.

usage: summarize.py WORK BOOK_BYTES IDLE_SECONDS
Every figure is the median of its runs; a ratio is the median of the figure
divided by the median of its floor, both measured in the same run, except
start-up's, the median of the ratios of the runs made in the same round.
"""
import json
import statistics
import sys
from pathlib import Path

work = Path(sys.argv[1])
book_bytes = int(sys.argv[2])
idle_seconds = float(sys.argv[3])


failed_runs = []


def lines(name):
    """Key=value lines of a map-timer results file, errors left out."""
    path = work / name
    if not path.exists():
        return []
    rows = []
    for line in path.read_text().splitlines():
        if line.startswith("error="):
            failed_runs.append(f"{name}: {line[6:]}")
            continue
        fields = dict(item.split("=", 1) for item in line.split() if "=" in item)
        if fields:
            rows.append({k: float(v) for k, v in fields.items()})
    return rows


def median(values):
    return statistics.median(values) if values else float("nan")


counter_runs = {}  # benchmark name -> the counters of each repetition


def inprocess():
    """Google Benchmark repetitions by benchmark name, in milliseconds."""
    path = work / "inprocess.json"
    runs, counters = {}, {}
    if not path.exists():
        return runs, counters
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for b in json.loads(path.read_text())["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].split("/iterations:")[0]
        runs.setdefault(name, []).append(b["real_time"] * scale[b["time_unit"]])
        counters[name] = {k: v for k, v in b.items() if isinstance(v, (int, float))}
        counter_runs.setdefault(name, []).append(counters[name])
    return runs, counters


rows = []  # figure, measured, floor, ratio text, target, met


def add(figure, measured, floor, ratio, target, met=None):
    """A row; met is None for rows that only explain the one above."""
    rows.append((figure, measured, floor, ratio, target, "-" if met is None else "yes" if met else "NO"))


# Start-up. The floor is the bare window with one label: any window with text
# pays for the font machinery before its map, and the bare window never does.
def map_ms(name):
    return [r["map_ms"] for r in lines(name)]


def round_ratios(mine, floor):
    """Each run of MINE over the run of FLOOR in the same round (the n-th line
    of each file: every round starts each program once). A load that comes
    and goes over the rounds moves both runs of a round alike, where the two
    medians could each fall in another stretch of it."""
    def raw(name):
        path = work / name
        return path.read_text().splitlines() if path.exists() else []

    ratios = []
    for a, b in zip(raw(mine), raw(floor)):
        if a.startswith("map_ms=") and b.startswith("map_ms="):
            ratios.append(float(a.split()[0][7:]) / float(b.split()[0][7:]))
    return ratios


t = map_ms("startup.tellaro")
lb = map_ms("startup.label")
paired = round_ratios("startup.tellaro", "startup.label")
ratio = median(paired)
add("start-up", f"{median(t):.0f} ms ({len(t)} runs)", f"{median(lb):.0f} ms bare window, one label",
    f"{ratio:.2f}x round by round", "<= 1.05x", bool(paired) and ratio <= 1.05)
add("  (ratio of the two medians)", "-", "-", f"{median(t) / median(lb):.2f}x", "-")
b = map_ms("startup.bare")
if b:
    add("  (vs the bare window, no text)", "-", f"{median(b):.0f} ms", f"{median(t) / median(b):.2f}x", "-")
tb = map_ms("startup.bus.tellaro")
lbb = map_ms("startup.bus.label")
bb = map_ms("startup.bus.bare")
if tb and lbb:
    add("  (inside a session bus)", f"{median(tb):.0f} ms", f"{median(lbb):.0f} ms bare window, one label",
        f"{median(round_ratios('startup.bus.tellaro', 'startup.bus.label')):.2f}x round by round", "-")
if tb and bb:
    add("  (inside a session bus, no text)", "-", f"{median(bb):.0f} ms", f"{median(tb) / median(bb):.2f}x", "-")
# Inside a session bus that Tellaro looks for ModemManager on: with it there
# (test mode, one voice modem), then absent. Each against the label window of
# the same rounds.
for suffix, where in ((".mm", "ModemManager with a modem on the bus"), (".nomm", "no ModemManager on the bus")):
    tm = map_ms(f"startup{suffix}.tellaro")
    lm = map_ms(f"startup{suffix}.label")
    if tm and lm:
        add(f"  ({where})", f"{median(tm):.0f} ms ({len(tm)} runs)", f"{median(lm):.0f} ms bare window, one label",
            f"{median(round_ratios(f'startup{suffix}.tellaro', f'startup{suffix}.label')):.2f}x round by round", "-")
tc = [r["cpu_at_map_ms"] for r in lines("startup.tellaro")]
lc = [r["cpu_at_map_ms"] for r in lines("startup.label")]
add("  (CPU to the map)", f"{median(tc):.0f} ms", f"{median(lc):.0f} ms", f"{median(tc) / median(lc):.2f}x", "-")

# The peers: other serial-terminal programs, started and timed in turn with
# the figures above. Each ratio is Tellaro's median over the peer's.
peers_path = work / "peers"
peers = [line.split("\t") for line in peers_path.read_text().splitlines()] if peers_path.exists() else []
for name, version, how in peers:
    for suffix, where in (("", ""), (".bus", ", inside a session bus")):
        mine = t if not suffix else tb
        theirs = map_ms(f"startup{suffix}.{name}")
        if version == "-":
            if not suffix:
                add(f"  (vs {name}, a peer)", "-", how, "-", "-")
        elif theirs and mine:
            add(f"  (vs {name} {version}{where})", "-", f"{median(theirs):.0f} ms ({len(theirs)} runs)",
                f"{median(mine) / median(theirs):.2f}x", "-")
        elif not suffix or tb:
            add(f"  (vs {name} {version}{where})", "-", "no window mapped", "-", "-")

runs, counters = inprocess()
# The 100,000-prefix tariff in the folder against the same folder without it,
# run in the same rounds: it is read after the first frame. Then, in process,
# how long after the start it is read and ready for a Dial.
td = map_ms("startup.tellaro_deck")
if td and t:
    deck = median(round_ratios("startup.tellaro_deck", "startup.tellaro"))
    add("start-up with a 100,000-prefix tariff", f"{median(td):.0f} ms ({len(td)} runs)",
        f"{median(t):.0f} ms without it", f"{deck:.2f}x round by round", "<= 1.05x", deck <= 1.05)
read_ms = [c["read_ms"] for c in counter_runs.get("PricePreview_Tellaro", []) if "read_ms" in c]
if read_ms:
    add("  (the tariff read and ready, from the start)", f"{median(read_ms):.0f} ms ({len(read_ms)} runs)", "-",
        "-", "-")

floor = runs.get("BigBook_PxlibFloor/1", [])

# Big book
big = runs.get("BigBook_Tellaro", [])
ratio = median(big) / median(floor)
add("big book", f"{median(big):.0f} ms ({len(big)} runs)", f"{median(floor):.0f} ms pxlib", f"{ratio:.2f}x",
    "<= 1.5x", ratio <= 1.5)
plain = runs.get("BigBook_PxlibFloor/0", [])
if plain:
    add("  (pxlib on a plain FILE)", "-", f"{median(plain):.0f} ms", f"{median(big) / median(plain):.2f}x", "-")

# Scrolling
scroll = runs.get("Scrolling_Tellaro", [])
c = counters.get("Scrolling_Tellaro", {})
rows_count = c.get("rows", 0)
reads = c.get("read_calls", 0)
pages = c.get("pages", 0)
per_page = median(scroll) / pages if pages else float("nan")
add("scrolling", f"{median(scroll):.0f} ms, {pages:.0f} pages ({per_page:.2f} ms/page)",
    f"{median(floor):.0f} ms pxlib", f"{median(scroll) / median(floor):.1f}x",
    "no per-row file access", rows_count > 0 and reads < rows_count / 10)
add("  (read() calls while paging)", f"{reads:.0f} for {rows_count:.0f} rows", "-", "-", "-")

# Edits of the big book: each against replacing both files, measured alongside
replace = runs.get("BookEdit_Floor", [])
for name, figure in (("BookEdit_Post", "post (big book)"), ("BookEdit_Insert", "insert (big book)"),
                     ("BookEdit_Delete", "delete (big book)")):
    edit = runs.get(name, [])
    ratio = median(edit) / median(replace)
    add(figure, f"{median(edit):.1f} ms ({len(edit)} runs)", f"{median(replace):.1f} ms replace both files",
        f"{ratio:.2f}x", "<= 2x", bool(edit) and ratio <= 2)

# Long log
log = runs.get("LongLog_Tellaro", [])
cp = runs.get("LongLog_CopyFloor", [])
ratio = median(log) / median(cp)
add("long log", f"{median(log):.0f} ms ({len(log)} runs)", f"{median(cp):.0f} ms cp+fsync", f"{ratio:.2f}x",
    "<= 1.2x", bool(log) and bool(cp) and ratio <= 1.2)

# A call with a 1 MB and with a 500 MB log, each against one line appended to
# the same file and flushed, and against each other: a call adds one line.
# Each timed append, the call's and the floor's, follows the same pause
# (bench/CallLogAppend.cpp). A fraction of a millisecond is shown to the
# hundredth.
finish = {mb: runs.get(f"CallLogAppend_FinishCall/{mb}", []) for mb in (1, 500)}
append = {mb: runs.get(f"CallLogAppend_Floor/{mb}", []) for mb in (1, 500)}
for mb in (1, 500):
    if finish[mb] or append[mb]:
        ratio = median(finish[mb]) / median(append[mb])
        add(f"call, {mb} MB log", f"{median(finish[mb]):.2f} ms ({len(finish[mb])} runs)",
            f"{median(append[mb]):.2f} ms append a line+fsync, same pause", f"{ratio:.2f}x", "<= 2x",
            bool(finish[mb]) and bool(append[mb]) and ratio <= 2)
if finish[1] and finish[500]:
    ratio = median(finish[500]) / median(finish[1])
    add("  (500 MB log vs 1 MB log)", "-", "-", f"{ratio:.2f}x", "<= 1.2x", ratio <= 1.2)

# A call with a 1 GiB log that must be rewritten (a lone carriage return), against
# copying the log, and the memory it takes beyond what the process held.
rewrite = runs.get("CallLogRewrite_FinishCall/1024", [])
copy = runs.get("CallLogRewrite_CopyFloor/1024", [])
if rewrite or copy:
    ratio = median(rewrite) / median(copy)
    add("call, 1 GiB log rewritten", f"{median(rewrite):.0f} ms ({len(rewrite)} runs)", f"{median(copy):.0f} ms cp+fsync",
        f"{ratio:.2f}x", "<= 2x", bool(rewrite) and bool(copy) and ratio <= 2)
    growth = counters.get("CallLogRewrite_FinishCall/1024", {}).get("peak_growth_mb")
    if growth is not None:
        add("  (its memory beyond the process's)", f"{growth:.1f} MB peak", "-", "-", "<= 16 MB", growth <= 16)

# Idle: every run must stay under the target, not only the median.
idle_runs = lines("idle")
idle = [r["cpu_ms"] for r in idle_runs]
share = [100.0 * r["cpu_ms"] / r["wall_ms"] for r in idle_runs]
worst = max(share) if share else float("nan")
add("idle", f"{median(idle):.0f} ms CPU in {idle_seconds:.0f} s ({len(idle)} runs)", "-",
    f"{median(share):.3f}% of a core, worst {worst:.3f}%", "< 0.1% every run", bool(share) and worst < 0.1)
clock_runs = lines("idle-clock")
if clock_runs:
    clock_share = [100.0 * r["cpu_ms"] / r["wall_ms"] for r in clock_runs]
    add("  (bare window, its label a clock)", f"{median([r['cpu_ms'] for r in clock_runs]):.0f} ms ({len(clock_runs)} runs)",
        "-", f"{median(clock_share):.3f}% of a core, worst {max(clock_share):.3f}%", "-")

# Dial
dial = runs.get("Dial_Tellaro", [])
add("dial", f"{median(dial) * 1000:.0f} us ({len(dial)} runs)", "-", f"{median(dial):.2f} ms", "<= 5 ms",
    bool(dial) and median(dial) <= 5)
sip_dial = runs.get("SipDial_Tellaro", [])
add("Dial to the dial command on the socket", f"{median(sip_dial) * 1000:.0f} us ({len(sip_dial)} runs)" if sip_dial else "-",
    "-", f"{median(sip_dial):.2f} ms" if sip_dial else "-", "<= 5 ms", bool(sip_dial) and median(sip_dial) <= 5)

mobile_dial = runs.get("MobileModemDial_Tellaro", [])
add("Dial to CreateCall sent", f"{median(mobile_dial) * 1000:.0f} us ({len(mobile_dial)} runs)" if mobile_dial else "-",
    "-", f"{median(mobile_dial):.2f} ms" if mobile_dial else "-", "<= 5 ms",
    bool(mobile_dial) and median(mobile_dial) <= 5)

# The price before Dial: a key press that moves the current record to the
# status bar drawn with the new price, under the 100,000-prefix tariff.
preview = runs.get("PricePreview_Tellaro", [])
if preview:
    worst = max((c.get("worst_ms", max(preview)) for c in counter_runs.get("PricePreview_Tellaro", [])),
                default=max(preview))
    add("status bar after a key moves the record", f"{median(preview) * 1000:.0f} us ({len(preview)} runs)",
        "-", f"{median(preview):.2f} ms, slowest key {worst:.2f} ms", "<= 16 ms (a frame)",
        max(preview) <= 16 and worst <= 16)

many = runs.get("ManyModems_Tellaro", [])
longest = [c.get("longest_pass_ms", float("nan")) for c in counter_runs.get("ManyModems_Tellaro", [])]
add("2,000 modems announced one by one", f"{median(many):.0f} ms ({len(many)} runs)" if many else "-", "-",
    f"longest pass {max(longest):.1f} ms" if longest else "-", "<= 100 ms a pass",
    bool(longest) and max(longest) <= 100)

# Memory
mt = [r["hwm_kb"] for r in lines("memory.tellaro")]
mb = [r["hwm_kb"] for r in lines("memory.bare")]
floor_kb = book_bytes / 1024 + median(mb)
ratio = median(mt) / floor_kb
add("memory", f"{median(mt) / 1024:.1f} MB ({len(mt)} runs)",
    f"{floor_kb / 1024:.1f} MB = {book_bytes / 1048576:.1f} file + {median(mb) / 1024:.1f} bare", f"{ratio:.2f}x",
    "<= 1.3x", bool(mt) and bool(mb) and ratio <= 1.3)

# The log tool, on one thread: the summary of the 2 MB log (ten years of
# calls) within 20 ms, and the summary, export and chart of the 50 MB log
# within a second, each the whole process; wc -l of the 50 MB file, run in
# turn with them, for scale.
wc = [r["ms"] for r in lines("logtool.wc")]
small = [r["ms"] for r in lines("logtool.small")]
if small:
    add("log summary, 2 MB", f"{median(small):.1f} ms ({len(small)} runs)", "-", f"{median(small):.1f} ms",
        "<= 20 ms", median(small) <= 20)
for name, figure in (("tellaro", "log summary, 50 MB"), ("export", "log export (CSV), 50 MB"),
                     ("chart", "log chart, 50 MB")):
    lt = [r["ms"] for r in lines(f"logtool.{name}")]
    if lt:
        add(figure, f"{median(lt):.0f} ms ({len(lt)} runs)", f"{median(wc):.0f} ms wc -l" if wc else "-",
            f"{median(lt) / 1000:.2f} s", "<= 1 s", median(lt) <= 1000)

# Tariffs: tellaro-tariff check of a 100,000-prefix tariff against sort of the
# same file, run in turn; the lookup of one number and a 1,000-hour call in
# process (absolute).
tc = [r["ms"] for r in lines("tariff.check")]
ts = [r["ms"] for r in lines("tariff.sort")]
if tc and ts:
    ratio = median(tc) / median(ts)
    add("tariff check (100,000 prefixes)", f"{median(tc):.1f} ms ({len(tc)} runs)", f"{median(ts):.1f} ms sort",
        f"{ratio:.2f}x", "<= 3x", ratio <= 3)
tariff_path = work / "tariff.json"
if tariff_path.exists():
    truns, tcounters = {}, {}
    tscale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    for b in json.loads(tariff_path.read_text())["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        truns.setdefault(b["run_name"], []).append(b["real_time"] * tscale[b["time_unit"]])
        tcounters[b["run_name"]] = b
    lookup = truns.get("Tariff_ZoneAndRate", [])
    if lookup:
        add("zone and rate of a number", f"{median(lookup) * 1000:.0f} ns ({len(lookup)} runs)", "-",
            f"{median(lookup):.3f} us", "<= 1 us", median(lookup) <= 1)
    quote = truns.get("Tariff_QuoteWithThreeMinutes", [])
    if quote:
        add("  (and a three-minute call priced)", f"{median(quote) * 1000:.0f} ns", "-", f"{median(quote):.3f} us", "-")
    call = truns.get("Tariff_ThousandHourCall", [])
    if call:
        boundaries = tcounters["Tariff_ThousandHourCall"].get("boundaries", 0)
        per = median(call) / boundaries if boundaries else float("nan")
        add("1,000-hour call, 1/1 blocks", f"{median(call):.0f} us ({len(call)} runs)", f"{boundaries:.0f} boundaries",
            f"{per:.2f} us a boundary", "about 1 us a boundary", per <= 1.5)

# The history window on 100,000 calls (absolute): opened to the first screen,
# a key typed in the search to the table drawn again, paging with no file
# access per row; and reprice of those calls under three tariffs.
history_open = runs.get("History_Open", [])
if history_open:
    add("history window, 100,000 calls: open", f"{median(history_open):.0f} ms ({len(history_open)} runs)", "-",
        f"{median(history_open):.0f} ms", "<= 150 ms", median(history_open) <= 150)
history_key = runs.get("History_Search", [])
if history_key:
    worst_key = max(history_key)
    add("history window: a key in the search", f"{median(history_key):.1f} ms ({len(history_key)} runs of 22 keys)",
        "-", f"worst run {worst_key:.1f} ms a key", "<= 16 ms", median(history_key) <= 16)
history_scroll = runs.get("History_Scroll", [])
if history_scroll:
    hc = counters.get("History_Scroll", {})
    hrows, hreads, hpages = hc.get("rows", 0), hc.get("read_calls", 0), hc.get("pages", 0)
    add("history window: scrolling", f"{median(history_scroll):.0f} ms, {hpages:.0f} pages", "-",
        f"{hreads:.0f} read() calls for {hrows:.0f} rows", "no per-row file access",
        hrows > 0 and hreads < hrows / 10)
reprice = [r["ms"] for r in lines("reprice.runs")]
if reprice:
    add("reprice, 100,000 calls x 3 tariffs", f"{median(reprice):.0f} ms ({len(reprice)} runs)", "-",
        f"{median(reprice) / 1000:.2f} s", "<= 1 s", median(reprice) <= 1000)

headers = ("figure", "Tellaro (median)", "floor (median)", "ratio", "target", "met")
widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
print("| " + " | ".join(h.ljust(w) for h, w in zip(headers, widths)) + " |")
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print("| " + " | ".join(str(v).ljust(w) for v, w in zip(r, widths)) + " |")
for failure in dict.fromkeys(failed_runs):
    print(f"left out, a run that failed: {failure}")
