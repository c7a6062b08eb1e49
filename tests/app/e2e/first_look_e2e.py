#!/usr/bin/python3
"""End to end: what a new user meets first, in the real program (a temporary
copy of its program folder with its own configuration folder).

Checked: "--help" prints the options and exits 0 without starting; a
settings file written by hand ("Use acceleration = True", blanks around
"=") is read, and a line the reader cannot take is logged while a scripted
start runs on without a window waiting for an answer; a fresh start keeps
"Use acceleration" off; the plain workbench shows no selection toolbar
before a selection editor opens (the selection form shows it, its Cancel
hides it), gives every insertion button of its toolbars a picture of its
own, and answers "Help on this item" in its status line when there is no
help; the model's context menu labels its counts; an edition
without a workflow in this build says so in the window and the error log;
the scan settings' Help button opens no empty help window behind the
dialog.

Usage: first_look_e2e.py PATH/TO/workbench
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, read_png, run_in_work,  # noqa: E402
                           run_script, sphere_facets, wait_for, xdotool)


def main():
    program = os.path.abspath(sys.argv[1])

    def body(work):
        run_help(program, os.path.join(work, "help"))
        run_settings(program, os.path.join(work, "settings"))
        run_workbench(program, os.path.join(work, "workbench"))
        run_missing_editions(program, os.path.join(work, "editions"))
        run_scan_settings_help(program, os.path.join(work, "scanning"))
    return run_in_work("wb_first_look_e2e_", body)


def script_start(program, work, lines, seconds=120, arguments=(), drive=lambda process: None, before=None):
    """Runs the program copy on the script's lines (then quit): (f, the
    echoed output, the error log's text, the settings written on quit)."""
    executable, environment, f = program_copy(program, work)
    config = os.path.join(environment["XDG_CONFIG_HOME"], "quorin")
    if before:
        before(config, f)
    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + lines + ["quit", ""]))
    process, output = run_script(executable, environment, work, f, drive, seconds,
                                 "the start in %s ended in time" % os.path.basename(work), arguments)
    check(process.returncode == 0, "the start in %s exited with 0 (got %s)" % (os.path.basename(work), process.returncode))
    check("] done, 0 failed" in output, "every command of the start in %s ran" % os.path.basename(work))
    log = "".join(open(os.path.join(config, n), errors="replace").read()
                  for n in (os.listdir(config) if os.path.isdir(config) else []) if n.endswith(".log"))
    settings_name = os.path.join(config, "Mordana.ini")
    settings = open(settings_name, errors="replace").read() if os.path.exists(settings_name) else ""
    return f, output, log, settings


def read_lines(path):
    return open(path).read().splitlines() if os.path.exists(path) else []


def run_help(program, work):
    os.makedirs(work)
    try:
        result = subprocess.run([program, "--help"], cwd=work, capture_output=True, timeout=30,
                                encoding="utf-8", errors="replace")
        code, text = result.returncode, result.stdout
    except subprocess.TimeoutExpired:
        code, text = None, ""
    check(code == 0, "--help exits with 0 (got %s)" % code)
    for option in ("--edition", "--command-script", "-s", "-i", "--help"):
        check(re.search(r"^\s+.*%s\b" % re.escape(option), text, re.M) is not None, "--help names %s" % option)


def run_settings(program, work):
    def hand_written(config, f):
        os.makedirs(config, exist_ok=True)
        open(os.path.join(config, "Mordana.ini"), "w").write(
            "#70 Use acceleration = True\r\n#11 BACKGROUND COLOR =  RGB FF FF FF \r\n#21 AUTO REBUILD = maybe\r\n")

    # A modal warning would stop the start before the script runs: the
    # start is given a short time.
    f, output, log, settings = script_start(program, work, [], seconds=60, before=hand_written)
    check(re.search(r"^#70 Use acceleration =True\r?$", settings, re.M) is not None,
          "\"Use acceleration = True\" was read and is written back as =True")
    check(re.search(r"^#11 BACKGROUND COLOR =RGB FF FF FF\r?$", settings, re.M) is not None,
          "a colour with blanks around it was read")
    check(re.search(r"^\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d - .*line 3 .*AUTO REBUILD.*neither True nor False", log, re.M)
          is not None, "the unreadable line is in the error log")
    check("dialog \"" not in output, "no window was opened for it")
    check(re.search(r"^Warning: Some lines of the settings file.*\n.*line 3", output, re.M) is not None,
          "the warning went to standard error")

    # A fresh start: the view's acceleration keeps its default, off.
    f, output, log, settings = script_start(program, work + "-fresh", [], seconds=60)
    check(re.search(r"^#70 Use acceleration =False\r?$", settings, re.M) is not None,
          "a fresh start keeps Use acceleration off")


def run_workbench(program, work):
    lines = [
        "wait-splash",
        "controls-text {empty} ToolbarOSelection",
        "button-icons {icons}",
        "save-window-png {window}",
        "menu-action Helponthisitem1",
        "status-text {status}",
        "open {sphere}",
        "wait-view",
        "zoom-all",
        "wait 300",
        "controls-text {loaded} ToolbarOSelection",
        "insert OSelection",
        "wait 500",
        "controls-text {selecting} ToolbarOSelection",
        "cancel",
        "wait 300",
        "controls-text {cancelled} ToolbarOSelection",
        # The tree's menu holds the script up while it is open.
        "watch-popup {popup}",
        "item-rect {item} Model 1",
        "wait-file {popup}",
    ]
    names = {n: None for n in ("empty", "icons", "window", "status", "sphere", "loaded", "selecting", "cancelled",
                               "item", "popup")}
    executable, environment, f = program_copy(program, work)
    for n in names:
        names[n] = f(n + (".png" if n == "window" else ".stl" if n == "sphere" else ".txt"))
    open(names["sphere"], "wb").write(binary_stl(sphere_facets(20.0, 24, 48)))

    def drive(process):
        if not check(wait_for(names["item"], process, 90), "the model's tree item was placed"):
            return False
        time.sleep(0.3)
        left, top, width, height = [int(v) for v in open(names["item"]).read().split()]
        xdotool("mousemove", str(left + min(20, width // 2)), str(top + height // 2))
        time.sleep(0.3)
        xdotool("click", "3")

    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + [l.format(**names) for l in lines] + ["quit", ""]))
    process, output = run_script(executable, environment, work, f, drive, 120, "the workbench start ended in time")
    check(process.returncode == 0, "the workbench start exited with 0 (got %s)" % process.returncode)
    check("] done, 0 failed" in output, "every command of the workbench start ran")
    keep_shots(f, ("window.png",))

    for name, visible, when in (("empty", 0, "without a model"), ("loaded", 0, "with a model and no editor"),
                                ("selecting", 1, "while the selection form is open"),
                                ("cancelled", 0, "after the selection form's Cancel")):
        check(any(l.startswith("ToolbarOSelection visible=%d" % visible) for l in read_lines(names[name])),
              "the selection toolbar is %s %s (%s)" % ("shown" if visible else "hidden", when, read_lines(names[name])))
    icons = [l.split("\t") for l in read_lines(names["icons"])]
    check(len(icons) >= 15, "the plain workbench shows its insertion buttons (%d)" % len(icons))
    pictures = [i[1] for i in icons if len(i) == 2]
    check("none" not in pictures, "every insertion button has a picture (%s)" % [i[0] for i in icons if i[1] == "none"])
    shared = sorted(set(p for p in pictures if pictures.count(p) > 1))
    check(not shared, "no two insertion buttons share a picture (%s)" %
          [[i[0] for i in icons if i[1] == p] for p in shared])
    status = open(names["status"]).read().strip() if os.path.exists(names["status"]) else ""
    check(status != "", "Help on this item with nothing to show says so in the status line (%r)" % status)
    popup = [l.split("\t")[0] for l in read_lines(names["popup"])]
    counts = [t for t in popup if re.search(r"\d", t)]
    for label in ("Facets", "Vertices"):
        check(any(re.match(r"^%s: [\d.]+$" % label, t) for t in counts),
              "the context menu's %s count carries its label (%s)" % (label.lower(), counts))
    check(not any(re.match(r"^\s*[\d.]+$", t) for t in counts), "no count stands without its label (%s)" % counts)


def run_missing_editions(program, work):
    for edition, name in ((3, "number 3"), (2, "number 2")):
        folder = "%s-%d" % (work, edition)
        files = os.path.join(folder, "files")
        f, output, log, settings = script_start(
            program, folder, ["wait 300", "status-text " + os.path.join(files, "status.txt"),
                              "save-window-png " + os.path.join(files, "window.png")],
            arguments=("--edition", str(edition)))
        text = "The %s edition is not part of this build" % name
        check(re.search(r"^\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d - %s" % re.escape(text), log, re.M) is not None,
              "the error log says \"%s\"" % text)
        check(text in read_lines(f("status.txt")), "edition %d says so in its window (%s)" % (edition, read_lines(f("status.txt"))))
        if check(os.path.exists(f("window.png")), "edition %d's window was pictured" % edition):
            shutil.copy(f("window.png"), f("edition-%d.png" % edition))
            keep_shots(f, ("edition-%d.png" % edition,))
            # The notice stands in white over the empty document area.
            width, height, rows = read_png(f("window.png"))
            white = sum(1 for row in rows[height // 3:2 * height // 3] for p in row[width // 4:3 * width // 4]
                        if min(p) > 235)
            check(white > 200, "edition %d's window shows the notice (%d white pixels)" % (edition, white))


def run_scan_settings_help(program, work):
    executable, environment, f = program_copy(program, work)
    lines = ["wait 500", "dialog-answer %s click BtnHelp" % f("settings.png"), "skin-click btnekScanPreferences",
             "wait 500", "document-count " + f("asked.txt"), "wait-file " + f("looked")]
    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + lines + ["quit", ""]))
    shown = []

    def drive(process):
        # The X server's own list of the shown windows, once Help was pressed
        # and the dialog answered.
        if not check(wait_for(f("asked.txt"), process, 90), "the scan settings' Help was pressed"):
            return False
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Help$"], capture_output=True,
                               encoding="utf-8")
        shown.extend(found.stdout.split())
        open(f("looked"), "w").close()

    process, output = run_script(executable, environment, work, f, drive, 120, "the scanning start ended in time",
                                 ("--edition", "4"))
    check("] done, 0 failed" in output, "every command of the scanning start ran")
    check(os.path.exists(f("settings.png")), "the scan settings were shown")
    # The scan settings have no help text: no empty help window is left
    # behind the dialog.
    check(not shown, "no empty help window was opened behind the scan settings (%s)" % shown)


if __name__ == "__main__":
    sys.exit(main())
