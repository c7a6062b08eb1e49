#!/usr/bin/python3
"""End to end: the heel-and-toe-spring edition (18) in the real program.

The test last (VRML with its named curves, from the fixture tool, centred
along X as the side view wants it), the shipped tree (a copy) and a batch
file with TREEPATH, INPUTMODELPATH and OUTPUTMODELPATH:
"workbench --edition 18 -i FILE" opens the last at the start and goes on to
the spring adjustment, reading the heel standard the tree names. The script
picks the highest heel standard and the largest toe spring, applies, shows
the difference colours, goes to the save step and answers Yes; the program
ends by itself. The saved model's heel seat rose towards the standard's
height and its toe towards the toe spring (numpy against the input), the
tree at TREEPATH is the run's tree, and the batch file holds COMPLETED=YES
alone. A second run answered No ends the program and writes nothing. The
pictures of the morphed profile, of the difference colours and of the
edition's compact panel are kept.

Usage: last_spring_e2e.py workbench last_fixture_maker
"""

import os
import re
import shutil
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402
from last_net_gross_e2e import vrml_points  # noqa: E402

check = support.check

# The highest heel standard (a 31 mm heel, its seat 26 mm = 5.2 units up)
# and the largest toe spring (15 mm: the toe end at 3 units).
HIGHEST_STANDARD, STANDARD_SEAT = 0, 26 / 5
LARGEST_TOE_SPRING, TOE_END = 0, 15 / 5


def read_bytes(path):
    return open(path, "rb").read() if os.path.exists(path) else b""


def seat_height(points, heel):
    """The lowest Y of the heel's end (the 4 units from the heel backwards)."""
    end = points[points[:, 0] < heel + 4]
    return end[:, 1].min()


def toe_height(points, toe):
    """The lowest Y of the toe's end (the last 2 units)."""
    end = points[points[:, 0] > toe - 2]
    return end[:, 1].min()


def job_files(session, name):
    tree = session.f(name + "_tree.qvm")
    shutil.copy(os.path.join(session.folder, "Trees", "LastSpringTree.qvm"), tree)
    saved = session.f(name + "_spring.wrl")
    job = session.f(name + "_job.txt")
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\n" % (tree, session.f("last.wrl"), saved))
    return tree, saved, job


def run(program, fixture_maker, work):
    session = support.Session(program, work)
    made = subprocess.run([fixture_maker, session.files, "--centred"], capture_output=True, text=True)
    check(made.returncode == 0, "the test last was made: " + made.stderr)
    last = session.f("last.wrl")
    template = read_bytes(os.path.join(session.folder, "Trees", "LastSpringTree.qvm"))

    tree, saved, job = job_files(session, "yes")
    session.run_script(["wait-activation", "wait 2000", "skin-text " + session.f("skin.txt"),
                        "wait-form 20000 Spring adjustment",
                        "set ComboBox1 %d" % HIGHEST_STANDARD, "set ComboBox2 %d" % LARGEST_TOE_SPRING,
                        "click Button1", "wait 500",
                        # The batch start zooms before the window is laid out.
                        "zoom-all", "wait 800",
                        "save-window-png " + session.f("profile.png"),
                        "save-form-png " + session.f("form.png"),
                        "click btnShowDifference", "wait 500",
                        "save-window-png " + session.f("difference.png"),
                        "skin-click btnSorvikSave", "wait 500",
                        "click btnSorvikSkinYes", "wait-terminate 120000"],
                       timeout=600, options=["--edition", "18", "-i", job])
    session.check_script_ran()
    check("Unable" not in session.output, "no failure shown: " + session.output[-600:])
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    skin = read_bytes(session.f("skin.txt")).decode("utf-8", "replace")
    check(re.search(r"^button btnSorvikOpen visible=0", skin, re.M) is not None,
          "the open step is hidden in a batch run")
    check(read_bytes(job).decode().splitlines() == ["COMPLETED=YES"],
          "the batch file holds COMPLETED=YES alone (got %r)" % read_bytes(job))
    written = read_bytes(tree)
    check(written != template and b"Last spring adjustment 1" in written, "the tree at TREEPATH is the run's tree")
    check(last.encode() in written, "it reads the run's last")
    check(b"HeelStandards\\heelstandard_qs37std_12mm.wrl" in written,
          "it names the heel standard as the template did")
    if os.path.exists(saved):
        before, after = vrml_points(last), vrml_points(saved)
        check(before.shape == after.shape,
              "the saved model has the input's points (%r, %r)" % (before.shape, after.shape))
        heel, toe = before[:, 0].min(), before[:, 0].max()
        seat0, seat1 = seat_height(before, heel), seat_height(after, heel)
        check(seat1 - seat0 > 0.5 and abs(seat1 - STANDARD_SEAT) < abs(seat0 - STANDARD_SEAT),
              "the heel seat rose towards the standard's %.2f (from %.3f to %.3f)" % (STANDARD_SEAT, seat0, seat1))
        toe0, toe1 = toe_height(before, toe), toe_height(after, toe)
        check(toe1 - toe0 > 0.5 and abs(toe1 - TOE_END) < abs(toe0 - TOE_END),
              "the toe rose towards the toe spring's %.2f (from %.3f to %.3f)" % (TOE_END, toe0, toe1))
        check(numpy.abs(after[:, 2] - before[:, 2]).max() < 1e-4, "nothing moves across the side view")
    else:
        check(False, "the spring-adjusted last was saved")

    tree, saved, job = job_files(session, "no")
    asked = read_bytes(job)
    session.run_script(["wait-activation", "wait 2000", "wait-form 20000 Spring adjustment",
                        "set ComboBox1 %d" % HIGHEST_STANDARD, "click Button1", "wait 500",
                        "skin-click btnSorvikSave", "wait 500",
                        "click btnSorvikSkinNo", "wait-terminate 120000"],
                       timeout=600, options=["--edition", "18", "-i", job])
    session.check_script_ran()
    check(not os.path.exists(saved), "answered No, no model is saved")
    check(read_bytes(job) == asked, "the batch file is left as it was")
    check(read_bytes(tree) == template, "the tree at TREEPATH is left as it was")
    session.keep_pictures("last_spring_", ["profile.png", "difference.png", "form.png"])


if __name__ == "__main__":
    sys.exit(support.main("wb_last_spring_e2e_", run))
