#!/usr/bin/python3
"""End to end: the dental selection and second prescan in the real program.

The program (from a temporary copy of its program folder, as the scanning
edition for dental casts) scans a cast with "User selection" on against our
scan-server simulator. After the prescan the selection tools come up; the
command script marks a circle on the prescan's surface and presses Finish.
Checked: the simulator received the second prescan of the cast (six views,
each with its rotations, its linear range inside the scanner's limits and
its image window) and scanned that region, the scan ended (state 5) with
the points outside the region's box marked, and the scan form was saved as
a picture during the selection step.

Usage: dental_selection_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import re
import sys

import scan_e2e_support as support

check = support.check


def definitions():
    """The user's skin definitions: the dental application."""
    components = {"ComboBoxTS0ApplicationType": 4, "EditTreeFileName": "Trees\\ScanningTreeDental.qvm",
                  "EditApplicationXmlFile": "Trees\\PelvaraDental.xml", "ComboBoxDentalApplication": 0}
    lines = ['<SkinDefinitions ver="1.5">', '  <Form name="Scan Preferences 1" Name="Scan Preferences 1">']
    lines += ['    <Component Name="%s" Value="%s"/>' % item for item in components.items()]
    return "\n".join(lines + ["  </Form>", "</SkinDefinitions>", ""])


def main():
    return support.main("wb_dental_selection_e2e_", run)


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    os.makedirs(os.path.join(session.config, "quorin"), exist_ok=True)
    open(os.path.join(session.config, "quorin", "Pelvara.xml"), "w").write(definitions())
    sim, port = session.start_simulator(simulator)
    try:
        lines = [
            "wait-activation",
            "wait 1000",
            "scan-dental 4",
            "scan-server 127.0.0.1 %d" % port,
            "scan-start",
            "wait-scan-selection",
            "scan-points " + f("prescan.txt"),
            "scan-select-circle 0 20 0 6",
            "wait 300",
            "save-scan-form-png " + f("selection.png"),
            "save-window-png " + f("selection-window.png"),
            "scan-finish-selection",
            "wait-scan-state 5",
            "scan-points " + f("done.txt"),
            "quit",
        ]
        session.run_script(lines, options=["--edition", "4"])
    finally:
        sim.terminate()
        sim.wait()

    session.keep_pictures("dental-selection-e2e-", ("selection.png", "selection-window.png"))
    session.check_script_ran()
    log = session.simulator_log()
    scripts = re.findall(r"received type 5 script of \d+ bytes:\n(.*?)\n\n", log, re.S)
    second = [s for s in scripts if "Second cast prescan.txt" in s]
    if check(len(second) == 1, "the simulator received one second prescan of the cast (%d scripts)" % len(scripts)):
        text = second[0]
        check("// Second prescan, linear axis limits are based on user selections" in text, "its heading")
        check(re.search(r"CylinderDiameter = \d+\.\d\d", text) is not None, "its cylinder diameter")
        for t, base in enumerate((0, 120, 240, 60, 180, 300)):
            rotate = re.search(r"DEFINE ROTATEAXISSTART%d (-?\d+\.\d+)" % t, text)
            start = re.search(r"DEFINE LINEARAXISSTART%d (-?\d+\.\d+)" % t, text)
            end = re.search(r"DEFINE LINEARAXISEND%d (-?\d+\.\d+)" % t, text)
            window = re.search(r"DEFINE BOUNDINGBOX0%d((?: -?\d+\.\d+){8})" % t, text)
            if check(rotate and start and end and window, "view %d has its rotation, range and window" % t):
                # The rotations follow the table's turn during the prescan.
                check((float(rotate.group(1)) - base) % 1 == 0, "view %d turns a whole degree offset" % t)
                lo, hi = float(start.group(1)), float(end.group(1))
                check(-59.8 - 1e-6 <= lo <= hi <= 59.8 + 1e-6, "view %d travels %.2f .. %.2f inside the limits" %
                      (t, lo, hi))
        after = log[log.find("Second cast prescan.txt"):]
        sent = sum(int(n) for n in re.findall(r"sent batch line \d+ view \d+ with (\d+) points", after))
        check(sent > 100, "the simulator scanned the selected region (%d points)" % sent)
    prescan = open(f("prescan.txt")).read() if os.path.exists(f("prescan.txt")) else ""
    done = open(f("done.txt")).read() if os.path.exists(f("done.txt")) else ""
    match = re.match(r"points (\d+) marked (\d+)", done)
    if check(match is not None, "the scan's points were counted at its end: %r (prescan %r)" % (done, prescan)):
        points, marked = int(match.group(1)), int(match.group(2))
        check(0 < marked < points, "the points outside the region's box are marked (%d of %d)" % (marked, points))
    check(os.path.exists(f("selection.png")), "the scan form was saved in the selection step")


if __name__ == "__main__":
    sys.exit(main())
