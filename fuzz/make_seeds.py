#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/. Run it again after changing a target's
input layout; past findings (files named finding-*) are kept."""
import binascii
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rand = random.Random(20240601)


def uuencode(name, data, eol=b"\n", mode=b"644"):
    out = b"begin " + mode + b" " + name + eol
    for at in range(0, len(data), 45):
        out += binascii.b2a_uu(data[at:at + 45], backtick=True).rstrip(b"\n") + eol
    return out + b"`" + eol + b"end" + eol


def random_bytes(n):
    return bytes(rand.getrandbits(8) for _ in range(n))


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "seed-" + name), "wb") as f:
        f.write(data)


# Line rules: one byte chooses a DecodeLine count (value - 32), the rest is a line.
lines = {
    "cat": b"#" + b"#0V%T",
    "full-line": b"M" + b"M" + bytes(rand.randrange(32, 96) for _ in range(60)),
    "cats-backquotes": b"$" + b"$0V%T<P``",
    "tildes": b"#" + b"~~~~",
    "begin-line": b"!" + b"begin 644 PICTURE.ZIP",
    "dos-path": b"b" + b"C:\\DIR\\FILE.TXT",
    "parent": b"x" + b"../../etc/passwd",
    "two-dots": b"d" + b"archive.tar.gz",
    "slash-ext": b"A" + b"a.b/c",
    "nul": b"A" + b"ab\x00c.t\x00x",
    "long-name": b"A" + b"N" * 300 + b".txt",
    "far-space": b"A" + b"begin 644 " + b"a" * 100 + b" b.c",
    "tab-count": b"\xff" + b"\tABC",
    "high-bytes": b"\x80" + b"\xe9\xe8\xff\x80",
}
for name, data in lines.items():
    write("line_rules", name, data)

# File buffer. Read mode: flags, padding length (2 bytes), padding byte, the script of views (0: lines
# only; else two bits a call: ReadLine, ReadRawLine, Peek and Skip of all, of a part), bytes.
def read_seed(flags, pad_length, pad_byte, data, script=0):
    return bytes([flags, pad_length >> 8, pad_length & 0xFF, pad_byte, script]) + data

write("file_buffer", "crlf", read_seed(0, 0, 0, b"abc\r\ndef\r\n"))
write("file_buffer", "runs", read_seed(0, 0, 0, b"\r\n\r\nabc\r\n\r\n\r\ndef"))
write("file_buffer", "every-line-end", read_seed(4, 0, 0, b"a\rb\nc\n\rd\r\r\ne"))
write("file_buffer", "cr-at-block-end", read_seed(0, 32767, ord("A"), b"\r\nnext\n"))
write("file_buffer", "longer-than-block", read_seed(8, 33000, ord("b"), b"\r\nnext\r\n"))
write("file_buffer", "raw-block-and-ten", read_seed(1, 32768, 0x55, random_bytes(10)))
write("file_buffer", "raw-255", read_seed(1, 0, 0, random_bytes(255)))
write("file_buffer", "uue", read_seed(0, 0, 0, uuencode(b"x.bin", random_bytes(300), b"\r\n")))

# Write mode: flags, repeats - 1, failing write call, then pieces (length byte, bytes).
def write_seed(flags, repeats, fail, pieces):
    body = b"".join(bytes([len(p)]) + p for p in pieces)
    return bytes([flags, repeats - 1, fail]) + body

write("file_buffer", "raw-write-blocks", write_seed(3, 250, 0, [random_bytes(45), random_bytes(128), b""]))
write("file_buffer", "raw-write-fails", write_seed(3, 250, 2, [random_bytes(200)]))
write("file_buffer", "text-write", write_seed(2, 200, 0, [b"ab", b"", random_bytes(255)]))

# Decode run: flags (bit 0 input in the destination, bits 1-3 fault op, 5 = none and a file, 6 = a stream,
# 7 = no file there, bit 4 long names, bits 5-6 existing outputs: 1 rename, 2 replace), fault call,
# answers, padding length (2 bytes) and padding byte, then the input file.
NO_FAULT = 5 << 1
STREAM = 6 << 1
ABSENT = 7 << 1
def run_seed(flags, call, answers, data, pad_length=0, pad_byte=0):
    return bytes([flags, call, answers, pad_length >> 8, pad_length & 0xFF, pad_byte]) + data

mail = (b"From: someone@example.org\nSubject: two files\n\nHere they are.\n\n" +
        uuencode(b"a.txt", random_bytes(1000)) + b"\n-- \nsignature\n" + uuencode(b"b.bin", random_bytes(77)))
write("decode_run", "mail", run_seed(NO_FAULT, 0, 0, mail))
seeded_names = b"".join(uuencode(n, random_bytes(50)) for n in
                        [b"PICTURE.ZIP", b"a", b"link", b"dangle", b"dir", b"dirlink", b"fifo", b"", b".:",
                         b"..", b"../../x", b"/etc/passwd"])
write("decode_run", "existing-names-confirmed", run_seed(NO_FAULT, 0, 0xAA, seeded_names))
write("decode_run", "existing-names-mixed", run_seed(NO_FAULT, 0, 0xE4, seeded_names))
write("decode_run", "replace-own-input", run_seed(NO_FAULT | 1, 0, 0xAA, uuencode(b"in.uue", random_bytes(90))))
write("decode_run", "modes", run_seed(NO_FAULT, 0, 0, uuencode(b"s", b"x", mode=b"4755") +
                                      uuencode(b"t", b"y", mode=b"6777") + uuencode(b"u", b"z", mode=b"99z")))
three = uuencode(b"one.bin", random_bytes(300)) + uuencode(b"two.bin", random_bytes(100)) + \
    uuencode(b"three.bin", random_bytes(500), b"\r\n")
for op, name in enumerate(["open-read", "open-write", "read", "write", "close"]):
    write("decode_run", "fault-" + name, run_seed(op << 1, 2 if op else 1, 0, three))
# A member of more than one output block, so that a block write can fail in its middle.
write("decode_run", "fault-write-mid-member", run_seed(3 << 1, 1, 0, uuencode(b"big.bin", random_bytes(34000))))
skipping = (b"begin 644 a\n" + b"M" + b"A" * 60 + b"\nEND OF PART 1\n" + b"M" + b"B" * 60 +
            b"\nBEGIN AGAIN\nsection 2 of 2\nend \nEnd\nend\n" + b"M" + b"C" * 60 + b"\n")
write("decode_run", "markers", run_seed(NO_FAULT, 0, 0, skipping))
write("decode_run", "nul-bytes", run_seed(NO_FAULT, 0, 0, b"begin 644 n\n" + b"\x00" * 5000 + b"\nend\n"))

# Base64 members and streams, with a generator of their own so that the seeds above stay as they are.
rand64 = random.Random(20251222)


def random_bytes64(n):
    return bytes(rand64.getrandbits(8) for _ in range(n))


def base64_member(name, data, eol=b"\n", mode=b"644", end=True):
    out = b"begin-base64 " + mode + b" " + name + eol
    for at in range(0, len(data), 45):
        out += binascii.b2a_base64(data[at:at + 45], newline=False) + eol
    return out + (b"====" + eol if end else b"")


# Line rules: base64 lines (the count byte is for the UU rules).
for name, line in {
    "base64-line": binascii.b2a_base64(random_bytes64(45), newline=False),
    "base64-padded": b"Zm9vYg==",
    "base64-pad-inside": b"Zg==Zm9v",
    "base64-blanks": b" \tZm9vYmFy \t",
    "base64-end": b"====",
    "base64-stranger": b"Zm9v!YmFy",
    "base64-long": binascii.b2a_base64(random_bytes64(200), newline=False),
}.items():
    write("line_rules", name, b"!" + line)

# File buffer, read as a stream (flag 32) in reads of at most 32768, 1, 7 or 4099 bytes (flags 0-3 << 6).
write("file_buffer", "stream-crlf", read_seed(32 | 1 << 6, 0, 0, b"abc\r\ndef\r\n"))
write("file_buffer", "stream-cr-at-block-end", read_seed(32 | 2 << 6, 32767, ord("A"), b"\r\nnext\n"))
write("file_buffer", "stream-longer-than-block", read_seed(32 | 3 << 6, 33000, ord("b"), b"\r\nnext\r\n"))
write("file_buffer", "stream-raw", read_seed(33 | 3 << 6, 32768, 0x55, random_bytes64(10)))
write("file_buffer", "stream-uue", read_seed(32, 0, 0, uuencode(b"x.bin", random_bytes64(3000), b"\r\n")))

# Decode run: base64 members among UU ones, cut short, with markers and lines outside the alphabet.
write("decode_run", "base64-mail", run_seed(NO_FAULT, 0, 0,
      b"From: someone@example.org\nSubject: mixed\n\n" + base64_member(b"a.bin", random_bytes64(700)) +
      b"\n-- \n" + uuencode(b"b.bin", random_bytes64(90)) + base64_member(b"c.txt", random_bytes64(46), b"\r\n")))
write("decode_run", "base64-cut-short", run_seed(NO_FAULT, 0, 0,
      base64_member(b"cut.bin", random_bytes64(400), end=False) + base64_member(b"PICTURE.ZIP", b"x")))
write("decode_run", "base64-lines", run_seed(NO_FAULT, 0, 0,
      b"begin-base64 644 lines\nENDx\nZm9v\n  Zm9v\t\nend\nsection 2\nZg==Zm9v\nZm9v!\nBEGIN\n====\nZm9v\n" +
      b"begin 644 u\n====\nbegin-base64 600 w\nZm9v\nbegin 644 v\n#0V%T\nend\n"))
# Names that must not make dot files or carry control characters, and the options of the decode run.
for name, data in {"dot-file": b"A" + b".bash_login", "escape-ext": b"A" + b"esc.\x1b[31mred",
                   "utf8-name": b"A" + "gr\u00fc\u00dfe.txt".encode()}.items():
    write("line_rules", name, data)
LONG_NAMES = 0x10
RENAME = 1 << 5
REPLACE = 2 << 5
long_seeded = b"".join(uuencode(n, random_bytes(50)) for n in
                       [b"PICTURE.ZIP", b"a.uud", b"link.uud", b"dangle.uud", b"dir.uud", b"dirlink.uud",
                        b"fifo.uud", b"_.uud", b"", b"..", b".bash_login", b"esc.\x1b[31mred"])
write("decode_run", "long-names", run_seed(NO_FAULT | LONG_NAMES, 0, 0xE4, long_seeded))
write("decode_run", "rename", run_seed(NO_FAULT | RENAME, 0, 0, seeded_names + seeded_names))
write("decode_run", "rename-long", run_seed(NO_FAULT | RENAME | LONG_NAMES, 0, 0, long_seeded + long_seeded))
write("decode_run", "replace", run_seed(NO_FAULT | REPLACE, 0, 0, seeded_names))
write("decode_run", "replace-long", run_seed(NO_FAULT | REPLACE | LONG_NAMES, 0, 0, long_seeded))
write("decode_run", "replace-open-write-fails", run_seed((1 << 1) | REPLACE, 1, 0, seeded_names))

# yEnc: byte 0 the decoder's start state (value mod 5; bit 7 cuts the text into blocks), bytes 1 and 2
# where the cuts go, then the text. XX: one byte chooses a DecodeXxLine count (value - 32), then a line.
yrand = random.Random(20261225)


def yenc_data(data, line=128, eol=b"\r\n", stuff=True):
    out, cur = b"", b""
    for i, b in enumerate(data):
        c = (b + 42) & 0xFF
        if c in (0, 10, 13, ord("=")) or (c == ord(".") and not cur) or (c in (9, 32) and (
                not cur or len(cur) + 1 >= line or i + 1 == len(data))):
            cur += b"=" + bytes([(c + 64) & 0xFF])
        else:
            cur += bytes([c])
        if len(cur) >= line or i + 1 == len(data):
            out += (b"." if stuff and cur.startswith(b".") else b"") + cur + eol
            cur = b""
    return out


def yenc_post(name, data, line=128, eol=b"\r\n"):
    return (b"=ybegin line=%d size=%d name=%s" % (line, len(data), name) + eol + yenc_data(data, line, eol) +
            b"=yend size=%d crc32=%08x" % (len(data), binascii.crc32(data)) + eol)


def yrandom(n):
    return bytes(yrand.getrandbits(8) for _ in range(n))


NO_CUTS = 0
CUTS = 0x80
critical = bytes((c - 42) & 0xFF for c in b"\x00\n\r=.\t ") * 20
write("yenc", "post", bytes([NO_CUTS, 0, 0]) + yenc_post(b"a file.bin", yrandom(1500)))
write("yenc", "post-lf-cut", bytes([CUTS, 31, 63]) + yenc_post(b"b.bin", yrandom(700) + critical, 61, b"\n"))
file = yrandom(900)
write("yenc", "part", bytes([CUTS, 5, 15]) +
      b"=ybegin part=2 total=3 line=64 size=900 name=p.bin\r\n=ypart begin=301 end=600\r\n" +
      yenc_data(file[300:600], 64) + b"=yend size=300 part=2 pcrc32=%08x crc32=%08x\r\n" % (
          binascii.crc32(file[300:600]), binascii.crc32(file)))
write("yenc", "line-starts", bytes([CUTS | 2, 1, 0]) + b"==\r\n=\n..=y\r\n.\r\n=y\n=@==}\r\n\r\n...=\r\n=ypart x")
write("yenc", "escape-state", bytes([1, 0, 0]) + b"@*\n=" + yenc_data(critical, 16, b"\n", False))
write("yenc", "numbers", bytes([3, 0, 0]) +
      b"size=-5 part=99999999999999999999 begin=10 end=9 crc32=0000000abc pcrc32=xyz name=a b \r\n")
write("xx", "full-line", b"M" + b"h" + bytes(yrand.choice(b"+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
                                            for _ in range(60)))
write("xx", "cat", b"#" + b"1Eq3o")
write("xx", "short-capitals", b"#" + b"1EQ3O")
write("xx", "uu-full-line", b"M" + b"M" + bytes(yrand.choice(b"+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                                for _ in range(60)))
write("xx", "closing", b"\x20" + b"+")
write("xx", "prose", b"\xff" + b"Here is the file, in XX:")

# Decode run, base64 members as GNU uudecode reads them: one line (base64 -w0), lines whose length is no
# multiple of four (-w57), CR LF lines of 76 (-w76), padding inside a line, lines outside the alphabet;
# the same as a stream and as the input's end. Inputs padded across a 32 KiB block. Inputs that are not
# there or are a directory.
brand = random.Random(20261226)


def b64(data, width, eol=b"\n"):
    text = binascii.b2a_base64(data, newline=False)
    return b"".join(text[at:at + width] + eol for at in range(0, len(text), width)) if width else text + eol


payload = bytes(brand.getrandbits(8) for _ in range(1200))
members = {
    "w0": b"begin-base64 644 w0.bin\n" + b64(payload, 0) + b"====\n",
    "w57": b"begin-base64 644 w57.bin\n" + b64(payload, 57) + b"====\n",
    "w76-crlf": b"begin-base64 644 w76.bin\r\n" + b64(payload, 76, b"\r\n") + b"====\r\n",
    "pad-inside": b"begin-base64 644 pad.bin\nYQ==Yg==\nZm9v\nYmFy!\n-- cut --\nZg=\n====\n",
}
for name, data in members.items():
    write("decode_run", "base64-" + name, run_seed(NO_FAULT, 0, 0, data))
    write("decode_run", "stream-base64-" + name, run_seed(STREAM, len(name), 0, data))
write("decode_run", "stream-uu", run_seed(STREAM, 2, 0, mail))
write("decode_run", "padded-across-block", run_seed(NO_FAULT, 0, 0, members["w0"] + mail, 32700, ord("\n")))
write("decode_run", "padded-long-line", run_seed(NO_FAULT, 0, 0, b"\n" + members["w76-crlf"], 40000, ord("M")))
write("decode_run", "absent", run_seed(ABSENT, 0, 0, mail))
write("decode_run", "directory", run_seed(ABSENT, 1, 0, mail))
write("decode_run", "dash-names", run_seed(NO_FAULT | LONG_NAMES, 0, 0,
      uuencode(b"-rf", b"x") + uuencode(b"--help.txt", b"y") + uuencode(b"a/-n", b"z")))

# File buffer, read through both views: raw lines with every kind of line end, a CR LF split by a
# block's end, a line longer than a block, Peek and Skip across blocks.
RAW_LINES = 0b01010101
MIXED = 0b11100100
write("file_buffer", "views-raw-lines", read_seed(0, 0, 0, b"a\r\nb\n\nc\rd\n\re", RAW_LINES))
write("file_buffer", "views-crlf-split", read_seed(0, 32767, ord("x"), b"\r\ny\r\n", RAW_LINES))
write("file_buffer", "views-long-line", read_seed(0, 33000, ord("z"), b"\r\nnext\n", MIXED))
write("file_buffer", "views-stream", read_seed(32 | 2 << 6, 32767, ord("x"), b"\r\n" * 20, MIXED))

# The base64 stream, MIME headers and quoted-printable, and whole messages and mailboxes (made with
# Python's email package), with a generator of their own so that the seeds above stay as they are.
import base64
import email.policy
from email.message import EmailMessage

randmime = random.Random(20251225)


def mime_bytes(n):
    return bytes(randmime.getrandbits(8) for _ in range(n))


def wrapped(data, width, eol=b"\n"):
    text = base64.b64encode(data)
    return b"".join(text[at:at + width] + eol for at in range(0, len(text), width))


# Base64 stream: flags (bit 0 member, bit 1 stops, bit 2 into the alphabet, bits 3-5 longest piece as a
# power of four, bits 6-7 piece seed), then the text.
MEMBER, STOPS, MAPPED = 1, 2, 4
for name, flags, text in [
    ("member-60", MEMBER | 5 << 3, wrapped(mime_bytes(900), 60)),
    ("mime-76-crlf", STOPS | 4 << 3, wrapped(mime_bytes(2000), 76, b"\r\n") + b"--boundary--\r\n"),
    ("w57", MEMBER | 3 << 3 | 1 << 6, wrapped(mime_bytes(300), 57)),
    ("padding", MEMBER | 1 << 3, b"YQ==Yg==\nYWJ=jZGVm\n=\nYQ===\nYQ=\n=Yg\nZm9v\n-- cut --\nZm9v!\n"),
    ("long-line", MEMBER | 7 << 3, base64.b64encode(mime_bytes(7000)) + b"!" + base64.b64encode(mime_bytes(300)) +
     b"\nZm9v\n"),
    ("mapped", MAPPED | STOPS | 2 << 3, mime_bytes(600)),
    ("mailbox-stops", STOPS | 6 << 3, wrapped(mime_bytes(400), 72) + b"\nFrom someone\n" + wrapped(mime_bytes(50), 4)),
]:
    write("base64_stream", name, bytes([flags]) + text)

# MIME headers: two bytes where to cut the data, then lines.
for name, text in {
    "content-type": b"Content-Type: multipart/mixed;\n\tboundary=\"=_b (x)\"; charset=utf-8\nMIME-Version: 1.0\n",
    "names": b"Content-Disposition: attachment;\n filename*0*=UTF-8''%E2%82%AC-;\n filename*1=\"two\";\n"
             b" filename*2*=%2Dthree\nContent-Type: application/octet-stream; name=\"=?UTF-8?B?4oKsLnR4dA==?=\"\n",
    "encoded-words": b"Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= =?UTF-8?B?4oI=?= =?UTF-8?B?rA==?= =?x?q?a b?= =?x?Z?",
    "quoted-printable": b"caf=C3=A9 =3D 100%\ttab=\r\nsoft  \nbad =ZZ =4\n=\n \t\n",
    "escapes": b"Content-Disposition: attachment; filename=\"a \\\"b\\\" \\\\c\" (comment (nested)) ; x",
}.items():
    write("mime_header", name, b"\x00\x17" + text)

# Messages and mailboxes: flags (bit 0 mailbox, bits 1-2 block size), then the input.
inner = EmailMessage()
inner["Subject"] = "inner"
inner.set_content("forwarded\n")
inner.add_attachment(mime_bytes(200), maintype="application", subtype="octet-stream", filename="inner.bin")
outer = EmailMessage()
outer["Subject"] = "Gr\u00fc\u00dfe"
outer.set_content("text " * 30 + "\n", cte="quoted-printable")
outer.add_alternative("<p>html</p>\n", subtype="html")
outer.add_attachment(mime_bytes(300), maintype="image", subtype="png", disposition="inline")
outer.add_attachment(mime_bytes(500), maintype="application", subtype="pdf", filename="\u20ac report.pdf")
outer.add_attachment(inner)
outer.add_attachment("notes\n", filename="notes.txt")
nested_message = outer.as_bytes(policy=email.policy.default)
write("mime_parser", "nested", bytes([0]) + nested_message)
write("mime_parser", "nested-crlf", bytes([2]) + outer.as_bytes(policy=email.policy.SMTP))
write("mime_parser", "truncated", bytes([4]) + nested_message[:len(nested_message) * 2 // 3])
mutated = (b"MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n--m\n\nfirst\n--mX\n\n"
           b"--m\nContent-Type: multipart/alternative; boundary=inner\n\n--inner\nContent-Type: text/plain\n"
           b"no blank line\n--inner\nContent-Type: application/octet-stream; name=open.bin\n"
           b"Content-Transfer-Encoding: base64\n\nYWJj\n--m  \nContent-Transfer-Encoding: quoted-printable\n\n"
           b"a=\nb=41\n--m-\ntrailing\n")
write("mime_parser", "mutated", bytes([6]) + mutated)
digest = (b"Content-Type: multipart/digest; boundary=d\n\n--d\n\nSubject: one\n\nitem\n"
          b"--d\nContent-Type: message/rfc822\n\nContent-Type: multipart/mixed; boundary=x\n\n--x\n"
          b"Content-Type: application/zip; name=z.zip\nContent-Transfer-Encoding: base64\n\nUEsFBg==\n--x--\n--d--\n")
write("mime_parser", "digest", bytes([0]) + digest)
deep = b"MIME-Version: 1.0\n" + b"".join(b"Content-Type: multipart/mixed; boundary=%d\n\n--%d\n" % (i, i)
                                       for i in range(40)) + b"Content-Type: image/png\n\nx\n"
write("mime_parser", "deep", bytes([2]) + deep)
mailbox = b""
for number in range(4):
    message = EmailMessage()
    message["Subject"] = f"m{number}"
    message.set_content(f"body {number}\nFrom inside\n")
    message.add_attachment(mime_bytes(80), maintype="application", subtype="octet-stream", filename=f"m{number}.bin")
    raw = message.as_bytes(policy=email.policy.default).replace(b"\nFrom ", b"\n>From ")
    mailbox += b"From sender Mon Jan  1 00:00:00 2024\n" + raw + b"\n"
write("mime_parser", "mailbox", bytes([1]) + mailbox + b"From last\nSubject: no MIME\n\n>>From quoted\n")
write("mime_parser", "names", bytes([4]) + b"Content-Type: multipart/mixed; boundary=n\n\n" + b"".join(
    b"--n\nContent-Disposition: " + d + b"\nContent-Transfer-Encoding: base64\n\nYWJj\n" for d in [
        b"attachment; filename*=UTF-8''%E2%82%AC%20a.txt", b"attachment; filename=\"../../etc/passwd\"",
        b"attachment; filename*=UTF-8''ctl%01%1B%00.txt", b"attachment; filename=\"=?UTF-8?Q?two_?= =?UTF-8?Q?w?=\"",
        b"attachment", b"inline; filename=" + b"n" * 10000]) + b"--n--\n")

# UU member reader: step, output block, bytes short of full, pass-over flag; then the input, each 0x01
# a standard line. A random generator of its own, so that the seeds above stay as they are.
uu_rand = random.Random(20261225)


def standard_line(eol):
    return b"M" + bytes(uu_rand.randrange(32, 97) for _ in range(60)) + eol


def odd_line():
    line = bytearray(standard_line(b""))
    kind = uu_rand.randrange(6)
    if kind == 0:
        line[uu_rand.randrange(1, 61)] = uu_rand.choice(b"az\x7f\x80\t")
    elif kind == 1:
        line[0] = uu_rand.choice(b"LN` ")
    elif kind == 2:
        del line[uu_rand.randrange(61):]
    elif kind == 3:
        line += b"M" * uu_rand.randrange(1, 200)
    elif kind == 4:
        return bytes(line) + uu_rand.choice([b"\n\n", b"\r\r\n", b"\r", b"\r\n\r\n"])
    else:
        return uu_rand.choice([b"end\n", b"END\n", b"BEGIN\n", b"begin 644 x\n"])
    return bytes(line) + b"\n"


member = b"begin 644 a\n" + b"\x01" * 600 + b"`\nend\n"
write("uu_member_reader", "runs", bytes([0, 0, 0, 0]) + member)
write("uu_member_reader", "progress-steps", bytes([2, 0, 0, 0]) + member)
write("uu_member_reader", "output-nearly-full", bytes([0, 1, 100, 0]) + member)
crlf = b"x" * 37 + b"\n" + b"".join(standard_line(b"\r\n") for _ in range(560))
write("uu_member_reader", "crlf-across-block-end", bytes([0, 0, 0, 0]) + crlf)
mixed = b"".join(b"\x01" * uu_rand.randrange(1, 40) + odd_line() for _ in range(60))
write("uu_member_reader", "odd-lines", bytes([5, 2, 7, 0]) + mixed)
skipped = b"begin 644 a\n" + b"\x01" * 100 + b"END\n" + b"\x01" * 300 + b"BEGIN\n" + b"\x01" * 100 + b"end\n"
write("uu_member_reader", "skipped-block", bytes([3, 0, 0, 1]) + skipped + b"begin 644 b\n" + b"\x01" * 50)

# Base64 stream: runs of whole lines of data (member and MIME widths) with the lines that must leave
# them to the rules between: a line of data that begins like a stop ("begin..."), padding, a bad
# character, a blank, a line of another length, CR LF and a lone CR.
b64_rand = random.Random(20261226)


def b64_line(width, eol):
    return binascii.b2a_base64(bytes(b64_rand.getrandbits(8) for _ in range(width // 4 * 3)), newline=False) + eol


runs = b""
for n in range(400):
    kind = b64_rand.randrange(12)
    if kind == 0:
        runs += b"begin" + b64_line(60, b"\n")[5:]
    elif kind == 1:
        runs += b64_line(60, b"")[:-4] + b"Zg==\n"
    elif kind == 2:
        runs += b64_line(60, b"")[:30] + b"!" + b64_line(60, b"\n")[31:]
    elif kind == 3:
        runs += b64_rand.choice([b"\n", b" \n", b"\r", b"\r\n\r\n"])
    elif kind == 4:
        runs += b64_line(b64_rand.choice([32, 36, 44, 248, 252, 256]), b"\n")
    else:
        runs += b64_line(60, b64_rand.choice([b"\n", b"\r\n"]))
write("base64_stream", "line-runs-member", bytes([1 | 2 | 6 << 3]) + runs)
write("base64_stream", "line-runs-mime", bytes([0 | 2 | 5 << 3 | 1 << 6]) + runs.replace(b"\n", b"\r\n"))

# Decode run over mail and news: a message with parts of every transfer encoding and a nested message, a
# mailbox (in a stream too), a message cut short, a mutated boundary, nesting past the limit, hostile names
# in every place a name comes from; yEnc posts (whole, in parts, a failed check) and XX members.
XX_ALPHABET = b"+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def xxencode(name, data, eol=b"\n"):
    out = b"begin 644 " + name + eol
    for at in range(0, len(data), 45):
        chunk = data[at:at + 45]
        padded = chunk + b"\0\0"
        line = bytes([XX_ALPHABET[len(chunk)]])
        for group in range(0, len(chunk), 3):
            value = int.from_bytes(padded[group:group + 3], "big")
            line += bytes(XX_ALPHABET[value >> shift & 63] for shift in (18, 12, 6, 0))
        out += line + eol
    return out + b"+" + eol + b"end" + eol


def yenc_part(name, data, number, total, start, end):
    body = data[start:end]
    return (b"=ybegin part=%d total=%d line=128 size=%d name=%s\r\n=ypart begin=%d end=%d\r\n" % (
        number, total, len(data), name, start + 1, end) + yenc_data(body) +
        b"=yend size=%d part=%d pcrc32=%08x crc32=%08x\r\n" % (len(body), number, binascii.crc32(body),
                                                             binascii.crc32(data)))


write("decode_run", "mime-nested", run_seed(NO_FAULT, 0, 0, nested_message))
write("decode_run", "mime-crlf-long-names", run_seed(NO_FAULT | LONG_NAMES, 0, 0, outer.as_bytes(policy=email.policy.SMTP)))
write("decode_run", "mime-mailbox", run_seed(NO_FAULT, 0, 0, mailbox))
write("decode_run", "stream-mime-mailbox", run_seed(STREAM, 1, 0, mailbox))
write("decode_run", "mime-truncated", run_seed(NO_FAULT, 0, 0, nested_message[:len(nested_message) * 2 // 3]))
write("decode_run", "mime-mutated", run_seed(NO_FAULT, 0, 0, mutated))
write("decode_run", "mime-digest", run_seed(NO_FAULT, 0, 0, digest))
write("decode_run", "mime-deep", run_seed(NO_FAULT, 0, 0, deep))
write("decode_run", "mime-fault-write", run_seed(3 << 1, 1, 0, nested_message))
hostile = (b"MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=h\n\n" + b"".join(
    b"--h\n" + h + b"\nContent-Transfer-Encoding: base64\n\nYWJj\n" for h in [
        b"Content-Disposition: attachment; filename=\"../../outside/target\"",
        b"Content-Disposition: attachment; filename*=UTF-8''%2E%2E%2Fdest%2FPICTURE.ZIP",
        b"Content-Disposition: attachment; filename*0*=UTF-8''%2D;\n filename*1=rf",
        b"Content-Type: application/octet-stream; name=\"/sandbox/dest/a.uud\"",
        b"Content-Disposition: attachment; filename=\"=?UTF-8?B?Li4vZGlyLnV1ZC9rZWVw?=\"",
        b"Content-Disposition: attachment; filename=\"=?ISO-8859-1?Q?fifo=2Euud?=\"",
        b"Content-Type: image/png", b"Content-Disposition: attachment"]) + b"--h--\n")
write("decode_run", "mime-hostile-names", run_seed(NO_FAULT, 0, 0xE4, hostile))
write("decode_run", "mime-hostile-names-replace", run_seed(NO_FAULT | REPLACE | LONG_NAMES, 0, 0, hostile))
ydata = yrandom(3000)
posts = (yenc_post(b"../outside/target", ydata[:500]) + yenc_part(b"p.bin", ydata, 1, 3, 0, 1000) +
         b"between the parts\r\n" + yenc_part(b"p.bin", ydata, 2, 3, 1000, 2000) +
         yenc_part(b"p.bin", ydata, 3, 3, 2000, 3000) + yenc_post(b"link.uud", ydata[:40], 61, b"\n"))
write("decode_run", "yenc-posts", run_seed(NO_FAULT, 0, 0, posts))
write("decode_run", "stream-yenc-posts", run_seed(STREAM, 2, 0, posts))
damaged = yenc_post(b"crc.bin", ydata[:300]).replace(b"=yend size=300 crc32=", b"=yend size=301 crc32=0")
write("decode_run", "yenc-damaged", run_seed(NO_FAULT, 0, 0, damaged + yenc_part(b"q.bin", ydata, 2, 2, 1000, 2000)))
write("decode_run", "xx-members", run_seed(NO_FAULT, 0, 0, xxencode(b"x.bin", yrandom(500)) +
                                           xxencode(b"../../x", yrandom(46), b"\r\n") + uuencode(b"u.bin", yrandom(90))))

# Split postings: byte 0 the number of inputs less one (bit 2: incomplete), a 16-bit length for each but the
# last, then the inputs.
def postings_seed(inputs, incomplete=False):
    head = bytes([(len(inputs) - 1) | (4 if incomplete else 0)])
    for data in inputs[:-1]:
        head += len(data).to_bytes(2, "big")
    return head + b"".join(inputs)


def article(subject, body, extra=b""):
    return b"From: p@example.org\nSubject: " + subject + b"\n" + extra + b"\n" + body


member = uuencode(b"split.bin", random_bytes(900))
lines = member.splitlines(keepends=True)
thirds = [b"".join(lines[:7]), b"".join(lines[7:14]), b"".join(lines[14:])]
write("postings", "three-articles", postings_seed(
    [article(b"split.bin (2/3)", thirds[1]), article(b"Re: split.bin (1/3)", thirds[0]),
     article(b"split.bin (3/3)", thirds[2])]))
box = b"".join(b"From p Mon Jan  1 00:00:00 2024\n" + m + b"\n" for m in [
    article(b"split.bin [3/3]", thirds[2]), article(b"chat", b"hello\n"), article(b"split.bin [1/3]", thirds[0])])
write("postings", "mailbox-and-gap", postings_seed([box, article(b"split.bin [1/3]", thirds[0] + b"x\n")]))
yfile = random_bytes(300)
yparts = [b"=ybegin part=%d total=3 line=128 size=300 name=y.bin\r\n=ypart begin=%d end=%d\r\n" %
          (n + 1, n * 100 + 1, n * 100 + 100) + yenc_data(yfile[n * 100:n * 100 + 100]) +
          b"=yend size=100 part=%d pcrc32=%08x\r\n" % (n + 1, binascii.crc32(yfile[n * 100:n * 100 + 100]))
          for n in range(3)]
write("postings", "yenc-copies", postings_seed([yparts[2], yparts[0], yparts[2].replace(b"=yend", b"x\r\n=yend")],
                                               incomplete=True))
write("postings", "partial", postings_seed([article(
    b"m (part %d of 2)" % n, b"inner %d\n" % n,
    b"MIME-Version: 1.0\nContent-Type: message/partial; id=\"q@x\"; number=%d%s\n" % (n, b"; total=2" if n == 2 else b""))
    for n in (2, 1)]))
