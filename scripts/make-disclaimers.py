#!/usr/bin/env python3
"""Writes the three disclaimer documents (RTF 1) from their UTF-8 sources.

    scripts/make-disclaimers.py        # writes resources/disclaimer/disclaimer_{ko,en,fr}.rtf

Sources: scripts/disclaimer/{ko,en,fr}.txt, a small line markup:
    # text      the heading (bold, larger, centred)
    ## text     a section title (bold)
    * text      a bullet-list item
    = text      a centred line
    @ text      a line of the closing contact block (kept together, line breaks between)
    blank line  ends a paragraph; other lines are joined into paragraphs
    **text** bold, _text_ italic

Every document declares the ANSI character set with code page 949. In the Korean document the
text outside ASCII is written as \\'hh bytes of code page 949 (Microsoft's, the "cp949" codec
here: the same bytes as glibc's `iconv -t CP949`); the others write such characters as \\uN with
an ASCII fallback, because in code page 949 every byte from 0x80 up leads a two-byte character.
"""

import os
import re
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "scripts", "disclaimer")
OUT = os.path.join(ROOT, "resources", "disclaimer")

BODY_SIZE = 18  # half-points
TITLE_SIZE = 20
HEADING_SIZE = 28

DOCS = {
    "ko": {
        "title": "면책 조항",
        # 굴림, a Hangul face (character set 129), then a Latin one.
        "fonts": [("fnil", 129, "굴림"), ("fswiss", 0, "Arial")],
        "lang": 1042,
        "hangul_bytes": True,
    },
    "en": {
        "title": "Exemption from liability",
        "fonts": [("fswiss", 0, "Arial"), ("fnil", 129, "굴림")],
        "lang": 1033,
        "hangul_bytes": False,
    },
    "fr": {
        "title": "Avertissement et limitation de responsabilité",
        "fonts": [("fswiss", 0, "Arial"), ("fnil", 129, "굴림")],
        "lang": 1036,
        "hangul_bytes": False,
    },
}


def ascii_fallback(ch):
    base = unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode("ascii")
    if ch in "\u2018\u2019":
        return "'"
    if ch in "\u201c\u201d\u00ab\u00bb":
        return '"'
    if ch in "\u2013\u2014":
        return "-"
    if ch == "\u00b7":
        return "-"
    return base[:1] if base else "?"


def char_token(ch, hangul_bytes):
    """One character as one indivisible RTF token."""
    if ch in "\\{}":
        return "\\" + ch
    if ch == "\u00a0":
        return "\\~"
    if " " <= ch <= "~":
        return ch
    if hangul_bytes:
        try:
            data = ch.encode("cp949")
            return "".join("\\'%02x" % b for b in data)
        except UnicodeEncodeError:
            pass
    code = ord(ch)
    if code > 0xFFFF:
        raise ValueError("character outside the BMP: %r" % ch)
    if code > 0x7FFF:
        code -= 0x10000
    fallback = ascii_fallback(ch)
    if fallback in "\\{}":
        fallback = "?"
    return "\\u%d %s" % (code, fallback if fallback != " " else "?")


def inline_tokens(text, hangul_bytes):
    """Text with **bold** and _italic_ into tokens."""
    tokens = []
    for part in re.split(r"(\*\*.+?\*\*|_.+?_)", text):
        if not part:
            continue
        if part.startswith("**") and part.endswith("**") and len(part) > 4:
            tokens.append("{\\b ")
            tokens.extend(char_token(c, hangul_bytes) for c in part[2:-2])
            tokens.append("}")
        elif part.startswith("_") and part.endswith("_") and len(part) > 2:
            tokens.append("{\\i ")
            tokens.extend(char_token(c, hangul_bytes) for c in part[1:-1])
            tokens.append("}")
        else:
            tokens.extend(char_token(c, hangul_bytes) for c in part)
    return tokens


def french_spacing(text):
    # A non-breaking space before the high punctuation and inside "+10 °C".
    text = re.sub(r" ([;:!?])", "\u00a0\\1", text)
    return re.sub(r"(\d) °C", "\\1\u00a0°C", text)


def blocks(lines):
    """Groups source lines into (kind, text) blocks."""
    out = []
    para = []
    contact = []

    def flush():
        if para:
            out.append(("para", " ".join(para)))
            para.clear()
        if contact:
            out.append(("contact", list(contact)))
            contact.clear()

    for raw in lines:
        line = raw.rstrip("\n").strip()
        if not line:
            flush()
        elif line.startswith("## "):
            flush()
            out.append(("title", line[3:]))
        elif line.startswith("# "):
            flush()
            out.append(("heading", line[2:]))
        elif line.startswith("* "):
            flush()
            out.append(("bullet", line[2:]))
        elif line.startswith("= "):
            flush()
            out.append(("centre", line[2:]))
        elif line.startswith("@ "):
            if para:
                flush()
            contact.append(line[2:])
        else:
            para.append(line)
    flush()
    return out


def font_table(fonts, hangul_bytes):
    entries = []
    for n, (family, charset, name) in enumerate(fonts):
        if charset == 129:
            name_tok = "".join("\\'%02x" % b for b in name.encode("cp949"))
        else:
            name_tok = name
        entries.append("{\\f%d\\%s\\fcharset%d %s;}" % (n, family, charset, name_tok))
    return "{\\fonttbl" + "".join(entries) + "}"


def document(lang):
    cfg = DOCS[lang]
    hb = cfg["hangul_bytes"]
    with open(os.path.join(SOURCES, lang + ".txt"), encoding="utf-8") as f:
        lines = f.readlines()
    if lang == "fr":
        lines = [french_spacing(line) for line in lines]

    head = [
        "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang%d" % cfg["lang"],
        font_table(cfg["fonts"], hb),
        "{\\colortbl ;\\red0\\green0\\blue0;\\red31\\green56\\blue100;}",
        "{\\*\\generator rallyconf make-disclaimers;}",
        "{\\info{\\title " + "".join(char_token(c, True) for c in cfg["title"]) + "}"
        "{\\author Quilmark Systems}{\\company Quilmark Systems}}",
        "\\viewkind4\\uc1 ",
    ]
    body = []
    pard = "\\pard\\plain\\f0\\fs%d " % BODY_SIZE

    for kind, text in blocks(lines):
        if kind == "heading":
            body.append([pard, "\\qc\\sa240\\cf2 ", "{\\b\\fs%d " % HEADING_SIZE]
                        + inline_tokens(text, hb) + ["}", "\\par "])
        elif kind == "title":
            body.append([pard, "\\keepn\\sb180\\sa80 ", "{\\b\\fs%d " % TITLE_SIZE]
                        + inline_tokens(text, hb) + ["}", "\\par "])
        elif kind == "para":
            body.append([pard, "\\qj\\sa120 "] + inline_tokens(text, hb) + ["\\par "])
        elif kind == "bullet":
            body.append([pard, "{\\pntext\\f0\\bullet\\tab}",
                         "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\bullet}}",
                         "\\fi-360\\li720\\sa40 "] + inline_tokens(text, hb) + ["\\par "])
        elif kind == "centre":
            body.append([pard, "\\qc\\sb240\\sa240 "] + inline_tokens(text, hb) + ["\\par "])
        elif kind == "contact":
            toks = [pard, "\\qc\\sa60 "]
            for i, line in enumerate(text):
                if i:
                    toks.append("\\line ")
                toks.extend(inline_tokens(line, hb))
            toks.append("\\par ")
            body.append(toks)

    # Lines of about 90 bytes, broken after a space where one comes soon enough, and always
    # between whole tokens: readers ignore the line ends, so no character or control word is
    # cut.
    out = list(head)
    for toks in body:
        cur = ""
        for t in toks:
            if cur and len(cur) + len(t) > 120:
                out.append(cur)
                cur = ""
            cur += t
            if len(cur) >= 90 and t.endswith(" "):
                out.append(cur)
                cur = ""
        if cur:
            out.append(cur)
    out.append("}")
    return ("\r\n".join(out) + "\r\n").encode("ascii")


def main():
    os.makedirs(OUT, exist_ok=True)
    for lang in ("ko", "en", "fr"):
        data = document(lang)
        path = os.path.join(OUT, "disclaimer_%s.rtf" % lang)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (os.path.relpath(path, ROOT), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
