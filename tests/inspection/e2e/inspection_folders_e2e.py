#!/usr/bin/python3
"""End to end: the inspection folders in the real program (edition 0).

A model is opened, the Measures and Geometric features folders are
inserted through the command script, the tree is saved and every window
closed; the saved tree opened again gives the same tree text, both folders
among it.

Usage: inspection_folders_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, run_in_work, sphere_facets, tree_lines  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_inspection_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(20.0, 8, 12)))
    start(executable, environment, work, f,
          ["open " + f("ball.stl"), "wait-view", "wait-splash",
           "insert NMeasures", "wait 300", "insert NGeometricFeatures", "wait 300",
           "tree-text " + f("saved-tree.txt"), "save-tree " + f("tree.qvm"), "close-all", "wait 300",
           "open-tree " + f("tree.qvm"), "wait-view", "tree-text " + f("opened-tree.txt")])
    if not check(os.path.exists(f("saved-tree.txt")) and os.path.exists(f("opened-tree.txt")),
                 "both trees were listed"):
        return
    saved, opened = tree_lines(f("saved-tree.txt")), tree_lines(f("opened-tree.txt"))
    captions = [line[-1] for line in saved if line]
    check("Measures" in captions and "Geometric features" in captions,
          "both folders are in the tree (%s)" % captions)
    check(saved == opened, "the opened tree is the saved one (%s against %s)" % (opened, saved))


if __name__ == "__main__":
    sys.exit(main())
