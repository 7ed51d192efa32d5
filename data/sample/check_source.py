#!/usr/bin/env python3
"""Checks data/sample/source.jsonl: JSON per line, keys and types, code page 932, HTML tags,
counts per book and the number of drugs with all six fields and identification codes.
Usage: check_source.py [path]; exits non-zero on the first problem."""
import collections, json, re, sys

DRUG = ("name", "indication", "contraindication", "side_effect", "efficacy_class", "maker")
TAGS = {"P", "B", "BR", "UL", "LI", "TABLE", "TR", "TD"}


def fail(line, problem):
    sys.exit("%s:%d: %s" % (path, line, problem))


def text(line, value, field, html=False):
    if not isinstance(value, str) or not value:
        fail(line, field + " must be a non-empty string")
    try:
        value.encode("cp932")
    except UnicodeEncodeError as e:
        fail(line, "%s: U+%04X is not in code page 932" % (field, ord(value[e.start])))
    if html:
        for tag in re.findall(r"</?([A-Za-z]+)>", value):
            if tag not in TAGS:
                fail(line, field + ": tag " + tag)
        rest = re.sub(r"</?[A-Z]+>", "", value)
        if "<" in rest or ">" in rest or re.search(r"&(?!(lt|gt|amp|quot);)", rest):
            fail(line, field + ": unescaped < > or &")


path = sys.argv[1] if len(sys.argv) > 1 else "data/sample/source.jsonl"
books, drugs, codes, aux = collections.Counter(), 0, 0, collections.Counter()
with open(path, encoding="utf-8") as f:
    lines = f.read().split("\n")
if lines[-1] == "":
    lines.pop()
head = json.loads(lines[0])
if set(head) != {"books"} or len(head["books"]) != 12:
    fail(1, "the first line must give twelve book titles")
for t in head["books"]:
    text(1, t, "books")
for n, raw in enumerate(lines[1:], start=2):
    try:
        r = json.loads(raw)
    except ValueError as e:
        fail(n, "invalid JSON: %s" % e)
    if not isinstance(r, dict) or not set(r) <= {"book", "headword", "body", "drug", "codes", "aux"}:
        fail(n, "unknown keys")
    if type(r.get("book")) is not int or not 1 <= r["book"] <= 12:
        fail(n, "book must be 1..12")
    text(n, r.get("headword"), "headword")
    text(n, r.get("body"), "body", html=True)
    d = r.get("drug", {})
    if not isinstance(d, dict) or not set(d) <= set(DRUG):
        fail(n, "drug must be an object of the six fields")
    for k, v in d.items():
        if v != "":
            text(n, v, "drug." + k)
    cs = r.get("codes", [])
    if not isinstance(cs, list):
        fail(n, "codes must be an array")
    for c in cs:
        text(n, c, "codes")
        if not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9 \-]*", c):
            fail(n, "code " + c)
    for a in r.get("aux", []):
        if not isinstance(a, dict) or set(a) != {"table", "html"} or a["table"] not in ("ko", "do", "zu", "sa"):
            fail(n, "aux entries need table ko/do/zu/sa and html")
        text(n, a["html"], "aux.html", html=True)
        aux[a["table"]] += 1
    books[r["book"]] += 1
    codes += len(cs)
    drugs += all(d.get(k) for k in DRUG) and 1 <= len(cs) <= 3
total = sum(books.values())
print("records", total, "per book", [books[b] for b in range(1, 13)])
print("complete drugs with codes", drugs, "codes", codes, "aux", dict(aux))
if not 150 <= total <= 300 or min(books[b] for b in range(1, 13)) < 5 or drugs < 40 \
        or any(aux[t] < 3 for t in ("ko", "do", "zu", "sa")):
    sys.exit("counts out of range")
