/*
 * Steps a user through the builds of a custom shape sequence, showing the mesh after each one and
 * taking the mouse picks and texts that a step needs. Restart rebuilds the feature, copies its
 * input into FWorkingModel and points the feature's component at that copy; RefreshStep runs one
 * build, and Continue copies the output back as input for the next. FSequence and FStep hold the
 * position in the run, and a null FSequence means that no run is in progress. A pick is stored in
 * a selection slot of the component, named by FSelectionVar, and the same step is then run again.
 * Sequences and shapes come from the component's materials file, so the lookups return null
 * without a feature or materials.
 */
#include "hearing/placement/qt/OBoolShapesFeatureBaseFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr const char* kRestart = "Restart";
constexpr const char* kContinue = "Continue";
// System colour value of the pick marker: blue.
constexpr TColor kMarkColour = 0xFF0000;

// Sets a flag for the length of a scope and puts back the earlier value, not simply false, so
// nested guards on the same flag work and early returns still restore it. The flag must outlive
// the guard, which keeps a reference.
struct TFlagGuard {
  explicit TFlagGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TFlagGuard() { Flag = Saved; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;
  bool& Flag;
  bool Saved;
};

// Yields the text geometry of a shape placed on the shell, or null for a null shape or another
// kind of data. The casts also accept a null ShapeData or GeometryData, so callers need to test
// only the result.
TgtTextData* TextGeometry(TShapeItem* shape) {
  auto* onShell = shape ? dynamic_cast<TstGeometryOnShellData*>(shape->ShapeData.get()) : nullptr;
  return onShell ? dynamic_cast<TgtTextData*>(onShell->GeometryData.get()) : nullptr;
}

TstIDTagData* IDTag(TShapeItem* shape) { return shape ? dynamic_cast<TstIDTagData*>(shape->ShapeData.get()) : nullptr; }

// Where the ray first meets Model's surface; false when it misses.
bool HitPoint(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  TSysFacet* facet = model.Facets.PickFacet(origin, direction, 0, true);
  if (facet == nullptr) return false;
  const TVector3f n = facet->Normal;
  const float along = VectorDot3f(direction, n);
  // A ray almost parallel to the facet would make the division below blow up, so it counts as a
  // miss.
  if (std::fabs(along) < 1e-12f) return false;
  // Intersects the ray with the plane of the facet. With the origin at z = 10, direction (0, 0,
  // -1), a facet vertex at z = 4 and normal (0, 0, 1), along is -1 and the dot product is -6, so t
  // is 6 and the hit lies at z = 4.
  const float t = VectorDot3f(VectorSub3f(facet->Vertex[0]->Position(), origin), n) / along;
  hit = VectorAdd3f(origin, VectorScale3f(direction, t));
  return true;
}

}  // namespace

// Builds the controls in code; their Qt parents own them. FWorkingModel is created once here and
// only refilled later, so the pointer that Restart hands to the component stays the same from run
// to run.
TOBoolShapesFeatureBaseForm::TOBoolShapesFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), FWorkingModel(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("Custom bool shapes"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(ClientPanel);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  auto* page = new QWidget(PageControl);
  page->setObjectName(QStringLiteral("TabSheetShapes"));
  PageControl->addTab(page, QStringLiteral("Shapes"));
  client->addWidget(PageControl);

  auto* grid = new QGridLayout(page);
  grid->addWidget(NewLabel(page, "LabelSequences", "Sequences"), 0, 0);
  ComboBoxSeqSelection = new QComboBox(page);
  ComboBoxSeqSelection->setObjectName(QStringLiteral("ComboBoxSeqSelection"));
  grid->addWidget(ComboBoxSeqSelection, 1, 0, 1, 2);
  grid->addWidget(NewLabel(page, "LabelShapes", "Shapes"), 2, 0);
  ListBoxBoolShapes = new QListWidget(page);
  ListBoxBoolShapes->setObjectName(QStringLiteral("ListBoxBoolShapes"));
  ListBoxBoolShapes->setMinimumHeight(90);
  grid->addWidget(ListBoxBoolShapes, 3, 0, 1, 2);
  BtnContinue = NewButton(page, "BtnContinue", kRestart, nullptr);
  BtnClearMark = NewButton(page, "BtnClearMark", "Clear mark", nullptr);
  grid->addWidget(BtnContinue, 4, 0);
  grid->addWidget(BtnClearMark, 4, 1);
  grid->addWidget(NewLabel(page, "LabelStatus", "Status"), 5, 0);
  MemoStatus = new QPlainTextEdit(page);
  MemoStatus->setObjectName(QStringLiteral("MemoStatus"));
  MemoStatus->setReadOnly(true);
  MemoStatus->setMaximumHeight(70);
  grid->addWidget(MemoStatus, 6, 0, 1, 2);
  LabelUserInput = NewLabel(page, "LabelUserInput", "User input");
  grid->addWidget(LabelUserInput, 7, 0);
  EditUserInput = new QLineEdit(page);
  EditUserInput->setObjectName(QStringLiteral("EditUserInput"));
  grid->addWidget(EditUserInput, 8, 0, 1, 2);
  BtnOK2 = NewButton(page, "BtnOK2", "OK", nullptr);
  grid->addWidget(BtnOK2, 9, 1);
  LabelUserInput->hide();
  EditUserInput->hide();

  // The signal activated fires for a user's choice only, so filling the list and setting its index
  // in FormShow does not start a run.
  connect(ComboBoxSeqSelection, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxSeqSelectionChange(); });
  connect(BtnContinue, &QPushButton::clicked, this, [this] { BtnContinueClick(); });
  connect(EditUserInput, &QLineEdit::textEdited, this, [this] { EditUserInputChange(); });
  connect(BtnOK2, &QPushButton::clicked, this, [this] { BtnOK2Click(); });
  connect(BtnClearMark, &QPushButton::clicked, this, [this] { BtnClearMarkClick(); });
  UpdateLanguage();
}

TOBoolShapesFeatureBaseForm::~TOBoolShapesFeatureBaseForm() = default;

TOBoolShapesFeature* TOBoolShapesFeatureBaseForm::Feature() const {
  return dynamic_cast<TOBoolShapesFeature*>(GetFeature());
}

void TOBoolShapesFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Looks the sequence up by the ID kept as the entry's data, since the visible text is just its
// name. Null when nothing is selected or there are no materials.
TSequence* TOBoolShapesFeatureBaseForm::SelectedSequence() const {
  TOBoolShapesFeature* f = Feature();
  THearingInstrumentMaterialsFile* materials = f ? f->GetComponent().GetMaterialsFile() : nullptr;
  if (!materials || ComboBoxSeqSelection->currentIndex() < 0) return nullptr;
  return materials->GetCustomShapes()->FindSequence(ComboBoxSeqSelection->currentData().toString().toStdString());
}

// The shape of the build at FStep. Null outside a run, past the last build, or when the materials
// have no shape with that ID, so callers must check it.
TShapeItem* TOBoolShapesFeatureBaseForm::CurrentShape() const {
  TOBoolShapesFeature* f = Feature();
  THearingInstrumentMaterialsFile* materials = f ? f->GetComponent().GetMaterialsFile() : nullptr;
  if (!FSequence || !materials || FStep < 0 || FStep >= FSequence->BuildCount()) return nullptr;
  return materials->GetCustomShapes()->FindShape(FSequence->GetBuild(FStep)->ShapeID);
}

void TOBoolShapesFeatureBaseForm::ListBuilds(TSequence* sequence) {
  ListBoxBoolShapes->clear();
  TOBoolShapesFeature* f = Feature();
  THearingInstrumentMaterialsFile* materials = f ? f->GetComponent().GetMaterialsFile() : nullptr;
  if (!sequence || !materials) return;
  for (int32_t i = 0; i < sequence->BuildCount(); ++i) {
    TShapeItem* shape = materials->GetCustomShapes()->FindShape(sequence->GetBuild(i)->ShapeID);
    // A build whose shape is not found is listed by its ID instead of being skipped. Row numbers
    // therefore equal build numbers, which setCurrentRow(FStep) relies on.
    ListBoxBoolShapes->addItem(QString::fromStdString(shape ? shape->Name : sequence->GetBuild(i)->ShapeID));
  }
}

// ---- Show and hide

void TOBoolShapesFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  SetApplyEnabled(true);
  ComboBoxSeqSelection->clear();
  TOBoolShapesFeature* f = Feature();
  THearingInstrumentMaterialsFile* materials = f ? f->GetComponent().GetMaterialsFile() : nullptr;
  if (f && materials) {
    // Stands in for the ear when the feature has none, so that restrictions can still be
    // evaluated. It must live as long as the reference bound to it below.
    const THNItem_Ear noOrder;
    const THNItem_Ear& ear = f->Ear ? *f->Ear : noOrder;
    TCustomShapesList& list = *materials->GetCustomShapes();
    int current = -1;
    for (int32_t i = 0; i < list.Count(); ++i) {
      TSequence* s = list.GetSequence(i);
      const bool isCurrent = s->ID == f->GetSequenceID();
      // An inactive sequence is still offered if the feature already uses it, but the restriction
      // applies to that one too.
      if (!(s->Active || isCurrent) || !s->GetRestriction()->IsSatisfied(ear, *materials)) continue;
      // Taken before the entry is added, so the count is the index it will get. It can differ from
      // i: if sequence 0 is filtered out and sequence 1 is the current one, current becomes 0.
      if (isCurrent) current = ComboBoxSeqSelection->count();
      ComboBoxSeqSelection->addItem(QString::fromStdString(s->Name), QString::fromStdString(s->ID));
    }
    if (ComboBoxSeqSelection->count() > 0) ComboBoxSeqSelection->setCurrentIndex(current >= 0 ? current : 0);
  }
  TSequence* selected = SelectedSequence();
  ListBuilds(selected);
  // When the feature's own sequence is not offered, the first entry was selected above, and its ID
  // now replaces the one in the feature.
  if (f && selected) f->SetSequenceID(selected->ID);
  FSequence = nullptr;
  FSelectionVar.clear();
  FPlacementHint.clear();
  UpdateStepButtons();
}

void TOBoolShapesFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  if (TOBoolShapesFeature* f = Feature()) f->Interactive = false;
  FSequence = nullptr;
}

// ---- Stepping

void TOBoolShapesFeatureBaseForm::ComboBoxSeqSelectionChange() {
  TSequence* selected = SelectedSequence();
  ListBuilds(selected);
  if (TOBoolShapesFeature* f = Feature(); f && selected) f->SetSequenceID(selected->ID);
  FSequence = nullptr;
  UpdateStepButtons();
  Restart();
}

void TOBoolShapesFeatureBaseForm::BtnContinueClick() {
  if (Stepping())
    Continue();
  else
    Restart();
}

// Begins a run at build 0. Interactive is set before Rebuild so that the feature is already in
// that mode while it rebuilds, and the component's models are set after it.
void TOBoolShapesFeatureBaseForm::Restart() {
  TOBoolShapesFeature* f = Feature();
  if (!f) return;
  f->Interactive = true;
  f->Rebuild();
  // Works on a copy, so that Continue can overwrite the working model with each step's output
  // without touching the feature's input model.
  if (f->GetInputModel()) FWorkingModel->Assign(*f->GetInputModel());
  TwyCustomBoolShapesXMLComponentA& c = f->GetComponent();
  c.IModel = FWorkingModel.get();
  c.OModel = f->OutputMesh();
  FSequence = SelectedSequence();
  FStep = 0;
  UpdateStepButtons();
  ShowCurrentStep();
}

// Moves on one build, or ends the run after the last. With three builds, FStep goes 0, 1, 2, and
// the next call makes it 3, which clears the selection state and Interactive. An empty sequence
// ends on the first call.
void TOBoolShapesFeatureBaseForm::Continue() {
  TOBoolShapesFeature* f = Feature();
  if (!f || !FSequence) return;
  ++FStep;
  if (FStep < FSequence->BuildCount()) {
    ListBoxBoolShapes->setCurrentRow(FStep);
    // The next step starts from what the last one built.
    if (TSysModel* output = f->OutputMesh()) FWorkingModel->Assign(*output);
    ShowCurrentStep();
    return;
  }
  ListBoxBoolShapes->clearSelection();
  FSequence = nullptr;
  FSelectionVar.clear();
  FPlacementHint.clear();
  f->Interactive = false;
  UpdateStepButtons();
}

void TOBoolShapesFeatureBaseForm::UpdateStepButtons() {
  BtnContinue->setText(QString::fromLatin1(Stepping() ? kContinue : kRestart));
}

void TOBoolShapesFeatureBaseForm::ShowGeometryPicture(const std::string& /*fileName*/) {}

// Prepares the controls for the step at FStep and runs its build. Everything from the previous
// step is hidden or cleared before the early return, so an empty sequence shows no leftover prompt
// or input.
void TOBoolShapesFeatureBaseForm::ShowCurrentStep() {
  // Makes EditUserInputChange ignore changes while this method fills the edit field.
  TFlagGuard showing(FShowingInput);
  LabelUserInput->hide();
  EditUserInput->hide();
  MemoStatus->clear();
  FSelectionVar.clear();
  FPlacementHint.clear();
  TShapeItem* shape = CurrentShape();
  if (!Stepping() || FStep >= FSequence->BuildCount()) return;
  if (auto* onShell = shape ? dynamic_cast<TstGeometryOnShellData*>(shape->ShapeData.get()) : nullptr) {
    if (auto* user = dynamic_cast<TptUserPlacementData*>(onShell->PlacementData.get())) {
      FSelectionVar = user->PlacementVar;
      FPlacementHint = user->PlacementHint;
    }
    if (auto* file = dynamic_cast<TgtFileData*>(onShell->GeometryData.get())) ShowGeometryPicture(file->FileName);
  } else if (TstIDTagData* tag = IDTag(shape); tag && tag->PlacementType == idtpt_OffsetFromSelection) {
    FSelectionVar = tag->SelectionVar;
  }
  ListBoxBoolShapes->setCurrentRow(FStep);
  if (!FSelectionVar.empty()) MemoStatus->setPlainText(QString::fromStdString(FPlacementHint));
  RefreshStep();
  TOBoolShapesFeature* f = Feature();
  auto showInput = [&](const std::string& text, bool readOnly) {
    LabelUserInput->show();
    EditUserInput->show();
    EditUserInput->setText(QString::fromStdString(text));
    EditUserInput->setEnabled(!readOnly);
  };
  if (TgtTextData* text = TextGeometry(shape)) {
    // The caption #SHELL_TAG is a placeholder: the component's ShellTag is shown in its place. Any
    // other caption is shown as it is.
    showInput(text->Caption == "#SHELL_TAG" && f ? f->GetComponent().ShellTag : text->Caption, text->IsReadOnly);
  } else if (TstIDTagData* tag = IDTag(shape); tag && tag->TextCount() > 0) {
    // Only the first text of an ID tag is shown and edited, even if it has more.
    TIDTagTextItem* item = tag->GetText(0);
    showInput(item->Text == "#SHELL_TAG" && f ? f->GetComponent().ShellTag : item->Text, item->IsReadOnly);
  }
}

// Runs the build at FStep and redraws. It does not advance the working model; only Restart and
// Continue assign that, so a new pick or a cleared mark repeats the current step instead of moving
// on.
void TOBoolShapesFeatureBaseForm::RefreshStep() {
  TOBoolShapesFeature* f = Feature();
  if (!f || !FSequence || FStep >= FSequence->BuildCount()) return;
  f->GetComponent().RunBuild(*FSequence, FStep);
  if (TSysModel* output = f->OutputMesh()) output->RenderInvalid = 1;
  Redraw();
}

void TOBoolShapesFeatureBaseForm::EditUserInputChange() {
  if (FShowingInput) return;
  TOBoolShapesFeature* f = Feature();
  TShapeItem* shape = CurrentShape();
  if (!f || !shape) return;
  const std::string typed = EditUserInput->text().toStdString();
  // For the placeholder the typed text goes to ShellTag and the caption keeps #SHELL_TAG, so later
  // steps with the same placeholder show the new tag. Otherwise the caption in the shape item
  // itself is overwritten.
  auto take = [&](std::string& caption) {
    if (caption == "#SHELL_TAG")
      f->GetComponent().ShellTag = typed;
    else
      caption = typed;
  };
  if (TgtTextData* text = TextGeometry(shape)) {
    take(text->Caption);
  } else if (TstIDTagData* tag = IDTag(shape); tag && tag->TextCount() > 0) {
    take(tag->GetText(0)->Text);
  }
}

// Zeroes the ray and the picked point of the current step's slot, then runs the step again so that
// the mesh follows. Without a run or a valid selection variable it does nothing.
void TOBoolShapesFeatureBaseForm::BtnClearMarkClick() {
  TOBoolShapesFeature* f = Feature();
  int32_t slot = 0;
  if (!f || !Stepping() || !TwyCustomBoolShapesXMLComponentA::SelectionSlotOf(FSelectionVar, slot)) return;
  TBoolShapeSelection& s = f->GetComponent().Selections[static_cast<size_t>(slot)];
  s.RayOrigin = {0, 0, 0};
  s.RayDirection = {0, 0, 0};
  s.PickedPoint = {0, 0, 0};
  RefreshStep();
}

void TOBoolShapesFeatureBaseForm::BtnOK2Click() {
  while (Stepping()) Continue();
  BtnOKClick();
}

// ---- The pick

void TOBoolShapesFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  TOBoolShapesFeature* f = Feature();
  if (button != mbLeft || !f || !Stepping() || FSelectionVar.empty() || !FAssemblyForm) return;
  int32_t slot = 0;
  if (!TwyCustomBoolShapesXMLComponentA::SelectionSlotOf(FSelectionVar, slot)) {
    ShowMessageWide("Syntax error in selection pos variable: " + FSelectionVar);
    return;
  }
  TSysModel* input = f->GetInputModel();
  if (!input) return;
  TVector3f origin{}, direction{}, rightOrigin{}, rightDirection{};
  FAssemblyForm->ModelPointAt(origin, direction, input, x, y);
  // A second ray, ten pixels to the right, shows which way the screen's right points at the model.
  FAssemblyForm->ModelPointAt(rightOrigin, rightDirection, input, x + 10, y);
  // A zero direction gives no ray to follow and could not be normalized.
  if (VectorLength3f(direction) == 0) return;
  TBoolShapeSelection& s = f->GetComponent().Selections[static_cast<size_t>(slot)];
  s.RayOrigin = origin;
  s.RayDirection = VectorNormalize3f(direction);
  const TVector3f right = VectorSub3f(rightOrigin, origin);
  // Origins that coincide give a zero vector, which is stored as it is because it has no length to
  // divide by. A difference of (0.5, 0, 0) is stored as (1, 0, 0).
  s.RightDirection = VectorLength3f(right) > 0 ? VectorNormalize3f(right) : right;
  TVector3f hit{};
  if (!HitPoint(*input, s.RayOrigin, s.RayDirection, hit)) return;
  s.PickedPoint = hit;
  RefreshStep();
}

void TOBoolShapesFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOBoolShapesFeature* f = Feature();
  int32_t slot = 0;
  // The slot lookup comes last in the condition and also fills slot, so the index below is used
  // only after the lookup has succeeded.
  if (mode != 0 || !f || !Stepping() || !TwyCustomBoolShapesXMLComponentA::SelectionSlotOf(FSelectionVar, slot)) return;
  const TBoolShapeSelection& s = f->GetComponent().Selections[static_cast<size_t>(slot)];
  if (s.IsSet()) DrawSphere3D(s.PickedPoint, kMarkColour, 10, 0.5f);
}

// Ties the class name to a factory, so that code knowing only the name can create this editor for
// a document.
void RegisterBoolShapesEditor() {
  RegisterFeatureEditorClass("TOBoolShapesFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOBoolShapesFeatureBaseForm>(document);
                             });
}

namespace {
// The initializer runs the registration during static initialization, with no explicit call
// needed; the comma expression then yields true for the constant.
const bool kRegistered = (RegisterBoolShapesEditor(), true);
}  // namespace
