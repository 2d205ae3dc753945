#!/usr/bin/python3
"""dep5_summary.py COPYRIGHT: the copyright file read by Debian's own parser
of the machine-readable format (python3-debian, so run by Debian's Python),
summed up as JSON: the format, each Files paragraph's patterns and licence,
whether it carries the licence's text, and the standalone licences. A file
the parser refuses ends the program with status 1 and the parser's word."""
import json
import sys

from debian import copyright


def main(path):
    with open(path, encoding="utf-8") as f:
        try:
            parsed = copyright.Copyright(f, strict=True)
        except (copyright.Error, ValueError) as error:
            print(f"{path}: {error}", file=sys.stderr)
            return 1
    summary = {
        "format": parsed.header.format,
        "upstream_name": parsed.header.upstream_name,
        "files": [{"patterns": list(p.files), "copyright": p.copyright or "",
                   "license": p.license.synopsis, "has_text": bool(p.license.text.strip())}
                  for p in parsed.all_files_paragraphs()],
        "licenses": {p.license.synopsis: p.license.text
                     for p in parsed.all_license_paragraphs()},
    }
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
