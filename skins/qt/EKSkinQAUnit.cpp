// The skin of the shell QA edition.

#include "skins/qt/EKSkinQAUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/SFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "inspection/qt/P2DSliceFeatureFormUnit.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Reflection.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/EKSkinQCModelInfoFormUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"
#include "tools/qt/OSelectionFeatureFormUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Guides the comparison of two models: both are opened, aligned by hand and automatically, sliced,
// compared in a difference map and reported. ChooseTreeFile settles the tree, and Start loads it,
// connects the transform forms to the skin and enables the first buttons. A click then closes the
// open editor, and GoToStep builds what was passed over and opens the step's item. Loading a model
// comes back through ModelLoaded, which colours the model and confirms its transform. Items are
// looked up by their text whenever they are needed, so those texts tie the code to the tree file.
WB_REGISTER_CLASS(TekSkinQA);

namespace {

// One layout for both toolbars. The number in EnabledAfter is compared by UpdateButtons, which
// handles the process buttons; the view buttons are switched elsewhere.
struct TQAButton {
  const char* Name;
  int32_t Image;
  const char* Hint;
  // Enabled from this step on; 0 for always.
  int32_t EnabledAfter;
};
// A null name stands for a separator of 40 pixels.
constexpr TQAButton kProcessButtons[] = {
    {"btnQopen", 2, "Open original model", 0},
    {"btnQopenreference", 3, "Open model", 1},
    {"btnQmanualregister", 4, "Manual alignment", 2},
    {"btnQselection", 5, "Selection", 3},
    {"btnQregister", 6, "Auto alignment", 4},
    {"btnQ2Dslice", 12, "2D slice", 5},
    {"btnQdiffmap", 7, "Difference map", 6},
    {"btnQreport", 8, "Generate report", 7},
    {nullptr, 0, nullptr, 0},
    {"btnQSaveTree", 1, "Save tree", 0},
    {nullptr, 0, nullptr, 0},
    {"btnReport2DCapture", 13, "Add 2D screen capture to report", -1},
    {"btnReport3DCapture", 14, "Add 3D screen capture to report", -1},
    {"btnReportText", 15, "Add text to report", -1},
    {"btnReportDiffInfo", 16, "Add difference information to report", -1},
};
// The picture numbers also serve as group indexes in CreateToolbars, so they have to stay
// different from each other.
constexpr TQAButton kViewButtons[] = {
    {"btnQViewModel1", 9, "View original model", 0},
    {"btnQViewModel2", 10, "View model", 0},
    {"btnQViewFileInfo", 11, "View model information", 0},
};

// The five steps after the two models are open.
struct TQAStep {
  // Ties a button to its step number, the tree item it opens and the caption of that item's form.
  // ShowsReference tells whether the original model is shown beside the compared one during the
  // step.
  const char* Button;
  int32_t Step;
  const char* Item;
  const char* Caption;
  bool ShowsReference;
};
// Each step number is two above the button's EnabledAfter value, which enables a button once the
// step before it is entered: "btnQselection" is step 5 with the value 3, so UpdateButtons(4)
// enables it.
constexpr TQAStep kSteps[] = {
    {"btnQmanualregister", 4, "Transform 3", "Manual alignment", true},
    {"btnQselection", 5, "Selection 1", "Selection", false},
    {"btnQregister", 6, "Register transform", "Automatic alignment", true},
    {"btnQ2Dslice", 7, "2D slice 1", "2D slice", true},
    {"btnQdiffmap", 8, "Difference map 1", "Difference map", false},
    {"btnQreport", 9, "Generate report 1", "Generate report", false},
};

constexpr TColor kReferenceColour = 0xC08000;
constexpr TColor kComparedColour = 0xA0A0A0;
// A single bit, added to the model's display flags with "or" so that the others keep their state.
constexpr uint8_t kDisplayCulling = 8;

// Null means that the button is no step; ProcessButtonClick then goes on to the report buttons.
const TQAStep* StepOf(const std::string& button) {
  for (const TQAStep& s : kSteps)
    if (button == s.Button) return &s;
  return nullptr;
}

// Null for 1 to 3, as opening the models is handled in ProcessButtonClick. RunStep and GoToStep
// build and open nothing for those numbers.
const TQAStep* StepNumbered(int32_t step) {
  for (const TQAStep& s : kSteps)
    if (s.Step == step) return &s;
  return nullptr;
}

}  // namespace

// The information form exists from the start, so ModelLoaded can fill in the names while the form
// is still hidden.
TekSkinQA::TekSkinQA() : FInfoForm(std::make_unique<TEKSkinQCModelInfoForm>()) {}

// The document can outlive the skin, so whatever holds a callback into it is cleared: the
// alignment entry filled by BindTree and the after-load calls of the two file forms. An after-load
// call that belongs to another skin stays.
TekSkinQA::~TekSkinQA() {
  SaveControlDefaults();
  if (TAssyForm* doc = Document()) {
    TransformAlignmentForms(doc) = TTransformAlignmentForms();
    ForgetTransformAlignmentForms(doc);
    for (const char* text : {"Model file 1", "Model file 2"})
      if (auto* file = dynamic_cast<TSFileFeatureForm*>(Bound(text) ? Bound(text)->GetData() : nullptr))
        if (file->GetAfterLoadSkin() == this) file->SetAfterLoad(nullptr, {});
  }
}

TAssyForm* TekSkinQA::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

// May return null, as a tree need not hold the item, so every use has to test the result.
TFeatureTreeItem* TekSkinQA::Bound(const std::string& text) const { return SkinItemWithText(*this, text); }

TSkinButton* TekSkinQA::Button(const std::string& name) const { return SkinButtonNamed(*this, name); }

// A cancelled dialog leaves the names from before untouched.
bool TekSkinQA::AskTreeFile() {
  const std::string chosen = AskExistingTreeFile(GetHost());
  if (chosen.empty()) return false;
  FTreeName = FTreeToLoad = chosen;
  return true;
}

// An empty name leads to the dialog, while a name that is no existing tree is refused without
// asking.
bool TekSkinQA::ChooseTreeFile(const std::string& name) {
  PresetTreeOpenDialog(GetHost());
  if (name.empty()) return AskTreeFile();
  if (!IsExistingTreeFile(name)) return false;
  FTreeName = FTreeToLoad = name;
  return true;
}

// Expects the names from ChooseTreeFile and returns false only without a document. Auto rebuild is
// off before the tree loads, and the toolbars are created before their buttons are set.
bool TekSkinQA::Start() {
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (!doc) return false;
  doc->InitFeatureTree();
  SetTreePanelByUserLevel(host, *doc);
  if (host) host->SetDocumentCaption(*doc, FTreeName);
  GlobalMordanaProperty().AutoRebuild = false;
  doc->LoadTreeFile(NativePath(FTreeToLoad));
  if (TwyOpenGLWindowComponentA* view = doc->GetView()) ResetViewMatrices(*view);
  if (host) host->RedrawMainWindow();
  // The defaults file is named from the program folder.
  std::string defaults = TreeFileName;
  const std::string& folder = GlobalBaseProperty().ProgramFolder;
  // The test is true only when the path begins with the program folder. With "C:\Prog\" the path
  // "C:\Prog\Trees\a.qvm" becomes "Trees\a.qvm"; a path elsewhere is kept whole.
  if (!folder.empty() && defaults.rfind(folder, 0) == 0) defaults = defaults.substr(folder.size());
  LoadDefaults(defaults, "");
  if (TreeFileFlag && host) {
    // A tree from the New button hands its form values to the defaults.
    for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i) {
      auto* form = dynamic_cast<QWidget*>(doc->FeatureTree.GetItem(i)->GetData());
      // A feature that is no widget has no controls to read.
      if (!form) continue;
      TObject* feature = doc->FeatureTree.GetItem(i)->GetData();
      for (QWidget* control : form->findChildren<QWidget*>()) {
        const std::string name = control->objectName().toStdString();
        // Controls without a name or a value are passed over, so they do not put empty entries
        // into the defaults.
        if (!name.empty() && !host->Forms().ControlValue(feature, name).empty()) StoreControlDefault(feature, name);
      }
    }
  }
  FStepFlags.fill(false);
  FCurrentStep = 0;
  if (host) host->PlaceProgressWindowInCorner(10);
  CancelEditor();
  // Written again after the load and the cancelled editor, because the setting is shared by the
  // whole program.
  GlobalMordanaProperty().AutoRebuild = false;
  BindTree();
  CreateToolbars();
  UpdateButtons(1);
  // UpdateButtons does not reach the view toolbar, so its buttons are set here: there is no model
  // to view yet, while the information form can be opened at any time.
  for (const char* name : {"btnQViewModel1", "btnQViewModel2"})
    if (TSkinButton* b = Button(name)) b->SetEnabled(false);
  if (TSkinButton* info = Button("btnQViewFileInfo")) info->SetEnabled(true);
  FCurrentStep = 1;
  return true;
}

// Has to run after the tree is loaded, since it looks up the two transform items. A missing item
// leaves a null editor. The callbacks hold this skin, which is why the destructor replaces the
// entry.
void TekSkinQA::BindTree() {
  TAssyForm* doc = Document();
  if (!doc) return;
  // The transform form's QA panels reach the skin through these.
  TTransformAlignmentForms& forms = TransformAlignmentForms(doc);
  forms.QAManual =
      dynamic_cast<const IFeatureEditor*>(Bound("Transform 3") ? Bound("Transform 3")->GetData() : nullptr);
  forms.QAAutomatic = dynamic_cast<const IFeatureEditor*>(
      Bound("Register transform") ? Bound("Register transform")->GetData() : nullptr);
  forms.QAFastAlign = [this] { FastAlignBoth(); };
  forms.QAResetPreAlignment = [this] { ResetBothTransforms(); };
}

void TekSkinQA::CreateToolbars() {
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  if (host) {
    // The program's own toolbars are hidden, and the two display buttons are then switched on by
    // name.
    for (const char* bar : {"ToolbarQuorin1", "ToolbarQuorin2", "ToolbarQuorin3", "ToolbarQuorin4"})
      host->SetControlVisible(bar, false);
    host->SetControlVisible("WireFrameBtn", true);
    host->SetControlVisible("ShadedBtn", true);
  }
  HideMainMenusForSkin(host);
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TQAButton& b : kProcessButtons) {
    if (!b.Name) {
      process.AddSeparator(40);
      continue;
    }
    TSkinButton& button =
        AddSmallSkinButton(process, b.Name, b.Image, b.Hint, [this](TSkinButton& c) { ProcessButtonClick(c); });
    // These buttons are enabled once here, because UpdateButtons skips negative values.
    if (b.EnabledAfter < 0) button.SetEnabled(true);
  }
  process.ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  if (TSkinToolbar* view = GetViewToolbar()) {
    for (const TQAButton& b : kViewButtons) {
      TSkinButton& button =
          AddSmallSkinButton(*view, b.Name, b.Image, b.Hint, [this](TSkinButton& c) { ViewButtonClick(c); });
      // The numbers 9, 10 and 11 put each view button into a group of its own, so that the two
      // models and the information form can be switched independently.
      button.SetGroupIndex(b.Image);
    }
    view->ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  }
  if (host) {
    host->PlaceToolbar(process, Document(), "DockLeft");
    host->SetToolbarPosition(process.Name(), 0);
    if (GetViewToolbar()) host->PlaceToolbar(*GetViewToolbar(), Document(), "Floating");
  }
}

void TekSkinQA::DestroyToolbars() { Reset(); }

// Goes back to the state before the first step. The report buttons are disabled too, and as
// UpdateButtons passes over them, it takes CreateToolbars to enable them again.
void TekSkinQA::Reset() {
  for (const TQAButton& b : kProcessButtons)
    if (TSkinButton* button = b.Name ? Button(b.Name) : nullptr) button->SetEnabled(false);
  for (const char* name : {"btnQViewModel1", "btnQViewModel2"})
    if (TSkinButton* b = Button(name)) b->SetEnabled(false);
  FLastButton.clear();
  FStepFlags.fill(false);
  FCurrentStep = 0;
}

// With s = 4 the buttons with 0 to 3 are enabled, up to "btnQselection", and "btnQregister" with 4
// stays disabled. Going back therefore disables the later steps. The colours are reset as well, so
// the clicked button has to be coloured after this call.
void TekSkinQA::UpdateButtons(int32_t s) {
  for (const TQAButton& b : kProcessButtons) {
    if (!b.Name || b.EnabledAfter < 0) continue;
    if (TSkinButton* button = Button(b.Name)) {
      button->SetEnabled(s > b.EnabledAfter);
      button->SetColour(kSkinButtonFace);
    }
  }
}

// Used on the way forward, so that the next step works on what was entered. Editors of other types
// are left open and unchanged.
void TekSkinQA::AcceptEditor() {
  TAssyForm* doc = Document();
  IFeatureEditor* editor = doc ? doc->GetActiveFeatureForm() : nullptr;
  if (!editor) return;
  switch (doc->GetActiveFeatureFormType()) {
    case afP2DSlice:
    case afPGenerateReport:
    case afSFile:
    case afOTransform:
    case afODiffMap:
    case afOSelection:
      editor->AcceptForm();
      break;
    default:
      break;
  }
}

// Used on the way back and before saving the tree. It treats the editors in two ways: some are
// cancelled, while others are merely hidden.
void TekSkinQA::CancelEditor() {
  TAssyForm* doc = Document();
  IFeatureEditor* editor = doc ? doc->GetActiveFeatureForm() : nullptr;
  if (!editor) return;
  switch (doc->GetActiveFeatureFormType()) {
    case afPGenerateReport:
    case afSFile:
    case afOSelection:
      editor->CancelForm();
      break;
    case afP2DSlice:
    case afOTransform:
    case afODiffMap:
      // These keep what they built; going back only puts them away.
      if (auto* form = dynamic_cast<QWidget*>(editor)) form->hide();
      break;
    default:
      break;
  }
}

// Sets the caption and selects the item; the editor itself is opened at the end of GoToStep. An
// empty caption keeps the form's own.
void TekSkinQA::OpenStepEditor(const std::string& text, const std::string& caption) {
  TAssyForm* doc = Document();
  TFeatureTreeItem* item = Bound(text);
  if (!doc || !item) return;
  if (ISkinHost* host = GetHost(); host && !caption.empty())
    host->Forms().SetControlCaption(item->GetData(), "", caption);
  item->SetSelected(true);
}

// Does nothing without a document or the item, so callers need no test. It is needed because the
// skin keeps auto rebuild off.
void TekSkinQA::RebuildBound(const std::string& text) {
  TAssyForm* doc = Document();
  if (TFeatureTreeItem* item = Bound(text); doc && item) doc->RebuildItem(item);
}

// Keeps the view buttons in line with what is shown: each model's file item and its button get the
// same state. The view is redrawn once, after both are set.
void TekSkinQA::ShowModels(bool reference, bool compared) {
  const std::pair<const char*, const char*> models[] = {{"Model file 1", "btnQViewModel1"},
                                                        {"Model file 2", "btnQViewModel2"}};
  const bool shown[] = {reference, compared};
  for (int i = 0; i < 2; ++i) {
    if (TFeatureTreeItem* item = Bound(models[i].first)) item->SetExpanded(shown[i]);
    if (TSkinButton* button = Button(models[i].second)) button->SetDown(shown[i]);
  }
  if (TAssyForm* doc = Document()) doc->Redraw();
}

void TekSkinQA::ProcessButtonClick(TSkinButton& button) {
  const std::string name = button.Name();
  FLastButton = name;
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (!doc) return;
  if (name == "btnQSaveTree") {
    // The open editor is put away first, so entries that were not accepted are not taken over by
    // the save. The current step stays.
    CancelEditor();
    GlobalMordanaProperty().AutoRebuild = false;
    if (host) host->PresetFileDialog("SaveDialogModel", {"", "", "", FTreeFolder});
    SaveTreeThroughDialog(host, *doc, "", "Quorin file (*.qvm)|*.qvm", FTreeFolder);
    return;
  }
  if (name == "btnQopen" || name == "btnQopenreference") {
    const bool reference = name == "btnQopen";
    // The first opening of the second model, at step 2, accepts the form of the original. Opening
    // the original, or the second model again from step 3 on, starts over and drops the open
    // entries.
    if (reference || FCurrentStep >= 3)
      CancelEditor();
    else
      AcceptEditor();
    doc->DeselectAll();
    GlobalMordanaProperty().AutoRebuild = false;
    UpdateButtons(reference ? 2 : 3);
    if (TSkinButton* b = Button("btnQViewModel1")) b->SetEnabled(true);
    // Opening the original disables the second view button until the compared model is asked for
    // again.
    if (TSkinButton* b = Button("btnQViewModel2")) b->SetEnabled(!reference);
    TFeatureTreeItem* item = Bound(reference ? "Model file 1" : "Model file 2");
    if (auto* file = dynamic_cast<TSFileFeatureForm*>(item ? item->GetData() : nullptr)) {
      item->SetSelected(true);
      // Set before the editor is opened, so that it is in place when the model loads. It is tied
      // to this skin, which lets the destructor recognise its own call.
      file->SetAfterLoad(this, [this, reference] { reference ? ReferenceLoaded() : ComparedLoaded(); });
      if (host) {
        host->Forms().SetControlCaption(file, "", reference ? "Open original model" : "Open model");
        host->PresetFileDialog("OpenDialogModel", {"*.stl", "", "STL binary file (*.stl)|*.stl", ""});
      }
      doc->EditItem(item);
    }
    if (reference) {
      // "C:\jobs\7_ModellingTree.qvm" gives the folder "C:\jobs\" with its separator and the base
      // name "C:\jobs\7". Without a separator the folder is empty; without the ending the whole
      // name is the base name.
      FTreePath = FTreeName;
      const size_t cut = FTreeName.find_last_of("\\/:");
      FTreeFolder = cut == std::string::npos ? std::string() : FTreeName.substr(0, cut + 1);
      const size_t at = FTreeName.find("_ModellingTree.qvm");
      FBaseName = at == std::string::npos ? FTreeName : FTreeName.substr(0, at);
    }
    FCurrentStep = reference ? 2 : 3;
    button.SetColour(kSkinButtonWhite);
    return;
  }
  if (const TQAStep* step = StepOf(name)) {
    // Only a real step forward accepts the open editor. From step 6, a click on step 5 or on step
    // 6 itself cancels it.
    if (FCurrentStep < step->Step)
      AcceptEditor();
    else
      CancelEditor();
    doc->DeselectAll();
    UpdateButtons(step->Step);
    TObject* feature = Bound(step->Item) ? Bound(step->Item)->GetData() : nullptr;
    if (auto* registration = dynamic_cast<TOTransformFeatureForm*>(feature); registration && step->Step == 6)
      registration->ShowProgressChart = false;
    // The step's picture on the editor's QA panel, where the form has one.
    if (step->Step == 7 || step->Step == 8)
      if (ISkinHost* h = GetHost())
        h->Forms().SetControlPicture(
            feature, "ImageEKSkinVerify",
            step->Step == 7 ? "images\\EKSkinVerify\\Slice.bmp" : "images\\EKSkinVerify\\DiffMap.bmp", 0);
    if (auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(feature)) {
      // The report asks for the figures through these calls, so it gets the map's values at that
      // moment and not those at the time of the click.
      report->Report().DifferenceCallback = [this](float& m, float& a, float& b) { DifferenceStatsAll(m, a, b); };
      report->Report().DifferenceSelectedCallback = [this](float& m, float& a, float& b) {
        DifferenceStatsSelected(m, a, b);
      };
    }
    // The caption is set before GoToStep opens the editor, and the button is coloured last because
    // UpdateButtons has reset it.
    OpenStepEditor(step->Item, step->Caption);
    GoToStep(step->Step);
    button.SetColour(kSkinButtonWhite);
    return;
  }
  // The report buttons add to the report at any step and leave the step.
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(
      Bound("Generate report 1") ? Bound("Generate report 1")->GetData() : nullptr);
  // Without a report item in the tree the remaining buttons have no effect.
  if (!report) return;
  // The numbers are positions in the form's list of item types. An unknown button keeps -1 and
  // ends below.
  int32_t type = -1;
  if (name == "btnReport3DCapture") type = 0;
  if (name == "btnReport2DCapture") type = 1;
  if (name == "btnReportText") type = 2;
  if (name == "btnReportDiffInfo") type = 3;
  if (type < 0) return;
  report->ComboBoxReportItemType->setCurrentIndex(type);
  // Qt signals an index only when it changes, so the handler is called directly; adding two items
  // of the same type in a row works the same way each time.
  report->ComboBoxReportItemTypeChange();
  report->BtnAddReportItemClick();
  if (type == 2) report->BtnEditTextClick();
  report->chboxSorvikSkinSkip->setChecked(false);
  // In Qt setChecked does not send the clicked signal, so the handler has to be called by hand.
  report->chboxSorvikSkinSkipClick();
}

// From step 3 to step 6, steps 4 and 5 are built in turn and step 6 is opened for editing without
// being rebuilt here. One step forward or any step back builds nothing in between.
void TekSkinQA::GoToStep(int32_t t) {
  ISkinHost* host = GetHost();
  if (FCurrentStep < t - 1) {
    if (host) host->ShowProgressWindow("Building...", "", t - FCurrentStep - 2);
    while (FCurrentStep < t - 1) {
      // Counted up before the step runs, so the loop ends at t - 1 also when a number has no step
      // of its own.
      ++FCurrentStep;
      RunStep(FCurrentStep);
      if (host) host->StepProgressWindow();
    }
    if (host) host->HideProgressWindow();
  }
  FCurrentStep = t;
  const TQAStep* step = StepNumbered(t);
  if (!step) return;
  ShowModels(step->ShowsReference, true);
  // "Selection 2" is brought up to date before the slice editor opens, as RunStep does when the
  // slice is passed over.
  if (t == 7) RebuildBound("Selection 2");
  if (TAssyForm* doc = Document(); doc && Bound(step->Item)) doc->EditItem(Bound(step->Item));
}

// Builds one passed-over step without opening its editor. The models are shown as the step wants
// them, so the view follows the progress.
void TekSkinQA::RunStep(int32_t k) {
  ISkinHost* host = GetHost();
  const TQAStep* step = StepNumbered(k);
  if (!step) return;
  ShowModels(step->ShowsReference, true);
  auto info = [host](const char* text) {
    if (!host) return;
    // Repainted before the rebuild begins, so that the window names the step being built.
    host->SetProgressInfo(text);
    host->RepaintNow();
  };
  if (k == 7) {
    info("Preparing data");
    RebuildBound("Selection 2");
  }
  info(step->Caption);
  RebuildBound(step->Item);
}

// Runs after a file form has loaded its model, for the original with true and for the compared
// model with false. Each part is skipped on its own when its item is missing.
void TekSkinQA::ModelLoaded(bool reference) {
  TAssyForm* doc = Document();
  if (!doc) return;
  TFeatureTreeItem* fileItem = Bound(reference ? "Model file 1" : "Model file 2");
  auto* file = dynamic_cast<TSFileFeatureForm*>(fileItem ? fileItem->GetData() : nullptr);
  if (file) {
    reference ? FInfoForm->SetReferenceModelName(file->GetFileName())
              : FInfoForm->SetInputModelName(file->GetFileName());
  }
  GlobalMordanaProperty().AutoRebuild = false;
  if (TSysModel* model = doc->GetItemModel(Bound(reference ? "Model 1" : "Model 2"))) {
    const TColor colour = reference ? kReferenceColour : kComparedColour;
    model->Color = colour;
    // The colour is set on the model and on each facet, and KeepOwnColor marks it as the model's
    // own. The two render fields are set afterwards because the looks have changed.
    for (TSysFacet* f : model->Facets) f->SetColor(colour);
    model->KeepOwnColor = true;
    model->DisplayFlags = static_cast<uint8_t>(model->DisplayFlags | kDisplayCulling);
    model->RenderInvalid = 1;
    model->RenderRefresh = 1;
  }
  ShowModels(reference, !reference);
  // The call serves one load only; ProcessButtonClick sets it again for each opening.
  if (file) file->SetAfterLoad(nullptr, {});
  doc->DeselectAll();
  // The numbers cross here: the original is file 1 and model 1 but has "Transform 2", and the
  // compared model has "Transform 1". Confirming the form applies the transform to the new model.
  if (TFeatureTreeItem* transform = Bound(reference ? "Transform 2" : "Transform 1")) {
    transform->SetSelected(true);
    if (auto* form = dynamic_cast<TOTransformFeatureForm*>(transform->GetData())) form->BtnOKClick();
  }
}

void TekSkinQA::ReferenceLoaded() { ModelLoaded(true); }

void TekSkinQA::ComparedLoaded() { ModelLoaded(false); }

// Reached from the transform form's panel through the entry that BindTree fills. Both models are
// handled alike, and a missing transform is passed over.
void TekSkinQA::FastAlignBoth() {
  for (const char* text : {"Transform 2", "Transform 1"})
    if (auto* form = dynamic_cast<TOTransformFeatureForm*>(Bound(text) ? Bound(text)->GetData() : nullptr)) {
      form->SelectTransformType(5);
      form->BtnOKClick();
    }
}

void TekSkinQA::ResetBothTransforms() {
  for (const char* text : {"Transform 2", "Transform 1"})
    if (auto* form = dynamic_cast<TOTransformFeatureForm*>(Bound(text) ? Bound(text)->GetData() : nullptr)) {
      form->SelectTransformType(0);
      // The type is chosen first, then the matrix is set to identity and confirmed, so both models
      // lose their earlier alignment.
      form->SetCurrentMatrix(IdentityMatrix4x4f);
      form->BtnOKClick();
    }
}

// All three results are zeroed first, so a tree without a difference map reports 0 and not
// leftover values.
void TekSkinQA::DifferenceStatsAll(float& maximum, float& mean, float& absMean) const {
  maximum = mean = absMean = 0;
  auto* map =
      dynamic_cast<TODiffMapFeatureForm*>(Bound("Difference map 1") ? Bound("Difference map 1")->GetData() : nullptr);
  if (!map) return;
  maximum = map->DifferenceMap().MaxAbsDistance;
  mean = map->DifferenceMap().MeanDistance;
  absMean = map->DifferenceMap().MeanAbsDistance;
}

// Reads the figures of the selected part of the same map, also with 0 when there is no map.
void TekSkinQA::DifferenceStatsSelected(float& maximum, float& mean, float& absMean) const {
  maximum = mean = absMean = 0;
  auto* map =
      dynamic_cast<TODiffMapFeatureForm*>(Bound("Difference map 1") ? Bound("Difference map 1")->GetData() : nullptr);
  if (!map) return;
  maximum = map->DifferenceMap().SelectedMaxAbsDistance;
  mean = map->DifferenceMap().SelectedMeanDistance;
  absMean = map->DifferenceMap().SelectedMeanAbsDistance;
}

// Takes the button's own state as the wish: down shows, up hides. The choice for a model lasts
// until the next step calls ShowModels, which sets both models anew.
void TekSkinQA::ViewButtonClick(TSkinButton& button) {
  const std::string& name = button.Name();
  if (name == "btnQViewModel1" || name == "btnQViewModel2") {
    if (TFeatureTreeItem* item = Bound(name == "btnQViewModel1" ? "Model file 1" : "Model file 2"))
      item->SetExpanded(button.GetDown());
    if (TAssyForm* doc = Document()) doc->Redraw();
  } else if (name == "btnQViewFileInfo") {
    FInfoForm->setVisible(button.GetDown());
  }
}
