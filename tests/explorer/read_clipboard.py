"""Reads clipboard lines back as a reader outside the system would: CSV (RFC 4180, blanks
after a separator skipped) or an HTML table.  Prints one row per line, each cell in hex."""
import csv
import sys
from html.parser import HTMLParser


class Table(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, newline="", encoding="utf-8") as f:
        if mode == "csv":
            rows = []
            for row in csv.reader(f, skipinitialspace=True):
                # Every cell ends with a comma: the field after the last one is empty.
                if row and row[-1] == "":
                    row = row[:-1]
                rows.append(row)
        else:
            table = Table()
            table.feed(f.read())
            table.close()
            rows = [r for r in table.rows if r]
    for row in rows:
        print(" ".join(cell.encode().hex() or "-" for cell in row))


main()
