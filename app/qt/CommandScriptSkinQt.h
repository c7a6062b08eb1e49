#pragma once
// The command script's commands for the workflow skins, which the skins'
// end-to-end tests read the program's state with:
//   skin-text FILE       the active document's skin: its class, workflow
//                        step, application type, dental application and
//                        sub-trees, whether it is fresh and saved a model,
//                        its die index and kept die models,
//                        the scan state, the document's caption and tree panel,
//                        the document window's and its view's sizes, and its
//                        process toolbar, one line per button
//                        ("button NAME visible=1 enabled=0 down=0 size=36x36
//                        image=5 glyph=1 caption="" hint="Scan settings"") or
//                        separator
//   controls-text FILE NAME...  one line per control of the main window
//                        ("NAME visible=1 enabled=1 down=0 hint="..."", or
//                        "NAME missing")
//   top-toolbars FILE    the toolbars of the top dock, one row a line, in
//                        order, each "NAME" or "NAME(hidden)"
//   skin-click NAME      clicks the process toolbar's button NAME
//   gauge-labels FILE    every text the main window's gauge label showed, one a line
//   wait-terminate [MS]  waits (at most MS, 120 s) until the workflow asked
//                        the program to end
//   modelling-ears FILE  the hearing-shell documents of the left-ear and
//                        right-ear slots: caption, tree and order, or "none"
//   wait-skin-step STEP [MS]  waits (at most MS, 180 s) until the active
//                        skin's workflow is at STEP
//   skin-die-models PREFIX  the scanning skin's kept die models (the dies
//                        registered onto the cast) as PREFIX0.stl, PREFIX1.stl, ...
//   wait-dies N [MS]     waits (at most MS, 180 s) until the scanning skin
//                        has merged N dies into the cast

#include <string>

class TMordanaMainForm;

// Runs one of the commands above; false for a command it does not know.
bool RunSkinCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument);
