#!/usr/bin/env python3
"""Makes the benchmark's inputs in a work directory: a random payload of N MiB, its GNU uuencode
encoding (standard 61-character lines) and, on request, a mail-wrapped copy of that encoding and its
GNU uuencode -m encoding (a base64 member, 60-character lines); or a batch of many small inputs.

usage: make_inputs.py DIR MIB [--mail] [--base64]
       make_inputs.py DIR --batch COUNT

Writes DIR/payload-MIB.bin and DIR/plain-MIB.uue; with --mail also DIR/mail-MIB.uue: the same member
behind mail headers and prose, with a blank line, a "section N of M" line and another blank line after
every thousand data lines; with --base64 also DIR/base64-MIB.uue. With --batch: COUNT inputs
DIR/batch/in/fNNNNN.uue, each holding one member mNNNNN.bin of 4 KiB of random bytes encoded by GNU
uuencode, and their payloads in DIR/batch/payload/. Files that exist already are kept, so reruns are
quick.
"""
import os
import random
import subprocess
import sys

CHUNK = 1 << 20


def make_payload(path: str, mib: int) -> None:
    generator = random.Random(20260101 + mib)
    with open(path + ".tmp", "wb") as out:
        for _ in range(mib):
            out.write(generator.randbytes(CHUNK))
    os.replace(path + ".tmp", path)


def make_plain(payload: str, path: str, name: str, base64: bool = False) -> None:
    with open(path + ".tmp", "wb") as out:
        subprocess.run(["uuencode"] + (["-m"] if base64 else []) + [payload, name], stdout=out, check=True)
    os.replace(path + ".tmp", path)


def make_mail(plain: str, path: str) -> None:
    with open(plain, "rb") as source:
        lines = source.read().split(b"\n")
    begin = next(i for i, line in enumerate(lines) if line.startswith(b"begin "))
    end = max(i for i, line in enumerate(lines) if line == b"end")
    data = lines[begin + 1 : end]
    parts = (len(data) + 999) // 1000
    out = [
        b"From: archive keeper <keeper@example.org>",
        b"Newsgroups: alt.binaries.test",
        b"Subject: benchmark payload [1/1]",
        b"Date: Mon, 1 Jan 2026 12:00:00 +0000",
        b"",
        b"here is the payload, split into sections of a thousand lines each.",
        b"save everything below the cut and run it through your decoder.",
        b"",
        b"-- cut here --",
        lines[begin],
    ]
    for part in range(parts):
        out.extend(data[part * 1000 : (part + 1) * 1000])
        if part + 1 < parts:
            out.extend([b"", b"section %d of %d of file payload.bin" % (part + 2, parts), b""])
    out.extend(lines[end:end + 1])
    out.extend([b"-- cut here --", b"", b"-- ", b"sent from a very old newsreader", b""])
    with open(path + ".tmp", "wb") as dest:
        dest.write(b"\n".join(out))
    os.replace(path + ".tmp", path)


BATCH_MEMBER_BYTES = 4096


def batch_names(index: int) -> tuple:
    """The input's and the member's file names of batch file `index`."""
    return "f%05d.uue" % index, "m%05d.bin" % index


def make_batch(work: str, count: int) -> None:
    inputs = os.path.join(work, "batch", "in")
    payloads = os.path.join(work, "batch", "payload")
    os.makedirs(inputs, exist_ok=True)
    os.makedirs(payloads, exist_ok=True)
    for index in range(count):
        source, member = batch_names(index)
        target = os.path.join(inputs, source)
        if os.path.exists(target):
            continue
        payload = os.path.join(payloads, member)
        with open(payload, "wb") as out:
            out.write(random.Random(20260201 + index).randbytes(BATCH_MEMBER_BYTES))
        make_plain(payload, target, member)


def main() -> int:
    if sys.argv[2] == "--batch":
        make_batch(sys.argv[1], int(sys.argv[3]))
        return 0
    work, mib = sys.argv[1], int(sys.argv[2])
    mail = "--mail" in sys.argv[3:]
    base64 = "--base64" in sys.argv[3:]
    os.makedirs(work, exist_ok=True)
    payload = os.path.join(work, "payload-%d.bin" % mib)
    plain = os.path.join(work, "plain-%d.uue" % mib)
    if not os.path.exists(payload):
        make_payload(payload, mib)
    if not os.path.exists(plain):
        make_plain(payload, plain, "payload.bin")
    if mail:
        target = os.path.join(work, "mail-%d.uue" % mib)
        if not os.path.exists(target):
            make_mail(plain, target)
    if base64:
        target = os.path.join(work, "base64-%d.uue" % mib)
        if not os.path.exists(target):
            make_plain(payload, target, "payload.bin", base64=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
