#!/usr/bin/python3
"""End to end: the quality-control sample edition (17) runs a batch job in
the real program.

A first start, as the quality-control package edition (16), makes a macro
from the shipped new macro: a Generate Report step in its difference-map
folder takes a screen capture, and Save tree writes the macro. A Word
template with the bookmark "BM_Misc_ScreenCaptures" is made by python-docx.
"workbench --edition 17" opens that macro (no scan) with only Run macro
enabled, and refuses one with an input file and a scan together with its
text. Then "workbench --edition 17 -i job.txt", the job in batch mode
("BATCHMODE=True") on two STL spheres, ends by itself (nothing waits for the
user): it answers "COMPLETED=YES" in the job file, writes both XML reports
(xmllint reads them) and the Word report, which python-docx opens with the
template's text and a PNG picture of the view.

Usage: qc_sample_e2e.py PATH/TO/workbench
"""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e
SYSTEM_PYTHON = "/usr/bin/python3"

TEMPLATE = r"""
import sys
import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
document = docx.Document()
document.add_paragraph("Sample captures")
mark = document.add_paragraph()._p
for tag in ("w:bookmarkStart", "w:bookmarkEnd"):
    element = OxmlElement(tag)
    element.set(qn("w:id"), "0")
    if tag == "w:bookmarkStart":
        element.set(qn("w:name"), "BM_Misc_ScreenCaptures")
    mark.append(element)
document.save(sys.argv[1])
"""

REPORT = r"""
import struct
import sys
import docx
document = docx.Document(sys.argv[1])
pictures = [rel.target_part.blob for rel in document.part.rels.values() if "image" in rel.reltype]
print(document.paragraphs[0].text)
print(len(pictures), sum(1 for b in pictures if b[:4] == b"\x89PNG" and min(struct.unpack(">II", b[16:24])) > 50))
"""


def python(script, *args):
    said = subprocess.run([SYSTEM_PYTHON, "-c", script] + list(args), capture_output=True, text=True)
    if said.returncode != 0:
        sys.stdout.write(said.stderr)
    return said.stdout.splitlines()


def make_macro(session):
    f = session.f
    session.run_script(["wait-activation", "new-document", "wait 1500",
                        "toolbar-click btnQCIGenerateReport", "wait 500", "set ComboBoxReportItemType 0",
                        "click BtnAddReportItem", "ok", "tree-text " + f("tree.txt"),
                        "save-tree " + f("macro.qvm"), "quit"], options=["--edition", "16"])
    session.check_script_ran()
    check("Generate report" in open(f("tree.txt")).read() if os.path.exists(f("tree.txt")) else False,
          "the macro holds the report step")
    return check(os.path.exists(f("macro.qvm")), "the macro was saved")


def button(skin, name):
    """(enabled) of a process button in a skin-text, None without it."""
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return None if found is None else found.group(1) == "1"


def opened_macros(session, macro):
    """The sample edition opens a macro without scan at Run macro; one with
    an input file and a scan together is refused with its text."""
    f = session.f
    session.run_script(["wait-activation", "new-document", "wait 1500", "add-scan-feature",
                        "save-tree " + f("both.qvm"), "quit"], options=["--edition", "16"])
    session.check_script_ran()
    session.run_script(["dialog-answer - file=" + macro, "wait-activation", "new-document", "wait 1500",
                        "skin-text " + f("skin.txt"), "save-window-png " + f("qc_sample.png"), "quit"],
                       options=["--edition", "17"])
    session.check_script_ran()
    session.keep_pictures("qc_sample_", ["qc_sample.png"])
    skin = open(f("skin.txt")).read() if os.path.exists(f("skin.txt")) else ""
    enabled = [button(skin, name) for name in ("btnScanProperties", "btnPerformScan", "btnRunMacro", "btnViewReport")]
    check(enabled == [False, False, True, False], "a macro without scan starts with only Run macro enabled: %s"
          % enabled)
    session.run_script(["dialog-answer - file=" + f("both.qvm"), "wait-activation", "new-document", "wait 1500",
                        "quit"], options=["--edition", "17"])
    check(session.returncode == 0, "the refused macro leaves the program running to its end (%s)" % session.returncode)
    check("Input model and scan-feature can not be in the macro simultaneously." in session.output,
          "a macro with input file and scan is refused with its text")


def batch(session, macro):
    f = session.f
    for name in ("in.stl", "ref.stl"):
        with open(f(name), "wb") as stl:
            stl.write(e2e.binary_stl(e2e.sphere_facets(10.0, 24, 48)))
    python(TEMPLATE, f("template.docx"))
    if not check(os.path.exists(f("template.docx")), "python-docx made the template"):
        return
    keys = [("TREEPATH", macro), ("BATCHMODE", "True"), ("SAMPLEID", "S-17"), ("INPUTMODELPATH", f("in")),
            ("REFERENCEMODELPATH", f("ref")), ("XMLINSTANT", f("instant.xml")), ("XMLTREND", f("trend.xml")),
            ("INPUTWORDINSTANT", f("template.docx")), ("OUTPUTWORDINSTANT", f("report.docx"))]
    with open(f("job.txt"), "w", newline="") as job:
        job.write("".join("%s=%s\r\n" % key for key in keys))
    # The job ends the program itself; the script only waits for that.
    session.run_script(["wait-terminate 200000"], timeout=300, options=["--edition", "17", "-i", f("job.txt")])
    sys.stdout.write(session.output)
    check(session.returncode == 0, "the batch run exited with 0 (got %s)" % session.returncode)
    answer = open(f("job.txt"), newline="").read()
    check(answer == "COMPLETED=YES\r\n", "the job is answered as completed: %r" % answer)
    for report in ("instant.xml", "trend.xml"):
        check(os.path.exists(f(report)) and
              subprocess.run(["xmllint", "--noout", f(report)], capture_output=True).returncode == 0,
              "xmllint reads %s" % report)
    if check(os.path.exists(f("report.docx")), "the Word report was written"):
        said = python(REPORT, f("report.docx"))
        check(said[:1] == ["Sample captures"], "python-docx reads the template's text: %s" % said)
        check(len(said) > 1 and said[1].split()[1] != "0", "the report holds the view's picture: %s" % said)


def run(program, work):
    first = support.Session(program, os.path.join(work, "macro"))
    if make_macro(first):
        opened_macros(support.Session(program, os.path.join(work, "open")), first.f("macro.qvm"))
        batch(support.Session(program, os.path.join(work, "batch")), first.f("macro.qvm"))


def main():
    program = os.path.abspath(sys.argv[1])
    return e2e.run_in_work("wb_qc_sample_e2e_", lambda work: run(program, work))


if __name__ == "__main__":
    sys.exit(main())
