/*
 * Lays the input model's curves over a plane section of a linked 3D model and shows the difference
 * in a 2-D window on top of the 3D view. Three points on the linked model and an offset define the
 * plane; UpdateAlignment slices the model there, brings the section into plane coordinates and
 * places copies of the input curves by an X/Y offset and an angle. Dragging, the curve fit and the
 * pattern search all write those three values and call UpdateAlignment again. Rebuild carries the
 * same placement to the output splines in 3D. UpdateDifferencePlot compares the curves
 * UpdateAlignment left, so it has to run after it.
 */
#include "lasts/qt/OLastStandardAlignmentFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/SplineRecordUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "inspection/SliceDistanceSketchUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/niOptimizeUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastFormRecordUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "platform/qt/RadioGroupQt.h"
#include "scanproc/registration/lyICPUnit.h"
#include "view/GLMeasureLabels.h"
#include "view/GLOverlayDrawing.h"
#include "view/ViewRenderingUnit.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOLastStandardAlignmentFeatureForm);

namespace {

// ShowSkinPanel compares this with LastFormEdition(); only on a match does the compact panel
// replace the form's own buttons and settings.
constexpr int32_t kStdAlignEdition = 21;
constexpr TColor kStdAlignDraggingColour = 0xA0A000;
constexpr TColor kStdAlignPlacedColour = 0xFF0000;
constexpr TColor kStdAlignSectionColour = 0;
constexpr TColor kStdAlignDiscColour = 0x80808020;
constexpr int32_t kStdAlignWindowFormat = 1;
// Size of the whole window record, its own 8-byte head included: 8 for format and size, 16 for the
// position and size integers, 1 flag, 12 for the colour scale, 1 flag, 16 for translation and
// scale, 4 for the panel colour and 1 flag make 59. A field added to WriteWindowState changes this
// number and the offsets in ReadWindowState.
constexpr int32_t kStdAlignWindowBytes = 59;
// These texts are both the English captions and the tails of the language keys, so rewording one
// also changes the key its translation is looked up by.
constexpr const char* kStdAlignOffset = "Offset";
constexpr const char* kStdAlignHeel = "Heel";
constexpr const char* kStdAlignHeelStick = "Heel stick";

// Without a document there is no language table to ask, so the English text is returned as it is.
// With one, the English text also goes along as the second argument. The key must be built exactly
// as in RegisterLanguageKeys.
std::string StdAlignText(TAssemblyForm* document, const char* english) {
  if (!document) return english;
  return document->Text(std::string("Brenmark_OLastStandardAlignment_") + english, english);
}

QScrollBar* StdAlignScrollBar(QWidget* parent, const char* name) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  // Whole millimetres. UpdateAlignment divides the value by 5, so the full range moves the plane
  // 20 model units to either side of the picked points.
  bar->setRange(-100, 100);
  bar->setValue(0);
  return bar;
}

QRadioButton* StdAlignRadio(QWidget* parent, const char* name, const char* text, const char* keyword, bool checked) {
  auto* b = new QRadioButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setWhatsThis(QString::fromLatin1(keyword));
  b->setChecked(checked);
  // The button joins the parent's layout only if there already is one, so the parent needs its
  // layout before its first radio button is made; StdAlignGroup sees to that.
  if (parent->layout()) parent->layout()->addWidget(b);
  return b;
}

// A captioned box whose radio buttons StdAlignRadio stacks in it.
QWidget* StdAlignGroup(QWidget* parent, const char* name, const char* caption, const char* keyword) {
  auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setWhatsThis(QString::fromLatin1(keyword));
  new QVBoxLayout(box);
  return box;
}

// Rotates about the plane's origin first and translates afterwards. ApplyFitStep relies on this
// form when it reads the offsets from the last column and the angle from the first, and
// BeginCurveDragAt when it undoes offset and rotation in the opposite order.
TMatrix4x4f StdAlignPlacement(float x, float y, float angle) {
  return MatrixMultiply4x4f(TranslationMatrix4x4f(x, y, 0), RotationMatrixZ4x4f(std::sin(angle), std::cos(angle)));
}

void StdAlignAddPolyLine(TSysSketch& sketch, const TSysSpline& spline, TColor colour) {
  std::unique_ptr<T2DPrimitivePolyLine> line = SplineToNewPolyLine(spline, colour, 0, 1, 10000, 10000, true, false);
  if (line) sketch.SketchPrimitives->Add(std::move(line));
}

// Little-endian fields of the 2-D window's record.
void StdAlignPutI32(std::vector<uint8_t>& b, int32_t v) {
  // Shifting the unsigned copy gives the same bytes on every machine, negative values included: -2
  // is written as FE FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
// The float's bit pattern is copied, not its value converted, so a value read back by StdAlignF32
// is bit for bit the one written.
void StdAlignPutF32(std::vector<uint8_t>& b, float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  StdAlignPutI32(b, static_cast<int32_t>(u));
}
int32_t StdAlignI32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}
float StdAlignF32(const uint8_t* p) {
  const auto u = static_cast<uint32_t>(StdAlignI32(p));
  float f = 0;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

TOLastStandardAlignmentFeatureForm::TOLastStandardAlignmentFeatureForm(TComponent* owner, TComponent* creator,
                                                                       QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FStandardMatrix(IdentityMatrix4x4f),
      FCurveSketch(std::make_unique<TSysSketch>()),
      FWindowModel(std::make_unique<TSysModel>()),
      FWindow2D(std::make_unique<Tni2DWindow>()) {
  setWindowTitle(QStringLiteral("Standard compare"));
  // No plane yet. The flag turns true once three points are there, by picking them in MouseDown or
  // through btnDefaultPlaneClick.
  FPickSpline.AllSet = false;
  FCurveSketch->PlaneOrigin = {0, 0, 0};
  FCurveSketch->AxisU = {1, 0, 0};
  FCurveSketch->AxisV = {0, 1, 0};
  FCurveSketch->SetWidth(10000);
  FCurveSketch->SetHeight(10000);
  FCurveSketch->BorderColor = 0xFF0000;
  FCurveSketch->BorderWidth = 1;
  FCurveSketch->SetGridSpacing(2);
  FCurveSketch->GridColor = 0x60A0A0A0;
  FCurveSketch->ShowAxes = false;

  // The window keeps a plain pointer to this model, so FillWindowModel empties and refills the one
  // object and never puts another in its place.
  FWindow2D->Model = FWindowModel.get();
  FWindow2D->PanelColor = 0x60C0C0C0;
  // A placeholder size below 20, by which FormShow knows that the window has not been sized yet.
  FWindow2D->SetWidth(10);
  FWindow2D->SetHeight(10);
  FWindow2D->ColorScale_Legal = 0;
  FWindow2D->ColorScale_Max = 0.5f;
  FWindow2D->ColorScale_Bands = 5;
  FWindow2D->Visible = false;
  // The handlers return whether the event was used. MouseDown, MouseUp and FreeMouseMove of the
  // form pass events to the window first and fall back to picking on the 3D model when it reports
  // false.
  FWindow2D->OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    return b == mbLeft && BeginCurveDrag(s, x, y);
  };
  FWindow2D->OnMouseUp = [this](TMouseButton, TShiftState, int32_t, int32_t) { return EndCurveDrag(); };
  FWindow2D->OnMouseMove = [this](TShiftState, int32_t x, int32_t y) { return DragCurves(x, y); };
  FWindow2D->OnDraw = [this] { DrawHoverMeasure(); };
  // The plot's bands and limits come from the colour scale, so a changed scale needs a new plot
  // sketch; the curves themselves stay as they are.
  FWindow2D->OnColorScaleChange = [this] { UpdateDifferencePlot(); };

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  Label10 = NewLabel(p, "Label10", "3D model used for alignment");
  settings->addWidget(Label10, 0, 0, 1, 2);
  ListBox3DModel = NewLinkListBox(p, "ListBox3DModel", 24);
  settings->addWidget(ListBox3DModel, 1, 0, 1, 2);
  lblOffset = NewLabel(p, "lblOffset", kStdAlignOffset);
  settings->addWidget(lblOffset, 2, 0, 1, 2);
  ScrollBarOffset = StdAlignScrollBar(p, "ScrollBarOffset");
  settings->addWidget(ScrollBarOffset, 3, 0, 1, 2);
  btnClear = NewButton(p, "btnClear", "Clear", nullptr);
  settings->addWidget(btnClear, 4, 0);
  comboboxStandardPlane = NewComboBox(p, "comboboxStandardPlane", {kStdAlignHeel, kStdAlignHeelStick}, 0);
  settings->addWidget(comboboxStandardPlane, 5, 0);
  btnDefaultPlane = NewButton(p, "btnDefaultPlane", "Default plane", nullptr);
  settings->addWidget(btnDefaultPlane, 5, 1);
  btnAutoPlace = NewButton(p, "btnAutoPlace", "Auto place", nullptr);
  btnAutoplacePattern = NewButton(p, "btnAutoplacePattern", "Auto place (P)", nullptr);
  settings->addWidget(btnAutoPlace, 6, 0);
  settings->addWidget(btnAutoplacePattern, 6, 1);
  editShoeSize = NewRangeEdit<TPBNumEdit>(p, "editShoeSize", 0, 100, 37.0, 1);
  AddRow(settings, "LabelShoeSize", "Shoe size", editShoeSize);
  chboxZoom3DView = NewCheckBox(p, "chboxZoom3DView", "Zoom 3D view", true);
  settings->addWidget(chboxZoom3DView, 8, 0, 1, 2);
  RadioGroupDiffPlot2 =
      NewRadioGroup(p, "RadioGroupDiffPlot2", "Difference plot", {"None", "Diff. map", "Wisker plot"});
  settings->addWidget(RadioGroupDiffPlot2, 9, 0, 1, 2);
  settings->setRowStretch(10, 1);

  // The edition's compact panel.
  PanelSorvikStdCompareSkin = new QWidget(this);
  PanelSorvikStdCompareSkin->setObjectName(QStringLiteral("PanelSorvikStdCompareSkin"));
  auto* panel = new QGridLayout(PanelSorvikStdCompareSkin);
  ImageStdAlign = new QLabel(PanelSorvikStdCompareSkin);
  ImageStdAlign->setObjectName(QStringLiteral("ImageStdAlign"));
  // The picture's own size: a label without room shows it scaled to none.
  ImageStdAlign->setMinimumSize(108, 80);
  ImageStdAlign->setAlignment(Qt::AlignCenter);
  panel->addWidget(ImageStdAlign, 0, 0, 1, 3);
  panel->addWidget(NewLabel(PanelSorvikStdCompareSkin, "LabelStandardPlane", "Standard plane",
                            "!Brenmark_StdAlignment_StandardPlane"),
                   1, 0);
  comboboxSorvikstandardplane =
      NewComboBox(PanelSorvikStdCompareSkin, "comboboxSorvikstandardplane", {kStdAlignHeel, kStdAlignHeelStick}, 1);
  panel->addWidget(comboboxSorvikstandardplane, 1, 1, 1, 2);
  lblSorvikOffset = NewLabel(PanelSorvikStdCompareSkin, "lblSorvikOffset", kStdAlignOffset);
  panel->addWidget(lblSorvikOffset, 2, 0, 1, 3);
  ScrollBarSorvikOffset = StdAlignScrollBar(PanelSorvikStdCompareSkin, "ScrollBarSorvikOffset");
  panel->addWidget(ScrollBarSorvikOffset, 3, 0, 1, 3);
  Button1 = NewButton(PanelSorvikStdCompareSkin, "Button1", "Clear", "!Brenmark_StdAlignment_Clear");
  Button2 = NewButton(PanelSorvikStdCompareSkin, "Button2", "Default plane", "!Brenmark_StdAlignment_DefaultPlane");
  btnSorvikSkinAutoplace =
      NewButton(PanelSorvikStdCompareSkin, "btnSorvikSkinAutoplace", "Auto place", "!Brenmark_StdAlignment_AutoPlace");
  panel->addWidget(Button1, 4, 0);
  panel->addWidget(Button2, 4, 1);
  panel->addWidget(btnSorvikSkinAutoplace, 4, 2);
  // Each group's buttons exclude one another only within the group.
  QWidget* plot = StdAlignGroup(PanelSorvikStdCompareSkin, "GroupDifferencePlot", "Difference plot",
                                "!Brenmark_StdAlignment_DifferencePlot");
  rbDiffNone = StdAlignRadio(plot, "rbDiffNone", "None", "!Brenmark_StdAlignment_None", true);
  rbDiffDiff = StdAlignRadio(plot, "rbDiffDiff", "Diff.map", "!Brenmark_StdAlignment_DiffMap", false);
  rbDiffWisker = StdAlignRadio(plot, "rbDiffWisker", "Wisker plot", "!Brenmark_StdAlignment_WiskerPlot", false);
  panel->addWidget(plot, 5, 0, 1, 3);
  QWidget* method = StdAlignGroup(PanelSorvikStdCompareSkin, "GroupAutoplaceMethod", "Auto place method",
                                  "!Brenmark_StdAlignment_AutoplaceMethod");
  rbCurveBestFit =
      StdAlignRadio(method, "rbCurveBestFit", "Curve best fit", "!Brenmark_StdAlignment_CurveBestFit", true);
  rbNonintersecting =
      StdAlignRadio(method, "rbNonintersecting", "Non-intersecting", "!Brenmark_StdAlignment_NonIntersecting", false);
  panel->addWidget(method, 6, 0, 1, 3);
  if (QLayout* frame = layout()) frame->addWidget(PanelSorvikStdCompareSkin);
  PanelSorvikStdCompareSkin->hide();

  // The buttons of the settings page and of the compact panel share their handlers, so both ways
  // of working the form end in the same code.
  for (QPushButton* b : {btnClear, Button1}) connect(b, &QPushButton::clicked, this, [this] { btnClearClick(); });
  for (QPushButton* b : {btnDefaultPlane, Button2})
    connect(b, &QPushButton::clicked, this, [this] { btnDefaultPlaneClick(); });
  connect(btnAutoPlace, &QPushButton::clicked, this, [this] { btnAutoPlaceClick(); });
  connect(btnAutoplacePattern, &QPushButton::clicked, this, [this] { btnAutoplacePatternClick(); });
  connect(btnSorvikSkinAutoplace, &QPushButton::clicked, this, [this] { btnSorvikSkinAutoplaceClick(); });
  // Choosing a method also runs it at once. The signal is clicked, which setChecked in code does
  // not emit, so only the user's choice starts a fit.
  for (QRadioButton* b : {rbCurveBestFit, rbNonintersecting})
    connect(b, &QRadioButton::clicked, this, [this] { btnSorvikSkinAutoplaceClick(); });
  connect(ScrollBarOffset, &QScrollBar::valueChanged, this, [this] { ScrollBarOffsetChange(); });
  // The panel's bar only passes its value on. ScrollBarOffset is the one UpdateAlignment reads,
  // and its own valueChanged signal does the rest of the work.
  connect(ScrollBarSorvikOffset, &QScrollBar::valueChanged, this,
          [this] { ScrollBarOffset->setValue(ScrollBarSorvikOffset->value()); });
  connect(comboboxStandardPlane, &QComboBox::activated, this, [this] { btnDefaultPlaneClick(); });
  // The index has to be copied before the call, because btnDefaultPlaneClick reads
  // comboboxStandardPlane. Setting that index in code does not emit activated, so the handler runs
  // once and not twice.
  connect(comboboxSorvikstandardplane, &QComboBox::activated, this, [this] {
    comboboxStandardPlane->setCurrentIndex(comboboxSorvikstandardplane->currentIndex());
    btnDefaultPlaneClick();
  });
  for (QRadioButton* b : {rbDiffNone, rbDiffDiff, rbDiffWisker})
    connect(b, &QRadioButton::clicked, this, [this] {
      UpdateDifferencePlot();
      Redraw();
    });
  connect(RadioGroupDiffPlot2, &TRadioGroup::ItemIndexChanged, this, [this] {
    UpdateDifferencePlot();
    Redraw();
  });
}

TOLastStandardAlignmentFeatureForm::~TOLastStandardAlignmentFeatureForm() = default;

void TOLastStandardAlignmentFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- The standard

TFeatureTreeItem* TOLastStandardAlignmentFeatureForm::StandardItem() const {
  return LiveLinkItem(FAssemblyForm, FStandard);
}

// Nil when nothing is linked, the form has no document or the item yields no model. The result is
// not kept, so each user of it asks again and tests for nil.
TSysModel* TOLastStandardAlignmentFeatureForm::StandardModel() const {
  TFeatureTreeItem* item = StandardItem();
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

void TOLastStandardAlignmentFeatureForm::ClearStandard() {
  DropFormLink(FAssemblyForm, FStandard, FTreeItem);
  ListBox3DModel->clear();
  ref3DModel_SAVEREF = 0;
}

// Takes 3D model items only; nil, items without data and other kinds are ignored and leave the
// present link alone. A new link replaces the old one, so there is at most one standard. The
// reference value is stored beside the link because that is what the tree file record restores it
// from.
void TOLastStandardAlignmentFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afPModel) return;
  ClearStandard();
  SetFormLink(FStandard, item, FTreeItem);
  ref3DModel_SAVEREF = FeatureRefValue(item->GetData());
  ListBox3DModel->addItem(QString::fromStdString(item->GetText()));
}

// ---- Settings handlers

void TOLastStandardAlignmentFeatureForm::btnClearClick() {
  FPickSpline.Clear();
  FPickSpline.AllSet = false;
  {
    // Blocked so that the explicit call below is the only one. Relying on the signal would not do:
    // with the bar already at 0, setValue emits nothing, and the cleared points would not reach
    // the rebuild.
    const QSignalBlocker block(ScrollBarOffset);
    ScrollBarOffset->setValue(0);
  }
  ScrollBarOffsetChange();
}

void TOLastStandardAlignmentFeatureForm::ScrollBarOffsetChange() {
  const std::string caption =
      StdAlignText(FAssemblyForm, kStdAlignOffset) + Format(": %2.1f mm", {double(ScrollBarOffset->value())});
  lblOffset->setText(QString::fromStdString(caption));
  lblSorvikOffset->setText(QString::fromStdString(caption));
  Rebuild();
  Redraw();
}

// Replaces the picked points by three computed from the linked model. Index 0 takes the points of
// GetHeelPlanePoints directly; index 1 builds them at a distance from the heel point that depends
// on the shoe size. Nothing changes when there is no model or its heel points cannot be found.
void TOLastStandardAlignmentFeatureForm::btnDefaultPlaneClick() {
  TSysModel* standard = StandardModel();
  TVector3f t{}, h{}, k{}, other{};
  if (!standard || !GetHeelPlanePoints(standard, t, h, k, other)) return;
  const int index = comboboxStandardPlane->currentIndex();
  if (index == 0) {
    FPickSpline.Clear();
    for (const TVector3f& v : {t, h, k}) FPickSpline.AddPoint(v);
  } else if (index == 1) {
    FPickSpline.Clear();
    const TVector3f d = VectorNormalize3f(VectorSub3f(t, h));
    const auto size = static_cast<float>(editShoeSize->GetValue());
    // A point on the line from h towards t, (size - 2) * 1 mm from h, with 5 mm to the model unit.
    // Size 37 gives 35 / 5 = 7 units, which is 35 mm.
    const TVector3f q = VectorAdd3f(h, VectorScale3f(d, (size - 2) / 5));
    TVector3f u{}, l{}, s{};
    // Two rays from far outside, along -Y and +Y through q, find the surface on both sides; a
    // third comes down -Z over the middle of those two hits. The && order matters, since the third
    // ray starts from the results u and l. The 10000 only has to put the start beyond the model.
    const bool hits = IntersectLineWithModel(*standard, VectorAdd3f(q, {0, 10000, 0}), {0, -1, 0}, u) &&
                      IntersectLineWithModel(*standard, VectorSub3f(q, {0, 10000, 0}), {0, 1, 0}, l) &&
                      IntersectLineWithModel(
                          *standard, VectorAdd3f(VectorScale3f(VectorAdd3f(u, l), 0.5f), {0, 0, 10000}), {0, 0, -1}, s);
    if (!hits) {
      // The points were cleared above, so this rebuild runs without a plane and empties the placed
      // and section curves instead of leaving the earlier ones on show.
      Rebuild();
      Redraw();
      return;
    }
    for (const TVector3f& v : {u, l, s}) FPickSpline.AddPoint(v);
  } else {
    return;
  }
  FPickSpline.AllSet = true;
  if (ScrollBarOffset->value() != 0) {
    // The offset belongs to the former plane. It is reset silently, and the single call below
    // refreshes caption, rebuild and view, also when the bar stood at 0 already.
    const QSignalBlocker block(ScrollBarOffset);
    ScrollBarOffset->setValue(0);
  }
  ScrollBarOffsetChange();
}

// ---- Alignment

void TOLastStandardAlignmentFeatureForm::UpdateAlignment(bool KeepSketch) {
  if (!KeepSketch) {
    FCurveSketch->SketchPrimitives->Clear();
    FSectionCurves.Clear();
  }
  FPlacedCurves.Clear();
  FSectionRadius = 0;
  if (FPickSpline.PointCount < 3) return;
  const TSysVertex* v1 = FPickSpline.FirstPoint;
  const TSysVertex* v2 = v1->Next;
  const TSysVertex* v3 = v2->Next;
  const TVector3f p1 = v1->Position(), p2 = v2->Position(), p3 = v3->Position();
  const TVector3f normal = VectorCross3f(VectorSub3f(p2, p1), VectorSub3f(p3, p1));
  // Three points on one line give no plane: treated as too few points
  // rather than sectioning along a NaN normal.
  if (!(VectorLength3f(normal) > 1e-12f)) return;
  FPlaneNormal = VectorNormalize3f(normal);
  // The mean of the three points lies in their plane and near the picked spot, which makes it a
  // good origin for the plane coordinates. It also becomes the centre about which the placement
  // angle turns and the centre of the drawn disc.
  FPlanePoint = VectorScale3f(VectorAdd3f(VectorAdd3f(p1, p2), p3), 0.33333334f);
  // The bar counts millimetres and a model unit is 5 mm, so a value of 10 moves the plane 2 units
  // along its normal. The direction follows from the order in which the points were picked.
  FPlanePoint = VectorAdd3f(FPlanePoint, VectorScale3f(FPlaneNormal, float(ScrollBarOffset->value()) / 5));

  // A plane across Y has no axis across Y in it; X across the normal is
  // taken instead of a NaN frame.
  TVector3f across = VectorCross3f({0, 1, 0}, FPlaneNormal);
  if (!(VectorLength3f(across) > 1e-6f)) across = VectorCross3f(FPlaneNormal, {1, 0, 0});
  // a and b span the plane at right angles. For a normal along +Z, Y x Z gives a = X and Z x X
  // gives b = Y, so plane coordinates match model coordinates apart from the origin.
  const TVector3f a = VectorNormalize3f(across);
  const TVector3f b = VectorNormalize3f(VectorCross3f(FPlaneNormal, a));
  TMatrix4x4f w = IdentityMatrix4x4f;
  // w takes model coordinates to plane coordinates, with FPlanePoint at the origin and the normal
  // as Z; the section is sent through it below. Its inverse goes the other way.
  InverseMatrixFromAxes(a, b, FPlaneNormal, w, FPlanePoint);
  TMatrix4x4f wInverse = w;
  MatrixInvert4x4f(wInverse);
  const TMatrix4x4f placement = StdAlignPlacement(StandardOffsetX_SAVE, StandardOffsetY_SAVE, StandardAngle_SAVE);
  // Read from right to left: the curve is placed within the plane, then the plane is put back into
  // the model. Rebuild applies this to the output splines, so they end up where the 2-D window
  // shows them.
  FStandardMatrix = MatrixMultiply4x4f(wInverse, placement);

  if (FInputModel && FInputModel->Splines) {
    // The colour is fixed when the sketch is made. After a drag the curves need another
    // UpdateAlignment, with the flags cleared, to return to the placed colour.
    const TColor colour = FTranslating || FRotating ? kStdAlignDraggingColour : kStdAlignPlacedColour;
    for (const TSysSpline* s : *FInputModel->Splines) {
      // The input model is never moved; its splines are copied and the copy is placed. Each update
      // thus starts from the untouched curve and rounding errors do not add up.
      auto* copy = TSysSpline::CreateCopy(*s, false);
      copy->Transform(placement, false, false);
      FPlacedCurves.Add(copy);
      if (!KeepSketch) StdAlignAddPolyLine(*FCurveSketch, *copy, colour);
    }
  }

  TSysModel* standard = StandardModel();
  if (KeepSketch || !standard) return;
  standard->BuildVertexFacetLinks(true);
  const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(standard, FPlanePoint, FPlaneNormal));
  if (!layer) return;
  std::unique_ptr<TSysSplineList> sections(SliceLayerToSplineList(*layer));
  if (!sections) return;
  while (TSysSpline* s = sections->FirstSpline) {
    // Each spline is taken out of the temporary list before FSectionCurves gets it, so it does not
    // belong to both. Removing the first one is also what ends the loop.
    sections->Remove(s);
    s->Transform(w, false, false);
    double largest = 0;
    // In plane coordinates the length of a position is its distance from FPlanePoint. The largest
    // one over all the sections becomes the disc's radius in OpenGLDraw, so the disc reaches out
    // to the farthest section vertex.
    for (const TSysVertex* v : s->Points()) largest = std::max(largest, double(VectorLength3f(v->Position())));
    FSectionRadius = std::max(FSectionRadius, static_cast<float>(largest));
    StdAlignAddPolyLine(*FCurveSketch, *s, kStdAlignSectionColour);
    FSectionCurves.Add(s);
  }
}

// UpdateAlignment has to come before the transform inside Operate, since it computes the
// FStandardMatrix used there. It runs in full, so a rebuild also renews the sketch and the section
// curves. A missing output model is raised as an exception after the cycle.
void TOLastStandardAlignmentFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to align standard (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    UpdateAlignment(false);
    if (output.Splines) output.Splines->Transform(FStandardMatrix, true, true);
  };
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception("Output model is NIL");
  };
  RunRebuildCycle(cycle);
}

// Turns the fit's matrix back into the three placement values. step is relative to the curves as
// they stood at the start, hence the product with start. acos alone gives no sign, so it comes
// from the sine in m[1][0]: with m[0][0] = 0.8 and m[1][0] = -0.6 the angle is -acos(0.8), about
// -0.64. The clamp keeps a cosine such as 1.0000001 from giving NaN. Only every 20th iteration is
// applied and drawn.
void TOLastStandardAlignmentFeatureForm::ApplyFitStep(int32_t iteration, const TMatrix4x4f& step,
                                                      const TMatrix4x4f& start) {
  if (iteration % 20 != 0) return;
  const TMatrix4x4f m = MatrixMultiply4x4f(step, start);
  StandardOffsetX_SAVE = m[0][3];
  StandardOffsetY_SAVE = m[1][3];
  const float c = std::clamp(m[0][0], -1.0f, 1.0f);
  StandardAngle_SAVE = m[1][0] < 0 ? -std::acos(c) : std::acos(c);
  UpdateAlignment(false);
  Redraw();
}

void TOLastStandardAlignmentFeatureForm::btnAutoPlaceClick() {
  // Brings the placed and section curves up to date, as they are the fit's input.
  Rebuild();
  if (FPickSpline.PointCount <= 2 || !StandardModel()) return;
  // Taken before the fit, because ApplyFitStep overwrites the three values it is made from;
  // combining a later step with the changed values would count the movement twice.
  const TMatrix4x4f start = StdAlignPlacement(StandardOffsetX_SAVE, StandardOffsetY_SAVE, StandardAngle_SAVE);
  TMatrix4x4f e = IdentityMatrix4x4f;
  try {
    RegisterSplinesICP(FPlacedCurves, FSectionCurves, 300, 0.01, e, [&](int32_t i) { ApplyFitStep(i, e, start); });
  } catch (const std::exception& ex) {
    ShowMessageWide(Format("Unable to align standard (%s)", {std::string(ex.what())}));
  }
  // Iteration 0 passes the every-20th test, so the last matrix is applied even if the fit ended
  // at, say, iteration 47. After an exception this applies whatever e held by then.
  ApplyFitStep(0, e, start);
  Rebuild();
  UpdateDifferencePlot();
  Redraw();
}

// Cost of one trial placement for the pattern search, lower being better. The trial is written
// into the form's own values, so they hold the latest trial, not the best one, until the caller
// restores the result. Parameters is in the order X, Y, angle, as in search.Values. Every 20th
// evaluation updates in full and redraws, to show progress.
float TOLastStandardAlignmentFeatureForm::NonIntersectingCost(const std::vector<float>& Parameters, int32_t E) {
  StandardOffsetX_SAVE = Parameters[0];
  StandardOffsetY_SAVE = Parameters[1];
  StandardAngle_SAVE = Parameters[2];
  const bool refresh = E % 20 == 0;
  UpdateAlignment(!refresh);
  if (refresh) Redraw();
  // Overlapping curves cost a million plus the evaluation number, far above an ordinary deviation,
  // so placements clear of the section win. Among overlapping ones the earlier is cheaper:
  // evaluation 40 costs 1000040 and evaluation 41 costs 1000041.
  if (SplineListsOverlapXY(FPlacedCurves, FSectionCurves)) return static_cast<float>(E) + 1000000.0f;
  return SplineListSquaredDeviation(FPlacedCurves, FSectionCurves, true);
}

void TOLastStandardAlignmentFeatureForm::btnAutoplacePatternClick() {
  // Fills FSectionCurves, which most evaluations reuse without slicing again.
  Rebuild();
  if (FPickSpline.PointCount <= 2 || !StandardModel()) return;
  TniOptimize search;
  search.SetDimension(3);
  search.Values = {StandardOffsetX_SAVE, StandardOffsetY_SAVE, StandardAngle_SAVE};
  // First steps in X, Y and angle: 0.5 units are 2.5 mm, and 0.01 rad is about 0.6 degrees.
  search.Steps = {0.5f, 0.5f, 0.01f};
  search.MaxEvaluations = 5000;
  search.Passes = 4;
  search.Divisor = 5;
  search.OnEvaluate = [this](const std::vector<float>& values, int32_t, int32_t e) {
    return NonIntersectingCost(values, e);
  };
  search.Run();
  FPatternEvaluations = search.EvaluationCount;
  // The search's result replaces the last trial left behind by NonIntersectingCost; only then does
  // the rebuild move the output to it.
  StandardOffsetX_SAVE = search.Values[0];
  StandardOffsetY_SAVE = search.Values[1];
  StandardAngle_SAVE = search.Values[2];
  Rebuild();
  UpdateDifferencePlot();
  Redraw();
}

void TOLastStandardAlignmentFeatureForm::btnSorvikSkinAutoplaceClick() {
  if (rbCurveBestFit->isChecked())
    btnAutoPlaceClick();
  else
    btnAutoplacePatternClick();
}

// ---- The difference plot

void TOLastStandardAlignmentFeatureForm::UpdateDifferencePlot() {
  FPlotSketch.reset();
  const float max = FWindow2D->ColorScale_Max;
  const float tolerance = FWindow2D->ColorScale_Legal;
  const int32_t bands = FWindow2D->ColorScale_Bands;
  if (rbDiffDiff->isChecked()) {
    FPlotSketch.reset(CreateDistanceLineSketch(FPlacedCurves, FSectionCurves, bands, max / 5, tolerance / 5, 1));
  } else if (rbDiffWisker->isChecked() && max > 0) {
    FPlotSketch.reset(CreateWhiskerSketch(FPlacedCurves, FSectionCurves, bands, max / 5, tolerance / 5, 20 / max, 1));
  }
  if (FPlotSketch) {
    FPlotSketch->ShowAxes = false;
    FPlotSketch->ShowGrid = false;
  }
}

// ---- Dragging in the 2-D window

bool TOLastStandardAlignmentFeatureForm::WindowPoint(int32_t x, int32_t y, TVector3f& point) {
  return FWindow2D->ScreenToModel(x, y, point);
}

bool TOLastStandardAlignmentFeatureForm::BeginCurveDrag(TShiftState shift, int32_t x, int32_t y) {
  if (FTranslating || FRotating || !shift.Contains(ssLeft)) return false;
  TVector3f point{};
  WindowPoint(x, y, point);
  return BeginCurveDragAt(shift, point);
}

// Starts a drag at a point in plane coordinates, rotating with Shift held and moving otherwise. A
// drag already under way is not restarted, so its grab point stays fixed.
bool TOLastStandardAlignmentFeatureForm::BeginCurveDragAt(TShiftState shift, const TVector3f& point) {
  if (FTranslating || FRotating) return false;
  FGrabPoint = VectorSub3f(point, {StandardOffsetX_SAVE, StandardOffsetY_SAVE, StandardOffsetZ_SAVE});
  const float s = std::sin(-StandardAngle_SAVE), c = std::cos(-StandardAngle_SAVE);
  // The grabbed point with offset and rotation undone, in other words its place on the unplaced
  // curve. With no offset and an angle of 90 degrees, grabbing (0, 2) gives (2, 0). DragCurvesTo
  // measures the new angle from this direction.
  FGrabVector = {c * FGrabPoint.X - s * FGrabPoint.Y, s * FGrabPoint.X + c * FGrabPoint.Y, FGrabPoint.Z};
  if (shift.Contains(ssShift))
    FRotating = true;
  else
    FTranslating = true;
  return true;
}

// Continues a drag, or else finds the distance to show under the mouse. Outside a drag it returns
// true also on the move that ends the hover, since the view must be redrawn once more to remove
// the label.
bool TOLastStandardAlignmentFeatureForm::DragCurves(int32_t x, int32_t y) {
  TVector3f h{};
  if (FTranslating || FRotating) {
    WindowPoint(x, y, h);
    return DragCurvesTo(h);
  }
  // The measurement under the mouse.
  const bool was = FHover;
  if (FPlacedCurves.SplineCount == 0 || !WindowPoint(x, y, h)) {
    FHover = false;
    return was;
  }
  TSysSpline* spline = nullptr;
  TSysVertex* vertex = nullptr;
  float distance = 0;
  TVector3f p{};
  ClosestPointOnSplineList(FPlacedCurves, h, spline, vertex, distance, p);
  const TVector2f screen = FWindow2D->ModelToWindow(p);
  // Compared in window pixels, so the catching distance of 10 stays the same at every zoom.
  if (std::hypot(screen.X - float(x), screen.Y - float(y)) >= 10) {
    FHover = false;
    return was;
  }
  TVector3f q{};
  // Searched from p on the placed curve, not from the mouse, so the label shows the curve's
  // distance to the section however the mouse lies within the 10 pixels.
  ClosestPointOnSplineList(FSectionCurves, p, spline, vertex, distance, q);
  FHoverP = p;
  FHoverQ = q;
  FHover = true;
  return true;
}

bool TOLastStandardAlignmentFeatureForm::DragCurvesTo(const TVector3f& h) {
  if (!FTranslating && !FRotating) return false;
  if (FTranslating) {
    // The grab point was stored relative to the offset, so the grabbed spot stays under the mouse.
    // With an offset of 1, grabbing X = 4 stores 3, and moving to X = 6 gives an offset of 3.
    StandardOffsetX_SAVE = h.X - FGrabPoint.X;
    StandardOffsetY_SAVE = h.Y - FGrabPoint.Y;
  } else {
    const TVector3f toMouse = VectorSub3f(h, {StandardOffsetX_SAVE, StandardOffsetY_SAVE, StandardOffsetZ_SAVE});
    const TVector3f g = VectorNormalize3f(FGrabVector);
    const TVector3f m = VectorNormalize3f(toMouse);
    const float c = std::clamp(VectorDot3f(g, m), -1.0f, 1.0f);
    // The angle is measured afresh from the unrotated grab direction at each move, so it does not
    // drift. acos gives only its size; side, the grab vector turned a quarter clockwise, gives the
    // sign. For a grab vector along +X side is -Y, so a mouse on +Y lies behind it and the angle
    // is positive.
    const TVector3f side = VectorNormalize3f(VectorCross3f(FGrabVector, {0, 0, 1}));
    const float angle = std::acos(c);
    StandardAngle_SAVE = PointPlaneDistance3f(toMouse, side, {0, 0, 0}) > 0 ? -angle : angle;
  }
  // Only the curves and the plot follow the mouse. The output model is left for the Rebuild in
  // MouseUp.
  UpdateAlignment(false);
  UpdateDifferencePlot();
  return true;
}

// Clears the flags before MouseUp rebuilds, so that rebuild draws the curves in the placed colour
// again. Returns false when no drag was on, which lets MouseUp hand the event to the pick spline.
bool TOLastStandardAlignmentFeatureForm::EndCurveDrag() {
  const bool was = FTranslating || FRotating;
  FTranslating = false;
  FRotating = false;
  return was;
}

void TOLastStandardAlignmentFeatureForm::DrawHoverMeasure() {
  if (!FHover || !FWindow2D->View) return;
  GLDrawLine(FHoverP, FHoverQ, 0, 2);
  // From model units to millimetres: a gap of 0.3 units reads 1.50 mm.
  const std::string text = Format("%2.2f mm", {double(VectorLength3f(VectorSub3f(FHoverP, FHoverQ))) * 5});
  GLDrawMeasureLabel(FHoverP, FHoverQ, text.c_str(), 0, 0, 2, *FWindow2D->View, 0, false);
}

// ---- The view

void TOLastStandardAlignmentFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (FWindow2D->Visible && FWindow2D->MouseDown(button, shift, x, y)) {
    Redraw();
    return;
  }
  TSysModel* standard = StandardModel();
  if (!standard || !FAssemblyForm) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, standard, x, y);
  if (FPickSpline.MouseDown(button, shift, origin, direction, standard, nullptr, nullptr, 0)) {
    if (FPickSpline.PointCount >= 3) FPickSpline.AllSet = true;
    // Below three points there is no plane, so the first two picks only redraw.
    if (FPickSpline.PointCount > 2) Rebuild();
  }
  Redraw();
}

void TOLastStandardAlignmentFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (FWindow2D->Visible && FWindow2D->MouseUp(button, shift, x, y)) {
    Rebuild();
    Redraw();
    return;
  }
  if (StandardModel() && FPickSpline.MouseUp(button, shift, x, y, StandardModel())) Redraw();
}

// A moved pick point changes the plane, so output, section and plot are all renewed, the plot last
// because it reads the new curves. True is returned only when the 2-D window used the move.
bool TOLastStandardAlignmentFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  if (FWindow2D->Visible && FWindow2D->MouseMove(shift, x, y)) {
    Redraw();
    return true;
  }
  TSysModel* standard = StandardModel();
  if (!standard || !FAssemblyForm) return false;
  const bool moved = FPickSpline.MouseMoveInDocument(
      shift, x, y, standard, nullptr,
      [this](TSysModel* model, int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
        FAssemblyForm->ModelPointAt(o, d, model, px, py);
      },
      false, false);
  if (moved) {
    Rebuild();
    UpdateDifferencePlot();
    Redraw();
  }
  return false;
}

// Copies go into the window's model, so clearing it at the next frame leaves FPlotSketch and
// FCurveSketch intact. Without the Clear the sketches would pile up frame by frame.
void TOLastStandardAlignmentFeatureForm::FillWindowModel() {
  FWindowModel->Clear();
  if (FPlotSketch) FWindowModel->Sketches->Add(TSysSketch::CreateCopy(*FPlotSketch));
  FWindowModel->Sketches->Add(TSysSketch::CreateCopy(*FCurveSketch));
}

void TOLastStandardAlignmentFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !document->GetView()) return;
  FillWindowModel();
  FWindow2D->View = document->GetView();
  FWindow2D->ShowColorScale = FPlotSketch != nullptr;
  if (FWindow2D->Visible) FWindow2D->Draw(mode == 1);
  // Mode 0 draws the picked points, the other modes the plane. GL_ENABLE_BIT covers the culling,
  // lighting and blending switches and GL_DEPTH_BUFFER_BIT the depth mask, so glPopAttrib puts all
  // four back for whatever is drawn next.
  if (mode == 0) {
    FPickSpline.DrawPoints();
  } else if (FPickSpline.PointCount >= 3) {
    // The see-through plane: both sides, unlit, blended, hiding nothing.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    GLWindowDrawDisc(FPlanePoint, FPlaneNormal, kStdAlignDiscColour, FSectionRadius);
    glPopAttrib();
  }
}

bool TOLastStandardAlignmentFeatureForm::Draw2D(TMetafile*& picture) {
  FillWindowModel();
  if (!(isVisible() || GetFeatureVisible())) return false;
  // Drawn into a local picture first, so a failed export leaves the caller's picture untouched and
  // allocates nothing.
  TEnhancedMetafile drawn;
  if (!FWindow2D->ExportToMetafile(drawn)) return false;
  if (picture == nullptr) picture = new TEnhancedMetafile();
  *picture = std::move(drawn);
  return true;
}

// ---- Showing

void TOLastStandardAlignmentFeatureForm::ShowSkinPanel() {
  PanelSorvikStdCompareSkin->hide();
  if (!FAssemblyForm || LastFormEdition() != kStdAlignEdition) return;
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply})
    if (w) w->hide();
  // Below the program folder, whatever the case of its folders' names.
  ShowPictureFile(ImageStdAlign, "images\\BrenmarkStdCompare\\StandardAlign.bmp");
  PanelSorvikStdCompareSkin->show();
  PanelSorvikStdCompareSkin->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
  // The panel's bar is only catching up with ScrollBarOffset here; unblocked, it would send the
  // value straight back. The combo box needs no blocker, as activated is not emitted by
  // setCurrentIndex.
  const QSignalBlocker blockBar(ScrollBarSorvikOffset);
  ScrollBarSorvikOffset->setValue(ScrollBarOffset->value());
  comboboxSorvikstandardplane->setCurrentIndex(comboboxStandardPlane->currentIndex());
}

// Sizes and places the window while it is hidden, and shows it last, when curves and plot exist.
// The plot comes after Rebuild because it needs that run's curves.
void TOLastStandardAlignmentFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  FWindow2D->Visible = false;
  FWindow2D->Anchors = TAnchors{akLeft, akTop};
  // Only a window still at its placeholder width is sized here; a size from a saved record or form
  // state is kept. A view of 1200 x 800 gives 900 x 400, placed below at top 400 and left 299.
  if (view && FWindow2D->Width < 20) {
    FWindow2D->SetWidth(view->GetViewWidth() * 3 / 4);
    FWindow2D->SetHeight(view->GetViewHeight() / 2);
  }
  ShowSkinPanel();
  FWindow2D->View = view;
  if (view) {
    FWindow2D->SetTop(view->GetViewHeight() - FWindow2D->Height);
    FWindow2D->SetLeft(view->GetViewWidth() - FWindow2D->Width - 1);
  }
  // Set only after the position is final, in place of the left and top anchors used while sizing.
  FWindow2D->Anchors = TAnchors{akRight, akBottom};
  Rebuild();
  if (view && chboxZoom3DView->isChecked()) {
    const float w = float(view->GetViewWidth()), h = float(view->GetViewHeight());
    // Moves the view's centre to the upper left or lower left area given by (w / 4, 4h / 5) at
    // half the scale, to make room for the 2-D window. FormHide passes the same two points the
    // other way round and doubles the scale.
    PanAndZoomView({w / 2, h / 2}, {w / 4, 4 * h / 5}, *view, view->ObjectTransform->Scale.X / 2);
  }
  UpdateDifferencePlot();
  FWindow2D->Visible = view != nullptr;
  Redraw();
}

void TOLastStandardAlignmentFeatureForm::FormHide() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (view && chboxZoom3DView->isChecked()) {
    const float w = float(view->GetViewWidth()), h = float(view->GetViewHeight());
    PanAndZoomView({w / 4, 4 * h / 5}, {w / 2, h / 2}, *view, view->ObjectTransform->Scale.X * 2);
  }
  FWindow2D->Visible = false;
  TOFeatureForm::FormHide();
}

void TOLastStandardAlignmentFeatureForm::BtnOKClick() { hide(); }

// ---- Form state

void TOLastStandardAlignmentFeatureForm::GetFormState(TFeatureFormState& state) {
  TOFeatureForm::GetFormState(state);
  auto* own = dynamic_cast<TOLastStandardAlignmentFeatureFormState*>(&state);
  if (!own) return;
  // 0 is none, 1 the difference map and 2 the whisker plot. SetFormState takes values below 0 as
  // none and those above 2 as the whisker plot.
  own->DifferencePlot = rbDiffDiff->isChecked() ? 1 : rbDiffWisker->isChecked() ? 2 : 0;
  if (own->State2D) FWindow2D->GetState(own->State2D.get());
}

void TOLastStandardAlignmentFeatureForm::SetFormState(TFeatureFormState& state) {
  TOFeatureForm::SetFormState(state);
  auto* own = dynamic_cast<TOLastStandardAlignmentFeatureFormState*>(&state);
  if (!own) return;
  if (own->DifferencePlot <= 0)
    rbDiffNone->setChecked(true);
  else if (own->DifferencePlot == 1)
    rbDiffDiff->setChecked(true);
  else
    rbDiffWisker->setChecked(true);
  if (own->State2D) FWindow2D->SetState(own->State2D.get());
  // setChecked does not emit clicked, so the plot has to be renewed here, and after SetState,
  // which may have changed the colour scale it reads.
  UpdateDifferencePlot();
}

// ---- Language

void TOLastStandardAlignmentFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  const QSignalBlocker block(comboboxSorvikstandardplane);
  const int index = comboboxSorvikstandardplane->currentIndex();
  comboboxSorvikstandardplane->setItemText(0, QString::fromStdString(StdAlignText(FAssemblyForm, kStdAlignHeel)));
  comboboxSorvikstandardplane->setItemText(1, QString::fromStdString(StdAlignText(FAssemblyForm, kStdAlignHeelStick)));
  comboboxSorvikstandardplane->setCurrentIndex(index);
}

void TOLastStandardAlignmentFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  for (const char* text : {kStdAlignOffset, kStdAlignHeel, kStdAlignHeelStick})
    if (FAssemblyForm)
      FAssemblyForm->RegisterText(std::string("Brenmark_OLastStandardAlignment_") + text, text, filter);
}

// ---- The 2-D window's record

void TOLastStandardAlignmentFeatureForm::WriteWindowState(TStream& stream) const {
  std::vector<uint8_t> b;
  const Tni2DWindow& w = *FWindow2D;
  StdAlignPutI32(b, kStdAlignWindowFormat);
  StdAlignPutI32(b, kStdAlignWindowBytes);
  for (const int32_t v : {w.Top, w.Left, w.Height, w.Width}) StdAlignPutI32(b, v);
  b.push_back(w.Resizable ? 1 : 0);
  StdAlignPutF32(b, w.ColorScale_Legal);
  StdAlignPutF32(b, w.ColorScale_Max);
  StdAlignPutI32(b, w.ColorScale_Bands);
  b.push_back(w.ShowColorScale ? 1 : 0);
  for (const float f : {w.TranslationX, w.TranslationY, w.TranslationZ, w.Scale}) StdAlignPutF32(b, f);
  StdAlignPutI32(b, static_cast<int32_t>(w.PanelColor));
  b.push_back(w.Visible ? 1 : 0);
  stream.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

// Reads what WriteWindowState wrote and leaves the stream at the end of the state in every case.
// Another format, or a size under 59, is skipped and the window keeps its settings.
void TOLastStandardAlignmentFeatureForm::ReadWindowState(TStream& stream) {
  const int64_t start = stream.GetPosition();
  const int64_t remaining = stream.GetSize() - start;
  uint8_t head[8];
  if (remaining < 8) {
    stream.SetPosition(stream.GetSize());
    return;
  }
  stream.ReadBuffer(head, 8);
  const int32_t format = StdAlignI32(head);
  const int64_t size = StdAlignI32(head + 4);
  // A size the record cannot hold ends the state at the record's end.
  const bool sized = size >= 8 && size <= remaining;
  // The size counts from the format field, head included. A record of 70 bytes has its first 59
  // read and the other 11 passed over by the final SetPosition.
  const int64_t end = sized ? start + size : stream.GetSize();
  if (sized && format == kStdAlignWindowFormat && size >= kStdAlignWindowBytes) {
    uint8_t b[kStdAlignWindowBytes];
    std::memcpy(b, head, 8);
    stream.ReadBuffer(b + 8, kStdAlignWindowBytes - 8);
    Tni2DWindow& w = *FWindow2D;
    w.SetTop(StdAlignI32(b + 8));
    w.SetLeft(StdAlignI32(b + 12));
    w.SetHeight(StdAlignI32(b + 16));
    w.SetWidth(StdAlignI32(b + 20));
    w.Resizable = b[24] != 0;
    w.ColorScale_Legal = StdAlignF32(b + 25);
    w.ColorScale_Max = StdAlignF32(b + 29);
    w.ColorScale_Bands = StdAlignI32(b + 33);
    w.ShowColorScale = b[37] != 0;
    w.TranslationX = StdAlignF32(b + 38);
    w.TranslationY = StdAlignF32(b + 42);
    w.TranslationZ = StdAlignF32(b + 46);
    w.Scale = StdAlignF32(b + 50);
    w.PanelColor = static_cast<uint32_t>(StdAlignI32(b + 54));
    w.Visible = b[58] != 0;
  }
  stream.SetPosition(end);
}

// ---- The tree-file record: the component-state stream, the pick spline,
// then the 2-D window's state.

namespace {

TOLastStandardAlignmentFeatureForm* StdAlignFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOLastStandardAlignmentFeatureForm*>(item.GetData());
}

// The version handed to both the writer and the reader of the pick spline; the two calls have to
// agree or the window state behind the spline is read from the wrong place.
constexpr int32_t kStdAlignSplineVersion = 1;

TTreeFileKindHandler StdAlignRecord() {
  const TTreeFileKindHandler state =
      ComponentStateRecord(afOLastStandardAlignment, 2,
                           [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
                             TOLastStandardAlignmentFeatureForm* form = StdAlignFormOf(item);
                             if (!form) return;
                             // Kept in a local because ClearStandard sets the field to 0. Only 1
                             // to INT32_MAX is looked up, so 0, the value for no link, leaves the
                             // list empty. AddFeatureLink then sets the field again from the item
                             // found.
                             const int64_t reference = form->ref3DModel_SAVEREF;
                             form->ClearStandard();
                             if (reference > 0 && reference <= INT32_MAX)
                               form->AddFeatureLink(context.ItemAt(static_cast<int32_t>(reference)));
                           });
  TTreeFileKindHandler record = state;
  // Only the Write part of this handler is used, so its reading callback can stay empty;
  // record.Read below does the reading. The callback writes the pick spline and then the window
  // state, and Read must take them in that order.
  record.Write = LastFormRecordWithTail(
                     afOLastStandardAlignment, 2,
                     [](QWidget& form, TStream& stream) {
                       auto* f = dynamic_cast<TOLastStandardAlignmentFeatureForm*>(&form);
                       if (!f) return;
                       WriteSplineToStream(f->PickSpline(), stream, kStdAlignSplineVersion);
                       f->WriteWindowState(stream);
                     },
                     [](QWidget&, TStream&) {})
                     .Write;
  record.Read = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOLastStandardAlignmentFeatureForm* form = StdAlignFormOf(item);
    ReadWithFormLoading(form, [&] {
      if (!form || stream.GetSize() < context.DataOffset()) return;
      const uint16_t version = FixedRecordVersion(stream);
      // Version 1 holds the component state alone, version 2 also the pick spline and the window
      // state. Any other version is left unread and the form keeps its defaults.
      if (version != 1 && version != 2) return;
      stream.SetPosition(context.DataOffset());
      ReadComponentState(*form, stream);
      if (version != 2) return;
      // The points are emptied before reading, so those of the record do not join points already
      // in the form.
      form->PickSpline().Clear();
      ReadSplineFromStream(form->PickSpline(), stream, kStdAlignSplineVersion);
      form->ReadWindowState(stream);
    });
  };
  return record;
}

}  // namespace

void RegisterLastStandardAlignmentForm() {
  RegisterFeatureClass("TOLastStandardAlignmentFeatureForm", [](TAssyForm* document) {
    return std::make_unique<TOLastStandardAlignmentFeatureForm>(document);
  });
  RegisterTreeFileKind(afOLastStandardAlignment, StdAlignRecord());
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised,
// so the form is known without an explicit call; the constant itself carries no information.
const bool kOLastStandardAlignmentFeatureFormRegistered = (RegisterLastStandardAlignmentForm(), true);
}  // namespace
