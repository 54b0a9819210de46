#!/usr/bin/env python3
"""Quenvar benchmarks: builds what they need, runs them and prints one table.

  bench/run.py [--build DIR] [--work DIR] [--runs N] [--idle S] [--stop-reps N] [--no-build]

Figures are ratios against the two baselines of bench/baseline.cpp (minimal,
and same-work: the launch, imports, connection setting kept and confirmed, relay wait,
bootstrap followed and sweep the program must do) measured in the same run, interleaved with ours so that load on the machine hits all alike. Under Wine
the x86_64 build runs (wine64); sizes are those of the i686 release.
"""

import argparse
import contextlib
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import relay_port  # noqa: E402
from display import Display  # noqa: E402
from prefix import ensure_prefix  # noqa: E402
from wine_config import Config, kill_wineserver, wine_env  # noqa: E402

BOX_OURS = "QuenvarMessageBox"
BOX_STANDARD = "#32770"
CLIENT = "tor.exe"

# The program's own compile and link flags (cmake/Windows.cmake, MinSizeRel).
CXXFLAGS = ("-std=c++20 -Os -DNDEBUG -Wall -Wextra -Wpedantic -Wshadow -Werror -ffunction-sections "
            "-fdata-sections -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics -DUNICODE "
            "-D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0601 -DWINVER=0x0601").split()
LDFLAGS = ("-municode -static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat "
           "-Wl,--gc-sections -Wl,--no-insert-timestamp -s").split()


def log(msg):
    print(f"[bench {time.strftime('%H:%M:%S')}] {msg}", file=sys.stderr, flush=True)


def sh(args, **kw):
    log(" ".join(args) if len(" ".join(args)) < 200 else " ".join(args)[:200] + " ...")
    subprocess.run(args, check=True, **kw)


# --------------------------------------------------------------------------
# Building


def core_sources():
    """The platform-free sources, as cmake/Sources.cmake lists them."""
    text = open(os.path.join(ROOT, "cmake", "Sources.cmake")).read()
    block = text.split("set(QUENVAR_CORE_SOURCES", 1)[1].split(")", 1)[0]
    return [os.path.join(ROOT, s) for s in block.split() if s.endswith(".cpp")]


def mingw(arch, src, out, gui, libs=(), defines=(), extra_sources=()):
    args = ([f"{arch}-w64-mingw32-g++"] + CXXFLAGS + [f"-I{ROOT}"] + [f"-D{d}" for d in defines]
            + (["-mwindows"] if gui else []) + [src, *extra_sources, "-o", out] + LDFLAGS)
    if arch == "x86_64":
        args.append("-Wl,--high-entropy-va")
    sh(args + [f"-l{lib}" for lib in libs])


def build(a):
    if not a.no_build:
        if not os.path.exists(os.path.join(a.build, "CMakeCache.txt")):
            sh(["cmake", "-S", ROOT, "-B", a.build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"])
        os.makedirs(a.work, exist_ok=True)
        with open(os.path.join(a.work, "build.log"), "w") as out:
            sh(["cmake", "--build", a.build, "-j2", "--target", "win_x86_64", "win_i686", "e2e_app",
                "quenvar_skin"], stdout=out, stderr=subprocess.STDOUT)
    bins = os.path.join(a.work, "bin")
    os.makedirs(bins, exist_ok=True)
    for arch in ("x86_64", "i686"):
        mingw(arch, os.path.join(HERE, "baseline.cpp"), os.path.join(bins, f"baseline-{arch}.exe"), True,
              ("shell32", "user32"), ["QUENVAR_BENCH_LATIN"] if a.latin_baseline else [])
        mingw(arch, os.path.join(HERE, "baseline.cpp"), os.path.join(bins, f"samework-{arch}.exe"), True,
              ("shell32", "user32", "gdi32", "ws2_32", "wininet", "advapi32", "bcrypt"), ["QUENVAR_BENCH_SAME_WORK"] + (["QUENVAR_BENCH_LATIN"] if a.latin_baseline else []),
              [os.path.join(ROOT, "resources", "usage_text.cpp")])
    mingw("x86_64", os.path.join(HERE, "driver.cpp"), os.path.join(bins, "driver.exe"), False)
    if not os.path.exists("/usr/include/benchmark/benchmark.h"):
        sys.exit("bench: Google Benchmark is missing (apt-get install libbenchmark-dev)")
    # Optimised like the release (-Os), without the tests' sanitizers.
    sh(["g++", "-std=c++20", "-Os", "-DNDEBUG", f"-I{ROOT}", os.path.join(HERE, "skin_bench.cpp")]
       + core_sources() + ["-o", os.path.join(bins, "skin_bench"), "-lbenchmark", "-lz", "-lpthread"])


# --------------------------------------------------------------------------
# Measuring inside Wine


class Driver:
    """bench/driver.exe inside the prefix: launches and times from within."""

    def __init__(self, wine, exe, env, cwd):
        self.proc = subprocess.Popen([wine, exe], env=env, cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                     bufsize=1)

    def call(self, *fields):
        self.proc.stdin.write("\t".join(str(f) for f in fields) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline().strip()
        if not line.startswith("ok"):
            raise RuntimeError(f"driver {fields[0]}: {line or 'no answer'}")
        return line.split()[1:]

    def close(self):
        with_timeout = 5
        try:
            self.proc.stdin.write("exit\n")
            self.proc.stdin.flush()
            self.proc.wait(with_timeout)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def winpath(path):
    return "Z:" + path.replace("/", "\\")


def linux_pids(exe_name, prefix):
    """Linux processes of this prefix running exe_name (Wine shows the
    Windows path as the process's command line)."""
    found = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode(errors="replace")
            if argv0.replace("\\", "/").rsplit("/", 1)[-1].lower() != exe_name.lower():
                continue
            with open(f"/proc/{d}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        found.append(int(d))
    return found


def linux_pid(exe_name, prefix, timeout=5.0):
    deadline = time.monotonic() + timeout
    while True:
        pids = linux_pids(exe_name, prefix)
        if len(pids) == 1:
            return pids[0]
        if time.monotonic() > deadline:
            raise RuntimeError(f"expected one Linux process for {exe_name}, found {pids}")
        time.sleep(0.05)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def wait_started(folder, count, timeout=60):
    """The fake client writes one line to started.txt when it is up."""
    path = os.path.join(folder, "started.txt")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(path) as f:
                if sum(1 for _ in f) >= count:
                    return
        except OSError:
            pass
        time.sleep(0.05)
    raise RuntimeError(f"{count} processes did not start in {folder}")


# The three programs the start-up runs take turns with.
OURS, MINIMAL, SAME = "ours", "minimal", "same-work"
PROGRAMS = (OURS, MINIMAL, SAME)
EXE = {OURS: "quenvar.exe", MINIMAL: "baseline.exe", SAME: "samework.exe"}
BOX = {OURS: BOX_OURS, MINIMAL: BOX_STANDARD, SAME: BOX_STANDARD}
WINDOW = {OURS: "TFrmProxy", SAME: "QuenvarBenchBaseline"}  # holds the stop button


def memory_kib(pid):
    """Anonymous and private dirty pages (what the process alone costs) and resident pages."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return {"anon": fields["Anonymous"], "dirty": fields["Private_Dirty"], "rss": fields["Rss"]}


class Bench:
    def __init__(self, a):
        self.a = a
        os.environ.update(QUENVAR_E2E_APP_DIR=os.path.join(a.build, "e2e-app-x86_64", "quenvar"),
                          QUENVAR_E2E_TOOLS_DIR=os.path.join(a.build, "win-x86_64"),
                          QUENVAR_E2E_WORK=os.path.join(a.work, "wine"),
                          QUENVAR_E2E_WINE="/usr/lib/wine/wine64")
        self.cfg = Config()
        self.runs = os.path.join(a.work, "runs")
        shutil.rmtree(self.runs, ignore_errors=True)
        os.makedirs(self.runs)
        self.display = None
        self.driver = None

    def __enter__(self):
        log(f"Wine prefix {self.cfg.prefix}")
        ensure_prefix(self.cfg)
        kill_wineserver(self.cfg, wine_env(self.cfg))
        self.display = Display(self.runs, first=150)
        self.env = wine_env(self.cfg, self.display.name)
        self.driver = Driver(self.cfg.wine, os.path.join(self.a.work, "bin", "driver.exe"), self.env, self.runs)
        self.driver.call("ping")
        return self

    def __exit__(self, *exc):
        if self.driver:
            self.driver.close()
        kill_wineserver(self.cfg, self.env)
        if self.display:
            self.display.stop()

    def folder(self, name, files):
        path = os.path.join(self.runs, name)
        os.makedirs(path, exist_ok=True)
        for src, dst in files:
            shutil.copy2(src, os.path.join(path, dst))
        return path

    def exe(self, k):
        """A fresh folder for program k with what it needs beside it. Ours and
        the same-work baseline each get their own relay port: the relay double
        answers SOCKS5 on it, and their in.reg names it."""
        app = self.cfg.app_dir
        bins = os.path.join(self.a.work, "bin")
        if k == MINIMAL:
            return os.path.join(self.folder(k, [(os.path.join(bins, "baseline-x86_64.exe"), EXE[k])]), EXE[k])
        program = os.path.join(app, "quenvar.exe") if k == OURS else os.path.join(bins, "samework-x86_64.exe")
        folder = self.folder(k, [(program, EXE[k]), (os.path.join(app, "out.reg"), "out.reg"),
                                 (self.cfg.tor_exe, CLIENT)])
        port = relay_port.free_port()
        text, utf16 = relay_port.read_script(os.path.join(app, "in.reg"))
        relay_port.write_script(os.path.join(folder, "in.reg"),
                                text.replace(relay_port.SHIPPED_RELAY, f"127.0.0.1:{port}"), utf16)
        relay_port.write_socks_play(folder, port)
        return os.path.join(folder, EXE[k])

    def clean(self):
        for name in list(EXE.values()) + [CLIENT, "reg.exe"]:
            self.driver.call("killname", name)

    def startup(self):
        exes = {k: self.exe(k) for k in PROGRAMS}
        keys = ("tray", "box", "cpu", "anon", "dirty", "rss", "idle_anon", "idle_dirty", "idle_rss", "port_to_box",
                "done_to_box", "port_to_box_own", "to_control_answer")
        res = {k: {m: [] for m in keys} for k in PROGRAMS}
        # One untimed start of each: the first start pays for cold caches.
        for k in PROGRAMS:
            pid = self.driver.call("launch", winpath(exes[k]), BOX[k])[0]
            time.sleep(0.5)
            self.driver.call("kill", pid)
        self.clean()
        for i in range(self.a.runs):
            # Each program first, second and third in turn.
            order = PROGRAMS[i % 3:] + PROGRAMS[:i % 3]
            for k in order:
                # The stand-in notes when its port first answered, when its control
                # port first answered, when its bootstrap began (events asked for)
                # and when it reported 100 %.
                moments = {name: os.path.join(os.path.dirname(exes[k]), f"{name}.txt")
                           for name in ("accepted", "answered", "asked", "done")}
                for moment in moments.values():
                    with contextlib.suppress(FileNotFoundError):
                        os.unlink(moment)
                pid, tray, shown, launched = self.driver.call("launch", winpath(exes[k]), BOX[k])
                tray, shown = float(tray), float(shown)
                if tray < 0 or shown < 0:
                    raise RuntimeError(f"{k}: tray {tray} box {shown}: not both seen")
                if k == OURS:
                    at = {}
                    for name, path in moments.items():
                        with open(path) as f:
                            at[name] = float(f.read())
                    box_at = float(launched) + shown
                    # The start's added wait: the stand-in's port first answered -> box seen;
                    # less the bootstrap the stand-in plays, what the program itself adds.
                    res[k]["port_to_box"].append(box_at - at["accepted"])
                    res[k]["port_to_box_own"].append(box_at - at["accepted"] - (at["done"] - at["asked"]))
                    # Tor's 100 % event -> box seen: what following the bootstrap adds at its end.
                    res[k]["done_to_box"].append(box_at - at["done"])
                    # The launch -> the client's first answer on its control port.
                    res[k]["to_control_answer"].append(at["answered"] - float(launched))
                lpid = linux_pid(EXE[k], self.cfg.prefix)
                # CPU spent until the box is up: what wall time would be on an idle machine.
                cpu = cpu_ticks(lpid)
                time.sleep(self.a.settle)
                up = memory_kib(lpid)
                self.driver.call("dismiss", pid, BOX[k])
                time.sleep(self.a.settle)
                idle = memory_kib(lpid)
                r = res[k]
                r["tray"].append(tray)
                r["box"].append(shown)
                r["cpu"].append(cpu)
                for m in ("anon", "dirty", "rss"):
                    r[m].append(up[m])
                    r["idle_" + m].append(idle[m])
                log(f"run {i + 1} {k}: tray {tray:.1f} ms, box {shown:.1f} ms, "
                    f"port -> box {res[k]['port_to_box'][-1] if k == OURS else 0:.1f} ms, "
                    f"100 % -> box {res[k]['done_to_box'][-1] if k == OURS else 0:.1f} ms, CPU {cpu} ticks, box up "
                    f"anon/dirty/rss {up['anon']}/{up['dirty']}/{up['rss']} KiB, idle "
                    f"{idle['anon']}/{idle['dirty']}/{idle['rss']} KiB")
                self.driver.call("kill", pid)
                self.clean()
                time.sleep(0.2)
        return res

    def idle(self):
        """All three in the tray at once, start box dismissed, no input."""
        pids = {}
        for k in PROGRAMS:
            pid = self.driver.call("launch", winpath(self.exe(k)), BOX[k])[0]
            self.driver.call("dismiss", pid, BOX[k])
            pids[k] = linux_pid(EXE[k], self.cfg.prefix)
        time.sleep(2)
        before = {k: cpu_ticks(p) for k, p in pids.items()}
        log(f"idle: {self.a.idle} s with no input")
        time.sleep(self.a.idle)
        after = {k: cpu_ticks(p) for k, p in pids.items()}
        self.clean()
        return {k: after[k] - before[k] for k in pids}

    def stop(self):
        """10 clients in several folders among 40 other waiting processes;
        ours and the same-work baseline take turns."""
        others = []
        for n in range(4):
            names = [(self.cfg.tor_exe, f"waiter{n}{m}.exe") for m in range(10)]
            others.append((self.folder(f"others{n}", names), [d for _, d in names]))
        for folder, names in others:
            for name in names:
                self.driver.call("spawn", winpath(os.path.join(folder, name)))
        for folder, names in others:
            wait_started(folder, len(names))
        log("40 other processes up")
        results = {OURS: [], SAME: []}
        for rep in range(self.a.stop_reps):
            for k in ((OURS, SAME) if rep % 2 == 0 else (SAME, OURS)):
                self.driver.call("proxyoff")
                exe = self.exe(k)
                with open(os.path.join(os.path.dirname(exe), "started.txt"), "w"):
                    pass
                pid = self.driver.call("launch", winpath(exe), BOX[k])[0]
                self.driver.call("dismiss", pid, BOX[k])  # the stop box is then the only one
                wait_started(os.path.dirname(exe), 1)  # the program's own client
                extra = []
                for n in range(9):
                    f = self.folder(f"client{n}", [(self.cfg.tor_exe, CLIENT)])
                    with open(os.path.join(f, "started.txt"), "w"):
                        pass
                    self.driver.call("spawn", winpath(os.path.join(f, CLIENT)))
                    extra.append(f)
                for f in extra:
                    wait_started(f, 1)
                time.sleep(1)
                ended, off, box, count = self.driver.call("stop", pid, CLIENT, WINDOW[k], BOX[k])
                results[k].append((float(ended), float(off), float(box), int(count)))
                log(f"stop {rep + 1} {k}: clients ended {float(ended):.1f} ms, proxy off {float(off):.1f} ms, "
                    f"box {float(box):.1f} ms, {count} clients")
                self.driver.call("kill", pid)
                self.clean()
                time.sleep(0.5)
        for folder, names in others:
            for name in names:
                self.driver.call("killname", name)
        self.driver.call("proxyoff")
        return results


# --------------------------------------------------------------------------
# Report


def skin_bench(a):
    exe = os.path.join(a.work, "bin", "skin_bench")
    skin = os.path.join(a.build, "generated", "skin.bin")
    out = subprocess.run([exe, "--benchmark_format=json"], env=dict(os.environ, QUENVAR_SKIN_BIN=skin),
                         capture_output=True, text=True, check=True).stdout
    import json
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
            # CPU time: on a busy machine wall time also counts time taken away.
            return b["cpu_time"] * scale, b["real_time"] * scale
    raise RuntimeError("no median in the benchmark output")


def pair_ratio(a, b):
    """Median of the per-run ratios a[i] / b[i]: load that hits one run hits both."""
    return statistics.median(x / y for x, y in zip(a, b) if y)


def row(rows, figure, ours, minimal, same, ratio, target, ok):
    rows.append((figure, ours, minimal, same, ratio, target, "-" if ok is None else ("pass" if ok else "MISS")))


def print_table(rows):
    heads = ("figure", "ours", "minimal", "same-work", "ratio", "target", "result")
    widths = [max(len(str(r[i])) for r in rows + [heads]) for i in range(len(heads))]
    line = "  ".join("-" * w for w in widths)
    print(line)
    print("  ".join(h.ljust(w) for h, w in zip(heads, widths)))
    print(line)
    for r in rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    print(line)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.environ.get("BENCH_BUILD", "/tmp/benchbuild"))
    p.add_argument("--work", default=os.environ.get("BENCH_WORK"), help="default: BUILD/bench")
    p.add_argument("--runs", type=int, default=10)
    p.add_argument("--idle", type=float, default=30)
    p.add_argument("--stop-reps", type=int, default=9)
    p.add_argument("--settle", type=float, default=0.5, help="seconds after the box before reading memory")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--latin-baseline", action="store_true",
                   help="baseline box in English (no CJK font) instead of the program's start text")
    a = p.parse_args()
    a.build = os.path.abspath(a.build)
    a.work = os.path.abspath(a.work or os.path.join(a.build, "bench"))
    started = time.monotonic()
    load0 = os.getloadavg()
    build(a)
    built = time.monotonic()

    skin_ms, skin_wall = skin_bench(a)
    with Bench(a) as b:
        start = b.startup()
        idle = b.idle()
        stops = b.stop()

    med = {k: {m: statistics.median(v) for m, v in r.items() if v} for k, r in start.items()}
    o, mn, sw = start[OURS], start[MINIMAL], start[SAME]
    rows = []

    def startup_row(figure, key, against, limit, fmt_value="{:.1f}"):
        base = mn if against == MINIMAL else sw
        ratio = pair_ratio(o[key], base[key])
        row(rows, figure, fmt_value.format(med[OURS][key]), fmt_value.format(med[MINIMAL][key]),
            fmt_value.format(med[SAME][key]), f"{ratio:.2f}",
            f"<= {limit:.2f}x {against}" if limit else f"vs {against}", ratio <= limit if limit else None)

    startup_row("launch -> tray icon (ms)", "tray", MINIMAL, 1.10)
    startup_row("launch -> tray icon (ms)", "tray", SAME, None)
    startup_row("launch -> start box (ms)", "box", SAME, 1.05)
    startup_row("launch -> start box (ms)", "box", MINIMAL, None)
    row(rows, "launch -> first control answer (ms)", f"{statistics.median(o['to_control_answer']):.1f}", "-", "-",
        "-", "with the client's start", None)
    port_to_box = statistics.median(o["port_to_box"])
    row(rows, "port first answers -> start box (ms)", f"{port_to_box:.1f}", "-", "-", "-", "with Tor's bootstrap",
        None)
    port_to_box_own = statistics.median(o["port_to_box_own"])
    row(rows, "port first answers -> start box, less Tor's bootstrap (ms)", f"{port_to_box_own:.1f}", "-", "-",
        "-", "<= 50.0", port_to_box_own <= 50.0)
    done_to_box = statistics.median(o["done_to_box"])
    row(rows, "Tor's 100 % event -> start box (ms)", f"{done_to_box:.1f}", "-", "-", "-", "<= 50.0",
        done_to_box <= 50.0)
    tick = 1000 // os.sysconf("SC_CLK_TCK")
    startup_row(f"CPU until box up ({tick} ms ticks)", "cpu", SAME, None, "{:g}")
    for key, what, limit in (("anon", "private, anonymous", 1.15), ("dirty", "private, dirty", 1.15),
                             ("rss", "resident", 1.25)):
        startup_row(f"{what}, box up (KiB)", key, SAME, limit, "{:.0f}")
        startup_row(f"{what}, idle in tray (KiB)", "idle_" + key, SAME, limit, "{:.0f}")
    row(rows, f"idle CPU over {a.idle:g} s in tray (ticks)", idle[OURS], idle[MINIMAL], idle[SAME], "-", "0",
        idle[OURS] == 0)
    i686 = os.path.getsize(os.path.join(a.build, "win-i686", "quenvar.exe"))
    x64 = os.path.getsize(os.path.join(a.build, "win-x86_64", "quenvar.exe"))
    sizes = {k: os.path.getsize(os.path.join(a.work, "bin", f"{n}-i686.exe"))
             for k, n in ((MINIMAL, "baseline"), (SAME, "samework"))}
    row(rows, "size, i686 exe (bytes)", i686, sizes[MINIMAL], sizes[SAME], "-", "<= 262144 (256 KiB)",
        i686 <= 262144)
    row(rows, "size, x86_64 exe (bytes)", x64, "-", "-", "-", "-", None)
    row(rows, f"skin inflate+parse, native (CPU ms; wall {skin_wall:.3f})", f"{skin_ms:.3f}", "-", "-", "-",
        "<= 1.000", skin_ms <= 1.0)
    so, ss = stops[OURS], stops[SAME]
    for i, what, limit in ((0, "stop -> clients ended (ms)", None), (1, "stop -> proxy off (ms)", 1.10),
                           (2, "stop -> stop box (ms)", None)):
        ratio = pair_ratio([s[i] for s in so], [s[i] for s in ss])
        row(rows, what, f"{statistics.median(s[i] for s in so):.1f}", "-",
            f"{statistics.median(s[i] for s in ss):.1f}", f"{ratio:.2f}",
            f"<= {limit:.2f}x {SAME}" if limit else f"vs {SAME}", ratio <= limit if limit else None)

    load1 = os.getloadavg()
    print()
    print(f"Quenvar benchmarks, baseline box text {'English' if a.latin_baseline else 'the start message (Chinese)'}, "
          f"{a.runs} interleaved runs each, Wine {subprocess.run([b.cfg.wine, '--version'], capture_output=True, text=True).stdout.strip()} "
          f"(x86_64 build), {os.cpu_count()} CPUs")
    print("minimal: tray icon + box; same-work: also the usage text laid out in 宋体, tor.exe launched hidden with a "
          "control port, in.reg imported and waited for, WinINet's LAN connection read before the switch, set and read "
          "back, the relay's port waited for until it answers SOCKS5 and its listener looked up, Tor's bootstrap "
          "followed on its control port to 100 % (SAFECOOKIE with CNG's HMAC), and at stop a process sweep, out.reg "
          "imported and waited for, the LAN connection put back, a box; both switches with the settings locked among "
          "copies, a note of the switch under way and the user's values kept in the registry")
    print("figures are medians; ratios are medians of per-run ratios of interleaved runs")
    print_table(rows)
    for k in PROGRAMS:
        print(f"start-up samples (ms) {k}: tray {fmt(start[k]['tray'])}; box {fmt(start[k]['box'])}")
    print(f"port first answers -> start box samples (ms): {fmt(o['port_to_box'])}")
    print(f"port first answers -> start box, less Tor's bootstrap, samples (ms): {fmt(o['port_to_box_own'])}")
    print(f"Tor's 100 % event -> start box samples (ms): {fmt(o['done_to_box'])}")
    print(f"launch -> first control answer samples (ms): {fmt(o['to_control_answer'])}")
    for k in (OURS, SAME):
        print(f"stop samples {k} (ended/off/box ms, clients): "
              + ", ".join(f"{e:.0f}/{f:.0f}/{x:.0f}/{c}" for e, f, x, c in stops[k]))
    print(f"load average 1/5/15 min: {load0[0]:.2f}/{load0[1]:.2f}/{load0[2]:.2f} at start, "
          f"{load1[0]:.2f}/{load1[1]:.2f}/{load1[2]:.2f} at end")
    print(f"time: build {built - started:.0f} s, measuring {time.monotonic() - built:.0f} s, "
          f"total {time.monotonic() - started:.0f} s")
    return 0


def fmt(v):
    return " ".join(f"{x:.0f}" for x in v)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
