#!/usr/bin/python3
"""End to end: a day's first scans in the scanning edition, as a new
operator makes them.

The program (from a temporary copy of its program folder, with its own
configuration and data folders) starts as edition 4 for ear impressions;
our scan-server simulator scans a sphere, paced like a real scanner.
Checked: while the scan runs its points are in the view (pixels of the view
read back against the view before the scan) and counted on the status line;
the simulator's progress rises once over the whole scan, through every
view, to 100; the save dialog after the scan is cancelled, and File > Exit
then asks about the unsaved scan (answered No, the program ends). The
scan settings: changing the application type shows that type's pages at
once (the Ftp page of the two-sided ear impression, the Dental page) and
puts that type's tree and presets files into their fields; Cancel keeps the
stored type, OK stores the choice in the user's skin definitions and says
that it takes effect at the next start, and the next start runs the chosen
type. The file toolbar's two Open and two Save buttons have hints of their
own.

Usage: scanning_daily_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e

EAR = {"ComboBoxTS0ApplicationType": 1, "EditTreeFileName": "Trees\\ScanningTreeEarImpression.qvm",
       "EditApplicationXmlFile": "Trees\\PelvaraEarImpression.xml", "CheckBoxAutoExit": 0,
       "CheckBoxShowScanInfo": 0, "ComboBoxFinalView": 1, "CheckBoxPromptCylinderDiam": 0}


def definitions(components):
    lines = ['<SkinDefinitions ver="1.5">', '  <Form name="Scan Preferences 1" Name="Scan Preferences 1">']
    lines += ['    <Component Name="%s" Value="%s"/>' % item for item in components.items()]
    return "\n".join(lines + ["  </Form>", "</SkinDefinitions>", ""])


class Program:
    """The program as edition 4 with a command script; the scan server's
    port in the user's settings store and the data root below the work
    folder."""

    def __init__(self, session, port):
        self.session = session
        self.quorin = os.path.join(session.config, "quorin")
        os.makedirs(self.quorin, exist_ok=True)
        open(os.path.join(self.quorin, "Pelvara.xml"), "w").write(definitions(EAR))
        open(os.path.join(self.quorin, "registry.txt"), "w").write(
            "[SOFTWARE\\\\Quorin\\\\Scanner]\ni:ScanServerPort=%d\n" % port)
        self.data = os.path.join(session.work, "data")
        os.makedirs(self.data, exist_ok=True)

    def run(self, name, lines, timeout=150):
        f = self.session.f
        script = f(name + "-script.txt")
        open(script, "w").write("\n".join(lines + [""]))
        environment = dict(os.environ)
        environment.update({"XDG_CONFIG_HOME": self.session.config, "XDG_RUNTIME_DIR": self.session.runtime,
                            "HOME": self.session.work, "QT_QPA_PLATFORM": "xcb",
                            "WB_PROGRAM_DIR": self.session.folder + "/", "WB_DATA_ROOT": self.data + "/"})
        with open(f(name + "-stderr.txt"), "w") as err:
            process = subprocess.Popen([self.session.executable, "--edition", "4", "--command-script", script],
                                       cwd=self.session.work, env=environment, stdout=err, stderr=err)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                check(False, "%s: the program ended within %d s" % (name, timeout))
        output = open(f(name + "-stderr.txt"), errors="replace").read()
        if not check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", output) is not None,
                     "%s: every command of the script succeeded" % name):
            sys.stdout.write(output[-6000:])
        check(process.returncode == 0, "%s: the program exited with 0 (got %s)" % (name, process.returncode))
        return output


def dark_pixels(path):
    """The pixels of a view picture darker than its background (points),
    the logo in the bottom right corner left out."""
    width, height, rows = e2e.read_png(path)
    return sum(1 for y, row in enumerate(rows) for x, p in enumerate(row)
               if max(p) < 160 and not (x > width - 170 and y > height - 110))


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def run_scan(session, program):
    """A scan seen while it runs, its save cancelled, then Exit."""
    f = session.f
    output = program.run("scan", [
        "wait-activation", "wait 500",
        "save-view-png " + f("before.png"),
        "skin-click btnekScanPerformScan",
        "wait-scan-state 4",
        "wait 4000",
        "save-view-png " + f("during.png"),
        "scan-result " + f("during.txt"),
        "controls-text %s Gauge1" % f("during-gauge.txt"),
        "save-window-png " + f("during-window.png"),
        "wait-skin-step 4",
        "wait 1000",
        "scan-result " + f("after.txt"),
        "gauge-labels " + f("labels.txt"),
        "quit",
    ])
    during = read(f("during.txt"))
    points = re.search(r"^points (\d+)$", during, re.M)
    check("state 4\n" in during and points is not None and int(points.group(1)) > 100,
          "scan: points arrived while the scan still ran (%r)" % during)
    shown = re.search(r"^status Points scanned: (\d+)$", during, re.M)
    check(shown is not None and int(shown.group(1)) > 100, "scan: the status line counts them (%r)" % during)
    if check(os.path.exists(f("before.png")) and os.path.exists(f("during.png")), "scan: the view was pictured"):
        before, during = dark_pixels(f("before.png")), dark_pixels(f("during.png"))
        check(during > before + 50, "scan: the view shows the points during the scan (%d dark pixels, %d before)"
              % (during, before))
    check("Gauge1 visible=1" in read(f("during-gauge.txt")), "scan: the progress bar shows during the scan (%r)"
          % read(f("during-gauge.txt")))
    labels = read(f("labels.txt")).splitlines()
    check(any(re.fullmatch(r"Points scanned: \d+", label) for label in labels)
          and "Post-processing. The object may now be removed from the scanner." in labels,
          "scan: the status bar told the points scanned, then the post-processing (%r)" % labels[:3])
    check("state 5\n" in read(f("after.txt")), "scan: the scan finished (%r)" % read(f("after.txt")))
    log = session.simulator_log()
    lines = re.findall(r"sent batch line \d+ view (\d+) with \d+ points at ([\d.]+) %", log)
    progress = [float(p) for _, p in lines]
    check(len({v for v, _ in lines}) > 1 and all(a <= b for a, b in zip(progress, progress[1:]))
          and progress and progress[-1] == 100.0 and progress[0] < 10,
          "scan: the progress rises once over the %d views of the scan to 100 (%r ... %r)"
          % (len({v for v, _ in lines}), progress[:3], progress[-3:]))
    check(re.search(r'dialog "[^"]*" closed', output) is not None, "scan: the save dialog was shown and cancelled")
    check("message (answered no, the script quits): The scan has not been saved. Save it before closing?" in output,
          "scan: Exit asked about the unsaved scan")


def run_settings(session, program):
    """Scan settings chosen, cancelled, chosen and kept over a restart."""
    f = session.f
    output = program.run("settings", [
        "wait-activation", "wait 500",
        "controls-text %s BtnSFile BtnSave BtnSaveScan BtnSScanLog" % f("file-buttons.txt"),
        "dialog-answer - ComboBoxTS0ApplicationType=7 after %s click BtnCancel" % f("rindel.txt"),
        "skin-click btnekScanPreferences",
        "dialog-answer %s ComboBoxTS0ApplicationType=4 after %s click BtnOK" % (f("ear.png"), f("dental.txt")),
        "skin-click btnekScanPreferences",
        "quit",
    ])
    rindel = read(f("rindel.txt"))
    check("tab Ftp\n" in rindel, "settings: the Ftp page shows as soon as the two-sided type is chosen (%r)"
          % rindel.splitlines()[:6])
    check("EditTreeFileName=Trees\\ScanningTreeEarImpressionRindel.qvm\n" in rindel
          and "EditApplicationXmlFile=Trees\\PelvaraEarImpressionRindel.xml\n" in rindel,
          "settings: the type's tree and presets files follow the type at once")
    dental = read(f("dental.txt"))
    check("tab Dental\n" in dental and "tab Ftp\n" not in dental,
          "settings: after Cancel and the Dental type its pages show (%r)" % dental.splitlines()[:6])
    check("takes effect when the program is started again" in output, "settings: OK says when the type applies")
    saved = os.path.join(program.quorin, "Pelvara.xml")
    values = {}
    if check(os.path.exists(saved), "settings: the user's skin definitions are there"):
        form = ElementTree.parse(saved).getroot().find("Form")
        values = {c.get("Name"): c.get("Value") for c in form.iter("Component")} if form is not None else {}
    check(values.get("ComboBoxTS0ApplicationType") == "4"
          and values.get("EditTreeFileName") == "Trees\\ScanningTreeDental.qvm"
          and values.get("EditApplicationXmlFile") == "Trees\\PelvaraDental.xml",
          "settings: OK stored the type with its tree and presets files (%r)"
          % {k: v for k, v in values.items() if k.startswith(("Combo", "Edit"))})
    hints = dict(re.findall(r'^(\S+) .*hint="(.*)"$', read(f("file-buttons.txt")), re.M))
    check(len(hints) == 4 and len(set(hints.values())) == 4 and "Open" not in hints.values()
          and "Save" not in hints.values(), "settings: the file toolbar's Open and Save buttons are told apart (%r)"
          % hints)
    program.run("restart", ["wait-activation", "wait 1000", "skin-text " + f("restart.txt"),
                            "tree-text " + f("restart-tree.txt"), "quit"])
    skin = read(f("restart.txt"))
    check(re.search(r" type 4 dental ", skin) is not None,
          "restart: the program starts with the chosen type (%r)" % skin.splitlines()[:3])


def run(program, simulator, work):
    session = support.Session(program, work)
    open(session.f("sphere.stl"), "wb").write(e2e.binary_stl(e2e.sphere_facets(10.0, 48, 96)))
    sim = subprocess.Popen([simulator, "--port", "0", "--mesh", session.f("sphere.stl"), "--line-pause", "10",
                            "--log", session.f("sim.log")], stdout=subprocess.PIPE, encoding="utf-8",
                           errors="replace")
    port = int(sim.stdout.readline())
    try:
        setup = Program(session, port)
        run_scan(session, setup)
        run_settings(session, setup)
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scanning-daily-e2e-", ("before.png", "during.png", "during-window.png", "ear.png"))


if __name__ == "__main__":
    sys.exit(support.main("wb_scanning_daily_e2e_", run))
