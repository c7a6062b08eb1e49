#!/usr/bin/python3
"""End to end: a scan in the real program against our scan-server simulator.

The program (from a temporary copy of its program folder, on the X server
this test runs under) makes a document with a scan feature, saves and reopens
it, points the scan at the simulator and starts it through the program's
test-only command script. Checked: the scan reaches its end (state 5), the
view shows the scanned points where the background was, the scan form and
the view are saved as pictures, and the sequence copy holds the standby
script that ended the scan.

Usage: scan_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import re
import sys

import scan_e2e_support as support

e2e = support.e2e
check = support.check


def main():
    return support.main("wb_scan_e2e_", run)


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    session.scan_with_simulator(simulator, lambda port: [
        "save-tree " + f("scan.qvm"),
        "close-all",
        "open-tree " + f("scan.qvm"),
        "wait-view",
        "tree-text " + f("tree.txt"),
        "scan-server 127.0.0.1 %d" % port,
        "scan-start",
        "wait-scan-state 5",
        "expand-all",
        "zoom-all",
        "wait 300",
        "save-view-png " + f("view.png"),
        "save-window-png " + f("window.png"),
        "save-scan-form-png " + f("form.png"),
        "save-tree " + f("done.qvm"),
        "quit",
    ])

    session.keep_pictures("scan-e2e-", ("view.png", "window.png", "form.png"))
    session.check_script_ran()
    if check(os.path.exists(f("tree.txt")), "the reopened tree was listed"):
        tree = open(f("tree.txt")).read()
        check("0\tScan 1\n1\tModel 1\n" in tree, "the reopened tree holds the scan and its model: %r" % tree)
    log = session.simulator_log()
    sent = sum(int(n) for n in re.findall(r"sent batch line \d+ view \d+ with (\d+) points", log))
    check(sent > 1000, "the simulator sent the scan's points (%d)" % sent)
    check("include Server\\preMotionPlaning.txt" in log, "the start script included the default sequence file")
    copy = os.path.join(session.folder, "LastMPSequenceFile.txt")
    check(os.path.exists(copy) and open(copy, "rb").read() ==
          b"DEFINE PELVARAVERSION 4.4\r\ninclude server\\settings\\Standby.txt\r\n",
          "the sequence copy holds the standby script that ended the scan")
    if check(os.path.exists(f("view.png")), "the view was saved after the scan"):
        w, h, rows = e2e.read_png(f("view.png"))
        drawn = sum(1 for y in range(h // 4, 3 * h // 4) for x in range(w // 4, 3 * w // 4)
                    if not e2e.near(rows[y][x], e2e.BACKGROUND, 30))
        check(drawn > 2000, "the scanned points show in the view's middle (%d pixels)" % drawn)
        for x, y in ((2, 2), (w - 3, 2)):
            check(e2e.near(rows[y][x], e2e.BACKGROUND), "the background at corner (%d, %d)" % (x, y))
    check(os.path.exists(f("form.png")), "the scan form was saved")


if __name__ == "__main__":
    sys.exit(main())
