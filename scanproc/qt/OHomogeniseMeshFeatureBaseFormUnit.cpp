/*
 * Lays out the homogenise-mesh editor, moves settings between its controls and the feature, and
 * previews the result in the feature's output mesh. A changed control goes through one handler,
 * which either applies at once or copies the input back over the output. Reset and Step run an
 * optimiser directly on that same output mesh, so a preview reset discards its steps. A loading
 * flag keeps the handler quiet while code, not the user, fills the controls. The figures before
 * and after come from one routine that measures whichever model it is given.
 */
#include "scanproc/qt/OHomogeniseMeshFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "meshops/wyOptimiseMeshComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/StringList.h"
#include "scanproc/features/OHomogeniseMeshFeatureUnit.h"
#include "view/drawing/wyOptimiseMeshComponentADraw.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Besides returning the page it points the caller's grid at the new page's layout. The constructor
// reuses one grid variable, so rows must be added to a page before the next one is made.
QWidget* NewPage(QTabWidget* tabs, const char* name, const char* caption, QGridLayout*& grid) {
  auto* page = new QWidget(tabs);
  page->setObjectName(QString::fromLatin1(name));
  grid = new QGridLayout(page);
  tabs->addTab(page, QString::fromLatin1(caption));
  return page;
}

// Names the helper labels after the edit: "EditSplitMaxEdgeLength" gets
// "LabelEditSplitMaxEdgeLength" for its caption and "EditSplitMaxEdgeLengthUnit" for its unit. A
// null unit leaves the unit label out, as for the smooth factor.
TPBNumEdit* AddEdit(QWidget* page, QGridLayout* grid, const char* name, const char* caption, const char* unit,
                    double max, int decimals) {
  auto* edit = NewRangeEdit<TPBNumEdit>(page, name, 0, max, 0, decimals, 0);
  const std::string unitName = std::string(name) + "Unit";
  AddRow(grid, (std::string("Label") + name).c_str(), caption, edit,
         unit ? NewLabel(page, unitName.c_str(), unit) : nullptr);
  return edit;
}

void SetText(QLabel* label, const std::string& text) { label->setText(QString::fromStdString(text)); }

}  // namespace

TOHomogeniseMeshFeatureBaseForm::TOHomogeniseMeshFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Homogenise mesh"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupAnalyse = NewGroup(ClientPanel, "GroupAnalyse", " Analyse ", nullptr);
  auto* analyse = new QGridLayout(GroupAnalyse);
  // Sets the two label members through the references. For "Area" it makes LabelArea,
  // LabelAreaBefore and LabelAreaAfter. The value labels start empty, and the minimum width keeps
  // their columns from collapsing until AddBlocks fills them.
  const auto addRow = [&](int row, const char* name, const char* caption, QLabel*& before, QLabel*& after) {
    analyse->addWidget(NewLabel(GroupAnalyse, (std::string("Label") + name).c_str(), caption), row, 0);
    before = NewLabel(GroupAnalyse, (std::string("Label") + name + "Before").c_str(), "");
    after = NewLabel(GroupAnalyse, (std::string("Label") + name + "After").c_str(), "");
    before->setMinimumWidth(120);
    after->setMinimumWidth(120);
    analyse->addWidget(before, row, 1);
    analyse->addWidget(after, row, 2);
  };
  addRow(0, "Area", "Area homogenity (min, max, stddev)", LabelAreaBefore, LabelAreaAfter);
  addRow(1, "Edge", "Edge-length homogenity (min, max, stddev)", LabelEdgeBefore, LabelEdgeAfter);
  addRow(2, "Angle", "Angles (min, max, stddev from 60)", LabelAngleBefore, LabelAngleAfter);
  client->addWidget(GroupAnalyse);
  client->addWidget(NewLabel(ClientPanel, "LabelOtherData", "Other data"));
  MemoOtherData = new QPlainTextEdit(ClientPanel);
  MemoOtherData->setObjectName(QStringLiteral("MemoOtherData"));
  MemoOtherData->setReadOnly(true);
  MemoOtherData->setMinimumHeight(140);
  client->addWidget(MemoOtherData, 1);
  auto* method = new QHBoxLayout;
  method->addWidget(NewLabel(ClientPanel, "LabelMethod", "Homogenisation method"));
  // The order of these entries is a contract: the index is cast straight to THomogeniseType and is
  // also used as the tab index. A method added in the middle must be added at the same place in
  // the enumeration and among the pages below.
  ComboBoxMethod = NewComboBox(ClientPanel, "ComboBoxMethod",
                               {"Split and contract", "Swap", "Smooth", "Re-triangulate", "OptimiseA"}, 0);
  method->addWidget(ComboBoxMethod, 1);
  client->addLayout(method);

  PageControl = new QTabWidget(ClientPanel);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // Holds the layout of the page made last; each NewPage call moves it on.
  QGridLayout* grid = nullptr;
  QWidget* split = NewPage(PageControl, "TabSplit", "Split and contract", grid);
  EditSplitMaxEdgeLength = AddEdit(split, grid, "EditSplitMaxEdgeLength", "Max edge length", "mm", 1000, 3);
  EditSplitMinEdgeLength = AddEdit(split, grid, "EditSplitMinEdgeLength", "Min edge length", "mm", 1000, 3);
  EditSplitMaxNormalChange = AddEdit(split, grid, "EditSplitMaxNormalChange", "Max normal change", "degree", 180, 2);
  EditSplitMaxGeometryChange = AddEdit(split, grid, "EditSplitMaxGeometryChange", "Max geometry change", "mm", 1000, 3);
  QWidget* swap = NewPage(PageControl, "TabSwap", "Swap edges", grid);
  EditSwapMaxNormalChange = AddEdit(swap, grid, "EditSwapMaxNormalChange", "Max normal change", "degree", 180, 2);
  QWidget* smooth = NewPage(PageControl, "TabSmooth", "Smooth vertex coordinates", grid);
  EditSmoothMaxNormalChange = AddEdit(smooth, grid, "EditSmoothMaxNormalChange", "Max normal change", "degree", 180, 2);
  EditSmoothIterations = NewSpinEdit(smooth, "EditSmoothIterations", 0, 1000, 3);
  AddRow(grid, "LabelSmoothIterations", "Iterations", EditSmoothIterations);
  EditSmoothFactor = AddEdit(smooth, grid, "EditSmoothFactor", "Smooth factor", nullptr, 1, 3);
  QWidget* retriangulate = NewPage(PageControl, "TabReTriangulate", "Re-triangulate", grid);
  EditReTriangulatePointDistance =
      AddEdit(retriangulate, grid, "EditReTriangulatePointDistance", "Point distance", "mm", 100, 3);
  QWidget* optimise = NewPage(PageControl, "TabOptimiseA", "Optimise A", grid);
  GroupDebug = NewGroup(optimise, "GroupDebug", "Debug", nullptr);
  auto* debug = new QGridLayout(GroupDebug);
  ChBoxShowGraphics = NewCheckBox(GroupDebug, "ChBoxShowGraphics", "Show graphics", true);
  debug->addWidget(ChBoxShowGraphics, 0, 0, 1, 2);
  // The step count and the graphics switch get no change handler. They are read when a step is
  // made or the view is drawn, and are not stored in the feature.
  EditStepCount = NewSpinEdit(GroupDebug, "EditStepCount", 1, 1000000, 1);
  AddRow(debug, "LabelStepCount", "Step count", EditStepCount);
  auto* buttons = new QHBoxLayout;
  BtnReset = NewButton(GroupDebug, "BtnReset", "Reset", nullptr);
  BtnStep = NewButton(GroupDebug, "BtnStep", "Step", nullptr);
  BtnStat = NewButton(GroupDebug, "BtnStat", "Stat", nullptr);
  for (QPushButton* b : {BtnReset, BtnStep, BtnStat}) buttons->addWidget(b);
  debug->addLayout(buttons, debug->rowCount(), 0, 1, 2);
  grid->addWidget(GroupDebug, 0, 0);
  // The stretch goes to the row just past the last used one, so spare height collects at the
  // bottom and the rows stay together at the top. At this point grid is still the layout of the
  // optimise page, the last one made.
  for (QGridLayout* page :
       {qobject_cast<QGridLayout*>(split->layout()), qobject_cast<QGridLayout*>(swap->layout()),
        qobject_cast<QGridLayout*>(smooth->layout()), qobject_cast<QGridLayout*>(retriangulate->layout()), grid})
    page->setRowStretch(page->rowCount(), 1);
  client->addWidget(PageControl);
  FitGroups({GroupAnalyse}, [] {});
  // Room for the row captions and both figure labels.
  setMinimumWidth(640);
  resize(640, 640);

  // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling the
  // form from the feature does not run this. The tab is turned first, then the change is handled
  // as one of method.
  connect(ComboBoxMethod, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    PageControl->setCurrentIndex(index);
    SettingChanged(/*method=*/true);
  });
  // All the numeric settings share one handler, whichever tab they are on. A new edit has to be
  // added here as well as in GetSettingsFromFeature and CopySettingsToFeature, or its changes go
  // unnoticed.
  for (TPBNumEdit* edit :
       {EditSplitMaxEdgeLength, EditSplitMinEdgeLength, EditSplitMaxNormalChange, EditSplitMaxGeometryChange,
        EditSwapMaxNormalChange, EditSmoothMaxNormalChange, EditSmoothFactor, EditReTriangulatePointDistance})
    edit->OnChangeValue = [this](TObject*) { SettingChanged(/*method=*/false); };
  EditSmoothIterations->OnChangeValue = [this](TObject*) { SettingChanged(/*method=*/false); };
  connect(BtnReset, &QPushButton::clicked, this, [this] { BtnResetClick(); });
  connect(BtnStep, &QPushButton::clicked, this, [this] { BtnStepClick(); });
  connect(BtnStat, &QPushButton::clicked, this, [this] { BtnStatClick(); });
}

TOHomogeniseMeshFeatureBaseForm::~TOHomogeniseMeshFeatureBaseForm() = default;

// Gives null when no feature is set or it is of another type, so each caller tests the result.
TOHomogeniseMeshFeature* TOHomogeniseMeshFeatureBaseForm::Feature() const {
  return dynamic_cast<TOHomogeniseMeshFeature*>(GetFeature());
}

void TOHomogeniseMeshFeatureBaseForm::GetSettingsFromFeature() {
  SetApplyEnabled(true);
  TOHomogeniseMeshFeature* f = Feature();
  if (!f) return;
  // Without the flag the first SetValue could start an apply while the remaining controls still
  // hold old values.
  FLoadingSettings = true;
  ComboBoxMethod->setCurrentIndex(f->HomogeniseType);
  PageControl->setCurrentIndex(f->HomogeniseType);
  EditSplitMaxEdgeLength->SetValue(f->SplitMaxEdgeLength);
  EditSplitMinEdgeLength->SetValue(f->SplitMinEdgeLength);
  EditSplitMaxNormalChange->SetValue(f->SplitMaxNormalChange);
  EditSplitMaxGeometryChange->SetValue(f->SplitMaxGeometryChange);
  EditSwapMaxNormalChange->SetValue(f->SwapMaxNormalChange);
  EditSmoothMaxNormalChange->SetValue(f->SmoothMaxNormalChange);
  EditSmoothIterations->SetValue(f->SmoothIterations);
  EditSmoothFactor->SetValue(f->SmoothFactor);
  EditReTriangulatePointDistance->SetValue(f->ReTriangulatePointDistance);
  FLoadingSettings = false;
}

void TOHomogeniseMeshFeatureBaseForm::CopySettingsToFeature() {
  TOHomogeniseMeshFeature* f = Feature();
  // While the controls are being filled they hold a mix of old and new values, which must not
  // reach the feature.
  if (!f || FLoadingSettings) return;
  // A combo box with nothing chosen has index -1, which is no method; the feature then keeps the
  // one it has.
  if (ComboBoxMethod->currentIndex() >= 0)
    f->HomogeniseType = static_cast<THomogeniseType>(ComboBoxMethod->currentIndex());
  f->SplitMaxEdgeLength = static_cast<float>(EditSplitMaxEdgeLength->GetValue());
  f->SplitMinEdgeLength = static_cast<float>(EditSplitMinEdgeLength->GetValue());
  f->SplitMaxNormalChange = static_cast<float>(EditSplitMaxNormalChange->GetValue());
  f->SplitMaxGeometryChange = static_cast<float>(EditSplitMaxGeometryChange->GetValue());
  f->SwapMaxNormalChange = static_cast<float>(EditSwapMaxNormalChange->GetValue());
  f->SmoothMaxNormalChange = static_cast<float>(EditSmoothMaxNormalChange->GetValue());
  f->SmoothIterations = EditSmoothIterations->GetValue();
  f->SmoothFactor = static_cast<float>(EditSmoothFactor->GetValue());
  f->ReTriangulatePointDistance = static_cast<float>(EditReTriangulatePointDistance->GetValue());
}

// Measures the model three times, once per kind of evenness. Each pass yields a short text for its
// row label and longer lines for the memo. The labels are overwritten but the memo only grows, so
// the figures of successive applies can be compared one below the other. A null model changes
// nothing.
void TOHomogeniseMeshFeatureBaseForm::AddBlocks(TSysModel* model, bool after, int32_t decimals) {
  if (!model) return;
  const struct {
    THomogeneity Measure;
    QLabel* Before;
    QLabel* After;
  } rows[] = {{THomogeneity::Area, LabelAreaBefore, LabelAreaAfter},
              {THomogeneity::EdgeLength, LabelEdgeBefore, LabelEdgeAfter},
              {THomogeneity::Angle, LabelAngleBefore, LabelAngleAfter}};
  // Collects the lines of all three measures, which are then added to the memo in one go.
  TStringList memo;
  for (const auto& row : rows) {
    std::string label;
    AddHomogeneityBlock(*model, row.Measure, after, decimals, memo, label);
    SetText(after ? row.After : row.Before, label);
  }
  for (int32_t i = 0; i < memo.Count(); ++i) MemoOtherData->appendPlainText(QString::fromStdString(memo[i]));
}

void TOHomogeniseMeshFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  // The memo is emptied only here, so one showing of the form starts with the input's figures and
  // gathers the later ones under them.
  MemoOtherData->clear();
  if (TOHomogeniseMeshFeature* f = Feature()) AddBlocks(f->GetInputModel(), /*after=*/false, 4);
}

void TOHomogeniseMeshFeatureBaseForm::BtnApplyClick() {
  // The inherited apply has to come first: the figures below are taken from the output it leaves
  // behind.
  TOFeatureBaseForm::BtnApplyClick();
  SetApplyEnabled(false);
  if (TOHomogeniseMeshFeature* f = Feature()) AddBlocks(f->OutputMesh(), /*after=*/true, 4);
}

// Measures the output as it stands, without applying, so it can show the effect of single
// optimiser steps.
void TOHomogeniseMeshFeatureBaseForm::BtnStatClick() {
  if (TOHomogeniseMeshFeature* f = Feature()) AddBlocks(f->OutputMesh(), /*after=*/true, 6);
}

// Puts the input's mesh back into the output, which undoes an applied result as well as optimiser
// steps. The view is redrawn even when there was nothing to copy.
void TOHomogeniseMeshFeatureBaseForm::ResetPreview() {
  TOHomogeniseMeshFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  // The feature may hand out the same model as input and output; the copy is made only when they
  // are two different objects.
  if (output && f->GetInputModel() && output != f->GetInputModel()) {
    output->Assign(*f->GetInputModel());
    output->RenderInvalid = 1;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Decides between applying and going back to the input. A change of method never applies by
// itself, however small the mesh.
void TOHomogeniseMeshFeatureBaseForm::SettingChanged(bool method) {
  if (FLoadingSettings) return;
  SetApplyEnabled(true);
  TOHomogeniseMeshFeature* f = Feature();
  const TSysModel* input = f ? f->GetInputModel() : nullptr;
  // An input of 999 facets applies at once, one of 1000 only resets the preview. Without a feature
  // or an input the count is unknown, and the preview is reset too.
  if (!method && input && input->Facets.Count < kApplyAtOnceFacets)
    BtnApplyClick();
  else
    ResetPreview();
}

void TOHomogeniseMeshFeatureBaseForm::BtnResetClick() {
  TOHomogeniseMeshFeature* f = Feature();
  // The old optimiser goes before the output is overwritten. If there is no output, the new one
  // stays without a model, which is why stepping and drawing test OModel as well as the pointer.
  FOptimiser = std::make_unique<TwyOptimiseMeshComponentA>();
  ResetPreview();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output) return;
  // The optimiser works in place on the feature's output and does not get a copy, so the preview
  // had to be reset before this.
  FOptimiser->OModel = output;
  FOptimiser->Method = omm_OptimiseA;
  // This limit is fixed here; the normal-change edits on the other tabs do not affect stepping.
  FOptimiser->MaxNormalChange = 1.0f;
  FOptimiser->Prepare();
  FOptimiser->Restart();
  // The preview shows in the model node after the feature.
  if (TFeatureTreeItem* item = f->GetTreeItem()) {
    // A neighbour that is missing, or that offers no feature interface, is simply passed over.
    if (IFeatureInterface* before = item->GetPrev() ? GetFeatureInterface(item->GetPrev()->GetData()) : nullptr)
      before->SetVisible(false);
    if (IFeatureInterface* after = item->GetNext() ? GetFeatureInterface(item->GetNext()->GetData()) : nullptr)
      after->SetVisible(true);
  }
}

void TOHomogeniseMeshFeatureBaseForm::BtnStepClick() {
  TOHomogeniseMeshFeature* f = Feature();
  // Does nothing until Reset has given the optimiser a model.
  if (!f || !FOptimiser || !FOptimiser->OModel) return;
  FOptimiser->Step(EditStepCount->GetValue());
  // The feature and the combo box are both switched to the optimiser's method, so that a later
  // Apply runs the method just stepped through.
  f->HomogeniseType = ht_OptimiseA;
  // With the flag set SettingChanged returns at once; a run of it here would copy the input over
  // the steps just made.
  FLoadingSettings = true;
  ComboBoxMethod->setCurrentIndex(ht_OptimiseA);
  FLoadingSettings = false;
  SetApplyEnabled(true);
  // The steps change the mesh, so its normals are computed again and its stored rendering is
  // marked stale before the redraw.
  FOptimiser->OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  FOptimiser->OModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Draws the optimiser's state in the pass with mode 0 alone, and only after Reset has given it a
// model.
void TOHomogeniseMeshFeatureBaseForm::OpenGLDraw(int32_t mode) {
  if (mode == 0 && FOptimiser && FOptimiser->OModel && ChBoxShowGraphics->isChecked()) DrawState(*FOptimiser);
}

void RegisterHomogeniseMeshEditor() {
  // The editor is looked up by this name, and the factory makes a new form owned by the document
  // it is asked for.
  RegisterFeatureEditorClass("TOHomogeniseMeshFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOHomogeniseMeshFeatureBaseForm>(document);
                             });
}

namespace {
// Set during static initialisation, so the editor is registered without an explicit call.
const bool kOHomogeniseMeshFeatureBaseFormRegistered = (RegisterHomogeniseMeshEditor(), true);
}  // namespace
