#!/usr/bin/python3
"""End to end: the real program from a temporary copy of its program folder,
with its own configuration folder, on the X server this test runs under.

Real X input (xdotool) drags in the view and picks the File menu's Exit; the
rest goes through the program's test-only command script. Checked: a loaded
sphere shows its colour at the view's centre and the background at the
corners; a right drag changes the picture; the feature tree saved, closed and
opened again gives the same tree and the first picture; a damaged STL gives
its load message; an unsupported extension gives "File format not supported"
in the error log's line form; on quit the settings file holds every key and
the window placement is stored. A third run picks the Insert menu's copy
source with real X input and drives the toolbar buttons: the copy is linked
to the selected model node, "Model" adds a node, Transparent blends the
model and returns it, Grid draws the cross-hair at the pointer, New Model
starts an empty branch, and the tree saved and opened again is equal. A
fourth run renames a tree item by X input and closes the document (Ctrl+W)
and quits (File > Exit), clicking Cancel, Discard and Save on the program's
own question; a fifth, under a window manager, moves the window and starts
the program twice more: the window comes back where it was left.

Usage: workbench_e2e.py PATH/TO/workbench
"""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

BACKGROUND = (0xFF, 0xFF, 0xFF)
PLACED = (37, 29, 1000, 720)  # where X input puts the main window before it quits  # the settings' default background colour
FAILURES = []


def check(condition, what):
    print(("ok:   " if condition else "FAIL: ") + what, flush=True)
    if not condition:
        FAILURES.append(what)
    return condition


# ---- fixtures


def sphere_facets(radius, rings=24, segments=48):
    def point(i, j):
        theta = math.pi * i / rings
        phi = 2 * math.pi * j / segments
        return (radius * math.sin(theta) * math.cos(phi), radius * math.sin(theta) * math.sin(phi),
                radius * math.cos(theta))

    facets = []
    for i in range(rings):
        for j in range(segments):
            a, b, c, d = point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)
            if i > 0:
                facets.append((a, b, d))
            if i < rings - 1:
                facets.append((b, c, d))
    return facets


def equator_sphere_stl():
    """A sphere of radius 20 with its axis along x, as binary STL: the view
    looks at its equator, where the facets are small and even (at a pole
    they would be long wedges)."""
    return binary_stl([tuple((p[2], p[1], p[0]) for p in reversed(tri)) for tri in sphere_facets(20.0, 96, 192)])


def binary_stl(facets):
    out = bytearray(b"sphere".ljust(80, b" "))
    out += struct.pack("<I", len(facets))
    for tri in facets:
        ux, uy, uz = (tri[1][k] - tri[0][k] for k in range(3))
        vx, vy, vz = (tri[2][k] - tri[0][k] for k in range(3))
        n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        out += struct.pack("<3f", *(x / length for x in n))
        for p in tri:
            out += struct.pack("<3f", *p)
        out += b"\0\0"
    return bytes(out)


# ---- pictures


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def mean_difference(a, b):
    if a[0] != b[0] or a[1] != b[1]:
        return 255.0
    total = 0
    for ra, rb in zip(a[2], b[2]):
        for pa, pb in zip(ra, rb):
            total += abs(pa[0] - pb[0]) + abs(pa[1] - pb[1]) + abs(pa[2] - pb[2])
    return total / (3.0 * a[0] * a[1])


def changed_fraction(a, b, threshold=24):
    if a[0] != b[0] or a[1] != b[1]:
        return 1.0
    changed = 0
    for ra, rb in zip(a[2], b[2]):
        for pa, pb in zip(ra, rb):
            changed += max(abs(pa[0] - pb[0]), abs(pa[1] - pb[1]), abs(pa[2] - pb[2])) > threshold
    return changed / float(a[0] * a[1])


def near(colour, wanted, tolerance=8):
    return all(abs(c - w) <= tolerance for c, w in zip(colour, wanted))


# ---- the run


def wait_for(path, process, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path):
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.05)
    return False


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def read_rect(path):
    return [int(v) for v in open(path).read().split()]


def view_point_asks(f, points):
    """Script commands that write the view's rectangle into f("view.txt")
    and where each model point shows on the screen into f("pointN.txt")."""
    asks = ["view-rect " + f("view.txt")]
    for i, p in enumerate(points):
        asks.append("view-point %s %.4f %.4f %.4f" % ((f("point%d.txt" % i),) + tuple(p)))
    return asks


def run_in_work(prefix, body):
    """Runs body(work) in a new temporary folder, kept when a check failed;
    the exit code of the run."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        body(work)
    finally:
        if not FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


def main():
    program = os.path.abspath(sys.argv[1])

    def body(work):
        run(program, work)
        run_german(program, os.path.join(work, "german"))
        run_commands(program, os.path.join(work, "commands"))
        run_unsaved_work(program, os.path.join(work, "unsaved"))
        run_placement(program, os.path.join(work, "placement"))
    return run_in_work("wb_e2e_", body)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    config = environment["XDG_CONFIG_HOME"]

    # Coarse, so that a turn shows in its outline and shading.
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(20.0, 8, 12)))
    # A binary STL whose count promises more facets than the file holds.
    good = binary_stl(sphere_facets(5.0, 6, 8))
    open(f("damaged.stl"), "wb").write(good[:84 + 50 * 3 + 20])
    open(f("model.xyz1"), "w").write("not a model\n")

    script = "\n".join([
        "wait-activation",
        "open " + f("sphere.stl"),
        "wait-view",
        "wait 300",
        # Fitting animates and returns when it is done.
        "zoom-all",
        "wait 200",
        "save-view-png " + f("first.png"),
        "save-window-png " + f("window.png"),
        "tree-text " + f("first-tree.txt"),
        # The splash stays on top of the view until its time is up.
        "wait-splash",
        "view-rect " + f("view-rect.txt"),
        "wait-file " + f("dragged"),
        "wait 300",
        "save-view-png " + f("dragged.png"),
        "save-tree " + f("sphere.qvm"),
        "close-all",
        "open-tree " + f("sphere.qvm"),
        "wait-view",
        # A tree read with the setting "collapse all" draws no model until
        # its branch is opened, as a user would.
        "expand-all",
        "wait 300",
        "zoom-all",
        "wait 200",
        "save-view-png " + f("reopened.png"),
        "save-window-png " + f("reopened-window.png"),
        "tree-text " + f("reopened-tree.txt"),
        "open " + f("damaged.stl"),
        "wait 300",
        "open " + f("model.xyz1"),
        "wait 300",
        # The damaged file joined the open tree (the cautious answer keeps the
        # window): saved, so that quitting has nothing to ask.
        "save-tree " + f("final.qvm"),
        "window-id " + f("window-id.txt"),
        "wait-file " + f("moved"),
        "wait 300",
        "menu-rect " + f("menu-rect.txt") + " File",
        "",
    ])
    open(f("script.txt"), "w").write(script)

    process, output = run_script(executable, environment, work, f, lambda process: drive(process, f), 30,
                                 "the program ended after Exit")
    keep_shots(f, ("window.png", "first.png", "dragged.png", "reopened.png", "reopened-window.png"))
    check(process.returncode == 0, "the program exited with 0 (got %s)" % process.returncode)
    # The unsupported file is the one command meant to fail.
    check(re.search(r"command-script: \[ *\d+ ms\] done, 1 failed", output) is not None,
          "the script ran to its end with only the unsupported file failing")

    # The sphere: its colour at the centre, the background at the corners.
    if check(os.path.exists(f("first.png")), "the view was saved after loading the sphere"):
        first = read_png(f("first.png"))
        w, h, rows = first
        centre = rows[h // 2][w // 2]
        check(not near(centre, BACKGROUND, 30), "the model at the view's centre (%s)" % (centre,))
        for x, y in ((2, 2), (w - 3, 2), (2, h - 3)):
            check(near(rows[y][x], BACKGROUND), "the background at corner (%d, %d): %s" % (x, y, rows[y][x]))
        # The background's own corner picture, a light quarter circle.
        check(min(rows[h - 3][w - 3]) > 150, "the background's picture at the last corner: %s" % (rows[h - 3][w - 3],))
        if check(os.path.exists(f("dragged.png")), "the view was saved after the drag"):
            changed = changed_fraction(first, read_png(f("dragged.png")))
            check(changed > 0.01, "the right drag changed the picture (%.1f %% of the pixels)" % (100 * changed))
        if check(os.path.exists(f("reopened.png")), "the view was saved after reopening the tree"):
            difference = mean_difference(first, read_png(f("reopened.png")))
            check(difference < 1.0, "the reopened tree shows the first picture (mean difference %.3f)" % difference)
    if check(os.path.exists(f("reopened-tree.txt")), "the reopened tree was listed"):
        first_tree = open(f("first-tree.txt")).read()
        check(first_tree.count("\n") >= 2, "the first tree holds the file source and its model")
        check(first_tree == open(f("reopened-tree.txt")).read(), "the reopened tree equals the saved one")

    check(re.search(r"Unable to load model \S*damaged\.stl", output) is not None, "the damaged STL gave its load message")
    logs = [os.path.join(config, "quorin", n) for n in os.listdir(os.path.join(config, "quorin")) if n.endswith(".log")]
    log = "".join(open(n, errors="replace").read() for n in logs)
    line_form = r"^\d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.\d{2} - File format not supported\.? \(caught by: TMordanaMainForm\)\r?$"
    check(re.search(line_form, log, re.M) is not None, "the error log holds the unsupported format's line")
    check("File format not supported" in output, "the unsupported format was shown")

    settings_name = os.path.join(config, "quorin", "Mordana.ini")
    settings = open(settings_name, errors="replace").read() if os.path.exists(settings_name) else ""
    keys = set(int(k) for k in re.findall(r"^#(\d\d) ", settings, re.M))
    wanted = {11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 31, 32, 70, 71, 72, 73, 80, 81, 82, 83}
    check(wanted <= keys, "the settings file holds every key (missing %s)" % sorted(wanted - keys))
    bounds = dict(re.findall(r"^#(8[0-3]) [A-Z ]+=(-?\d+)", settings, re.M))
    check(int(bounds.get("82", "-1")) > 0 and int(bounds.get("83", "-1")) > 0,
          "the settings file holds the window's size")
    registry_name = os.path.join(config, "quorin", "registry.txt")
    registry = open(registry_name, errors="replace").read() if os.path.exists(registry_name) else ""
    section = re.search(r"^\[SOFTWARE\\+Quorin\\+Mordana\]\n((?:[a-z]:.*\n)*)", registry, re.M | re.I)
    names = set(re.findall(r"^[a-z]:(\w+)=", section.group(1), re.M)) if section else set()
    check({"Top", "Left", "Width", "Height"} <= names, "the window placement is stored (%s)" % sorted(names))
    if section:
        stored = dict(re.findall(r"^i:(\w+)=(-?\d+)", section.group(1), re.M))
        placed = {"Left": PLACED[0], "Top": PLACED[1], "Width": PLACED[2], "Height": PLACED[3]}
        check(all(int(stored.get(k, -99999)) == v for k, v in placed.items()),
              "the stored placement is where the window was put (%s)" % stored)
    check([int(bounds.get(k, "-1")) for k in ("80", "81", "82", "83")] == list(PLACED),
          "the settings file holds the window's bounds (%s)" % bounds)


def program_copy(program, work):
    """A copy of the program folder, with its configuration and runtime
    folders: (executable, environment, path in the files folder)."""
    folder = os.path.join(work, "program")
    shutil.copytree(os.path.dirname(program), folder, ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    config = os.path.join(work, "config")
    runtime = os.path.join(work, "runtime")
    files = os.path.join(work, "files")
    os.makedirs(config)
    os.makedirs(runtime, mode=0o700)
    os.makedirs(files)
    environment = dict(os.environ)
    environment.update({"XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime, "HOME": work,
                        "QT_QPA_PLATFORM": "xcb"})
    return os.path.join(folder, os.path.basename(program)), environment, lambda name: os.path.join(files, name)


def run_script(executable, environment, work, f, drive_program, seconds, ended, arguments=()):
    """Runs the program (with Arguments before the script's) on
    f("script.txt") while drive_program gives the X input; answers the
    process and its echoed output. A drive_program that answers False had a
    step fail (and said which): the program, whose script would wait in vain
    for the steps after it, is ended at once."""
    stderr_path = os.path.join(work, "stderr.txt")
    # The plain workbench unless the arguments name an edition.
    edition = () if "--edition" in arguments else ("--edition", "0")
    with open(stderr_path, "w") as err:
        process = subprocess.Popen([executable, *edition, *arguments, "--command-script", f("script.txt")], cwd=work,
                                   env=environment, stdout=err, stderr=err)
        try:
            if drive_program(process) is False and process.poll() is None:
                print("a step of the X input failed: the program is ended", flush=True)
                process.kill()
                process.wait()
            try:
                process.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                check(False, ended)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    output = open(stderr_path, errors="replace").read()
    sys.stdout.write(output)
    return process, output


def keep_shots(f, names):
    """Pictures to look at after a run."""
    shots = os.environ.get("WB_SCREENSHOT_DIR")
    if shots:
        for name in names:
            if os.path.exists(f(name)):
                shutil.copy(f(name), os.path.join(shots, "e2e-" + name))


def tree_lines(path):
    return [line.split("\t") for line in open(path).read().splitlines()]


def run_commands(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(20.0, 8, 12)))
    script = "\n".join([
        "wait-activation",
        "open " + f("sphere.stl"),
        "wait-view",
        "wait-splash",
        "zoom-all",
        "wait 300",
        "tree-text " + f("loaded-tree.txt"),
        "select Model 1",
        "menu-rect " + f("insert-rect.txt") + " Insert",
        "wait-file " + f("inserted"),
        "wait 300",
        "tree-text " + f("copy-tree.txt"),
        "select Model 1",
        "toolbar-click BtnPModelFeature",
        "tree-text " + f("model-tree.txt"),
        "zoom-all",
        "wait 300",
        "save-view-png " + f("opaque.png"),
        "toolbar-click TransparentBtn",
        "wait 300",
        "save-view-png " + f("transparent.png"),
        "toolbar-click TransparentBtn",
        "wait 300",
        "save-view-png " + f("opaque-again.png"),
        "toolbar-click btnEnableCrosshair",
        "view-rect " + f("view-rect.txt"),
        "wait-file " + f("pointer-moved"),
        "wait 300",
        "save-view-png " + f("grid.png"),
        "toolbar-click btnEnableCrosshair",
        "toolbar-click BtnSNewModel",
        "wait 300",
        "tree-text " + f("new-model-tree.txt"),
        "save-window-png " + f("toolbars-window.png"),
        "save-tree " + f("commands.qvm"),
        "close-all",
        "open-tree " + f("commands.qvm"),
        "wait-view",
        "tree-text " + f("reopened-tree.txt"),
        "save-tree " + f("commands-again.qvm"),
        "quit",
        "",
    ])
    open(f("script.txt"), "w").write(script)

    def drive_commands(process):
        if check(wait_for(f("insert-rect.txt"), process), "the script reached the Insert menu"):
            time.sleep(0.3)
            left, top, width, height = read_rect(f("insert-rect.txt"))
            # Insert > Source > its first item, the copy source.
            xdotool("mousemove", str(left + width // 2), str(top + height // 2))
            xdotool("click", "1")
            time.sleep(0.8)
            xdotool("key", "s")
            time.sleep(0.8)
            xdotool("key", "Return")
            time.sleep(0.5)
            open(f("inserted"), "w").close()
        if check(wait_for(f("view-rect.txt"), process), "the script reached the grid"):
            left, top, width, height = read_rect(f("view-rect.txt"))
            xdotool("mousemove", str(left + width // 3), str(top + height // 3))
            time.sleep(0.2)
            xdotool("mousemove", str(left + width // 3 + 5), str(top + height // 3 + 5))
            time.sleep(0.3)
            open(f("pointer-moved"), "w").close()

    process, output = run_script(executable, environment, work, f, drive_commands, 90, "the commands run ended")
    keep_shots(f, ("toolbars-window.png", "transparent.png", "grid.png"))
    check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", output) is not None,
          "the commands script ran to its end without a failure")

    if check(os.path.exists(f("copy-tree.txt")), "the tree was listed after the Insert menu"):
        loaded, copied = tree_lines(f("loaded-tree.txt")), tree_lines(f("copy-tree.txt"))
        added = [line for line in copied if line not in loaded]
        check(any(caption.startswith("Copy") for _, caption in added) and len(added) == 2,
              "Insert > Source added a copy source with its model node (%s)" % added)
    if check(os.path.exists(f("model-tree.txt")), "the tree was listed after the Model button"):
        before, after = tree_lines(f("copy-tree.txt")), tree_lines(f("model-tree.txt"))
        check(len(after) == len(before) + 1, "the Model button added one node (%d -> %d)" % (len(before), len(after)))
    if check(all(os.path.exists(f(n)) for n in ("opaque.png", "transparent.png", "opaque-again.png", "grid.png")),
             "the view was saved around Transparent and Grid"):
        opaque = read_png(f("opaque.png"))
        transparent = read_png(f("transparent.png"))
        w, h, rows = opaque
        centre, blended = rows[h // 2][w // 2], transparent[2][h // 2][w // 2]
        check(not near(centre, BACKGROUND, 30), "the opaque model at the centre (%s)" % (centre,))
        check(not near(blended, centre, 8), "Transparent blends the model with what is behind (%s, was %s)"
              % (blended, centre))
        check(mean_difference(opaque, read_png(f("opaque-again.png"))) < 1.0, "Transparent up gives the first picture")
        changed = changed_fraction(opaque, read_png(f("grid.png")))
        check(changed > 0.001, "Grid drew the cross-hair (%.2f %% of the pixels changed)" % (100 * changed))
    if check(os.path.exists(f("new-model-tree.txt")), "the tree was listed after New Model"):
        lines = tree_lines(f("new-model-tree.txt"))
        captions = [caption for _, caption in lines]
        index = next((i for i, c in enumerate(captions) if c.startswith("New model") or c.startswith("New Model")), -1)
        check(index >= 0 and lines[index][0] == "0" and index + 1 < len(lines) and lines[index + 1][0] == "1",
              "New Model started a branch with its model node (%s)" % captions[-3:])
    if check(os.path.exists(f("reopened-tree.txt")), "the saved tree was opened again"):
        check(open(f("new-model-tree.txt")).read() == open(f("reopened-tree.txt")).read(),
              "the reopened tree equals the saved one")


# ---- unsaved work: the question before a changed tree goes, answered by X input


def dialog_lines(path):
    """The message windows the program showed so far (dialogs-by-hand), as
    (title and text, {button caption: (left, top, width, height)})."""
    shown = []
    text = open(path, errors="replace").read() if os.path.exists(path) else ""
    for line in re.findall(r"^command-script: \[ *\d+ ms\] dialog shown (.*)$", text, re.M):
        parts = line.split("; button ")
        buttons = {}
        for part in parts[1:]:
            words = part.rsplit(" ", 4)
            buttons[words[0]] = tuple(int(v) for v in words[1:])
        shown.append((parts[0], buttons))
    return shown


def wait_dialog(stderr_path, number, process, seconds=20):
    """The NUMBER-th message window (from 1) once it shows, or None."""
    end = time.time() + seconds
    while time.time() < end and process.poll() is None:
        shown = dialog_lines(stderr_path)
        if len(shown) >= number:
            time.sleep(0.3)
            return shown[number - 1]
        time.sleep(0.1)
    return None


def click_at(rect):
    left, top, width, height = rect
    xdotool("mousemove", str(left + width // 2), str(top + height // 2))
    time.sleep(0.1)
    xdotool("click", "1")


def rename_by_hand(f, rect_file, name, process):
    """Selects the tree item at the rectangle the script wrote, opens the
    rename window with F2, types Name and presses Return."""
    if not wait_for(f(rect_file), process):
        return False
    time.sleep(0.3)
    click_at(read_rect(f(rect_file)))
    time.sleep(0.3)
    xdotool("key", "F2")
    time.sleep(0.8)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "20", name)
    xdotool("key", "Return")
    time.sleep(0.5)
    return True


def answer(stderr_path, number, process, button, what):
    """Waits for the question, checks it and presses Button."""
    shown = wait_dialog(stderr_path, number, process)
    if not check(shown is not None, what + ": the question appeared"):
        return False
    text, buttons = shown
    check("Save the changes" in text, what + ": it asks to save the changes (%s)" % text)
    if not check(button in buttons, what + ": it offers %s (%s)" % (button, sorted(buttons))):
        return False
    click_at(buttons[button])
    time.sleep(0.5)
    return True


def count_of(path):
    return int(open(path).read()) if os.path.exists(path) else -1


def run_unsaved_work(program, work):
    """A renamed item, then the document closed by Ctrl+W and the program
    quit from the File menu, each answered Cancel, Discard (No) and Save
    (Yes) by clicks on the program's own question."""
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(20.0, 8, 12)))
    stderr_path = os.path.join(work, "stderr.txt")
    tree = f("tree.qvm")
    script = "\n".join([
        "wait-activation",
        "open " + f("sphere.stl"),
        "wait-view",
        "wait-splash",
        "save-tree " + tree,
        "dialogs-by-hand",
        # Closing the document: Cancel keeps it, Discard closes it unsaved.
        "item-rect " + f("rect-1.txt") + " Model 1",
        "wait-file " + f("cancelled"),
        "document-count " + f("count-cancel.txt"),
        "tree-text " + f("tree-cancel.txt"),
        "wait-file " + f("discarded"),
        "document-count " + f("count-discard.txt"),
        # Save writes the tree where the save dialog says.
        "open-tree " + tree,
        "wait-view",
        "item-rect " + f("rect-2.txt") + " Model 1",
        "wait-file " + f("saved"),
        "document-count " + f("count-save.txt"),
        # Quitting: Cancel keeps the program, Discard lets it go.
        "open-tree " + tree,
        "wait-view",
        "item-rect " + f("rect-3.txt") + " Model 1",
        "menu-rect " + f("file-rect.txt") + " File",
        "wait-file " + f("quit-cancelled"),
        "document-count " + f("count-quit-cancel.txt"),
        "wait-file " + f("never"),
        "",
    ])
    open(f("script.txt"), "w").write(script)

    def close_document(rect_file):
        # The document's window takes the keys once its tree is clicked.
        time.sleep(0.5)
        click_at(read_rect(f(rect_file)))
        time.sleep(0.6)
        xdotool("key", "ctrl+w")

    def quit_from_menu():
        left, top, width, height = read_rect(f("file-rect.txt"))
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        xdotool("click", "1")
        time.sleep(0.8)
        xdotool("key", "e")

    def drive_closing(process):
        if not check(rename_by_hand(f, "rect-1.txt", "Renamed once", process), "the first item's place was given"):
            return
        close_document("rect-1.txt")
        if not answer(stderr_path, 1, process, "Cancel", "closing, Cancel"):
            return
        open(f("cancelled"), "w").close()
        if not wait_for(f("count-cancel.txt"), process):
            return
        close_document("rect-1.txt")
        if not answer(stderr_path, 2, process, "No", "closing, Discard"):
            return
        open(f("discarded"), "w").close()
        if not check(rename_by_hand(f, "rect-2.txt", "Saved name", process), "the reopened item's place was given"):
            return
        close_document("rect-2.txt")
        if not answer(stderr_path, 3, process, "Yes", "closing, Save"):
            return
        # The save dialog: its name field has the focus.
        shown = wait_dialog(stderr_path, 4, process)
        check(shown is not None and shown[0].startswith('"Save feature tree"'), "Save asks where to save the tree")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", f("saved.qvm"))
        xdotool("key", "Return")
        time.sleep(1.0)
        open(f("saved"), "w").close()
        if not check(rename_by_hand(f, "rect-3.txt", "Quit name", process), "the item's place was given again"):
            return
        if not wait_for(f("file-rect.txt"), process):
            return
        quit_from_menu()
        if not answer(stderr_path, 5, process, "Cancel", "quitting, Cancel"):
            return
        open(f("quit-cancelled"), "w").close()
        if not wait_for(f("count-quit-cancel.txt"), process):
            return
        time.sleep(0.3)
        quit_from_menu()
        answer(stderr_path, 6, process, "No", "quitting, Discard")

    process, output = run_script(executable, environment, work, f, drive_closing, 120, "Discard let the program quit")
    check(process.returncode == 0, "the program exited with 0 after Discard (got %s)" % process.returncode)
    check(count_of(f("count-cancel.txt")) == 1, "Cancel kept the document")
    check("Renamed once" in (open(f("tree-cancel.txt")).read() if os.path.exists(f("tree-cancel.txt")) else ""),
          "the kept document holds the new name")
    check(count_of(f("count-discard.txt")) == 0, "Discard closed the document")
    check(count_of(f("count-save.txt")) == 0, "Save closed the document")
    tree_text = open(tree, "rb").read().decode("latin-1")
    check("Renamed once" not in tree_text and "Quit name" not in tree_text, "nothing discarded was written")
    saved = open(f("saved.qvm"), "rb").read().decode("latin-1") if os.path.exists(f("saved.qvm")) else ""
    check("Saved name" in saved, "Save wrote the tree with the new name")
    check(count_of(f("count-quit-cancel.txt")) == 1, "Cancel kept the program and its document")

    # Saving when the program quits.
    work2 = os.path.join(work, "second")
    os.makedirs(work2)
    stderr2 = os.path.join(work2, "stderr.txt")
    script = "\n".join([
        "wait-activation",
        "open-tree " + f("saved.qvm"),
        "wait-view",
        "wait-splash",
        "dialogs-by-hand",
        "item-rect " + f("rect-4.txt") + " Saved name",
        "menu-rect " + f("file-rect.txt") + " File",
        "wait-file " + f("never"),
        "",
    ])
    os.remove(f("file-rect.txt"))
    open(f("script.txt"), "w").write(script)

    def drive_quitting(process):
        if not check(rename_by_hand(f, "rect-4.txt", "Saved on quit", process), "the saved tree's item was given"):
            return
        if not wait_for(f("file-rect.txt"), process):
            return
        quit_from_menu()
        if not answer(stderr2, 1, process, "Yes", "quitting, Save"):
            return
        shown = wait_dialog(stderr2, 2, process)
        check(shown is not None and shown[0].startswith('"Save feature tree"'), "Save on quit asks where to save")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", f("on-quit.qvm"))
        xdotool("key", "Return")

    process, output = run_script(executable, environment, work2, f, drive_quitting, 60, "Save let the program quit")
    check(process.returncode == 0, "the program exited with 0 after Save (got %s)" % process.returncode)
    on_quit = open(f("on-quit.qvm"), "rb").read().decode("latin-1") if os.path.exists(f("on-quit.qvm")) else ""
    check("Saved on quit" in on_quit, "Save on quit wrote the tree with the new name")


# ---- window placement under a window manager


def client_position(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", window], check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
    match = re.search(r"Position: (-?\d+),(-?\d+)", out)
    return (int(match.group(1)), int(match.group(2))) if match else None


def settled_position(window, seconds=5):
    """The client position once the window manager has framed the window: on
    a loaded machine the first reads can come before the frame is on."""
    last, same = client_position(window), 0
    deadline = time.time() + seconds
    while time.time() < deadline and same < 2:
        time.sleep(0.25)
        now = client_position(window)
        same = same + 1 if now == last else 0
        last = now
    return last


def run_placement(program, work):
    """Under a window manager, whose frame puts the window's client area
    below a title bar: a window moved there comes back there at the next
    start, frame and all."""
    executable, environment, f = program_copy(program, work)
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.5)
        positions = []
        for start in (1, 2, 3):
            for name in ("window-id.txt", "placed"):
                if os.path.exists(f(name)):
                    os.remove(f(name))
            open(f("script.txt"), "w").write("\n".join([
                "wait-activation", "wait-splash", "wait 500", "window-id " + f("window-id.txt"),
                "wait-file " + f("placed"), "wait 300", "quit", ""]))

            def drive(process):
                if not wait_for(f("window-id.txt"), process):
                    return
                window = open(f("window-id.txt")).read().split()[0]
                if start == 1:
                    xdotool("windowmove", window, "140", "160")
                    time.sleep(0.8)
                positions.append(settled_position(window))
                open(f("placed"), "w").close()

            process, _ = run_script(executable, environment, work, f, drive, 60, "the placement run %d ended" % start)
            check(process.returncode == 0, "placement run %d exited with 0" % start)
        check(len(positions) == 3 and positions[0] is not None and positions[0] == positions[1] == positions[2],
              "the window comes back where it was left, start after start (%s)" % positions)
    finally:
        manager.terminate()
        manager.wait()


def language_file(texts):
    """A language file of (key, English, German) items, as translators return it."""
    def esc(t):
        return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    items = []
    for key, english, german in texts:
        languages = "".join("<Language><ID>%s</ID><Updated>0</Updated><Text>%s</Text></Language>" % (name, esc(text))
                            for name, text in (("English", english), ("German", german)))
        items.append("<Item><ID>%s</ID>%s</Item>" % (key, languages))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<MultiLanguageSupport version="1.1">%s</MultiLanguageSupport>\n'
            % "".join(items))


def run_german(program, work):
    """The edition's language file in the program folder: German is offered,
    chosen, renames the menus and a document's message, and is the language
    of the next start."""
    folder = os.path.join(work, "program")
    shutil.copytree(os.path.dirname(program), folder, ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    executable = os.path.join(folder, os.path.basename(program))
    open(os.path.join(folder, "MordanaLanguages.xml"), "w", encoding="utf-8").write(language_file([
        ("Mordana_MainForm_File1", "File", "Datei"),
        ("Mordana_MainForm_Insert1", "Insert", "Einf\u00fcgen"),
        ("Mordana_MainForm_Help1", "Help", "Hilfe"),
        ("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported", "Dateiformat nicht unterst\u00fctzt"),
    ]))
    config = os.path.join(work, "config")
    runtime = os.path.join(work, "runtime")
    os.makedirs(config)
    os.makedirs(runtime, mode=0o700)
    f = lambda name: os.path.join(work, name)
    open(f("model.xyz1"), "w").write("not a model\n")
    environment = dict(os.environ)
    environment.update({"XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime, "HOME": work, "QT_QPA_PLATFORM": "xcb"})

    def start(name, commands):
        open(f(name + ".txt"), "w").write("\n".join(commands + ["quit", ""]))
        result = subprocess.run([executable, "--edition", "0", "--command-script", f(name + ".txt")], cwd=work, env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        output = result.stdout.decode("utf-8", "replace")
        sys.stdout.write(output)
        check(result.returncode == 0, "the %s start exited with 0 (got %s)" % (name, result.returncode))
        return output

    output = start("first", ["wait-activation", "language-list " + f("languages.txt"),
                             "menu-titles " + f("english-menus.txt"), "choose-display-language German",
                             "menu-titles " + f("german-menus.txt"), "open " + f("model.xyz1"), "wait 300"])
    read = lambda name: open(f(name), encoding="utf-8").read().split("\n") if os.path.exists(f(name)) else []
    languages = read("languages.txt")
    check(languages[:1] == ["enabled"] and "German" in languages,
          "the language-support window offers German (%s)" % languages)
    check(read("english-menus.txt")[:3] == ["File", "Insert", "Help"], "the program starts in English (%s)" % read("english-menus.txt"))
    check(read("german-menus.txt")[:3] == ["Datei", "Einf\u00fcgen", "Hilfe"], "German renames the menus (%s)" % read("german-menus.txt"))
    check("Dateiformat nicht unterst\u00fctzt" in output, "a document's message is German")
    start("second", ["wait-activation", "menu-titles " + f("restarted-menus.txt")])
    check(read("restarted-menus.txt")[:3] == ["Datei", "Einf\u00fcgen", "Hilfe"],
          "the next start is in German (%s)" % read("restarted-menus.txt"))


def drive(process, f):
    """The X input: a right drag across the view, then File > Exit."""
    if not check(wait_for(f("view-rect.txt"), process), "the program showed the sphere's view"):
        return
    left, top, width, height = read_rect(f("view-rect.txt"))
    cx, cy = left + width // 2, top + height // 2
    xdotool("mousemove", str(cx - 60), str(cy))
    xdotool("mousedown", "3")
    for step in range(1, 13):
        xdotool("mousemove", str(cx - 60 + step * 10), str(cy + step * 4))
        time.sleep(0.02)
    xdotool("mouseup", "3")
    open(f("dragged"), "w").close()
    if not check(wait_for(f("window-id.txt"), process), "the script reached the window's move"):
        return
    # The window moved and sized as a window manager would: the placement
    # follows.
    window = open(f("window-id.txt")).read().split()[0]
    xdotool("windowmove", window, str(PLACED[0]), str(PLACED[1]))
    time.sleep(0.3)
    xdotool("windowsize", window, str(PLACED[2]), str(PLACED[3]))
    time.sleep(0.3)
    open(f("moved"), "w").close()
    if not check(wait_for(f("menu-rect.txt"), process), "the script reached its end"):
        return
    time.sleep(0.3)
    left, top, width, height = read_rect(f("menu-rect.txt"))
    # A busy machine may open the menu late: the menu is tried again (after
    # Escape) until the program ends.
    for attempt in range(4):
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        xdotool("click", "1")
        time.sleep(0.5 + attempt)
        xdotool("key", "e")
        try:
            process.wait(timeout=5 + 5 * attempt)
            return
        except subprocess.TimeoutExpired:
            xdotool("key", "Escape")


if __name__ == "__main__":
    sys.exit(main())
