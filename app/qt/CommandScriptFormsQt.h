#pragma once
// The command script's commands for feature forms, which every form's tests
// use: insert a feature as the Insert menu does, open one, set its controls
// and press its buttons, answer the next question, click into the view and
// take a picture of the open form, and read back where its controls are,
// what they show and what its output marks.
//   insert KIND          a feature of KIND ("OSaveModel", "afOSaveModel" or the
//                        caption "Save Model") behind the selected item (the
//                        last one when none is), opened for editing
//   edit CAPTION         opens the item of that text for editing
//   set NAME VALUE       a control of the open form through its own setter,
//                        so that its change handler runs; of a page
//                        control, the page of index VALUE; of a list box,
//                        the line of index VALUE alone selected
//   click NAME           presses a button of the open form (or else of a
//                        shown inspection editor or other tool window)
//   fold NAME 1|0        folds (1) or unfolds (0) a collapsible group of the
//                        open form, as a click on its header does
//   ok, apply, cancel    the open form's OK, Apply and Cancel
//   rebuild              rebuilds the open form's feature, or else the
//                        selected item
//   link CAPTION         the tree item of that caption dropped on the open
//                        form (a reference the form takes as an input)
//   answer yes|no|ok|cancel
//                        the answer to the next question (also to the
//                        save question of "quit", which is otherwise No)
//   open-files A|B|...   the answer of the next multi-file open dialog (of
//                        model files or of pictures)
//   open-file FILE       the answer of the next single-file open dialog of
//                        a form
//   brdf-save FILE       the open form's output materials as a reflectance
//                        definition file (the calculation form's save)
//   view-click X Y BUTTON [MODIFIERS]  a click (left, right or middle) at X Y
//                        of the active view, with shift, ctrl and alt joined
//                        by "+"; "double" makes it a double click
//   save-form-png FILE   the open form as a PNG picture
//   shown CAPTION 1|0    the item's result shown or hidden, as its Visible
//                        popup entry does
//   color-scale-in-view  every shown colour-scale window docks its scale
//                        into the active view
//   control-rect FILE NAME [ROW]  where a control of the open form (or a
//                        row of a list) shows: left top width height on
//                        the screen
//   control-state FILE NAME  "visible enabled", then the control's value (a
//                        list's lines, one a line; a status bar's message)
//   bool-shapes-materials FILE  the materials file (read from FILE) whose
//                        custom shapes the open custom-shapes editor offers
//   step-vent-materials FILE  the materials file (read from FILE) whose
//                        step vents the open step-vent editor offers
//   vent-materials FILE  the materials file (read from FILE) whose vents
//                        and sound bores the open vent editor offers
//   step-vent-handle FILE N [ANGLE]  where handle N of the open step-vent
//                        editor shows on the screen: "x y"; with ANGLE also
//                        where the turn handle would be turned by ANGLE
//                        degrees about the fillet normal
//   tip-fittings-max-tilt DEGREES  the document's transducer exit may
//                        tilt that far from the surface (as the hearing-
//                        shell edition sets it from the wax guard)
//   tip-fittings-dump FILE  the transducer exit's fitting direction, pick
//                        ray origin and direction (one vector a line),
//                        then "MaxTilt OffsetHeight Rotation"
//   output-marks FILE    the open operation's output: its facet count, then
//                        the numbers of its marked facets, one a line
//   output-splines FILE  the open operation's output curves: per curve
//                        "NAME<TAB>closed<TAB>count", then its control
//                        points "x y z", one a line
//   initial-placement-bind  the tree's initial placement takes the
//                        place-components feature's components, as the
//                        edition hands them over
//   initial-placement-dump FILE  the initial placement's component
//                        matrices: per component its index and 12 numbers
//   initial-placement-vent FILE  the initial vent's spline points "x y z",
//                        one a line
//   initial-placement-vent-tube FILE  the initial vent's tube: "facets
//                        colour length", the colour as hex digits and the
//                        vent length the feature computed
//   initial-placement-vent-source FILE ID  the initial vent takes the
//                        materials file's vent ID, the initial placement
//                        the tree's first model as its inner shell
//   initial-placement-handle FILE  the screen point "x y" of the open
//                        editor's move handle of the main electronics
//   top-cut-balls FILE   pick rays for the open last top cut form, one
//                        "OX OY OZ DX DY DZ" a line in model coordinates,
//                        each as a click in the view gives it

#include <string>
#include <vector>

#include "platform/MessageSink.h"

class TMordanaMainForm;

// Echoes every message and answers it from the answers the script gave,
// then cautiously.
class TScriptAnswerSink : public TConsoleMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override;
  void Queue(int32_t answer) { answers_.push_back(answer); }
  // While the script quits: a question the script gave no answer for and
  // that offers No is answered No (with a line saying so), so that closing
  // a changed tree never waits for a person.
  void SetQuitting(bool quitting) { quitting_ = quitting; }
  // The text of every message shown so far, in order.
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  std::deque<int32_t> answers_;
  std::vector<std::string> shown_;
  bool quitting_ = false;
};

TScriptAnswerSink& ScriptAnswers();

// Runs one of the commands above; false for a command it does not know.
bool RunFormCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument);
