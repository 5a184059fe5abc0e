#!/usr/bin/env python3
"""The Python peer of the benchmark: a plain binascii.a2b_uu loop over the lines of the first member.

usage: uudecode.py INPUT OUTPUT
"""
import binascii
import sys


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as lines, open(target, "wb") as out:
        for line in lines:
            if line.startswith(b"begin "):
                break
        for line in lines:
            if line.rstrip(b"\r\n") == b"end":
                break
            out.write(binascii.a2b_uu(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
