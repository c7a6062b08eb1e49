/*
 * Provides the editors of two features that work on a list of model files: averaging the models,
 * and registering teeth. Both get the list, its buttons and its keys from a common base, where the
 * list widget holds the working copy until CopySettingsToFeature hands it to the feature. The
 * teeth editor also keeps one picked point per file in the feature's PointList, changed at once
 * with the rows, so row and point share an index. Results such as rebuild time and errors are read
 * back from the feature after Apply.
 */
#include "editing/qt/OModelFileListFeatureBaseFormsUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/BallPickingUnit.h"
#include "editing/OAverageModelFeatureUnit.h"
#include "editing/OTeethRegisterFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "scanproc/qt/EditorHeightsQt.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr TColor kPointColour = 0xFF0000;

// The number is padded to six characters with two decimals, so 12.5 seconds appears as " 12.50".
QString RebuildTimeText(double seconds) {
  return QString::fromStdString(Format("Rebuild time: %6.2f seconds", {seconds}));
}

}  // namespace

// ---- The file list

TOModelFileListFeatureBaseForm::TOModelFileListFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {}

// Creates the list and its buttons but not the count label. A derived constructor must create
// TntLabel3 itself before anything calls UpdateCount, which uses it unchecked.
QWidget* TOModelFileListFeatureBaseForm::NewListPanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  TntListBox1 = new QListWidget(panel);
  TntListBox1->setObjectName(QStringLiteral("TntListBox1"));
  TntListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TntListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->addWidget(TntListBox1, 0, 0, 3, 1);
  TntButtonAdd = NewButton(panel, "TntButtonAdd", "Add", nullptr);
  TntButtonDelete = NewButton(panel, "TntButtonDelete", "Delete", nullptr);
  TntButtonClear = NewButton(panel, "TntButtonClear", "Clear", nullptr);
  grid->addWidget(TntButtonAdd, 0, 1);
  grid->addWidget(TntButtonDelete, 1, 1);
  grid->addWidget(TntButtonClear, 2, 1);
  connect(TntButtonAdd, &QPushButton::clicked, this, [this] { TntButtonAddClick(); });
  connect(TntButtonDelete, &QPushButton::clicked, this, [this] { TntButtonDeleteClick(); });
  connect(TntButtonClear, &QPushButton::clicked, this, [this] { TntButtonClearClick(); });
  return panel;
}

TOModelFileListFeature* TOModelFileListFeatureBaseForm::ListFeature() const {
  return dynamic_cast<TOModelFileListFeature*>(GetFeature());
}

// Keeps the order of the rows from top to bottom, duplicates included.
std::vector<std::string> TOModelFileListFeatureBaseForm::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < TntListBox1->count(); ++i) lines.push_back(TntListBox1->item(i)->text().toStdString());
  return lines;
}

void TOModelFileListFeatureBaseForm::ShowLines(const std::vector<std::string>& lines) {
  TntListBox1->clear();
  for (const std::string& line : lines) TntListBox1->addItem(QString::fromStdString(line));
  UpdateCount();
}

void TOModelFileListFeatureBaseForm::UpdateCount() {
  TntLabel3->setText(QString::fromStdString(Format("List count: %d", {TntListBox1->count()})));
}

void TOModelFileListFeatureBaseForm::CopySettingsToFeature() {
  TOModelFileListFeature* f = ListFeature();
  if (!f || FLoadingSettings) return;
  f->FileList = Lines();
}

void TOModelFileListFeatureBaseForm::GetSettingsFromFeature() {
  TOModelFileListFeature* f = ListFeature();
  if (!f) return;
  // Raised while the rows are replaced, so that CopySettingsToFeature cannot write a half-filled
  // list back to the feature.
  FLoadingSettings = true;
  ShowLines(f->FileList);
  FLoadingSettings = false;
}

// Returns how many files were appended, 0 when the dialog yields none; the teeth editor uses the
// number to add as many points. Files already in the list are not filtered out.
int32_t TOModelFileListFeatureBaseForm::TntButtonAddClick() {
  std::vector<std::string> files;
  if (!RunModelFilesDialog(files)) return 0;
  for (const std::string& file : files) TntListBox1->addItem(QString::fromStdString(file));
  UpdateCount();
  SetApplyEnabled(true);
  return static_cast<int32_t>(files.size());
}

void TOModelFileListFeatureBaseForm::TntButtonDeleteClick() {
  // Runs from the bottom up because removing a row shifts those below it: with rows 1 and 2
  // selected, an upward count would remove row 1 and then pass over the old row 2, now at 1.
  // takeItem hands ownership to the caller, hence the delete.
  for (int i = TntListBox1->count() - 1; i >= 0; --i)
    if (TntListBox1->item(i)->isSelected()) delete TntListBox1->takeItem(i);
  UpdateCount();
  SetApplyEnabled(true);
}

void TOModelFileListFeatureBaseForm::TntButtonClearClick() {
  TntListBox1->clear();
  UpdateCount();
  SetApplyEnabled(true);
}

// Delete and Insert do the same as the buttons and are marked as accepted, so they don't travel on
// to a parent widget. Other keys go to the base class, which decides about acceptance itself; the
// early return leaves its decision alone.
void TOModelFileListFeatureBaseForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    TntButtonDeleteClick();
  } else if (event->key() == Qt::Key_Insert) {
    TntButtonAddClick();
  } else {
    TOFeatureBaseForm::keyPressEvent(event);
    return;
  }
  event->accept();
}

// The base handler runs first, so the position set here is the one that stays.
void TOModelFileListFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  // Always beside the view at the same place.
  move(4, 500);
  FFirstShow = false;
}

// ---- Average model

TOAverageModelFeatureBaseForm::TOAverageModelFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOModelFileListFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("AverageModel"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  TntCheckBoxPreregister = NewCheckBox(GroupSettings, "TntCheckBoxPreregister", "Preregister input model", true);
  grid->addWidget(TntCheckBoxPreregister, 0, 0, 1, 2);
  grid->addWidget(NewLabel(GroupSettings, "TntLabel1", "Morph"), 1, 0, 1, 2);
  TntTrackBarMorph = NewTrackBar(GroupSettings, "TntTrackBarMorph", 0, 100, 5, 100);
  grid->addWidget(TntTrackBarMorph, 2, 0, 1, 2);
  PBNumEditErrorAngle = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditErrorAngle", 0, 180, 135, 0);
  AddRow(grid, "TntLabel5", "Error  Angle", PBNumEditErrorAngle);
  grid->addWidget(NewListPanel(GroupSettings), 4, 0, 1, 2);
  TntLabel3 = NewLabel(GroupSettings, "TntLabel3", "List count: 0");
  grid->addWidget(TntLabel3, 5, 0, 1, 2);
  TntLabel2 = NewLabel(GroupSettings, "TntLabel2", "Rebuilt time");
  grid->addWidget(TntLabel2, 6, 0, 1, 2);
  TntLabel4 = NewLabel(GroupSettings, "TntLabel4", "Morph Errors: 0");
  grid->addWidget(TntLabel4, 7, 0, 1, 2);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {PBNumEditErrorAngle}, {TntCheckBoxPreregister});
  // The slider is left out of the Apply wiring above: it reshapes the finished average at once and
  // is not stored in the feature.
  connect(TntTrackBarMorph, &QSlider::valueChanged, this, [this] { TntTrackBarMorphChange(); });
}

TOAverageModelFeature* TOAverageModelFeatureBaseForm::Feature() const {
  return dynamic_cast<TOAverageModelFeature*>(GetFeature());
}

void TOAverageModelFeatureBaseForm::CopySettingsToFeature() {
  TOAverageModelFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  TOModelFileListFeatureBaseForm::CopySettingsToFeature();
  f->PreRegister = TntCheckBoxPreregister->isChecked();
  f->ErrorAngle = static_cast<float>(PBNumEditErrorAngle->GetValue());
}

void TOAverageModelFeatureBaseForm::GetSettingsFromFeature() {
  TOAverageModelFeature* f = Feature();
  if (!f) return;
  TOModelFileListFeatureBaseForm::GetSettingsFromFeature();
  // Raised a second time because the base method has lowered the flag at its end, and the two
  // controls below still need the protection.
  FLoadingSettings = true;
  TntCheckBoxPreregister->setChecked(f->PreRegister);
  PBNumEditErrorAngle->SetValue(f->ErrorAngle);
  FLoadingSettings = false;
}

void TOAverageModelFeatureBaseForm::BtnApplyClick() {
  TOModelFileListFeatureBaseForm::BtnApplyClick();
  TOAverageModelFeature* f = Feature();
  if (!f) return;
  TntLabel2->setText(RebuildTimeText(f->RebuildTime));
  // Files in the list that did not enter the average: 12 rows with 9 averaged show 3 errors. Read
  // after the base handler, so that the count belongs to the latest rebuild.
  TntLabel4->setText(QString::fromStdString(Format("Morph Errors: %d", {TntListBox1->count() - f->AveragedCount})));
}

// Reshapes the output mesh in place without a rebuild. It does nothing until an average exists, or
// when the morph component holds a model other than the feature's current output, as moving that
// one would not change what is shown. The slider's 0 to 100 becomes a factor from 0 to 1, so 25
// gives 0.25.
void TOAverageModelFeatureBaseForm::TntTrackBarMorphChange() {
  TOAverageModelFeature* f = Feature();
  if (!f || f->AveragedCount <= 0) return;
  TpuMorphComponentA& morph = f->MorphComponent();
  if (!morph.OModel || morph.OModel != f->OutputMesh()) return;
  morph.ApplyMorph(nullptr, static_cast<float>(TntTrackBarMorph->value()) / 100.0f);
  // The vertices have moved, so the stored render data must be marked stale before the redraw.
  morph.OModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Teeth registration

TOTeethRegisterFeatureBaseForm::TOTeethRegisterFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOModelFileListFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Teeth Registration"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  voGroupSettings = NewGroup(ClientPanel, "voGroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QVBoxLayout(voGroupSettings);
  grid->addWidget(NewListPanel(voGroupSettings));
  TntLabel3 = NewLabel(voGroupSettings, "TntLabel3", "List count: 0");
  TntLabel2 = NewLabel(voGroupSettings, "TntLabel2", "Rebuilt time");
  TntLabel1 = NewLabel(voGroupSettings, "TntLabel1", "Abs Mean Error: ");
  for (QLabel* label : {TntLabel3, TntLabel2, TntLabel1}) grid->addWidget(label);
  client->addWidget(voGroupSettings);
  client->addStretch(1);
  FitGroups({voGroupSettings}, [this] { voGroupSettingsCollapse(); });
  AllowFormHeight(this);
  // OpenGLDraw shows the points of the selected rows, so a new selection needs a new picture.
  connect(TntListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  });
}

TOTeethRegisterFeature* TOTeethRegisterFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTeethRegisterFeature*>(GetFeature());
}

void TOTeethRegisterFeatureBaseForm::FormShow() {
  TOModelFileListFeatureBaseForm::FormShow();
  voGroupSettingsCollapse();
}

// Sets the height from the group's current size, its top within the form and a fixed 72: a group
// 300 high starting at 40 gives 412. Called on show and whenever the group is folded or unfolded.
void TOTeethRegisterFeatureBaseForm::voGroupSettingsCollapse() {
  SetFormHeight(this, voGroupSettings->height() + TopInForm(voGroupSettings, this) + 72);
}

void TOTeethRegisterFeatureBaseForm::BtnApplyClick() {
  TOModelFileListFeatureBaseForm::BtnApplyClick();
  TOTeethRegisterFeature* f = Feature();
  if (!f) return;
  TntLabel2->setText(RebuildTimeText(f->RebuildTime));
  // NaN stands for an error that was not measured and gets its own text. Otherwise the factor 1000
  // turns millimetres into micrometres, so 0.0523 reads 52.3.
  TntLabel1->setText(std::isnan(f->AbsMeanError)
                         ? QStringLiteral("Abs Mean Error: not measured")
                         : QString::fromStdString(Format("Abs Mean Error: %6.1f \u00b5m", {f->AbsMeanError * 1000})));
}

// Puts a copy of the input back into the output after the list has changed, so the view doesn't go
// on showing a registration made with the former list. Without an input, or when input and output
// are the same object, the mesh stays as it is. The redraw and the count follow in either case.
void TOTeethRegisterFeatureBaseForm::ShowInputAgain() {
  TOTeethRegisterFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (output && f->GetInputModel() && f->GetInputModel() != output) {
    output->Assign(*f->GetInputModel());
    output->RenderInvalid = 1;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  UpdateCount();
}

int32_t TOTeethRegisterFeatureBaseForm::TntButtonAddClick() {
  const int32_t added = TOModelFileListFeatureBaseForm::TntButtonAddClick();
  // Appends one point per new file to keep the indices equal. A new point starts out zero, which
  // OpenGLDraw takes as not yet picked. A cancelled dialog adds 0 and leaves the list alone.
  if (TOTeethRegisterFeature* f = Feature()) f->PointList.resize(f->PointList.size() + static_cast<size_t>(added));
  ShowInputAgain();
  return added;
}

// Has its own loop instead of the base one, because each point must go together with its row while
// the index still fits both. Going downwards keeps the remaining indices valid. The count label is
// refreshed by ShowInputAgain.
void TOTeethRegisterFeatureBaseForm::TntButtonDeleteClick() {
  TOTeethRegisterFeature* f = Feature();
  for (int i = TntListBox1->count() - 1; i >= 0; --i) {
    if (!TntListBox1->item(i)->isSelected()) continue;
    delete TntListBox1->takeItem(i);
    if (f && static_cast<size_t>(i) < f->PointList.size()) f->PointList.erase(f->PointList.begin() + i);
  }
  SetApplyEnabled(true);
  ShowInputAgain();
}

void TOTeethRegisterFeatureBaseForm::TntButtonClearClick() {
  if (TOTeethRegisterFeature* f = Feature()) f->PointList.clear();
  TOModelFileListFeatureBaseForm::TntButtonClearClick();
  ShowInputAgain();
}

// Stores the first hit of the ray on the output mesh as the point of the topmost selected row;
// further selected rows keep theirs. The result tells whether the mesh was hit, not whether a
// point was stored, so a click on the mesh with nothing selected still counts as used.
bool TOTeethRegisterFeatureBaseForm::PickAlong(const TVector3f& origin, const TVector3f& direction) {
  TOTeethRegisterFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  TVector3f hit{};
  TSysFacet* facet = nullptr;
  if (!output || !FirstFacetOnRay(*output, origin, direction, facet, hit)) return false;
  for (int i = 0; i < TntListBox1->count(); ++i) {
    if (!TntListBox1->item(i)->isSelected()) continue;
    if (static_cast<size_t>(i) < f->PointList.size()) f->PointList[static_cast<size_t>(i)] = hit;
    break;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

void TOTeethRegisterFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOTeethRegisterFeature* f = Feature();
  if (!f || !FAssemblyForm || button != mbLeft) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->WindowToWorld(origin, direction, x, y);
  // The mesh takes precedence: the colour map gets the press only when the ray misses the model.
  if (PickAlong(origin, direction)) return;
  if (f->ColorMap().MouseDown(button, shift, x, y)) FAssemblyForm->Redraw();
}

bool TOTeethRegisterFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOTeethRegisterFeature* f = Feature();
  if (f && FAssemblyForm && f->ColorMap().MouseMove(shift, x, y)) FAssemblyForm->Redraw();
  return false;
}

void TOTeethRegisterFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOTeethRegisterFeature* f = Feature();
  if (f && FAssemblyForm && f->ColorMap().MouseUp(button, shift, x, y)) FAssemblyForm->Redraw();
}

// Draws the value colours in each pass but the picked points in mode 0 alone. Rows without an
// entry in PointList are passed over, and so is a point of length zero, the mark of a row not
// picked yet.
void TOTeethRegisterFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOModelFileListFeatureBaseForm::OpenGLDraw(mode);
  TOTeethRegisterFeature* f = Feature();
  if (!f) return;
  f->DrawValueColours(mode == 1);
  if (mode != 0) return;
  glEnable(GL_LIGHTING);
  for (int i = 0; i < TntListBox1->count(); ++i) {
    if (!TntListBox1->item(i)->isSelected() || static_cast<size_t>(i) >= f->PointList.size()) continue;
    const TVector3f& p = f->PointList[static_cast<size_t>(i)];
    if (VectorLength3f(p) > 0) DrawSphere3D(p, kPointColour, 10, 0.5f);
  }
}

void RegisterModelFileListEditors() {
  RegisterEditingEditor<TOAverageModelFeatureBaseForm>("TOAverageModelFeatureBaseForm");
  RegisterEditingEditor<TOTeethRegisterFeatureBaseForm>("TOTeethRegisterFeatureBaseForm");
}

namespace {
// Initialising this constant registers both editors before they can be asked for by class name.
const bool kOModelFileListFeatureBaseFormsRegistered = (RegisterModelFileListEditors(), true);
}  // namespace
