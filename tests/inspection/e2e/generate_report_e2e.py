#!/usr/bin/python3
"""End to end: a Word report composed in the report node (edition 0).

A ball is opened and the "Generate report" button pressed. The template
(made by LibreOffice from HTML, with the bookmark the report writes at) and
the output document are chosen through the form's file dialogs; a 3-D
capture, a text written in the editor (bold and italic words) and a
difference item are added, and OK writes the report. python3-docx then
reads the output: the template's heading, the picture at 48 % of the
printable width, the text with its formatting and the difference lines.
The tree saved and opened again shows the same item list.

Usage: generate_report_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, run_in_work, sphere_facets  # noqa: E402

TEMPLATE_HTML = """<html><body><h1>Inspection report</h1><p>Prepared by the lab.</p>
<p><a name="BM_LAST_ITEM"></a></p></body></html>
"""

# The editor's text as the script writes it (blanks as %20).
TEXT = "<p><b>Bold</b>%20words%20and%20<i>slanted</i>%20ones</p>"


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_report_e2e_", lambda work: run(program, work))


def make_template(work, f):
    open(f("template.html"), "w").write(TEMPLATE_HTML)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "office"), "--headless",
                    "--convert-to", "docx:MS Word 2007 XML", "--outdir", os.path.dirname(f("x")), f("template.html")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    return os.path.exists(f("template.docx"))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    if not check(make_template(work, f), "LibreOffice made the template"):
        return
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(20.0, 24, 48)))
    start(executable, environment, work, f,
          ["open " + f("ball.stl"), "wait-view", "wait-splash", "zoom-all",
           "toolbar-click BtnPGenerateReport", "wait 300",
           "dialog-answer - file=" + f("template.docx"), "click BtnSelectTemplateDocument", "wait 200",
           "dialog-answer - file=" + f("report.docx"), "click BtnSelectOutputDocument", "wait 200",
           "set ComboBoxReportItemType 0", "click BtnAddReportItem", "wait 300",
           "set ComboBoxReportItemType 2", "click BtnAddReportItem",
           "dialog-answer " + f("editor.png") + " RichEdit=" + TEXT, "click BtnEditText", "wait 200",
           "set ComboBoxReportItemType 3", "click BtnAddReportItem",
           "control-state " + f("items.txt") + " ListBoxReportItems",
           "save-form-png " + f("form.png"),
           "ok", "wait 300",
           "save-tree " + f("report.qvm"),
           "close-all",
           "open-tree " + f("report.qvm"), "wait-view",
           "tree-text " + f("tree.txt"), "edit Generate report1", "wait 300",
           "control-state " + f("items-again.txt") + " ListBoxReportItems",
           "cancel"])
    keep_shots(f, ["form.png", "editor.png"])

    if not check(os.path.exists(f("report.docx")), "OK wrote the report"):
        return
    items = open(f("items.txt")).read().splitlines() if os.path.exists(f("items.txt")) else []
    check(len(items) == 4, "the list holds the three items (%s)" % items)
    again = open(f("items-again.txt")).read().splitlines() if os.path.exists(f("items-again.txt")) else None
    check(again == items, "the reopened tree shows the same item list (%s)" % again)
    check_document(f("report.docx"))


def check_document(path):
    import docx  # Debian's python3-docx
    from docx.shared import Emu

    document = docx.Document(path)
    texts = [p.text for p in document.paragraphs]
    check("Inspection report" in texts, "the template's heading stays (%s)" % texts[:3])
    # The picture: 48 % of the printable width.
    section = document.sections[-1]
    printable = section.page_width - section.left_margin - section.right_margin
    shapes = document.inline_shapes
    if check(len(shapes) == 1, "one picture (%d)" % len(shapes)):
        ratio = Emu(shapes[0].width) / printable
        check(abs(ratio - 0.48) < 0.005, "the picture is 48 %% of the printable width (%.4f)" % ratio)
    # The text with its formatting.
    runs = [r for p in document.paragraphs for r in p.runs if r.text.strip()]
    bold = [r.text for r in runs if r.bold]
    italic = [r.text for r in runs if r.italic]
    check(any("Bold" in t for t in bold), "the bold word is bold (%s)" % bold)
    check(any("slanted" in t for t in italic), "the slanted word is italic (%s)" % italic)
    check(not any("words" in t for t in bold + italic), "the plain words are plain")
    check(any("Bold words and slanted ones" == t for t in texts), "the text reads whole (%s)" % texts)
    text_runs = [r for p in document.paragraphs if p.text == "Bold words and slanted ones" for r in p.runs]
    fonts = {(r.font.name, r.font.size.pt if r.font.size else None) for r in text_runs}
    check(fonts == {("Arial", 10.0)}, "the editor's default Arial 10 (%s)" % fonts)
    # The difference lines.
    check("Difference info:" in texts, "the difference heading is there")
    check(any(t.startswith("Max. dist.: ") for t in texts), "the difference lines follow")


if __name__ == "__main__":
    sys.exit(main())
