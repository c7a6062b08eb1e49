#!/usr/bin/python3
"""End to end: the scanning workflow in the real program.

Our scan-server simulator (on a free loopback port, which the scan settings'
store names) scans a known ear impression; the program starts as the
scanning edition with a job file ("-f") and auto-exit, and one click on
Scan makes the saved, triangulated model. Checked: the scan starts without
a question on a fresh skin; the gauge's label shows the post-processing
text; the result is closed by admesh and edge-manifold by Open3D and lies
within three noise widths of the impression (Open3D's distances); the
scan information reads as the workflow builds it; the model and its line
in ScanInfo.txt are written (read back with admesh and field by field) and
the program ends by itself. The finished scan's window is pictured. Two
pontic scans go through the register-to-previous question, the alignment
and the turn editor into the pontic library. A cast with cylinders gets the
cylinder's CAD model registered at a picked post (real X input), cut in and
taken back in the implant cylinders editor; the same cast scanned with its
superstructure and the superstructure merged end in the transform report.
A cast is scanned with a selection, three dies marked on it, scanned in
the holder (two at once, then one, the simulator's head swinging down onto
their tops), registered and merged, each within 0.05 of its true place. Under a
registration error threshold of 0 a die's registration is refused and the
program asks for corresponding points: one picked on the die and one on
the cast, the threshold raised, OK merges the die at its place.
A lower and an upper orthodontic cast are scanned one after the other and
aligned, the upper one checked against its true place, and both loaded at
once from STL files. A lower cast scanned and saved as a PTA with its
calibration is loaded again and processed into a cast at its true place;
without its calibration, or with a broken one, it is refused with the
reason. Both casts and a two-sided model of them are loaded from STL files
and the two-sided registration puts each cast onto its side of the model.

Usage: scan_workflow_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim PATH/TO/agent-sim
"""

import contextlib
import datetime
import json
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e
PYTHON = "/usr/bin/python3"
NOISE = 0.01
# The simulator's own sampling (200 rays per laser fan, a scan line every
# half millimetre): coarser scans leave clusters too small for the
# triangulation's reduction.
SCAN_OPTIONS = []

# An ear impression: a canal that narrows and bends off a rounder concha,
# about 20 x 28 mm, closed.
IMPRESSION = """
import sys
import numpy as np, open3d as o3d
mesh = o3d.geometry.TriangleMesh.create_sphere(radius=1.0, resolution=80)
v = np.asarray(mesh.vertices)
t = (v[:, 1] + 1) / 2
r = 9.0 * (1 - 0.55 * t ** 1.5)
out = np.stack([r * v[:, 0] * (1 + 0.15 * np.cos(3 * np.pi * t)) + 6.0 * t ** 2, 14.0 * v[:, 1], r * v[:, 2] * 0.8],
               axis=1)
mesh.vertices = o3d.utility.Vector3dVector(out)
mesh.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[1], mesh)
"""

# Open3D on a result: facet count, edge-manifold, and the distances of its
# vertices to the impression's surface (mean and 95th percentile).
MEASURE = """
import sys
import numpy as np, open3d as o3d
mesh = o3d.io.read_triangle_mesh(sys.argv[1])
mesh.merge_close_vertices(1e-6)
body = o3d.t.geometry.TriangleMesh.from_legacy(o3d.io.read_triangle_mesh(sys.argv[2]))
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(body)
d = scene.compute_distance(o3d.core.Tensor(np.asarray(mesh.vertices), dtype=o3d.core.Dtype.Float32)).numpy()
print(len(mesh.triangles), int(mesh.is_edge_manifold(allow_boundary_edges=False)), "%.5f" % d.mean(),
      "%.5f" % np.percentile(d, 95))
"""


# The vertex count of an STL file, its corners merged as a mesh's vertices.
VERTICES = """
import sys
import open3d as o3d
mesh = o3d.io.read_triangle_mesh(sys.argv[1])
mesh.merge_close_vertices(1e-6)
print(len(mesh.vertices))
"""


def python(script, *args):
    said = subprocess.run([PYTHON, "-c", script] + list(args), capture_output=True, encoding="utf-8", errors="replace")
    if said.returncode != 0:
        sys.stdout.write(said.stderr)
    return said.stdout.split()


def admesh_report(stl):
    report = subprocess.run(["admesh", stl], capture_output=True, encoding="utf-8", errors="replace").stdout
    figures = {}
    for line in report.splitlines():
        match = re.match(r"(Number of facets|Facets with \d disconnected edges?|Number of parts)\s*:\s*(\d+)", line)
        if match:
            figures[match.group(1)] = int(match.group(2))
    return figures


def definitions(components):
    lines = ['<SkinDefinitions ver="1.5">', '  <Form name="Scan Preferences 1" Name="Scan Preferences 1">']
    lines += ['    <Component Name="%s" Value="%s"/>' % item for item in components.items()]
    return "\n".join(lines + ["  </Form>", "</SkinDefinitions>", ""])


class Program:
    """The program as edition 4 with a command script; the scan server's
    port in the user's settings store and the data root below the work
    folder."""

    def __init__(self, session, port, components):
        self.session = session
        quorin = os.path.join(session.config, "quorin")
        os.makedirs(quorin, exist_ok=True)
        open(os.path.join(quorin, "Pelvara.xml"), "w").write(definitions(components))
        open(os.path.join(quorin, "registry.txt"), "w").write(
            "[SOFTWARE\\\\Quorin\\\\Scanner]\ni:ScanServerPort=%d\n" % port)
        self.data = os.path.join(session.work, "data")
        os.makedirs(self.data, exist_ok=True)

    def run(self, name, arguments, lines, timeout=200, agent=None, drive=None):
        f = self.session.f
        script = f(name + "-script.txt")
        open(script, "w").write("\n".join(lines + [""]))
        environment = dict(os.environ)
        environment.update({"XDG_CONFIG_HOME": self.session.config, "XDG_RUNTIME_DIR": self.session.runtime,
                            "HOME": self.session.work, "QT_QPA_PLATFORM": "xcb",
                            "WB_PROGRAM_DIR": self.session.folder + "/", "WB_DATA_ROOT": self.data + "/"})
        with open(f(name + "-stderr.txt"), "w") as err:
            command = [self.session.executable, "--edition", "4", "--command-script", script] + arguments
            if agent:
                command = agent + ["--"] + command
            process = subprocess.Popen(command, cwd=self.session.work, env=environment, stdout=err, stderr=err)
            try:
                # Real X input where the script waits for it.
                if drive:
                    drive(process)
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                check(False, "%s: the program ended within %d s" % (name, timeout))
        output = open(f(name + "-stderr.txt"), errors="replace").read()
        return process.returncode, output


def script_ran(name, returncode, output):
    if not check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", output) is not None,
                 "%s: every command of the script succeeded" % name):
        sys.stdout.write(output[-6000:])
    check(returncode == 0, "%s: the program exited with 0 (got %s)" % (name, returncode))


def start_simulator(session, name, extra=(), mesh="impression.stl"):
    f = session.f
    sim = subprocess.Popen([session.simulator, "--port", "0", "--mesh", f(mesh), "--noise", str(NOISE),
                            "--seed", "7", "--log", f(name + "-sim.log")] + SCAN_OPTIONS + list(extra),
                           stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
    return sim, int(sim.stdout.readline())


EAR = {"ComboBoxTS0ApplicationType": 1, "EditTreeFileName": "Trees\\ScanningTreeEarImpression.qvm",
       "EditApplicationXmlFile": "Trees\\PelvaraEarImpression.xml", "CheckBoxAutoExit": -1,
       "CheckBoxShowScanInfo": -1, "ComboBoxFinalView": 1, "CheckBoxPromptCylinderDiam": 0}


def run_single_ear(session):
    """One click on Scan: scanned, post-processed, saved under the job's
    name, the program ends."""
    f = session.f
    sim, port = start_simulator(session, "ear")
    program = Program(session, port, EAR)
    result = f("ear-result.stl")
    open(f("job.xml"), "w").write("<Job><HearingAid><ScanModel>ear-result.stl</ScanModel></HearingAid></Job>\n")
    try:
        code, output = program.run("ear", ["-f", f("job.xml")], [
            "wait-activation", "wait 500", "skin-text " + f("ear-fresh.txt"),
            "skin-click btnekScanPerformScan",
            "wait-terminate 150000",
            "gauge-labels " + f("ear-gauge.txt"),
            "skin-text " + f("ear-done.txt"),
            "save-window-png " + f("ear-window.png"),
            "save-view-png " + f("ear-view.png"),
        ])
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["ear-window.png", "ear-view.png"])
    script_ran("single ear", code, output)
    fresh = open(f("ear-fresh.txt")).read() if os.path.exists(f("ear-fresh.txt")) else ""
    check(" fresh 1 " in fresh, "single ear: the skin starts fresh (%r)" % fresh.splitlines()[:2])
    questions = [line for line in output.splitlines() if line.startswith("Confirmation:")]
    check(not any("You are about to start a scan" in q for q in questions),
          "single ear: Scan on a fresh skin asks nothing (%r)" % questions)
    labels = open(f("ear-gauge.txt")).read().splitlines() if os.path.exists(f("ear-gauge.txt")) else []
    check("Post-processing. The object may now be removed from the scanner." in labels,
          "single ear: the gauge's label showed the post-processing text (%r)" % labels)
    # The information dialog, as the message sink echoed it.
    info = re.search(r"Information: (Scan time : \d+ secs\r?\n.*?Acquisition date: \d{4}-\d\d-\d\d)", output, re.S)
    if check(info is not None, "single ear: the scan information was shown"):
        lines = info.group(1).replace("\r", "").split("\n")
        check(len(lines) == 5 and re.fullmatch(r"Total time : \d+ secs", lines[1]) is not None
              and re.fullmatch(r"Number of scan points: \d+", lines[2]) is not None
              and re.fullmatch(r"Final number of triangles: \d+", lines[3]) is not None,
              "single ear: the information reads time, time, points, triangles, date: %r" % lines)
    if not check(os.path.exists(result), "single ear: the model was saved under the job's name"):
        return
    figures = admesh_report(result)
    open_edges = sum(v for k, v in figures.items() if k.startswith("Facets with"))
    check(figures.get("Number of facets", 0) > 2000 and open_edges == 0,
          "single ear: admesh reads a closed mesh (%r)" % figures)
    said = python(MEASURE, result, f("impression.stl"))
    if check(len(said) == 4, "single ear: Open3D measured the result (%r)" % said):
        print("single ear: %s facets, mean distance %s mm, 95th percentile %s mm" % (said[0], said[2], said[3]))
        check(said[1] == "1", "single ear: the result is edge-manifold by Open3D")
        check(float(said[2]) <= 3 * NOISE, "single ear: the result lies within 3 noise widths of the impression "
              "on average (%s mm)" % said[2])
    info_file = f("ScanInfo.txt")
    if check(os.path.exists(info_file), "single ear: ScanInfo.txt was written beside the model"):
        line = open(info_file, newline="").read()
        check(line.endswith("\r\n") and line.count("\r\n") == 1, "single ear: one line was appended")
        fields = line.rstrip("\r\n").split(";")
        check(len(fields) == 14, "single ear: the line has 14 fields (%r)" % fields)
        if len(fields) == 14:
            check(fields[0] == "File name" and fields[1] == result, "single ear: the file name field %r" % fields[1])
            check(fields[2] == "Scan time" and fields[3].isdigit() and fields[4] == "Total time"
                  and fields[5].isdigit(), "single ear: the two times %r" % fields[2:6])
            check(fields[6] == "Number of scan points" and int(fields[7]) > 1000, "scan points %r" % fields[6:8])
            check(fields[8] == "Final number of points" and fields[10] == "Final number of triangles"
                  and int(fields[11]) == figures.get("Number of facets"),
                  "single ear: the final counts are the saved model's (%r)" % fields[8:12])
            check(fields[12] == "Acquisition date" and fields[13] == datetime.date.today().isoformat(),
                  "single ear: the acquisition date %r" % fields[12:])


class FtpServer:
    """Debian's pyftpdlib on a free loopback port, serving a folder."""

    def __init__(self, session):
        self.root = session.f("ftp")
        os.makedirs(os.path.join(self.root, "orders"))
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.user, self.password = "lab", "ftp-Secret-3"
        self.process = subprocess.Popen([PYTHON, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", str(self.port), "-d",
                                         self.root, "-w", "-u", self.user, "-P", self.password],
                                        stdout=subprocess.DEVNULL, stderr=open(session.f("ftp.log"), "w"))
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)

    def stop(self):
        self.process.terminate()
        self.process.wait()


# A coarse scan: too few points for the triangulation, whose container then
# stops the post-processing with its reason; enough for the workflow's
# refusals.
COARSE = ["--fan-rays", "80", "--line-step", "1.5"]


def run_prompt_and_report(session):
    """The object prompt answered Medium before an ear's scan, whose job run
    without auto-exit saves nothing at its finish; then a dental cast's error
    report (a dental type's button) with its point file and text."""
    f = session.f
    sim, port = start_simulator(session, "prompt")
    settings = dict(EAR)
    settings.update({"CheckBoxAutoExit": 0, "CheckBoxShowScanInfo": 0, "CheckBoxPromptCylinderDiam": -1,
                     "EditCylDiameterTrackBar": 2})
    program = Program(session, port, settings)
    open(f("job2.xml"), "w").write("<Job><HearingAid><ScanModel>job2.stl</ScanModel></HearingAid></Job>\n")
    try:
        code, output = program.run("prompt", ["-f", f("job2.xml")], [
            "wait-activation", "wait 500",
            "dialog-answer %s click BtnBBMedium" % f("prompt.png"),
            "skin-click btnekScanPerformScan",
            "wait-skin-step 4 150000",
            "skin-text " + f("prompt-skin.txt"),
            "quit",
        ])
    finally:
        sim.terminate()
        sim.wait()
    script_ran("prompt", code, output)
    check(os.path.exists(f("prompt.png")) and 'dialog "Information" answered' in output,
          "prompt: the object prompt was the scan's first question")
    check(not os.path.exists(f("job2.stl")), "prompt: \"-f\" without auto-exit saved nothing")
    skin = open(f("prompt-skin.txt")).read() if os.path.exists(f("prompt-skin.txt")) else ""
    check(" saved 0 " in skin, "prompt: the finished scan is not saved (%r)" % skin.splitlines()[:2])

    sim, port = start_simulator(session, "report")
    settings = dict(TWO_SIDE_CAST)
    settings.update({"CheckBoxAutoStart": 0, "CheckBoxShowScanInfo": -1})
    program = Program(session, port, settings)
    try:
        code, output = program.run("report", [], [
            "wait-activation", "wait 500", "skin-click btnekScanPerformScan",
            "wait-message 150000 Scan time :",
            "dialog-answer %s TntMemo1=Holes%%20at%%20the%%20tip click BtnOK" % f("report-form.png"),
            "dialog-answer - file=" + f("report.pts"),
            "skin-click btnekScanErrorReport",
            "wait-file " + f("report.txt"),
            "save-window-png " + f("report-window.png"),
            "quit",
        ])
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["prompt.png", "report-form.png", "report-window.png"])
    script_ran("error report", code, output)
    check(os.path.exists(f("report-form.png")), "error report: the report's window showed")
    check(os.path.exists(f("report.pts")), "error report: the scan was saved as a point file")
    text = open(f("report.txt")).read() if os.path.exists(f("report.txt")) else ""
    check(text == "Holes at the tip", "error report: the report went beside it (%r)" % text)


def run_coarse_cast(session):
    """A two-sided cast scanned too coarsely for its triangulation: the
    post-processing ends in the container's reason instead of an empty
    mesh, saves nothing, and a new scan can begin."""
    f = session.f
    sim, port = start_simulator(session, "coarse", COARSE)
    settings = dict(TWO_SIDE_CAST)
    settings.update({"CheckBoxAutoStart": 0})
    program = Program(session, port, settings)
    try:
        code, output = program.run("coarse", [], [
            "wait-activation", "wait 500", "skin-click btnekScanPerformScan",
            "wait-message 150000 Post-processing could not complete",
            "skin-text " + f("coarse-skin.txt"), "quit",
        ])
    finally:
        sim.terminate()
        sim.wait()
    script_ran("coarse cast", code, output)
    check("Post-processing could not complete: Unable to rebuild triangulate container: "
          "The scan is too coarse to triangulate: " in output,
          "coarse cast: the post-processing says why it stopped")
    skin = open(f("coarse-skin.txt")).read() if os.path.exists(f("coarse-skin.txt")) else ""
    buttons = dict(re.findall(r"button (\S+) visible=\d enabled=(\d)", skin))
    check(buttons.get("btnekScanPerformScan") == "1" and buttons.get("btnekScanSave") == "0",
          "coarse cast: Scan can begin again, nothing can be saved (%r)" % buttons)


def run_obsolete_calibration(session):
    """A scan server with an obsolete calibration: the post-processing ends
    in its message, saves nothing, and a new scan can begin."""
    f = session.f
    sim, port = start_simulator(session, "calibration", COARSE + ["--bad-calibrations"])
    program = Program(session, port, EAR)
    open(f("job3.xml"), "w").write("<Job><HearingAid><ScanModel>job3.stl</ScanModel></HearingAid></Job>\n")
    try:
        code, output = program.run("calibration", ["-f", f("job3.xml")], [
            "wait-activation", "wait 500", "skin-click btnekScanPerformScan",
            "wait-message 150000 Post-processing could not complete",
            "skin-text " + f("calibration-skin.txt"), "gauge-labels " + f("calibration-gauge.txt"), "quit",
        ])
    finally:
        sim.terminate()
        sim.wait()
    script_ran("obsolete calibration", code, output)
    check("Post-processing could not complete: Invalid calibration file for assignment into subscan alignment!"
          in output, "obsolete calibration: the post-processing says why it stopped")
    check(not os.path.exists(f("job3.stl")), "obsolete calibration: nothing was saved")
    skin = open(f("calibration-skin.txt")).read() if os.path.exists(f("calibration-skin.txt")) else ""
    buttons = dict(re.findall(r"button (\S+) visible=\d enabled=(\d)", skin))
    check(buttons.get("btnekScanPerformScan") == "1" and buttons.get("btnekScanSave") == "0"
          and buttons.get("btnekScanSaveAndExit") == "0",
          "obsolete calibration: Scan can begin again, nothing can be saved (%r)" % buttons)
    labels = open(f("calibration-gauge.txt")).read().splitlines() if os.path.exists(f("calibration-gauge.txt")) else []
    check(labels[-1:] == [""], "obsolete calibration: the gauge's label is emptied (%r)" % labels)


TWO_EARS = {"ComboBoxTS0ApplicationType": 7, "EditTreeFileName": "Trees\\ScanningTreeEarImpressionRindel.qvm",
            "EditApplicationXmlFile": "Trees\\PelvaraEarImpressionRindel.xml", "CheckBoxAutoExit": 0,
            "CheckBoxShowScanInfo": 0, "CheckBoxPromptCylinderDiam": 0, "EditFtpDefaultOrderDir": "orders",
            "EditZipPassword": "zip-Secret-9"}


def run_two_ears(session):
    """The two-ear order with "Scan && Send": the left ear, then the right
    one, then the order's archive on the lab's FTP server."""
    f = session.f
    ftp = FtpServer(session)
    sim, port = start_simulator(session, "ears")
    settings = dict(TWO_EARS)
    settings.update({"EditFtpHost": "ftp://127.0.0.1:%d" % ftp.port, "EditFtpUserName": ftp.user,
                     "EditFtpPassword": ftp.password})
    program = Program(session, port, settings)
    try:
        code, output = program.run("ears", [], [
            "wait-activation", "wait 500", "document-count " + f("ears-count.txt"),
            "dialog-answer %s TntEditPatient=Jane%%20Doe TntEditRefNumber=R7 TntChBoxImpressionBoth=1 "
            "TntChBoxActionScanAndSend=1 click BtnBegin" % f("ears-order.png"),
            "toolbar-click BtnSScan",
            "wait-message 300000 File transfer finished successfully",
            "skin-text " + f("ears-skin.txt"),
            "save-window-png " + f("ears-window.png"),
            # The order buttons: Save keeps the sent order sent, Send warns
            # before it sends again, the scan log reopens both ears.
            "toolbar-click BtnSaveScan",
            "dialog-answer %s click BtnSend" % f("ears-send.png"),
            "toolbar-click BtnSSend",
            "wait-message 120000 already been transferred",
            "wait 3000",
            "dialog-answer %s click BtnOK" % f("ears-log.png"),
            "toolbar-click BtnSScanLog",
            "skin-text " + f("ears-reopened.txt"),
            "tree-models " + f("ears-models.txt"),
            "save-window-png " + f("ears-reopened.png"),
            "quit",
        ], timeout=400)
    finally:
        sim.terminate()
        sim.wait()
        ftp.stop()
    session.keep_pictures("scan-workflow-e2e-", ["ears-order.png", "ears-window.png", "ears-send.png", "ears-log.png",
                                                 "ears-reopened.png"])
    script_ran("two ears", code, output)
    check(open(f("ears-count.txt")).read().strip() == "2" if os.path.exists(f("ears-count.txt")) else False,
          "two ears: the program opened a document per ear")
    # Two scans, the left ear's first: the right ear's document is the active
    # one at the end.
    log = open(f("ears-sim.log")).read() if os.path.exists(f("ears-sim.log")) else ""
    starts = log.count("include Server\\preMotionPlaning.txt")
    check(starts == 2, "two ears: the simulator ran two scans (%d start scripts)" % starts)
    last = open(f("ears-skin.txt")).read() if os.path.exists(f("ears-skin.txt")) else ""
    check('caption "Right Ear"' in last, "two ears: the right ear was scanned last (%r)" % last.splitlines()[:3])
    orders = [n for n in os.listdir(os.path.join(program.data, "Quorin")) if n.endswith(".xml")] \
        if os.path.isdir(os.path.join(program.data, "Quorin")) else []
    if not check(len(orders) == 1, "two ears: one order in the order folder (%r)" % orders):
        return
    name = orders[0][:-4]
    def status(root):
        return [e.get("value") for e in root.iter("Property") if e.get("name") == "ScanOrderStatus"]

    current = ElementTree.parse(os.path.join(session.config, "quorin", "ScanInfo.xml")).getroot()
    check(status(current) == ["Transferred"], "two ears: the order is Transferred (%r)" % status(current))
    archive = os.path.join(ftp.root, "orders", name + "-01.zip")
    if check(os.path.exists(archive), "two ears: the archive %s is on the FTP server" % os.path.basename(archive)):
        listed = subprocess.run(["unzip", "-P", "zip-Secret-9", "-l", archive], capture_output=True, encoding="utf-8", errors="replace").stdout
        names = sorted(line.split()[-1] for line in listed.splitlines()[3:-2])
        check(names == sorted([name + ".xml", name + "-Left.hps", name + "-Right.hps"]),
              "two ears: it holds the order and both ears' scans (%r)" % names)
        test = subprocess.run(["unzip", "-P", "zip-Secret-9", "-t", archive], capture_output=True, encoding="utf-8", errors="replace")
        check(test.returncode == 0, "two ears: unzip reads every entry with the password")
        inside = subprocess.run(["unzip", "-P", "zip-Secret-9", "-p", archive, name + ".xml"], capture_output=True,
                                encoding="utf-8", errors="replace").stdout
        sent = status(ElementTree.fromstring(inside)) if inside.strip() else []
        # The last archive is the one Send put up again after its warning.
        check(sent == ["Transferred"], "two ears: the order went up again as sent, both scans with it (%r)" % sent)
        stored = open(f("ftp.log")).read().count("STOR " + archive) if os.path.exists(f("ftp.log")) else 0
        check(stored == 2, "two ears: Scan && Send, then Send, each stored the archive (%d)" % stored)
    for ear in ("Left", "Right"):
        scan = os.path.join(program.data, "Quorin", name + "-%s.hps" % ear)
        check(os.path.exists(scan) and os.path.getsize(scan) > 10000,
              "two ears: the %s ear's scan was saved in the order folder" % ear.lower())
    copy = os.path.join(program.data, "Quorin", name + ".xml")
    check(subprocess.run(["xmllint", "--noout", copy]).returncode == 0, "two ears: xmllint reads the order's copy")
    check(status(ElementTree.parse(copy).getroot()) == ["Transferred"],
          "two ears: Save after the send keeps the order Transferred")
    check(os.path.exists(f("ears-send.png")), "two ears: Send opened the send dialog after its warning")
    reopened = open(f("ears-reopened.txt")).read() if os.path.exists(f("ears-reopened.txt")) else ""
    check('caption "%s-Right.hps"' % name in reopened,
          "two ears: the scan log reopened the right ear's scan (%r)" % reopened.splitlines()[:3])
    models = open(f("ears-models.txt")).read() if os.path.exists(f("ears-models.txt")) else ""
    facets = [int(line.split("\t")[2]) for line in models.splitlines() if line.startswith("Model Scan")]
    check(facets[:1] and facets[0] > 1000, "two ears: the reopened scan is the model of the scan (%r)" % facets)


TWO_SIDE_CAST = {"ComboBoxTS0ApplicationType": 4, "EditTreeFileName": "Trees\\ScanningTreeDental.qvm",
                 "EditApplicationXmlFile": "Trees\\PelvaraDental.xml", "ComboBoxDentalApplication": 2,
                 "CheckBoxAutoStart": -1, "CheckBoxShowScanInfo": 0}


def run_agent(session):
    """agent-sim runs a dental two-side cast: its messages in order, its
    answer and the scan at the path it named; with a server error the
    failure and no scan."""
    f = session.f
    for name, extra, succeeds in (("agent", [], True), ("agent-error", ["--server-error"], False)):
        sim, port = start_simulator(session, name, extra)
        program = Program(session, port, TWO_SIDE_CAST)
        folder = f(name)
        os.makedirs(folder)
        record = os.path.join(folder, "agent.log")
        try:
            code, output = program.run(name, [], ["wait-activation", "wait-terminate 240000"], timeout=300,
                                       agent=[session.agent, "--folder", folder, "--log", record, "--timeout-ms",
                                              "280000"])
        finally:
            sim.terminate()
            sim.wait()
        script_ran(name, code, output)
        lines = open(record).read().splitlines() if os.path.exists(record) else []
        posted = [line.split()[1] for line in lines if line.startswith("posted ")]
        answer = dict(line.split(" ", 2)[1:] for line in lines if line.startswith("answer ") and line.count(" ") >= 2)
        check("exit 0" in lines, "%s: the agent saw the program end by itself (%r)" % (name, lines[-3:]))
        scan = os.path.join(folder, "scan.stl")
        if succeeds:
            check(posted == ["32640", "32642", "32643"], "%s: input read, set up, success in order (%r)"
                  % (name, posted))
            check(answer.get("res_code") == "0" and answer.get("res_text") == "Success",
                  "%s: the answer says success (%r)" % (name, answer))
            if check(os.path.exists(scan), "%s: the scan was saved where the agent asked" % name):
                said = python(MEASURE, scan, f("impression.stl"))
                vertices = python(VERTICES, scan)
                check(vertices and answer.get("number_of_points") == vertices[0],
                      "%s: number_of_points is the model's vertex count (%r, %r)"
                      % (name, answer.get("number_of_points"), vertices))
                check(len(said) == 4 and said[1] == "1", "%s: the saved cast is an edge-manifold mesh" % name)
        else:
            check(posted == ["32640", "32642", "32644"], "%s: input read, set up, failure in order (%r)"
                  % (name, posted))
            check(answer.get("res_code") == "1" and answer.get("res_text") == "Failure",
                  "%s: the answer says failure (%r)" % (name, answer))
            check(not os.path.exists(scan), "%s: nothing was saved" % name)


PONTIC = {"ComboBoxTS0ApplicationType": 6, "EditTreeFileName": "Trees\\ScanningTreePontic.qvm",
          "EditApplicationXmlFile": "Trees\\PelvaraPontic.xml", "CheckBoxShowScanInfo": 0,
          "RadioToothNumberingUNN": -1, "RadioToothNumberingFDI": 0, "CheckBoxMirrorPontic": 0}


def extent(stl):
    """The X and Y extents of an STL file's vertices."""
    said = python("import sys, numpy as np, open3d as o3d\n"
                  "v = np.asarray(o3d.io.read_triangle_mesh(sys.argv[1]).vertices)\n"
                  "print(*(v.max(0) - v.min(0))[:2])", stl)
    return [float(x) for x in said] if len(said) == 2 else None


def run_pontic(session):
    """Two pontic scans: the first is turned a quarter about Z in its editor
    and filed as tooth 8; the second is asked to register to the first,
    aligned, its editor closed as it opened, and filed as tooth 9; both are
    closed meshes by admesh."""
    f = session.f
    library = f("pontics") + "/"
    os.makedirs(library)
    sim, port = start_simulator(session, "pontic")
    settings = dict(PONTIC, EditPonticLibraryFolder=library)
    program = Program(session, port, settings)
    # The edit stands at 89 degrees; the up-down's click applies the 90th.
    quarter = ["set editRotZ 89", "click UpDownRotZUp"]
    try:
        code, output = program.run("pontic", [], [
            "wait-activation", "wait 500",
            "skin-click btnekScanPerformScan",
            "wait-form 150000 Transform Pontic",
        ] + quarter + [
            "save-form-png " + f("pontic-transform.png"),
            "ok",
            "dialog-answer - EditToothNumber=8 click ButtonOK",
            "skin-click btnekScanSave",
            "wait-file " + library + "Pontic Unn8.stl",
            "answer yes", "answer yes",
            "skin-click btnekScanPerformScan",
            "wait-form 150000 Align Pontic Scans",
            "ok",
            "wait-form 150000 Transform Pontic",
            "ok",
            "dialog-answer - EditToothNumber=9 click ButtonOK",
            "skin-click btnekScanSave",
            "wait-file " + library + "Pontic Unn9.stl",
            "quit",
        ], timeout=240)
    finally:
        sim.terminate()
        sim.wait()
    script_ran("pontic", code, output)
    # Every command succeeded, so the yes opened the alignment with the
    # previous pontic; the question came once, after the second click.
    asked = [line for line in output.splitlines() if "Register to previous pontic?" in line]
    scans = [m.start() for m in re.finditer(r"\d+: skin-click btnekScanPerformScan", output)]
    check(len(asked) == 1 and len(scans) == 2 and output.find("Register to previous pontic?") > scans[1],
          "pontic: the second scan, not the first, asks to register to the previous one (%r)" % asked)
    for tooth in (8, 9):
        stl = "%sPontic Unn%d.stl" % (library, tooth)
        if not check(os.path.exists(stl), "pontic: tooth %d was filed in the library" % tooth):
            continue
        figures = admesh_report(stl)
        open_edges = sum(v for k, v in figures.items() if k.startswith("Facets with"))
        check(figures.get("Number of facets", 0) > 500 and open_edges == 0,
              "pontic: admesh reads tooth %d as a closed mesh (%r)" % (tooth, figures))
    first, scanned = extent("%sPontic Unn8.stl" % library), extent(f("impression.stl"))
    if check(first is not None and scanned is not None, "pontic: the extents were measured"):
        # A quarter turn about Z swaps the X and Y extents of the scan (which
        # misses up to a millimetre of the impression).
        check(abs(first[0] - scanned[1]) < 1.5 and abs(first[1] - scanned[0]) < 1.5,
              "pontic: the up-down clicks turned the first pontic a quarter (%r from %r)" % (first, scanned))


# A dental cast: a base block with three dies standing on it at known
# places along X; each die is a half ellipsoid under a cone whose point is
# its place, and the die files hold one die, or two on the holder, standing
# on Y = 0.
DIE_PLACES = [(-12.0, 9.0, 0.0), (0.0, 9.0, 0.0), (12.0, 9.0, 0.0)]
CAST = """
import sys, json
import numpy as np, open3d as o3d
def die():
    mesh = o3d.geometry.TriangleMesh.create_sphere(radius=1.0, resolution=40)
    v = np.asarray(mesh.vertices)
    # The upper half tapers to a point: the scanner's level views see its
    # flanks up to the top, where a rounded top would be out of their sight.
    up = v[:, 1] > 0
    v[up, 0] *= (1 - v[up, 1]) / np.maximum(np.sqrt(1 - v[up, 1] ** 2), 1e-9)
    v[up, 2] *= (1 - v[up, 1]) / np.maximum(np.sqrt(1 - v[up, 1] ** 2), 1e-9)
    v = v * [4.5, 7.5, 3.75] + [0, -7.5, 0]
    # A lean to one side, so that the die has one fit only.
    v[:, 0] += 0.15 * (v[:, 1] + 7.5)
    mesh.vertices = o3d.utility.Vector3dVector(v)
    return mesh
def held(mesh, floor):
    # A die on the holder shows nothing of its root below the holder's
    # plate: only the facets above Floor are scanned.
    t = np.asarray(mesh.triangles)
    mesh.triangles = o3d.utility.Vector3iVector(t[np.asarray(mesh.vertices)[t][:, :, 1].min(axis=1) > floor])
    mesh.remove_unreferenced_vertices()
    return mesh
places = json.loads(sys.argv[3])
cast = o3d.geometry.TriangleMesh.create_box(44.0, 8.0, 16.0).translate((-22.0, -6.0, -8.0))
for p in places:
    cast += o3d.geometry.TriangleMesh(die()).translate(p)
cast.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[1], cast)
# The scanned dies stand in the holder, their roots below its plate at
# Y = 4 (4 below the cast's base).
single = held(die().translate((0, 15.0, 0)), 4.0)
single.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[2], single)
# The holder with two dies: the first at +15 along X, the second at -15.
pair = held(die().translate((15.0, 15.0, 0)) + die().translate((-15.0, 15.0, 0)), 4.0)
pair.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[4], pair)
# Each die where it stands on the cast.
for k, p in enumerate(places):
    placed = o3d.geometry.TriangleMesh(die()).translate(p)
    placed.compute_triangle_normals()
    o3d.io.write_triangle_mesh(sys.argv[5] % k, placed)
"""

RESTORATION = {"ComboBoxTS0ApplicationType": 4, "EditTreeFileName": "Trees\\ScanningTreeDental.qvm",
               "EditApplicationXmlFile": "Trees\\PelvaraDental.xml", "ComboBoxDentalApplication": 0,
               "CheckBoxShowScanInfo": 0, "CheckBoxAutoStart": 0, "ChBoxNoPlaneCut": -1,
               # Two dies at once on the holder, then the third alone.
               "ChBoxMultipleDiesScanning": -1}


def run_restoration(session):
    """A cast scanned with a selection through the object prompt, then a die:
    the merge question opens the die selection, where three clicks mark
    "Die 1" to "Die 3", a Shift-drag moves the current (third) label alone
    and Clear takes the marks and disables itself. Marked again, the dies are
    scanned two at once (positions A and C), then the third alone (B), the
    simulator's object switched by its control file; each is registered and
    merged into the cast, and the toolbar's undo and redo of the die
    alignment stop at the history's ends."""
    f = session.f
    python(CAST, f("cast.stl"), f("die.stl"), json.dumps(DIE_PLACES), f("die-pair.stl"), f("die-true-%d.stl"))
    sim = subprocess.Popen([session.simulator, "--port", "0", "--mesh", f("cast.stl"), "--noise", str(NOISE),
                            "--seed", "7", "--log", f("cast-sim.log"), "--mesh-control", f("mesh-control.txt"),
                            # A head that swings down onto the dies' tops.
                            "--swing-axis"],
                           stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
    port = int(sim.stdout.readline())
    program = Program(session, port, RESTORATION)
    # The positions are marked on the base's front face below each die;
    # then again on each die's axis 4 below its point, where the pick lands on
    # the die's flank and the registration climbs to its top.
    places = ["view-point %s %g -2 8" % (f("die%d-at.txt" % (i + 1)), p[0]) for i, p in enumerate(DIE_PLACES)]
    axes = ["view-point %s %g %g 0" % (f("die%d-axis.txt" % (i + 1)), p[0] + 0.5, p[1] - 4)
            for i, p in enumerate(DIE_PLACES)]

    def click_each(names):
        for name in names:
            x, y = [int(v) for v in open(f(name)).read().split()]
            e2e.xdotool("mousemove", str(x), str(y))
            time.sleep(0.2)
            e2e.xdotool("click", "1")
            time.sleep(0.3)
        return x, y

    def drive(process):
        # The die selection by the mouse: a click on each die's place, a
        # Shift-drag of the current label, then Clear; the script reads the
        # state back after each step.
        for name in ["die%d-at.txt" % (i + 1) for i in range(len(DIE_PLACES))] + ["selection-open.txt"]:
            if not e2e.wait_for(f(name), process, 200):
                return
        x, y = click_each(["die%d-at.txt" % (i + 1) for i in range(len(DIE_PLACES))])
        open(f("marked.txt"), "w").write("")
        if not e2e.wait_for(f("marked-skin.txt"), process, 60):
            return
        e2e.xdotool("keydown", "shift")
        e2e.xdotool("mousedown", "1")
        for step in range(1, 6):
            e2e.xdotool("mousemove", str(x + 8 * step), str(y - 6 * step))
            time.sleep(0.05)
        e2e.xdotool("mouseup", "1")
        e2e.xdotool("keyup", "shift")
        open(f("dragged.txt"), "w").write("")
        if not e2e.wait_for(f("clear-rect.txt"), process, 60):
            return
        e2e.click_at(e2e.read_rect(f("clear-rect.txt")))
        open(f("cleared.txt"), "w").write("")
        if not e2e.wait_for(f("die3-axis.txt"), process, 60):
            return
        click_each(["die%d-axis.txt" % (i + 1) for i in range(len(DIE_PLACES))])
        open(f("remarked.txt"), "w").write("")
        # Each die scan's object goes on the table when its prompt shows.
        for prompt, mesh in (("prompt-pair.txt", "die-pair.stl"), ("prompt-single.txt", "die.stl")):
            if not e2e.wait_for(f(prompt), process, 150):
                return
            open(f("mesh-control.txt"), "w").write(f(mesh) + "\n")
            open(f(prompt + ".ready"), "w").write("")

    def prompt(name):
        return ["control-state %s LabelInsert1" % f(name + "-1.txt"),
                "control-state %s LabelInsert2" % f(name + "-2.txt"),
                "skin-text " + f(name + ".txt"), "wait-file %s.ready" % f(name + ".txt")]

    def history(name):
        return ["skin-text " + f(name)]

    try:
        code, output = program.run("restoration", [], [
            "wait-activation", "wait 500",
            "dialog-answer - click BtnBBLarge", "answer yes",
            "skin-click btnekScanPerformScan",
            "wait-scan-selection",
            "scan-select-circle 0 0 0 30",
            "scan-finish-selection",
            "wait-skin-step 3 150000",
            "wait 1000",
            "tree-models " + f("cast-models.txt"),
            "tree-model-save %s Model Cast Merged 1" % f("cast-merged.stl"),
            "save-window-png " + f("cast-window.png"),
            "dialog-answer - click BtnBBSmall", "answer yes", "answer yes",
            "skin-click btnekScanPerformScan",
            "wait 1000",
            "control-state %s BtnClear" % f("clear-fresh.txt"),
        ] + places + [
            "skin-text " + f("selection-open.txt"),
            "wait-file " + f("marked.txt"), "wait 300",
            "skin-text " + f("marked-skin.txt"),
            "control-state %s BtnClear" % f("clear-marked.txt"),
            "wait-file " + f("dragged.txt"), "wait 300",
            "skin-text " + f("dragged-skin.txt"),
            "control-rect %s BtnClear" % f("clear-rect.txt"),
            "wait-file " + f("cleared.txt"), "wait 300",
            "skin-text " + f("cleared-skin.txt"),
            "control-state %s BtnClear" % f("clear-cleared.txt"),
        ] + axes + [
            "wait-file " + f("remarked.txt"), "wait 300",
            "skin-text " + f("remarked-skin.txt"),
            "ok", "wait 300",
        ] + prompt("prompt-pair") + [
            "ok", "wait 3000",
            "wait-form 60000 Annotation", "wait 300",
        ] + prompt("prompt-single") + [
            "ok", "wait-dies 3 60000", "wait 500",
            "skin-text " + f("dies-merged.txt"),
            "skin-die-models " + f("die-registered-"),
            "tree-models " + f("dies-models.txt"),
            "save-window-png " + f("dies-window.png"),
            "skin-click btnekUndoDieAlign", "wait 300", "skin-text " + f("undo-1.txt"),
            "skin-click btnekUndoDieAlign", "wait 300", "skin-text " + f("undo-2.txt"),
            "skin-click btnekRedoDieAlign", "wait 300", "skin-text " + f("redo-1.txt"),
            "skin-click btnekRedoDieAlign", "wait 300", "skin-text " + f("redo-2.txt"),
            "quit",
        ], timeout=240, drive=drive)
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["cast-window.png", "dies-window.png"])
    script_ran("restoration", code, output)
    prompts = output.count('dialog "Information" answered')
    check(prompts == 2 and "message (answered yes): Perform a selection scan?" in output
          and "message (answered yes): Merge die into cast" in output,
          "restoration: the object prompt answered Cast, then Die; the selection and the merge were asked (%d)" % prompts)
    log = open(f("cast-sim.log")).read() if os.path.exists(f("cast-sim.log")) else ""
    check("Second cast prescan.txt" in log, "restoration: the cast's selection sent its second prescan")
    models = open(f("cast-models.txt")).read() if os.path.exists(f("cast-models.txt")) else ""
    merged = [int(line.split("\t")[2]) for line in models.splitlines() if line.startswith("Model Cast Merged")]
    check(merged[:1] and merged[0] > 1000, "restoration: the scanned cast reached the die merge (%r)" % merged)
    # The cast with its dies: every die stands in the merged cast, the
    # whole within noise of the cast's surface.
    cast = python(MEASURE, f("cast-merged.stl"), f("cast.stl")) if os.path.exists(f("cast-merged.stl")) else []
    tops = python(RESTORATION_TOPS, f("cast-merged.stl"), json.dumps(DIE_PLACES)) if cast else []
    check(len(cast) == 4 and float(cast[3]) < 3 * NOISE + 0.03 and tops and min(float(t) for t in tops) > 5.0,
          "restoration: the cast scanned with a selection keeps its dies (95th percentile %s, die tops %r)"
          % (cast[3:4], tops))

    def state(name):
        return open(f(name)).read().split()[:2] if os.path.exists(f(name)) else None

    def notes(name):
        text = open(f(name)).read() if os.path.exists(f(name)) else ""
        return re.findall(r'^annotation \d+ "([^"]*)" offset (-?\d+) (-?\d+) selected (\d)$', text, re.M)

    check(state("clear-fresh.txt") == ["1", "0"], "restoration: Clear is shown disabled with no die marked (%r)"
          % state("clear-fresh.txt"))
    marked, dragged = notes("marked-skin.txt"), notes("dragged-skin.txt")
    check([n[0] for n in marked] == ["Die 1", "Die 2", "Die 3"] and [n[3] for n in marked] == ["0", "0", "1"],
          "restoration: three clicks marked Die 1 to Die 3, the third current (%r)" % marked)
    check(state("clear-marked.txt") == ["1", "1"], "restoration: Clear is enabled with dies marked")
    check(len(dragged) == 3 and dragged[:2] == marked[:2] and dragged[2][1:3] != marked[2][1:3],
          "restoration: the Shift-drag moved the current label alone (%r from %r)" % (dragged, marked))
    check(notes("cleared-skin.txt") == [] and state("clear-cleared.txt") == ["1", "0"],
          "restoration: Clear took the marks and disabled itself (%r)" % state("clear-cleared.txt"))
    check(len(notes("remarked-skin.txt")) == 3, "restoration: the dies marked again")

    def label(name):
        lines = open(f(name)).read().splitlines() if os.path.exists(f(name)) else []
        return lines[1] if len(lines) > 1 else ""

    texts = [label(n) for n in ("prompt-pair-1.txt", "prompt-pair-2.txt", "prompt-single-1.txt",
                                "prompt-single-2.txt")]
    check(texts == ["Please insert die 1 at position A", "and die 2 at position C.",
                    "Please insert die 3 at position B.", ""],
          "restoration: two dies asked for at positions A and C, then the third at B (%r)" % texts)

    def dies(name):
        text = open(f(name)).read() if os.path.exists(f(name)) else ""
        found = re.search(r"^dies index (-?\d+) kept (\d+) alignment (-?\d+)$", text, re.M)
        buttons = dict(re.findall(r"^button (btnek(?:Undo|Redo)DieAlign) visible=\d enabled=(\d)", text, re.M))
        return (tuple(int(v) for v in found.groups()) if found else None,
                buttons.get("btnekUndoDieAlign"), buttons.get("btnekRedoDieAlign"))

    check(dies("dies-merged.txt") == ((3, 3, 2), "1", "0"),
          "restoration: the three dies merged, the last one shown, undo possible and redo not (%r)"
          % (dies("dies-merged.txt"),))
    # Each registered die against the die where it stands on the cast.
    for k in range(len(DIE_PLACES)):
        at = f("die-registered-%d.stl" % k)
        figures = python(MEASURE, at, f("die-true-%d.stl" % k)) if os.path.exists(at) else []
        if check(len(figures) == 4, "restoration: die %d registered and kept" % (k + 1)):
            print("restoration: die %d from its place: mean %s, 95th percentile %s" % (k + 1, figures[2], figures[3]))
            check(float(figures[2]) < 0.05, "restoration: die %d lies within 0.05 of its place" % (k + 1))
    steps = [dies(n) for n in ("undo-1.txt", "undo-2.txt", "redo-1.txt", "redo-2.txt")]
    check(steps == [((3, 3, 1), "1", "1"), ((3, 3, 0), "0", "1"), ((3, 3, 1), "1", "1"), ((3, 3, 2), "1", "0")],
          "restoration: undo and redo of the die alignment stop at the history's ends (%r)" % steps)


# The highest point of the merged cast above each die's place (within 2 mm
# of its axis): a die the cast lost leaves the base's top, 2.
RESTORATION_TOPS = """
import sys, json
import numpy as np, open3d as o3d
v = np.asarray(o3d.io.read_triangle_mesh(sys.argv[1]).vertices)
for x, y, z in json.loads(sys.argv[2]):
    near = v[(np.abs(v[:, 0] - x) < 2) & (np.abs(v[:, 2] - z) < 2)]
    print("%.2f" % (near[:, 1].max() if len(near) else -99))
"""


# The farthest of a mesh's vertices (argv 1) from another mesh (argv 2).
ON_SURFACE = """
import sys
import numpy as np, open3d as o3d
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.t.geometry.TriangleMesh.from_legacy(o3d.io.read_triangle_mesh(sys.argv[2])))
v = np.asarray(o3d.io.read_triangle_mesh(sys.argv[1]).vertices)
print("%.6f" % scene.compute_distance(o3d.core.Tensor(v, dtype=o3d.core.Dtype.Float32)).numpy().max())
"""

# The restoration's cast with one die, merged after a failed registration:
# a threshold no registration meets, the die's scan alone.
RETRY = dict(RESTORATION, ChBoxMultipleDiesScanning=0, PBSpinThreshRegError=0)


def run_die_registration_retry(session):
    """The restoration's cast scanned again and one die (die 1) marked and
    scanned under a registration error threshold of 0: the registration is
    refused with its error and the program asks for corresponding points in
    the opened die editor, where OK waits for a pick. A click on the die
    where the holder puts it and one on the cast at die 1's place, the
    threshold raised in the scan settings, then OK: the die is registered
    from the picks and merged (the die index moves to 1, the die lies at its
    place and the merged cast holds it)."""
    f = session.f
    if not os.path.exists(f("cast.stl")):
        python(CAST, f("cast.stl"), f("die.stl"), json.dumps(DIE_PLACES), f("die-pair.stl"), f("die-true-%d.stl"))
    control = f("retry-mesh.txt")
    open(control, "w").write(f("cast.stl") + "\n")
    sim, port = start_simulator(session, "retry", ["--mesh-control", control, "--swing-axis"], mesh="cast.stl")
    program = Program(session, port, RETRY)
    x, y, _ = DIE_PLACES[0]

    def click(name):
        at = [int(v) for v in open(f(name)).read().split()]
        e2e.xdotool("mousemove", str(at[0]), str(at[1]))
        time.sleep(0.2)
        e2e.xdotool("click", "1")
        time.sleep(0.3)

    def drive(process):
        # Die 1 marked on its axis below its point; the die on the table at
        # its prompt; then the two picks in the die editor, the die's first.
        if not e2e.wait_for(f("retry-axis.txt"), process, 200):
            return
        click("retry-axis.txt")
        open(f("retry-marked.txt"), "w").write("")
        if not e2e.wait_for(f("retry-prompt.txt"), process, 60):
            return
        open(control, "w").write(f("die.stl") + "\n")
        open(f("retry-prompt.txt.ready"), "w").write("")
        if not e2e.wait_for(f("retry-pick-cast.txt"), process, 150):
            return
        click("retry-pick-die.txt")
        click("retry-pick-cast.txt")
        open(f("retry-picked.txt"), "w").write("")

    try:
        code, output = program.run("retry", [], [
            "wait-activation", "wait 500",
            "dialog-answer - click BtnBBLarge", "answer yes",
            "skin-click btnekScanPerformScan",
            "wait-scan-selection",
            "scan-select-circle 0 0 0 30",
            "scan-finish-selection",
            "wait-skin-step 3 150000",
            "wait 1000",
            "dialog-answer - click BtnBBSmall", "answer yes", "answer yes",
            "skin-click btnekScanPerformScan",
            "wait 1000",
            "view-point %s %g %g 0" % (f("retry-axis.txt"), x + 0.5, y - 4),
            "wait-file " + f("retry-marked.txt"), "wait 300",
            "ok", "wait 300",
            "control-state %s LabelInsert1" % f("retry-label.txt"),
            "skin-text " + f("retry-prompt.txt"), "wait-file %s.ready" % f("retry-prompt.txt"),
            "ok",
            "wait-form 150000 Select Die", "wait 500",
            "skin-text " + f("retry-failed.txt"),
            "tree-model-save %s Model Cast Merged 1" % f("retry-cast-before.stl"),
            "control-state %s BtnDieOK" % f("retry-ok-fresh.txt"),
            # 4 below the top of the die where the holder puts it (0, 15, 0)
            # and of die 1 on the cast.
            "view-point %s 0.5 11 0" % f("retry-pick-die.txt"),
            "view-point %s %g %g 0" % (f("retry-pick-cast.txt"), x + 0.5, y - 4),
            "wait-file " + f("retry-picked.txt"), "wait 300",
            "control-state %s BtnDieOK" % f("retry-ok-picked.txt"),
            "save-window-png " + f("retry-window.png"),
            "dialog-answer - PBSpinThreshRegError=1 click BtnOK",
            "skin-click btnekScanPreferences",
            "click BtnDieOK",
            "wait-dies 1 60000", "wait 500",
            "skin-text " + f("retry-merged.txt"),
            "skin-die-models " + f("retry-die-"),
            "tree-model-save %s Model Cast Merged 1" % f("retry-cast.stl"),
            "quit",
        ], timeout=300, drive=drive)
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["retry-window.png"])
    script_ran("registration retry", code, output)
    asked = re.search(r"Failed to register \((\d+\.\d+)\)\. Please select one corresponding point on the cast and the "
                      r"die\.", output)
    check(asked is not None and float(asked.group(1)) > 0,
          "registration retry: the refused registration said its error and asked for points (%r)"
          % (asked and asked.group(0),))

    def state(name):
        return open(f(name)).read().split()[:2] if os.path.exists(f(name)) else None

    def dies(name):
        text = open(f(name)).read() if os.path.exists(f(name)) else ""
        found = re.search(r"^dies index (-?\d+) kept (\d+) alignment (-?\d+)$", text, re.M)
        return tuple(int(v) for v in found.groups()) if found else None

    label = open(f("retry-label.txt")).read().splitlines()[1:2] if os.path.exists(f("retry-label.txt")) else []
    check(label == ["Please insert die 1 into the scanner."], "registration retry: one die asked for (%r)" % label)
    check(dies("retry-failed.txt") == (0, 0, 0) and state("retry-ok-fresh.txt") == ["1", "0"],
          "registration retry: the die editor opened with no die merged and OK disabled (%r, %r)"
          % (dies("retry-failed.txt"), state("retry-ok-fresh.txt")))
    check(state("retry-ok-picked.txt") == ["1", "1"], "registration retry: the picks enabled OK (%r)"
          % state("retry-ok-picked.txt"))
    check(dies("retry-merged.txt") == (1, 1, 0), "registration retry: OK registered and merged the die (%r)"
          % (dies("retry-merged.txt"),))
    figures = python(MEASURE, f("retry-die-0.stl"), f("die-true-0.stl")) if os.path.exists(f("retry-die-0.stl")) else []
    if check(len(figures) == 4, "registration retry: the die was registered and kept"):
        print("registration retry: the die from its place: mean %s, 95th percentile %s" % (figures[2], figures[3]))
        check(float(figures[2]) < 0.05, "registration retry: the die lies within 0.05 of its place (%s)" % figures[2])
    # The registered die's points are the merged cast's own; the cast before
    # the merge only comes within the scans' noise of them.
    on = [python(ON_SURFACE, f("retry-die-0.stl"), f(cast)) if figures and os.path.exists(f(cast)) else []
          for cast in ("retry-cast-before.stl", "retry-cast.stl")]
    check(all(len(d) == 1 for d in on) and float(on[0][0]) > 1e-3 and float(on[1][0]) < 1e-4,
          "registration retry: the merged cast holds the die (farthest die point from the cast before %r, after %r)"
          % tuple(on))


IMPLANT = {"ComboBoxTS0ApplicationType": 5, "EditTreeFileName": "Trees\\ScanningTreeImplant.qvm",
           "EditApplicationXmlFile": "Trees\\PelvaraImplant.xml", "CheckBoxShowScanInfo": 0}
POSTS = ((-6.0, 8.0), (6.0, 6.0))
POST_RADIUS = 1.8
# The cast leans this many degrees about X on the turntable, so that the
# scanner sees the top of its base and the posts stay joined to it.
IMPLANT_TILT = 30.0


def implant_lean(point):
    """A point of the upright cast as it stands leaning on the table."""
    x, y, z = point
    a = math.radians(IMPLANT_TILT)
    c, s = math.cos(a), math.sin(a)
    return (x, c * y - s * z, s * y + c * z)


# A cast with cylinders: a base block (top at Y = 0) with two posts of
# radius 1.8 along Y at POSTS' X (heights 8 and 6), leant by IMPLANT_TILT;
# the cylinder's CAD model stands along +Y through its origin, 1.5 below to
# 6.5 above it.
IMPLANT_CAST = """
import sys
import numpy as np, open3d as o3d
posts = %r
base = o3d.geometry.TriangleMesh.create_box(20, 3, 10)
base.translate((-10, -3, -5))
cast = base
for x, height in posts:
    post = o3d.geometry.TriangleMesh.create_cylinder(%r, height + 1, 64, 8)
    post.rotate(post.get_rotation_matrix_from_xyz((-np.pi / 2, 0, 0)), center=(0, 0, 0))
    post.translate((x, (height - 1) / 2, 0))
    cast += post
cast.rotate(cast.get_rotation_matrix_from_xyz((np.radians(%r), 0, 0)), center=(0, 0, 0))
cast.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[1], cast)
cad = o3d.geometry.TriangleMesh.create_cylinder(%r, 8, 48, 16)
cad.rotate(cad.get_rotation_matrix_from_xyz((-np.pi / 2, 0, 0)), center=(0, 0, 0))
cad.translate((0, 2.5, 0))
cad.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[2], cad)
""" % (POSTS, POST_RADIUS, IMPLANT_TILT, POST_RADIUS)

# Compares an export after a registration (argv 2) with the cast as the
# editor received it (argv 1): the corners found in the cast are what was
# kept, the others the merged CAD cylinder (argv 3 its model). Prints the
# removed and the CAD corner counts, the CAD model's corner count, the
# nearest kept corner to the placed cylinder, the farthest removed one, and
# how far the placed cylinder's axis (its corners' centre and principal
# direction) lies from the post's axis (argv 4 a point, argv 5 the
# direction, "x,y,z"): the centre's distance and the angle in degrees.
CUT = """
import sys
import numpy as np, open3d as o3d
def corners(path):
    return np.unique(np.round(np.asarray(o3d.io.read_triangle_mesh(path).vertices), 6), axis=0)
before, after, cad = corners(sys.argv[1]), corners(sys.argv[2]), corners(sys.argv[3])
known = set(map(tuple, before))
kept = np.array([v in known for v in map(tuple, after)])
placed = after[~kept]
keep = set(map(tuple, after[kept]))
removed = np.array([v for v in map(tuple, before) if v not in keep]).reshape(-1, 3)
# The placed cylinder's surface, rebuilt from the export's own facets.
mesh = o3d.io.read_triangle_mesh(sys.argv[2])
v, t = np.round(np.asarray(mesh.vertices), 6), np.asarray(mesh.triangles)
mine = np.array([tuple(c) not in known for c in v])
cylinder = o3d.geometry.TriangleMesh(o3d.utility.Vector3dVector(v), o3d.utility.Vector3iVector(t[mine[t].all(1)]))
scene = o3d.t.geometry.RaycastingScene()
if len(cylinder.triangles):
    scene.add_triangles(o3d.t.geometry.TriangleMesh.from_legacy(cylinder))
def distance(points):
    if len(points) == 0 or len(cylinder.triangles) == 0:
        return np.zeros(1)
    return scene.compute_distance(o3d.core.Tensor(points.astype(np.float32))).numpy()
offset, angle = 99.0, 99.0
if len(placed) > 2:
    point, axis = (np.array([float(c) for c in a.split(",")]) for a in sys.argv[4:6])
    axis = axis / np.linalg.norm(axis)
    centre = placed.mean(0)
    direction = np.linalg.svd(placed - centre)[2][0]
    offset = np.linalg.norm(np.cross(centre - point, axis))
    angle = np.degrees(np.arccos(min(1.0, abs(direction.dot(axis)))))
print(len(removed), len(placed), len(cad), "%.4f" % distance(after[kept]).min(), "%.4f" % distance(removed).max(),
      "%.4f" % offset, "%.3f" % angle)
"""


def run_implant(session):
    """A cast with cylinders scanned and its post 1 picked in the implant
    cylinders editor: Close with none registered keeps the editor open; the
    pick registers the CAD cylinder, whose export has the scanned cylinder
    cut out and the CAD cylinder merged; Delete of the only cylinder gives
    back the cast as received; the registration closes with one cylinder.
    The cast is scanned again as the cast with superstructure (merged with
    the first by the registration of the casts) and as the superstructure,
    whose merge ends in the transform report."""
    f = session.f
    python(IMPLANT_CAST, f("implant-cast.stl"), f("implant-cad.stl"))
    sim, port = start_simulator(session, "implant", mesh="implant-cast.stl")
    program = Program(session, port, dict(IMPLANT, EditCylinderPathName=f("implant-cad.stl")))
    x, height = POSTS[0]
    # The wall of post 1 towards the viewer, halfway up, and the post's axis.
    wall = "%r %r %r" % implant_lean((x, height / 2, -POST_RADIUS))
    axis = ["%r,%r,%r" % implant_lean(p) for p in ((x, 0, 0), (0, 1, 0))]
    report = f("implant-report.txt")

    def export(name):
        return ["dialog-answer - file=" + f(name), "click BtnExport", "wait-file " + f(name)]

    lines = ["wait-activation", "wait 500",
             "dialog-answer - click BtnCastCylinders",
             "skin-click btnekScanPerformScan",
             "wait-form 150000 Implant cylinders", "wait 500"]
    lines += export("implant-received.stl")
    lines += ["click BtnCloseCylinders", "wait 300", "wait-form 1000 Implant cylinders",
              "control-state %s ListBoxRegisteredCylinders" % f("implant-none.txt"),
              "save-view-png " + f("implant-view.png"),
              "view-point %s %s" % (f("implant-post.txt"), wall),
              "wait-file " + f("implant-clicked"), "wait 500",
              "control-state %s ListBoxRegisteredCylinders" % f("implant-one.txt"),
              "save-window-png " + f("implant-window.png")]
    lines += export("implant-registered.stl")
    lines += ["control-rect %s ListBoxRegisteredCylinders 0" % f("implant-row.txt"),
              "wait-file " + f("implant-deleted"), "wait 500",
              "control-state %s ListBoxRegisteredCylinders" % f("implant-after-delete.txt")]
    lines += export("implant-restored.stl")
    lines += ["view-point %s %s" % (f("implant-post2.txt"), wall),
              "wait-file " + f("implant-clicked2"), "wait 500",
              "control-state %s ListBoxRegisteredCylinders" % f("implant-again.txt")]
    lines += export("implant-registered2.stl")
    lines += ["click BtnCloseCylinders", "wait 500",
              "tree-models " + f("implant-models.txt")]
    # The cast with superstructure merges with the cast with cylinders after
    # its scan; the superstructure's scan is merged from the prompt, and the
    # closed registration asks where the report goes.
    for choice in ("BtnCastSuperstructure", "BtnSuperstructure"):
        lines += ["answer yes", "dialog-answer - click " + choice, "skin-click btnekScanPerformScan",
                  "wait-skin-step 3 150000", "wait 300"]
    lines += ["answer yes", "dialog-answer - click BtnMerge", "skin-click btnekScanPerformScan",
              "wait-form 20000 Register", "dialog-answer - file=" + report, "ok", "wait-file " + report, "quit"]

    def click(at, done):
        if not e2e.wait_for(f(at), process_of[0], 200):
            return False
        time.sleep(0.3)
        px, py = open(f(at)).read().split()[:2]
        e2e.xdotool("mousemove", px, py)
        time.sleep(0.2)
        e2e.xdotool("click", "1")
        time.sleep(0.3)
        open(f(done), "w").close()
        return True

    process_of = [None]

    def drive(process):
        process_of[0] = process
        if not click("implant-post.txt", "implant-clicked"):
            return
        if not e2e.wait_for(f("implant-row.txt"), process, 60):
            return
        time.sleep(0.3)
        rx, ry, rw, rh = [int(v) for v in open(f("implant-row.txt")).read().split()]
        e2e.xdotool("mousemove", str(rx + rw // 2), str(ry + rh // 2))
        time.sleep(0.2)
        e2e.xdotool("click", "1")
        time.sleep(0.3)
        e2e.xdotool("key", "Delete")
        time.sleep(0.3)
        open(f("implant-deleted"), "w").close()
        click("implant-post2.txt", "implant-clicked2")

    try:
        code, output = program.run("implant", [], lines, timeout=240, drive=drive)
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["implant-view.png", "implant-window.png"])
    script_ran("implant", code, output)

    def rows(name):
        path = f(name)
        return open(path).read().splitlines()[1:] if os.path.exists(path) else None

    check(rows("implant-none.txt") == [], "implant: Close with none registered keeps the editor open (%r)"
          % rows("implant-none.txt"))
    one = rows("implant-one.txt")
    check(one is not None and len(one) == 1 and one[0].startswith("Cylinder 1 ("),
          "implant: the pick registered one cylinder (%r)" % one)
    removed = None
    received, registered, restored = (f(n) for n in ("implant-received.stl", "implant-registered.stl",
                                                     "implant-restored.stl"))
    if check(all(os.path.exists(p) for p in (received, registered, restored)), "implant: the three exports"):
        said = python(CUT, received, registered, f("implant-cad.stl"), *axis)
        if check(len(said) == 7, "implant: the export was measured (%r)" % said):
            removed, placed, cad = (int(v) for v in said[:3])
            print("implant: %d cast corners removed, %d CAD corners merged; nearest kept %s, farthest removed %s, "
                  "CAD axis %s off the post's axis and %s degrees from it" % ((removed, placed) + tuple(said[3:])))
            check(float(said[5]) < 0.15 and float(said[6]) < 2.0,
                  "implant: the CAD cylinder stands on the picked post's axis (%s off, %s degrees)" % tuple(said[5:]))
            check(removed > 50, "implant: the scanned cylinder was cut out (%d corners)" % removed)
            check(float(said[3]) >= 0.5, "implant: no cast corner is left within 0.5 of the placed cylinder (%s)"
                  % said[3])
            # Corners whose facets all went with the cut go too: one edge on.
            check(float(said[4]) < 1.0, "implant: the cut kept to the placed cylinder (farthest removed corner %s)"
                  % said[4])
            check(placed == cad, "implant: the whole CAD cylinder was merged (%d of %d corners)" % (placed, cad))
        check(rows("implant-after-delete.txt") == [], "implant: Delete emptied the list (%r)"
              % rows("implant-after-delete.txt"))
        same = python(CUT, received, restored, f("implant-cad.stl"), *axis)
        check(same[:2] == ["0", "0"], "implant: deleting the only cylinder restored the cast (%r)" % same)
    again = rows("implant-again.txt")
    check(again is not None and len(again) == 1, "implant: a second pick registered again (%r)" % again)
    models = open(f("implant-models.txt")).read() if os.path.exists(f("implant-models.txt")) else ""
    merged = [line.split("\t") for line in models.splitlines() if line.startswith("Model Merged Cast 1\t")]
    second = f("implant-registered2.stl")
    if os.path.exists(received) and os.path.exists(second):
        # Close keeps the cast of the second export without its CAD cylinder
        # (Open3D's merge of coincident corners may count a few fewer).
        corners, cut = python(VERTICES, received), python(CUT, received, second, f("implant-cad.stl"), *axis)
        check(merged and corners and len(cut) == 7 and abs(int(merged[0][1]) - (int(corners[0]) - int(cut[0]))) <= 10,
              "implant: Close keeps the cast with the cylinder cut out and without the CAD cylinder (%r, %r - %r)"
              % (merged, corners, cut[:1]))
    # The report of the superstructure's merge: every record of the one
    # cylinder, its direction along the post as the casts were scanned
    # alike.
    text = open(report).read().splitlines() if os.path.exists(report) else []
    records = [line.split(": ")[0] for line in text if line[:1].isalpha()]
    check(records == ["Directon of cylinder 0", "Base centre of cylinder 0", "Cylinder 0 -> Cast_cylinders",
                      "Cylinder 0 -> Cast_superstructure", "Cast_cylinders -> Cast_superstructure",
                      "Superstructure -> Cast_superstructure"],
          "implant: the transform report has its records for the one cylinder (%r)" % records)
    # The cylinder's own transform stands the model's +Y along the post.
    at = text.index("Cylinder 0 -> Cast_cylinders") if "Cylinder 0 -> Cast_cylinders" in text else -1
    rows = [line.split() for line in text[at + 1:at + 4]] if at >= 0 else []
    if check(len(rows) == 3 and all(len(r) == 4 for r in rows), "implant: the report gives the cylinder's transform"):
        d, up = [float(r[1]) for r in rows], implant_lean((0, 1, 0))
        cosine = abs(sum(p * q for p, q in zip(d, up))) / max(1e-12, math.sqrt(sum(v * v for v in d)))
        check(cosine > 0.999, "implant: the reported cylinder runs along the post (%r)" % d)


# Orthodontics: a lower and an upper cast, each a flat plinth with a back
# face facing +X and a heel cut at the +X, +Z corner, and a ridged biting
# surface (the scanner sees steep faces better than flat tops); in their
# true place the upper cast stands on the lower one, the biting surfaces
# mating, its back face and heel cut in the planes of the lower one's.
# The scanner holds the upper cast upside down (X and Y turned round), and
# ORTHO_PLACEMENT (a turn about Y in degrees, then a shift) puts it where
# the operator happened to set it on the table.
ORTHO_PLACEMENT = (6.0, (1.0, -98.0, -1.0))
ORTHO_CASTS = """
import sys
import numpy as np, open3d as o3d
corners = [(-14, -8), (10, -8), (10, 10), (4, 16), (-14, 16)]
def outline(radius=2.5, step=0.4):
    # The plinth's outline with its corners rounded, anticlockwise in (X, Z).
    c = np.array(corners, float)
    n = len(c)
    arcs = []
    for i in range(n):
        a, b, d = c[i - 1], c[i], c[(i + 1) % n]
        u, w = (b - a) / np.linalg.norm(b - a), (d - b) / np.linalg.norm(d - b)
        back = radius * np.tan(np.arccos(np.clip(u @ w, -1, 1)) / 2)
        start, end = b - u * back, b + w * back
        centre = start + np.array([-u[1], u[0]]) * radius
        a0 = np.arctan2(*(start - centre)[::-1])
        a1 = np.arctan2(*(end - centre)[::-1])
        if a1 < a0:
            a1 += 2 * np.pi
        arcs.append([centre + radius * np.array([np.cos(t), np.sin(t)]) for t in np.linspace(a0, a1, 6)])
    points = []
    for i in range(n):
        points += arcs[i]
        end, start = arcs[i][-1], arcs[(i + 1) % n][0]
        length = np.linalg.norm(start - end)
        for t in np.arange(step, length - step / 2, step):
            points.append(end + (start - end) * t / length)
    return np.array(points)
def normals(ring):
    tangent = np.roll(ring, -1, 0) - np.roll(ring, 1, 0)
    tangent /= np.linalg.norm(tangent, axis=1)[:, None]
    return np.stack([tangent[:, 1], -tangent[:, 0]], 1)
def ridges(x, z):
    # The biting surface: ridges across the arch, 3 from trough to crest,
    # their flanks too flat to be taken for the plinth's faces.
    return 1.5 + 1.5 * np.sin(2 * np.pi * x / 6.0)
def cast(base):
    # A plinth from its base (Y = Base) to the biting surface at Y = 8 plus
    # the ridges, with a rounded edge; the upper cast's biting surface is
    # the lower one's, so that they mate.
    ring = outline()
    out = normals(ring)
    centre = ring.mean(0)
    fillet, side = 1.0, (1.0 if base < 8 else -1.0)
    rings = [(ring, None)]
    for t in np.linspace(0, np.pi / 2, 7):
        rings.append((ring - out * fillet * (1 - np.cos(t)), 8.0 - side * fillet * (1 - np.sin(t))))
    inner = rings[-1][0]
    for s in np.linspace(1, 0.02, 40)[1:]:
        rings.append((centre + (inner - centre) * s, 8.0))
    rings.append((centre[None, :], 8.0))
    v, t = [], []
    for r, y in rings:
        v += [(x, base if y is None else y + ridges(x, z), z) for x, z in r]
    m = len(ring)
    for k in range(len(rings) - 2):
        for i in range(m):
            a, b = k * m + i, k * m + (i + 1) % m
            t += [(a, a + m, b), (b, a + m, b + m)]
    last, top = (len(rings) - 2) * m, len(v) - 1
    v.append((centre[0], base, centre[1]))
    for i in range(m):
        t.append((last + i, top, last + (i + 1) % m))
        t.append((len(v) - 1, i, (i + 1) % m))
    v, t = np.array(v), np.array(t)
    # Outward facets: a positive signed volume.
    if np.einsum("ij,ij->i", v[t[:, 0]], np.cross(v[t[:, 1]], v[t[:, 2]])).sum() < 0:
        t = t[:, ::-1]
    mesh = o3d.geometry.TriangleMesh(o3d.utility.Vector3dVector(v), o3d.utility.Vector3iVector(t))
    mesh.compute_triangle_normals()
    return mesh
lower, upper = cast(0.0), cast(22.0)
o3d.io.write_triangle_mesh(sys.argv[1], lower)
o3d.io.write_triangle_mesh(sys.argv[2], upper)
# As scanned: turned over (X and Y round, 120 up), then placed.
angle, shift = float(sys.argv[4]), [float(v) for v in sys.argv[5:8]]
flip = np.diag([-1.0, -1.0, 1.0, 1.0])
flip[1, 3] = 120.0
turn = np.eye(4)
turn[:3, :3] = o3d.geometry.get_rotation_matrix_from_xyz((0, np.radians(angle), 0))
turn[:3, 3] = shift
scanned = o3d.geometry.TriangleMesh(upper)
scanned.transform(turn @ flip)
scanned.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[3], scanned)
"""

# The distances of an STL file's vertices (argv 1) to a true cast (argv 2):
# the vertex count, the mean and the 95th percentile. The scanner's frame
# is the lower cast's own, so both casts are measured where they are.
ORTHO_DISTANCES = """
import sys
import numpy as np, open3d as o3d
mesh = o3d.io.read_triangle_mesh(sys.argv[1])
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.t.geometry.TriangleMesh.from_legacy(o3d.io.read_triangle_mesh(sys.argv[2])))
v = np.asarray(mesh.vertices)
d = scene.compute_distance(o3d.core.Tensor(v, dtype=o3d.core.Dtype.Float32)).numpy() if len(v) else np.full(1, 99.0)
print(len(v), "%.4f" % d.mean(), "%.4f" % np.percentile(d, 95))
"""
# The automatic plane cut is left out ("No plane cut"): on these casts it
# keeps the plinth's walls without the teeth.
ORTHODONTICS = {"ComboBoxTS0ApplicationType": 4, "EditTreeFileName": "Trees\\ScanningTreeDental.qvm",
                "EditApplicationXmlFile": "Trees\\PelvaraDental.xml", "ComboBoxDentalApplication": 1,
                "CheckBoxShowScanInfo": 0, "CheckBoxAutoStart": 0, "ChBoxNoPlaneCut": -1}
# The alignment fits the cast's planes to points within 0.4 of them and
# pushes the upper cast until it touches: the aligned cast lies within that
# of its true place.
ORTHO_TOLERANCE = 0.4


def write_ortho_casts(f):
    """The true lower and upper casts and the upper one as scanned."""
    angle, shift = ORTHO_PLACEMENT
    python(ORTHO_CASTS, f("ortho-lower.stl"), f("ortho-upper.stl"), f("ortho-upper-scanned.stl"), str(angle),
           *[str(v) for v in shift])


def run_orthodontics(session):
    """A lower cast scanned, then the upper one with the question to align
    them answered Yes: the automatic alignment puts the upper cast within
    ORTHO_TOLERANCE of its true place on the lower one (Open3D distances of
    the saved upper cast). Then both casts loaded at once from two STL
    files, which disables ShowHoles."""
    f = session.f
    write_ortho_casts(f)
    control = f("ortho-mesh.txt")
    open(control, "w").write(f("ortho-lower.stl") + "\n")
    sim, port = start_simulator(session, "ortho", ["--mesh-control", control], mesh="ortho-lower.stl")
    program = Program(session, port, ORTHODONTICS)
    aligned = f("ortho-upper-aligned.stl")

    def drive(process):
        # The upper cast goes on the table once the lower one is done.
        if e2e.wait_for(f("ortho-lower-models.txt"), process, 200):
            open(control, "w").write(f("ortho-upper-scanned.stl") + "\n")
            open(f("ortho-upper-on-table"), "w").close()

    try:
        code, output = program.run("ortho", [], [
            "wait-activation", "wait 500",
            "dialog-answer - click BtnBBSmall",
            "skin-click btnekScanPerformScan",
            "wait-skin-step 3 90000", "wait 500",
            "tree-models " + f("ortho-lower-models.txt"),
            "wait-file " + f("ortho-upper-on-table"),
            "answer yes", "dialog-answer - click BtnBBMedium", "answer yes",
            "skin-click btnekScanPerformScan",
            "wait-skin-step 3 90000", "wait 500",
            "tree-models " + f("ortho-upper-models.txt"),
            "save-window-png " + f("ortho-window.png"),
            # The upper cast alone (the lower cast's view released), then
            # the lower cast alone.
            "toolbar-click ToolbarPelvaraVisualBtnCast",
            "dialog-answer - file=" + aligned,
            "skin-click btnekScanSave",
            "wait-file " + aligned,
            "toolbar-click ToolbarPelvaraVisualBtnCast",
            "toolbar-click ToolbarPelvaraVisualBtnDie",
            "dialog-answer - file=" + f("ortho-lower-scanned.stl"),
            "skin-click btnekScanSave",
            "wait-file " + f("ortho-lower-scanned.stl"),
            "button-state %s ToolbarPelvaraVisualBtnShowHoles" % f("ortho-holes-before.txt"),
            "dialog-answer - click BtnBBLarge",
            "dialog-answer - file=" + f("ortho-lower.stl"),
            "dialog-answer - file=" + f("ortho-upper.stl"),
            "skin-click btnekLoadModel",
            "button-state %s ToolbarPelvaraVisualBtnShowHoles" % f("ortho-holes.txt"),
            "tree-models " + f("ortho-loaded-models.txt"),
            "quit",
        ], timeout=240, drive=drive)
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["ortho-window.png"])
    script_ran("orthodontics", code, output)
    log = open(f("ortho-sim.log")).read() if os.path.exists(f("ortho-sim.log")) else ""
    check(log.count("include Server\\Teeth\\Swing\\Full Cast PreScan.txt") == 2,
          "orthodontics: two whole-cast scans were run")

    def models(name):
        path = f(name)
        rows = [line.split("\t") for line in open(path).read().splitlines()] if os.path.exists(path) else []
        return {row[0]: (int(row[1]), int(row[2])) for row in rows if len(row) == 3}

    lower, upper = models("ortho-lower-models.txt"), models("ortho-upper-models.txt")
    check(lower.get("Model Cast 1", (0, 0))[1] > 500 and lower.get("Model Work Placed 1", (0, 0))[1] == 0,
          "orthodontics: the lower cast's mesh went into its sub-tree (%r)" % (lower.get("Model Cast 1"),))
    check(upper.get("Model Upper Cast Aligned 1", (0, 0))[1] > 500
          and upper.get("Model Cast 1") == lower.get("Model Cast 1"),
          "orthodontics: the upper cast was aligned and the lower cast stayed (%r, %r)"
          % (upper.get("Model Upper Cast Aligned 1"), upper.get("Model Cast 1")))
    if check(os.path.exists(aligned) and os.path.exists(f("ortho-lower-scanned.stl")),
             "orthodontics: the aligned upper cast and the lower cast were saved"):
        for name, saved, true in (("lower", f("ortho-lower-scanned.stl"), f("ortho-lower.stl")),
                                  ("aligned upper", aligned, f("ortho-upper.stl"))):
            said = python(ORTHO_DISTANCES, saved, true)
            if check(len(said) == 3, "orthodontics: the %s cast was measured (%r)" % (name, said)):
                print("orthodontics: the %s vertices of the %s cast lie %s mm from its true place on average, 95th "
                      "percentile %s mm" % (said[0], name, said[1], said[2]))
                check(int(said[0]) > 500 and float(said[2]) <= ORTHO_TOLERANCE,
                      "orthodontics: the %s cast lies within %g of its true place (95th percentile %s)"
                      % (name, ORTHO_TOLERANCE, said[2]))
    def state(name):
        return open(f(name)).read().split() if os.path.exists(f(name)) else []

    check(state("ortho-holes-before.txt")[1:2] == ["1"] and state("ortho-holes.txt")[1:2] == ["0"],
          "orthodontics: loading two STL casts at once disabled ShowHoles (%r, then %r)"
          % (state("ortho-holes-before.txt"), state("ortho-holes.txt")))
    loaded = models("ortho-loaded-models.txt")
    check(loaded.get("Model Cast 1", (0, 0))[1] > 100 and loaded.get("Model Upper Cast 1", (0, 0))[1] > 100,
          "orthodontics: both loaded casts are in their sub-trees (%r, %r)"
          % (loaded.get("Model Cast 1"), loaded.get("Model Upper Cast 1")))


@contextlib.contextmanager
def orthodontic_program(session, name):
    """The program set up for orthodontics, beside a simulator of the lower
    cast that runs while the block does."""
    sim, port = start_simulator(session, name, mesh="ortho-lower.stl")
    try:
        yield Program(session, port, ORTHODONTICS)
    finally:
        sim.terminate()
        sim.wait()


def run_orthodontic_pta_loads(session):
    """The lower cast scanned and saved as a PTA, which writes its
    calibration beside it; a second start loads it as the lower cast: the
    points go through the processing with that calibration and the cast
    lies where the scan put it. A copy without its calibration, and one
    whose calibration is no calibration, each say why and load nothing."""
    f = session.f
    if not os.path.exists(f("ortho-lower.stl")):
        write_ortho_casts(f)
    pta = f("ortho-scan.pta")
    with orthodontic_program(session, "ortho-pta") as program:
        code, output = program.run("ortho-pta-scan", [], [
            "wait-activation", "wait 500",
            "dialog-answer - click BtnBBSmall",
            "skin-click btnekScanPerformScan",
            "wait-skin-step 3 90000", "wait 500",
            "dialog-answer - file=" + pta,
            "skin-click btnekScanSave",
            "wait-file " + pta,
            "quit",
        ], timeout=240)
        script_ran("orthodontic PTA scan", code, output)
        calibration = f("ortho-scan.xml")
        if not check(os.path.exists(pta) and os.path.exists(calibration),
                     "orthodontic PTA: the scan was saved as a PTA with its calibration beside it"):
            return
        shutil.copy(pta, f("ortho-bare.pta"))
        shutil.copy(pta, f("ortho-broken.pta"))
        open(f("ortho-broken.xml"), "w").write("<Calibration><Camera>not a number</Camera></Calibration>\n")

        def load(name):
            return ["dialog-answer - click BtnBBSmall", "dialog-answer - file=" + f(name), "skin-click btnekLoadModel",
                    "wait 500"]

        loaded = f("ortho-pta-loaded.stl")
        code, output = program.run("ortho-pta-load", [], [
            "wait-activation", "wait 500"] + load("ortho-bare.pta") + [
            "tree-models " + f("ortho-pta-bare-models.txt")] + load("ortho-broken.pta") + [
            "tree-models " + f("ortho-pta-broken-models.txt")] + load("ortho-scan.pta") + [
            "tree-models " + f("ortho-pta-models.txt"),
            "tree-model-save %s Model Cast 1" % loaded,
            "quit",
        ], timeout=240)
    script_ran("orthodontic PTA loads", code, output)

    def cast_facets(name):
        path = f(name)
        rows = [line.split("\t") for line in open(path).read().splitlines()] if os.path.exists(path) else []
        return {row[0]: int(row[2]) for row in rows if len(row) == 3}.get("Model Cast 1", -1)

    check("No calibration file is assigned to this PTA model." in output and cast_facets("ortho-pta-bare-models.txt") == 0,
          "orthodontic PTA: a PTA without its calibration says so and loads nothing (%d facets)"
          % cast_facets("ortho-pta-bare-models.txt"))
    check("Calibration/Camera_model does not exist" in output and cast_facets("ortho-pta-broken-models.txt") == 0,
          "orthodontic PTA: a PTA with a broken calibration says why and loads nothing (%d facets)"
          % cast_facets("ortho-pta-broken-models.txt"))
    check(cast_facets("ortho-pta-models.txt") > 500,
          "orthodontic PTA: the PTA with its calibration became the lower cast (%d facets)"
          % cast_facets("ortho-pta-models.txt"))
    if check(os.path.exists(loaded), "orthodontic PTA: the loaded cast was written"):
        said = python(ORTHO_DISTANCES, loaded, f("ortho-lower.stl"))
        if check(len(said) == 3, "orthodontic PTA: the loaded cast was measured (%r)" % (said,)):
            check(int(said[0]) > 500 and float(said[2]) <= ORTHO_TOLERANCE,
                  "orthodontic PTA: the loaded cast lies within %g of the true cast (95th percentile %s)"
                  % (ORTHO_TOLERANCE, said[2]))


# The two-sided model of the lower and upper casts (argv 1, 2): each turned
# over about Y and moved along Y as the two-sided registration places it
# (the lower cast 50 down, the upper one 20 up), then a little off that
# place, as a scan of both sides finds them. Writes the model (argv 3) and
# the casts where they lie in it (argv 4, 5).
TWO_SIDED = """
import sys
import numpy as np, open3d as o3d
def placed(path, shift_y, angle, offset):
    mesh = o3d.io.read_triangle_mesh(path)
    over = np.diag([-1.0, 1.0, -1.0, 1.0])
    over[1, 3] = shift_y
    off = np.eye(4)
    off[:3, :3] = o3d.geometry.get_rotation_matrix_from_xyz((0, np.radians(angle), 0))
    off[:3, 3] = offset
    start = np.asarray(mesh.vertices) @ over[:3, :3].T + over[:3, 3]
    mesh.transform(off @ over)
    mesh.compute_triangle_normals()
    # How far the registration has to move the cast from where it is put.
    print("%.3f" % np.linalg.norm(np.asarray(mesh.vertices) - start, axis=1).min())
    return mesh
lower = placed(sys.argv[1], -50.0, 2.0, (0.6, 0.3, -0.5))
upper = placed(sys.argv[2], 20.0, -1.5, (-0.5, -0.2, 0.6))
o3d.io.write_triangle_mesh(sys.argv[3], lower + upper)
o3d.io.write_triangle_mesh(sys.argv[4], lower)
o3d.io.write_triangle_mesh(sys.argv[5], upper)
"""


def run_two_sided_registration(session):
    """Both casts loaded from STL files, then a two-sided model of them:
    the two-sided registration places each cast by its side of the model
    and registers it there when its editor applies, the lower cast first,
    then the upper one; each registered cast lies within ORTHO_TOLERANCE of
    its place in the model (Open3D distances), where its placement alone
    leaves it further off than that."""
    f = session.f
    if not os.path.exists(f("ortho-lower.stl")):
        write_ortho_casts(f)
    moves = python(TWO_SIDED, f("ortho-lower.stl"), f("ortho-upper.stl"), f("two-sided.stl"),
                   f("two-sided-lower.stl"), f("two-sided-upper.stl"))
    check(len(moves) == 2 and min(float(m) for m in moves) > ORTHO_TOLERANCE,
          "two-sided registration: each cast's placement alone leaves it at least %g off (%r)" % (ORTHO_TOLERANCE, moves))
    editor = "wait-form 60000 Two-sided Cast Registration"
    with orthodontic_program(session, "two-sided") as program:
        code, output = program.run("two-sided", [], [
            "wait-activation", "wait 500",
            "dialog-answer - click BtnBBLarge",
            "dialog-answer - file=" + f("ortho-lower.stl"),
            "dialog-answer - file=" + f("ortho-upper.stl"),
            "skin-click btnekLoadModel",
            "dialog-answer - click BtnBBBite",
            "dialog-answer - file=" + f("two-sided.stl"),
            "skin-click btnekLoadModel",
            "button-state %s btnekTwoSideAlign" % f("two-sided-button.txt"),
            "skin-click btnekTwoSideAlign",
            editor, "click BtnApply2", "wait 500", "click BtnApply",
            editor, "click BtnApply2", "wait 500", "click BtnApply", "wait 500",
            "tree-models " + f("two-sided-models.txt"),
            "tree-model-save %s Model Lower Cast Registered 1" % f("two-sided-lower-registered.stl"),
            "tree-model-save %s Model Upper Cast Registered 1" % f("two-sided-upper-registered.stl"),
            "quit",
        ], timeout=300)
    script_ran("two-sided registration", code, output)
    state = open(f("two-sided-button.txt")).read().split() if os.path.exists(f("two-sided-button.txt")) else []
    check(state[1:2] == ["1"], "two-sided registration: the loads enabled its button (%r)" % (state,))
    for side in ("lower", "upper"):
        registered = f("two-sided-%s-registered.stl" % side)
        if not check(os.path.exists(registered), "two-sided registration: the registered %s cast was written" % side):
            continue
        said = python(ORTHO_DISTANCES, registered, f("two-sided-%s.stl" % side))
        if check(len(said) == 3, "two-sided registration: the %s cast was measured (%r)" % (side, said)):
            check(int(said[0]) > 500 and float(said[2]) <= ORTHO_TOLERANCE,
                  "two-sided registration: the %s cast lies within %g of its place in the model (95th percentile %s)"
                  % (side, ORTHO_TOLERANCE, said[2]))


def run(program, simulator, work):
    session = support.Session(program, work)
    session.simulator = simulator
    session.agent = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    python(IMPRESSION, session.f("impression.stl"))
    run_single_ear(session)
    run_two_ears(session)
    run_agent(session)
    run_prompt_and_report(session)
    run_coarse_cast(session)
    run_obsolete_calibration(session)
    run_pontic(session)
    run_restoration(session)
    run_die_registration_retry(session)
    run_implant(session)
    run_orthodontics(session)
    run_orthodontic_pta_loads(session)
    run_two_sided_registration(session)


if __name__ == "__main__":
    sys.exit(support.main("wb_scan_workflow_e2e_", run))
