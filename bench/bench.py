#!/usr/bin/env python3
"""Times quenbrix-cli against its peers on the inputs make_inputs.py wrote; bench/run-bench drives it.
The batch cases (many small inputs, the console and the window) are in batch_bench.py, the mail and
yEnc cases in mail_bench.py, the split postings case in postings_bench.py.

Before anything is timed, every decoder's output is compared with the payload (cmp) and its peak
resident memory taken from /usr/bin/time -v. A decoder whose output differs is reported as wrong and
not timed. Then each peer is timed in pairs with quenbrix-cli, interleaved (quenbrix, peer, quenbrix,
peer, ...), the input warm in the page cache and every output written to a new file in the work
directory, removed and synced away before the next run. Reported: MB/s of input (10^6 bytes), and the median over the pairs of quenbrix's speed
divided by the peer's.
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
import postings_bench

HERE = os.path.dirname(os.path.abspath(__file__))


class Tool:
    def __init__(self, name, command, checked=True, stdout_is_output=False):
        self.name = name
        self.command = command  # (input, output path) -> argv
        self.checked = checked
        self.stdout_is_output = stdout_is_output


def tools(cli):
    return [
        Tool("quenbrix-cli", lambda src, out: [cli, "-o", os.path.dirname(out), src]),
        Tool("GNU uudecode", lambda src, out: ["uudecode", "-o", out, src]),
        Tool("python binascii", lambda src, out: [sys.executable, os.path.join(HERE, "uudecode.py"), src, out]),
        Tool("cat", lambda src, out: ["cat", src], checked=False, stdout_is_output=True),
    ]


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

    def run(self, tool, src, wrap=None):
        """Runs the tool once; returns (seconds, exit status, output path, stderr text)."""
        out = self.fresh_output()
        argv = tool.command(src, out)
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
    _, status, out, err = runner.run(tool, src, wrap=["/usr/bin/time", "-v"])
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    rss = int(match.group(1)) if match else None
    if tool.checked:
        correct = status == 0 and subprocess.run(["cmp", "-s", out, payload]).returncode == 0
    else:
        correct = status == 0
    runner.discard(out)
    return correct, rss


def timed(runner, tool, src):
    seconds, status, out, _ = runner.run(tool, src)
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
    for peer in all_tools[1:]:
        if not results[peer.name]["correct"]:
            continue
        for _ in range(pairs):
            a = timed(runner, quenbrix, src)
            b = timed(runner, peer, src)
            results[quenbrix.name]["times"].append(a)
            results[peer.name]["times"].append(b)
            results[peer.name]["ratios"].append(b / a)  # quenbrix's speed over the peer's
    return size, results


def mb_per_s(size, times):
    return size / statistics.median(times) / 1e6 if times else None


def report(label, size, results):
    print("\n%s: %.1f MB of input" % (label, size / 1e6))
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
    parser.add_argument("--base64", type=int, default=64, help="MiB of the base64 input, 0 for none")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--batch", type=int, default=0, help="inputs of the console batch, 0 for none")
    parser.add_argument("--window", type=int, default=0, help="inputs of the window batch, 0 for none")
    parser.add_argument("--quenbrix", help="the desktop program, for the window batch")
    parser.add_argument("--attachment", type=int, default=0, help="MiB of the mail attachment, 0 for none")
    parser.add_argument("--yenc", type=int, default=0, help="MiB of the yEnc post, 0 for none")
    parser.add_argument("--postings", type=int, default=0, help="split postings of the postings case, 0 for none")
    parser.add_argument("--parts", type=int, default=40, help="parts of each split posting")
    args = parser.parse_args()

    runner = Runner(args.work)
    all_tools = tools(os.path.abspath(args.cli))
    sizes = [int(s) for s in args.sizes.split(",") if s and s != "0"]
    failed = False
    summary = {}
    for mib in sizes:
        src = os.path.join(args.work, "plain-%d.uue" % mib)
        payload = os.path.join(args.work, "payload-%d.bin" % mib)
        size, results = bench_input(runner, all_tools, src, payload, args.pairs)
        report("plain, %d MiB payload" % mib, size, results)
        summary[mib] = (size, results)
        failed |= not results["quenbrix-cli"]["correct"]

    if args.mail:
        mib = args.mail
        src = os.path.join(args.work, "mail-%d.uue" % mib)
        plain = os.path.join(args.work, "plain-%d.uue" % mib)
        payload = os.path.join(args.work, "payload-%d.bin" % mib)
        size, results = bench_input(runner, all_tools, src, payload, args.pairs)
        report("mail-wrapped, %d MiB payload" % mib, size, results)
        failed |= not results["quenbrix-cli"]["correct"]
        if results["quenbrix-cli"]["correct"]:
            quenbrix = all_tools[0]
            warm(src)
            warm(plain)
            ratios = []
            for _ in range(args.pairs):
                a = timed(runner, quenbrix, plain)
                b = timed(runner, quenbrix, src)
                ratios.append((os.path.getsize(src) / b) / (os.path.getsize(plain) / a))
            print("\n  quenbrix-cli MB/s, mail-wrapped over plain (%d MiB): %.3f (median of %d pairs)"
                  % (mib, statistics.median(ratios), len(ratios)))

    if args.base64:
        mib = args.base64
        src = os.path.join(args.work, "base64-%d.uue" % mib)
        payload = os.path.join(args.work, "payload-%d.bin" % mib)
        size, results = bench_input(runner, all_tools, src, payload, args.pairs)
        report("base64 (uuencode -m), %d MiB payload" % mib, size, results)
        failed |= not results["quenbrix-cli"]["correct"]

    if args.attachment or args.yenc:
        failed |= not mail_bench.run_cases(sys.modules[__name__], runner, os.path.abspath(args.cli), args.work,
                                           args.attachment, args.yenc, args.pairs)

    if sizes:
        rss = [summary[m][1]["quenbrix-cli"]["rss"] for m in sizes]
        print("\n  quenbrix-cli peak RSS by input: " +
              ", ".join("%d MiB: %.1f MiB" % (m, r / 1024) for m, r in zip(sizes, rss) if r))

    if args.batch:
        failed |= not batch_bench.console_case(runner, os.path.abspath(args.cli), args.batch, args.pairs)
    if args.window:
        failed |= not batch_bench.window_case(runner, os.path.abspath(args.cli), os.path.abspath(args.quenbrix),
                                              args.window, args.pairs)
    if args.postings:
        failed |= not postings_bench.postings_case(runner, os.path.abspath(args.cli), args.postings, args.parts,
                                                   args.pairs, batch_bench.run_console)
    print("\n  machine: %d cores, %s" % (os.cpu_count(), cpu_model()))
    return 1 if failed else 0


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
