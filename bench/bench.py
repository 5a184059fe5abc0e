#!/usr/bin/env python3
"""Times quenbrix-cli against its peers on the inputs make_inputs.py wrote; bench/run-bench drives it.
The batch cases (many small inputs, the console and the window) are in batch_bench.py, the mail and
yEnc cases in mail_bench.py, the split postings case in postings_bench.py.

Before anything is timed, every decoder's output is compared with the payload (cmp) and its peak
resident memory taken from /usr/bin/time -v. A decoder whose output differs is reported as wrong and
not timed. Then the tools are timed in rounds, each round running quenbrix-cli and then every peer once
(quenbrix, peer, peer, ..., quenbrix, peer, peer, ...), the input warm in the page cache and every output
written to a new file in the work directory, removed and synced away before the next run. Reported: MB/s
of input (10^6 bytes), and the median over the rounds of quenbrix's speed divided by the peer's.

The floor (file_floor.c) reads the input in blocks of 1 MiB and writes the payload's size into a new file
in blocks of 1 MiB, decoding nothing: quenbrix's speed divided by the floor's is the fraction of the
floor's speed. With --baseline, the program as it was before (another quenbrix-cli) runs in every round
too, and the summary at the end gives each of the benchmark's targets before and after.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import batch_bench
import mail_bench
import jobs_bench
import postings_bench

HERE = os.path.dirname(os.path.abspath(__file__))


FLOOR = "floor"
BEFORE = "quenbrix before"


class Tool:
    def __init__(self, name, command, checked=True, stdout_is_output=False):
        self.name = name
        self.command = command  # (input, output path, payload path) -> argv
        self.checked = checked
        self.stdout_is_output = stdout_is_output


def quenbrix_tool(name, cli):
    return Tool(name, lambda src, out, payload: [cli, "-o", os.path.dirname(out), src])


def floor_tool(work):
    program = batch_bench.floor_program(work, "file_floor")
    return Tool(FLOOR, lambda src, out, payload: [program, src, out, str(os.path.getsize(payload))],
                checked=False)


def tools(cli, work, baseline=None):
    """quenbrix-cli first, then its peers; the program as it was before last, when there is one."""
    found = [
        quenbrix_tool("quenbrix-cli", cli),
        Tool("GNU uudecode", lambda src, out, payload: ["uudecode", "-o", out, src]),
        Tool("python binascii",
             lambda src, out, payload: [sys.executable, os.path.join(HERE, "uudecode.py"), src, out]),
        floor_tool(work),
    ]
    if baseline:
        found.append(quenbrix_tool(BEFORE, baseline))
    return found


class Runner:
    def __init__(self, work):
        self.work = work
        self.serial = 0

    def fresh_directory(self):
        """A new, empty directory in the work directory."""
        self.serial += 1
        directory = os.path.join(self.work, "out-%d" % self.serial)
        os.makedirs(directory)
        return directory

    def fresh_output(self):
        """A path in a new, empty directory: every run writes a new file."""
        return os.path.join(self.fresh_directory(), "payload.bin")

    def run(self, tool, src, payload, wrap=None):
        """Runs the tool once; returns (seconds, exit status, output path, stderr text)."""
        out = self.fresh_output()
        argv = tool.command(src, out, payload)
        if wrap:
            argv = wrap + argv
        stdout = open(out, "wb") if tool.stdout_is_output else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            done = subprocess.run(argv, stdout=stdout, stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
        finally:
            if stdout is not subprocess.DEVNULL:
                stdout.close()
        return seconds, done.returncode, out, done.stderr.decode(errors="replace")

    def discard(self, out):
        self.discard_directory(os.path.dirname(out))

    @staticmethod
    def discard_directory(directory):
        # Removed and synced before the next run (untimed), so that no run pays for the write-back of
        # an earlier run's output.
        shutil.rmtree(directory, ignore_errors=True)
        os.sync()


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass


def check(runner, tool, src, payload):
    """Correct output? Peak RSS in KiB from /usr/bin/time -v."""
    _, status, out, err = runner.run(tool, src, payload, wrap=["/usr/bin/time", "-v"])
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    rss = int(match.group(1)) if match else None
    if tool.checked:
        correct = status == 0 and subprocess.run(["cmp", "-s", out, payload]).returncode == 0
    else:
        correct = status == 0
    runner.discard(out)
    return correct, rss


def timed(runner, tool, src, payload):
    seconds, status, out, _ = runner.run(tool, src, payload)
    runner.discard(out)
    if status != 0:
        raise RuntimeError("%s failed while being timed" % tool.name)
    return seconds


def bench_input(runner, all_tools, src, payload, pairs):
    size = os.path.getsize(src)
    warm(src)
    results = {}
    for tool in all_tools:
        correct, rss = check(runner, tool, src, payload)
        results[tool.name] = {"correct": correct, "rss": rss, "times": [], "ratios": []}
    quenbrix = all_tools[0]
    if not results[quenbrix.name]["correct"]:
        return size, results
    warm(src)
    peers = [peer for peer in all_tools[1:] if results[peer.name]["correct"]]
    for _ in range(pairs):
        a = timed(runner, quenbrix, src, payload)
        results[quenbrix.name]["times"].append(a)
        for peer in peers:
            b = timed(runner, peer, src, payload)
            results[peer.name]["times"].append(b)
            results[peer.name]["ratios"].append(b / a)  # quenbrix's speed over the peer's
    return size, results


def before_ratio(results, peer):
    """The median over the rounds of the earlier program's speed over the peer's; None without it."""
    before = results.get(BEFORE)
    if not before or not before["times"] or not results.get(peer, {}).get("times"):
        return None
    return statistics.median(p / b for p, b in zip(results[peer]["times"], before["times"]))


def after_ratio(results, peer):
    ratios = results.get(peer, {}).get("ratios")
    return statistics.median(ratios) if ratios else None


class Summary:
    """The benchmark's targets, each with its figure before (with --baseline) and after."""

    def __init__(self):
        self.rows = []
        self.rss = {}

    def add(self, case, before, after, target):
        self.rows.append((case, before, after, target))

    def add_ratio(self, case, results, peer, target):
        self.add(case, before_ratio(results, peer), after_ratio(results, peer), target)

    def note_rss(self, results):
        for name in ("quenbrix-cli", BEFORE):
            rss = results.get(name, {}).get("rss")
            if rss:
                self.rss[name] = max(self.rss.get(name, 0), rss)

    def print(self):
        if self.rss:
            self.add("peak RSS, any case (MiB)", self.rss.get(BEFORE, 0) / 1024 or None,
                     self.rss.get("quenbrix-cli", 0) / 1024 or None, "under 8")
        print("\nsummary: median over the rounds; a fraction of a floor is quenbrix's speed over the floor's")
        print("  %-58s %10s %10s %12s" % ("case", "before", "after", "target"))
        for case, before, after, target in self.rows:
            shown = ["%.2f" % v if v is not None else "-" for v in (before, after)]
            print("  %-58s %10s %10s %12s" % (case, shown[0], shown[1], target))


def mb_per_s(size, times):
    return size / statistics.median(times) / 1e6 if times else None


def report(label, size, results):
    print("\n%s: %.1f MB of input" % (label, size / 1e6))
    if results.get(FLOOR, {}).get("ratios"):
        before = before_ratio(results, FLOOR)
        print("  quenbrix-cli at %.2f of the floor's speed%s" % (
            after_ratio(results, FLOOR), "; before %.2f" % before if before is not None else ""))
    print("  %-16s %10s %10s %14s %12s" % ("tool", "MB/s", "median s", "quenbrix/tool", "peak RSS"))
    for name, r in results.items():
        rss = "%.1f MiB" % (r["rss"] / 1024) if r["rss"] else "?"
        if not r["correct"]:
            print("  %-16s %10s %10s %14s %12s" % (name, "WRONG", "-", "-", rss))
            continue
        speed = mb_per_s(size, r["times"])
        ratio = "%.2fx" % statistics.median(r["ratios"]) if r["ratios"] else ""
        print("  %-16s %10s %10s %14s %12s" % (
            name, "%.0f" % speed if speed else "-",
            "%.3f" % statistics.median(r["times"]) if r["times"] else "-", ratio, rss))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sizes", default="1,64,512")
    parser.add_argument("--mail", type=int, default=64, help="MiB of the mail-wrapped input, 0 for none")
    parser.add_argument("--base64", type=int, default=512, help="MiB of the base64 input, 0 for none")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--batch", type=int, default=0, help="inputs of the console batch, 0 for none")
    parser.add_argument("--window", type=int, default=0, help="inputs of the window batch, 0 for none")
    parser.add_argument("--quenbrix", help="the desktop program, for the window batch")
    parser.add_argument("--baseline", help="the console program as it was before, timed alongside")
    parser.add_argument("--baseline-window", help="the desktop program as it was before, for the window batch")
    parser.add_argument("--attachment", type=int, default=0, help="MiB of the mail attachment, 0 for none")
    parser.add_argument("--yenc", type=int, default=0, help="MiB of the yEnc post, 0 for none")
    parser.add_argument("--postings", type=int, default=0, help="split postings of the postings case, 0 for none")
    parser.add_argument("--parts", type=int, default=40, help="parts of each split posting")
    parser.add_argument("--jobs", type=int, default=0, help="inputs of the -j case, 0 for none")
    parser.add_argument("--jobs-mib", type=int, default=16, help="MiB of payload in each input of the -j case")
    args = parser.parse_args()

    runner = Runner(args.work)
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    all_tools = tools(os.path.abspath(args.cli), args.work, baseline)
    targets = Summary()
    sizes = [int(s) for s in args.sizes.split(",") if s and s != "0"]
    failed = False
    summary = {}
    for mib in sizes:
        src = os.path.join(args.work, "plain-%d.uue" % mib)
        payload = os.path.join(args.work, "payload-%d.bin" % mib)
        size, results = bench_input(runner, all_tools, src, payload, args.pairs)
        report("plain, %d MiB payload" % mib, size, results)
        summary[mib] = (size, results)
        targets.note_rss(results)
        if mib == max(sizes):
            targets.add_ratio("%d MiB UU, fraction of the single-file floor's speed" % mib, results, FLOOR,
                              "at least 0.8")
            targets.add_ratio("%d MiB UU against GNU uudecode" % mib, results, "GNU uudecode", "at least 6")
        if mib == min(sizes):
            targets.add_ratio("%d MiB UU against GNU uudecode" % mib, results, "GNU uudecode", "at least 2")
        failed |= not results["quenbrix-cli"]["correct"]

    if args.mail:
        mib = args.mail
        src = os.path.join(args.work, "mail-%d.uue" % mib)
        plain = os.path.join(args.work, "plain-%d.uue" % mib)
        payload = os.path.join(args.work, "payload-%d.bin" % mib)
        size, results = bench_input(runner, all_tools, src, payload, args.pairs)
        report("mail-wrapped, %d MiB payload" % mib, size, results)
        targets.note_rss(results)
        failed |= not results["quenbrix-cli"]["correct"]
        if results["quenbrix-cli"]["correct"]:
            quenbrix = all_tools[0]
            warm(src)
            warm(plain)
            ratios = []
            for _ in range(args.pairs):
                a = timed(runner, quenbrix, plain, payload)
                b = timed(runner, quenbrix, src, payload)
                ratios.append((os.path.getsize(src) / b) / (os.path.getsize(plain) / a))
            print("\n  quenbrix-cli MB/s, mail-wrapped over plain (%d MiB): %.3f (median of %d pairs)"
                  % (mib, statistics.median(ratios), len(ratios)))

    if args.base64:
        mib = args.base64
        src = os.path.join(args.work, "base64-%d.uue" % mib)
        payload = os.path.join(args.work, "payload-%d.bin" % mib)
        size, results = bench_input(runner, all_tools, src, payload, args.pairs)
        report("base64 (uuencode -m), %d MiB payload" % mib, size, results)
        targets.note_rss(results)
        targets.add_ratio("%d MiB base64 member, fraction of the single-file floor's speed" % mib, results,
                          FLOOR, "at least 0.8")
        failed |= not results["quenbrix-cli"]["correct"]

    if args.attachment or args.yenc:
        failed |= not mail_bench.run_cases(sys.modules[__name__], runner, os.path.abspath(args.cli), args.work,
                                           args.attachment, args.yenc, args.pairs, targets)

    if sizes:
        rss = [summary[m][1]["quenbrix-cli"]["rss"] for m in sizes]
        print("\n  quenbrix-cli peak RSS by input: " +
              ", ".join("%d MiB: %.1f MiB" % (m, r / 1024) for m, r in zip(sizes, rss) if r))

    if args.batch:
        failed |= not batch_bench.console_case(runner, os.path.abspath(args.cli), args.batch, args.pairs, targets,
                                               baseline)
    if args.window:
        before = (os.path.abspath(args.baseline_window), baseline) if args.baseline_window and baseline else None
        failed |= not batch_bench.window_case(runner, os.path.abspath(args.cli), os.path.abspath(args.quenbrix),
                                              args.window, args.pairs, targets, before)
    if args.postings:
        failed |= not postings_bench.postings_case(runner, os.path.abspath(args.cli), args.postings, args.parts,
                                                   args.pairs, batch_bench.run_console)
    if args.jobs:
        failed |= not jobs_bench.jobs_case(runner, os.path.abspath(args.cli), args.jobs, args.jobs_mib, 4,
                                           args.pairs, batch_bench.run_console, targets)
    targets.print()
    print("\n  machine: %d cores, %s; load average before the run %s" % (os.cpu_count(), cpu_model(), LOAD))
    return 1 if failed else 0


LOAD = " ".join(open("/proc/loadavg").read().split()[:3]) if os.path.exists("/proc/loadavg") else "unknown"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    sys.exit(main())
