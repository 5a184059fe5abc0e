"""The batch cases of the benchmark: many small inputs decoded in one call (bench.py drives them).

Console batch: quenbrix-cli -o OUT on every input of the batch in one call, against GNU uudecode given
the same files in one call (run in OUT, where it writes the members), in interleaved pairs; and
against the floor (batch_floor.c), which makes only the system calls that every decoder needs for a file
and decodes nothing, to show how much of the time is the file system's.

Window batch: the real quenbrix under Xvfb, started with the inputs on its command line and closed with
Alt+X as soon as its window shows, so that it ends when the batch is done. Its time less that of an
empty start and close is the batch's, with one correction: the batch already runs while this script
finds the window and presses the key, which in the empty start is time spent waiting, so that time
(from finding the window to the key press) of the empty start is added back. That is set against
quenbrix-cli on the same files, one empty start, one window batch and one console batch after another
in each round.

Every tool's outputs are compared with the payloads before anything is timed, and each timed run
writes into a new, empty directory that is removed and synced away before the next run.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_inputs import batch_names  # noqa: E402

WINDOW_TIMEOUT = 120


class Batch:
    """The first `count` inputs of the batch that make_inputs.py wrote."""

    def __init__(self, work, count):
        # Absolute: GNU uudecode runs in the output directory, not where the work directory was named.
        root = os.path.join(os.path.abspath(work), "batch")
        self.count = count
        self.inputs = []
        self.payloads = {}
        for index in range(count):
            source, member = batch_names(index)
            self.inputs.append(os.path.join(root, "in", source))
            self.payloads[member] = os.path.join(root, "payload", member)
        self.input_bytes = sum(os.path.getsize(path) for path in self.inputs)

    def warm(self):
        for path in self.inputs:
            with open(path, "rb") as f:
                f.read()

    def wrong_outputs(self, out):
        """What is wrong with the members in `out`, as a text; empty when they are the payloads."""
        found = sorted(os.listdir(out))
        if found != sorted(self.payloads):
            missing = len(set(self.payloads) - set(found))
            extra = len(set(found) - set(self.payloads))
            return "%d members missing, %d files not expected" % (missing, extra)
        for member, payload in self.payloads.items():
            with open(os.path.join(out, member), "rb") as a, open(payload, "rb") as b:
                if a.read() != b.read():
                    return "%s differs from its payload" % member
        return ""


def run_console(argv, cwd=None, wrap=()):
    """Runs a console decoder; returns (seconds, exit status, stderr)."""
    start = time.perf_counter()
    done = subprocess.run(list(wrap) + argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.perf_counter() - start, done.returncode, done.stderr.decode(errors="replace")


def quenbrix_batch(cli, batch, out, wrap=()):
    return run_console([cli, "-o", out] + batch.inputs, wrap=wrap)


def gnu_batch(batch, out, wrap=()):
    return run_console(["uudecode"] + batch.inputs, cwd=out, wrap=wrap)


def floor_program(work, name="batch_floor"):
    """Builds (once) bench/NAME.c into the work directory; returns its path."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".c")
    program = os.path.join(os.path.abspath(work), name.replace("_", "-"))
    if not os.path.exists(program) or os.path.getmtime(program) < os.path.getmtime(source):
        subprocess.run(["cc", "-O2", "-o", program, source], check=True)
    return program


def floor_batch(program, batch, out, wrap=()):
    return run_console([program, out] + batch.inputs, wrap=wrap)


def peak_rss_kib(stderr):
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", stderr)
    return int(match.group(1)) if match else None


def checked(runner, batch, name, run):
    """Runs `run(out, wrap)` once under /usr/bin/time -v; returns the peak RSS in KiB, or None after
    saying why the output is wrong."""
    out = runner.fresh_directory()
    _, status, err = run(out, ["/usr/bin/time", "-v"])
    wrong = "exit status %d" % status if status != 0 else batch.wrong_outputs(out)
    runner.discard_directory(out)
    if wrong:
        print("  %s: WRONG (%s)" % (name, wrong))
        return None
    return peak_rss_kib(err)


def timed(runner, run):
    out = runner.fresh_directory()
    seconds, status, _ = run(out, ())
    runner.discard_directory(out)
    if status != 0:
        raise RuntimeError("a batch run failed while being timed")
    return seconds


def console_case(runner, cli, count, pairs, summary=None, baseline=None):
    """quenbrix-cli against GNU uudecode and the floor on `count` inputs in one call, and against the
    program as it was before when `baseline` names it. False when an output is wrong."""
    batch = Batch(runner.work, count)
    print("\nconsole batch: %d inputs of one 4 KiB member each, %.1f MB of input, one call"
          % (count, batch.input_bytes / 1e6))
    batch.warm()
    quenbrix = lambda out, wrap: quenbrix_batch(cli, batch, out, wrap)  # noqa: E731
    program = floor_program(runner.work)
    tools = [("GNU uudecode", lambda out, wrap: gnu_batch(batch, out, wrap)),
             ("floor", lambda out, wrap: floor_batch(program, batch, out, wrap))]
    if baseline:
        tools.append(("quenbrix before", lambda out, wrap: quenbrix_batch(baseline, batch, out, wrap)))
    rss = {"quenbrix-cli": checked(runner, batch, "quenbrix-cli", quenbrix)}
    for name, run in tools:
        if name != "floor":
            rss[name] = checked(runner, batch, name, run)
    if any(value is None for value in rss.values()):
        return rss["quenbrix-cli"] is not None
    times = {"quenbrix-cli": []}
    times.update((name, []) for name, _ in tools)
    for _ in range(pairs):
        times["quenbrix-cli"].append(timed(runner, quenbrix))
        for name, run in tools:
            times[name].append(timed(runner, run))
    ratio = {name: statistics.median(t / q for t, q in zip(times[name], times["quenbrix-cli"])) for name in times}
    print("  %-16s %10s %10s %14s %12s" % ("tool", "files/s", "median s", "quenbrix/tool", "peak RSS"))
    for name in times:
        median = statistics.median(times[name])
        shown_ratio = "%.2fx" % ratio[name] if name != "quenbrix-cli" else ""
        shown_rss = "%.1f MiB" % (rss[name] / 1024) if rss.get(name) is not None else "-"
        print("  %-16s %10.0f %10.3f %14s %12s" % (name, count / median, median, shown_ratio, shown_rss))
    print("  floor: only the system calls a file needs (open, read, close; create, write, close), no decoding")
    if summary is not None:
        before = None
        if baseline:
            before = statistics.median(f / b for f, b in zip(times["floor"], times["quenbrix before"]))
        summary.add("%d x 4 KiB batch, fraction of the batch floor's speed" % count, before, ratio["floor"],
                    "at least 0.9")
        summary.rss["quenbrix-cli"] = max(summary.rss.get("quenbrix-cli", 0), rss["quenbrix-cli"] or 0)
    return True


class XServer:
    """An Xvfb of its own for the window case."""

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="quenbrix-bench-x-")
        os.chmod(self.dir, 0o700)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, XDG_RUNTIME_DIR=self.dir)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Window:
    """The desktop program copied into a directory of its own, where its settings file says where the
    members go."""

    def __init__(self, program, work, xserver, home="window-bin"):
        self.home = os.path.join(work, home)
        os.makedirs(self.home, exist_ok=True)
        self.program = os.path.join(self.home, "quenbrix")
        shutil.copy2(program, self.program)
        self.env = xserver.env

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode().split()

    def run(self, inputs, out):
        """Starts the program on `inputs`, presses Alt+X the moment its window shows and waits for it to
        end; returns (seconds from start to end, exit status, seconds from finding the window to the key
        press)."""
        with open(os.path.join(self.home, "quenbrix.INI"), "w") as settings:
            settings.write("[Config]\nStartDir=Default\nDeCodeToDir=%s/\n" % out)
        start = time.perf_counter()
        process = subprocess.Popen([self.program] + inputs, env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            window = []
            while not window:
                if time.perf_counter() - start > WINDOW_TIMEOUT or process.poll() is not None:
                    raise RuntimeError("the window did not show")
                window = self.xdotool("search", "--onlyvisible", "--name", "^Quenbrix$")
            found = time.perf_counter()
            # A bare Xvfb has no window manager, so the window is given the keyboard focus directly.
            self.xdotool("windowfocus", "--sync", window[0])
            self.xdotool("key", "--clearmodifiers", "alt+x")
            pressed = time.perf_counter()
            # A plain wait, which the end of the process wakes at once: wait(timeout=...) polls with
            # sleeps that grow to 50 ms, so that a batch a little longer than the empty start was seen
            # to end up to 50 ms late. A timer kills the program instead if it never ends.
            watchdog = threading.Timer(WINDOW_TIMEOUT, process.kill)
            watchdog.start()
            try:
                status = process.wait()
            finally:
                watchdog.cancel()
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return time.perf_counter() - start, status, pressed - found


def window_rounds(runner, window, cli, batch, pairs):
    """`pairs` rounds of an empty start, a window batch and a console batch; the medians and the ratios."""
    empty, full, batch_seconds, console, ratios = [], [], [], [], []
    for _ in range(pairs):
        out = runner.fresh_directory()
        seconds, _, pressing = window.run([], out)
        empty.append(seconds)
        runner.discard_directory(out)
        out = runner.fresh_directory()
        full.append(window.run(batch.inputs, out)[0])
        runner.discard_directory(out)
        console.append(timed(runner, lambda out, wrap: quenbrix_batch(cli, batch, out, wrap)))
        batch_seconds.append(full[-1] - empty[-1] + pressing)
        ratios.append(batch_seconds[-1] / console[-1])
    return empty, full, batch_seconds, console, ratios


def window_case(runner, cli, program, count, pairs, summary=None, before=None):
    """The window's batch time against quenbrix-cli's on the same `count` inputs; with `before` (the
    desktop and the console program as they were), the same for them, round for round. False when an
    output is wrong."""
    batch = Batch(runner.work, count)
    print("\nwindow batch: %d inputs of one 4 KiB member each on quenbrix's command line, under Xvfb"
          % count)
    batch.warm()
    with XServer() as xserver:
        window = Window(program, runner.work, xserver)
        out = runner.fresh_directory()
        _, status, _ = window.run(batch.inputs, out)
        wrong = "exit status %d" % status if status != 0 else batch.wrong_outputs(out)
        runner.discard_directory(out)
        if wrong:
            print("  quenbrix: WRONG (%s)" % wrong)
            return False
        old = Window(before[0], runner.work, xserver, "window-bin-before") if before else None
        empty, full, batch_seconds, console, ratios = window_rounds(runner, window, cli, batch, pairs)
        old_ratios = window_rounds(runner, old, before[1], batch, pairs)[4] if old else None
    print("  empty start and close %.3f s; with the batch %.3f s" % (statistics.median(empty),
                                                                     statistics.median(full)))
    print("  window batch %.3f s (%.2f ms a file), quenbrix-cli %.3f s (%.2f ms a file)" % (
        statistics.median(batch_seconds), statistics.median(batch_seconds) / count * 1e3,
        statistics.median(console), statistics.median(console) / count * 1e3))
    print("  window time / console time: %.2fx (median of %d rounds)" % (statistics.median(ratios), pairs))
    print("  window batches, every round (s): " + " ".join("%.3f" % s for s in batch_seconds))
    if old_ratios:
        print("  before: window time / console time %.2fx" % statistics.median(old_ratios))
    if summary is not None:
        summary.add("window batch of %d files against the console (x)" % count,
                    statistics.median(old_ratios) if old_ratios else None, statistics.median(ratios),
                    "at most 1.5")
    return True
