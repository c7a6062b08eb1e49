/*
 * Runs the script commands that drive a dental scan and report on it. One chain of comparisons
 * picks the command by name, works on the active document's skin or scan form and returns true,
 * while a name outside the chain returns false. The helpers look up the document, its scan item
 * and its form afresh for a command and throw when one is missing. The waiting commands poll in a
 * loop that also runs Qt's events, so the program goes on while the script stands still.
 */
#include "app/qt/CommandScriptScanQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <sstream>

#include "app/qt/CommandScriptQt.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "skins/SkinUnit.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"

namespace {

constexpr int kWaitSelectionLimitMs = 180000;

TAssyForm& ActiveDocument(TMordanaMainForm& mainForm) {
  TAssyFormWindow* window = mainForm.ActiveDocument();
  if (window == nullptr) throw Exception("No active document");
  return window->Document();
}

TFeatureTreeItem& ScanItem(TAssyForm& document) {
  TFeatureTreeItem* item = document.FindItemOfKind(afSScan);
  if (item == nullptr) throw Exception("The active document has no scan feature");
  return *item;
}

// A null data pointer fails the cast just as a form of another type does, so both end in the same
// exception.
TSScanFeatureForm& ScanFeatureForm(TMordanaMainForm& mainForm) {
  auto* form = dynamic_cast<TSScanFeatureForm*>(ScanItem(ActiveDocument(mainForm)).GetData());
  if (form == nullptr) throw Exception("The active document has no scan form");
  return *form;
}

}  // namespace

bool RunScanCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument) {
  if (command == "scan-dental") {
    auto* workflow = dynamic_cast<IScanWorkflow*>(ActiveDocument(mainForm).GetSkin());
    if (workflow == nullptr) throw Exception("The active document has no scanning workflow");
    TSScanFeatureForm& form = ScanFeatureForm(mainForm);
    // Text that is no number makes std::stoi throw before anything is set. The cast keeps the low
    // eight bits, so KIND belongs in 0 to 255.
    workflow->SetScanObjectKind(static_cast<uint8_t>(std::stoi(argument)));
    form.SetApplicationType(4);
    form.ChBoxUserSelection->setChecked(true);
  } else if (command == "wait-scan-selection") {
    TSScanFeatureForm& form = ScanFeatureForm(mainForm);
    QElapsedTimer clock;
    clock.start();
    // isVisible also needs the handler's parents to be on screen, so a hidden form keeps the wait
    // going up to the limit.
    while (!form.qeScanSelectionHandlerComponentA1->isVisible()) {
      if (clock.elapsed() > kWaitSelectionLimitMs)
        throw Exception("The scan never showed its selection tools (state " +
                        std::to_string(form.GetScanStateProperty()) + ")");
      // Without this the loop would block the thread that has to show the tools. One round handles
      // events for at most 20 ms, then the condition is looked at again.
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  } else if (command == "scan-select-circle") {
    std::istringstream words(argument);
    float x = 0, y = 0, z = 0, radius = 0;
    // "1 2 3" throws because the radius is missing; words after the fourth number are ignored.
    if (!(words >> x >> y >> z >> radius)) throw Exception("scan-select-circle wants X Y Z R");
    TqeScanSelectionHandlerComponentA& handler = *ScanFeatureForm(mainForm).qeScanSelectionHandlerComponentA1;
    TssaViewState view{};
    handler.SelectionComponent().MarkCircle(/*Unselect=*/false, {x, y, z}, {0, -1, 0}, radius, 0, view,
                                            ssase_ThroughAll, ssaef_Facets);
    if (handler.RebuildSelection() != 0) throw Exception(handler.GetMessageString());
  } else if (command == "scan-finish-selection") {
    TSScanFeatureForm& form = ScanFeatureForm(mainForm);
    // click() works on a hidden button too, so the check keeps the script from pressing what a
    // user could not see.
    if (form.BtnFinishSelection->isHidden()) throw Exception("The scan form shows no Finish of a selection");
    form.BtnFinishSelection->click();
  } else if (command == "scan-points") {
    TAssyForm& document = ActiveDocument(mainForm);
    const TSysModel* model = document.GetItemModel(ScanItem(document).GetNext());
    if (model == nullptr) throw Exception("The scan has no model");
    int32_t marked = 0;
    // Bit 0 of the flags is the mark: flags of 3 count, flags of 2 do not.
    for (const TSysVertex* v : model->Vertices) marked += (v->Flags & 1) != 0 ? 1 : 0;
    WriteCommandScriptFile(
        argument, "points " + std::to_string(model->Vertices.Count) + " marked " + std::to_string(marked) + "\n");
  } else if (command == "wait-scan-end") {
    TSScanFeatureForm& form = ScanFeatureForm(mainForm);
    const int limit = std::stoi(argument);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      const uint8_t state = form.Session().GetScanState();
      // Both conditions must hold, so a scan already in state 5 is still waited for while its
      // socket is active.
      if (state >= 5 && !form.Session().Socket().Active()) break;
      if (clock.elapsed() > limit)
        throw Exception("The scan did not end (state " + std::to_string(state) + ", " + form.Session().StatusText() +
                        ")");
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  } else if (command == "scan-result") {
    TAssyForm& document = ActiveDocument(mainForm);
    TSScanFeatureForm& form = ScanFeatureForm(mainForm);
    // A missing model is no error here, unlike in scan-points: it is reported as 0 points.
    const TSysModel* model = document.GetItemModel(ScanItem(document).GetNext());
    std::string status = form.Session().StatusText();
    // Line breaks become spaces so that the status stays on its one line of the result.
    for (char& c : status)
      if (c == '\n' || c == '\r') c = ' ';
    WriteCommandScriptFile(argument, "state " + std::to_string(form.Session().GetScanState()) + "\nincomplete " +
                                         (form.Session().GetIncompleteScan() ? "1" : "0") + "\npoints " +
                                         std::to_string(model ? model->Vertices.Count : 0) + "\nstatus " + status +
                                         "\n");
  } else {
    return false;
  }
  return true;
}
