/*
 * Computes the centre points of a last, lets the user drag them as four markers, and turns them
 * into centre curves and split top and feather curves. ComputeCentrePoints fills FComputed and,
 * unless markers are already placed, the markers; UpdateDisplayCurves then cuts the three curves
 * in FDisplay from the markers. While the form is open the output model keeps its curves whole,
 * because dragging needs them; a rebuild for OK, or with the form hidden, writes the named results
 * and splits the curves. Marker positions travel with the tree-file record.
 */
#include "lasts/qt/OLastCentreLineFeatureFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/SectionCurveUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCentreLineUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastFormRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Streams.h"
#include "view/drawing/niUtilUnitMarkerDraw.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOLastCentreLineFeatureForm);

namespace {

const char* const kLastCentreLineNoCurves = "Unable to detect top and bottom curves";
const char* const kLastCentreLineSplitTop = "Unable to split top curve";
const char* const kLastCentreLineSplitBottom = "Unable to split bottom curve";
const char* const kLastCentreLineSplitBoth = "Unable to split top and bottom curves";
const char* const kLastCentreLineUnable = "Unable to find centre lines";
const char* const kLastCentreLineMm = "mm";

constexpr int32_t kLastCentreLineRounds = 4;
// While a marker is dragged the display curves are sampled coarsely.
constexpr float kLastCentreLineDragParameter = 5.0f;
constexpr float kLastCentreLineDragTolerance = 0.1f;

// Any curve of that name removed and freed, then Curve (owned) added under it.
void LastCentreLineReplace(TSysModel& model, const std::string& name, TSysSpline* curve) {
  // The loop takes out duplicates of the name too, so FindByName can later find only the new
  // curve.
  while (TSysSpline* old = model.Splines->FindByName(name)) {
    model.Splines->Remove(old);
    delete old;
  }
  // The old curves are gone by now, so a section that failed leaves no outdated curve under this
  // name.
  if (!curve) return;
  curve->Name = name;
  model.Splines->Add(curve);
}

// The section between two points in the plane through Start with Normal;
// nil when there is none.
TSysSpline* LastCentreLineSection(TSysModel& model, const TVector3f& start, const TVector3f& end,
                                  const TVector3f& normal) {
  TSysSpline* curve = nullptr;
  // A zero normal defines no plane. It arises when three markers lie on one line, since
  // LastCentreLineUnit then returns zero.
  if (VectorLength3f(normal) <= 0) return nullptr;
  if (!SectionCurveBetweenPoints(&model, start, end, normal, curve, false)) return nullptr;
  return curve;
}

TVector3f LastCentreLineUnit(const TVector3f& v) {
  const float length = VectorLength3f(v);
  return length > 0 ? VectorScale3f(v, 1 / length) : TVector3f{0, 0, 0};
}

TVector3f LastCentreLineCentre(const TSysSpline& s) {
  TVector3f c{};
  s.GetCenter(c);
  return c;
}

}  // namespace

TOLastCentreLineFeatureForm::TOLastCentreLineFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Last centre line"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  editShoeSize = NewRangeEdit<TPBNumEdit>(p, "editShoeSize", 0, 100, 37.0, 1);
  AddRow(grid, "LabelShoeSize", "Shoe size", editShoeSize);
  editSymDist = NewRangeEdit<TPBNumEdit>(p, "editSymDist", 0, 1000, 10.0, 1);
  AddRow(grid, "LabelSymDist", "Symmetry dist from toe point:", editSymDist);
  settings->addLayout(grid);
  btnDefault = NewButton(p, "btnDefault", "Default", nullptr);
  settings->addWidget(btnDefault, 0, Qt::AlignLeft);
  settings->addStretch(1);

  PanelSorvikModellingSkin = new QWidget(this);
  PanelSorvikModellingSkin->setObjectName(QStringLiteral("PanelSorvikModellingSkin"));
  auto* panel = new QVBoxLayout(PanelSorvikModellingSkin);
  ImageCentreLine = new QLabel(PanelSorvikModellingSkin);
  ImageCentreLine->setObjectName(QStringLiteral("ImageCentreLine"));
  panel->addWidget(ImageCentreLine);
  btnSkinDefault = NewButton(PanelSorvikModellingSkin, "btnSkinDefault", "Default", "!Mordana_OLastCentreLine_Default");
  panel->addWidget(btnSkinDefault, 0, Qt::AlignLeft);
  if (QLayout* frame = layout()) frame->addWidget(PanelSorvikModellingSkin);
  // The panel stays hidden until ShowEditionPanel decides, at each show, whether it replaces the
  // normal controls.
  PanelSorvikModellingSkin->hide();

  for (TSysSpline& s : FDisplay) s.Color = kDisplayCurveColour;
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
  connect(btnSkinDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
}

TOLastCentreLineFeatureForm::~TOLastCentreLineFeatureForm() = default;

void TOLastCentreLineFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

bool TOLastCentreLineFeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  return true;
}

void TOLastCentreLineFeatureForm::SetMeasurementDefinitions(const TniLastMeasurementDefinitions* definitions) {
  // The form fills an object of its own, so it does not hold the caller's pointer. Null leaves no
  // definitions, and ComputeCentrePoints passes that null on.
  FDefinitions.reset();
  if (!definitions) return;
  FDefinitions = std::make_unique<TniLastMeasurementDefinitions>();
  FDefinitions->Assign(*definitions);
}

std::string TOLastCentreLineFeatureForm::MarkerLabel(int32_t i) const {
  // The distance runs from the marker to the point last computed for the same index, so a marker
  // still on its computed point reads 0.0.
  const float d =
      VectorLength3f(VectorSub3f(FMarkers[static_cast<size_t>(i)].Position, FComputed[static_cast<size_t>(i)]));
  char text[64];
  std::snprintf(text, sizeof text, "%3.1f ", static_cast<double>(d * 5));
  return text + BrenmarkText(FAssemblyForm, kLastCentreLineMm);
}

// ---- The centre points

void TOLastCentreLineFeatureForm::PrepareCurves(TSysModel& model) {
  CombineLastTopCurves(&model);
  CombineLastFeatherCurves(&model);
  RemoveCentreAndHeelCurves(&model);
}

void TOLastCentreLineFeatureForm::ComputeCentrePoints(TSysModel& model) {
  PrepareCurves(model);
  const float size = static_cast<float>(editShoeSize->GetValue());
  TVector3f p{}, q{}, normal{};
  FindSymmetricCentrePoints(&model, kLastCentreLineRounds, p, size, q, normal);
  LastCentreLineReplace(model, "symmetricCentreCrv", LastCentreLineSection(model, p, q, normal));
  // The machine search gets copies of the toe point and the normal, so q and normal still hold the
  // symmetric result when the optical search receives them.
  TVector3f machineToe = q, machineNormal = normal;
  FindMachineCentrePoints(&model, p, machineToe, size, machineNormal);
  LastCentreLineReplace(model, "machineCentreCrv", LastCentreLineSection(model, p, machineToe, machineNormal));
  FindOpticalCentrePoints(&model, FDefinitions.get(), p, q, normal);
  TVector3f a{}, b{};
  FindFrontCentrePoints(&model, kLastCentreLineRounds, p, size, q, a, b);
  // FComputed and FMarkers are paired by index, here and in MarkerLabel; another order would place
  // and measure markers against the wrong points.
  FComputed = {p, q, b, a};
  // Markers that were dragged or read from a file keep their positions through a rebuild; only
  // FComputed is refreshed. Clearing FMarkersPlaced beforehand is what makes them take the
  // computed points.
  if (!FMarkersPlaced)
    for (size_t i = 0; i < FMarkers.size(); ++i) FMarkers[i].Position = FComputed[i];
  FMarkersPlaced = true;
  // The curves follow the markers, not the points just computed, so this must come after the
  // markers are set.
  UpdateDisplayCurves(model);
}

void TOLastCentreLineFeatureForm::UpdateDisplayCurves(TSysModel& model) {
  if (!FMarkersPlaced) return;
  const TVector3f p = FMarkers[mkHeelBottom].Position, q = FMarkers[mkToeBottom].Position;
  const TVector3f a = FMarkers[mkFrontTop].Position, b = FMarkers[mkBackTop].Position;
  // Each normal belongs to the plane through both bottom points and one top point. With p =
  // (0,0,0), q = (10,0,0) and a = (8,0,5) the cross product is (0,50,0), and n1 becomes (0,1,0).
  const TVector3f n1 = LastCentreLineUnit(VectorCross3f(VectorSub3f(a, p), VectorSub3f(q, p)));
  const TVector3f n2 = LastCentreLineUnit(VectorCross3f(VectorSub3f(b, p), VectorSub3f(q, p)));
  const TVector3f ends[3][2] = {{p, q}, {q, a}, {p, b}};
  // The bottom curve and the front curve share the plane of a, while the curve from p to b lies in
  // the plane of b.
  const TVector3f normals[3] = {n1, n1, n2};
  for (size_t i = 0; i < FDisplay.size(); ++i) {
    // Clearing first means a section that cannot be cut leaves an empty curve, which OpenGLDraw
    // skips, instead of the previous one.
    FDisplay[i].Clear();
    if (TSysSpline* s = LastCentreLineSection(model, ends[i][0], ends[i][1], normals[i])) {
      FDisplay[i].Assign(*s, false);
      // The section belongs to this method; FDisplay holds its own copy.
      delete s;
    }
    FDisplay[i].Color = kDisplayCurveColour;
    FDisplay[i].Invalidate();
  }
}

// ---- Rebuild

void TOLastCentreLineFeatureForm::SplitAndNameHalves(TSysModel& output) {
  TSysSpline* top = output.Splines->FindByName("topCrv");
  TSysSpline* feather = output.Splines->FindByName("feathCrv");
  if (!top || !feather) throw Exception(BrenmarkText(FAssemblyForm, kLastCentreLineNoCurves));
  TSysSpline* rest = nullptr;
  // The first cut must not yield a second piece and the cut at the back point must yield one, as
  // with a closed loop that one cut opens and another divides. The feather curve below follows the
  // same rule with the toe and heel points.
  SplitSplineAtPoint(*top, FMarkers[mkFrontTop].Position, rest);
  if (rest) {
    delete rest;
    throw Exception(BrenmarkText(FAssemblyForm, kLastCentreLineSplitTop));
  }
  TSysSpline* topSecond = nullptr;
  SplitSplineAtPoint(*top, FMarkers[mkBackTop].Position, topSecond);
  // The new half is not in the model yet, so it is held here to be freed if one of the later
  // checks throws.
  std::unique_ptr<TSysSpline> topOwner(topSecond);
  SplitSplineAtPoint(*feather, FMarkers[mkToeBottom].Position, rest);
  if (rest) {
    delete rest;
    throw Exception(BrenmarkText(FAssemblyForm, kLastCentreLineSplitBottom));
  }
  TSysSpline* featherSecond = nullptr;
  SplitSplineAtPoint(*feather, FMarkers[mkHeelBottom].Position, featherSecond);
  std::unique_ptr<TSysSpline> featherOwner(featherSecond);
  if (!topSecond || !featherSecond) throw Exception(BrenmarkText(FAssemblyForm, kLastCentreLineSplitBoth));

  const TVector3f p = FMarkers[mkHeelBottom].Position, q = FMarkers[mkToeBottom].Position;
  const TVector3f a = FMarkers[mkFrontTop].Position;
  // The normal of the plane through heel, toe and front top tells the sides apart. With p =
  // (0,0,0), q = (10,0,0) and a = (8,0,5) it is (0,-50,0); if the second half's centre lies 30
  // further towards negative y, the dot product is 1500 and the second half becomes the "in" one.
  const TVector3f n = VectorCross3f(VectorSub3f(q, p), VectorSub3f(a, p));
  const bool topInSecond =
      VectorDot3f(VectorSub3f(LastCentreLineCentre(*topSecond), LastCentreLineCentre(*top)), n) > 0;
  top->Name = topInSecond ? "outTopCrv" : "inTopCrv";
  topSecond->Name = topInSecond ? "inTopCrv" : "outTopCrv";
  // The feather halves are tested on their own, because which piece comes first after a split need
  // not agree with the top curve.
  const bool featherInSecond =
      VectorDot3f(VectorSub3f(LastCentreLineCentre(*featherSecond), LastCentreLineCentre(*feather)), n) > 0;
  feather->Name = featherInSecond ? "outFeathCrv" : "inFeathCrv";
  featherSecond->Name = featherInSecond ? "inFeathCrv" : "outFeathCrv";
  // Ownership passes to the model only now, after the last check that can throw.
  output.Splines->Add(topOwner.release());
  output.Splines->Add(featherOwner.release());
  OrientLastCurves(&output);
}

void TOLastCentreLineFeatureForm::Operate(TSysModel& output) {
  PrepareCurves(output);
  ComputeCentrePoints(output);
  // With the form open the work ends here, so topCrv and feathCrv stay whole for DragToRay, which
  // finds them by name. Going on would rename them to their halves.
  if (isVisible() && !FOkPressed) return;
  // The numbers index FDisplay: 0 runs from heel to toe along the bottom, 1 from the toe to the
  // front top point, 2 from the heel to the back top point.
  const std::pair<int, const char*> results[] = {{2, "heelCrv"}, {1, "centreCrv"}, {0, "opticalCentreCrv"}};
  for (const auto& [index, name] : results) {
    TSysSpline* copy = TSysSpline::CreateCopy(FDisplay[static_cast<size_t>(index)], false);
    // The model gets its own copy, in the default spline colour instead of the display colour, and
    // FDisplay stays usable for drawing.
    copy->Color = TSysSpline().Color;
    LastCentreLineReplace(output, name, copy);
  }
  SplitAndNameHalves(output);
}

void TOLastCentreLineFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, std::string("Brenmark_") + kLastCentreLineUnable,
                  kLastCentreLineUnable};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    Operate(output);
    if (gauge) gauge->SetProgress(100);
  };
  RunRebuildCycle(cycle);
}

void TOLastCentreLineFeatureForm::BtnOKClick() {
  // The form is still visible while the base class handles OK, so without this flag Operate would
  // stop before writing the results. The guard clears it even when the base call throws.
  const TLastFormOkPressed ok(FOkPressed);
  TOFeatureForm::BtnOKClick();
}

void TOLastCentreLineFeatureForm::btnDefaultClick() {
  // Dropping the flag makes the next ComputeCentrePoints put the markers back on the computed
  // points. Without an output model that happens at the next rebuild or show.
  FMarkersPlaced = false;
  if (FOutputModel) {
    try {
      ComputeCentrePoints(*FOutputModel);
    } catch (const std::exception&) {
      HandleCurrentException();
    }
  }
  RedrawView();
}

// ---- Mouse

int32_t TOLastCentreLineFeatureForm::DraggedMarker() const {
  for (size_t i = 0; i < FMarkers.size(); ++i)
    if (FMarkers[i].Dragging) return static_cast<int32_t>(i);
  return -1;
}

bool TOLastCentreLineFeatureForm::PressAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                             const TVector3f& direction) {
  if (!FMarkersPlaced || !FOutputModel) return false;
  // The first marker that accepts the press ends the search, so overlapping markers do not start
  // dragging together.
  for (TniUserControlledPoint& marker : FMarkers)
    if (marker.MouseDown(button, shift, origin, direction, FOutputModel)) return true;
  return false;
}

bool TOLastCentreLineFeatureForm::DragToRay(const TVector3f& origin, const TVector3f& direction) {
  const int32_t i = DraggedMarker();
  if (!FMarkersPlaced || !FOutputModel || i < 0) return false;
  // The heel and toe markers slide along the feather curve and the two top markers along the top
  // curve. The comparison relies on the bottom markers having the lowest indices.
  TSysSpline* along = FOutputModel->Splines->FindByName(i <= mkToeBottom ? "feathCrv" : "topCrv");
  if (!FMarkers[static_cast<size_t>(i)].MouseMove(origin, direction, FOutputModel, along)) return false;
  UpdateDisplayCurves(*FOutputModel);
  // The curves are cut anew on every move, so they are thinned to keep dragging light;
  // ReleaseMarker cuts them again without the thinning.
  for (TSysSpline& s : FDisplay) {
    s.SetSplineParameter(kLastCentreLineDragParameter);
    s.SimplifyTolerance(kLastCentreLineDragTolerance);
  }
  return true;
}

bool TOLastCentreLineFeatureForm::ReleaseMarker() {
  if (DraggedMarker() < 0) return false;
  for (TniUserControlledPoint& marker : FMarkers) marker.MouseUp();
  if (FOutputModel) UpdateDisplayCurves(*FOutputModel);
  return true;
}

void TOLastCentreLineFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (MouseRay(x, y, origin, direction) && PressAtRay(button, shift, origin, direction)) RedrawView();
}

bool TOLastCentreLineFeatureForm::FreeMouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  TVector3f origin{}, direction{};
  if (DraggedMarker() < 0 || !MouseRay(x, y, origin, direction)) return false;
  if (DragToRay(origin, direction)) RedrawView();
  // The move counts as handled while a marker is being dragged, even if the marker could not
  // follow the ray; only the redraw depends on that.
  return true;
}

void TOLastCentreLineFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (ReleaseMarker()) RedrawView();
}

void TOLastCentreLineFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (mode != 0 || !FMarkersPlaced || !FAssemblyForm) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  for (const TniUserControlledPoint& marker : FMarkers) marker.Draw();
  for (TSysSpline& s : FDisplay)
    if (s.PointCount > 1) s.Draw(view, 0, false, 1, 0, nullptr);
  // The labels need the GL view of a TAssyForm; with another kind of document the markers and
  // curves are still drawn, only without text.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* glView = document ? document->GetView() : nullptr;
  if (!glView) return;
  for (int32_t i = 0; i < 4; ++i) DrawLabel(FMarkers[static_cast<size_t>(i)], MarkerLabel(i), 0, *glView);
}

// ---- Show

void TOLastCentreLineFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // These are the texts later fetched through BrenmarkText or named in the rebuild report, so a
  // new message has to be added here as well.
  for (const char* text : {kLastCentreLineNoCurves, kLastCentreLineSplitTop, kLastCentreLineSplitBottom,
                           kLastCentreLineSplitBoth, kLastCentreLineUnable, kLastCentreLineMm})
    RegisterBrenmarkText(FAssemblyForm, text, filter);
}

void TOLastCentreLineFeatureForm::ShowEditionPanel() {
  const bool compact = LastFormEdition() == kLastModellingEdition && FAssemblyForm;
  PanelSorvikModellingSkin->setVisible(compact);
  if (!compact) return;
  ShowPictureFile(ImageCentreLine, NativePath(GetApplicationDir() + "images\\BrenmarkModelling\\LastCentreLine.bmp"));
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  PanelSorvikModellingSkin->raise();
  // The size must be settled before placing, because PlaceLastFormPanel lines up the form's bottom
  // edge, which depends on its height.
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
}

void TOLastCentreLineFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowEditionPanel();
  FOkPressed = false;
  if (FInputModel && FOutputModel) {
    try {
      // The output starts again from the input, since an earlier OK has replaced the whole curves
      // by named halves. Markers already placed keep their positions.
      FOutputModel->Assign(*FInputModel);
      PrepareCurves(*FOutputModel);
      ComputeCentrePoints(*FOutputModel);
    } catch (const std::exception&) {
      HandleCurrentException();
    }
  }
  RedrawView();
}

// ---- The tree-file record: the component-state stream, then the placed
// flag, three bytes of padding and the four markers as three singles each.

namespace {

constexpr uint16_t kLastCentreLineRecordVersion = 1;
// Four bytes for flag and padding plus 4 * 12 for the markers make 52; marker 2, for instance,
// starts at byte 28. The read and write offsets must change together, along with the version.
constexpr size_t kLastCentreLineBlockSize = 52;

TTreeFileKindHandler LastCentreLineRecord() {
  return LastFormRecordWithTail(
      afOLastCentreLine, kLastCentreLineRecordVersion,
      [](QWidget& widget, TStream& stream) {
        auto* form = dynamic_cast<TOLastCentreLineFeatureForm*>(&widget);
        if (!form) return;
        // Zero filling gives the padding bytes a fixed value in the file.
        uint8_t block[kLastCentreLineBlockSize] = {};
        block[0] = form->MarkersPlaced() ? 1 : 0;
        for (int32_t i = 0; i < 4; ++i) {
          const TVector3f& v = form->Marker(i).Position;
          const float xyz[3] = {v.X, v.Y, v.Z};
          std::memcpy(block + 4 + 12 * i, xyz, 12);
        }
        stream.WriteBuffer(block, sizeof block);
      },
      [](QWidget& widget, TStream& stream) {
        auto* form = dynamic_cast<TOLastCentreLineFeatureForm*>(&widget);
        if (!form) return;
        uint8_t block[kLastCentreLineBlockSize];
        stream.ReadBuffer(block, sizeof block);
        // A set flag makes the next ComputeCentrePoints keep the positions read here; FComputed is
        // not stored and is worked out again then.
        form->SetMarkersPlaced(block[0] != 0);
        for (int32_t i = 0; i < 4; ++i) {
          float xyz[3];
          std::memcpy(xyz, block + 4 + 12 * i, 12);
          form->Marker(i).Position = {xyz[0], xyz[1], xyz[2]};
        }
      });
}

}  // namespace

void RegisterLastCentreLineForm() {
  RegisterFeatureClass("TOLastCentreLineFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastCentreLineFeatureForm>(document); });
  RegisterTreeFileKind(afOLastCentreLine, LastCentreLineRecord());
}

namespace {
// The initializer registers the form class and its record during static initialization, before
// main runs in an ordinary program.
const bool kOLastCentreLineFeatureFormRegistered = (RegisterLastCentreLineForm(), true);
}  // namespace
