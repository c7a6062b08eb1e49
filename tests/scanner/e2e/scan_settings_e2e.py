#!/usr/bin/python3
"""End to end: the scan settings in the real program choose the scan server.

The program (from a temporary copy of its program folder, with the scanner
list as installed: "This Computer" alone, to which this test adds
"localhost") makes a document with a scan feature and the scan settings,
points the scan form at no address, chooses "localhost" in the scan settings
and presses OK. Checked: OK wrote the scanner list with "localhost" as the
current scanner (read with ElementTree), the scan form took the address the
name resolves to, and a scan then reaches the simulator and ends.

Usage: scan_settings_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

import scan_e2e_support as support

check = support.check


def main():
    return support.main("wb_scan_settings_e2e_", run)


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    listed = os.path.join(session.folder, "PelvaraPrefScannerList.xml")
    if check(os.path.exists(listed), "the program folder holds the installed scanner list"):
        installed = ElementTree.parse(listed).getroot()
        check([e.text for e in installed.iter("ScannerName")] == ["This Computer"],
              "the installed list holds This Computer alone")
        # The lab's own scan-server PC, here one whose name resolves on this
        # machine alone.
        scanners = installed.find("Scanners/ScannerList")
        name = ElementTree.SubElement(ElementTree.SubElement(scanners, "Scanner"), "ScannerName")
        name.text = "localhost"
        ElementTree.ElementTree(installed).write(listed)
    session.scan_with_simulator(simulator, lambda port: [
        "add-scan-settings",
        "scan-server 0.0.0.0 %d" % port,
        "scan-settings-scanner localhost",
        "save-scan-settings-png " + f("settings.png"),
        "scan-settings-ok",
        "tree-text " + f("tree.txt"),
        "scan-start",
        "wait-scan-state 5",
        "save-scan-form-png " + f("form.png"),
        "save-tree " + f("scan.qvm"),
        "close-all",
        "open-tree " + f("scan.qvm"),
        "wait-view",
        "tree-text " + f("reopened.txt"),
        "quit",
    ])

    session.keep_pictures("scan-settings-e2e-", ("settings.png", "form.png"))
    session.check_script_ran()
    if check(os.path.exists(f("tree.txt")), "the tree was listed"):
        tree = open(f("tree.txt")).read()
        check("0\tScan preferences1\n" in tree, "the tree holds the scan settings: %r" % tree)
    if check(os.path.exists(f("reopened.txt")), "the saved tree was reopened"):
        tree = open(f("reopened.txt")).read()
        check("\tScan preferences1\n" in tree, "the reopened tree holds the scan settings: %r" % tree)
    if check(os.path.exists(listed), "OK left the scanner list in the program folder"):
        saved = ElementTree.parse(listed).getroot()
        check(saved.findtext("Scanners/DefaultScannerName") == "localhost",
              "the list names the chosen scanner as the current one")
        check([e.text for e in saved.iter("ScannerName")] == ["This Computer", "localhost"],
              "the list keeps both scanners in order")
    log = session.simulator_log()
    sent = sum(int(n) for n in re.findall(r"sent batch line \d+ view \d+ with (\d+) points", log))
    check(sent > 1000, "the simulator at the chosen scanner's address sent the scan's points (%d)" % sent)
    check("received type 19" in log, "the scan asked the chosen scanner for its calibration")
    check(os.path.exists(f("settings.png")), "the scan settings were saved as a picture")


if __name__ == "__main__":
    sys.exit(main())
