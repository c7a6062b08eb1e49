/*
 * Drills a ventilation channel through a shell. Run replays the stored markers into a spline on
 * the reference surface, samples it, has the samples offset into a channel line and a wall line,
 * sweeps a tube along each and combines the tubes with the input by boolean operations. The steps
 * share members: the surface points and their facets are filled by Run, read by the offsetting and
 * emptied at Run's end, so the tubes can only be built between those moments. Markers and spline
 * are two forms of one path, and the edited flag decides which of them wins at the next build.
 * Failed geometry steps throw Exception, while Warn and Error record a message and let the rebuild
 * go on.
 */
#include "hearing/shell/OVentOperationUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "foundation/util/FileUtils.h"
#include "geometry/qe2DPrimitiveUnit.h"
#include "hearing/features/VentPathPointsUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "tools/puFilletComponentA.h"
#include "tools/qeOffsetPointFromSurfaceComponentA.h"

namespace {

// Colours as $BBGGRR.
constexpr TColor kOVentEndPointColor = 0x808000;
constexpr TColor kOVentExtraPointColor = 0xFF0000;
// The end extensions of the two lines and where the half vent starts.
constexpr float kOVentInnerExtension = 5.2f;
// A half vent starts inside the wall, so its start gets only a token extension. The end still gets
// the full one and sticks out of the surface.
constexpr float kOVentHalfInnerStartExtension = 0.2f;
constexpr float kOVentOuterExtension = 5.0f;
constexpr float kOVentHalfOuterStartExtension = 0.01f;
// Positive, unlike the default inner and outer offsets: the centre line of the groove lies just
// outside the surface instead of in the wall.
constexpr float kOVentOuterVentOffset = 0.01f;
// Each round moves a point 0.1 along each of two normals. Where both are of unit length and agree
// that is 0.2, so 11 rounds shift a point by 2.2 at most.
constexpr int32_t kOVentPushRounds = 11;
constexpr float kOVentPushStep = 0.1f;
constexpr float kOVentPushSearchLimit = 10.0f;
// The offset depth a pushed point may lose before it counts as too close
// to the surface (curvature and the end extensions make it vary a little).
constexpr float kOVentPushDepthTolerance = 0.9f;

// to_chars writes no terminating zero, so the length comes from result.ptr. The text is the
// shortest that reads back as the same float, with a point whatever the locale: 0.25 gives "0.25".
std::string OVentNumberText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

float OVentDistance(const TVector3f& a, const TVector3f& b) { return VectorDistance3f(a, b); }

// The signed distance to the model's closest facet within Limit; Facet nil
// when none is in reach.
float OVentClosest(TSysModel& model, const TVector3f& p, float limit, TSysFacet*& facet) {
  // Callers must test the facet, not the distance: 0 is the answer for an empty model and for
  // nothing in reach, but also for a point exactly on the surface.
  facet = nullptr;
  TVector3f q{};
  if (model.Facets.Count == 0) return 0;
  const float d = model.Facets.GetSearchCube()->FindClosest(p, facet, q, limit);
  return facet ? d : 0;
}

// Vertices for the routines that take vertex lists; they live as long as
// the holder.
struct TOVentVertexHolder {
  // Each vertex is allocated on its own, so the bare pointers in List stay valid while this vector
  // grows.
  std::vector<std::unique_ptr<TSysVertex>> Storage;
  TVentPathPoints List;
  explicit TOVentVertexHolder(const std::vector<TVector3f>& points) {
    for (const TVector3f& p : points) {
      Storage.push_back(std::make_unique<TSysVertex>(p));
      List.Add(Storage.back().get());
    }
  }
  ~TOVentVertexHolder() { List.Clear(); }
  // A copy would hold pointers to vertices owned by the other holder.
  TOVentVertexHolder(const TOVentVertexHolder&) = delete;
  TOVentVertexHolder& operator=(const TOVentVertexHolder&) = delete;
  // Read from List rather than Storage, so the answer shows the list as the called routine left
  // it.
  std::vector<TVector3f> Points() const {
    std::vector<TVector3f> p;
    for (int32_t i = 0; i < List.Count(); ++i) p.push_back(List.Get(i)->Position());
    return p;
  }
};

std::vector<TVector3f> OVentSmoothed(const std::vector<TVector3f>& points) {
  TOVentVertexHolder holder(points);
  SmoothVentPointList(holder.List, 0.8f, 0.4f, 30.0f);
  return holder.Points();
}

// Hands back the component's result code without throwing, so each caller chooses its own message.
// Loops is emptied first and stays empty when the component has no boundary list. The loops are
// copied as plain positions, because the component is gone on return.
int32_t OVentCavity(TSysModel& a, TSysModel& b, TSysModel& out, TCavityMethod method, bool cutBoundaries,
                    std::vector<std::vector<TVector3f>>* loops) {
  TpuCavityComponentB cavity;
  cavity.IModel = &a;
  cavity.ProbeModel = &b;
  cavity.OModel = &out;
  cavity.CavityMethod = method;
  cavity.MinVertexDist = 0.0001;
  cavity.CreateCutBoundaries = cutBoundaries;
  const int32_t result = cavity.Execute();
  if (loops) {
    loops->clear();
    if (TSysBoundaryList* list = cavity.GetCutBoundaryList())
      for (TSysEdgeVertexPtrList* loop : *list) {
        std::vector<TVector3f> points;
        for (TSysVertex* v : *loop) points.push_back(v->Position());
        loops->push_back(std::move(points));
      }
  }
  return result;
}

}  // namespace

// ---- Point-list helpers

void StraightenEnds(std::vector<TVector3f>& points, float factor) {
  // With the points (2,3,0), (2,0,0), (4,0,0) and factor 1 the first point is 3 away from its
  // neighbour. The direction from the third to the second is (-1,0,0), so it lands on (-1,0,0);
  // factor 0.75 would give (-0.25,0,0).
  const size_t n = points.size();
  if (n < 3) return;
  auto straighten = [factor](TVector3f& end, const TVector3f& next, const TVector3f& after) {
    const TVector3f along = VectorSub3f(next, after);
    const float length = VectorLength3f(along);
    // Written as a negation so that a NaN length is turned away together with zero, before the
    // division below.
    if (!(length > 0)) return;
    const float distance = OVentDistance(end, next) * factor;
    end = VectorAdd3f(next, VectorScale3f(along, distance / length));
  };
  straighten(points[0], points[1], points[2]);
  straighten(points[n - 1], points[n - 2], points[n - 3]);
}

// Example without extra, half length 8 and points 5 apart: the sum runs -5, 0, 5, 10. The third
// segment passes 8, so three channel points are taken plus one 3 further along that segment. The
// answer is then 10, the sum at the end of the segment, not the target.
float TakeHalfVentPoints(const std::vector<TVector3f>& channel, bool extra, float halfLength,
                         std::vector<TVector3f>& tube) {
  std::vector<TVector3f> collected;
  float sum = extra ? -kOVentInnerExtension : -kOVentOuterExtension;
  // The extra half unit lets the inner tube of a half vent reach further back than the outer tube
  // around it.
  const float target = extra ? halfLength + 0.5f : halfLength;
  for (size_t k = channel.size(); k-- > 0;) {
    collected.push_back(channel[k]);
    // The channel is shorter than asked for: all of it is taken and the answer stays below the
    // target, which is how BuildVentCylinders notices a short channel.
    if (k == 0) break;
    const float segment = OVentDistance(channel[k], channel[k - 1]);
    const float before = sum;
    sum += segment;
    if (sum >= target) {
      collected.push_back(PointAtDistance(channel[k], channel[k - 1], target - before));
      break;
    }
  }
  // Points are collected from the end backwards, so they go in reversed. Tube is appended to, not
  // replaced, and must be empty if only this stretch is wanted.
  tube.insert(tube.end(), collected.rbegin(), collected.rend());
  return sum;
}

// The defaults give "Inner D shape D1.6" and, rotated, "Inner D shape rotate D1.6". The outer
// contour is named by the inner diameter too.
std::string VentContourName(bool inner, const std::string& contourID, const std::string& family, bool rotate,
                            const std::string& innerDiameterText) {
  const std::string prefix = inner ? "Inner " : "Outer ";
  if (!contourID.empty()) return prefix + (rotate ? "rotate " : "") + contourID;
  return prefix + family + (rotate ? " rotate D" : " D") + innerDiameterText;
}

bool MakeVentTopCutPreview(TSysModel& output, const TMatrix4x4f& matrix, TSysModel& preview) {
  const TVector3f point = PointTransform4x4f({0, 0, 0}, matrix);
  // The difference of two transformed points, so the translation in the matrix cancels and only
  // its rotation and scale reach the normal.
  const TVector3f normal = VectorSub3f(PointTransform4x4f({0, 1, 0}, matrix), point);
  if (!(VectorLength3f(normal) > 0) || output.Facets.Count == 0) return false;
  preview.Clear();
  TwyPlaneCutComponentA cut;
  cut.IModel = &output;
  cut.OModel = &preview;
  cut.MergeDistance = 0.001f;
  cut.PlaneCutType = pct_Normal;
  cut.PlaneNormal = VectorNormalize3f(normal);
  cut.PlanePoint = point;
  // An unchanged facet count is taken to mean that the plane missed the shell. Preview has been
  // overwritten by then, so callers should use it only after a true answer.
  if (cut.Execute() != 0 || preview.Facets.Count == 0 || preview.Facets.Count == output.Facets.Count) return false;
  TkuClosePlanarHoleComponentA close;
  close.OModel = &preview;
  close.MaxEgdeLength = 1.0f;
  close.PlaneNormal = cut.PlaneNormal;
  close.PlanePoint = point;
  close.Execute();
  preview.RecalcNormals(nullptr, true, true);
  return true;
}

// ---- The operation

TOVentOperation::TOVentOperation() : FVentSpline(std::make_unique<TSysSpline>()) {
  FMarkers.Selection = false;
  FMarkers.GridSize = 1.0f;
}

TOVentOperation::~TOVentOperation() { FMarkers.ClearSelections(); }

void TOVentOperation::Warn(const std::string& text) {
  Messages.Warnings.push_back(text);
  ShowWarning(text);
}

void TOVentOperation::Error(const std::string& text) {
  Messages.Errors.push_back(text);
  ShowError(text);
}

TssaClosestSelection* TOVentOperation::Marker(int32_t index) const {
  TssaSelectionPtr* op = FMarkers.GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

// Both forms of the path go together with their flags. A spline left behind and still marked as
// edited would write its points back as markers at the next build.
void TOVentOperation::ClearMarkers() {
  FVentSpline->Clear();
  FMarkers.ClearSelections();
  FSplineReady = false;
  FSplineEdited = false;
}

void TOVentOperation::AddMarker(const TVector3f& point, const TVector3f& direction) {
  // Stored on no model: the next BuildSplineFromMarkers replays it.
  TSysModel* output = FMarkers.OModel;
  // The output model is taken away just for the call and put back afterwards, so that storing a
  // marker does not evaluate it.
  FMarkers.OModel = nullptr;
  FMarkers.StoreClosest(point, direction);
  FMarkers.OModel = output;
}

// The marker is stored with the reference as output model, so its hit can be read straight away.
// The spline is not touched: it follows at the next BuildSplineFromMarkers.
bool TOVentOperation::PlaceMarker(const TVector3f& origin, const TVector3f& direction) {
  if (!ReferenceModel) return false;
  FMarkers.IModel = nullptr;
  FMarkers.OModel = ReferenceModel;
  FMarkers.StoreClosest(origin, direction);
  TssaClosestSelection* marker = Marker(FMarkers.Count - 1);
  if (marker && marker->Found && marker->HitFacet) return true;
  // A miss takes its own marker away again, so failed clicks leave no trace in the path.
  if (FMarkers.Count > 0) FMarkers.DeleteLast();
  return false;
}

// A control point at (0,0,5) on a facet with normal (0,0,1) becomes a ray from (0,0,6) along
// (0,0,-1), which meets the surface at (0,0,5) again when replayed.
void TOVentOperation::MarkersFromSpline() {
  if (FVentSpline->PointCount == 0 || !ReferenceModel) return;
  // Reset only after the check above: without a reference model the flag stays set and a later
  // build still picks up the edit.
  FSplineEdited = false;
  FMarkers.ClearSelections();
  for (TSysVertex* p : FVentSpline->Points()) {
    TSysFacet* facet = nullptr;
    OVentClosest(*ReferenceModel, p->Position(), std::numeric_limits<float>::max(), facet);
    if (!facet) continue;
    const TVector3f n = facet->Normal;
    AddMarker(VectorAdd3f(p->Position(), n), VectorScale3f(n, -1.0f));
  }
}

void TOVentOperation::BuildSplineFromMarkers() {
  // Only an edited path goes back into the markers: the round trip of an
  // unchanged one moves points on a crease between facets by rounding, and
  // each rebuild would drill a slightly different channel.
  if (FSplineEdited) MarkersFromSpline();
  // The spline takes over its settings before the reference is checked, so they are current even
  // when the markers cannot be replayed yet.
  TSysSpline& spline = *FVentSpline;
  spline.SetDragParameter(Settings.DragParameter);
  spline.SetSplineParameter(0.25f);
  spline.SetRadius(0.25f);
  spline.DragStartPointFixed = true;
  spline.DragEndPointFixed = true;
  // A reference not built yet (a tree being read) cannot judge the markers:
  // they stay as they are until it has a surface.
  if (!ReferenceModel || ReferenceModel->Facets.Count == 0) return;
  FMarkers.IModel = nullptr;
  FMarkers.OModel = ReferenceModel;
  FMarkers.Execute();
  // Runs backwards because a deletion shifts the markers behind it. Afterwards each remaining
  // marker has a hit, which the loop below relies on when it reads HitPoint unchecked.
  for (int32_t i = FMarkers.Count - 1; i >= 0; --i) {
    TssaClosestSelection* marker = Marker(i);
    if (!marker || !marker->Found || !marker->HitFacet) FMarkers.Delete(i);
  }
  // With fewer than two hits the spline keeps its former control points, and if it has any it
  // still counts as ready below.
  if (FMarkers.Count >= 2) {
    spline.Clear();
    for (int32_t i = 0; i < FMarkers.Count; ++i) spline.AddPoint(Marker(i)->HitPoint);
  }
  if (spline.PointCount > 0) {
    spline.UpdateLength(ReferenceModel);
    spline.FirstPoint->VertexColor = kOVentEndPointColor;
    spline.LastPoint->VertexColor = kOVentEndPointColor;
    FSplineReady = true;
  }
}

void TOVentOperation::AddExtraControlPoints() {
  TSysSpline& spline = *FVentSpline;
  if (!Settings.AddExtraControlPoints || spline.PointCount == 0 || !ReferenceModel) return;
  // The sampling distance is borrowed for this one call. The former value is put back as soon as
  // the samples exist, whether or not they are used.
  const float parameter = spline.GetSplineParameter();
  spline.SetSplineParameter(Settings.LengthBetweenControlPoints);
  spline.UpdateLength(ReferenceModel);
  std::unique_ptr<TSysSpline> samples(spline.SampledOnSurface(ReferenceModel, /*OnSurface=*/true));
  spline.SetSplineParameter(parameter);
  if (samples && samples->PointCount >= 2) {
    std::vector<TVector3f> points;
    for (TSysVertex* p : samples->Points()) points.push_back(p->Position());
    spline.Clear();
    for (const TVector3f& p : points) spline.AddPoint(p)->VertexColor = kOVentExtraPointColor;
    // Without this mark the next build would make the spline from the old markers again and the
    // added points would be lost.
    FSplineEdited = true;
  }
  spline.UpdateLength(ReferenceModel);
}

std::string TOVentOperation::ContourName(bool inner) const {
  return VentContourName(inner, Settings.ContourID, Settings.ContourFamily, Settings.ContourRotate,
                         Settings.InnerDiameterText);
}

bool TOVentOperation::LoadContour(const std::string& name, TqeCreateSplineCylinderComponentA& tube) const {
  std::string key = name;
  // The diameter text may carry a decimal comma, while the names are looked up with a point:
  // "D1,6" becomes "D1.6".
  std::replace(key.begin(), key.end(), ',', '.');
  const std::string folder = ProgramFolder.empty() ? GetApplicationDir() : ProgramFolder;
  const std::string path = IncludeTrailingSlashW(folder) + kContourFile;
  if (!FileExists(path)) return false;
  Tqe2DPrimitivePolylineFile file;
  if (!file.LoadFromFile(path)) return false;
  if (!tube.Contour) tube.Contour = std::make_unique<T2DPrimitivePolyLine>();
  T2DPrimitivePolyLine* contour = tube.Contour.get();
  // An exception while reading the named polyline becomes a plain false, so BuildVentCylinders can
  // fall back to a round vent instead of ending the rebuild.
  try {
    file.ReadPolylineByName(contour, key);
  } catch (const Exception&) {
    return false;
  }
  contour->ScalePoints(Settings.ContourFactor);
  return contour->PointCount() > 0;
}

std::vector<TVector3f> TOVentOperation::OffsetLine(TSysModel& input, float offset, float endExtension,
                                                   float startExtension, const char* failure,
                                                   std::vector<TVector3f>* normals) {
  std::vector<TSurfacePoint> surface;
  // The next list holds pointers into this vector, so it must be complete, and must not grow,
  // before they are taken.
  surface.reserve(FSurfacePoints.size());
  for (size_t i = 0; i < FSurfacePoints.size(); ++i) surface.emplace_back(FSurfacePoints[i], FSurfaceFacets[i]);
  std::vector<TSurfacePoint*> in;
  for (TSurfacePoint& p : surface) in.push_back(&p);
  std::vector<TSurfacePoint*> out;
  TqeOffsetPointFromSurfaceComponentA component;
  component.IModel = &input;
  component.Offset = offset;
  component.EndPointExtendLength = endExtension;
  component.StartPointExtendLength = startExtension;
  // Says at which ends the line stays on the surface so that the channel opens there: both for the
  // inner and contour vents, the end alone for the half vent. The outer vent's line is offset over
  // its whole length.
  switch (Settings.Kind) {
    case TOVentKind::vkHalfInner:
      component.StartPointsNotOffset = 0;
      component.EndPointsNotOffset = 1;
      break;
    case TOVentKind::vkOuter:
      component.StartPointsNotOffset = 0;
      component.EndPointsNotOffset = 0;
      break;
    default:
      component.StartPointsNotOffset = 1;
      component.EndPointsNotOffset = 1;
  }
  component.InputPoints = &in;
  component.OutputPoints = &out;
  const int32_t result = component.Execute();
  std::vector<TVector3f> line;
  if (normals) normals->clear();
  for (TSurfacePoint* p : out) {
    line.push_back(p->Position);
    // A point without a facet gets a zero normal, so the normals keep the same indices as the
    // line.
    if (normals) normals->push_back(p->Facet ? p->Facet->Normal : TVector3f{0, 0, 0});
    delete p;
  }
  // Thrown only after the loop, since the output points are deleted there and would otherwise leak
  // on a failure.
  if (result != 0) throw Exception(failure);
  return line;
}

void TOVentOperation::PushInnerPoints(std::vector<TVector3f>& points, const std::vector<TVector3f>& ownNormals,
                                      std::vector<TVector3f>& displacement) {
  const int32_t n = static_cast<int32_t>(points.size());
  displacement.assign(points.size(), TVector3f{0, 0, 0});
  if (!ReferenceModel || ReferenceModel->Facets.Count == 0 || n < 6) return;
  const float depth = -Settings.InnerOffset;
  // Only a line offset into the wall has a depth to keep.
  if (!(depth > 0)) return;
  // Near its openings the channel has to come close to the surface, so points within this distance
  // of the third point from either end are left alone. An inner offset of -1.6 gives 2.6.
  const float reach = 1.0f - Settings.InnerOffset;
  bool moved = true;
  int32_t round = 0;
  for (; round < kOVentPushRounds && moved; ++round) {
    moved = false;
    // The range is looked for anew in each round, because the pushes of the round before may have
    // changed the distances.
    int32_t first = 0;
    for (int32_t k = 3; k <= n - 3; ++k)
      if (OVentDistance(points[size_t(k)], points[2]) > reach) {
        first = k;
        break;
      }
    int32_t last = -1;
    for (int32_t k = n - 4; k >= 2; --k)
      if (OVentDistance(points[size_t(k)], points[size_t(n - 3)]) > reach) {
        last = k;
        break;
      }
    for (int32_t k = first; k <= last; ++k) {
      TSysFacet* facet = nullptr;
      const float d = OVentClosest(*ReferenceModel, points[size_t(k)], kOVentPushSearchLimit, facet);
      // Distances are negative inside the wall. At a depth of 1.6 the limit is -1.44: a point at
      // -1.5 stays, while one at -1.2 moves to -1.4 and then to -1.6 if both normals agree. Points
      // with no facet within the search limit are skipped.
      if (!facet || d < -kOVentPushDepthTolerance * depth) continue;
      const TVector3f own = k < static_cast<int32_t>(ownNormals.size()) ? ownNormals[size_t(k)] : TVector3f{0, 0, 0};
      const TVector3f step =
          VectorAdd3f(VectorScale3f(facet->Normal, -kOVentPushStep), VectorScale3f(own, -kOVentPushStep));
      points[size_t(k)] = VectorAdd3f(points[size_t(k)], step);
      // The moves are summed per point so that BuildVentCylinders can give the wall line the same
      // shift.
      displacement[size_t(k)] = VectorAdd3f(displacement[size_t(k)], step);
      moved = true;
    }
  }
  // Still true here means that even the last allowed round had to push a point, so the line has
  // not settled at its depth.
  if (moved && round >= kOVentPushRounds) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Warning!, vent might be to close to the outer surface, try to replace markers. (loops=%d)", round);
    Warn(text);
  }
}

void TOVentOperation::BuildCylinder(TqeCreateSplineCylinderComponentA& tube, const std::vector<TVector3f>& line,
                                    TSysModel& model, float diameter, const char* failure) {
  const bool contour = Settings.Kind == TOVentKind::vkContour;
  std::vector<std::unique_ptr<TSysVertex>> vertices;
  tube.ControlPoints.Clear();
  const size_t n = line.size();
  // Written as i + 2 < n because n is unsigned and n - 2 would wrap for short lines. Of six
  // points, those at indices 2 and 3 get the flag.
  for (size_t i = 0; i < n; ++i) {
    vertices.push_back(std::make_unique<TSysVertex>(line[i]));
    // The first two and last two points stay round; the others carry the
    // contour turned towards the surface.
    if (contour && i >= 2 && i + 2 < n) vertices.back()->Flags |= 1u;
    tube.ControlPoints.Add(vertices.back().get());
  }
  tube.PerformSubdivision = !contour;
  tube.SplineSurfaceMethod = contour ? scmStandardContour : scmStandardCircular;
  tube.Precision = Settings.Precision;
  tube.SplineCylinderDiameter = diameter;
  tube.SplinePointDistance = Settings.SplinePointDistance;
  tube.SplineType = stUNB;
  tube.OModel = &model;
  // Emptied first, so that a facet count of zero after the call shows that this sweep produced
  // nothing.
  model.Clear();
  const int32_t result = tube.Execute();
  // The component outlives this call and holds bare pointers, so they must go before the vertices
  // are freed on return.
  tube.ControlPoints.Clear();
  if (result != 0 || model.Facets.Count == 0) throw Exception(failure);
}

// Contour tubes are swept without subdivision, so their mesh is refined and its edges swapped
// here, in place. Round tubes only need their normals.
void TOVentOperation::FinishCylinder(TSysModel& model) {
  if (Settings.Kind == TOVentKind::vkContour) {
    if (RefineModel(&model, &model, nullptr, false) != 0) throw Exception("cannot rebuild kuRefineComponentA");
    if (EdgeSwapModel(&model, &model, nullptr, false, true, false) != 0)
      throw Exception("cannot rebuild ijEdgeSwapComponentA1");
  }
  model.RecalcNormals(nullptr, true, true);
}

void TOVentOperation::BuildVentCylinders(TSysModel& input, TSysModel& innerTube, TSysModel& outerTube) {
  TqeCreateSplineCylinderComponentA tube;
  tube.KeepSplinePointList = true;
  tube.CloseSplineEnd = true;
  tube.FilletLayer = 5;
  tube.MinimumSearchAngle = 20;
  // 1. The contour cross-sections must both exist.
  if (Settings.Kind == TOVentKind::vkContour) {
    // Both names are tried before any tube is built, so the two tubes cannot end up with different
    // kinds of cross-section. On a miss the kind in Settings itself changes, and it does so before
    // the constants below are taken from it.
    for (const bool inner : {true, false}) {
      const std::string name = ContourName(inner);
      if (LoadContour(name, tube)) continue;
      Error("The requested vent " + name + " does not exist in the xml document (circular vent is applied).");
      Settings.Kind = TOVentKind::vkInner;
      break;
    }
  }
  const TOVentKind kind = Settings.Kind;
  const bool half = kind == TOVentKind::vkHalfInner;
  const bool outerVent = kind == TOVentKind::vkOuter;
  // 2.-4. The channel line.
  std::vector<TVector3f> ownNormals;
  FInnerLine = OffsetLine(input, outerVent ? kOVentOuterVentOffset : Settings.InnerOffset, kOVentInnerExtension,
                          half ? kOVentHalfInnerStartExtension : kOVentInnerExtension,
                          "cannot offset inner spline control points", &ownNormals);
  std::vector<TVector3f> displacement(FInnerLine.size(), TVector3f{0, 0, 0});
  // Lines of up to seven points, and the outer vent's, are not pushed. Their displacement stays
  // zero, so adding it to the wall line changes nothing.
  if (FInnerLine.size() > 7 && !outerVent) PushInnerPoints(FInnerLine, ownNormals, displacement);
  FInnerOffsetLine = FInnerLine;
  FInnerLine = OVentSmoothed(FInnerLine);
  // 5.-7. The inner tube.
  FInnerTubeLine.clear();
  if (half)
    TakeHalfVentPoints(FInnerLine, /*extra=*/true, Settings.HalfVentFixedLength, FInnerTubeLine);
  else
    FInnerTubeLine = FInnerLine;
  // Smoothing and cutting may leave the ends at an angle. Factor 1 puts them in line with their
  // neighbours and keeps their length.
  StraightenEnds(FInnerTubeLine, 1.0f);
  tube.GuidePoints.Clear();
  std::vector<std::unique_ptr<TSysVertex>> guides;
  if (kind == TOVentKind::vkContour) {
    // Needed again although the check above loaded it: the outer contour was read last and is the
    // one now in the component.
    LoadContour(ContourName(true), tube);
    for (const TVector3f& p : FSurfacePoints) {
      guides.push_back(std::make_unique<TSysVertex>(p));
      tube.GuidePoints.Add(guides.back().get());
    }
  }
  BuildCylinder(tube, FInnerTubeLine, innerTube, Settings.InnerDiameter, "cannot rebuild inner cylinder");
  // Copied at once, since the same component sweeps the outer tube next.
  FInnerTubeSamples.clear();
  for (int32_t i = 0; i < tube.SplinePoints.Count(); ++i)
    FInnerTubeSamples.push_back(tube.SplinePoints.Get(i)->Position());
  tube.KeepSplinePointList = false;
  FinishCylinder(innerTube);
  // 8. The wall line.
  FOuterLine = OffsetLine(input, outerVent ? kOVentOuterVentOffset : Settings.OuterOffset, kOVentOuterExtension,
                          half ? kOVentHalfOuterStartExtension : kOVentOuterExtension,
                          "cannot offset outer spline control points", nullptr);
  // Both lines come from the same surface samples, so equal indices belong together and the wall
  // follows the pushed channel. The first two and last two points are left out: with ten points k
  // runs from 2 to 7.
  for (size_t k = 2; k + 3 <= FOuterLine.size() && k < displacement.size(); ++k)
    FOuterLine[k] = VectorAdd3f(FOuterLine[k], displacement[k]);
  FOuterOffsetLine = FOuterLine;
  FOuterLine = OVentSmoothed(FOuterLine);
  // 9. The gap check.
  {
    TOVentVertexHolder wall(FOuterLine);
    // A wall line further from the surface than the outer radius leaves the tube clear of it. With
    // a diameter of 3.5, a largest distance of 2 gives a gap of 0.25 and a warning.
    const float largest = MaxDistanceToModel(wall.List, &input);
    const float gap = largest - Settings.OuterDiameter / 2;
    if (gap > 0)
      Warn("Warning : There is a gab between vent and surface with distance : " + OVentNumberText(gap) + " mm");
  }
  // 10.-11. The outer tube.
  std::vector<TVector3f> outerTubeLine;
  if (half) {
    const float length = TakeHalfVentPoints(FOuterLine, /*extra=*/false, Settings.HalfVentFixedLength, outerTubeLine);
    // A tenth is forgiven: with a fixed length of 8 the warning comes when the sum stops below
    // 7.9.
    if (Settings.HalfVentFixedLength - 0.1f > length)
      Warn("Warning : Length of ventilation channel is only " + OVentNumberText(length) +
           " mm. Try to move startpoint further away from buttom.");
  } else if (kind == TOVentKind::vkContour) {
    // The contour wall follows the channel's own tube line rather than the wall line, which then
    // serves only the gap check and the display. The shorter ends, 3 instead of 4 for example, let
    // the inner tube stick out beyond the outer one.
    outerTubeLine = FInnerTubeLine;
    StraightenEnds(outerTubeLine, 0.75f);
    LoadContour(ContourName(false), tube);
  } else {
    outerTubeLine = FOuterLine;
  }
  BuildCylinder(tube, outerTubeLine, outerTube, Settings.OuterDiameter, "cannot rebuild outer cylinder");
  FinishCylinder(outerTube);
  // The guide vertices are local and are freed before the component, so its pointers to them are
  // dropped here.
  tube.GuidePoints.Clear();
  tube.SplinePoints.Clear();
}

void TOVentOperation::Fillets(TSysModel& vented, const std::vector<std::vector<TVector3f>>& openings,
                              TSysModel& output) {
  const bool filleted = Settings.Kind == TOVentKind::vkInner || Settings.Kind == TOVentKind::vkContour;
  // The opening whose loop ends nearer P; the second on a tie.
  auto nearest = [&openings](const TVector3f& p) -> const std::vector<TVector3f>& {
    const float d0 = openings[0].empty() ? std::numeric_limits<float>::max() : OVentDistance(openings[0].back(), p);
    const float d1 = openings[1].empty() ? std::numeric_limits<float>::max() : OVentDistance(openings[1].back(), p);
    return d0 < d1 ? openings[0] : openings[1];
  };
  auto fillet = [](TSysModel& from, TSysModel& into, const std::vector<TVector3f>& loop) {
    std::vector<std::unique_ptr<TSysVertex>> vertices;
    TList points;
    for (const TVector3f& p : loop) {
      vertices.push_back(std::make_unique<TSysVertex>(p));
      points.Add(vertices.back().get());
    }
    // The first vertex is added once more to close the ring of edges.
    if (!loop.empty()) points.Add(vertices.front().get());
    TpuFilletComponentA component;
    component.Method = fmLoft;
    component.Radius = kFilletRadius;
    component.IModel = &from;
    component.OModel = &into;
    component.SetEdgeTList(&points);
    const int32_t result = component.Execute();
    points.Clear();
    if (result != 0) throw Exception("cannot rebuild fillet: " + component.MessageText);
  };
  TSysSpline& spline = *FVentSpline;
  // The result between the two roundings. A step that is switched off copies its input, so the
  // second step can rely on this model either way.
  TSysModel start;
  if (filleted && Settings.FilletStart && spline.FirstPoint)
    fillet(vented, start, nearest(spline.FirstPoint->Position()));
  else
    start.Assign(vented);
  if (filleted && Settings.FilletEnd && spline.LastPoint)
    fillet(start, output, nearest(spline.LastPoint->Position()));
  else
    output.Assign(start);
}

void TOVentOperation::Run(TSysModel& input, TSysModel& output) {
  Messages = {};
  output.BuildVertexFacetLinks(true);
  // Takes the skin through the same steps as a real channel but with no tube, so an earlier
  // channel does not stay in it when there is no vent to make.
  auto resetSkin = [this] {
    if (Skin.CopyVentOK) Skin.CopyVentOK();
    if (Skin.SetInnerVent) Skin.SetInnerVent(nullptr);
    if (Skin.RebuildSubstractVent) Skin.RebuildSubstractVent();
  };
  // Output is not cleared on this path and keeps the copy of the input it came with.
  if (!ReferenceModel || !(Settings.InnerDiameter > 0)) {
    resetSkin();
    return;
  }
  // 3. The shell the outer tube is clipped by.
  FOffsetReferenceCache.reset();
  TSysModel* outerShell = OuterShell && OuterShell->Facets.Count > 0 ? OuterShell : nullptr;
  if (!outerShell) {
    FOffsetReferenceCache = std::make_unique<TSysModel>();
    TkuOffsetSurfaceComponentA offset;
    offset.IModel = ReferenceModel;
    offset.OModel = FOffsetReferenceCache.get();
    offset.Offset = -0.05f;
    offset.RelativMaxOffset = 3.0f;
    if (offset.Execute() != 0) throw Exception("cannot offset outer shell");
  }
  // Must come before the markers are replayed: the marker round trip, the offsetting and the
  // pushing all work with the facet normals of this model.
  ReferenceModel->RecalcNormals(nullptr, true, true);
  BuildSplineFromMarkers();
  if (!FSplineReady || FVentSpline->PointCount < 2) {
    resetSkin();
    return;
  }
  // 4. The spline's samples on the reference surface with their facets.
  FSurfacePoints.clear();
  FSurfaceFacets.clear();
  {
    // Sampling works on a copy, so the spline the user edits stays as it is.
    std::unique_ptr<TSysSpline> copy(TSysSpline::CreateCopy(*FVentSpline, /*CopyModel=*/false));
    TObjectListOf<TSysVertex> samples{true};
    copy->BuildOnSurface(ReferenceModel, samples, false, false, /*PointsOnly=*/true);
    for (int32_t i = 0; i < samples.Count(); ++i) {
      TSysFacet* facet = nullptr;
      OVentClosest(*ReferenceModel, samples.Get(i)->Position(), std::numeric_limits<float>::max(), facet);
      if (!facet) continue;
      FSurfacePoints.push_back(samples.Get(i)->Position());
      // These point into the reference model, so its facets must not be rebuilt until the lists
      // are emptied at the end.
      FSurfaceFacets.push_back(facet);
    }
  }
  if (FSurfacePoints.size() < 2) throw Exception("cannot offset inner spline control points");
  TSysModel innerTube;
  TSysModel outerTube;
  BuildVentCylinders(input, innerTube, outerTube);
  // The debug copies have to be taken here, because the outer tube is emptied once its outer part
  // has been cut.
  if (Settings.Debug) {
    FDebugModel = std::make_unique<TSysModel>();
    if (Settings.DebugInnerCylinder) FDebugModel->AppendModel(innerTube, false);
    if (Settings.DebugOuterCylinder) FDebugModel->AppendModel(outerTube, false);
  }
  // 5. The outer tube's material where it leaves the shell.
  TSysModel joined;
  if (!Settings.DontBuildVent) {
    TSysModel outerPart;
    if (outerShell) {
      if (OVentCavity(outerTube, *outerShell, outerPart, cmAND, false, nullptr) != 0)
        throw Exception("cannot rebuild cavity OuterSpline AND OuterShell");
    } else if (OVentCavity(outerTube, *FOffsetReferenceCache, outerPart, cmSUB, false, nullptr) != 0) {
      throw Exception("cannot rebuild cavity OuterSpline SUB OuterShell");
    }
    outerTube.Clear();
    if (OVentCavity(input, outerPart, joined, cmOR, false, nullptr) != 0)
      throw Exception("cannot rebuild cavity OuterSpline OR Shell");
  }
  // 6. The skin takes the channel.
  if (Skin.CopyVentOK) Skin.CopyVentOK();
  // The tube is a local of this call, so the hook has to copy it and must not keep the pointer. It
  // comes before the rebuild hook, which needs the new tube in place.
  if (Skin.SetInnerVent) Skin.SetInnerVent(&innerTube);
  if (Skin.RebuildSubstractVent) Skin.RebuildSubstractVent();
  if (!Settings.DontBuildVent) {
    TSysModel vented;
    std::vector<std::vector<TVector3f>> openings;
    // The boundary loops of this cut are the rims where the inner tube breaks through the surface.
    // They are counted below and then used for the fillets.
    OVentCavity(joined, innerTube, vented, cmSUB, true, &openings);
    if (Skin.ClearFillets) Skin.ClearFillets();
    // 7. Exactly two openings, then the fillets.
    // 7. A channel has two openings; the outer vent's groove has one rim.
    const size_t expected = Settings.Kind == TOVentKind::vkOuter ? 1 : 2;
    if (openings.size() != expected) throw Exception(kWrongEndpoints);
    // Cleared only after the count has passed, so a wrong number of openings leaves the input's
    // copy in the output.
    output.Clear();
    Fillets(vented, openings, output);
  }
  // 8. Debugging output.
  if (Settings.Debug && Settings.DontBuildVent) {
    output.Clear();
    if (Settings.DebugInputModel) output.AppendModel(input, false);
    if (FDebugModel) output.AppendModel(*FDebugModel, false);
  }
  FSurfacePoints.clear();
  FSurfaceFacets.clear();
  output.RecalcNormals(nullptr, true, true);
}
