"""What the editing features' end-to-end tests share: a copy of the program
started once per command script, and the temporary work folder that stays
for inspection when a check failed."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# The program's own end-to-end test brings the checks, the sphere and the
# program copy.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from workbench_e2e import FAILURES, check, program_copy, run_script, wait_for  # noqa: E402


def command_starts(program, work, seconds=240):
    """(f, start): f names a file of the files folder; start(name, commands)
    runs the program on those commands, checks that it ran them all and
    exited with 0, and answers its echoed output."""
    executable, environment, f = program_copy(program, work)

    def start(name, commands):
        open(f(name + ".txt"), "w").write("\n".join(["wait-activation"] + commands + ["quit", ""]))
        result = subprocess.run([executable, "--edition", "0", "--command-script", f(name + ".txt")], cwd=work, env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=seconds)
        output = result.stdout.decode("utf-8", "replace")
        sys.stdout.write(output)
        check(result.returncode == 0, "the %s start exited with 0 (got %s)" % (name, result.returncode))
        check("] done, 0 failed" in output, "every command of the %s start ran" % name)
        return output

    return f, start


def driven_starts(executable, environment, work, f, seconds=300):
    """start(name, commands, drive): a start of the program copy on those
    commands while drive(process) gives the X input, checked to have run
    them all and exited with 0; answers its echoed output."""
    def start(name, commands, drive=lambda process: None):
        open(f("script.txt"), "w").write("\n".join(["wait-activation"] + commands + ["quit", ""]))
        process, output = run_script(executable, environment, work, f, drive, seconds,
                                     "the %s start ended in time" % name)
        check(process.returncode == 0, "the %s start exited with 0 (got %s)" % (name, process.returncode))
        check("] done, 0 failed" in output, "every command of the %s start ran" % name)
        return output

    return start


def shown_view_rect(f, process):
    """(left, top, width, height) of the view once the script wrote
    view-rect.txt; None when the program ended first."""
    if not check(wait_for(f("view-rect.txt"), process), "the script showed the view"):
        return None
    time.sleep(0.5)
    return [int(v) for v in open(f("view-rect.txt")).read().split()]


def main_in_work_folder(prefix, run):
    """Runs run(program, work) in a new work folder; 0 when every check
    passed."""
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        run(program, work)
    finally:
        if not FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


def admesh_figure(report, label):
    """The last number on admesh's report line that starts with Label; -1
    when there is none."""
    line = report[report.find(label):].split("\n")[0]
    numbers = [int(w) for w in line.replace(":", " ").split() if w.isdigit()]
    return numbers[-1] if numbers else -1


def reopened_rebuild_is_byte_equal(f, start):
    """out.stl of the first start is kept; a second start opens the saved
    tree, rebuilds its Save Model step and must write the same bytes."""
    if os.path.exists(f("out.stl")):
        os.rename(f("out.stl"), f("first.stl"))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild",
                     "cancel"])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")


def simulator_scan(session, simulator, support, steps):
    """A first start of the program in Session (scan_e2e_support's) takes a
    scan with extended scan data of our scan-server simulator's sphere, runs
    Steps on it and saves the tree as scan.qvm, so that it quits without
    asking."""
    f = session.f
    sim, port = session.start_simulator(simulator)
    try:
        support.fetch_calibration(port, f("Calibration.xml"))
        session.run_script(
            ["wait-activation", "new-document", "add-scan-feature", "scan-server 127.0.0.1 %d" % port,
             "edit Scan 1", "set ChBoxExtendedScanData 1", "scan-start", "wait-scan-state 5", "expand-all"] +
            steps + ["save-tree " + f("scan.qvm"), "quit"], timeout=400)
    finally:
        sim.terminate()
        sim.wait()
    session.check_script_ran()


def session_starts(session):
    """start(name, commands): a start of the program in Session on those
    commands, checked to have run them all; answers its output."""
    def start(name, commands):
        session.run_script(["wait-activation"] + commands + ["quit"], timeout=400)
        session.check_script_ran()
        return session.output

    return start
