#!/usr/bin/python3
"""Checks that HTML pages parse as HTML5 without a single parse error.

Each page is parsed with html5lib, which follows the HTML standard's parsing algorithm and
records every parse error it meets (a mis-nested or stray tag, a duplicate attribute, a
missing doctype, a bad character reference, ...). Inline SVG is foreign content and is parsed
as the standard says. Usage: check_html_syntax.py PAGE...

Prints "PAGE:LINE:COLUMN: CODE DETAILS" for each error. Exit status: 0 for no error, 1 for
errors, 3 when html5lib (Debian's python3-html5lib) is not installed.
"""

import sys

try:
    import html5lib
except ImportError:
    print("html5lib is not installed (Debian package python3-html5lib)")
    sys.exit(3)

failed = False
for name in sys.argv[1:]:
    parser = html5lib.HTMLParser(strict=False)
    with open(name, "rb") as page:
        parser.parse(page, transport_encoding="utf-8")
    for (line, column), code, details in parser.errors:
        print(f"{name}:{line}:{column}: {code} {details}")
        failed = True
sys.exit(1 if failed else 0)
