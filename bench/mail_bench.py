#!/usr/bin/python3
"""The mail and news cases of the benchmark, beside the UU ones of bench.py (which drives them):

- a message holding one base64 attachment of N MiB (made by Python's email package, 76-character
  lines), quenbrix-cli against ripmime and munpack (mpack);
- a yEnc post of N MiB (encoded by python3-sabyenc: lines of 128 characters, CR LF), quenbrix-cli
  against uudeview and sabyenc_decode.py (python3-sabyenc reading the file, decoding it and writing
  the result).

Every tool writes payload.bin into a new directory; each output is compared with the payload before
anything is timed, and the peak resident memory taken from /usr/bin/time -v, as in bench.py. Run with
/usr/bin/python3, whose python3-sabyenc makes the yEnc input.
"""
import os
import random
import shutil
import sys
import zlib
from email.message import EmailMessage
from email.policy import default as default_policy

HERE = os.path.dirname(os.path.abspath(__file__))
CHUNK = 1 << 20


def payload_bytes(mib, seed):
    generator = random.Random(seed + mib)
    return b"".join(generator.randbytes(CHUNK) for _ in range(mib))


def make_attachment(work, mib):
    """DIR/attachment-MIB.eml and its payload DIR/attachment-payload-MIB.bin; kept when there."""
    src = os.path.join(work, "attachment-%d.eml" % mib)
    payload = os.path.join(work, "attachment-payload-%d.bin" % mib)
    if not (os.path.exists(src) and os.path.exists(payload)):
        data = payload_bytes(mib, 20260301)
        message = EmailMessage()
        message["From"] = "archive keeper <keeper@example.org>"
        message["To"] = "reader@example.org"
        message["Subject"] = "the payload"
        message.set_content("Here is the payload.\n")
        message.add_attachment(data, maintype="application", subtype="octet-stream", filename="payload.bin")
        for path, content in ((payload, data), (src, message.as_bytes(policy=default_policy))):
            with open(path + ".tmp", "wb") as out:
                out.write(content)
            os.replace(path + ".tmp", path)
    return src, payload


def make_yenc(work, mib):
    """DIR/yenc-MIB.ync and its payload DIR/yenc-payload-MIB.bin; kept when there."""
    import sabyenc3

    src = os.path.join(work, "yenc-%d.ync" % mib)
    payload = os.path.join(work, "yenc-payload-%d.bin" % mib)
    if not (os.path.exists(src) and os.path.exists(payload)):
        data = payload_bytes(mib, 20260401)
        encoded, crc = sabyenc3.encode(data)
        with open(payload + ".tmp", "wb") as out:
            out.write(data)
        os.replace(payload + ".tmp", payload)
        with open(src + ".tmp", "wb") as out:
            out.write(b"=ybegin line=128 size=%d name=payload.bin\r\n" % len(data))
            out.write(encoded)
            out.write(b"\r\n=yend size=%d crc32=%08x\r\n" % (len(data), crc & 0xFFFFFFFF))
        os.replace(src + ".tmp", src)
        assert crc & 0xFFFFFFFF == zlib.crc32(data)
    return src, payload


def attachment_tools(tool, cli):
    return [
        tool("quenbrix-cli", lambda src, out, payload=None: [cli, "-o", os.path.dirname(out), src]),
        tool("ripmime", lambda src, out, payload=None: ["ripmime", "-i", src, "-d", os.path.dirname(out)]),
        tool("munpack", lambda src, out, payload=None: ["munpack", "-q", "-C", os.path.dirname(out), os.path.abspath(src)]),
    ]


def yenc_tools(tool, cli):
    return [
        tool("quenbrix-cli", lambda src, out, payload=None: [cli, "-o", os.path.dirname(out), src]),
        tool("uudeview", lambda src, out, payload=None: ["uudeview", "-i", "-q", "-p", os.path.dirname(out) + "/", src]),
        tool("sabyenc script", lambda src, out, payload=None: ["/usr/bin/python3", os.path.join(HERE, "sabyenc_decode.py"),
                                                 src, out]),
    ]


def run_cases(bench, runner, cli, work, attachment_mib, yenc_mib, pairs, targets=None):
    """Runs the cases asked for with bench.py's runner, the single-file floor among the tools; False when
    quenbrix-cli's output was wrong. With `targets` (bench.py's summary), each case's fraction of the
    floor's speed goes into it."""
    ok = True
    cases = []
    if attachment_mib:
        src, payload = make_attachment(work, attachment_mib)
        cases.append(("one message, a %d MiB base64 attachment" % attachment_mib, src, payload,
                      attachment_tools(bench.Tool, cli) + [bench.floor_tool(work)]))
    if yenc_mib:
        src, payload = make_yenc(work, yenc_mib)
        cases.append(("yEnc post, %d MiB payload" % yenc_mib, src, payload,
                      yenc_tools(bench.Tool, cli) + [bench.floor_tool(work)]))
    for label, src, payload, tools in cases:
        # A peer that is not installed (the smoke run installs nothing) is left out, and said so.
        missing = [t.name for t in tools[1:] if shutil.which(t.command(src, src, payload)[0]) is None]
        tools = [t for t in tools if t.name not in missing]
        if missing:
            print("\n%s: %s not installed, left out" % (label, ", ".join(missing)))
        size, results = bench.bench_input(runner, tools, src, payload, pairs)
        bench.report(label, size, results)
        if targets is not None:
            targets.note_rss(results)
            targets.add_ratio(label + ", fraction of the single-file floor's speed", results, bench.FLOOR,
                              "at least 0.7")
        ok &= results["quenbrix-cli"]["correct"]
    return ok


if __name__ == "__main__":
    sys.exit(__doc__)
