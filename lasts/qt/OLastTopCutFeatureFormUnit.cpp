/*
 * Cuts the top off a last along two planes that meet in a hinge line, steered by four balls the
 * user places on the input model. Three balls fix the first plane and the fourth, with the angle,
 * fixes the second; UpdateCutLines turns them into the hinge frame (FK, FN, FM, FD, FE, FH) and
 * the section curves in FCutLines. Mouse and control handlers refresh that state for the view. A
 * rebuild refreshes it on the output model while closing holes, joins the curves into one loop,
 * subtracts a wedge built from the same frame and stores the loop as the spline "topCrv".
 * BuildCutWedge, CutTopPart and the plane drawing read the frame as UpdateCutLines last left it,
 * so it has to run first.
 */
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOLastTopCutFeatureForm);

namespace {

const char* const kLastTopCutPlace4 = "Place 4 selection balls defining the cut planes";
const char* const kLastTopCutUnable = "Unable to cut last top part";
const char* const kLastTopCutNoIntersection = "Unable to find plane intersection";
const char* const kLastTopCutHoles = "Unable to close all intersected holes";
const char* const kLastTopCutPlaneOffset = "Plane offset";
const char* const kLastTopCutMm = "mm";
const char* const kLastTopCutNoSpline = "Unable to create top spline";
constexpr float kLastTopCutPickSqr = 0.25f;
// The two pieces meet at the hinge at crossings computed from different
// sections in single precision: they differ by some 1e-5 on a last.
constexpr float kLastTopCutSameSqr = 1e-8f;
constexpr int kLastTopCutMaxLines = 8;
constexpr int kLastTopCutMaxHoles = 6;
constexpr auto kLastTopCutQuadColour = static_cast<TColor>(2155905056u);

// Rodrigues' rotation, right-handed about the axis and worked in doubles; the axis must have unit
// length. For instance (0, 1, 0) turned by 90 degrees about (0, 0, 1) gives (-1, 0, 0).
TVector3f LastTopCutRotate(const TVector3f& v, const TVector3f& axis, double degrees) {
  const double a = degrees * M_PI / 180.0;
  const TVector3d k = Vector3fTo3d(axis), w = Vector3fTo3d(v);
  const TVector3d r =
      VectorAdd3d(VectorAdd3d(VectorScale3d(w, std::cos(a)), VectorScale3d(VectorCross3d(k, w), std::sin(a))),
                  VectorScale3d(k, VectorDot3d(k, w) * (1 - std::cos(a))));
  return Vector3dTo3f(r);
}

// Distance of P from the line through Q along the unit D.
float LastTopCutLineDistance(const TVector3f& p, const TVector3f& q, const TVector3f& d) {
  return PointLineDistance3f(p, q, d);
}

// Slices the model by the plane through q with normal n and moves the resulting curves to the end
// of into, which keeps what it already held. The centroid is that of the whole slice, taken before
// any trimming, and is computed only when asked for. The model is not left untouched: two flag
// bits are cleared on its facets and vertices.
void LastTopCutAppendSections(TSysModel& model, const TVector3f& q, const TVector3f& n, TSysSplineList& into,
                              TVector3f* centroid) {
  model.Facets.AndFlags(~0xC0u);
  model.Vertices.AndFlags(~0xC0u);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&model, q, n));
  if (centroid) *centroid = SliceLayerCentroid(*layer);
  std::unique_ptr<TSysSplineList> loops(SliceLayerToSplineList(*layer));
  AppendSplineList(into, *loops, /*Move=*/true);
}

}  // namespace

TOLastTopCutFeatureForm::TOLastTopCutFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Last top cut"));
  FBalls.GridSize = 0.25f;
  puCavityComponentB1.CavityMethod = cmSUB;
  puCavityComponentB1.MinVertexDist = 0.0001;
  puCavityComponentB1.CreateCutBoundaries = true;
  puCavityComponentB1.UseCutLimits = false;

  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  editRotAngle = NewRangeEdit<TPBNumEdit>(p, "editRotAngle", -360, 360, 45.0, 2);
  AddRow(grid, "LabelRotAngle", "Angle", editRotAngle);
  editPlaneOffset = NewRangeEdit<TPBNumEdit>(p, "editPlaneOffset", -1000, 1000, 0, 2);
  AddRow(grid, "LabelPlaneOffset", "Plane offset", editPlaneOffset);
  settings->addLayout(grid);
  // Swap and Clear stand here for the full form and move to the edition
  // panel when that shows alone.
  FSettingsRow = new QWidget(p);
  auto* row = new QHBoxLayout(FSettingsRow);
  row->setContentsMargins(0, 0, 0, 0);
  chboxSwapCutDirection = NewCheckBox(FSettingsRow, "chboxSwapCutDirection", "Swap cut direction", false,
                                      "!Brenmark_OLastTopCut_SwapCutDir");
  btnClear = NewButton(FSettingsRow, "btnClear", "Clear", "!Brenmark_OLastTopCut_Clear");
  row->addWidget(chboxSwapCutDirection);
  row->addWidget(btnClear);
  settings->addWidget(FSettingsRow);
  settings->addStretch(1);

  auto* general = PanelGeneral->layout();
  chboxSkip = NewCheckBox(PanelGeneral, "chboxSkip", "Skip", false);
  chboxCreateSplineOnly =
      NewCheckBox(PanelGeneral, "chboxCreateSplineOnly", "Only create cut spline and close holes", false);
  if (general) {
    general->addWidget(chboxSkip);
    general->addWidget(chboxCreateSplineOnly);
  }

  panelSorvikScanSkin = new QWidget(this);
  panelSorvikScanSkin->setObjectName(QStringLiteral("panelSorvikScanSkin"));
  auto* panel = new QVBoxLayout(panelSorvikScanSkin);
  ImageScan = new QLabel(panelSorvikScanSkin);
  ImageScan->setObjectName(QStringLiteral("ImageScan"));
  ImageModelling = new QLabel(panelSorvikScanSkin);
  ImageModelling->setObjectName(QStringLiteral("ImageModelling"));
  panel->addWidget(ImageScan);
  panel->addWidget(ImageModelling);
  Label3 = NewLabel(panelSorvikScanSkin, "Label3", "Plane offset");
  panel->addWidget(Label3);
  ScrollBarLastOffset = new QScrollBar(Qt::Horizontal, panelSorvikScanSkin);
  ScrollBarLastOffset->setObjectName(QStringLiteral("ScrollBarLastOffset"));
  ScrollBarLastOffset->setRange(0, 100);
  // The middle of the bar is offset zero: 50 * 10 / 100 - 5 = 0.
  ScrollBarLastOffset->setValue(50);
  panel->addWidget(ScrollBarLastOffset);
  if (QLayout* frame = layout()) frame->addWidget(panelSorvikScanSkin);
  panelSorvikScanSkin->hide();

  // The handlers are attached after the start values are set, so building the controls does not
  // run them.
  editPlaneOffset->OnChangeValue = [this](TObject*) { editPlaneOffsetChange(); };
  // clicked answers the user only; setChecked from code does not raise it, so RayDown has to
  // update the lines itself after it flips this box.
  connect(chboxSwapCutDirection, &QCheckBox::clicked, this, [this] { chboxSwapCutDirectionClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(ScrollBarLastOffset, &QScrollBar::valueChanged, this, [this] { ScrollBarLastOffsetChange(); });
}

TOLastTopCutFeatureForm::~TOLastTopCutFeatureForm() = default;

// For the interactive paths: a failure, such as planes without an intersection, is reported here
// and does not escape into the event handler. A rebuild reaches UpdateCutLines through
// CloseIntersectedHoles instead, so there the exception fails the rebuild.
void TOLastTopCutFeatureForm::UpdateCutLinesOrReport() {
  try {
    UpdateCutLines();
  } catch (const std::exception&) {
    HandleCurrentException();
  }
}

void TOLastTopCutFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Handlers

void TOLastTopCutFeatureForm::editPlaneOffsetChange() {
  if (FLoading) return;
  UpdateCutLinesOrReport();
  Redraw();
}

void TOLastTopCutFeatureForm::chboxSwapCutDirectionClick() {
  if (FLoading) return;
  UpdateCutLinesOrReport();
  Redraw();
}

void TOLastTopCutFeatureForm::btnClearClick() {
  FBalls.ClearSelections();
  // The index would point at a ball that no longer exists.
  FDragged = -1;
  UpdateCutLinesOrReport();
  Redraw();
}

// Maps the bar's 0 to 100 onto offsets from -5 to 5 in steps of 0.1; position 75 gives 7.5 - 5 =
// 2.5. The edit box holds the value that UpdateCutLines reads, so it is set first.
void TOLastTopCutFeatureForm::ScrollBarLastOffsetChange() {
  const double offset = ScrollBarLastOffset->value() * 10.0 / 100.0 - 5.0;
  editPlaneOffset->SetValue(offset);
  if (!FLoading) UpdateCutLinesOrReport();
  char number[32];
  std::snprintf(number, sizeof number, "%3.1f ", offset * 5);
  Label3->setText(QString::fromStdString(BrenmarkText(FAssemblyForm, kLastTopCutPlaneOffset) + ": " + number +
                                         BrenmarkText(FAssemblyForm, kLastTopCutMm)));
  Redraw();
}

// ---- Geometry

void TOLastTopCutFeatureForm::UpdateCutLines() {
  // Balls at (0, 0, 0), (3, 0, 0) and (0, 0, 3) give FK = (1, 0, 1) and FN = (0, -1, 0). With the
  // direction swapped FN is (0, 1, 0), and an offset of 2 then moves FK to (1, 2, 1). The offset
  // is applied after the swap, so a positive one follows the final normal.
  if (FBalls.Count > 2) {
    const TVector3f p1 = LastBall(FBalls, 0)->HitPoint, p2 = LastBall(FBalls, 1)->HitPoint,
                    p3 = LastBall(FBalls, 2)->HitPoint;
    FK = VectorScale3f(VectorAdd3f(VectorAdd3f(p1, p2), p3), 1.0f / 3.0f);
    FN = VectorNormalize3f(VectorCross3f(VectorSub3f(p2, p1), VectorSub3f(p3, p1)));
    if (chboxSwapCutDirection->isChecked()) FN = VectorScale3f(FN, -1);
    FK = VectorAdd3f(FK, VectorScale3f(FN, static_cast<float>(editPlaneOffset->GetValue())));
  }
  if (FBalls.Count < 4 || !FOutputModel) {
    FCutLines.Clear();
    return;
  }
  TSysModel& model = *FOutputModel;
  FCutLines.Clear();
  model.Boundaries.Clear();
  model.RecalcNormals(nullptr, true, true);
  model.BuildVertexFacetLinks(true);
  TVector3f g{};
  // The first section is sliced whole, because its centroid sets the direction of the turn below;
  // trimming it comes later.
  LastTopCutAppendSections(model, FK, FN, FCutLines, &g);
  FB4 = LastBall(FBalls, 3)->HitPoint;
  // The axis lies in the first plane, square to the direction from the section's centroid to the
  // fourth ball.
  const TVector3f axis = VectorNormalize3f(VectorCross3f(FN, VectorSub3f(FB4, g)));
  // Turned so that the second plane leans away from the fourth ball, back
  // over the cut side of the first: a right-handed turn by the angle would
  // lean it towards the ball, and the wedge would then miss the top it is
  // meant to take off.
  FM = VectorNormalize3f(LastTopCutRotate(FN, axis, -static_cast<double>(editRotAngle->GetValue())));
  // FD runs along the hinge, and FE lies in the first plane square to it. With FN = (0, 1, 0), the
  // fourth ball towards +X of the centroid and 45 degrees, FM is about (-0.707, 0.707, 0), FD is
  // (0, 0, 1) and FE is (1, 0, 0), pointing towards the ball.
  FD = VectorNormalize3f(VectorCross3f(FN, FM));
  FE = VectorNormalize3f(VectorCross3f(FN, FD));
  const double em = VectorDot3d(Vector3fTo3d(FE), Vector3fTo3d(FM));
  // Parallel planes have no hinge, and the division below would blow up. The negated test also
  // catches a NaN, which a plain "less than" would let through.
  if (!(std::fabs(em) > 1e-8)) throw Exception(BrenmarkText(FAssemblyForm, kLastTopCutNoIntersection));
  // Walks from FK along FE until the second plane is met, so FH lies in both planes. Continuing
  // the example with FK at the origin and the fourth ball at (40, 10, 0): t = -21.21 / -0.707 =
  // 30, so FH = (30, 0, 0).
  const double t = VectorDot3d(VectorSub3d(Vector3fTo3d(FB4), Vector3fTo3d(FK)), Vector3fTo3d(FM)) / em;
  FH = VectorAdd3f(FK, VectorScale3f(FE, static_cast<float>(t)));
  // Each section is trimmed by the other plane, so that the two leave pieces that end at the
  // hinge. The second is sliced into its own list, since trimming it within FCutLines would also
  // hit the first.
  CutSplineListByPlane(FCutLines, FB4, FM);
  TSysSplineList second;
  LastTopCutAppendSections(model, FB4, FM, second, nullptr);
  CutSplineListByPlane(second, FK, FN);
  AppendSplineList(FCutLines, second, /*Move=*/true);
}

// Joins the trimmed pieces into one closed curve held by the first spline. A single closed curve
// is already done; apart from that exactly two open pieces with matching ends are accepted, and
// other cases return false.
bool TOLastTopCutFeatureForm::ConnectCutLines() {
  if (FCutLines.SplineCount == 1 && FCutLines.FirstSpline->GetClosed()) return true;
  if (FCutLines.SplineCount != 2) return false;
  TSysSpline* a = FCutLines.FirstSpline;
  TSysSpline* b = a->NextSpline;
  if (a->GetClosed() || b->GetClosed() || a->PointCount < 1 || b->PointCount < 1) return false;
  const auto same = [](const TSysVertex* u, const TSysVertex* v) {
    // A squared distance, so ends count as equal when they are less than 1e-4 apart.
    return VectorSqrLength3f(VectorSub3f(u->Position(), v->Position())) < kLastTopCutSameSqr;
  };
  // Pieces running the same way round are first made to run head to tail, because the points are
  // appended in order below.
  if (same(a->FirstPoint, b->FirstPoint) && same(a->LastPoint, b->LastPoint)) b->Reverse();
  if (!same(a->FirstPoint, b->LastPoint) || !same(a->LastPoint, b->FirstPoint)) return false;
  // Both shared ends occur twice, so each piece drops its last point. Pieces A, p, B and B, q, A
  // become A, p and B, q, which append to the closed loop A, p, B, q with no doubled point.
  a->DeleteVertex(a->LastPoint);
  b->DeleteVertex(b->LastPoint);
  for (const TSysVertex* v : b->Points()) a->AddPoint(v->Position());
  a->SetClosed(true);
  // Remove takes the spline off the list without freeing it, so it is deleted here.
  FCutLines.Remove(b);
  delete b;
  return true;
}

// Closes the holes in the output model that the cut lines run into, one per pass. The lines are
// computed afresh after each closing because the surface has changed; on a normal return FCutLines
// fits the closed model and is ready for ConnectCutLines.
void TOLastTopCutFeatureForm::CloseIntersectedHoles() {
  if (!FOutputModel) return;
  TSysModel& model = *FOutputModel;
  model.Vertices.AndFlags(0);
  model.Facets.AndFlags(0);
  for (int pass = 1;; ++pass) {
    model.Boundaries.Clear();
    // Closing a hole changes the facets, so links from the previous pass would be stale;
    // UpdateCutLines builds them again.
    model.FreeVertexFacetLinks();
    UpdateCutLines();
    if (FCutLines.SplineCount > kLastTopCutMaxLines) throw Exception(BrenmarkText(FAssemblyForm, kLastTopCutHoles));
    const TSysVertex* end = nullptr;
    // An open piece should end on the hinge at both ends. An end 1e-5 or more away from the hinge
    // line means the section broke off at a hole's edge, and that point tells the closer which
    // hole to fill. Closed curves have no ends to test.
    for (const TSysSpline* line : FCutLines) {
      if (line->GetClosed() || line->PointCount < 1) continue;
      if (LastTopCutLineDistance(line->LastPoint->Position(), FH, FD) >= 1e-5f)
        end = line->LastPoint;
      else if (LastTopCutLineDistance(line->FirstPoint->Position(), FH, FD) >= 1e-5f)
        end = line->FirstPoint;
      if (end) break;
    }
    if (!end) return;
    // Six holes can be closed; the seventh pass may only confirm that none is left, and throws if
    // it finds another.
    if (pass > kLastTopCutMaxHoles) throw Exception(BrenmarkText(FAssemblyForm, kLastTopCutHoles));
    TqeCloseHolesComponentC& closer = qeCloseHolesComponentC1;
    closer.IModel = nullptr;
    closer.OModel = &model;
    closer.HoleCloseType = stAutomaticSingle;
    closer.SmoothGrid = true;
    closer.SmoothGridWindow = 1;
    closer.PercentageEdgeLength = 100;
    closer.RefineSelection = true;
    closer.DecimateSelection = true;
    closer.DecimatePercentage = 75;
    closer.NumExtendSelection = 2;
    closer.DecimateBeforeRefine = false;
    closer.SetHolePoint(end->Position());
    closer.Execute();
    model.Vertices.AndFlags(0);
    model.Facets.AndFlags(0);
  }
}

// Builds the closed solid that CutTopPart subtracts. Its cross-section is a quadrilateral around
// the hinge, swept from -100 to 100 along FD. It depends on the frame from the last UpdateCutLines
// and reaches only about 100 units from FH, so a larger part would not be covered.
std::unique_ptr<TSysModel> TOLastTopCutFeatureForm::BuildCutWedge() const {
  const double a = static_cast<double>(editRotAngle->GetValue()) * M_PI / 180.0;
  const double c = 100 * std::cos(a), s = 100 * std::sin(a);
  // The corners in (FE, FN) coordinates: the first edge lies in the first plane and ends at the
  // hinge (0, 0), and the second climbs from there in the second plane. At 45 degrees the third
  // corner is about (70.7, 70.7).
  const double section[4][2] = {{-100, 0}, {0, 0}, {c, s}, {-100, 100}};
  // Local (x, y, z) to the world: x along E, y along N, z along D from H.
  const auto world = [this](double x, double y, double z) {
    return Vector3dTo3f(
        VectorAdd3d(VectorAdd3d(Vector3fTo3d(FH), VectorScale3d(Vector3fTo3d(FE), x)),
                    VectorAdd3d(VectorScale3d(Vector3fTo3d(FN), y), VectorScale3d(Vector3fTo3d(FD), z))));
  };
  // The faces are laid out as grids: the facet cutter traces the cut curve
  // over the wedge's facets, and a curve of hundreds of segments across one
  // facet hundreds of times its size does not come out whole. Shared edges
  // meet in shared vertices (found by their rounded local position).
  constexpr int kGrid = 16;
  auto wedge = std::make_unique<TSysModel>();
  std::map<std::array<int64_t, 3>, TSysVertex*> vertices;
  const auto vertex = [&](double x, double y, double z) {
    // Positions are matched in steps of 1e-4, so a coordinate of 6.25 becomes 62500. Neighbouring
    // faces interpolate their common edge separately and may differ in the last bits; rounding
    // brings them to one vertex and keeps the solid closed.
    const std::array<int64_t, 3> key = {std::llround(x * 1e4), std::llround(y * 1e4), std::llround(z * 1e4)};
    TSysVertex*& v = vertices[key];
    if (!v) v = wedge->AddVertex(world(x, y, z));
    return v;
  };
  const TVector3d centre = {(section[0][0] + section[1][0] + section[2][0] + section[3][0]) / 4,
                            (section[0][1] + section[1][1] + section[2][1] + section[3][1]) / 4, 0};
  // A planar quad P(u, v) as a kGrid x kGrid grid of facet pairs facing
  // away from the wedge's centre.
  const auto face = [&](const std::function<TVector3d(double, double)>& at) {
    const TVector3d mid = at(0.5, 0.5);
    // The order of the corners differs from face to face, so the normal of the (u, v) grid is
    // compared with the direction from the centre, and the facets are wound the other way when it
    // points inwards. FE, FN and FD form a right-handed frame, so the winding stays right in world
    // space.
    const TVector3d n = VectorCross3d(VectorSub3d(at(1, 0), at(0, 0)), VectorSub3d(at(0, 1), at(0, 0)));
    const bool outward = VectorDot3d(n, VectorSub3d(mid, centre)) >= 0;
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        TSysVertex* q[4];
        const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
          const TVector3d p = at(double(i + du[k]) / kGrid, double(j + dv[k]) / kGrid);
          q[k] = vertex(p.X, p.Y, p.Z);
        }
        if (outward) {
          wedge->AddFacet(q[0], q[1], q[2]);
          wedge->AddFacet(q[0], q[2], q[3]);
        } else {
          wedge->AddFacet(q[0], q[2], q[1]);
          wedge->AddFacet(q[0], q[3], q[2]);
        }
      }
  };
  const auto corner = [&](int k, double z) { return TVector3d{section[k][0], section[k][1], z}; };
  const auto lerp = [](const TVector3d& p, const TVector3d& q, double t) {
    return VectorAdd3d(p, VectorScale3d(VectorSub3d(q, p), t));
  };
  // The two end caps, then the four sides. Each side joins a corner to the next, the last wrapping
  // round to corner 0. Six faces of 16 x 16 cells with two facets each make 3072 facets.
  for (const double z : {-100.0, 100.0})
    face([&](double u, double v) {
      return lerp(lerp(corner(0, z), corner(1, z), u), lerp(corner(3, z), corner(2, z), u), v);
    });
  for (int k = 0; k < 4; ++k)
    face([&, k](double u, double v) {
      const TVector3d p = lerp(corner(k, 0), corner((k + 1) % 4, 0), u);
      return TVector3d{p.X, p.Y, -100 + 200 * v};
    });
  wedge->RecalcNormals(nullptr, true, true);
  return wedge;
}

// Subtracts the wedge from the output model, with up to four attempts, and returns whether one
// succeeded. The cutter reads from a copy because its result is written into the output model
// itself.
bool TOLastTopCutFeatureForm::CutTopPart() {
  if (!FOutputModel) return false;
  std::unique_ptr<TSysModel> wedge = BuildCutWedge();
  TSysModel copy;
  copy.Assign(*FOutputModel);
  bool done = false;
  for (int attempt = 0; attempt < 4 && !done; ++attempt) {
    try {
      puCavityComponentB1.IModel = &copy;
      puCavityComponentB1.ProbeModel = wedge.get();
      puCavityComponentB1.OModel = FOutputModel;
      puCavityComponentB1.CavityMethod = cmSUB;
      // A nonzero result is thrown so that it takes the same retry path as an exception raised by
      // the cutter.
      if (puCavityComponentB1.Execute() != 0) throw Exception("Unable to rebuild cavity");
      done = true;
    } catch (const Exception&) {
      for (TSysVertex* w : wedge->Vertices) w->SetPosition(VectorAdd3f(w->Position(), {1e-6f, 1e-6f, 1e-6f}));
      wedge->RecalcNormals(nullptr, true, true);
    }
  }
  // The wedge and the copy die with this call, while the component is a member and would keep
  // pointing at them.
  puCavityComponentB1.IModel = puCavityComponentB1.ProbeModel = puCavityComponentB1.OModel = nullptr;
  // The splines are taken back from the copy, so the model keeps the ones it had before the cut.
  FOutputModel->Splines->Assign(*copy.Splines, false);
  FOutputModel->RecalcNormals(nullptr, true, true);
  return done;
}

// ---- Balls and the view

void TOLastTopCutFeatureForm::RefreshBalls() { RefreshLastBalls(FBalls, FInputModel); }

// A press of the mouse. With fewer than four balls it places one, and the third brings the fourth
// with it; with four it picks the nearest ball for dragging.
void TOLastTopCutFeatureForm::RayDown(const TVector3f& origin, const TVector3f& direction) {
  if (FBalls.Count < 4) {
    FBalls.IModel = nullptr;
    FBalls.OModel = FInputModel;
    if (FInputModel) FBalls.MarkClosest(false, origin, direction, ssaef_Facets);
    RefreshBalls();
    if (FBalls.Count == 3) {
      UpdateCutLinesOrReport();
      // Keeps the first plane's normal from pointing down the Y axis by flipping the swap box. FN
      // and FK then have to be computed again before the fourth ball is aimed with them.
      if (VectorDot3f(FN, {0, 1, 0}) < 0) {
        chboxSwapCutDirection->setChecked(!chboxSwapCutDirection->isChecked());
        UpdateCutLinesOrReport();
      }
      // The fourth ball comes from a ray shot back at FK from 100 units to the side. With FN = (0,
      // 1, 0), across is (1, 0, 0), so the ray starts at FK + (100, 0, 0) and runs towards -X.
      const TVector3f across = VectorCross3f(FN, {0, 0, 1});
      FBalls.OModel = FInputModel;
      if (FInputModel)
        FBalls.MarkClosest(false, VectorAdd3f(FK, VectorScale3f(across, 100)), VectorScale3f(across, -1), ssaef_Facets);
      RefreshBalls();
    }
    if (FBalls.Count == 4) UpdateCutLinesOrReport();
  } else {
    FDragged = NearestLastBall(FBalls, origin, direction, kLastTopCutPickSqr);
    FPickOffset = {};
    TVector3f hit{};
    // The gap between the ball's centre and the point under the mouse is kept for the whole drag,
    // so the ball does not jump to the cursor at the first move.
    if (FDragged >= 0 && LastRayHit(FInputModel, origin, direction, hit))
      FPickOffset = VectorSub3f(LastBall(FBalls, FDragged)->HitPoint, hit);
    UpdateCutLinesOrReport();
  }
  Redraw();
}

void TOLastTopCutFeatureForm::RayMove(const TVector3f& origin, const TVector3f& direction) {
  if (FDragged < 0 || FBalls.Count != 4) return;
  DragLastBall(FBalls, FDragged, FInputModel, origin, direction, FPickOffset);
  UpdateCutLinesOrReport();
  Redraw();
}

void TOLastTopCutFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (button != mbLeft || !document) return;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  // A direction of zero length means there is no usable ray.
  if (VectorLength3f(direction) > 0) RayDown(origin, direction);
}

// Returns true only while a ball is being dragged with the left button down.
bool TOLastTopCutFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (FDragged < 0 || !document || !shift.Contains(ssLeft)) return false;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  if (VectorLength3f(direction) > 0) RayMove(origin, direction);
  return true;
}

void TOLastTopCutFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  RayUp();
}

// Mode 0 draws the balls and the cut lines; other modes draw the two planes, and only with four
// balls.
void TOLastTopCutFeatureForm::OpenGLDraw(int32_t mode) {
  if (mode == 0) {
    for (int32_t i = 0; i < FBalls.Count; ++i)
      if (const TssaClosestSelection* ball = LastBall(FBalls, i))
        DrawSphere3D(ball->HitPoint, i == FDragged ? 65535 : i == 3 ? 8388736 : 16711680, 10, 0.5f);
    for (const TSysSpline* line : FCutLines) {
      const TSysVertex* previous = nullptr;
      for (const TSysVertex* v : line->Points()) {
        if (previous) DrawLine3D(previous->Position(), v->Position(), 0, 2);
        previous = v;
      }
      // A closed curve does not repeat its first point, so the last segment is drawn separately.
      if (line->GetClosed() && previous && line->FirstPoint)
        DrawLine3D(previous->Position(), line->FirstPoint->Position(), 0, 2);
    }
    return;
  }
  if (FBalls.Count != 4) return;
  // The two planes at the hinge: 20 along it, 30 deep in the first plane and
  // 10 deep in the second.
  const TVector3f along = VectorScale3f(FD, 10);
  const double angle = static_cast<double>(editRotAngle->GetValue()) * M_PI / 180.0;
  // The direction of the second plane away from the hinge, the same one BuildCutWedge uses for its
  // third corner; at 45 degrees it is 0.707 FE + 0.707 FN.
  const TVector3f second = VectorAdd3f(VectorScale3f(FE, static_cast<float>(std::cos(angle))),
                                       VectorScale3f(FN, static_cast<float>(std::sin(angle))));
  const TVector3f depths[2] = {VectorScale3f(FE, -30), VectorScale3f(second, 10)};
  const TVector3f a = VectorSub3f(FH, along), b = VectorAdd3f(FH, along);
  // Opposite corners first, then a third one.
  for (const TVector3f& depth : depths) DrawParallelogram3D(a, VectorAdd3f(b, depth), b, kLastTopCutQuadColour);
}

// ---- Rebuild and OK

void TOLastTopCutFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, std::string("Brenmark_") + kLastTopCutUnable, kLastTopCutUnable};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) {
      gauge->SetMinValue(0);
      gauge->SetMaxValue(100);
      gauge->SetProgress(0);
    }
    // A skipped feature leaves the output as it was handed in, without asking for balls.
    if (chboxSkip->isChecked()) return;
    RefreshBalls();
    if (FBalls.Count < 4) throw Exception(BrenmarkText(FAssemblyForm, kLastTopCutPlace4));
    // The curves of an earlier cut are removed, or the model would carry several "topCrv" splines
    // and BtnOKClick would refuse it. They are gathered first because removing one while walking
    // the list would break the walk.
    std::vector<TSysSpline*> old;
    for (TSysSpline* s : *output.Splines)
      if (s->Name == "topCrv") old.push_back(s);
    for (TSysSpline* s : old) {
      output.Splines->Remove(s);
      delete s;
    }
    // The order matters: holes have to be closed before the lines can form one loop, and the loop
    // is joined while the model is still whole. In spline-only mode the wedge is left out, but the
    // holes are closed and the curve is still added.
    CloseIntersectedHoles();
    if (!ConnectCutLines() || FCutLines.SplineCount != 1) throw Exception("Unable to connect cutlines");
    if (!chboxCreateSplineOnly->isChecked() && !CutTopPart())
      throw Exception("cannot cut model. Unable to rebuild Cavity");
    TSysSpline* top = TSysSpline::CreateCopy(*FCutLines.FirstSpline, false);
    top->Name = "topCrv";
    output.Splines->Add(top);
  };
  // The finished rebuild walks the gauge up in eleven steps of ten, held at
  // the range's end, so that a watcher sees it fill.
  cycle.AfterFinish = [this] {
    if (TGauge* gauge = CycleGauge())
      for (int step = 0; step < 11; ++step)
        gauge->SetProgress(std::min(gauge->GetProgress() + 10, gauge->GetMaxValue()));
    if (!FOutputModel) throw Exception("Output model is NIL");
  };
  RunRebuildCycle(cycle);
}

// In the scan and modelling editions OK also demands four balls and exactly one "topCrv". The
// first check that fails marks the rebuild as failed, which keeps the second from showing another
// message.
void TOLastTopCutFeatureForm::BtnOKClick() {
  TOFeatureForm::BtnOKClick();
  const int32_t edition = LastFormEdition();
  if ((edition != kLastScanEdition && edition != kLastModellingEdition) || chboxSkip->isChecked()) return;
  if (FBalls.Count != 4 && GetRebuildSucceeded()) {
    ShowMessageWide(BrenmarkText(FAssemblyForm, kLastTopCutPlace4));
    SetRebuildSucceeded(false);
  }
  int tops = 0;
  if (FOutputModel)
    for (const TSysSpline* s : *FOutputModel->Splines) tops += s->Name == "topCrv" ? 1 : 0;
  if (tops != 1 && GetRebuildSucceeded()) {
    ShowMessageWide(BrenmarkText(FAssemblyForm, kLastTopCutNoSpline));
    SetRebuildSucceeded(false);
  }
}

void TOLastTopCutFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The same constants are passed to BrenmarkText when a text is shown, so a new translated text
  // has to be added to this list too.
  for (const char* text : {kLastTopCutPlace4, kLastTopCutUnable, kLastTopCutNoIntersection, kLastTopCutHoles,
                           kLastTopCutPlaneOffset, kLastTopCutMm, kLastTopCutNoSpline})
    RegisterBrenmarkText(FAssemblyForm, text, filter);
}

// Switches between the full form and the compact panel that normal users get in the two editions.
// The swap box and the Clear button exist once and move between the two layouts.
void TOLastTopCutFeatureForm::ShowEditionPanel() {
  const int32_t edition = LastFormEdition();
  const bool compact = (edition == kLastScanEdition || edition == kLastModellingEdition) && LastFormNormalUser();
  panelSorvikScanSkin->setVisible(compact);
  if (!compact) {
    // Back on the settings page after a compact showing.
    if (chboxSwapCutDirection->parentWidget() != FSettingsRow && FSettingsRow->layout()) {
      FSettingsRow->layout()->addWidget(chboxSwapCutDirection);
      FSettingsRow->layout()->addWidget(btnClear);
      chboxSwapCutDirection->show();
      btnClear->show();
    }
    return;
  }
  ImageScan->setVisible(edition == kLastScanEdition);
  ImageModelling->setVisible(edition == kLastModellingEdition);
  if (edition == kLastScanEdition)
    ShowPictureFile(ImageScan, NativePath(GetApplicationDir() + "images\\BrenmarkScanHandling\\TopCut.bmp"));
  else
    ShowPictureFile(ImageModelling, NativePath(GetApplicationDir() + "images\\BrenmarkModelling\\TopCut.bmp"));
  if (auto* panel = qobject_cast<QVBoxLayout*>(panelSorvikScanSkin->layout())) {
    panel->addWidget(chboxSwapCutDirection);
    panel->addWidget(btnClear);
    // A widget taken into another parent stays hidden until shown.
    chboxSwapCutDirection->show();
    btnClear->show();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  panelSorvikScanSkin->raise();
  // The inverse of ScrollBarLastOffsetChange: offset 2.5 gives (2.5 + 5) * 10 = 75. The bar holds
  // whole steps within its range, so 2.54 also lands on 75 and is written back as 2.5 by the call
  // below.
  ScrollBarLastOffset->setValue(
      static_cast<int>(std::nearbyint((static_cast<double>(editPlaneOffset->GetValue()) + 5) * 100 / 10)));
  // Called directly because the bar sends no signal when its value stays the same, and the label
  // would then keep its old text.
  ScrollBarLastOffsetChange();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
  // A skipped feature's panel is not hidden but moved far off the screen.
  if (chboxSkip->isChecked()) move(-10000, y());
}

void TOLastTopCutFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowEditionPanel();
  RefreshBalls();
  UpdateCutLinesOrReport();
  Redraw();
}

// ---- The tree-file record: the component-state stream, then the balls.

namespace {

// Null when the item holds no form of this class; both the reader and the writer test for it.
TOLastTopCutFeatureForm* LastTopCutFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOLastTopCutFeatureForm*>(item.GetData());
}

TTreeFileKindHandler LastTopCutRecord() {
  const TTreeFileKindHandler state = ComponentStateRecord(afOLastTopCut, 1);
  TTreeFileKindHandler record = state;
  // The component-state writer finishes its own record first, then the balls are appended and the
  // header is written again with the full length. A record starting at 1000 whose state ends at
  // 1300 and whose balls end at 1500 gets the size 500. The stream is put back at the end so that
  // the next record follows on.
  record.Write = [write = state.Write](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    const int64_t start = stream.GetPosition();
    write(stream, item, context);
    TOLastTopCutFeatureForm* form = LastTopCutFormOf(item);
    if (!form) return;
    form->Balls().SaveToStream(stream);
    const int64_t end = stream.GetPosition();
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOLastTopCut);
    stream.SetPosition(start);
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), 1, code ? code->KindCode : 0, code ? code->Group : 0);
    stream.SetPosition(end);
  };
  record.Read = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOLastTopCutFeatureForm* form = LastTopCutFormOf(item);
    ReadWithFormLoading(form, [&] {
      // A stream that is too short or a version other than 1 leaves the form as it is.
      if (!form || stream.GetSize() < context.DataOffset() || FixedRecordVersion(stream) != 1) return;
      stream.SetPosition(context.DataOffset());
      ReadComponentState(*form, stream);
      TvoSelectionComponentA& balls = form->Balls();
      balls.ClearSelections();
      balls.IModel = nullptr;
      balls.OModel = nullptr;
      // The balls follow the component state directly, so they can only be read once
      // ReadComponentState has consumed its part.
      balls.LoadFromStream(stream);
    });
  };
  return record;
}

}  // namespace

void RegisterLastTopCutForm() {
  RegisterFeatureClass("TOLastTopCutFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastTopCutFeatureForm>(document); });
  RegisterTreeFileKind(afOLastTopCut, LastTopCutRecord());
}

namespace {
// Initialising this constant registers the form and its record when the program loads, without an
// explicit call.
const bool kOLastTopCutFeatureFormRegistered = (RegisterLastTopCutForm(), true);
}  // namespace
