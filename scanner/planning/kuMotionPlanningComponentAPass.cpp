// One planning pass: the point cloud meshed, the open bottom cut off, the
// holes worth scanning kept (split at the bottom plane, by selection, by
// length and by how near and flat they lie on the bottom), one motion per
// hole, long holes split, downward holes dropped, then the configurations,
// the path and the script.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "features/SelectionHandlerBox.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ecBottomPlaneUnit.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"

namespace {

constexpr int32_t kMinFacets = 10;
constexpr double kInsideBottom = -1e-5;
constexpr float kLongHole = 40.0f;
constexpr int32_t kMaxSplits = 3;
constexpr int32_t kMinPieceVertices = 9;

double SignedDistance(const TVector3f& p, const TVector3f& point, const TVector3f& normal) {
  return (double{p.X} - point.X) * normal.X + (double{p.Y} - point.Y) * normal.Y + (double{p.Z} - point.Z) * normal.Z;
}

std::vector<TSysVertex*> LoopVertices(const TSysEdgeVertexPtrList& loop) {
  std::vector<TSysVertex*> r;
  for (TSysVertex* v : loop) r.push_back(v);
  return r;
}

// A copy, so that loops can go while it is walked.
std::vector<TSysEdgeVertexPtrList*> Loops(const TSysModel& model) {
  std::vector<TSysEdgeVertexPtrList*> r;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) r.push_back(loop);
  return r;
}

TSysEdgeVertexPtrList* AddLoop(TSysModel& model, const std::vector<TSysVertex*>& vertices) {
  TSysEdgeVertexPtrList* loop = model.Boundaries.AddLoop();
  for (TSysVertex* v : vertices) loop->Add(v);
  loop->SetCircular(true);
  return loop;
}

// The frees of a pass that must happen however it ends.
class TPassGuard {
 public:
  TPassGuard(TkuMotionPlanningComponentA& planner, bool ownsInput) : planner_(planner), ownsInput_(ownsInput) {}
  ~TPassGuard() {
    planner_.FreeOcclusionRecords();
    if (ownsInput_) {
      delete planner_.IModel;
      planner_.IModel = nullptr;
    }
  }
  TPassGuard(const TPassGuard&) = delete;
  TPassGuard& operator=(const TPassGuard&) = delete;

 private:
  TkuMotionPlanningComponentA& planner_;
  bool ownsInput_;
};

}  // namespace

TkuMotionPlanningComponentA::TkuMotionPlanningComponentA()
    : PointReducer(std::make_unique<TwyReduceComponentA>()),
      Triangulator(std::make_unique<TwyTriangulateComponentA>()) {
  FVisibility->SetCalibration(&FCalibration);
  if (PlanningSubscanAlignment().Create) SubscanAlignment = PlanningSubscanAlignment().Create(&FCalibration);
  PointReducer->PointDistance = 0.5f;
  PointReducer->MinClusterSize = 5;
  if (PlanningPointProcessing().CreateQualityReducer) QualityReducer = PlanningPointProcessing().CreateQualityReducer();
  TwyTriangulateComponentA& t = *Triangulator;
  t.NeighbourRadius = 2;
  t.PenaltyDistMax = 6;
  t.MaxDistToVertex = 2;
  t.Dot1Dot2Min = 0.1f;
  t.Dot3Max = 0.99f;
  t.ScanNormalDotThreshold = -0.2f;
  t.PlanarFactor = 30;
  t.StartDirection = {0, -1, 0};
  t.UsePointQuality = false;
  t.UseScanNormals = true;
}

TkuMotionPlanningComponentA::~TkuMotionPlanningComponentA() = default;

std::string TkuMotionPlanningComponentA::DefaultCalibrationFile() { return DefaultCalibrationFileSetting(); }

void TkuMotionPlanningComponentA::LoadDefaultCalibration() { FCalibration.LoadFromFile(DefaultCalibrationFile()); }

// ---------------------------------------------------------------------------
// The pass

int32_t TkuMotionPlanningComponentA::Execute() {
  MessageText.clear();
  SetProgressPercent(0);
  try {
    if (!GetValidCalibration()) throw Exception("No valid calibration files.");
    const bool ownsInput = PrepareInputModelCopy(IModel, OModel);
    TPassGuard guard(*this, ownsInput);
    if (IModel->Vertices.Count == 0) return 1;
    Plan();
    // A pass whose holes were all dropped plans nothing to scan either.
    return OModel->Boundaries.Count == 0 || Motions.empty() ? 1 : 0;
  } catch (const std::exception& e) {
    MessageText = e.what();
    return -1;
  }
}

void TkuMotionPlanningComponentA::Plan() {
  TSysModel& model = *OModel;
  ResetMotions();
  FPlaneHoles.clear();
  BottomCut = false;
  if (model.Facets.Count == 0) Triangulate();
  SetProgressPercent(20);
  ClearVertexTempPointers(&model);
  if (HandleLargestHole == 2) CutBottom();
  SetProgressPercent(30);
  // Searches answer for the mesh as it is now.
  model.Facets.FreeSearchCube();
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  SelectHoles();
  if (SplitBadHoles) SplitLongHoles();
  if (SkipBottomHoles) SkipBottomHoleMotions();
  SetProgressPercent(40);
  PlanConfigurations();
  SetProgressPercent(90);
  PlanPath();
  WriteSequenceFile();
  ComputePathTimes();
  SetProgressPercent(100);
  ++FIterations;
}

void TkuMotionPlanningComponentA::Triangulate() {
  TSysModel& model = *OModel;
  LinearMargin = UseSubscanAlignment ? 2.0f : 0.5f;
  if (UseSubscanAlignment) {
    if (!SubscanAlignment) throw Exception("No sub-scan alignment is built in: the prescan cannot be aligned");
    PlanningSubscanAlignment().Align(*SubscanAlignment, model, &FCalibration);
  }
  TSysModel points;
  ReductionWatch.Resume();
  if (ReduceWithQuality) {
    if (!QualityReducer) {
      ReductionWatch.Pause();
      throw Exception("No quality reduction is built in: the prescan cannot be thinned by its quality");
    }
    PlanningPointProcessing().ReduceByQuality(*QualityReducer, model, points);
  } else {
    PointReducer->IVertexList = &model.Vertices;
    PointReducer->OVertexList = &points.Vertices;
    if (PointReducer->Execute() != 0) {
      ReductionWatch.Pause();
      throw Exception(PointReducer->GetMessageString());
    }
  }
  ReductionWatch.Pause();
  TriangulationWatch.Resume();
  try {
    if (!PlanningPointProcessing().Triangulate)
      throw Exception("No point triangulation is built in: the prescan cannot be meshed");
    PlanningPointProcessing().Triangulate(points, model, *Triangulator);
  } catch (...) {
    TriangulationWatch.Pause();
    throw;
  }
  TriangulationWatch.Pause();
  if (model.Facets.Count < kMinFacets)
    throw Exception(
        "To few triangles in the triangulated model. Probely due to initialisation failure in the trinangulation");
  if (SelectionHandler != nullptr && Selection) {
    model.Facets.AndFlags(254);
    SelectionHandler->SetSelectionOModel(&model);
    // A list that cannot be replayed leaves nothing selected: the pass then
    // finds no hole in the selection.
    SelectionHandler->RebuildSelection();
  }
}

void TkuMotionPlanningComponentA::CutBottom() {
  TSysModel& model = *OModel;
  TVector3f point{}, normal{};
  bool accepted = false;
  if (BottomEstimation == 0) {
    accepted = EstimateBottomPlane(&model, point, normal, 5, 3, 0.66f);
  } else if (BottomEstimation == 1) {
    TSysEdgeVertexPtrList* loop = nullptr;
    accepted = FindBottomPlane(model, 0, point, normal, loop, 0.4f);
    if (accepted) {
      point.Y += 0.75f;
      if (normal.Y > 0) normal = VectorScale3f(normal, -1);
      // A plane through the side of a tall part would cut away what stands
      // above the table.
      const float axisDistance = std::sqrt(3.0f);
      for (const TSysVertex* v : model.Vertices) {
        const bool far = v->Y >= 30 || std::hypot(v->X, v->Z) >= axisDistance;
        if (far && SignedDistance(v->Position(), point, normal) >= 5) {
          accepted = false;
          break;
        }
      }
    }
  } else {
    throw Exception("Unknwon bottom estimation method");
  }
  if (!accepted) return;
  BottomPoint = point;
  BottomNormal = normal;
  TwyPlaneCutComponentA cut;
  cut.MergeDistance = 0.1f;
  cut.PlaneCutType = pct_Normal;
  cut.PlanePoint = point;
  cut.PlaneNormal = normal;
  cut.OModel = &model;
  if (cut.Execute() == 0) {
    BottomCut = true;
    return;
  }
  if (IModel != OModel) model.Assign(*IModel);
  if (model.Facets.Count == 0) Triangulate();
}

void TkuMotionPlanningComponentA::SelectHoles() {
  TSysModel& model = *OModel;
  // Split at the bottom plane: the stretches of a loop above the plane
  // become holes of their own, closed across the plane.
  if (BottomCut) {
    const std::vector<TSysEdgeVertexPtrList*> loops = Loops(model);
    for (TSysEdgeVertexPtrList* loop : loops) {
      const std::vector<TSysVertex*> v = LoopVertices(*loop);
      const size_t n = v.size();
      std::vector<bool> inside(n);
      for (size_t i = 0; i < n; ++i)
        inside[i] = SignedDistance(v[i]->Position(), BottomPoint, BottomNormal) <= kInsideBottom;
      if (std::all_of(inside.begin(), inside.end(), [](bool b) { return b; })) continue;
      // Runs start after a vertex outside, so the walk begins at one.
      size_t start = 0;
      while (inside[start]) ++start;
      for (size_t k = 1; k <= n; ++k) {
        const size_t i = (start + k) % n;
        if (!inside[i] || inside[(i + n - 1) % n]) continue;
        std::vector<TSysVertex*> run{v[(i + n - 1) % n]};
        size_t j = i;
        while (inside[j]) {
          run.push_back(v[j]);
          j = (j + 1) % n;
        }
        run.push_back(v[j]);
        FPlaneHoles.insert(AddLoop(model, run));
      }
      model.Boundaries.Delete(loop);
    }
  }
  if (Selection) {
    model.Vertices.AndFlags(~1u);
    for (TSysFacet* f : model.Facets)
      if ((f->Flags & 1) != 0)
        for (TSysVertex* v : f->Vertex) v->Flags |= 1;
    const std::vector<TSysEdgeVertexPtrList*> loops = Loops(model);
    for (TSysEdgeVertexPtrList* loop : loops) {
      const std::vector<TSysVertex*> v = LoopVertices(*loop);
      const bool selected = std::any_of(v.begin(), v.end(), [](const TSysVertex* p) { return (p->Flags & 1) != 0; });
      if (!selected) {
        FPlaneHoles.erase(loop);
        model.Boundaries.Delete(loop);
      }
    }
  }
  // Length and the bottom.
  TSysEdgeVertexPtrList* largest = nullptr;
  for (TSysEdgeVertexPtrList* loop : Loops(model)) {
    const double length = std::nearbyint(static_cast<double>(BoundaryLoopLength(*loop)) * 1e4) / 1e4;
    const bool planeHole = IsPlaneHole(loop);
    bool drop = length < (planeHole ? MinPlaneBoundaryLength : MinBoundaryLength);
    if (!drop && BottomCut) {
      double dmin = 1e300, dmax = -1e300;
      for (const TSysVertex* v : *loop) {
        const double d = SignedDistance(v->Position(), BottomPoint, BottomNormal);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
      }
      if (dmin > -BottomClearance) {
        drop = true;
      } else if (!(dmax <= -BottomClearance || dmin <= -3.0 * BottomClearance)) {
        // Near the bottom and not reaching far up: a hole lying flat on the
        // bottom is part of it.
        TList list;
        for (TSysVertex* v : *loop) list.Add(v);
        TVector3f n, centre;
        FitPlaneToPoints(list, n, centre);
        if (n.Y > 0) n = VectorScale3f(n, -1);
        const double c = std::clamp(static_cast<double>(VectorDot3f(n, BottomNormal)), -1.0, 1.0);
        drop = std::acos(c) < BottomHoleMaxAngle;
      }
    }
    if (drop) {
      FPlaneHoles.erase(loop);
      model.Boundaries.Delete(loop);
    } else if (largest == nullptr || loop->Count > largest->Count) {
      largest = loop;
    }
  }
  if (HandleLargestHole == 1 && largest != nullptr) {
    FPlaneHoles.erase(largest);
    model.Boundaries.Delete(largest);
  }
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) AddMotion(loop);
}

// ---------------------------------------------------------------------------
// Long holes

void TkuMotionPlanningComponentA::SplitLongHoles() {
  for (auto& m : Motions) m->SplitCount = 0;
  // Split-off motions are appended and examined in their turn.
  for (size_t k = 0; k < Motions.size(); ++k) {
    TkuMotion& motion = *Motions[k];
    while (motion.Length >= kLongHole && motion.SplitCount < kMaxSplits && SplitMotion(motion)) {
    }
  }
}

bool TkuMotionPlanningComponentA::SplitMotion(TkuMotion& motion) {
  if (motion.Loop == nullptr) return false;
  const std::vector<TSysVertex*> v = LoopVertices(*motion.Loop);
  const size_t n = v.size();
  if (n < 4) return false;
  // The two vertices farthest apart.
  size_t a = 0, b = 1;
  double farthest = -1;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const double d = VertexDistance(v[i], v[j]);
      if (d > farthest) {
        farthest = d;
        a = i;
        b = j;
      }
    }
  // The arcs a -> b and b -> a in loop order, both ends included.
  const auto arc = [&](size_t from, size_t to) {
    std::vector<size_t> r{from};
    for (size_t i = from; i != to;) {
      i = (i + 1) % n;
      r.push_back(i);
    }
    return r;
  };
  const auto arcLength = [&](const std::vector<size_t>& r) {
    double l = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) l += VertexDistance(v[r[i]], v[r[i + 1]]);
    return l;
  };
  std::vector<size_t> shorter = arc(a, b), other = arc(b, a);
  if (arcLength(other) < arcLength(shorter)) std::swap(shorter, other);
  // The vertex at half the shorter arc's length (the nearer of the two
  // around it).
  const double half = arcLength(shorter) / 2;
  size_t mid = shorter.front();
  double walked = 0;
  for (size_t i = 0; i + 1 < shorter.size(); ++i) {
    const double next = walked + VertexDistance(v[shorter[i]], v[shorter[i + 1]]);
    if (next >= half) {
      mid = half - walked <= next - half ? shorter[i] : shorter[i + 1];
      break;
    }
    walked = next;
  }
  // Across the hole: the nearest vertex of the other arc not in front of
  // the plane through the mid vertex across the rim (the arc's first vertex
  // is always a candidate).
  TSysVertex* m = v[mid];
  const TVector3d along = VectorNormalize3d(
      VectorSub3d(Vector3fTo3d(v[(mid + n - 1) % n]->Position()), Vector3fTo3d(v[(mid + 1) % n]->Position())));
  TVector3f vertexNormal;
  EstimateVertexNormalWeighted(m, vnwArea, vertexNormal);
  const TVector3d planeNormal = VectorCross3d(along, Vector3fTo3d(vertexNormal));
  size_t cut = other.front();
  double nearest = VertexDistance(m, v[cut]);
  for (size_t i = 1; i < other.size(); ++i) {
    const TVector3d d = VectorSub3d(Vector3fTo3d(v[other[i]]->Position()), Vector3fTo3d(m->Position()));
    if (VectorDot3d(d, planeNormal) > 0) continue;
    const double distance = VertexDistance(m, v[other[i]]);
    if (distance < nearest) {
      nearest = distance;
      cut = other[i];
    }
  }
  // From the mid vertex up to the cut vertex, and the rest with both.
  const size_t first = (cut + n - mid) % n;
  const size_t rest = n - first + 1;
  if (first <= kMinPieceVertices || rest <= kMinPieceVertices) return false;
  std::vector<TSysVertex*> one, two;
  for (size_t i = 0; i <= first; ++i) one.push_back(v[(mid + i) % n]);
  for (size_t i = 0; i < rest; ++i) two.push_back(v[(cut + i) % n]);
  TSysModel& model = *OModel;
  TSysEdgeVertexPtrList* old = motion.Loop;
  const bool planeHole = IsPlaneHole(old);
  TSysEdgeVertexPtrList* loopOne = AddLoop(model, one);
  TSysEdgeVertexPtrList* loopTwo = AddLoop(model, two);
  if (planeHole) FPlaneHoles.insert({loopOne, loopTwo});
  FPlaneHoles.erase(old);
  model.Boundaries.Delete(old);
  BuildMotion(motion, loopOne);
  ++motion.SplitCount;
  AddMotion(loopTwo)->SplitCount = 1;
  return true;
}

// ---------------------------------------------------------------------------
// Downward holes

bool TkuMotionPlanningComponentA::SegmentCrossesModel(const TVector3f& a, const TVector3f& b) {
  TList facets;
  OModel->Facets.GetSearchCube()->CollectAlongSegment(a, b, facets);
  for (void* item : facets) {
    TVector3d x;
    if (SegmentFacetIntersection(a, b, static_cast<const TSysFacet*>(item), 0, x) == 1) return true;
  }
  return false;
}

void TkuMotionPlanningComponentA::SkipBottomHoleMotions() {
  TSysModel& model = *OModel;
  for (size_t k = 0; k < Motions.size();) {
    TkuMotion& m = *Motions[k];
    const bool down = m.Normal.Y < BottomHoleNormalThreshold;
    if (!down || (CheckVisibilityForRotationCentre && SegmentCrossesModel({0, 0, 0}, m.Centre))) {
      ++k;
      continue;
    }
    // The loop goes with its motion, so that the pass answers "nothing to
    // scan" when no hole is left.
    if (m.Loop != nullptr) {
      FPlaneHoles.erase(m.Loop);
      model.Boundaries.Delete(m.Loop);
    }
    Motions.erase(Motions.begin() + static_cast<std::ptrdiff_t>(k));
  }
}
