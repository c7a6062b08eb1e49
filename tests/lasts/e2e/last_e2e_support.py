"""What the end-to-end tests of the last editions share: a work folder kept
only when a check failed, with a copy of the program folder and the test
last made by the fixture tool, and readers of the VRML models the program
writes.
"""

import os
import re
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def vrml_points(path):
    """The points of the first IndexedFaceSet of a VRML file."""
    text = read(path)
    face_set = text.index("IndexedFaceSet")
    points = re.search(r"point\s*\[([^\]]*)\]", text[face_set:]).group(1)
    return numpy.array([float(x) for x in points.replace(",", " ").split()]).reshape(-1, 3)


def vrml_facet_count(path):
    """The faces of the first IndexedFaceSet of a VRML file."""
    text = read(path)
    face_set = text.index("IndexedFaceSet")
    indices = re.search(r"coordIndex\s*\[([^\]]*)\]", text[face_set:]).group(1)
    return sum(1 for x in indices.replace(",", " ").split() if int(x) < 0)


def main(prefix, run, fixture_options=()):
    """Runs run(session) on the command line's program and fixture tool,
    the test last made into the session's files; 0 when every check
    passed."""

    def body(program, fixture_maker, work):
        session = support.Session(program, work)
        made = subprocess.run([fixture_maker, session.files] + list(fixture_options), capture_output=True, text=True)
        if check(made.returncode == 0, "the test last was made: " + made.stderr):
            run(session)

    return support.main(prefix, body)
