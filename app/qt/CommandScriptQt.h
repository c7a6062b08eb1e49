#pragma once
// A test-only driver of the running program: "--command-script FILE" names a
// small script of commands that the program runs against its main window
// once it shows, through the window's public operations, as a user's clicks
// would. Messages are answered cautiously and echoed to standard error, so
// that a script never waits for a person. One command a line ('#' starts a
// comment):
//   open FILE            a model or feature-tree file, as Open... does
//   open-tree FILE       the same, for a feature-tree file
//   open-source FILE     a model file as a source form with an older-design
//                        model node, as the Insert toolbar's file source does
//   save-tree FILE       the active document's tree
//   close-all            closes every document window
//   expand-all           expands every item of the active document's tree
//   zoom-all             fits the active view
//   save-view-png FILE   the active document's 3-D view as a PNG picture
//   save-window-png FILE the main window as a PNG picture
//   save-top-png NAME FILE  the shown top-level window of that object name
//                        (a form's own window, e.g. a colour scale) as a PNG picture
//   tree-text FILE       the active document's tree, one "depth<TAB>caption" line an item
//   tree-models FILE     the active document's model nodes, one "caption<TAB>
//                        vertices<TAB>facets" line each
//   tree-model-save FILE CAPTION  the model of the model node of that caption
//                        as FILE (an STL or a point file, by its extension)
//   view-rect FILE       "left top width height" of the active view on the screen
//   view-point FILE X Y Z  "x y" on the screen of that point of the active
//                        view's model space
//   menu-rect FILE TITLE the same for the menu bar's entry TITLE
//   menu-titles FILE     the visible titles of the menu bar, one a line
//   popup-items FILE     the open pop-up menu's entries, one "text<TAB>enabled"
//                        line each (none without one), and closes it
//   watch-popup FILE     the same for the next pop-up menu that opens, once
//                        it is open (a menu that holds the script up)
//   language-list FILE   "enabled" or "disabled", then the languages of the
//                        language-support window's display list, one a line
//   choose-display-language NAME  picks NAME there and presses OK
//   window-id FILE       the main window's X window id
//   wait MS              lets the program run for MS milliseconds
//   wait-splash          waits until the splash window closed
//   wait-view            waits (at most 20 s) until the active document's view drew
//   wait-activation      waits (at most 20 s) until the main window's first
//                        activation (which opens the edition's first documents)
//   wait-file FILE       waits (at most 20 s) until FILE exists
//   wait-message MS TEXT waits (at most MS) until a message containing TEXT
//                        was shown
//   new-document         an empty document, as New does
//   menu-insert KIND     picks the Insert menu's item of KIND ("afSCopy")
//   toolbar-click BUTTON clicks the main window's button named BUTTON
//                        ("BtnPModelFeature")
//   button-state FILE BUTTON  "checked enabled visible" (each 0 or 1) of the
//                        main window's button named BUTTON
//   view-perspective FILE  1 when the active view projects in perspective, else 0
//   menu-action NAME     triggers the main window's menu item NAME
//                        ("Helponthisitem1")
//   status-text FILE     the status line's message, then its standing text
//   button-icons FILE    the shown insertion buttons, one "NAME<TAB>CHECKSUM"
//                        line each (of its picture; "none" without one)
//   select CAPTION       selects the active tree's item with that caption
//   item-rect FILE CAPTION  "left top width height" of that tree item on the screen
//   document-count FILE  the number of open documents
//   dialogs-by-hand      from here on message windows wait for the user's
//                        answer; each is echoed once as "dialog shown
//                        "TITLE": TEXT; button CAPTION left top width height ..."
//   add-scan-feature     a scan feature with its model node in the active document
//   scan-server ADDRESS PORT  the scan server of the active document's scan
//   scan-start           opens the scan form and presses Start
//   wait-scan-state N    waits (at most 180 s) until the scan is in state N
//   save-scan-form-png FILE  the scan form as a PNG picture
//   add-scan-settings    the scan settings at the end of the active document's tree
//   scan-settings-scanner NAME  chooses the scanner NAME in the scan settings
//   scan-settings-ok     presses the scan settings' OK
//   save-scan-settings-png FILE  the scan settings as a PNG picture
//   dialog-answer PICTURE [NAME=VALUE ...] [after FILE] [click BUTTON]
//                        answers the next
//                        modal window other than a message box: saves its
//                        picture (PICTURE "-" for none), sets its controls
//                        by name (a check box 1 or 0, a list its index, a
//                        blank in a text as "%20"; "file" chooses a file
//                        dialog's file), writes to FILE what it then shows
//                        (its pages, "tab CAPTION", and its edit fields,
//                        "NAME=TEXT", one a line) and presses the button of
//                        that name, or accepts it without one; the answers
//                        still prepared when a command fails are dropped
//   quit                 closes the main window; the save question of a
//                        changed tree takes the script's "answer", else No
//                        (said in the output); a window that stays open
//                        ends the program with exit code 1
// and the feature-form commands of CommandScriptFormsQt.h and the skins' of
// CommandScriptSkinQt.h.
// An error of a command goes to the application's error handler, as an
// error of the main window's own events does, and the script goes on.

#include <string>
#include <vector>

class TMordanaMainForm;

// Takes "--command-script FILE" out of Arguments; the file, or empty.
std::string TakeCommandScriptOption(std::vector<std::string>& arguments);

// Runs the script once the event loop runs; from then on the program's
// messages and modal windows are answered cautiously and echoed.
void StartCommandScript(TMordanaMainForm& mainForm, const std::string& fileName);

// Runs the script now; answers the number of commands that failed (an
// unreadable script counts as one).
int RunCommandScript(TMordanaMainForm& mainForm, const std::string& fileName);

// Writes a command's answer file under a temporary name first, so that a
// reader waiting for the file never sees half of it.
void WriteCommandScriptFile(const std::string& fileName, const std::string& text);
