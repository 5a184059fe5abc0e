"""The -j case of the benchmark (bench.py drives it).

INPUTS files of MIB MiB of random payload each, uuencoded by GNU uuencode, decoded in one call:
quenbrix-cli -q -j JOBS -o OUT against -j 1 on the same files, in interleaved pairs, the median of the
ratios of the times (how many times faster -j JOBS is). The outputs are compared with the payloads first,
and the peak memory of the -j JOBS call is taken from /usr/bin/time -v.
"""
import os
import re
import statistics
import subprocess

SEED = 24


def make_inputs(work, count, mib):
    """Writes the inputs (once) into work/jobs-COUNT-MIB/; returns (inputs, payload paths by member)."""
    root = os.path.join(os.path.abspath(work), "jobs-%d-%d" % (count, mib))
    os.makedirs(root, exist_ok=True)
    inputs, payloads = [], {}
    for n in range(count):
        member = "job%02d.bin" % n
        payload = os.path.join(root, member)
        src = os.path.join(root, "job%02d.uue" % n)
        if not os.path.exists(src):
            with open(payload, "wb") as f:
                f.write(os.urandom(mib << 20))
            with open(src + ".part", "wb") as f:
                subprocess.run(["uuencode", payload, member], stdout=f, check=True)
            os.replace(src + ".part", src)
        inputs.append(src)
        payloads[member] = payload
    return inputs, payloads


def wrong_outputs(out, payloads):
    found = sorted(os.listdir(out))
    if found != sorted(payloads):
        return "members %s, expected %s" % (found, sorted(payloads))
    for member, payload in payloads.items():
        if subprocess.run(["cmp", "-s", os.path.join(out, member), payload]).returncode != 0:
            return "%s differs from its payload" % member
    return ""


def jobs_case(runner, cli, count, mib, jobs, pairs, run_console, targets):
    """-j JOBS against -j 1. False when an output is wrong."""
    inputs, payloads = make_inputs(runner.work, count, mib)
    size = sum(os.path.getsize(path) for path in inputs)
    print("\n-j: %d inputs of %d MiB payload, %.0f MB of input" % (count, mib, size / 1e6))
    for path in inputs:
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass

    def call(j, out, wrap=()):
        return run_console([cli, "-q", "--long-names", "-j", str(j), "-o", out] + inputs, wrap=wrap)

    rss = None
    for j in (jobs, 1):
        out = runner.fresh_directory()
        _, status, err = call(j, out, wrap=["/usr/bin/time", "-v"])
        wrong = "exit status %d" % status if status else wrong_outputs(out, payloads)
        runner.discard_directory(out)
        if wrong:
            print("  -j %d: WRONG (%s)" % (j, wrong))
            return False
        if j == jobs:
            match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
            rss = int(match.group(1)) if match else None

    def timed(j):
        out = runner.fresh_directory()
        seconds, status, _ = call(j, out)
        runner.discard_directory(out)
        if status:
            raise RuntimeError("quenbrix-cli -j %d failed while being timed" % j)
        return seconds

    many, one, ratios = [], [], []
    for _ in range(pairs):
        many.append(timed(jobs))
        one.append(timed(1))
        ratios.append(one[-1] / many[-1])
    print("  -j %d: %.3f s, %.0f MB/s; -j 1: %.3f s, %.0f MB/s (medians); peak RSS of -j %d: %s"
          % (jobs, statistics.median(many), size / 1e6 / statistics.median(many), statistics.median(one),
             size / 1e6 / statistics.median(one), jobs, "%.1f MiB" % (rss / 1024) if rss else "unknown"))
    print("  -j %d against -j 1: %.2fx as fast (median of %d pairs)" % (jobs, statistics.median(ratios), pairs))
    targets.add("%d inputs of %d MiB, -j %d against -j 1" % (count, mib, jobs), None, statistics.median(ratios),
                "at least 2.5")
    if rss:
        targets.rss["quenbrix-cli"] = max(targets.rss.get("quenbrix-cli", 0), rss)
    return True
