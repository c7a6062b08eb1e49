/*
 * Lets the user change the spring of a last by morphing it between a source and a target line. The
 * chosen heel standard's spline, the last and the chosen toe spring are turned into lines held in
 * FLines, which the generate handlers, the mouse handlers, the overlays and the rebuild share.
 * Choosing a standard or dragging the target line changes only these lines and the sketches drawn
 * from them; the mesh follows when Rebuild runs its cycle, which morphs the output and then
 * measures how far it moved from the input. Lines must therefore be generated before a rebuild can
 * use them, which FormShow does on each showing.
 */
#include "lasts/qt/OLastSpringAdjustFeatureFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/util/FileUtils.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastMeasureFormUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MainThreadDispatcher.h"
#include "view/ViewTransformForSketch.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOLastSpringAdjustFeatureForm);

namespace {

// UpdateDifferenceMap sets this in the output's ColorFlags and ShowDifferenceColours passes the
// same value on, so the two uses must stay equal.
constexpr uint8_t kSpringFormVertexColours = 4;
constexpr uint8_t kSpringFormPlainColours = 1;
// Factor on the measured distances: a vertex value of 0.4 from the map is stored as 2.0. The three
// summary distances get the same factor.
constexpr float kSpringFormScale = 5.0f;
constexpr float kSpringFormShoeSize = 37.0f;
constexpr TColor kSpringFormProfileColour = 41215;
// Both defaults are zero-based list positions, so 7 selects the eighth heel standard. The main and
// the compact boxes must start from the same ones, as they are only synchronised on a change.
constexpr int kSpringFormDefaultStandard = 7;
constexpr int kSpringFormDefaultToeSpring = 10;

// The button keeps its own on/off state, and the handlers read it with isChecked instead of
// holding flags of their own.
QToolButton* SpringFormToggle(QWidget* parent, const char* name, const char* text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QString::fromLatin1(text));
  b->setCheckable(true);
  return b;
}

// The captions are added in index order because the box's current index is used directly as the
// index of the standard's model.
QStringList SpringFormStandards() {
  QStringList items;
  for (int32_t i = 0; i < kLastHeelStandardCount; ++i) items << QString::fromStdString(LastHeelStandardCaption(i));
  return items;
}

// The order matters here too: the current index goes straight into LastToeSpringValue.
QStringList SpringFormToeSprings() {
  QStringList items;
  for (int32_t i = 0; i < kLastToeSpringCount; ++i) items << QString::fromStdString(LastToeSpringCaption(i));
  return items;
}

}  // namespace

// Builds the full settings panel and the compact one, then connects the signals, and reads the
// standards last. Filling the boxes before connecting them keeps their default selection from
// starting a generation on a half-built form.
TOLastSpringAdjustFeatureForm::TOLastSpringAdjustFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FMeasures(std::make_unique<TLastMeasureForm>(window)),
      FDifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()),
      FColorMap(std::make_unique<TColorMapForm>(window)) {
  setWindowTitle(QStringLiteral("Last spring adjustment"));
  FMeasures->ShoeSize = kSpringFormShoeSize;
  FMeasures->hide();
  FColorMap->hide();

  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  editA = NewRangeEdit<TPBNumEdit>(p, "editA", 0, 1000, 0.01, 5);
  editB = NewRangeEdit<TPBNumEdit>(p, "editB", 0, 1000, 2.0, 2);
  editP = NewRangeEdit<TPBNumEdit>(p, "editP", 0, 1000, 0.4, 2);
  AddRow(grid, "LabelA", "a", editA);
  AddRow(grid, "LabelB", "b", editB);
  AddRow(grid, "LabelP", "p", editP);
  ComboBoxStandard = NewComboBox(p, "ComboBoxStandard", SpringFormStandards(), kSpringFormDefaultStandard);
  ComboBoxToespring = NewComboBox(p, "ComboBoxToespring", SpringFormToeSprings(), kSpringFormDefaultToeSpring);
  AddRow(grid, "LabelStandard", "Heel standard", ComboBoxStandard);
  AddRow(grid, "LabelToespring", "Toe spring", ComboBoxToespring);
  editStandardFilePath = new QLineEdit(p);
  editStandardFilePath->setObjectName(QStringLiteral("editStandardFilePath"));
  AddRow(grid, "LabelStandardFilePath", "Standard folder", editStandardFilePath);
  settings->addLayout(grid);
  btnGenerate = NewButton(p, "btnGenerate", "Generate", nullptr);
  settings->addWidget(btnGenerate, 0, Qt::AlignLeft);
  ListBoxHeelStandard = NewLinkListBox(p, "ListBoxHeelStandard", 40);
  settings->addWidget(ListBoxHeelStandard);
  chboxShowDiffMap = NewCheckBox(p, "chboxShowDiffMap", "Show diff map", false);
  chboxShowProfile = NewCheckBox(p, "chboxShowProfile", "Show profile", false);
  settings->addWidget(chboxShowDiffMap);
  settings->addWidget(chboxShowProfile);
  settings->addStretch(1);

  // The edition's compact panel.
  QWidget* e = panelSorvikModifyShapeSkin = new QWidget(this);
  e->setObjectName(QStringLiteral("panelSorvikModifyShapeSkin"));
  auto* panel = new QVBoxLayout(e);
  ImageSpringAdjust = new QLabel(e);
  ImageSpringAdjust->setObjectName(QStringLiteral("ImageSpringAdjust"));
  // The picture's size, so that the layout does not shrink it away.
  ImageSpringAdjust->setMinimumSize(108, 80);
  panel->addWidget(ImageSpringAdjust);
  auto* boxes = new QGridLayout;
  ComboBox1 = NewComboBox(e, "ComboBox1", SpringFormStandards(), kSpringFormDefaultStandard);
  ComboBox2 = NewComboBox(e, "ComboBox2", SpringFormToeSprings(), kSpringFormDefaultToeSpring);
  AddRow(boxes, "Label1", "Heel standard", ComboBox1);
  AddRow(boxes, "Label2", "Toe spring", ComboBox2);
  panel->addLayout(boxes);
  auto* buttons = new QHBoxLayout;
  Button1 = NewButton(e, "Button1", "Apply", nullptr);
  Button2 = NewButton(e, "Button2", "Reset", nullptr);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  panel->addLayout(buttons);
  auto* toggles = new QHBoxLayout;
  btnLockSketch = SpringFormToggle(e, "btnLockSketch", "Lock in 2D");
  btnShowProfile = SpringFormToggle(e, "btnShowProfile", "Show/hide profile");
  btnShowGrid = SpringFormToggle(e, "btnShowGrid", "Show/hide grid");
  btnShowDifference = SpringFormToggle(e, "btnShowDifference", "Show/hide difference map");
  btnEditStandard = SpringFormToggle(e, "btnEditStandard", "Edit standard");
  btnShowMeasures = SpringFormToggle(e, "btnShowMeasures", "Show last measures");
  for (QToolButton* b :
       {btnLockSketch, btnShowProfile, btnShowGrid, btnShowDifference, btnEditStandard, btnShowMeasures})
    toggles->addWidget(b);
  panel->addLayout(toggles);
  // Without a layout the panel is still a child of the form, just not arranged by it. It stays
  // hidden until ShowSkinPanel decides.
  if (QLayout* frame = layout()) frame->addWidget(e);
  e->hide();

  connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
  // The main box leads and the compact one mirrors it. If the user picks entry 3 in ComboBox1,
  // that sets this box to 3; this handler then finds both equal, skips the mirroring and generates
  // once. The blocker stops the mirrored change from coming back as a signal. While FLoading is
  // set the boxes are still kept equal, but nothing is generated.
  connect(ComboBoxStandard, &QComboBox::currentIndexChanged, this, [this] {
    if (ComboBox1->currentIndex() != ComboBoxStandard->currentIndex()) {
      const QSignalBlocker block(ComboBox1);
      ComboBox1->setCurrentIndex(ComboBoxStandard->currentIndex());
    }
    if (!FLoading) ComboBoxStandardChange();
  });
  connect(ComboBoxToespring, &QComboBox::currentIndexChanged, this, [this] {
    if (ComboBox2->currentIndex() != ComboBoxToespring->currentIndex()) {
      const QSignalBlocker block(ComboBox2);
      ComboBox2->setCurrentIndex(ComboBoxToespring->currentIndex());
    }
    if (!FLoading) ComboBoxToespringChange();
  });
  // The compact boxes do no work of their own; they pass the index on, and setting an unchanged
  // index emits no signal, which ends the loop.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxStandard->setCurrentIndex(ComboBox1->currentIndex()); });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxToespring->setCurrentIndex(ComboBox2->currentIndex()); });
  // Connected to clicked, which Qt emits for the user's clicks but not for setChecked. Code that
  // sets this box must call the handler itself.
  connect(chboxShowDiffMap, &QCheckBox::clicked, this, [this] { chboxShowDiffMapClick(); });
  connect(chboxShowProfile, &QCheckBox::clicked, this, [this] { chboxShowDiffMapClick(); });
  // The compact panel hides the ordinary Apply button, so this one runs the same handler in its
  // place.
  connect(Button1, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(btnLockSketch, &QToolButton::clicked, this, [this] { btnLockSketchClick(); });
  connect(btnShowProfile, &QToolButton::clicked, this, [this] { chboxSorvikShowGridClick(); });
  connect(btnShowGrid, &QToolButton::clicked, this, [this] { chboxSorvikShowGridClick(); });
  connect(btnShowDifference, &QToolButton::clicked, this, [this] { chboxSorvikShowDifferenceClick(); });
  connect(btnEditStandard, &QToolButton::clicked, this, [this] { chboxEditStandardClick(); });
  connect(btnShowMeasures, &QToolButton::clicked, this, [this] { btnShowMeasuresClick(); });
  LoadStandards();
}

// The helpers only borrow these models. Taking the pointers away first means that no helper can
// reach a model through them while it is being destroyed.
TOLastSpringAdjustFeatureForm::~TOLastSpringAdjustFeatureForm() {
  FColorMap->Model = nullptr;
  FMeasures->Model = nullptr;
  FDifferenceMap->OModel = nullptr;
}

// ---- The heel standards

std::string TOLastSpringAdjustFeatureForm::StandardFolder() const { return editStandardFilePath->text().toStdString(); }

// Replaces the models in all slots, so pointers obtained earlier from StandardModel or
// StandardSpline are no longer valid afterwards.
void TOLastSpringAdjustFeatureForm::LoadStandards() {
  // The tree file sets the folder after the form was created: the files are
  // read again once the folder has changed, so that its standards are the
  // ones used.
  FStandardsFolder = StandardFolder();
  // Set before the files are read: a file that cannot be loaded is not tried again on each
  // request, only after the folder text has changed.
  FStandardsLoaded = true;
  // A relative folder (the shipped tree's "HeelStandards") lies in the
  // program folder, wherever the program was started from; an empty one is
  // the working folder.
  std::string folder = FStandardsFolder;
  // A leading slash or backslash, or a colon in second place as in "C:\Lasts", makes the folder
  // absolute. "HeelStandards" matches none of these and gets the program folder in front; no
  // separator is inserted between the two.
  const bool absolute =
      !folder.empty() && (folder[0] == '/' || folder[0] == '\\' || (folder.size() > 1 && folder[1] == ':'));
  if (!folder.empty() && !absolute) folder = GetApplicationDir() + folder;
  for (int32_t i = 0; i < kLastHeelStandardCount; ++i) {
    auto model = std::make_unique<TSysModel>();
    try {
      model->LoadFromFile(NativePath(LastHeelStandardFileName(folder, i)), nullptr, 0, 0, false);
    } catch (const std::exception&) {
      // One unreadable file must not stop the others. Its slot keeps an empty model without what a
      // broken read may have left, so StandardSpline later finds no spline there.
      model->Clear();
    }
    FStandards[size_t(i)] = std::move(model);
  }
}

// Gives null for an index outside the list, such as the -1 of a box without a selection. The
// folder text is compared on each call, so a folder typed or loaded later takes effect here
// without a handler on the edit. The form keeps ownership of the model.
TSysModel* TOLastSpringAdjustFeatureForm::StandardModel(int32_t index) {
  if (index < 0 || index >= kLastHeelStandardCount) return nullptr;
  if (!FStandardsLoaded || FStandardsFolder != StandardFolder()) LoadStandards();
  return FStandards[size_t(index)].get();
}

// Only the first spline of a standard's file is used. Null covers a bad index, a model without a
// spline list and an empty list alike.
const TSysSpline* TOLastSpringAdjustFeatureForm::StandardSpline(int32_t index) {
  TSysModel* m = StandardModel(index);
  return m && m->Splines ? m->Splines->FirstSpline : nullptr;
}

// The three edits have no change handler in this form, so their values reach FLines only through
// this call. It has to come before each step that generates or morphs.
void TOLastSpringAdjustFeatureForm::SyncMorphParameters() {
  FLines.A = static_cast<float>(editA->GetValue());
  FLines.B = static_cast<float>(editB->GetValue());
  FLines.P = static_cast<float>(editP->GetValue());
}

// Builds new lines from the selected standard. The input model is preferred because the output may
// already carry an earlier morph. With neither model it returns quietly and leaves the lines as
// they are.
void TOLastSpringAdjustFeatureForm::GenerateFromStandard() {
  SyncMorphParameters();
  TSysModel* last = FInputModel ? FInputModel : FOutputModel;
  if (!last) return;
  const TSysSpline* standard = StandardSpline(ComboBoxStandard->currentIndex());
  if (!standard) {
    // Cleared before the throw, so that lines of a previously chosen standard do not stay in place
    // and get morphed under the new selection.
    FLines.ClearLines();
    throw Exception("Unable to detect standard heel point");
  }
  FLines.GenerateFromStandard(*last, *standard, LastToeSpringValue(ComboBoxToespring->currentIndex()));
}

// Works on the existing lines; unlike GenerateFromStandard it does not read the standard or the
// last again.
void TOLastSpringAdjustFeatureForm::ApplyToeSpring() {
  FLines.ApplyToeSpring(LastToeSpringValue(ComboBoxToespring->currentIndex()));
}

// Also called after a toggle is switched off, since FLines has to be told false for that overlay.
// The contour additionally needs an output model; the grid does not.
void TOLastSpringAdjustFeatureForm::UpdateOverlays() {
  SyncMorphParameters();
  FLines.UpdateGrid(btnShowGrid->isChecked());
  FLines.UpdateContour(btnShowProfile->isChecked() && FOutputModel, FInputModel);
}

void TOLastSpringAdjustFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Handlers

void TOLastSpringAdjustFeatureForm::btnGenerateClick() {
  try {
    GenerateFromStandard();
    UpdateOverlays();
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

void TOLastSpringAdjustFeatureForm::ComboBoxStandardChange() { btnGenerateClick(); }

void TOLastSpringAdjustFeatureForm::ComboBoxToespringChange() {
  try {
    ApplyToeSpring();
    UpdateOverlays();
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

// The output is marked for rendering anew before the redraw, because its colours have just been
// switched.
void TOLastSpringAdjustFeatureForm::chboxShowDiffMapClick() {
  ShowDifferenceColours(chboxShowDiffMap->isChecked());
  if (FOutputModel) FOutputModel->RenderInvalid = 1;
  RedrawView();
}

// The checkbox holds the state that Rebuild reads, so the toggle is copied into it first.
// setChecked emits no clicked signal, hence the direct call.
void TOLastSpringAdjustFeatureForm::chboxSorvikShowDifferenceClick() {
  chboxShowDiffMap->setChecked(btnShowDifference->isChecked());
  chboxShowDiffMapClick();
}

// Serves both the profile and the grid toggle: UpdateOverlays reads the two states itself, so it
// does not matter which one was clicked.
void TOLastSpringAdjustFeatureForm::chboxSorvikShowGridClick() {
  try {
    UpdateOverlays();
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

// A redraw is enough, since the mouse handlers and OpenGLDraw each ask the toggle when they run.
void TOLastSpringAdjustFeatureForm::chboxEditStandardClick() { RedrawView(); }

void TOLastSpringAdjustFeatureForm::btnShowMeasuresClick() { FMeasures->setVisible(btnShowMeasures->isChecked()); }

// Turns the view to face the profile sketch and then blocks rotation. Unlocking only permits
// rotation again and does not turn the view back. Without a document view nothing happens.
void TOLastSpringAdjustFeatureForm::btnLockSketchClick() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  if (btnLockSketch->isChecked()) {
    TObjectTransform target;
    ViewTransformForSketch(*view, target, *FLines.Profile);
    view->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
    view->RotationLocked = true;
  } else {
    view->RotationLocked = false;
  }
}

// Unlike btnGenerateClick this also rebuilds the mesh. If the generation throws, Rebuild is
// skipped and the output stays as it was.
void TOLastSpringAdjustFeatureForm::Button2Click() {
  try {
    GenerateFromStandard();
    UpdateOverlays();
    Rebuild();
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

// ---- The dropped reference

void TOLastSpringAdjustFeatureForm::ClearHeelStandard() {
  DropFormLink(FAssemblyForm, FHeelStandard, FTreeItem);
  ListBoxHeelStandard->clear();
  refHeelStandardModel_SAVEREF = 0;
}

// Takes only items of kind afPModel. Any other item returns before the clear, so an unsuitable
// drop keeps the present reference. A valid one replaces it, so there is at most one.
void TOLastSpringAdjustFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afPModel) return;
  ClearHeelStandard();
  SetFormLink(FHeelStandard, item, FTreeItem);
  refHeelStandardModel_SAVEREF = FeatureRefValue(item->GetData());
  ListBoxHeelStandard->addItem(QString::fromStdString(item->GetText()));
}

// ---- Showing

void TOLastSpringAdjustFeatureForm::ShowSkinPanel() {
  const bool compact = LastFormEdition() == kLastSpringEdition && LastFormNormalUser();
  panelSorvikModifyShapeSkin->setVisible(compact);
  if (!compact) return;
  // Named as the program folder's tables name it, found there whatever the
  // case of its folders.
  ShowPictureFile(ImageSpringAdjust, "images\\BrenmarkModifySpring\\SpringAdjust.bmp");
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  panelSorvikModifyShapeSkin->raise();
  // The size is fitted after the ordinary controls are hidden and before the form is placed, so
  // that the placing works with the final size.
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
  // The toggle follows the checkbox here, the reverse of a click. As setChecked emits no clicked
  // signal, no colours are switched by this.
  btnShowDifference->setChecked(chboxShowDiffMap->isChecked());
}

// Looks for the window showing this form's document and puts the measures at its view's lower
// right, 3 pixels inside. For an 800 by 600 view at screen position (100, 50) the corner is (897,
// 647), and a 300 by 200 window moves to (597, 447). If no window matches, the measures stay where
// they are.
void TOLastSpringAdjustFeatureForm::PlaceMeasuresWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (auto* window : top->findChildren<TAssyFormWindow*>()) {
      if (&window->Document() != FAssemblyForm || !window->GLWin) continue;
      QWidget* view = window->GLWin;
      const QPoint corner = view->mapToGlobal(QPoint(view->width() - 3, view->height() - 3));
      const QSize size = FMeasures->frameGeometry().size();
      FMeasures->move(corner.x() - size.width(), corner.y() - size.height());
      return;
    }
}

void TOLastSpringAdjustFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowSkinPanel();
  // Called directly because the index has not changed and the box would send no signal. The lines
  // are thus generated on each showing; a failure is reported inside and the measures are still
  // placed.
  ComboBoxStandardChange();
  PlaceMeasuresWindow();
}

// The colours are taken off the model while the checkbox keeps its state, so the user's choice is
// not lost by closing the form.
void TOLastSpringAdjustFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  ShowDifferenceColours(false);
  FMeasures->hide();
  RedrawView();
}

// ---- Rebuild

void TOLastSpringAdjustFeatureForm::UpdateDifferenceMap(TSysModel& output, TGauge* gauge) {
  if (!FInputModel || FInputModel == &output) return;
  TwyDifferenceMapComponentA& c = *FDifferenceMap;
  c.IModel = nullptr;
  c.OModel = &output;
  c.GridSize = 1.0f;
  // Preparing the reference takes the gauge from 0 to 50 and Execute the rest to 100. Both report
  // failure by a nonzero result with the reason in MessageText, which is turned into an exception
  // here.
  if (c.SetReferenceModel(FInputModel, gauge, 0, 50) != 0) throw Exception(c.MessageText);
  c.MaxDistance = 200;
  c.SetLimitDistance(200);
  c.Detailed = true;
  c.ProgressGauge = gauge;
  c.ProgressStart = 50;
  c.ProgressEnd = 100;
  output.ColorFlags = kSpringFormVertexColours;
  if (c.Execute() != 0) throw Exception(c.MessageText);
  // The summary distances and the vertex values have to be scaled alike, or the figures would no
  // longer fit the values at the vertices.
  for (float* f : {&c.MaxAbsDistance, &c.MeanDistance, &c.MeanAbsDistance}) *f *= kSpringFormScale;
  for (TSysVertex* v : output.Vertices) v->Value *= kSpringFormScale;
  // The component lives as long as the form, while the output and the gauge were only handed in
  // for this run, so it does not keep them.
  c.OModel = nullptr;
  c.ProgressGauge = nullptr;
}

void TOLastSpringAdjustFeatureForm::ShowDifferenceColours(bool show) {
  ShowLastDifferenceColours(*FColorMap, FOutputModel, show, /*autoRange=*/true, kSpringFormVertexColours,
                            kSpringFormPlainColours);
}

// Describes the work as a cycle and lets RunRebuildCycle carry it out. The lines are used as they
// stand, including a target line dragged by hand; no standard is read here.
void TOLastSpringAdjustFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to morph last (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    SyncMorphParameters();
    // The order is fixed: the morph moves the vertices, the map measures the moved ones, and the
    // colours show the map's values.
    FLines.MorphModel(output);
    UpdateDifferenceMap(output, gauge);
    ShowDifferenceColours(chboxShowDiffMap->isChecked());
    // The model is handed over even while the measures are hidden, so the window has the current
    // one when opened. Measuring itself is done only when it can be seen.
    FMeasures->Model = &output;
    if (FMeasures->isVisible()) FMeasures->ShowMeasures();
  };
  RunRebuildCycle(cycle);
  // A cycle may count as successful and still leave no output model. That case is turned into a
  // failure and reported in the same style as the others.
  if (!FOutputModel && GetRebuildSucceeded()) {
    SetRebuildSucceeded(false);
    ReportRebuildFailure(cycle.Report, "Output model is NIL");
  }
}

// ---- The view

bool TOLastSpringAdjustFeatureForm::PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !document->GetView()) return false;
  document->GetMouseRay(x, y, origin, direction);
  return VectorLength3f(direction) > 0;
}

namespace {

// Only the first primitive of the target sketch can be edited. An empty sketch or a first
// primitive of another type gives null, which the mouse handlers treat as nothing to drag.
T2DPrimitivePolyLine* SpringFormFirstTarget(const TSysSketch& target) {
  return target.SketchPrimitives->First ? dynamic_cast<T2DPrimitivePolyLine*>(target.SketchPrimitives->First) : nullptr;
}

}  // namespace

// The base handler runs first in any case. The line is then offered the press together with its
// plane's matrix, and the view is redrawn only if the line accepts it. Nothing is morphed yet,
// since no point has moved.
void TOLastSpringAdjustFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  T2DPrimitivePolyLine* line = SpringFormFirstTarget(*FLines.Target);
  TVector3f origin{}, direction{};
  if (!btnEditStandard->isChecked() || !line || !PixelRay(x, y, origin, direction)) return;
  TMatrix4x4f m;
  FLines.Target->GetPlaneMatrix(m);
  if (line->MouseDown(button, shift, origin, direction, m)) RedrawView();
}

// While a point is dragged, the profile sketch is morphed anew on each accepted move, but not the
// mesh, which waits for Rebuild. The result is false on every path, even after a drag.
bool TOLastSpringAdjustFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  T2DPrimitivePolyLine* line = SpringFormFirstTarget(*FLines.Target);
  TVector3f origin{}, direction{};
  if (!btnEditStandard->isChecked() || !line || !PixelRay(x, y, origin, direction)) return false;
  TMatrix4x4f m;
  FLines.Target->GetPlaneMatrix(m);
  if (!line->MouseMove(shift, origin, direction, m)) return false;
  SyncMorphParameters();
  FLines.MorphSketch(*FLines.Source, *FLines.Target, *FLines.MorphedProfile, *FLines.Profile);
  // The grid and contour are recomputed during the drag only if at least one of them is switched
  // on.
  if (btnShowGrid->isChecked() || btnShowProfile->isChecked()) UpdateOverlays();
  RedrawView();
  return false;
}

void TOLastSpringAdjustFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  T2DPrimitivePolyLine* line = SpringFormFirstTarget(*FLines.Target);
  TVector3f origin{}, direction{};
  if (!btnEditStandard->isChecked() || !line || !PixelRay(x, y, origin, direction)) return;
  TMatrix4x4f m;
  FLines.Target->GetPlaneMatrix(m);
  // A release the line does not accept ends here. Otherwise the sketch is morphed once more, so
  // that it matches the point's final position.
  if (!line->MouseUp(button, shift, origin, direction, m)) return;
  SyncMorphParameters();
  FLines.MorphSketch(*FLines.Source, *FLines.Target, *FLines.MorphedProfile, *FLines.Profile);
  RedrawView();
}

// Draws in mode 0 only; other modes get just the base drawing.
void TOLastSpringAdjustFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (mode != 0) return;
  const TVector3f none{0, 0, 0};
  FLines.Grid->Draw(none, false, true, 0);
  FLines.MorphedContour->Draw(none, false, true, 0);
  for (T2DPrimitive* p : *FLines.MorphedProfile->SketchPrimitives) {
    auto* l = dynamic_cast<T2DPrimitivePolyLine*>(p);
    if (!l) continue;
    // Two passes are drawn, first in the profile colour and then as an outline in colour 0 on top.
    // The polyline's own fields steer this, so its colour is saved and put back; the outline flag
    // ends as false.
    const TColor colour = l->Colour;
    l->Colour = kSpringFormProfileColour;
    l->SetOutlineOnly(false);
    FLines.MorphedProfile->Draw(none, false, true, 0);
    l->Colour = 0;
    l->SetOutlineOnly(true);
    FLines.MorphedProfile->Draw(none, false, true, 0);
    l->Colour = colour;
    l->SetOutlineOnly(false);
  }
  // The target line and its handles appear under the same toggle that lets the mouse handlers move
  // them.
  if (btnEditStandard->isChecked()) {
    FLines.Target->Draw(none, false, true, 0);
    FLines.Target->DrawHandles(none, 0, true, false);
  }
}

// ---- Registration

namespace {

// After the form's state is read, the saved number is turned back into a link to a tree item.
TTreeFileKindHandler LastSpringAdjustRecord() {
  return ComponentStateRecord(afOLastSpringAdjust, 1,
                              [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
                                auto* form = dynamic_cast<TOLastSpringAdjustFeatureForm*>(item.GetData());
                                if (!form) return;
                                // Copied before the clear, which sets the field to 0. A saved 12
                                // is kept here, the field is reset, and item 12 is then linked,
                                // which writes the field anew. Zero or a negative number means no
                                // link, and the upper bound keeps the cast to 32 bits from
                                // changing the number.
                                const int64_t reference = form->refHeelStandardModel_SAVEREF;
                                form->ClearHeelStandard();
                                if (reference > 0 && reference <= INT32_MAX)
                                  form->AddFeatureLink(context.ItemAt(static_cast<int32_t>(reference)));
                              });
}

}  // namespace

// The class name given here is the key under which the document's factory creates the form, so it
// has to match the name used for it elsewhere.
void RegisterLastSpringAdjustForm() {
  RegisterFeatureClass("TOLastSpringAdjustFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastSpringAdjustFeatureForm>(document); });
  RegisterTreeFileKind(afOLastSpringAdjust, LastSpringAdjustRecord());
}

namespace {
// The initialiser registers the form during static initialisation; the comma expression only
// supplies a value for the constant.
const bool kOLastSpringAdjustFeatureFormRegistered = (RegisterLastSpringAdjustForm(), true);
}  // namespace
