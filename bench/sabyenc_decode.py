#!/usr/bin/python3
"""The yEnc peer for the benchmark, python3-sabyenc (a SIMD yEnc decoder).

  sabyenc_decode.py INPUT OUTPUT   reads a yEnc post (=ybegin ... =yend, as one article), decodes it and
                                   writes the decoded bytes: the small script the whole program is timed
                                   against.
  sabyenc_decode.py --memory MIB   decodes MIB MiB of random bytes encoded in lines of 128 characters
                                   with CR LF, in memory, and prints the input bytes per second, beside
                                   bench/micro_bench's BM_YencDecoder on text of the same kind.
"""
import os
import sys
import time

import sabyenc3


def decode_file(source, target):
    with open(source, "rb") as f:
        chunks = iter(lambda: f.read(1 << 20), b"")
        data, _name, _crc_correct = sabyenc3.decode_usenet_chunks(list(chunks))
    with open(target, "wb") as f:
        f.write(data)


def in_memory(mib):
    payload = os.urandom(mib << 20)
    encoded, crc = sabyenc3.encode(payload)
    article = (b"=ybegin line=128 size=%d name=bench.bin\r\n" % len(payload) + encoded +
               b"\r\n=yend size=%d crc32=%08x\r\n" % (len(payload), crc))
    chunks = [article[at:at + (1 << 20)] for at in range(0, len(article), 1 << 20)]
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        data, _name, crc_correct = sabyenc3.decode_usenet_chunks(chunks)
        best = min(best, time.perf_counter() - start)
        assert data == payload and crc_correct
    print("sabyenc3 %s: %.2f GB/s of input (%d bytes in %.4f s, CRC included)" %
          (sabyenc3.simd, len(article) / best / 1e9, len(article), best))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--memory":
        in_memory(int(sys.argv[2]))
    elif len(sys.argv) == 3:
        decode_file(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
