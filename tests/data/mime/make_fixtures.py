#!/usr/bin/python3
"""Writes the MIME fixtures of tests/engine/mime_parser_test.cpp and tests/engine/mail_decode_test.cpp:
messages and mailboxes made with Python's email package (and, for the forms and faults it never writes, by
hand), each with a manifest FIXTURE.expected of what the parts must decode to, and for those whose text holds
members of its own, FIXTURE.members: each such member's name and bytes, one "member HEXNAME HEXDATA" a line,
in the order they come. Run it from anywhere; it rewrites every fixture in this directory.

Manifest lines, in the order the parts end:
    written HEXNAME HEXDATA   a part that becomes a file: its name and its decoded bytes
    searched HEXDATA          a part that is not written but searched: its decoded text
    cut NUMBER                that part's data ended before its boundary
    deep                      parts nested too deeply were read as text (once per input)
The expected bytes come from what was put into the message; Python's own parser (policy.default) is held to
agree with them, so the manifest is what two independent readers make of the same input."""
import base64
import binascii
import email
import email.policy
import os
import random
import zlib
from email.message import EmailMessage

import sabyenc3

HERE = os.path.dirname(os.path.abspath(__file__))
rand = random.Random(20240615)
CTE_NAME = {"base64", "quoted-printable", "7bit", "8bit", "binary"}


def payload(size):
    return rand.randbytes(size)


def fix_boundaries(message, prefix="=_b"):
    for number, part in enumerate(message.walk()):
        if part.is_multipart() and part.get_content_maintype() == "multipart":
            part.set_boundary(f"{prefix}{number}")


class Manifest:
    def __init__(self):
        self.lines = []
        self.named = 0

    def written(self, name, data):
        if isinstance(name, str):
            name = name.encode("utf-8", "surrogateescape")
        self.lines.append(f"written {name.hex()} {data.hex()}")

    def searched(self, data):
        self.lines.append(f"searched {data.hex()}")

    def cut(self, number):
        self.lines.append(f"cut {number}")

    def deep(self):
        self.lines.append("deep")

    def text(self):
        return "".join(line + "\n" for line in self.lines)


EXTENSIONS = {"image/png": ".png", "application/octet-stream": ".bin", "application/pdf": ".pdf",
              "message/rfc822": ".eml", "image/jpeg": ".jpg", "text/plain": ".txt"}


def expect_parsed(raw, manifest, names=None):
    """The manifest Python's parser gives for `raw` by the rules of which parts are written: a name, an
    attachment or a type that is not text makes a file. `names` replaces the names of parts by number."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    number = 0
    for part in message.walk():
        if part.is_multipart():
            continue
        number += 1
        ctype = part.get_content_type()
        name = part.get_filename() or None
        if names and number in names:
            name = names[number]
        cte = part.get("Content-Transfer-Encoding", "").strip().lower()
        if cte in ("x-uuencode", "uuencode", "x-uue"):
            manifest.searched(part.get_payload(decode=False).encode("utf-8", "surrogateescape")
                              if isinstance(part.get_payload(), str) else b"")
            continue
        data = part.get_payload(decode=True)
        if name:
            manifest.written(name, data)
        elif part.get_content_disposition() == "attachment" or part.get_content_maintype() != "text":
            manifest.named += 1
            manifest.written(f"part-{manifest.named}{EXTENSIONS.get(ctype, '.bin')}", data)
        else:
            manifest.searched(data)


def write(name, raw, manifest, members=None):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(raw)
    with open(os.path.join(HERE, name + ".expected"), "w") as f:
        f.write(manifest.text())
    if members:
        with open(os.path.join(HERE, name + ".members"), "w") as f:
            f.write("".join(f"member {member.encode().hex()} {data.hex()}\n" for member, data in members))


def uu_member(name, data):
    """A member as GNU uuencode writes one."""
    lines = [binascii.b2a_uu(data[at:at + 45], backtick=True).decode() for at in range(0, len(data), 45)]
    return f"begin 644 {name}\n" + "".join(lines) + "`\nend\n"


def base64_member(name, data):
    """A member as `uuencode -m` writes one."""
    return f"begin-base64 644 {name}\n" + base64.encodebytes(data).decode() + "====\n"


XX_ALPHABET = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def xx_member(name, data):
    """A member as xxencode writes one: the UU shape over the XX alphabet."""
    lines = []
    for at in range(0, len(data), 45):
        chunk = data[at:at + 45]
        padded = chunk + b"\0\0"
        line = XX_ALPHABET[len(chunk)]
        for group in range(0, len(chunk), 3):
            value = int.from_bytes(padded[group:group + 3], "big")
            line += "".join(XX_ALPHABET[value >> shift & 63] for shift in (18, 12, 6, 0))
        lines.append(line + "\n")
    return f"begin 644 {name}\n" + "".join(lines) + "+\nend\n"


def yenc_member(name, data, part=None):
    """A yEnc member encoded by python3-sabyenc, as text (each byte a character): a whole file, or part
    (number, total, start, end) of `data`, the bytes [start, end)."""
    if part is None:
        body, crc = data, zlib.crc32(data)
        head = f"=ybegin line=128 size={len(data)} name={name}\n"
        tail = f"=yend size={len(data)} crc32={crc:08x}\n"
    else:
        number, total, start, end = part
        body = data[start:end]
        head = (f"=ybegin part={number} total={total} line=128 size={len(data)} name={name}\n"
                f"=ypart begin={start + 1} end={end}\n")
        tail = (f"=yend size={len(body)} part={number} pcrc32={zlib.crc32(body):08x} "
                f"crc32={zlib.crc32(data):08x}\n")
    encoded, _ = sabyenc3.encode(body)
    # The encoder ends lines with CR LF; mail carries them as its own line ends.
    return head + encoded.replace(b"\r\n", b"\n").decode("latin-1") + "\n" + tail


def text_part(text, cte, charset="utf-8"):
    part = EmailMessage()
    part.set_content(text, cte=cte, charset=charset)
    return part


def check_attachments(raw, expected):
    """Python's parser finds `expected` ({name: bytes}) among the named parts of `raw`."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    found = {p.get_filename(): p.get_payload(decode=True) for p in message.walk()
             if not p.is_multipart() and p.get_filename()}
    for name, data in expected.items():
        assert found.get(name) == data, (name, found.get(name), data)


def nested():
    """Multiparts inside multiparts, a message inside a message, every common kind of part."""
    inner = EmailMessage()
    inner["Subject"] = "inner"
    inner.set_content("The forwarded text.\n")
    inner.add_attachment(payload(700), maintype="application", subtype="octet-stream", filename="inner.bin")

    outer = EmailMessage()
    outer["From"] = "a@example.org"
    outer["Subject"] = "Gr\u00fc\u00dfe, nested"
    outer.set_content("Hello \u2013 the text, quoted-printable: " + "long " * 30 + "\n", cte="quoted-printable")
    outer.add_alternative("<p>Hello</p>\n", subtype="html")
    outer.add_attachment(payload(90), maintype="image", subtype="png", disposition="inline", cid="<img1>")
    outer.add_attachment(payload(3000), maintype="application", subtype="pdf", filename="report.pdf")
    outer.add_attachment(inner)
    outer.add_attachment("plain notes\nsecond line\n", filename="notes.txt")
    outer.add_attachment(b"\x00\x01\xfe\xff" * 20, maintype="application", subtype="octet-stream")
    fix_boundaries(outer)
    raw = outer.as_bytes(policy=email.policy.default)
    manifest = Manifest()
    expect_parsed(raw, manifest)
    write("nested.eml", raw, manifest)


def encodings():
    """A part in every transfer encoding."""
    bits = payload(1000)
    # Blanks at a line's end are transport's, and dropped; "=20" keeps one.
    qp_text = "caf\u00e9 = 100%\ttab\nline with trailing blanks\nkept blanks  \t \n" + "x" * 200 + "\n"
    uu_body = "begin 644 uu.bin\n" + "".join(
        (chr(32 + len(chunk)) + "".join(
            chr(32 + v) if v else "`" for i in range(0, len(chunk), 3)
            for b in [int.from_bytes((chunk[i:i + 3] + b"\0\0")[:3], "big")]
            for v in [(b >> 18) & 63, (b >> 12) & 63, (b >> 6) & 63, b & 63])) + "\n"
        for chunk in [b"hello uuencoded world"]) + "`\nend\n"
    raw = ("MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"enc\"\n\n"
           "preamble text\n"
           "--enc\n"
           "Content-Type: application/octet-stream; name=b64.bin\n"
           "Content-Transfer-Encoding: base64\n\n" +
           "\n".join(base64.encodebytes(bits).decode().split()) + "\n"
           "--enc\n"
           "Content-Type: text/plain; charset=utf-8\n"
           "Content-Disposition: attachment; filename=qp.txt\n"
           "Content-Transfer-Encoding: quoted-printable\n\n"
           "caf=C3=A9 =3D 100%\ttab\n"
           "line with trailing blanks   \nkept blanks  \t=20\n" + "x" * 70 + "=\n" + "x" * 130 + "\n\n"
           "--enc\n"
           "Content-Type: text/plain\n"
           "Content-Disposition: attachment; filename=seven.txt\n"
           "Content-Transfer-Encoding: 7bit\n\n"
           "seven bit\ntext\n\n"
           "--enc\n"
           "Content-Type: application/octet-stream\n"
           "Content-Disposition: attachment; filename=eight.bin\n"
           "Content-Transfer-Encoding: 8BIT\n\n").encode() + bytes(range(128, 256)) + (
           "\n--enc\n"
           "Content-Type: application/octet-stream; name=\"uu.bin\"\n"
           "Content-Transfer-Encoding: x-uuencode\n\n" + uu_body + "\n"
           "--enc\n"
           "Content-Type: text/plain; name=unknown.txt\n"
           "Content-Transfer-Encoding: x-unknown (copied)\n\n"
           "as it stands =41\n"
           "--enc--\n"
           "epilogue\n").encode()
    manifest = Manifest()
    manifest.written("b64.bin", bits)
    manifest.written("qp.txt", qp_text.encode())
    manifest.written("seven.txt", b"seven bit\ntext\n")
    manifest.written("eight.bin", bytes(range(128, 256)))
    manifest.searched(uu_body.encode())
    manifest.written("unknown.txt", b"as it stands =41")
    # Python keeps the blanks at the end of a quoted-printable line, which RFC 2045 says to drop: its
    # reading of qp.txt is not the one to hold to.
    check_attachments(raw, {"b64.bin": bits, "seven.txt": b"seven bit\ntext\n", "eight.bin": bytes(range(128, 256))})
    write("encodings.eml", raw, manifest, [("uu.bin", b"hello uuencoded world")])


def crlf():
    """The same kinds of parts with CR LF line ends, as SMTP carries them."""
    message = EmailMessage()
    message.set_content("text line one\nline two\n")
    data = payload(500)
    message.add_attachment(data, maintype="application", subtype="octet-stream", filename="crlf.bin")
    message.add_attachment("q\u00fcp line\nnext\n", filename="crlf-qp.txt", cte="quoted-printable")
    message.add_attachment("seven\nbit\n", filename="crlf-7.txt", cte="7bit")
    fix_boundaries(message)
    raw = message.as_bytes(policy=email.policy.SMTP)
    assert b"\r\n" in raw
    manifest = Manifest()
    manifest.searched(b"text line one\r\nline two\r\n")
    manifest.written("crlf.bin", data)
    manifest.written("crlf-qp.txt", "q\u00fcp line\r\nnext\r\n".encode())
    manifest.written("crlf-7.txt", b"seven\r\nbit\r\n")
    check_attachments(raw, {"crlf.bin": data})
    write("crlf.eml", raw, manifest)


def name_part(disposition, content_type="application/octet-stream"):
    return ("--n\n"
            f"Content-Type: {content_type}\n"
            + (f"Content-Disposition: {disposition}\n" if disposition else "") +
            "Content-Transfer-Encoding: base64\n\nYWJj\n")


# Every form a name comes in, and what it must decode to.
NAME_FORMS = [
    ("attachment; filename=plain.txt", None, "plain.txt"),
    ("attachment; filename=\"quoted name.txt\"", None, "quoted name.txt"),
    ("attachment; filename=\"esc\\\"aped\\\\.txt\"", None, "esc\"aped\\.txt"),
    ("attachment; filename=unquoted with blanks.txt", None, "unquoted with blanks.txt"),
    ("attachment; filename*=UTF-8''%E2%82%AC%20rates.txt", None, "\u20ac rates.txt"),
    ("attachment; filename*=iso-8859-1'de'Gr%FC%DFe.txt", None, "Gr\u00fc\u00dfe.txt"),
    ("attachment;\n filename*0*=UTF-8''%C3%A9t%C3%A9-;\n filename*1=\"plain-piece-\";\n filename*2*=%C3%A9.txt",
     None, "\u00e9t\u00e9-plain-piece-\u00e9.txt"),
    ("attachment; filename=\"=?UTF-8?B?4oKsIGJhc2U2NC50eHQ=?=\"", None, "\u20ac base64.txt"),
    ("attachment; filename=\"=?ISO-8859-1?Q?caf=E9_q.txt?=\"", None, "caf\u00e9 q.txt"),
    ("attachment; filename=\"=?UTF-8?Q?two_?= =?UTF-8?Q?words.txt?=\"", None, "two words.txt"),
    (None, "application/octet-stream; name=\"only-type-name.bin\"", "only-type-name.bin"),
    ("inline; filename=disposition-wins.txt", "application/octet-stream; name=type-loses.txt",
     "disposition-wins.txt"),
]


def names():
    raw = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=n\n\n"
    manifest = Manifest()
    for disposition, content_type, expected in NAME_FORMS:
        raw += name_part(disposition, content_type or "application/octet-stream")
        manifest.written(expected, b"abc")
    raw += "--n--\n"
    # Python's reader agrees with every name, including the RFC 2047 ones it is lenient about, but for
    # the unquoted one with blanks, which it ends at the first blank ("unquoted").
    message = email.message_from_bytes(raw.encode(), policy=email.policy.default)
    got = [p.get_filename() for p in message.walk() if not p.is_multipart()]
    expected = [form[2] for form in NAME_FORMS]
    expected[3] = "unquoted"
    assert got == expected, got
    write("names.eml", raw.encode(), manifest)


def hostile():
    """Names that would escape a directory, hide a file or speak to a terminal, and a name of 10 KB: all
    handed over byte for byte."""
    long_name = "\u00fc" * 5000 + ".bin"
    message = EmailMessage()
    message.set_content("hostile names follow\n")
    forms = ["../../etc/passwd", "/absolute/path.txt", "..", ".hidden", "-rf", long_name]
    for name in forms:
        message.add_attachment(b"x", maintype="application", subtype="octet-stream", filename=name)
    fix_boundaries(message, "=_h")
    raw = message.as_bytes(policy=email.policy.default)
    boundary = message.get_boundary()
    # Control characters, NUL and a line end, which Python will not put into a name itself.
    raw = raw.replace(f"--{boundary}--".encode(), (
        f"--{boundary}\n"
        "Content-Type: application/octet-stream\n"
        "Content-Disposition: attachment; filename*=UTF-8''ctl%01%1B%5B31m%00nul.txt\n"
        "Content-Transfer-Encoding: base64\n\neA==\n"
        f"--{boundary}\n"
        "Content-Type: application/octet-stream\n"
        "Content-Disposition: attachment; filename=\"=?UTF-8?Q?line=0D=0Aend?=\"\n"
        "Content-Transfer-Encoding: base64\n\neA==\n"
        f"--{boundary}--").encode())
    manifest = Manifest()
    manifest.searched(b"hostile names follow\n")
    for name in forms:
        manifest.written(name, b"x")
    manifest.written(b"ctl\x01\x1b[31m\x00nul.txt", b"x")
    manifest.written(b"line\r\nend", b"x")
    check_attachments(raw, {name: b"x" for name in forms})
    write("hostile.eml", raw, manifest)


def mbox_quote(raw):
    """mboxrd: one more ">" before every line of ">"s and "From "."""
    lines = raw.split(b"\n")
    return b"\n".join(b">" + line if line.lstrip(b">").startswith(b"From ") else line for line in lines)


def mailbox():
    """Many messages; bodies with lines that must be quoted; one message without MIME, with a UU member."""
    out = b""
    manifest = Manifest()
    for number in range(1, 26):
        if number == 7:
            body = (b"Subject: no MIME here\nFrom: old@example.org\n\n"
                    b"From the top, a line that mboxrd quotes.\n>From one quoted already.\n"
                    b"begin 644 old.txt\n#86)C\n`\nend\n")
            out += b"From old@example.org Mon Jan  1 00:00:00 2024\n" + mbox_quote(body) + b"\n\n"
            manifest.searched(body.split(b"\n\n", 1)[1] + b"\n")
            continue
        message = EmailMessage()
        message["Subject"] = f"message {number}"
        if number % 5 == 0:
            message.set_content(f"text only {number}\nFrom a line inside\n\n>From quoted inside\n")
            raw = message.as_bytes(policy=email.policy.default)
            manifest.searched(f"text only {number}\nFrom a line inside\n\n>From quoted inside\n".encode())
        else:
            data = payload(100 + number * 37)
            message.set_content(f"see attachment {number}\n")
            message.add_attachment(data, maintype="application", subtype="octet-stream", filename=f"m{number}.bin")
            fix_boundaries(message, f"=_m{number}_")
            raw = message.as_bytes(policy=email.policy.default)
            manifest.searched(f"see attachment {number}\n".encode())
            manifest.written(f"m{number}.bin", data)
        out += b"From sender@example.org Mon Jan  1 00:00:00 2024\n" + mbox_quote(raw) + b"\n"
    write("mailbox.mbox", out, manifest, [("old.txt", b"abc")])


def truncated():
    """An attachment cut off in the middle of a base64 line, before its boundary."""
    data = payload(2000)
    encoded = base64.encodebytes(data).decode()
    cut = encoded[:1234]
    raw = ("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=t\n\n"
           "--t\nContent-Type: text/plain\n\nthe text\n"
           "--t\nContent-Type: application/octet-stream\n"
           "Content-Disposition: attachment; filename=cut.bin\n"
           "Content-Transfer-Encoding: base64\n\n" + cut).encode()
    chars = "".join(cut.split())
    kept = chars[:len(chars) // 4 * 4]
    rest = chars[len(kept):]
    decoded = base64.b64decode(kept) + (base64.b64decode(rest + "=" * (4 - len(rest)))[:len(rest) - 1]
                                        if len(rest) >= 2 else b"")
    assert data.startswith(decoded)
    manifest = Manifest()
    manifest.searched(b"the text")
    manifest.written("cut.bin", decoded)
    manifest.cut(2)
    write("truncated.eml", raw, manifest)


def mutated():
    """Boundaries that are not quite the boundary: a delimiter with more after it (the real boundary is a
    prefix of it), an inner multipart never closed, a close-delimiter cut short."""
    raw = ("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
           "--m\nContent-Type: text/plain\n\nfirst\n"
           "--mX\nContent-Type: text/plain\n\nnot a part\n"
           "--m\nContent-Type: multipart/alternative; boundary=inner\n\n"
           "--inner\nContent-Type: text/plain\n\ninner text\n"
           "--inner\nContent-Type: application/octet-stream; name=open.bin\n"
           "Content-Transfer-Encoding: base64\n\nYWJj\n"
           "--m\nContent-Type: application/octet-stream; name=last.bin\n"
           "Content-Transfer-Encoding: base64\n\nZGVm\n"
           "--m-\ntrailing\n").encode()
    manifest = Manifest()
    manifest.searched(b"first\n--mX\nContent-Type: text/plain\n\nnot a part")
    manifest.searched(b"inner text")
    manifest.written("open.bin", b"abc")
    manifest.cut(3)  # the outer delimiter came before the inner close-delimiter
    # "--m-" closes nothing: the last part runs to the input's end, and its lines are base64 data with
    # what is outside the alphabet ignored: "ZGVm" "m" "trailing", the last "g" alone making no byte.
    manifest.written("last.bin", b"def" + base64.b64decode("mtrailin"))
    manifest.cut(4)
    write("mutated.eml", raw, manifest)


def digest():
    """multipart/digest: parts are messages unless they say otherwise."""
    raw = "MIME-Version: 1.0\nSubject: digest\nContent-Type: multipart/digest; boundary=d\n\n"
    manifest = Manifest()
    for number in range(3):
        raw += f"--d\n\nSubject: digest item {number}\nContent-Type: text/plain\n\nitem {number} text\n\n"
        manifest.searched(f"item {number} text\n".encode())
    raw += ("--d\nContent-Type: text/plain\n\nnot a message, said so\n"
            "--d\n\nSubject: with attachment\nContent-Type: multipart/mixed; boundary=inner\n\n"
            "--inner\nContent-Type: application/zip; name=in-digest.zip\nContent-Transfer-Encoding: base64\n\n"
            "UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==\n--inner--\n"
            "--d--\n")
    manifest.searched(b"not a message, said so")
    manifest.written("in-digest.zip", base64.b64decode("UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA=="))
    message = email.message_from_bytes(raw.encode(), policy=email.policy.default)
    assert [p.get_content_type() for p in message.iter_parts()][0] == "message/rfc822"
    write("digest.eml", raw.encode(), manifest)


def deep():
    """40 multiparts, one inside the next: past the depth limit the rest is read as text."""
    levels = 40
    raw = "MIME-Version: 1.0\n"
    for level in range(1, levels + 1):
        raw += f"Content-Type: multipart/mixed; boundary=d{level}\n\n--d{level}\n"
    raw += "Content-Type: application/octet-stream; name=deep.bin\nContent-Transfer-Encoding: base64\n\nYWJj\n"
    for level in range(levels, 0, -1):
        raw += f"--d{level}--\n"
    # The multipart at depth 32 (boundary d33) is read as a text part: what its header heads, up to the
    # close-delimiter of d32 around it.
    start = raw.index("boundary=d33\n\n") + len("boundary=d33\n\n")
    end = raw.index("\n--d32--\n")
    manifest = Manifest()
    manifest.deep()
    manifest.searched(raw[start:end].encode())
    write("deep.eml", raw.encode(), manifest)


def members():
    """The text of a message holding members of every kind, in every transfer encoding a text part comes
    in: a base64 member in the preamble, a uuencoded one in a 7bit part and one in a quoted-printable part
    (whose "=" become "=3D"), an XX member in a base64 part, a yEnc member in an 8bit part."""
    data = [payload(size) for size in (300, 500, 700, 900, 1100)]
    message = EmailMessage()
    message["Subject"] = "members in the text"
    message.make_mixed()
    message.preamble = "the preamble\n" + base64_member("pre.bin", data[0])
    message.attach(text_part("seven bit\n" + uu_member("seven.bin", data[1]), "7bit"))
    message.attach(text_part("quoted\n" + uu_member("quoted.bin", data[2]), "quoted-printable"))
    message.attach(text_part("base64\n" + xx_member("xx.bin", data[3]), "base64"))
    message.attach(text_part("eight bit\n" + yenc_member("y enc.bin", data[4]), "8bit", "iso-8859-1"))
    fix_boundaries(message, "=_t")
    raw = message.as_bytes(policy=email.policy.default)
    assert b"=3D" in raw
    manifest = Manifest()
    expect_parsed(raw, manifest)
    found = [("pre.bin", data[0]), ("seven.bin", data[1]), ("quoted.bin", data[2]), ("xx.bin", data[3]),
             ("y enc.bin", data[4])]
    write("members.eml", raw, manifest, found)


def split():
    """A mailbox of news articles with MIME headers: a uuencoded file split over three of them (the member
    goes on from one message's text into the next), and a yEnc file in three parts, one an article."""
    uu_data = payload(4000)
    lines = uu_member("split.bin", uu_data).split("\n")
    thirds = [lines[:30], lines[30:60], lines[60:]]
    y_data = payload(9000)
    cuts = [0, 3000, 6000, 9000]
    out = b""
    manifest = Manifest()
    for number, piece in enumerate(thirds, 1):
        article = EmailMessage()
        article["Newsgroups"] = "alt.binaries.test"
        article["Subject"] = f"split.bin ({number}/3)"
        article.set_content("\n".join(piece) + "\n", cte="7bit")
        raw = article.as_bytes(policy=email.policy.default)
        out += b"From poster@example.org Mon Jan  1 00:00:00 2024\n" + mbox_quote(raw) + b"\n"
        expect_parsed(raw, manifest)
    for number in range(1, 4):
        article = EmailMessage()
        article["Newsgroups"] = "alt.binaries.test"
        article["Subject"] = f"yEnc part {number}"
        article.set_content(yenc_member("parts.bin", y_data, (number, 3, cuts[number - 1], cuts[number])), cte="8bit",
                            charset="iso-8859-1")
        raw = article.as_bytes(policy=email.policy.default)
        out += b"From poster@example.org Mon Jan  1 00:00:00 2024\n" + mbox_quote(raw) + b"\n"
        expect_parsed(raw, manifest)
    write("split.mbox", out, manifest, [("split.bin", uu_data), ("parts.bin", y_data)])


if __name__ == "__main__":
    nested()
    encodings()
    crlf()
    names()
    hostile()
    mailbox()
    truncated()
    mutated()
    digest()
    deep()
    members()
    split()
