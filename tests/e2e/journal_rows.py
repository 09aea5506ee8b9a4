"""Checks the journal "calls.csv" the real program wrote, reading it the way
a spreadsheet user's script would, with Python's csv module:

    journal_rows.py [--now ISO-TIME] FILE PATTERN...

The file must be UTF-8, its every line ended by CR LF, its first record the
header, every Start a local time with its UTC offset within two days of now
(or of --now, for a program run on a faked clock). Each record, written as its fields joined by " | " with Start left out
(Seconds | Name | Number | Dialled | Line | Carrier | Zone | Tariff | Cost |
Outcome), must match the PATTERN of its place in full (a Python regular
expression), and there must be as many records as patterns.
"""
import csv
import datetime
import io
import re
import sys

HEADER = ["Start", "Seconds", "Name", "Number", "Dialled", "Line", "Carrier", "Zone", "Tariff", "Cost", "Outcome"]


def fail(message, rows=None):
    print("FAIL: " + message, file=sys.stderr)
    for row in rows or []:
        print("    " + row, file=sys.stderr)
    sys.exit(1)


def main():
    args = sys.argv[1:]
    now = datetime.datetime.now(datetime.timezone.utc)
    if args[:1] == ["--now"]:
        now = datetime.datetime.fromisoformat(args[1])
        args = args[2:]
    path, patterns = args[0], args[1:]
    data = open(path, "rb").read()
    if re.search(rb"(?<!\r)\n", data) or re.search(rb"\r(?!\n)", data) or not data.endswith(b"\r\n"):
        fail("%s has a line that does not end with CR LF: %r" % (path, data[-200:]))
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        fail("%s is not UTF-8: %s" % (path, e))
    records = list(csv.reader(io.StringIO(text, newline="")))
    if not records or records[0] != HEADER:
        fail("%s does not start with the header: %r" % (path, records[:1]))
    rows = []
    for record in records[1:]:
        if len(record) != len(HEADER):
            fail("a record of %d fields: %r" % (len(record), record))
        start = datetime.datetime.fromisoformat(record[0])
        if start.utcoffset() is None or not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", record[0]):
            fail("a start without its offset: %r" % record[0])
        if abs((now - start).total_seconds()) > 2 * 86400:
            fail("a start that is not of the test's days: %r" % record[0])
        rows.append(" | ".join(record[1:]))
    if len(rows) != len(patterns):
        fail("%d records, not %d:" % (len(rows), len(patterns)), rows)
    for row, pattern in zip(rows, patterns):
        if not re.fullmatch(pattern, row):
            fail("the record\n    %s\ndoes not match\n    %s\nall records:" % (row, pattern), rows)


main()
