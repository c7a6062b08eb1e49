/*
 * Runs the script commands that read and drive the workflow skins. RunSkinCommand picks a command
 * by name; the reading ones build their whole text in the helpers above it and hand it to
 * WriteCommandScriptFile, while the others click, activate or wait. State is taken from the live
 * skin, the feature tree and the Qt widgets at the moment of the call, and nothing is kept between
 * two commands. The waits run Qt's events between two looks at the state, because the workflow
 * advances in the same program. Unmet preconditions throw an Exception, and an unknown name
 * returns false.
 */
#include "app/qt/CommandScriptSkinQt.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "app/qt/CommandScriptQt.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/MordanaSkinHostQt.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/OModelLinkFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/Exceptions.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/SkinUnit.h"
#include "skins/qt/SkinToolbarQt.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/voToolbar97.h"

namespace {

// Runs of white space count as one separator, and blank text gives an empty list, which callers
// test before they take the first word.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TAssyFormWindow& CommandScriptSkinQtActiveWindow(TMordanaMainForm& mainForm) {
  TAssyFormWindow* window = mainForm.ActiveDocument();
  if (window == nullptr) throw Exception("No active document");
  return *window;
}

// The reference belongs to the document active at this moment. Code that lets events run must ask
// again, as the wait loops do.
TSkin& ActiveSkin(TMordanaMainForm& mainForm) {
  auto* skin = dynamic_cast<TSkin*>(CommandScriptSkinQtActiveWindow(mainForm).Document().GetSkin());
  if (skin == nullptr) throw Exception("The active document has no skin");
  return *skin;
}

// Matches by the model's address, not by its name. A null model gives null, so a skin without that
// toolbar can be passed straight in.
TSkinToolbarQt* ShownToolbar(TMordanaMainForm& mainForm, const TSkinToolbar* model) {
  for (TSkinToolbarQt* bar : mainForm.findChildren<TSkinToolbarQt*>())
    if (model && bar->Model() == model) return bar;
  return nullptr;
}

// Shown as its toolbar shows it: a button's toolbar action decides.
bool ShownOnToolbar(QWidget* widget) {
  // A toolbar short of room hides the button's widget while its action stays visible, so the
  // widget alone would give the wrong answer. Outside a toolbar the widget's own flag is all there
  // is.
  if (auto* bar = qobject_cast<QToolBar*>(widget->parentWidget()))
    for (QAction* action : bar->actions())
      if (bar->widgetForAction(action) == widget) return action->isVisible();
  return !widget->isHidden();
}

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

// The texts of the items a sub-tree bound, by role; a register also names
// the model node it registers onto.
void SubTreeText(std::ostringstream& text, int32_t index, const TScanSubTree& sub) {
  // A feature without a tree item gives an empty caption, so its role still appears in the line,
  // as role="".
  auto caption = [](const TObject* feature) {
    const TFeatureTreeItem* item = ItemOfFeature(feature);
    return item ? item->GetText() : std::string();
  };
  text << "subtree " << index << " source \"" << (sub.SourceItem ? sub.SourceItem->GetText() : std::string()) << '"';
  const std::pair<const char*, const TObject*> roles[] = {{"save", sub.SaveForm},
                                                          {"align", sub.AlignForm},
                                                          {"transform-form", sub.TransformForm},
                                                          {"triangulation", sub.TriangulateContainer},
                                                          {"hole-close", sub.HoleCloseContainer},
                                                          {"register", sub.RegisterFeature},
                                                          {"transformation", sub.Transformation},
                                                          {"remove-artefacts", sub.RemoveArtefactsForm}};
  // Roles the sub-tree has not bound are left out. With two of them bound the line reads: subtree
  // 0 source "A" save="B" align="C".
  for (const auto& [role, feature] : roles)
    if (feature) text << ' ' << role << "=\"" << caption(feature) << '"';
  // The cast also gives null for an unbound register, so no destination is written then.
  if (const auto* link = dynamic_cast<const TOModelLinkFeature*>(sub.RegisterFeature))
    text << " destination=\"" << caption(link->GetDestinationFeature()) << '"';
  text << '\n';
}

// The open feature editor: the tree item of the feature it edits, its class
// and whether it is shown; "editor none" without one.
std::string EditorText(TAssyForm& document) {
  IFeatureEditor* editor = document.GetActiveFeatureForm();
  if (editor == nullptr) return "editor none";
  const TFeatureTreeItem* item = editor->GetTreeItem();
  // An editor that names no tree item of its own is traced through the feature it edits; if that
  // fails too, the caption is empty.
  if (item == nullptr) item = ItemOfFeature(editor->GetFeature());
  return "editor " + Quoted(QString::fromStdString(item ? item->GetText() : std::string())) + " class " +
         editor->ClassName() + " visible=" + (editor->GetVisible() ? "1" : "0");
}

// Builds the report from top to bottom: skin, its workflow state, notes, window sizes, then the
// toolbars. The casts decide which lines appear, so a skin that is neither scanning nor modelling
// still gets its class, notes, window and toolbar lines.
std::string SkinText(TMordanaMainForm& mainForm) {
  TAssyFormWindow& window = CommandScriptSkinQtActiveWindow(mainForm);
  TSkin& skin = ActiveSkin(mainForm);
  std::ostringstream text;
  text << "skin " << skin.ClassName() << '\n';
  if (auto* scanning = dynamic_cast<TekSkinScanning*>(&skin))
    text << "step " << scanning->GetCurrentStep() << " type " << scanning->GetApplicationType() << " dental "
         << scanning->GetDentalApplication() << " subtrees " << scanning->SubTreeCount() << " fresh "
         << scanning->GetFresh() << " saved " << scanning->GetModelSaved() << " scan-state " << scanning->ScanState()
         << '\n';
  // The die registration: the next die, and the die models kept with the
  // one shown.
  if (auto* scanning = dynamic_cast<TekSkinScanning*>(&skin))
    text << "dies index " << scanning->GetDieIndex() << " kept " << scanning->DieHistory().Models->Count()
         << " alignment " << scanning->DieHistory().AlignmentIndex << '\n';
  // Relies on SubTree giving an object for each index below SubTreeCount, since the result is
  // dereferenced unchecked.
  if (auto* scanning = dynamic_cast<TekSkinScanning*>(&skin))
    for (int32_t i = 0; i < scanning->SubTreeCount(); ++i) SubTreeText(text, i, *scanning->SubTree(i));
  // The notes on the scans (the marked dies among them): label, where it
  // stands off its point, and whether it is the current one.
  TAssyForm& document = window.Document();
  // Walks the whole tree, because the notes may sit in several features. The number n starts again
  // at 0 for each of them.
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* notes = dynamic_cast<TIAnnotationsFeature*>(document.FeatureTree.GetItem(i)->GetData()))
      for (int32_t n = 0; n < notes->Count(); ++n) {
        const TqeAnnotation& note = *notes->GetAnnotation(n);
        // Just the first line of a note is written, which keeps one note to one line of the
        // report; a note without lines gives "".
        text << "annotation " << n << ' ' << Quoted(QString::fromStdString(note.Lines.empty() ? "" : note.Lines[0]))
             << " offset " << note.LabelOffsetX << ' ' << note.LabelOffsetY << " selected " << note.Selected << '\n';
      }
  if (auto* modelling = dynamic_cast<TekSkinModelling*>(&skin)) {
    // int() makes the step print as a number even if its type is a byte, which a stream would
    // write as a character.
    text << "modelling step " << int(modelling->FCurrentStep) << " command-line " << modelling->IsCommandLineMode()
         << " tree " << Quoted(QString::fromStdString(modelling->FTreeFileName)) << " order "
         << Quoted(QString::fromStdString(modelling->FOrderFileName)) << " terminating "
         << mainForm.SkinHost().Terminating() << '\n';
    text << EditorText(document) << '\n';
  }
  text << "caption " << Quoted(window.windowTitle()) << '\n';
  text << "window " << window.width() << 'x' << window.height() << " view " << window.GLPanel->width() << 'x'
       << window.GLPanel->height() << '\n';
  text << "tree-panel visible=" << !window.TreePanel->isHidden() << " width=" << window.TreePanel->width() << '\n';
  // The process toolbar comes first, then the view toolbar. A skin that lacks one is passed over
  // silently, whereas a model without a widget in the main window is reported as not shown.
  for (const TSkinToolbar* model : {skin.GetProcessToolbar(), skin.GetViewToolbar()}) {
    if (!model) continue;
    TSkinToolbarQt* bar = ShownToolbar(mainForm, model);
    if (!bar) {
      text << "toolbar " << model->Name() << " not shown\n";
      continue;
    }
    text << "toolbar " << model->Name()
         << " dock=" << (bar->parentWidget() ? bar->parentWidget()->objectName().toStdString() : std::string())
         << " visible=" << !bar->isHidden()
         << " orientation=" << (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal") << '\n';
    // The bar's actions give the buttons in their order on screen, with the separators between
    // them.
    for (QAction* action : bar->actions()) {
      if (action->isSeparator()) {
        text << "separator\n";
        continue;
      }
      auto* button = qobject_cast<TProcessToolBarButton97*>(bar->widgetForAction(action));
      // Widgets that are no process button, or that have no model behind them, are left out of the
      // report.
      if (!button || !button->Model()) continue;
      // Visibility is read from the action, for the reason given at ShownOnToolbar; the other
      // values come from the button or its model.
      text << "button " << button->objectName().toStdString() << " visible=" << action->isVisible()
           << " enabled=" << button->isEnabled() << " down=" << button->isChecked() << " size=" << button->width()
           << 'x' << button->height() << " image=" << button->Model()->GetImageIndex()
           << " glyph=" << !button->icon().isNull() << " caption=" << Quoted(button->text())
           << " hint=" << Quoted(button->toolTip()) << '\n';
    }
  }
  return text.str();
}

// Writes a line for each name in the order given, also for a name that matches nothing, so the
// output can be compared line by line with the request.
std::string ControlsText(TMordanaMainForm& mainForm, const std::vector<std::string>& names) {
  std::ostringstream text;
  for (const std::string& name : names) {
    QObject* control = mainForm.SkinHost().Control(name);
    // A menu is a widget as well, and a closed one counts as hidden. Its action holds the state of
    // its entry in the menu bar, so the menu is swapped for it before the tests below.
    if (auto* menu = qobject_cast<QMenu*>(control)) control = menu->menuAction();
    text << name;
    if (auto* action = qobject_cast<QAction*>(control)) {
      text << " visible=" << action->isVisible() << " enabled=" << action->isEnabled()
           << " down=" << action->isChecked() << " hint=" << Quoted(action->toolTip());
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
      // A widget that is no tool button has no checked state and is reported as down=0.
      auto* button = qobject_cast<QToolButton*>(widget);
      text << " visible=" << ShownOnToolbar(widget) << " enabled=" << widget->isEnabled()
           << " down=" << (button && button->isChecked()) << " hint=" << Quoted(widget->toolTip());
    } else {
      // Reached by an unknown name, since both casts give null for a null control, and by an
      // object that is neither action nor widget.
      text << " missing";
    }
    text << '\n';
  }
  return text.str();
}

// Runs the events until Done holds for the active scanning skin, at most
// the milliseconds of Words' second entry (180 s without one).
void WaitForScanningSkin(TMordanaMainForm& mainForm, const std::vector<std::string>& words, const std::string& failure,
                         const std::function<bool(const TekSkinScanning&)>& done) {
  // The first word belongs to the caller, so the limit is the second: "3 5000" waits up to 5000
  // ms.
  const int limit = words.size() > 1 ? std::stoi(words[1]) : 180000;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // The skin is looked up on each pass, because the events run below may activate another
    // document. A skin that does no scanning just prolongs the wait, but a document without a skin
    // throws.
    auto* scanning = dynamic_cast<TekSkinScanning*>(&ActiveSkin(mainForm));
    // Tested ahead of the clock, so a condition that already holds succeeds even with a limit of
    // 0.
    if (scanning && done(*scanning)) return;
    if (clock.elapsed() > limit) throw Exception(failure);
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// " fillet X Y Z NX NY NZ": the fillet's cut plane, nothing without a fillet.
// The plane cut's template transform, row by row.
std::string TemplateTransformText(const TOPlaneCutAndOffsetFeature* cut) {
  if (cut == nullptr) return {};
  const TMatrix4x4f m = cut->GetTemplateTransform();
  std::ostringstream text;
  text.precision(9);
  // Nine significant digits are enough to read a 32-bit float back unchanged; the default of six
  // is not.
  text << " template";
  // Gives sixteen numbers, the first four being row 0.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) text << ' ' << m[row][column];
  return text.str();
}

std::string FilletPlaneText(const TObject* feature) {
  // A null feature fails the cast like one of another class, so the caller can pass the skin's
  // field unchecked and gets no text.
  const auto* fillet = dynamic_cast<const TOFilletFeature*>(feature);
  if (fillet == nullptr) return {};
  std::ostringstream text;
  text.precision(9);
  const TVector3f& p = fillet->PlanePoint;
  const TVector3f& n = fillet->PlaneNormal;
  text << " fillet " << p.X << ' ' << p.Y << ' ' << p.Z << ' ' << n.X << ' ' << n.Y << ' ' << n.Z;
  return text.str();
}

}  // namespace

// The argument is a single string whose meaning depends on the command: a file, a list of words, a
// prefix or a side. Commands with several words split it themselves.
bool RunSkinCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument) {
  if (command == "skin-text") {
    WriteCommandScriptFile(argument, SkinText(mainForm));
  } else if (command == "controls-text") {
    std::vector<std::string> words = Words(argument);
    if (words.empty()) throw Exception("controls-text wants a file and names");
    // Copied, because the erase below removes the element that front() refers to.
    const std::string file = words.front();
    words.erase(words.begin());
    WriteCommandScriptFile(file, ControlsText(mainForm, words));
  } else if (command == "top-toolbars") {
    std::string text;
    for (const std::vector<std::string>& row : mainForm.SkinHost().TopDockOrder()) {
      std::string line;
      for (const std::string& name : row) {
        // A name that leads to no toolbar is still written, without "(hidden)", so the row keeps
        // its length and order.
        auto* bar = qobject_cast<QToolBar*>(mainForm.SkinHost().Control(name));
        line += (line.empty() ? "" : " ") + name + (bar && bar->isHidden() ? "(hidden)" : "");
      }
      text += line + "\n";
    }
    WriteCommandScriptFile(argument, text);
  } else if (command == "gauge-labels") {
    std::string text;
    for (const std::string& label : mainForm.SkinHost().GaugeLabelHistory()) text += label + "\n";
    WriteCommandScriptFile(argument, text);
  } else if (command == "wait-terminate") {
    // The workflow ends the program on its own: the script waits for it.
    const int limit = argument.empty() ? 120000 : std::stoi(argument);
    QElapsedTimer clock;
    clock.start();
    while (!mainForm.SkinHost().Terminating()) {
      if (clock.elapsed() > limit) throw Exception("The program was not asked to end");
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  } else if (command == "modelling-ears") {
    // The hearing-shell documents of the two ear slots, one line each.
    std::ostringstream text;
    for (const auto& [slot, side] : {std::pair{kLeftEarSlot, "left"}, std::pair{kRightEarSlot, "right"}}) {
      TAssyFormWindow* window = mainForm.Documents[size_t(slot)];
      // An empty slot and a document with another kind of skin both end as "none".
      auto* skin = window ? dynamic_cast<TekSkinModelling*>(window->Document().GetSkin()) : nullptr;
      text << side;
      if (skin)
        text << " caption " << Quoted(window->windowTitle()) << " tree "
             << Quoted(QString::fromStdString(skin->FTreeFileName)) << " order "
             << Quoted(QString::fromStdString(skin->FOrderFileName)) << TemplateTransformText(skin->FPlaneCutAndOffset)
             << " step " << int(skin->FCurrentStep) << FilletPlaneText(skin->FNewFilletTip);
      else
        text << " none";
      text << '\n';
    }
    WriteCommandScriptFile(argument, text.str());
  } else if (command == "activate-ear") {
    // "left" or "right": that ear's document becomes the active one.
    const int32_t slot = argument == "left" ? kLeftEarSlot : argument == "right" ? kRightEarSlot : -1;
    if (slot < 0 || mainForm.Documents[size_t(slot)] == nullptr) throw Exception("No document for the ear " + argument);
    TAssyFormWindow* window = mainForm.Documents[size_t(slot)];
    mainForm.ActivateDocument(slot);
    // Pending events run before the check, so an activation that is completed by an event is
    // counted too.
    QApplication::processEvents();
    if (mainForm.ActiveDocument() != window) throw Exception("The " + argument + " ear's document stayed inactive");
  } else if (command == "plane-cut-balls") {
    // Pick rays for the active ear's plane cut, one "OX OY OZ DX DY DZ" a
    // line in model coordinates, as left clicks on its impression give them.
    auto* skin = dynamic_cast<TekSkinModelling*>(&ActiveSkin(mainForm));
    // A skin that does no modelling, a missing plane cut and a missing impression all fall through
    // to the one exception below.
    TOPlaneCutAndOffsetFeature* cut = skin ? skin->FPlaneCutAndOffset : nullptr;
    TSysModel* impression = cut ? cut->GetInputModel() : nullptr;
    if (impression == nullptr) throw Exception("The active ear has no plane cut on an impression");
    std::ifstream rays(argument);
    if (!rays) throw Exception("plane-cut-balls cannot read " + argument);
    for (std::string line; std::getline(rays, line);) {
      std::istringstream in(line);
      TVector3f origin{}, direction{};
      // A line that does not begin with six numbers, such as a blank line or a heading, is skipped
      // and is no error.
      if (!(in >> origin.X >> origin.Y >> origin.Z >> direction.X >> direction.Y >> direction.Z)) continue;
      // Written as not-greater so that a NaN length is refused along with zero, for which there is
      // no unit vector. A direction of 0 0 2 passes and goes on as 0 0 1.
      if (!(VectorLength3f(direction) > 0)) throw Exception("plane-cut-balls: a ray without a direction");
      if (cut->AddBall(*impression, origin, VectorNormalize3f(direction)) == nullptr)
        throw Exception("plane-cut-balls: a ray met no surface: " + line);
    }
    // Set once after the last ray, so the cut is marked for rebuilding with its balls in place and
    // not once per ball.
    cut->SetState(rsNeedsRebuild);
  } else if (command == "wait-skin-step") {
    // "STEP [MS]": until the active skin reaches the workflow step.
    const std::vector<std::string> words = Words(argument);
    if (words.empty()) throw Exception("wait-skin-step wants a step");
    const int step = std::stoi(words[0]);
    // The kind of skin is decided once, at the start: a modelling skin is waited for here, and
    // other skins go to WaitForScanningSkin.
    if (dynamic_cast<TekSkinModelling*>(&ActiveSkin(mainForm))) {
      const int limit = words.size() > 1 ? std::stoi(words[1]) : 180000;
      QElapsedTimer clock;
      clock.start();
      for (;;) {
        auto* modelling = dynamic_cast<TekSkinModelling*>(&ActiveSkin(mainForm));
        // Asks for the exact step, so a workflow already beyond it keeps the script waiting until
        // the limit.
        if (modelling && modelling->FCurrentStep == step) break;
        if (clock.elapsed() > limit) throw Exception("The workflow never reached step " + words[0]);
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      }
      return true;
    }
    WaitForScanningSkin(mainForm, words, "The workflow never reached step " + words[0],
                        [step](const TekSkinScanning& skin) { return skin.GetCurrentStep() == step; });
  } else if (command == "skin-die-models") {
    auto* scanning = dynamic_cast<TekSkinScanning*>(&ActiveSkin(mainForm));
    if (!scanning) throw Exception("The active skin is no scanning skin");
    const TSysModelCoreListOwner& models = *scanning->DieHistory().Models;
    // The index is appended directly to the prefix: "out/die" with two models gives out/die0.stl
    // and out/die1.stl, and without models no file is written.
    for (int32_t i = 0; i < models.Count(); ++i)
      models.GetModel(i)->SaveToSTLFile(argument + std::to_string(i) + ".stl", nullptr);
  } else if (command == "wait-dies") {
    const std::vector<std::string> words = Words(argument);
    if (words.empty()) throw Exception("wait-dies wants a number of dies");
    const int dies = std::stoi(words[0]);
    // At least that many will do: "wait-dies 2" returns at once when the index is already 3.
    WaitForScanningSkin(mainForm, words, "The workflow never merged " + words[0] + " dies",
                        [dies](const TekSkinScanning& skin) { return skin.GetDieIndex() >= dies; });
  } else if (command == "skin-click") {
    // "NAME [N]": the process button of that name, the N-th (from 0) where
    // several share it; else the view button of that name.
    const std::vector<std::string> words = Words(argument);
    if (words.empty()) throw Exception("skin-click wants a button name");
    const size_t nth = words.size() > 1 ? static_cast<size_t>(std::stoul(words[1])) : 0;
    QList<TProcessToolBarButton97*> named;
    for (const TSkinToolbar* model :
         {ActiveSkin(mainForm).GetProcessToolbar(), ActiveSkin(mainForm).GetViewToolbar()}) {
      TSkinToolbarQt* bar = ShownToolbar(mainForm, model);
      // The view toolbar is searched when the process toolbar had no button of that name. The two
      // lists are never joined, so N counts within one toolbar.
      if (bar && named.isEmpty()) named = bar->findChildren<TProcessToolBarButton97*>(QString::fromStdString(words[0]));
    }
    // With two buttons of the name, N may be 0 or 1; 2 gives null and the exception below, with no
    // fallback to the other toolbar.
    auto* button = nth < static_cast<size_t>(named.size()) ? named[static_cast<qsizetype>(nth)] : nullptr;
    // click() does nothing on a disabled button, so without this test the script would go on as if
    // the click had worked.
    if (button == nullptr || !button->isEnabled()) throw Exception("No enabled process button " + argument);
    button->click();
  } else {
    return false;
  }
  return true;
}
