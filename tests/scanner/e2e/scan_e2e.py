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
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
import workbench_e2e as e2e  # noqa: E402  (the picture and fixture helpers)

check = e2e.check


def main():
    program, simulator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="wb_scan_e2e_")
    try:
        run(program, simulator, work)
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


def run(program, simulator, work):
    folder = os.path.join(work, "program")
    shutil.copytree(os.path.dirname(program), folder, ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    executable = os.path.join(folder, os.path.basename(program))
    config, runtime, files = (os.path.join(work, name) for name in ("config", "runtime", "files"))
    os.makedirs(config)
    os.makedirs(runtime, mode=0o700)
    os.makedirs(files)
    f = lambda name: os.path.join(files, name)
    open(f("sphere.stl"), "wb").write(e2e.binary_stl(e2e.sphere_facets(10.0, 48, 96)))

    sim = subprocess.Popen([simulator, "--port", "0", "--mesh", f("sphere.stl"), "--log", f("sim.log")],
                           stdout=subprocess.PIPE, text=True)
    try:
        port = int(sim.stdout.readline())
        script = "\n".join([
            "wait-activation",
            "new-document",
            "add-scan-feature",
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
            "",
        ])
        open(f("script.txt"), "w").write(script)
        environment = dict(os.environ)
        environment.update({"XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime, "HOME": work,
                            "QT_QPA_PLATFORM": "xcb", "WB_PROGRAM_DIR": folder + "/"})
        stderr_path = os.path.join(work, "stderr.txt")
        with open(stderr_path, "w") as err:
            process = subprocess.Popen([executable, "--command-script", f("script.txt")], cwd=work,
                                       env=environment, stdout=err, stderr=err)
            try:
                process.wait(timeout=240)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                check(False, "the program ended after the script")
    finally:
        sim.terminate()
        sim.wait()

    shots = os.environ.get("WB_SCREENSHOT_DIR")
    if shots:
        for name in ("view.png", "window.png", "form.png"):
            if os.path.exists(f(name)):
                shutil.copy(f(name), os.path.join(shots, "scan-e2e-" + name))
    output = open(stderr_path, errors="replace").read()
    sys.stdout.write(output)
    check(process.returncode == 0, "the program exited with 0 (got %s)" % process.returncode)
    check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", output) is not None,
          "every command of the script succeeded")
    if check(os.path.exists(f("tree.txt")), "the reopened tree was listed"):
        tree = open(f("tree.txt")).read()
        check("0\tScan 1\n1\tModel 1\n" in tree, "the reopened tree holds the scan and its model: %r" % tree)
    log = open(f("sim.log")).read() if os.path.exists(f("sim.log")) else ""
    sent = sum(int(n) for n in re.findall(r"sent batch line \d+ view \d+ with (\d+) points", log))
    check(sent > 1000, "the simulator sent the scan's points (%d)" % sent)
    check("include Server\\preMotionPlaning.txt" in log, "the start script included the default sequence file")
    copy = os.path.join(work, "program", "LastMPSequenceFile.txt")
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
