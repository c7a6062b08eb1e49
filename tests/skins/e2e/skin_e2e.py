#!/usr/bin/python3
"""End to end: the scanning edition in the real program.

The program (from a temporary copy of its program folder, with its own
configuration folder) starts as edition 4 with the user's skin definitions
naming each application type in turn. Checked for each start: the scanning
tree built at build time is loaded, the process toolbar stands in the
document's left dock with its sixteen buttons (names, glyphs, hints, sizes,
what is shown and enabled) and four separators, the main window's toolbars
and buttons are fitted to the type (ear impression, the three dental
applications, implant, pontic, two-sided ear impression), and the glyphs are
drawn (pixels of the window read back); the pontic tree binds the sub-trees
its flow works on. Then agent-sim runs the program as
an agent does: "input read" reaches the agent's window, a version the
program does not know reaches window 0, and a missing input file is
reported.

Usage: skin_e2e.py PATH/TO/workbench PATH/TO/agent-sim
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e

# Name, image (ear impression), image (two-sided ear), hint, separator after.
BUTTONS = [
    ("btnekScanPreferences", 5, 5, "Scan settings", True),
    ("btnekScanPerformScan", 6, 6, "Scan model", True),
    ("btnekTransform", 22, 22, "Transform model", False),
    ("btnekRemoveArtifacts", 23, 23, "Remove artifacts", False),
    ("btnekMergeImplant", 24, 24, "Merge implant", False),
    ("btnekScanSave", 7, 18, "Save model", False),
    ("btnekScanSaveAndExit", 8, 8, "Save model and exit", False),
    ("btnekLoadModel", 14, 14, "Load model", True),
    ("btnekAnnotations", 9, 16, "Annotations", False),
    ("btnekUndoDieAlign", 10, 10, "Undo die alignment", False),
    ("btnekRedoDieAlign", 11, 11, "Redo die alignment", False),
    ("btnekRedoRegistration", 12, 12, "Redo die registration", False),
    ("btnekCastAutoAlign", 13, 13, "Automatic cast alignment", False),
    ("btnekTwoSideAlign", 15, 15, "Two-sided cast registration", False),
    ("btnekScanErrorReport", 1, 1, "Error Report", True),
    ("btnEvaluateQuality", 21, 21, "Test", False),
]
NAMES = {"EarImpression": 1, "Dental": 4, "Implant": 5, "Pontic": 6, "EarImpressionRindel": 7}
DENTAL = ["ToolbarPelvaraVisualBtnDie", "ToolbarPelvaraVisualBtnCast", "ToolbarPelvaraVisualBtnBite",
          "ToolbarPelvaraVisualBtnShowHoles", "ToolbarPelvaraVisualBtnShowDifference"]
CONTROLS = ["PerspectiveBtn", "FeatureDependantShadingBtn", "Insert1", "ToolbarPreferences", "Panel4", "Gauge1",
            "WireframeBtn", "ShadedBtn", "ToolbarPelvaraVisual"] + DENTAL


def main():
    return support.main("wb_skin_e2e_", run)


def definitions(type_name, dental=1, colour_map=False):
    """The user's skin definitions for one application type."""
    components = {
        "ComboBoxTS0ApplicationType": NAMES[type_name],
        "EditTreeFileName": "Trees\\ScanningTree%s.qvm" % type_name,
        "EditApplicationXmlFile": "Trees\\Pelvara%s.xml" % type_name,
        "ComboBoxDentalApplication": dental - 1,
        "ChBoxColorMapAlign": -1 if colour_map else 0,
    }
    lines = ['<SkinDefinitions ver="1.5">', '  <Form name="Scan Preferences 1" Name="Scan Preferences 1">']
    lines += ['    <Component Name="%s" Value="%s"/>' % item for item in components.items()]
    return "\n".join(lines + ["  </Form>", "</SkinDefinitions>", ""])


class Run:
    """One start of the program as edition 4, optionally behind agent-sim."""

    def __init__(self, session, name, lines, agent=None):
        self.session, self.name = session, name
        f = session.f
        script = f(name + "-script.txt")
        open(script, "w").write("\n".join(lines + [""]))
        environment = dict(os.environ)
        environment.update({"XDG_CONFIG_HOME": session.config, "XDG_RUNTIME_DIR": session.runtime,
                            "HOME": session.work, "QT_QPA_PLATFORM": "xcb", "WB_PROGRAM_DIR": session.folder + "/"})
        command = [session.executable, "--edition", "4", "--command-script", script]
        if agent:
            command = agent + ["--"] + command
        with open(f(name + "-stderr.txt"), "w") as err:
            process = subprocess.run(command, cwd=session.work, env=environment, stdout=err, stderr=err,
                                     timeout=240)
        self.returncode = process.returncode
        self.output = open(f(name + "-stderr.txt"), errors="replace").read()

    def ran(self):
        if not check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", self.output) is not None,
                     "%s: every command of the script succeeded" % self.name):
            sys.stdout.write(self.output)
        return check(self.returncode == 0, "%s: the program exited with 0 (got %s)" % (self.name, self.returncode))


def start_type(session, type_name, dental=1, colour_map=False):
    """Starts the program for one type; answers the skin's buttons, the
    toolbar's lines, the controls and the top dock's rows."""
    os.makedirs(os.path.join(session.config, "quorin"), exist_ok=True)
    open(os.path.join(session.config, "quorin", "Pelvara.xml"), "w").write(
        definitions(type_name, dental, colour_map))
    name = "%s-%d" % (type_name, dental)
    f = session.f
    run = Run(session, name, [
        "wait-activation",
        "wait 1000",
        "skin-text " + f(name + "-skin.txt"),
        "controls-text %s %s" % (f(name + "-controls.txt"), " ".join(CONTROLS)),
        "top-toolbars " + f(name + "-top.txt"),
        "tree-text " + f(name + "-tree.txt"),
        "save-window-png " + f(name + ".png"),
        "quit",
    ])
    if not run.ran():
        return None
    skin = open(f(name + "-skin.txt")).read().splitlines()
    buttons = {}
    for line in skin:
        match = re.match(r'button (\S+) visible=(\d) enabled=(\d) down=(\d) size=(\d+)x(\d+) image=(-?\d+) '
                         r'glyph=(\d) caption="(.*)" hint="(.*)"$', line)
        if match:
            g = match.groups()
            buttons[g[0]] = {"visible": g[1] == "1", "enabled": g[2] == "1", "size": (int(g[4]), int(g[5])),
                             "image": int(g[6]), "glyph": g[7] == "1", "caption": g[8], "hint": g[9]}
    controls = {}
    for line in open(f(name + "-controls.txt")).read().splitlines():
        words = line.split(" ", 1)
        controls[words[0]] = words[1]
    tree = open(f(name + "-tree.txt")).read()
    return {"skin": skin, "buttons": buttons, "controls": controls, "tree": tree,
            "top": open(f(name + "-top.txt")).read().splitlines(), "picture": f(name + ".png")}


def shown(state, control):
    return "visible=1" in state["controls"].get(control, "")


def visible_buttons(state):
    return {name for name, b in state["buttons"].items() if b["visible"]}


def check_toolbar(state, type_name):
    """The sixteen buttons in order with their separators."""
    two_ear = type_name == "EarImpressionRindel"
    toolbar = [line for line in state["skin"] if line.startswith(("button ", "separator"))]
    expected = []
    for name, image, image7, hint, separator in BUTTONS:
        expected.append(name)
        if separator:
            expected.append("separator")
    got = [line.split(" ")[1] if line.startswith("button ") else "separator" for line in toolbar]
    check(got == expected, "%s: the process toolbar's buttons and separators in order: %r" % (type_name, got))
    check(any(re.match(r"toolbar ProcessToolBar dock=DockLeft visible=1 orientation=vertical", line)
              for line in state["skin"]), "%s: the process toolbar stands in the left dock" % type_name)
    check(any(line.startswith("toolbar ViewToolBar") and "visible=0" in line for line in state["skin"]),
          "%s: the view toolbar is hidden" % type_name)
    for name, image, image7, hint, _ in BUTTONS:
        b = state["buttons"].get(name)
        if not check(b is not None, "%s: %s exists" % (type_name, name)):
            continue
        check(b["image"] == (image7 if two_ear else image) and b["glyph"],
              "%s: %s shows image %d (%r)" % (type_name, name, image7 if two_ear else image, b))
        check(b["hint"] == hint, "%s: %s hints %r (%r)" % (type_name, name, hint, b["hint"]))
        big = name == "btnEvaluateQuality" or (two_ear and name in ("btnekScanSave", "btnekAnnotations"))
        check(b["size"] == ((40, 50) if big else (36, 36)), "%s: %s is %r" % (type_name, name, b["size"]))
    captions = {name: b["caption"] for name, b in state["buttons"].items() if b["caption"]}
    wanted = {"btnEvaluateQuality": "Test"}
    if two_ear:
        wanted.update({"btnekScanSave": "Save", "btnekAnnotations": "Text"})
    check(captions == wanted, "%s: captions %r" % (type_name, captions))
    b = state["buttons"]
    check(b["btnekScanSave"]["visible"] and not b["btnekScanSave"]["enabled"],
          "%s: Save is shown but nothing is there to save yet" % type_name)
    check(state["tree"].startswith("0\tAssembly\n0\tScan Preferences 1\n0\tScan 1\n1\tModel Scan 1\n"),
          "%s: the shipped scanning tree is loaded: %r" % (type_name, state["tree"]))
    # The main window's own parts the scanning edition does not use.
    for control in ("PerspectiveBtn", "FeatureDependantShadingBtn", "Insert1", "ToolbarPreferences", "Gauge1"):
        check(not shown(state, control), "%s: %s is hidden" % (type_name, control))
    check(shown(state, "Panel4"), "%s: the status panel is shown" % type_name)
    check(state["top"][0].split(" ")[:5] == ["ToolbarPelvaraVisual" + ("" if shown(state, "ToolbarPelvaraVisual")
                                                                        else "(hidden)"),
                                             "ToolbarView", "ToolbarPreferences(hidden)", "ToolbarPanZoom",
                                             "ToolbarQuorin2"],
          "%s: the dental, View, SpaceBall, Pan and Zoom and Rendering toolbars lead the top dock: %r"
          % (type_name, state["top"][0]))
    # The glyphs are drawn: the left dock holds coloured pixels where the
    # Scan settings and Scan buttons are (unless the type hides them).
    width, height, rows = e2e.read_png(state["picture"])
    coloured = sum(1 for y in range(60, min(height, 160)) for x in range(0, 44)
                   if max(rows[y][x]) - min(rows[y][x]) > 60)
    if not two_ear:
        check(coloured > 40, "%s: the process buttons' glyphs are drawn (%d coloured pixels)" % (type_name, coloured))


def sub_trees(state):
    """Each sub-tree's record: its source's text and the texts of its
    bound items by role."""
    records = []
    for line in state["skin"]:
        match = re.match(r'subtree (\d+) source "(.*?)"(.*)$', line)
        if match:
            roles = dict(re.findall(r' ([a-z-]+)="(.*?)"', match.group(3)))
            records.append(dict(roles, source=match.group(2)))
    return records


def check_pontic_sub_trees(state):
    """The shipped pontic tree gives the flow what it works on: the scan's
    sub-tree aligned, closed, placed and saved; the previous pontic's
    register onto the new scan's placed pontic; the previous points closed
    and saved; the turn; the removal of artefacts."""
    records = sub_trees(state)
    if not check(len(records) == 5, "pontic: five sub-trees (%r)" % records):
        return
    scan, previous, points, turn, clean = records
    check(scan == {"source": "Pontic 1", "save": "Save Pontic 1", "align": "Align Pontic 1",
                   "transform-form": "Place Pontic 1", "triangulation": "Triangulate Pontic 1",
                   "hole-close": "Close Pontic Holes 1"}, "pontic: the scan's sub-tree %r" % scan)
    check(previous == {"source": "Previous Pontic 1", "register": "Align Previous Pontic 1",
                       "destination": "Model Pontic Placed 1"},
          "pontic: the previous pontic registers onto the scan's placed pontic %r" % previous)
    check(points == {"source": "Previous Points 1", "save": "Save Previous Pontic 1",
                     "triangulation": "Triangulate Previous Points 1", "hole-close": "Close Previous Holes 1"},
          "pontic: the previous points are closed and saved %r" % points)
    check(turn == {"source": "Turn Pontic 1", "transformation": "Transform Pontic 1"},
          "pontic: the turn's sub-tree %r" % turn)
    check(clean == {"source": "Clean Pontic 1", "remove-artefacts": "Remove Artefacts 1"},
          "pontic: the removal of artefacts %r" % clean)


def run(program, agent, work):
    session = support.Session(program, work)
    base = {"btnekScanPreferences", "btnekScanPerformScan", "btnekScanSave", "btnekScanSaveAndExit"}

    ear = start_type(session, "EarImpression")
    if ear:
        check_toolbar(ear, "EarImpression")
        check(visible_buttons(ear) == base, "ear impression: the buttons shown %r" % visible_buttons(ear))
        check(ear["buttons"]["btnekScanPerformScan"]["enabled"], "ear impression: a scan can begin")
        check(not shown(ear, "ToolbarPelvaraVisual"), "ear impression: no dental toolbar")

    dental_buttons = base | {"btnekUndoDieAlign", "btnekRedoDieAlign", "btnekRedoRegistration",
                             "btnekScanErrorReport"}
    for dental, name in ((1, "restoration"), (2, "orthodontics"), (3, "two side cast")):
        state = start_type(session, "Dental", dental, colour_map=dental == 3)
        if not state:
            continue
        check_toolbar(state, "Dental")
        # The orthodontic casts have no dies: their alignment buttons give way
        # to the cast registrations and the loading of a model.
        wanted = (base | {"btnekScanErrorReport", "btnekCastAutoAlign", "btnekTwoSideAlign", "btnekLoadModel"}
                  if dental == 2 else dental_buttons)
        check(visible_buttons(state) == wanted, "dental %s: the buttons shown %r" % (name, visible_buttons(state)))
        check(shown(state, "ToolbarPelvaraVisual"), "dental %s: the dental toolbar is shown" % name)
        for button in DENTAL[:3]:
            check(shown(state, button), "dental %s: %s is shown" % (name, button))
        hint = {1: "Show Occlusal Contacts", 2: "Show hole-closed areas", 3: "Show Distance Field"}[dental]
        check('hint="%s"' % hint in state["controls"]["ToolbarPelvaraVisualBtnShowHoles"],
              "dental %s: Show Holes hints %r" % (name, hint))
        for button in ("WireframeBtn", "ShadedBtn"):
            check(("visible=1 enabled=1" in state["controls"][button]) == (dental == 2),
                  "dental %s: %s %s" % (name, button, state["controls"][button]))
        if dental == 2:
            session.keep_pictures("skin-e2e-", ["Dental-2.png"])

    implant = start_type(session, "Implant")
    if implant:
        check_toolbar(implant, "Implant")
        wanted = (base - {"btnekScanSaveAndExit"}) | {"btnekMergeImplant"}
        check(visible_buttons(implant) == wanted, "implant: the buttons shown %r" % visible_buttons(implant))
        check(shown(implant, "ToolbarPelvaraVisual"), "implant: the dental toolbar is shown")
        check([b for b in DENTAL if shown(implant, b)] == ["ToolbarPelvaraVisualBtnShowHoles"],
              "implant: the dental toolbar shows Show Holes alone")

    pontic = start_type(session, "Pontic")
    if pontic:
        check_toolbar(pontic, "Pontic")
        wanted = (base - {"btnekScanSaveAndExit"}) | {"btnekTransform", "btnekRemoveArtifacts"}
        check(visible_buttons(pontic) == wanted, "pontic: the buttons shown %r" % visible_buttons(pontic))
        check(not shown(pontic, "ToolbarPelvaraVisual"), "pontic: no dental toolbar")
        check_pontic_sub_trees(pontic)

    two_ear = start_type(session, "EarImpressionRindel")
    if two_ear:
        check_toolbar(two_ear, "EarImpressionRindel")
        wanted = {"btnekScanSave", "btnekAnnotations"}
        check(visible_buttons(two_ear) == wanted, "two-sided ear: the buttons shown %r" % visible_buttons(two_ear))
    session.keep_pictures("skin-e2e-", ["EarImpression-1.png", "EarImpressionRindel-1.png"])

    run_agent(session, agent)


def run_agent(session, agent):
    """agent-sim starts the program with "-o" for the ear impression."""
    open(os.path.join(session.config, "quorin", "Pelvara.xml"), "w").write(definitions("EarImpression"))
    f = session.f
    lines = ["wait-activation", "wait 500", "skin-text " + f("agent-skin.txt"), "quit"]
    for name, options in (("agent", []), ("agent-ver2", ["--ver", "2", "--handle", "0"]),
                          ("agent-missing", ["--no-input"])):
        folder = f(name)
        os.makedirs(folder)
        log = os.path.join(folder, "agent.log")
        run = Run(session, name, lines, agent=[agent, "--folder", folder, "--log", log, "--timeout-ms", "200000"]
                  + options)
        run.ran()
        record = open(log).read().splitlines() if os.path.exists(log) else []
        posted = [line for line in record if line.startswith("posted ")]
        check("exit 0" in record, "%s: the agent saw the program end: %r" % (name, record))
        if name == "agent-missing":
            check(posted == [], "%s: nothing is posted without an input file: %r" % (name, posted))
            missing = os.path.join(folder, "missing-input.xml")
            check("File does not exist (%s) !" % missing in run.output,
                  "%s: the missing input file is reported" % name)
        else:
            check(posted == ["posted 32640 0 0"], "%s: the agent's window heard the input was read: %r"
                  % (name, posted))


if __name__ == "__main__":
    sys.exit(main())
