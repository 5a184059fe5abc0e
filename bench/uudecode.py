#!/usr/bin/env python3
"""The Python peer of the benchmark: a plain binascii loop over the lines of the first member,
a2b_uu for a UU member and a2b_base64 for a base64 one (begin-base64 ... ====).

usage: uudecode.py INPUT OUTPUT
"""
import binascii
import sys


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as lines, open(target, "wb") as out:
        base64 = False
        for line in lines:
            if line.startswith(b"begin "):
                break
            if line.startswith(b"begin-base64 "):
                base64 = True
                break
        end, decode = (b"====", binascii.a2b_base64) if base64 else (b"end", binascii.a2b_uu)
        for line in lines:
            if line.rstrip(b"\r\n") == end:
                break
            out.write(decode(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
