"""The split postings case of the benchmark (bench.py drives it).

A saved newsgroup: POSTINGS files posted in PARTS articles each (a Subject "postingN.bin (NN/PARTS)",
10-50 KB of uuencoded data per article), the articles shuffled over POSTINGS x PARTS files whose names
do not sort in part order. quenbrix-cli -o OUT on all of them in one call (it finds the parts, orders
them and decodes each posting as one input) against quenbrix-cli --join given each posting's parts in
order, one call per posting, as a user who sorted them by hand would run it; in interleaved pairs, the
median of the ratios. Also against one --join call of every part in order, which shows the cost of the
look through the headers and of the reads of byte ranges alone. The outputs are compared with the
payloads first.
"""
import binascii
import os
import random
import statistics

SEED = 22


def make_inputs(work, postings, parts):
    """Writes the articles (once) into work/postings-P-N/in; returns (inputs in call order, the parts
    of each posting in order, payload paths by member name)."""
    root = os.path.join(os.path.abspath(work), "postings-%d-%d" % (postings, parts))
    folder = os.path.join(root, "in")
    rng = random.Random(SEED)
    names = ["a%04d.txt" % n for n in rng.sample(range(10000), postings * parts)]
    ordered = [[None] * parts for _ in range(postings)]
    payloads = {}
    articles = []
    for p in range(postings):
        member = "posting%d.bin" % (p + 1)
        # 10 to 50 KB of encoded lines (62 bytes each, 45 payload bytes) in each part.
        lines = [rng.randrange(10_000 // 62, 50_000 // 62) for _ in range(parts)]
        payload = rng.randbytes(45 * sum(lines))
        payloads[member] = os.path.join(root, "payload", member)
        encoded = ["begin 644 %s\n" % member]
        encoded += [binascii.b2a_uu(payload[i:i + 45]).decode().replace(" ", "`")
                    for i in range(0, len(payload), 45)]
        encoded += ["`\n", "end\n"]
        at = 0
        for n in range(parts):
            take = lines[n] + (1 if n == 0 else 0) + (2 if n == parts - 1 else 0)
            body = "".join(encoded[at:at + take])
            at += take
            subject = "%s (%02d/%d)" % (member, n + 1, parts)
            articles.append((subject, body, p, n))
        if not os.path.exists(payloads[member]):
            os.makedirs(os.path.dirname(payloads[member]), exist_ok=True)
            with open(payloads[member], "wb") as f:
                f.write(payload)
    rng.shuffle(articles)
    os.makedirs(folder, exist_ok=True)
    inputs = []
    for name, (subject, body, p, n) in zip(names, articles):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write("From: poster@example.org\nNewsgroups: alt.binaries.test\nSubject: %s\n"
                        "Message-ID: <%s@example.org>\n\n%s" % (subject, name, body))
        inputs.append(path)
        ordered[p][n] = path
    return sorted(inputs), ordered, payloads


def wrong_outputs(out, payloads):
    found = sorted(os.listdir(out))
    if found != sorted(payloads):
        return "members %s, expected %s" % (found, sorted(payloads))
    for member, payload in payloads.items():
        with open(os.path.join(out, member), "rb") as a, open(payload, "rb") as b:
            if a.read() != b.read():
                return "%s differs from its payload" % member
    return ""


def postings_case(runner, cli, postings, parts, pairs, run_console):
    """The automatic run against --join. False when an output is wrong."""
    inputs, ordered, payloads = make_inputs(runner.work, postings, parts)
    size = sum(os.path.getsize(path) for path in inputs)
    print("\nsplit postings: %d postings of %d parts, shuffled over %d files, %.1f MB of input"
          % (postings, parts, len(inputs), size / 1e6))
    for path in inputs:
        with open(path, "rb") as f:
            f.read()

    def automatic(out):
        return [run_console([cli, "-q", "-o", out] + inputs)]

    def joined(out):
        return [run_console([cli, "-q", "--join", "-o", out] + posting) for posting in ordered]

    # Every part in order in one --join call (one start, one run for all the postings): what looking
    # through the headers and reading byte ranges costs, without the starts of the calls per posting.
    def joined_once(out):
        return [run_console([cli, "-q", "--join", "-o", out] + [path for posting in ordered for path in posting])]

    for name, run in (("automatic", automatic), ("--join", joined), ("--join, one call", joined_once)):
        out = runner.fresh_directory()
        statuses = [status for _, status, _ in run(out)]
        wrong = "exit status %s" % statuses if any(statuses) else wrong_outputs(out, payloads)
        runner.discard_directory(out)
        if wrong:
            print("  %s: WRONG (%s)" % (name, wrong))
            return False

    def timed(run):
        out = runner.fresh_directory()
        seconds = sum(seconds for seconds, _, _ in run(out))
        runner.discard_directory(out)
        return seconds

    times_a, times_j, times_o, ratios, ratios_once = [], [], [], [], []
    for _ in range(pairs):
        times_a.append(timed(automatic))
        times_j.append(timed(joined))
        times_o.append(timed(joined_once))
        ratios.append(times_a[-1] / times_j[-1])
        ratios_once.append(times_a[-1] / times_o[-1])
    print("  automatic, one call: %.3f s; --join, one call per posting in order: %.3f s; --join, every part"
          " in one call: %.3f s (medians)"
          % (statistics.median(times_a), statistics.median(times_j), statistics.median(times_o)))
    print("  automatic / --join: %.2fx (median of %d runs of the three in turn; at most 1.3x wanted)"
          % (statistics.median(ratios), pairs))
    print("  automatic / --join in one call: %.2fx" % statistics.median(ratios_once))
    return True
