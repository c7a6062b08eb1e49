/*
 * Traces an ear channel from a picked start on the shell and uses the trace to place linked
 * features. The start is kept as a ray in FSelection; ApplyPick intersects it with a mesh, and
 * FChannel does the tracing and placing. BindChannel must run before an operation on the channel:
 * it looks the links up in the tree, hands the channel adapters to the live features and copies
 * the controls into its settings. FSyncingSteps stops the mirrored step controls and the channel
 * from echoing changes to each other. Drawing reads the channel's last result and never traces.
 */
#include "hearing/shell/qt/OExtractChannelFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "editing/qt/ProgressBarGaugeUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOExtractChannelFeatureForm);

namespace {

TPBSpinEdit* OExtractChannelSpin(QWidget* parent, const char* name, int min, int max, int value, int step = 1) {
  TPBSpinEdit* edit = NewSpinEdit(parent, name, min, max, value);
  edit->SetIncrement(step);
  return edit;
}

TPBSuperSpin* OExtractChannelSuper(QWidget* parent, const char* name, double min, double max, double value,
                                   double step) {
  return NewRangeEdit<TPBSuperSpin>(parent, name, min, max, value, 2, step);
}

// The range starts at 0, so a spin edit mirrored with the bar needs a minimum of 0 too.
QSlider* OExtractChannelTrackBar(QWidget* parent, const char* name, int max, int value) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, max);
  bar->setValue(value);
  return bar;
}

// One line high, because SetReference leaves at most one entry in a list.
QListWidget* OExtractChannelList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedHeight(24);
  return list;
}

}  // namespace

// The link interfaces of the channel over the live linked features; bound
// before each operation.
class TOExtractChannelFeatureForm::TLinkAdapters : public TExtractChannelTransformLink,
                                                   public TExtractChannelSplineCutLink,
                                                   public TExtractChannelFilletLink,
                                                   public TExtractChannelShapeBoolLink,
                                                   public TExtractChannelVentLink {
 public:
  // Borrowed pointers, null where nothing of that class is linked. BindChannel sets them afresh,
  // and they hold only as long as the linked features stay in the tree.
  TOTransformFeatureForm* Transform = nullptr;
  TOSplineCutFeatureForm* SplineCut = nullptr;
  TOFilletFeature* Fillet = nullptr;
  TOShapeBoolFeatureForm* ShapeBool = nullptr;
  TOVentFeatureForm* Vent = nullptr;
  TAssemblyForm* Document = nullptr;

  // Without a linked transform the placement reads as the identity, so callers need no special
  // case.
  TMatrix4x4f GetTransformMatrix() override {
    TMatrix4x4f m = IdentityMatrix4x4f;
    if (Transform) Transform->GetMatrix(m);
    return m;
  }
  void SetTransformMatrix(const TMatrix4x4f& M) override {
    if (!Transform) return;
    Transform->SetCurrentMatrix(M);
    // Rebuilt after the matrix is set, so that the transform node works with the new placement at
    // once.
    Transform->Rebuild();
  }
  // Both of the spline cut's selections cleared; the points stored, not
  // applied; the cut spline built through them.
  void ClearPoints() override {
    if (SplineCut) SplineCut->ClearBalls();
  }
  void AddRayPoint(const TVector3f& Origin, const TVector3f& Direction) override {
    if (SplineCut) SplineCut->AddBall(Origin, Direction);
  }
  void FinishPoints() override {
    if (SplineCut) SplineCut->MakeCutSpline();
  }
  void ClearSelection() override {
    if (!Fillet) return;
    // The control points are created on demand here and not in AddClosestPoint, which drops its
    // point when they are missing. ClearSelection therefore has to come before the first point.
    if (!Fillet->LegacyControlPoints) Fillet->LegacyControlPoints = std::make_unique<TvoSelectionComponentA>();
    Fillet->LegacyControlPoints->ClearSelections();
  }
  void AddClosestPoint(const TVector3f& Origin, const TVector3f& Direction) override {
    if (Fillet && Fillet->LegacyControlPoints) Fillet->LegacyControlPoints->StoreClosest(Origin, Direction);
  }
  void SetControlPointRay(const TVector3f& Origin, const TVector3f& Direction) override {
    if (ShapeBool) ShapeBool->SetControlPointRay(Origin, Direction);
  }
  // The reference is the vent's own, not one of this form's eight links, and its mesh comes from
  // the document. Null when the vent, its reference or the document is missing.
  TSysModel* ReferenceModel() override {
    TFeatureTreeItem* item = Vent ? Vent->ReferenceModelItem() : nullptr;
    return item && Document ? Document->GetItemModel(item) : nullptr;
  }
  void ClearMarkers() override {
    if (Vent) Vent->ClearMarkers();
  }
  void AddMarker(const TVector3f& Origin, const TVector3f& Direction) override {
    if (Vent) Vent->AddMarker(Origin, Direction);
  }
};

TOExtractChannelFeatureForm::TOExtractChannelFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FSelection(std::make_unique<TvoSelectionComponentA>()),
      FAdapters(std::make_unique<TLinkAdapters>()) {
  setWindowTitle(QStringLiteral("Extract ear channel"));
  FSelection->Selection = false;
  // RayHit also uses this cell size when it has to build a search structure for a mesh.
  FSelection->GridSize = 0.25f;
  FSelection->SelectBothVerticesAndFacets = false;
  // The Build methods insert tabs at given indices, and an insertion shifts the tabs at or after
  // it, so the order of the calls matters. The gauge below needs BuildPlacement to have made its
  // progress bar.
  BuildSettings();
  BuildReferences();
  BuildPlacement();
  FGauge1 = NewProgressBarGauge(Gauge1);
  SetGauge(FGauge1.get());
  // The callbacks capture this form, which owns the channel as a member, so the channel does not
  // outlive what they use. They have to be in place before the channel first reports a change.
  FChannel.OnStepsChanged = [this] { ShowChannelSteps(); };
  FChannel.OnRedraw = [this] { RedrawChannelView(); };
  connect(TC1, &QTabWidget::currentChanged, this, [this](int) { TC1->currentWidget()->raise(); });
}

TOExtractChannelFeatureForm::~TOExtractChannelFeatureForm() = default;

// ---- Building the window

void TOExtractChannelFeatureForm::BuildSettings() {
  TC1->setTabText(tabSlices, QStringLiteral("Slices"));
  QWidget* slices = PanelSettings;
  auto* rows = new QVBoxLayout(slices);
  auto* show = new QGroupBox(QStringLiteral("Show"), slices);
  show->setObjectName(QStringLiteral("GroupBoxShow"));
  auto* grid = new QGridLayout(show);
  SpinEditStartStepSamples = OExtractChannelSpin(show, "SpinEditStartStepSamples", 0, 300, 0);
  TrackBarStartStepSamples = OExtractChannelTrackBar(show, "TrackBarStartStepSamples", 300, 0);
  // Raw samples get a longer range than the filtered channel, 600 against 300; OpenGLDraw cuts
  // either down to the points that exist.
  SpinEditEndStepSamples = OExtractChannelSpin(show, "SpinEditEndStepSamples", 0, 600, 300);
  TrackBarEndStepSamples = OExtractChannelTrackBar(show, "TrackBarEndStepSamples", 600, 300);
  SpinEditStartStepSmooth = OExtractChannelSpin(show, "SpinEditStartStepSmooth", 0, 300, 0);
  TrackBarStartStepSmooth = OExtractChannelTrackBar(show, "TrackBarStartStepSmooth", 300, 0);
  SpinEditEndStepSmooth = OExtractChannelSpin(show, "SpinEditEndStepSmooth", 0, 300, 300);
  TrackBarEndStepSmooth = OExtractChannelTrackBar(show, "TrackBarEndStepSmooth", 300, 300);
  AddRow(grid, "LabelStartStepSamples", "Samples from", TrackBarStartStepSamples, SpinEditStartStepSamples);
  AddRow(grid, "LabelEndStepSamples", "Samples to", TrackBarEndStepSamples, SpinEditEndStepSamples);
  AddRow(grid, "LabelStartStepSmooth", "Channel start", TrackBarStartStepSmooth, SpinEditStartStepSmooth);
  AddRow(grid, "LabelEndStepSmooth", "Channel end", TrackBarEndStepSmooth, SpinEditEndStepSmooth);
  rows->addWidget(show);
  CheckBox1 = NewCheckBox(slices, "CheckBox1", "Show samples", false);
  CheckBox2 = NewCheckBox(slices, "CheckBox2", "Show filtered", true);
  rows->addWidget(CheckBox1);
  rows->addWidget(CheckBox2);
  auto* sliceButtons = new QHBoxLayout;
  btnFindEndPoints = NewButton(slices, "btnFindEndPoints", "Find endpoints", nullptr);
  btnReslice = NewButton(slices, "btnReslice", "Reslice", nullptr);
  sliceButtons->addWidget(btnFindEndPoints);
  sliceButtons->addWidget(btnReslice);
  rows->addLayout(sliceButtons);
  rows->addStretch(1);
  // Connected after the controls have their first values, so filling them in does not send
  // half-built settings to the channel or redraw the view.
  ConnectStepPair(SpinEditStartStepSamples, TrackBarStartStepSamples, SpinEditEndStepSamples, TrackBarEndStepSamples);
  ConnectStepPair(SpinEditStartStepSmooth, TrackBarStartStepSmooth, SpinEditEndStepSmooth, TrackBarEndStepSmooth);
  // The boxes affect drawing alone: a redraw is enough and the trace is kept.
  for (QCheckBox* box : {CheckBox1, CheckBox2})
    connect(box, &QCheckBox::toggled, this, [this] { RedrawChannelView(); });
  connect(btnFindEndPoints, &QPushButton::clicked, this, [this] { BtnFindEndPointsClick(); });
  connect(btnReslice, &QPushButton::clicked, this, [this] { BtnResliceClick(); });

  PanelTracing = new QWidget(TC1);
  PanelTracing->setObjectName(QStringLiteral("PanelTracing"));
  TC1->insertTab(tabTracing, PanelTracing, QStringLiteral("Tracing"));
  auto* tracingRows = new QVBoxLayout(PanelTracing);
  auto* tracing = new QGroupBox(QStringLiteral("Tracing"), PanelTracing);
  tracing->setObjectName(QStringLiteral("GroupBoxTracing"));
  auto* t = new QGridLayout(tracing);
  // Changing a tracing or filtering value does nothing by itself. TakeSettings reads it the next
  // time BindChannel runs, so the trace on screen may stem from earlier values.
  SpinEditNumberSteps = OExtractChannelSpin(tracing, "SpinEditNumberSteps", 0, 2000, 300, 10);
  SuperSpinStepLength = OExtractChannelSuper(tracing, "SuperSpinStepLength", 0.01, 10, 0.1, 0.05);
  SpinEditMaxSampleDistance = OExtractChannelSpin(tracing, "SpinEditMaxSampleDistance", 0, 2000, 333, 10);
  SuperSpinSliceRadius = OExtractChannelSuper(tracing, "SuperSpinSliceRadius", 1, 50, 15, 1);
  SpinEditInitialSteps = OExtractChannelSpin(tracing, "SpinEditInitialSteps", 0, 2000, 30);
  SpinEditNumSamplesDirectionTracing = OExtractChannelSpin(tracing, "SpinEditNumSamplesDirectionTracing", 1, 2000, 30);
  AddRow(t, "LabelNumberSteps", "Number of steps:", SpinEditNumberSteps);
  AddRow(t, "LabelStepLength", "Step length (mm):", SuperSpinStepLength);
  AddRow(t, "LabelMaxSampleDistance", "Max sample dist (%):", SpinEditMaxSampleDistance);
  AddRow(t, "LabelSliceRadius", "Slice radius (mm):", SuperSpinSliceRadius);
  AddRow(t, "LabelInitialSteps", "Number of initial steps:", SpinEditInitialSteps);
  AddRow(t, "LabelNumSamplesDirectionTracing",
         "Number of samples for\ndirection calculation:", SpinEditNumSamplesDirectionTracing);
  tracingRows->addWidget(tracing);
  auto* filtering = new QGroupBox(QStringLiteral("Filtering"), PanelTracing);
  filtering->setObjectName(QStringLiteral("GroupBoxFiltering"));
  auto* f = new QGridLayout(filtering);
  ComboBoxFilterType = NewComboBox(filtering, "ComboBoxFilterType", {QStringLiteral("Box")}, 0);
  SpinEditFilterWidth = OExtractChannelSpin(filtering, "SpinEditFilterWidth", 1, 200, 20);
  SpinEditNumSamplesDirectionRefine = OExtractChannelSpin(filtering, "SpinEditNumSamplesDirectionRefine", 1, 200, 16);
  AddRow(f, "LabelFilterType", "Filter type:", ComboBoxFilterType);
  AddRow(f, "LabelFilterWidth", "Filter  width (samples):", SpinEditFilterWidth);
  AddRow(f, "LabelNumSamplesDirectionRefine",
         "Number of samples for\ndirection calculation:", SpinEditNumSamplesDirectionRefine);
  tracingRows->addWidget(filtering);
  tracingRows->addStretch(1);
}

void TOExtractChannelFeatureForm::BuildReferences() {
  PanelReferences = new QWidget(TC1);
  PanelReferences->setObjectName(QStringLiteral("PanelReferences"));
  TC1->insertTab(tabReferences, PanelReferences, QStringLiteral("References"));
  auto* rows = new QVBoxLayout(PanelReferences);
  auto* grid = new QGridLayout;
  QWidget* p = PanelReferences;
  ListBoxElectronicTransformation = OExtractChannelList(p, "ListBoxElectronicTransformation");
  ListBoxSplineCut = OExtractChannelList(p, "ListBoxSplineCut");
  ListBoxFillet = OExtractChannelList(p, "ListBoxFillet");
  ListBoxTransducerExit = OExtractChannelList(p, "ListBoxTransducerExit");
  ListBoxVent = OExtractChannelList(p, "ListBoxVent");
  ListBoxElectronicModel = OExtractChannelList(p, "ListBoxElectronicModel");
  ListBoxInnerShellModel = OExtractChannelList(p, "ListBoxInnerShellModel");
  ListBoxEarModel = OExtractChannelList(p, "ListBoxEarModel");
  // The order must be that of TRef, because lists are looked up by that index here and in
  // SetReference. A swapped pair would show a link under the wrong label.
  FLists = {ListBoxElectronicTransformation, ListBoxSplineCut,       ListBoxFillet,  ListBoxTransducerExit, ListBoxVent,
            ListBoxElectronicModel,          ListBoxInnerShellModel, ListBoxEarModel};
  AddRow(grid, "LabelElectronicTransformation", "Electronic transformation:", ListBoxElectronicTransformation);
  AddRow(grid, "LabelSplineCut", "Spline cut:", ListBoxSplineCut);
  AddRow(grid, "LabelFillet", "Fillet:", ListBoxFillet);
  AddRow(grid, "LabelTransducerExit", "Transducer exit:", ListBoxTransducerExit);
  AddRow(grid, "LabelVent", "Vent:", ListBoxVent);
  AddRow(grid, "LabelElectronicModel", "Electronic model:", ListBoxElectronicModel);
  AddRow(grid, "LabelInnerShellModel", "Inner shell model:", ListBoxInnerShellModel);
  AddRow(grid, "LabelEarModel", "Ear model:", ListBoxEarModel);
  rows->addLayout(grid);
  chkboxBaseTracingOnFillet = NewCheckBox(p, "chkboxBaseTracingOnFillet", "Base tracing on fillet", false);
  rows->addWidget(chkboxBaseTracingOnFillet);
  auto* fills = new QGridLayout;
  btnFillSplineCut = NewButton(p, "btnFillSplineCut", "Fill spline cut", nullptr);
  btnFillFillet = NewButton(p, "btnFillFillet", "Fill fillet", nullptr);
  btnFillTransExit = NewButton(p, "btnFillTransExit", "Fill trans. exit", nullptr);
  btnFillVentilation = NewButton(p, "btnFillVentilation", "Fill ventilation", nullptr);
  fills->addWidget(btnFillSplineCut, 0, 0);
  fills->addWidget(btnFillFillet, 0, 1);
  fills->addWidget(btnFillTransExit, 1, 0);
  fills->addWidget(btnFillVentilation, 1, 1);
  rows->addLayout(fills);
  rows->addStretch(1);
  // Pressing an entry clears that model link; the other five lists do not react. The slot is
  // captured by value, since the loop variable is gone by the time the signal comes.
  for (const TRef which : {refElectronicModelLink, refInnerShellModelLink, refEarModelLink})
    connect(FLists[size_t(which)], &QListWidget::itemPressed, this, [this, which] { ModelListClicked(which); });
  connect(chkboxBaseTracingOnFillet, &QCheckBox::toggled, this, [this] { ChkboxBaseTracingOnFilletClick(); });
  connect(btnFillSplineCut, &QPushButton::clicked, this, [this] { AutoFillSplineCut(); });
  connect(btnFillFillet, &QPushButton::clicked, this, [this] { AutoFillFillet(); });
  // The transducer exit is a shape boolean form, hence the different name of the method called.
  connect(btnFillTransExit, &QPushButton::clicked, this, [this] { AutoFillShapeBool(); });
  // "Fill ventilation" does nothing: only the auto fill trigger fills the vent.
}

void TOExtractChannelFeatureForm::BuildPlacement() {
  PanelAutoplace = new QWidget(TC1);
  PanelAutoplace->setObjectName(QStringLiteral("PanelAutoplace"));
  TC1->insertTab(tabAutoplace, PanelAutoplace, QStringLiteral("Autoplace"));
  auto* rows = new QVBoxLayout(PanelAutoplace);
  // Captures by reference the layout pointer of this call, so the helper must not be kept beyond
  // it.
  const auto group = [&](const char* name, const char* caption) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), PanelAutoplace);
    box->setObjectName(QString::fromLatin1(name));
    rows->addWidget(box);
    return box;
  };
  QGroupBox* ends = group("GroupBoxEndPointCriteria", "End point criteria");
  auto* e = new QGridLayout(ends);
  SuperSpinChannelMaxRadius = OExtractChannelSuper(ends, "SuperSpinChannelMaxRadius", 1, 50, 12, 0.5);
  SuperSpinMaxSliceChannelAngle = OExtractChannelSuper(ends, "SuperSpinMaxSliceChannelAngle", 1, 50, 25, 1);
  AddRow(e, "LabelChannelMaxRadius", "Channel max radius (mm):", SuperSpinChannelMaxRadius);
  AddRow(e, "LabelMaxSliceChannelAngle", "Slice/channel walll max\nangle (degrees):", SuperSpinMaxSliceChannelAngle);
  QGroupBox* electronic = group("GroupBoxElectronic", "Electronic");
  auto* el = new QGridLayout(electronic);
  SuperSpinElectronicMaxUDTilt = OExtractChannelSuper(electronic, "SuperSpinElectronicMaxUDTilt", 0, 180, 25, 1);
  SuperSpinElectronicMaxLRTilt = OExtractChannelSuper(electronic, "SuperSpinElectronicMaxLRTilt", 0, 180, 25, 1);
  AddRow(el, "LabelElectronicMaxUDTilt", "Max. up/down tilt (degrees):", SuperSpinElectronicMaxUDTilt);
  AddRow(el, "LabelElectronicMaxLRTilt", "Max. left/right tilt (degrees):", SuperSpinElectronicMaxLRTilt);
  QGroupBox* vent = group("GroupBoxVentilation", "Ventilation");
  auto* v = new QGridLayout(vent);
  SuperSpinVentBottomOffset = OExtractChannelSuper(vent, "SuperSpinVentBottomOffset", 1, 180, 25, 1);
  AddRow(v, "LabelVentBottomOffset", "Offset from trans. exit (mm): ", SuperSpinVentBottomOffset);
  QGroupBox* orientation = group("GroupBoxOrientation", "Orientation");
  auto* o = new QVBoxLayout(orientation);
  CheckBoxFlipUpDownVector = NewCheckBox(orientation, "CheckBoxFlipUpDownVector", "Flip up/down vector", false);
  o->addWidget(CheckBoxFlipUpDownVector);
  rows->addStretch(1);

  PanelManuelPlacement = new QWidget(TC1);
  PanelManuelPlacement->setObjectName(QStringLiteral("PanelManuelPlacement"));
  TC1->insertTab(tabManuelPlacement, PanelManuelPlacement, QStringLiteral("Manuel placement"));
  auto* m = new QVBoxLayout(PanelManuelPlacement);
  auto* iterations = new QGroupBox(QStringLiteral("Iterations:"), PanelManuelPlacement);
  iterations->setObjectName(QStringLiteral("GroupBoxIterations"));
  auto* it = new QGridLayout(iterations);
  SpinEditMoveClearIterations = OExtractChannelSpin(iterations, "SpinEditMoveClearIterations", 0, 2000, 50, 10);
  SpinEditDropIterations = OExtractChannelSpin(iterations, "SpinEditDropIterations", 0, 2000, 50, 10);
  SpinEditAutoPlaceIterations = OExtractChannelSpin(iterations, "SpinEditAutoPlaceIterations", 0, 2000, 50, 10);
  btnInitialPlacement = NewButton(iterations, "btnInitialPlacement", "Initial placement", nullptr);
  btnMoveClear = NewButton(iterations, "btnMoveClear", "Move clear", nullptr);
  btnDrop = NewButton(iterations, "btnDrop", "Drop", nullptr);
  btnResetLock = NewButton(iterations, "btnResetLock", "Reset lock", nullptr);
  btnAutoPlace = NewButton(iterations, "btnAutoPlace", "Verify auto", nullptr);
  it->addWidget(btnInitialPlacement, 0, 0, 1, 2);
  it->addWidget(btnMoveClear, 1, 0);
  it->addWidget(SpinEditMoveClearIterations, 1, 1);
  it->addWidget(btnDrop, 2, 0);
  it->addWidget(SpinEditDropIterations, 2, 1);
  it->addWidget(btnAutoPlace, 3, 0);
  it->addWidget(SpinEditAutoPlaceIterations, 3, 1);
  it->addWidget(btnResetLock, 4, 0, 1, 2);
  m->addWidget(iterations);
  RadioGroupLockOptions = new TRadioGroup(PanelManuelPlacement);
  RadioGroupLockOptions->setObjectName(QStringLiteral("RadioGroupLockOptions"));
  RadioGroupLockOptions->setTitle(QStringLiteral("Lock drop operation to"));
  RadioGroupLockOptions->SetItems({QStringLiteral("Channel orientation"), QStringLiteral("Initial orientation")});
  RadioGroupLockOptions->SetItemIndex(1);
  m->addWidget(RadioGroupLockOptions);
  CheckBoxAutoPlaceEnabled = NewCheckBox(PanelManuelPlacement, "CheckBoxAutoPlaceEnabled", "Enable auto place", false);
  m->addWidget(CheckBoxAutoPlaceEnabled);
  Panel1 = new QWidget(PanelManuelPlacement);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* gaugeRow = new QVBoxLayout(Panel1);
  Gauge1 = new QProgressBar(Panel1);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  // The same 0 to 100 range that Rebuild sets on the gauge before it traces.
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  gaugeRow->addWidget(Gauge1);
  m->addWidget(Panel1);
  m->addStretch(1);
  connect(btnInitialPlacement, &QPushButton::clicked, this, [this] { BtnInitialPlacementClick(); });
  connect(btnMoveClear, &QPushButton::clicked, this, [this] { BtnMoveClearClick(); });
  connect(btnDrop, &QPushButton::clicked, this, [this] { BtnDropClick(); });
  connect(btnResetLock, &QPushButton::clicked, this, [this] { BtnResetLockClick(); });
  // This button goes through the form's Apply instead of calling AutoPlace directly; automatic
  // placement itself is a step of Rebuild.
  connect(btnAutoPlace, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
}

// Mirrored track bar and spin edit pairs; a start cannot pass its end, an
// end cannot fall below its start.
void TOExtractChannelFeatureForm::ConnectStepPair(TPBSpinEdit* startEdit, QSlider* startBar, TPBSpinEdit* endEdit,
                                                  QSlider* endBar) {
  // Takes the value just changed and reads its partner from the partner's spin edit. The moved end
  // gives way: with the end at 100, a start dragged to 150 stops at 100; with the start at 60, an
  // end dragged to 40 stops at 60.
  const auto settle = [this, startEdit, startBar, endEdit, endBar](bool fromStart, int value) {
    // The four setters below fire the same handlers again. The flag cuts that recursion short, so
    // one user action is settled once.
    if (FSyncingSteps) return;
    FSyncingSteps = true;
    int start = fromStart ? value : startEdit->GetValue();
    int end = fromStart ? endEdit->GetValue() : value;
    if (fromStart)
      start = std::min(start, end);
    else
      end = std::max(end, start);
    // Both controls of both ends are written, which also pulls back the slider or edit that the
    // user moved too far.
    startEdit->SetValue(start);
    startBar->setValue(start);
    endEdit->SetValue(end);
    endBar->setValue(end);
    FSyncingSteps = false;
    // Called after the flag is cleared and for both pairs, although it reads just the filtered
    // channel's edits. The sample range goes no further than the controls and is read when
    // drawing.
    TakeChannelSteps();
    RedrawChannelView();
  };
  connect(startBar, &QSlider::valueChanged, this, [settle](int v) { settle(true, v); });
  connect(endBar, &QSlider::valueChanged, this, [settle](int v) { settle(false, v); });
  startEdit->OnChangeValue = [settle, startEdit](TObject*) { settle(true, startEdit->GetValue()); };
  endEdit->OnChangeValue = [settle, endEdit](TObject*) { settle(false, endEdit->GetValue()); };
}

// The way back from channel to controls, run when the channel changes its own steps, for instance
// after finding the ends. The guard leaves a running settle in charge, and setting the flag keeps
// these writes from being handed to the channel again.
void TOExtractChannelFeatureForm::ShowChannelSteps() {
  if (FSyncingSteps) return;
  FSyncingSteps = true;
  SpinEditStartStepSmooth->SetValue(FChannel.GetStartStep());
  TrackBarStartStepSmooth->setValue(FChannel.GetStartStep());
  SpinEditEndStepSmooth->SetValue(FChannel.GetEndStep());
  TrackBarEndStepSmooth->setValue(FChannel.GetEndStep());
  FSyncingSteps = false;
}

void TOExtractChannelFeatureForm::TakeChannelSteps() {
  // The handler is set aside while both steps are stored. Say the edits hold 50 and 120 and the
  // channel 0 and 300: if storing 50 fired the handler, ShowChannelSteps would put 300 into the
  // end edit before it was read, and 120 would be lost.
  const std::function<void()> keep = std::move(FChannel.OnStepsChanged);
  FChannel.SetStartStep(SpinEditStartStepSmooth->GetValue());
  FChannel.SetEndStep(SpinEditEndStepSmooth->GetValue());
  FChannel.OnStepsChanged = keep;
}

// The one place where the controls reach the channel's settings. The edits hold doubles and the
// settings floats, hence the casts. It runs as the last step of BindChannel, so callers of that
// need not call it.
void TOExtractChannelFeatureForm::TakeSettings() {
  TExtractChannelSettings& s = FChannel.Settings;
  s.NumberSteps = SpinEditNumberSteps->GetValue();
  s.StepLength = static_cast<float>(SuperSpinStepLength->GetValue());
  s.MaxSampleDistance = SpinEditMaxSampleDistance->GetValue();
  s.SliceRadius = static_cast<float>(SuperSpinSliceRadius->GetValue());
  s.NumSamplesDirectionTracing = SpinEditNumSamplesDirectionTracing->GetValue();
  s.FilterWidth = SpinEditFilterWidth->GetValue();
  s.NumSamplesDirectionRefine = SpinEditNumSamplesDirectionRefine->GetValue();
  s.ChannelMaxRadius = static_cast<float>(SuperSpinChannelMaxRadius->GetValue());
  s.MaxSliceChannelAngle = static_cast<float>(SuperSpinMaxSliceChannelAngle->GetValue());
  s.ElectronicMaxUDTilt = static_cast<float>(SuperSpinElectronicMaxUDTilt->GetValue());
  s.ElectronicMaxLRTilt = static_cast<float>(SuperSpinElectronicMaxLRTilt->GetValue());
  s.FlipUpDownVector = CheckBoxFlipUpDownVector->isChecked();
  TakeChannelSteps();
}

// Passing null installs a gauge without a display, created once and kept. After the constructor
// FGauge is therefore never null, and the form and the channel report to the same gauge.
void TOExtractChannelFeatureForm::SetGauge(TGauge* gauge) {
  if (!gauge) {
    if (!FHiddenGauge) FHiddenGauge = std::make_unique<TGauge>();
    gauge = FHiddenGauge.get();
  }
  FGauge = gauge;
  FChannel.Gauge = gauge;
}

void TOExtractChannelFeatureForm::RedrawChannelView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- References

int64_t& TOExtractChannelFeatureForm::Reference(TRef which) {
  // The table is indexed by TRef and must keep its order, as FLists does. It lets the link code
  // and the tree-file record treat the eight separately stored fields as one array.
  int64_t* refs[refCount] = {&refElectronicTransformation_SAVEREF,
                             &refSplineCut_SAVEREF,
                             &refFillet_SAVEREF,
                             &refShapeBool_SAVEREF,
                             &refVent_SAVEREF,
                             &refElectronicModel_SAVEREF,
                             &refInnerShellModel_SAVEREF,
                             &refEarModel_SAVEREF};
  return *refs[which];
}

// The stored item pointer is compared, not dereferenced, until the same pointer turns up in the
// tree; a deleted item thus gives null. Comparing the feature as well catches an item that now
// carries another one. Each call walks the tree, so a result should be used at once and not
// stored.
TFeatureTreeItem* TOExtractChannelFeatureForm::ReferenceItem(TRef which) const {
  const TLink& link = FLinks[size_t(which)];
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

// The fillet waits for nothing unless tracing is based on it; the models
// always.
bool TOExtractChannelFeatureForm::Dependency(TRef which) const {
  // Without this exception the fillet would wait for the channel's own consumer and the channel
  // for the fillet it fills. The last line relies on the three models coming last in TRef.
  if (which == refFilletLink) return chkboxBaseTracingOnFillet->isChecked();
  return which >= refElectronicModelLink;
}

// Replaces or, with null, clears one link, and keeps list entry, link, stored reference and
// dependant entry in step. Code that changes a link should go through here, or a feature may keep
// notifying this form after it was unlinked.
void TOExtractChannelFeatureForm::SetReference(TRef which, TFeatureTreeItem* item) {
  TLink& link = FLinks[size_t(which)];
  // The old link has to be found before it is overwritten below. Dependency is asked for its
  // present answer, so a change of the fillet check box must move the dependant entry itself.
  if (TFeatureTreeItem* old = ReferenceItem(which))
    if (IFeatureInterface* linked = GetItemFeatureInterface(old); linked && FTreeItem && Dependency(which))
      linked->RemoveDependant(FTreeItem);
  FLists[size_t(which)]->clear();
  link = {};
  Reference(which) = 0;
  // By now the slot is fully empty, so clearing and a feature without data both end here in a
  // consistent state.
  if (!item || !item->GetData()) return;
  link = {item, item->GetData()};
  Reference(which) = FeatureRefValue(item->GetData());
  FLists[size_t(which)]->addItem(QString::fromStdString(item->GetText()));
  // A form not yet in the tree has no item to register and is linked without a dependant entry.
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem && Dependency(which))
    linked->AddDependant(FTreeItem);
}

void TOExtractChannelFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  // While the form shows, items picked in the tree count as links just on the References tab. A
  // hidden form takes them at any time, which lets the tree-file record use this method.
  if (isVisible() && TC1->currentIndex() != tabReferences) return;
  switch (TAssyForm::KindOf(item)) {
    case afOTransform:
      SetReference(refTransform, item);
      break;
    case afOSplineCut:
      SetReference(refSplineCutLink, item);
      break;
    case afOFilletFeature:
      SetReference(refFilletLink, item);
      break;
    case afOShapeBool:
      SetReference(refShapeBoolLink, item);
      break;
    case afOVent:
      SetReference(refVentLink, item);
      break;
    case afPModel:
      // A model goes to the first slot without a live link: the first one dropped is the
      // electronic model, the second the inner shell, the third the ear. With all three taken a
      // further model is ignored; an entry has to be cleared first.
      for (const TRef which : {refElectronicModelLink, refInnerShellModelLink, refEarModelLink})
        if (!ReferenceItem(which)) {
          SetReference(which, item);
          break;
        }
      break;
    default:
      break;
  }
}

void TOExtractChannelFeatureForm::ModelListClicked(TRef which) {
  if (which >= refElectronicModelLink) SetReference(which, nullptr);
}

void TOExtractChannelFeatureForm::ClearReferences() {
  for (int32_t i = 0; i < refCount; ++i) SetReference(static_cast<TRef>(i), nullptr);
}

void TOExtractChannelFeatureForm::ChkboxBaseTracingOnFilletClick() {
  const bool on = chkboxBaseTracingOnFillet->isChecked();
  // While tracing starts from the fillet, its points are an input, so filling them from the trace
  // is switched off.
  btnFillFillet->setEnabled(!on);
  // The link itself stays; only the dependant entry follows the box. During loading or outside the
  // tree there is nothing to move.
  if (FLoading || !FTreeItem) return;
  if (TFeatureTreeItem* fillet = ReferenceItem(refFilletLink))
    if (IFeatureInterface* linked = GetItemFeatureInterface(fillet)) {
      if (on)
        linked->AddDependant(FTreeItem);
      else
        linked->RemoveDependant(FTreeItem);
    }
}

// Refreshes what the channel can reach. Pointers from an earlier call may belong to features
// deleted since, which is why the operations bind again rather than rely on the last binding.
void TOExtractChannelFeatureForm::BindChannel() {
  const auto data = [this](TRef which) -> TObject* {
    TFeatureTreeItem* item = ReferenceItem(which);
    return item ? item->GetData() : nullptr;
  };
  const auto model = [this](TRef which) -> TSysModel* {
    TFeatureTreeItem* item = ReferenceItem(which);
    return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
  };
  TLinkAdapters& a = *FAdapters;
  a.Document = FAssemblyForm;
  // The casts give null for an empty slot and for a feature of another class alike, so the lines
  // below treat both as not linked.
  a.Transform = dynamic_cast<TOTransformFeatureForm*>(data(refTransform));
  a.SplineCut = dynamic_cast<TOSplineCutFeatureForm*>(data(refSplineCutLink));
  a.Fillet = dynamic_cast<TOFilletFeature*>(data(refFilletLink));
  a.ShapeBool = dynamic_cast<TOShapeBoolFeatureForm*>(data(refShapeBoolLink));
  a.Vent = dynamic_cast<TOVentFeatureForm*>(data(refVentLink));
  // One adapter object implements all five interfaces. The channel gets it for a link just when
  // the feature behind that link exists, and null otherwise, so a null pointer tells it the link
  // is missing.
  FChannel.ElectronicTransformation = a.Transform ? &a : nullptr;
  FChannel.Fillet = a.Fillet ? &a : nullptr;
  FChannel.ShapeBool = a.ShapeBool ? &a : nullptr;
  FChannel.Vent = a.Vent ? &a : nullptr;
  FChannel.SplineCut = a.SplineCut ? &a : nullptr;
  FChannel.ElectronicModel = model(refElectronicModelLink);
  FChannel.InnerShellModel = model(refInnerShellModelLink);
  TakeSettings();
}

// ---- Picking and tracing

bool TOExtractChannelFeatureForm::RayHit(TSysModel& model, const TVector3f& origin, const TVector3f& direction,
                                         TVector3f& hit, TVector3f& normal) const {
  // An empty mesh has nothing to hit, and no search structure is built for it. On a miss the
  // normal is left as it was, so callers must test the result first.
  if (model.Facets.Count == 0) return false;
  // Built on the first ray and then left on the mesh, so later picks on the same mesh reuse it.
  if (!model.Facets.GetSearchCube()) model.Facets.CreateSearchCube(nullptr, FSelection->GridSize);
  TFacetSearchCubeAbstract* cube = model.Facets.GetSearchCube();
  TSysFacet* facet = nullptr;
  if (cube) cube->IntersectLine(origin, VectorNormalize3f(direction), 0, 1e6f, facet, hit);
  if (!facet) return false;
  normal = facet->Normal;
  return true;
}

// Holds at most one pick, since the old one is cleared first. With both models unset the ray is
// stored without being applied to a mesh; ApplyPick does that later, which lets the same ray be
// tried on a mesh that has changed.
void TOExtractChannelFeatureForm::StorePick(const TVector3f& origin, const TVector3f& direction) {
  FSelection->ClearSelections();
  FSelection->IModel = nullptr;
  FSelection->OModel = nullptr;
  FSelection->StoreClosest(origin, VectorNormalize3f(direction));
}

// True as soon as a ray is stored, even if it last missed; whether it hits is ApplyPick's answer.
bool TOExtractChannelFeatureForm::HasPickedPoint() const { return FSelection->Count > 0; }

// Solves the stored ray against the given mesh and returns the hit with the reversed facet normal
// as tracing direction: a facet facing (0, 0, 1) gives (0, 0, -1). The method is const, yet it
// updates Found and HitPoint in the stored pick.
bool TOExtractChannelFeatureForm::ApplyPick(TSysModel& model, TVector3f& hit, TVector3f& inward) const {
  TssaSelectionPtr* op = FSelection->GetSelection(0);
  TssaClosestSelection* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  if (!c) return false;
  TVector3f normal;
  c->Found = RayHit(model, c->Point, c->Direction, hit, normal);
  if (!c->Found) return false;
  c->HitPoint = hit;
  inward = VectorNegate3f(VectorNormalize3f(normal));
  return true;
}

bool TOExtractChannelFeatureForm::PickStartRay(const TVector3f& origin, const TVector3f& direction) {
  TSysModel* input = GetInputModel();
  if (!input || input->Facets.Count == 0) return false;
  TVector3f hit, normal;
  // A miss discards the earlier pick too, so a click beside the shell clears the start, and with
  // it the drawn channel.
  if (!RayHit(*input, origin, direction, hit, normal)) {
    FSelection->ClearSelections();
    FChannel.HasPickedPoint = false;
    RedrawChannelView();
    return false;
  }
  // The pick is stored before tracing so that FormShow and Rebuild can solve the same ray again.
  // ApplyPick then supplies the inward direction, which RayHit alone does not give.
  StorePick(origin, direction);
  TVector3f inward;
  ApplyPick(*input, hit, inward);
  BindChannel();
  FChannel.TraceFromStart(*input, hit, inward, 0, 0);
  RedrawChannelView();
  return true;
}

void TOExtractChannelFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  // The cast gives null without a document or when the document is not a view. No mouse ray can be
  // had then, and the click has no effect here beyond the base handling.
  auto* view3D = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  if (button != mbLeft || !view3D) return;
  TVector3f origin, direction;
  view3D->GetMouseRay(x, y, origin, direction);
  PickStartRay(origin, direction);
}

void TOExtractChannelFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  TVector3f hit, inward;
  // Run for its effect on the stored pick, whose hit point is brought up to date with the present
  // output; the two results are not used.
  if (TSysModel* output = GetOutputModel(); output && HasPickedPoint()) ApplyPick(*output, hit, inward);
  TC1->currentWidget()->raise();
}

// ---- Buttons

void TOExtractChannelFeatureForm::BtnFindEndPointsClick() {
  TSysModel* input = GetInputModel();
  if (!input) return;
  BindChannel();
  // Works on the trace already in the channel; new end steps come back to the sliders through
  // OnStepsChanged.
  FChannel.FindChannelEnds(*input, 0);
  RedrawChannelView();
}

void TOExtractChannelFeatureForm::BtnResliceClick() {
  if (TSysModel* input = GetInputModel()) {
    BindChannel();
    FChannel.ResliceChannel(*input);
    RedrawChannelView();
  }
}

void TOExtractChannelFeatureForm::BtnInitialPlacementClick() {
  BindChannel();
  // The output is passed on even when it is null; the input is not involved, unlike in the two
  // buttons above.
  FChannel.InitialPlacement(GetOutputModel());
  RedrawChannelView();
}

void TOExtractChannelFeatureForm::BtnMoveClearClick() {
  BindChannel();
  if (FGauge) FGauge->SetProgress(0);
  // Collision data is prepared after binding, so that it comes from the models linked now, and is
  // freed as soon as the move ends. The next press starts again from the current placement.
  FChannel.PrepareCollision();
  FChannel.MoveClear(SpinEditMoveClearIterations->GetValue(), 100);
  FChannel.FreeCollisionCopies();
}

void TOExtractChannelFeatureForm::BtnDropClick() {
  BindChannel();
  if (FGauge) FGauge->SetProgress(0);
  FChannel.PrepareCollision();
  // Same bracket as in BtnMoveClearClick: prepare, move, free. Leaving out the last step would
  // keep the copies alive after the button has finished.
  FChannel.Drop(SpinEditDropIterations->GetValue(), /*LockToChannel=*/false, 100);
  FChannel.FreeCollisionCopies();
}

void TOExtractChannelFeatureForm::BtnResetLockClick() {
  BindChannel();
  FChannel.ResetLock();
}

// This and the next three methods serve the buttons or the auto fill trigger, which calls them
// from its own rebuild. They therefore bind first and do not count on anything this form did
// before.
bool TOExtractChannelFeatureForm::AutoFillSplineCut() {
  BindChannel();
  return FChannel.AutoFillSplineCut();
}

bool TOExtractChannelFeatureForm::AutoFillFillet() {
  BindChannel();
  return FChannel.AutoFillFillet();
}

bool TOExtractChannelFeatureForm::AutoFillShapeBool() {
  BindChannel();
  return FChannel.AutoFillShapeBool();
}

bool TOExtractChannelFeatureForm::AutoFillVent() {
  BindChannel();
  TSysModel* input = GetInputModel();
  // The vent is the one fill that needs the input mesh; without an input it reports false and
  // leaves the vent alone.
  return input && FChannel.AutoFillVent(*input);
}

// ---- Rebuild

void TOExtractChannelFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kFailureText, ""};
  // Picks the start, traces and places, in that order. Without a pick, or with automatic placement
  // off, the callback just binds the channel and, if asked, takes the start from the fillet.
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    BindChannel();
    // With no input model the output stands in for it, so the code below can use a reference
    // throughout.
    TSysModel& input = GetInputModel() ? *GetInputModel() : output;
    // A fillet with three points gives the start: its centre, along its
    // plane's normal.
    if (chkboxBaseTracingOnFillet->isChecked() && FAdapters->Fillet && FAdapters->Fillet->LegacyControlPoints &&
        FAdapters->Fillet->LegacyControlPoints->Count > 2) {
      // Three points define a plane. For (0,0,0), (3,0,0) and (0,3,0) the centre is (1,1,0) and
      // the cross product (0,0,9), normalised to (0,0,1). With SwapDirection off it is reversed,
      // so the ray stored runs from (1,1,0) along (0,0,-1).
      TvoSelectionComponentA& points = *FAdapters->Fillet->LegacyControlPoints;
      TVector3f p[3];
      for (int32_t i = 0; i < 3; ++i) {
        TssaSelectionPtr* op = points.GetSelection(i);
        const TssaClosestSelection* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
        p[i] = c ? c->HitPoint : TVector3f{};
      }
      const TVector3f g = VectorScale3f(VectorAdd3f(p[0], VectorAdd3f(p[1], p[2])), 0.33333334f);
      TVector3f n = VectorCross3f(VectorSub3f(p[1], p[0]), VectorSub3f(p[2], p[0]));
      // Points on one line, or coinciding, give a cross product near zero; the test avoids
      // dividing by such a length here.
      if (VectorSqrLength3f(n) > 1e-8f) n = VectorNormalize3f(n);
      if (!FAdapters->Fillet->SwapDirection) n = VectorNegate3f(n);
      // Stored like a mouse pick and replacing it, so the code below needs no separate path for
      // the fillet.
      StorePick(g, n);
    }
    if (HasPickedPoint() && CheckBoxAutoPlaceEnabled->isChecked()) {
      TVector3f hit, inward;
      // The ray is solved against the output being built, while the trace that follows runs
      // through the input.
      if (ApplyPick(output, hit, inward)) {
        if (FGauge) {
          FGauge->SetMinValue(0);
          FGauge->SetMaxValue(100);
          FGauge->SetProgress(0);
        }
        // Tracing has to come first, since AutoPlace works from the channel it leaves behind.
        FChannel.TraceFromStart(input, hit, inward, 25, 25);
        FChannel.AutoPlace(&output, SpinEditAutoPlaceIterations->GetValue());
      } else {
        // The ray no longer meets the shell, so the old trace is marked invalid and OpenGLDraw
        // stops showing it.
        FChannel.Traced = false;
      }
    }
  };
  RunRebuildCycle(cycle);
}

void TOExtractChannelFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
}

// ---- Drawing

void TOExtractChannelFeatureForm::OpenGLDraw(int32_t mode) {
  // Called with different modes: mode 0 draws the solid markers and returns, any other mode draws
  // the translucent discs.
  TOFeatureForm::OpenGLDraw(mode);
  const TOExtractChannel& c = FChannel;
  if (!HasPickedPoint() || !c.Traced) return;
  const bool samples = CheckBox1->isChecked(), filtered = CheckBox2->isChecked();
  // With no samples this is -1, so the loop below draws nothing and the disc is skipped. With 200
  // samples and the edit at 300 it is 199, the last valid index.
  const int32_t sampleEnd = std::min(SpinEditEndStepSamples->GetValue(), int32_t(c.ChannelSamples.size()) - 1);
  // The sliders can reach past the filtered channel, so both steps are brought into its range
  // before they are used as indices. The lists are still tested for being empty before each use.
  const int32_t start = c.ClampToFiltered(c.GetStartStep()), end = c.ClampToFiltered(c.GetEndStep());
  if (mode == 0) {
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    DrawSphere3D(c.TraceStartPoint, TColor(0xFF0000), 10, 0.5f);
    // The arrow ends short of the start point: for a start at the origin and direction (0,0,1) it
    // runs from z = -5 to z = -2, pointing at the sphere without touching it.
    DrawArrow3D(VectorSub3f(c.TraceStartPoint, VectorScale3f(c.TraceStartDirection, 5)),
                VectorSub3f(c.TraceStartPoint, VectorScale3f(c.TraceStartDirection, 2)), TColor(0x808080),
                TColor(0x808080), 30, 1, 0.2f);
    if (samples)
      for (int32_t i = 0; i <= sampleEnd; ++i) DrawSphere3D(c.ChannelSamples[size_t(i)], TColor(0x00FF00), 10, 0.2f);
    if (filtered && !c.FilteredCentres.empty()) {
      for (int32_t i = start; i <= end; ++i) DrawSphere3D(c.FilteredCentres[size_t(i)], TColor(0xFF0000), 10, 0.2f);
      // A single centre has no course to show, so the arrows need at least two centres and two
      // directions.
      if (c.FilteredCentres.size() > 1 && c.FilteredDirections.size() > 1) {
        const TVector3f e = c.FilteredCentres[size_t(end)], s = c.FilteredCentres[size_t(start)];
        const TVector3f de = VectorNormalize3f(c.DirectionAt(end)), ds = VectorNormalize3f(c.DirectionAt(start));
        // The end arrow points back and the start arrow forward, both into the kept stretch. For a
        // channel running along +z from 0 to 20 they reach from 20 to 12 and from 0 to 8. The
        // third arrow shows the up vector at the end.
        DrawArrow3D(e, VectorSub3f(e, VectorScale3f(de, 8)), TColor(0xFF0000), TColor(0xFF0000), 30, 1, 0.2f);
        DrawArrow3D(s, VectorAdd3f(s, VectorScale3f(ds, 8)), TColor(0xFF0000), TColor(0xFF0000), 30, 1, 0.2f);
        DrawArrow3D(e, VectorAdd3f(e, VectorScale3f(VectorNormalize3f(c.ChannelUpVector), 5)), TColor(0x0000FF),
                    TColor(0x0000FF), 30, 1, 0.2f);
      }
    }
    return;
  }
  // The translucent pass: half-transparent discs across the channel.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth writes are off so that one disc does not hide another behind it; they must be turned on
  // again below, or later drawing would not record its depth.
  glDepthMask(GL_FALSE);
  // The direction is read at the sample's index, so SampleDirections must have an entry for each
  // channel sample.
  if (samples && sampleEnd >= 0)
    GLWindowDrawDisc(c.ChannelSamples[size_t(sampleEnd)], c.SampleDirections[size_t(sampleEnd)], TColor(0x8000FF00),
                     c.Settings.SliceRadius);
  if (filtered && !c.FilteredCentres.empty()) {
    // The end disc is drawn with the channel's maximum radius and the start disc with the slice
    // radius, so the two can differ in size.
    GLWindowDrawDisc(c.FilteredCentres[size_t(end)], c.DirectionAt(end), TColor(0x80FF0000),
                     c.Settings.ChannelMaxRadius);
    GLWindowDrawDisc(c.FilteredCentres[size_t(start)], c.DirectionAt(start), TColor(0x80FF0000),
                     c.Settings.SliceRadius);
  }
  glDepthMask(GL_TRUE);
}

// ---- The tree-file record

void RegisterExtractChannelForm() {
  RegisterFeatureClass("TOExtractChannelFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOExtractChannelFeatureForm>(document); });
  RegisterTreeFileKind(
      afOExtractChannel,
      ComponentStateRecord(
          afOExtractChannel, 1, [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
            auto* form = dynamic_cast<TOExtractChannelFeatureForm*>(item.GetData());
            if (!form) return;
            using F = TOExtractChannelFeatureForm;
            // Read back as tree positions.
            std::array<int64_t, F::refCount> stored{};
            // Copied out first, because ClearReferences and SetReference overwrite these fields
            // with zero or with feature identities.
            for (int32_t i = 0; i < F::refCount; ++i) stored[size_t(i)] = form->Reference(static_cast<F::TRef>(i));
            form->ClearReferences();
            // Zero, the mark of an empty link, negative values and values beyond 32 bits give no
            // item, so a record with missing links still loads.
            const auto at = [&context](int64_t reference) -> TFeatureTreeItem* {
              return reference > 0 && reference <= INT32_MAX ? context.ItemAt(static_cast<int32_t>(reference))
                                                             : nullptr;
            };
            // The transform, spline cut, transducer exit and vent directly;
            // the fillet and the three models as if dropped, in that order.
            for (const F::TRef which : {F::refTransform, F::refSplineCutLink, F::refShapeBoolLink, F::refVentLink})
              if (TFeatureTreeItem* linked = at(stored[size_t(which)])) form->AddFeatureLink(linked);
            // The order of the models matters, since AddFeatureLink gives each the first free
            // slot. With 4, 5 and 6 stored they return as electronic, inner shell and ear model.
            for (const F::TRef which :
                 {F::refFilletLink, F::refElectronicModelLink, F::refInnerShellModelLink, F::refEarModelLink})
              if (TFeatureTreeItem* linked = at(stored[size_t(which)])) form->AddFeatureLink(linked);
          }));
}

namespace {
// Runs the registration during static initialisation; the constant exists for that effect alone.
const bool kOExtractChannelFeatureFormRegistered = (RegisterExtractChannelForm(), true);
}  // namespace
