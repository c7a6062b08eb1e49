/*
 * Edits one curve, held in FCurve, by dragging its points on the surface of the output model. A
 * rebuild seeds FCurve from the model when it has no points, takes the model's own curve of that
 * name out, and puts a copy of FCurve back only on the closing pass. Mouse and menu edits change
 * FCurve directly and merely redraw; nothing reaches the output until the next rebuild. The curve
 * is sampled coarsely during a drag, and the release restores the fineness recorded when the form
 * was shown. The tree-file record stores FCurve, so a loaded curve takes the place of the seed.
 */
#include "lasts/qt/OLastSplineAdjust2FeatureFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <initializer_list>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/SplineRecordUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastFormRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOLastSplineAdjust2FeatureForm);

namespace {

// One name serves the seed lookup, the removal of old curves and the curve read from the tree
// file; they must agree, or the old curve would stay beside the edited one.
constexpr const char* kLastSplineAdjust2Curve = "feathCrv";
// While a point is dragged the curve is sampled coarsely, so that the
// preview keeps up with the mouse.
constexpr float kLastSplineAdjust2DragParameter = 1.5f;
constexpr float kLastSplineAdjust2DragPrecision = 0.03f;

}  // namespace

// Builds two faces of the same settings: the ordinary page and the compact panel of the modelling
// edition. The handlers are attached last, when the controls they read and write exist.
TOLastSplineAdjust2FeatureForm::TOLastSplineAdjust2FeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), FCurve(std::make_unique<TSysSpline>()) {
  setWindowTitle(QStringLiteral("Last feather curve adjust"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  editControlPointSize = NewRangeEdit<TPBNumEdit>(p, "editControlPointSize", 0, 100, 0.2, 1);
  AddRow(grid, "LabelControlPointSize", "Control point size", editControlPointSize);
  scrollbarDragParameter = new QScrollBar(Qt::Horizontal, p);
  scrollbarDragParameter->setObjectName(QStringLiteral("scrollbarDragParameter"));
  // Whole percent: the handlers and Rebuild divide by 100, so 35 becomes a drag weight of 0.35.
  scrollbarDragParameter->setRange(0, 100);
  scrollbarDragParameter->setValue(0);
  AddRow(grid, "LabelDragParameter", "Drag parameter", scrollbarDragParameter);
  settings->addLayout(grid);
  btnReset = NewButton(p, "btnReset", "Reset", nullptr);
  settings->addWidget(btnReset, 0, Qt::AlignLeft);
  settings->addStretch(1);

  PanelSorvikModellingSkin = new QWidget(this);
  PanelSorvikModellingSkin->setObjectName(QStringLiteral("PanelSorvikModellingSkin"));
  auto* panel = new QGridLayout(PanelSorvikModellingSkin);
  ImageSplineAdjust = new QLabel(PanelSorvikModellingSkin);
  ImageSplineAdjust->setObjectName(QStringLiteral("ImageSplineAdjust"));
  panel->addWidget(ImageSplineAdjust, 0, 0, 1, 3);
  panel->addWidget(
      NewLabel(PanelSorvikModellingSkin, "LabelDragging", "Dragging", "!Mordana_OLastSplineAdjust2_Dragging"), 1, 0, 1,
      3);
  ScrollBarSkinDrag = new QScrollBar(Qt::Horizontal, PanelSorvikModellingSkin);
  ScrollBarSkinDrag->setObjectName(QStringLiteral("ScrollBarSkinDrag"));
  ScrollBarSkinDrag->setRange(0, 100);
  ScrollBarSkinDrag->setPageStep(5);
  ScrollBarSkinDrag->setSingleStep(3);
  panel->addWidget(ScrollBarSkinDrag, 2, 0, 1, 3);
  panel->addWidget(NewLabel(PanelSorvikModellingSkin, "LabelNone", "None", "!Mordana_OLastSplineAdjust2_None"), 3, 0);
  panel->addWidget(NewLabel(PanelSorvikModellingSkin, "LabelHigh", "High", "!Mordana_OLastSplineAdjust2_High"), 3, 2,
                   Qt::AlignRight);
  btnSkinReset = NewButton(PanelSorvikModellingSkin, "btnSkinReset", "Reset", "!Mordana_OLastSplineAdjust2_Reset");
  panel->addWidget(btnSkinReset, 4, 0);
  // The panel joins the form's layout only if there is one. It stays hidden until ShowEditionPanel
  // decides.
  if (QLayout* frame = layout()) frame->addWidget(PanelSorvikModellingSkin);
  PanelSorvikModellingSkin->hide();

  FRightClick = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  // A menu edit works on FCurve itself, so a redraw is enough to show it.
  FRightClick->SetOnEdited([this] { RedrawView(); });

  editControlPointSize->OnChangeValue = [this](TObject*) { editControlPointSizeChange(); };
  connect(scrollbarDragParameter, &QScrollBar::valueChanged, this, [this] { scrollbarDragParameterChange(); });
  connect(ScrollBarSkinDrag, &QScrollBar::valueChanged, this, [this] { ScrollBarSkinDragChange(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnSkinReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
}

// The menu goes first: it may still point at the curve.
TOLastSplineAdjust2FeatureForm::~TOLastSplineAdjust2FeatureForm() { FRightClick.reset(); }

void TOLastSplineAdjust2FeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Returns false and leaves the ray untouched when the form has no document view. MouseDown relies
// on this check before it uses FAssemblyForm.
bool TOLastSplineAdjust2FeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  return true;
}

void TOLastSplineAdjust2FeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to adjust spline (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(ProgressStart);
    // Seeds only an empty curve, so the user's edits survive later rebuilds. This must come before
    // the removal below, which deletes the curve being copied.
    if (FCurve->PointCount == 0)
      if (const TSysSpline* feather = output.Splines->FindByName(kLastSplineAdjust2Curve))
        FCurve->Assign(*feather, false);
    // Loops because several curves may carry the name; each is unlinked from the list before it is
    // deleted.
    while (TSysSpline* old = output.Splines->FindByName(kLastSplineAdjust2Curve)) {
      output.Splines->Remove(old);
      delete old;
    }
    FCurve->Name = kLastSplineAdjust2Curve;
    // Written after the seed, so the controls win over the values the input's curve brought along.
    FCurve->PointSize = static_cast<float>(editControlPointSize->GetValue());
    FCurve->SetDragParameter(static_cast<float>(scrollbarDragParameter->value()) / 100.0f);
    // The projection can move points, so the curve is invalidated afterwards and only then
    // measured against the same model.
    ProjectSplineOntoModel(*FCurve, output);
    FCurve->Invalidate();
    FCurve->UpdateLength(&output);
    // The output gets a copy, so later drags of FCurve do not alter it.
    if (!isVisible() || FOkPressed) output.Splines->Add(TSysSpline::CreateCopy(*FCurve, false));
    if (gauge) gauge->SetProgress(ProgressEnd);
  };
  RunRebuildCycle(cycle);
}

// The form is still visible while the base handler runs, so Rebuild needs FOkPressed to know that
// this pass is the closing one. The guard must therefore outlive the base call.
void TOLastSplineAdjust2FeatureForm::BtnOKClick() {
  const TLastFormOkPressed ok(FOkPressed);
  TOFeatureForm::BtnOKClick();
}

// Emptying the curve is what makes Rebuild read it from the input again; without Clear the edits
// would be kept.
void TOLastSplineAdjust2FeatureForm::btnResetClick() {
  FCurve->Clear();
  Rebuild();
  RedrawView();
}

void TOLastSplineAdjust2FeatureForm::editControlPointSizeChange() {
  FCurve->PointSize = static_cast<float>(editControlPointSize->GetValue());
  RedrawView();
}

// The weight matters only to later drags, so nothing is rebuilt or redrawn.
void TOLastSplineAdjust2FeatureForm::scrollbarDragParameterChange() {
  FCurve->SetDragParameter(static_cast<float>(scrollbarDragParameter->value()) / 100.0f);
}

// Passes the value to the settings bar, whose own change signal updates the curve. Rebuild reads
// that bar alone, so 40 here arrives as 0.4 in both ways.
void TOLastSplineAdjust2FeatureForm::ScrollBarSkinDragChange() {
  scrollbarDragParameter->setValue(ScrollBarSkinDrag->value());
}

// A right press opens the menu at the screen position and is then passed on to the curve like
// other presses.
void TOLastSplineAdjust2FeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (!MouseRay(x, y, origin, direction)) return;
  if (button == mbRight) {
    const TPoint at = FAssemblyForm->ViewToScreen({x, y});
    FRightClick->PopupForSpline(at.X, at.Y, origin, direction, FCurve.get(), FOutputModel, /*updateLength=*/true);
  }
  FCurve->MouseDown(button, shift, origin, direction, FOutputModel, nullptr, nullptr, 0);
  RedrawView();
}

bool TOLastSplineAdjust2FeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!FAssemblyForm || !shift.Contains(ssLeft)) return false;
  // Set anew on each move event; MouseUp puts the recorded values back.
  FCurve->SetSplineParameter(kLastSplineAdjust2DragParameter);
  FCurve->SetPrecision(kLastSplineAdjust2DragPrecision);
  // The curve asks for rays through the callback, which turns view pixels into a ray for the model
  // it names.
  const bool moved = FCurve->MouseMoveInDocument(
      shift, x, y, FOutputModel, nullptr,
      [this](TSysModel* model, int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
        FAssemblyForm->ModelPointAt(o, d, model, px, py);
      },
      true, true);
  if (moved) RedrawView();
  return moved;
}

void TOLastSplineAdjust2FeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Restored before the curve handles the release, so whatever it works out there uses the normal
  // fineness. This runs on each release, dragged or not.
  FCurve->SetSplineParameter(FShownSplineParameter);
  FCurve->SetPrecision(FShownPrecision);
  if (FCurve->MouseUp(button, shift, x, y, FOutputModel)) RedrawView();
}

void TOLastSplineAdjust2FeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // While the form is open the output lacks this curve, so it is drawn here, in mode 0 only and
  // once it has points.
  if (mode != 0 || !FAssemblyForm || FCurve->PointCount == 0) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  FCurve->Draw(view, 0, false, 1, 0, nullptr);
  FCurve->DrawPoints();
}

void TOLastSplineAdjust2FeatureForm::ShowEditionPanel() {
  const bool compact = LastFormEdition() == kLastModellingEdition && FAssemblyForm;
  PanelSorvikModellingSkin->setVisible(compact);
  if (!compact) return;
  ShowPictureFile(ImageSplineAdjust, NativePath(GetApplicationDir() + "images\\BrenmarkModelling\\SplineAdjust2.bmp"));
  // Hidden before adjustSize, so that the form shrinks to the compact panel; the placing comes
  // last because it needs the final size.
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  PanelSorvikModellingSkin->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
}

void TOLastSplineAdjust2FeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowEditionPanel();
  Rebuild();
  // Read after Rebuild, when the curve has been seeded. Taken earlier, they would be the values of
  // an empty curve, and the first release would impose them.
  FShownSplineParameter = FCurve->GetSplineParameter();
  FShownPrecision = FCurve->GetPrecision();
  RedrawView();
}

// ---- The tree-file record: the component-state stream, then the edited
// curve as one spline record.

namespace {

// The spline record's own format: the head and the points; the name is
// always "feathCrv".
constexpr int32_t kLastSplineAdjust2SplineVersion = 1;
// Versions the record as a whole, separately from the format of the spline inside it.
constexpr uint16_t kLastSplineAdjust2RecordVersion = 1;

TTreeFileKindHandler LastSplineAdjust2Record() {
  return LastFormRecordWithTail(
      afOLastSplineAdjust2, kLastSplineAdjust2RecordVersion,
      [](QWidget& form, TStream& stream) {
        if (auto* f = dynamic_cast<TOLastSplineAdjust2FeatureForm*>(&form))
          WriteSplineToStream(f->EditedCurve(), stream, kLastSplineAdjust2SplineVersion);
      },
      [](QWidget& form, TStream& stream) {
        auto* f = dynamic_cast<TOLastSplineAdjust2FeatureForm*>(&form);
        if (!f) return;
        // Read into a local curve first: if the stream fails, the form's curve stays as it was.
        TSysSpline curve;
        ReadSplineFromStream(curve, stream, kLastSplineAdjust2SplineVersion);
        TSysSpline& edited = f->EditedCurve();
        edited.Assign(curve, false);
        // This format carries no name, so it is set by hand. With points loaded, Rebuild skips its
        // seed.
        edited.Name = kLastSplineAdjust2Curve;
      });
}

}  // namespace

void RegisterLastSplineAdjust2Form() {
  RegisterFeatureClass("TOLastSplineAdjust2FeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastSplineAdjust2FeatureForm>(document); });
  RegisterTreeFileKind(afOLastSplineAdjust2, LastSplineAdjust2Record());
}

namespace {
// The comma expression registers the form during static initialisation; the constant exists only
// to trigger it.
const bool kOLastSplineAdjust2FeatureFormRegistered = (RegisterLastSplineAdjust2Form(), true);
}  // namespace
