#!/usr/bin/env python3
"""Says why each test that ctest skipped was skipped, from the results it
wrote with --output-junit: ctest's own summary names them only.

Usage: why-skipped.py RESULTS_XML

A test says why in its output: a line starting "SKIP:" or "SKIPPED:" (the
rest of the output after it with it), GoogleTest's message after its
"Skipped" line, or else its output's last line.  Prints nothing when no test
was skipped."""

import re
import sys
import xml.etree.ElementTree as ET

MOST_LINES = 5  # of one test's reason: a log after it is for the log


def reason(output, status):
    """Why, in a line or a few, from the test's OUTPUT (ctest's STATUS for
    it when it said nothing)."""
    lines = [line.rstrip() for line in output.splitlines() if line.strip()]
    for i, line in enumerate(lines):
        said = re.match(r"SKIP(?:PED)?:\s*(.*)", line)
        if said:
            return [said.group(1)] + lines[i + 1:i + MOST_LINES]
    for i, line in enumerate(lines[:-1]):
        if line.endswith(": Skipped"):
            return [lines[i + 1]]
    return lines[-1:] or [status or "it said nothing"]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        sys.exit("why-skipped.py: no results to read in %s: %s" % (sys.argv[1], e))
    skipped = [(case.get("name"), reason(case.findtext("system-out") or "",
                                         case.find("skipped").get("message")))
               for case in cases if case.find("skipped") is not None]
    if skipped:
        print("\nSkipped, and why:")
    for name, lines in skipped:
        print("  %s: %s" % (name, lines[0]))
        for line in lines[1:]:
            print("      " + line)


if __name__ == "__main__":
    main()
