#!/usr/bin/python3
"""End to end: runs of the real program that nobody watches, each with a
time limit, driven by its test-only command script on the X server this
test runs under (the program's view needs its OpenGL).

A first start answers an open dialog with a file that is not there (the
window the dialog opens about it from within that answer is answered as
well), then opens a point cloud too sparse for the advancing front to
start (every point farther from the next than the largest gap), inserts a
Triangulate step of that type and presses OK: the operator at the form is
told that the rebuild failed. The tree is saved, changed once more, and the
script quits: the save question takes No, said in the output, and the
program ends by itself.

A second start leaves every message window to a person ("dialogs-by-hand")
and opens the saved tree, whose rebuild with the form closed meets the same
failure: it must end with the error in the program's error log and in its
output, and with no window shown, rather than wait for somebody to close
one.

Usage: unattended_runs_e2e.py PATH/TO/workbench
"""

import glob
import os
import re
import subprocess
import sys

# The shared modules are read from the source tree, which stays clean.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import main_in_work_folder  # noqa: E402
from workbench_e2e import check, program_copy  # noqa: E402

FAILURE = "Unable to perform triangulation (Not enough staring vertices)"


def main():
    return main_in_work_folder("wb_unattended_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    config = environment["XDG_CONFIG_HOME"]

    # Points 10 apart: none has a neighbour within the front's largest gap.
    with open(f("sparse.pts"), "w") as points:
        for i in range(8):
            points.write("%d 0 %d\n" % (10 * i, 10 * (i % 3)))

    def start(name, commands, seconds=120):
        open(f(name + ".txt"), "w").write("\n".join(["wait-activation"] + commands + ["quit", ""]))
        try:
            result = subprocess.run([executable, "--edition", "0", "--command-script", f(name + ".txt")], cwd=work,
                                    env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=seconds)
        except subprocess.TimeoutExpired as e:
            output = (e.stdout or b"").decode("utf-8", "replace")
            sys.stdout.write(output)
            check(False, "the %s start ended by itself within %d s" % (name, seconds))
            return None, output
        output = result.stdout.decode("utf-8", "replace")
        sys.stdout.write(output)
        check(result.returncode == 0, "the %s start exited with 0 (got %s)" % (name, result.returncode))
        check("] done, 0 failed" in output, "every command of the %s start ran" % name)
        return result.returncode, output

    code, output = start("first", [
        "open " + f("sparse.pts"),
        # A file that is not there: the open dialog's own "not found" window
        # comes up from inside the script's answer, and is answered too.
        "dialog-answer - file=" + f("missing.stl"), "menu-insert afSFile",
        "insert OTriangulate", "set ComboBoxType 1", "ok",
        "save-tree " + f("tree.qvm"),
        # A change after the save: quitting asks whether to save it.
        "insert OTriangulate", "ok",
    ])
    check(FAILURE in output, "the operator at the form was told the rebuild failed")
    check(re.search(r'dialog ".*": .*missing\.stl', output) is not None,
          "the open dialog's window about the missing file was answered")
    check("message (answered no, the script quits)" in output, "quitting answered the save question No")
    check(os.path.exists(f("tree.qvm")), "the tree was saved")

    logs = glob.glob(os.path.join(config, "quorin", "*.log"))
    for log in logs:
        os.remove(log)
    code, output = start("second", ["dialogs-by-hand", "open-tree " + f("tree.qvm"), "wait 1000"])
    check("dialog shown" not in output, "the rebuild with the form closed showed no window")
    check(FAILURE in output, "the failure is in the program's output")
    logs = glob.glob(os.path.join(config, "quorin", "*.log"))
    logged = "".join(open(log, errors="replace").read() for log in logs)
    check(FAILURE in logged and "(caught by: TOTriangulateFeatureForm)" in logged,
          "the failure is in the error log (%r)" % logged[-400:])


if __name__ == "__main__":
    sys.exit(main())
