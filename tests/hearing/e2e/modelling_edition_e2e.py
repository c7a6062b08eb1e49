#!/usr/bin/python3
"""End to end: the hearing-shell modelling edition (1) in the real program.

New opens the shipped template in the left-ear slot with the process and
view toolbars of the skin. "-s" with two generated order files (a left and
a right ear, each naming its tree beside it and its impression) opens one
document per order, in the slot of its ear, the impression of each loaded
at the start. A third document for an ear already open is refused with its
message. "Open scanned model" on a new document draws the impression in
the skin colour. Each window is saved as a picture (WB_SCREENSHOT_DIR keeps them).

Usage: modelling_edition_e2e.py PATH/TO/workbench
"""

import os
import re
import shutil
import struct
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def tree_models(text):
    """{caption: facet count} of a tree-models file."""
    counts = {}
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) == 3:
            counts[fields[0]] = int(fields[2])
    return counts


def drawn(text):
    """The captions a tree-shown file lists as drawn by the view."""
    return {f[1] for f in (line.split("\t") for line in text.splitlines()) if len(f) == 5 and f[4] == "1"}


def stl_points(path):
    """The corners of a binary STL file's facets."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    count = struct.unpack("<I", data[80:84])[0] if len(data) >= 84 else 0
    points = []
    for i in range(min(count, (len(data) - 84) // 50)):
        v = struct.unpack("<9f", data[96 + 50 * i:132 + 50 * i])
        points += [v[k:k + 3] for k in (0, 3, 6)]
    return points


def open_rims(path):
    """(facets, open rims) of a binary STL file: the rims are the loops of
    edges that only one facet has, told apart by the points they join."""
    corners = [tuple(round(c, 4) for c in p) for p in stl_points(path)]
    edges = set()
    for f in range(0, len(corners), 3):
        for k in range(3):
            edges.add((corners[f + k], corners[f + (k + 1) % 3]))
    parent = {}

    def root(p):
        while parent.setdefault(p, p) != p:
            p = parent[p]
        return p

    loose = [(a, b) for a, b in edges if (b, a) not in edges]
    for a, b in loose:
        parent[root(a)] = root(b)
    return len(corners) // 3, len({root(a) for a, _ in loose})


def button(skin, name):
    """(enabled) of a skin button in a skin-text, None without it."""
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return None if found is None else found.group(1) == "1"


def order_file(session, name, side, tree):
    """The shipped default order with the ear's side, tree and impression."""
    text = read(os.path.join(session.folder, "OstravaDefaultOrder.xml"))
    text = re.sub(r"<Side>[^<]*</Side>", "<Side>%s</Side>" % side, text)
    text = re.sub(r"<ModelTree>[^<]*</ModelTree>", "<ModelTree>%s</ModelTree>" % tree, text)
    text = re.sub(r"<ScanModel\s*/>", "<ScanModel>ear_%s.stl</ScanModel>" % name, text)
    path = session.f(name + ".xml")
    open(path, "w").write(text)
    shutil.copy(os.path.join(session.folder, "ModellingTree.qvm"), session.f(tree))
    open(session.f("ear_%s.stl" % name), "wb").write(e2e.binary_stl(e2e.sphere_facets(8.0, 24, 48)))
    return path


def new_document(session):
    session.run_script(["wait-activation", "new-document", "wait 2000", "skin-text " + session.f("new_skin.txt"),
                        "modelling-ears " + session.f("new_ears.txt"), "save-window-png " + session.f("new.png"),
                        "answer ignore", "close-all", "quit"], options=["--edition", "1"])
    session.check_script_ran()
    skin = read(session.f("new_skin.txt"))
    check("skin TekSkinModelling" in skin, "the document carries the hearing-shell skin")
    check("modelling step 0 command-line 0" in skin, "the skin starts before its first step")
    check(button(skin, "btnEKopen") is True, "Open scanned model is enabled at the start")
    ears = read(session.f("new_ears.txt"))
    check(re.search(r"^left caption ", ears, re.M) is not None, "the new document takes the left-ear slot")
    check("right none" in ears, "the right-ear slot stays empty")
    # The close question, answered Ignore: the document closes unsaved.
    check("message (answered ignore): The file" in session.output, "closing an unsaved document asks first")


def impression_in_skin_colour(session):
    """"Open scanned model" loads the impression into the template's "Model 1"
    and draws it in the skin colour."""
    open(session.f("impression.stl"), "wb").write(e2e.binary_stl(e2e.sphere_facets(12)))
    session.run_script(["wait-activation", "new-document", "wait 2000", "open-file " + session.f("impression.stl"),
                        "skin-click btnEKopen", "wait 2000", "tree-model-colours " + session.f("colours.txt"),
                        "save-window-png " + session.f("impression.png"), "answer ignore", "close-all", "quit"],
                       options=["--edition", "1"])
    session.check_script_ran()
    colours = dict(line.split("\t")[:2] for line in read(session.f("colours.txt")).splitlines() if "\t" in line)
    check(colours.get("Model 1") == str(0x7392B5), "the impression's model takes the skin colour (%s)" %
          colours.get("Model 1"))
    if check(os.path.exists(session.f("impression.png")), "the impression was pictured"):
        _, _, rows = e2e.read_png(session.f("impression.png"))
        # The view's middle, clear of the tool bars' skin-coloured icons:
        # lit skin colour is red over green over blue, grey is not.
        skin = sum(1 for row in rows[200:700] for p in row[60:960] if p[0] > p[1] + 15 and p[1] > p[2] + 15)
        check(skin > 2000, "the view draws the impression in the skin colour (%d pixels)" % skin)


def command_line_orders(session):
    left = order_file(session, "L", "esLeft", "L_ModellingTree.qvm")
    right = order_file(session, "R", "esRight", "R_ModellingTree.qvm")
    session.run_script(["wait-activation", "wait 4000", "document-count " + session.f("count.txt"),
                        "modelling-ears " + session.f("ears.txt"), "skin-text " + session.f("order_skin.txt"),
                        "save-window-png " + session.f("orders.png"), "new-document", "wait 1000",
                        "skin-click btnEKOffsetSurface", "wait-skin-step 2 120000", "wait 1000",
                        "skin-text " + session.f("step2_skin.txt"), "tree-models " + session.f("step2_models.txt"),
                        "tree-shown " + session.f("step2_shown.txt"), "save-window-png " + session.f("step2.png"),
                        "document-count " + session.f("count_after.txt"), "answer ignore", "answer ignore", "close-all",
                        "quit"],
                       options=["--edition", "1", "-s", left, right])
    session.check_script_ran()
    check(read(session.f("count.txt")).strip() == "2", "each order opened its document")
    ears = read(session.f("ears.txt"))
    check(re.search(r'^left .*tree "%s"' % re.escape(session.f("L_ModellingTree.qvm")), ears, re.M) is not None,
          "the left ear's order is in the left-ear slot")
    check(re.search(r'^right .*tree "%s"' % re.escape(session.f("R_ModellingTree.qvm")), ears, re.M) is not None,
          "the right ear's order is in the right-ear slot")
    skin = read(session.f("order_skin.txt"))
    check("command-line 1" in skin, "the orders' documents are in command-line mode")
    check(button(skin, "btnEKopen") is False, "a command-line document keeps Open scanned model off")
    check(button(skin, "btnEKViewOriginalImpression") is not None, "the view toolbar is listed")
    check(read(session.f("count_after.txt")).strip() == "2", "a third document for an open ear is refused")
    check("modelling step 2" in read(session.f("step2_skin.txt")), "Offset surface enters its step on the impression")
    # Before its three points are placed the plane cut passes the impression
    # on whole, and the view draws that.
    models = tree_models(read(session.f("step2_models.txt")))
    check(models.get("Model 2", 0) > 0 and models.get("Model 2") == models.get("Model 1"),
          "the plane cut's model holds the impression (%s)" % models.get("Model 2"))
    check("Model 2" in drawn(read(session.f("step2_shown.txt"))), "the view draws the plane cut's model at step 2")
    check("Modelling tree for the left ear is already loaded." in session.output, "the refusal names the left ear")


def run(prefix, steps, pictures):
    """Runs each step with one session of the program in a scratch folder,
    keeps the named pictures, and answers the exit status; the folder stays
    when a check failed."""
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_%se2e_" % prefix)
    try:
        session = support.Session(program, work)
        os.environ["WB_DATA_ROOT"] = os.path.join(work, "data") + "/"
        for step in steps:
            step(session)
        session.keep_pictures(prefix, pictures)
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


def main():
    return run("modelling_edition_", [new_document, impression_in_skin_colour, command_line_orders],
               ["new.png", "impression.png", "orders.png", "step2.png"])

if __name__ == "__main__":
    sys.exit(main())
