#include "model/operations/puFacetCutComponentA.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/containers/MemoryUtils.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/TextureCoordUnitPoints.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/operations/MeshCheckService.h"
#include "model/operations/PlanarHoleCloserService.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puUtilUnit.h"

WB_REGISTER_CLASS(TpuFacetCutComponentA);

namespace {

constexpr int32_t kCutDebugCopy = 4;
constexpr int32_t kStateBranchedBoundary = 1;
constexpr int32_t kStateWalkFailed = 3;
constexpr int32_t kStateTriangulationFailed = 5;
constexpr int32_t kStateException = 7;

TSysVertex*& RecordVertex(TpuFacetIntersect* R, int32_t End) { return End == 0 ? R->StartVertex : R->EndVertex; }
const TVector3d& RecordPoint(const TpuFacetIntersect* R, int32_t End) { return End == 0 ? R->StartPoint : R->EndPoint; }

uint32_t CommonCornerFlags(const TSysFacet* F) {
  return F->Vertex[0]->Flags & F->Vertex[1]->Flags & F->Vertex[2]->Flags;
}

// How one method walks a facet's snake lines.
struct TWalkRule {
  // Entries whose Mark equals this are unvisited; visiting flips it.
  bool UnvisitedMark;
  // The line is traversed from its end to its start (arriving at its start
  // entry), or the other way.
  bool EndToStart;
  // The border is followed towards lower slots (-1) or higher ones (+1).
  int32_t BorderStep;
  bool ToRegionSeeds;
  // The corner order of the facet outline, and the outline's orientation
  // test value.
  int32_t Outline[3];
  bool OutlineWhen;
  bool LoopsEndToStart;
};

TWalkRule RuleOf(TCutMethod M) {
  switch (M) {
    case cmLsideUp:
      return {false, true, -1, true, {0, 2, 1}, false, true};
    case cmRsideUp:
      return {true, false, -1, false, {0, 2, 1}, true, false};
    case cmLsideDown:
      return {true, false, +1, true, {0, 1, 2}, false, false};
    default:  // cmRsideDown
      return {false, true, +1, false, {0, 1, 2}, true, true};
  }
}

bool Reversed(TCutMethod M) { return M == cmLsideDown || M == cmRsideDown; }

// A polygon in the plane with the normal N cut into ears, for one that the
// front closer refused (pinched where the curve grazes a corner or a side
// of the facet): orientation tests without tolerances, so that it ends for
// any polygon. Emit(A, B, C) gets each ear in the polygon's order.
template <class Emit>
void ClipEars(std::vector<TSysVertex*> Polygon, const TVector3f& N, Emit&& emit) {
  const TVector3d n = VectorNormalize3d(Vector3fTo3d(N));
  TVector3d u = std::fabs(n.X) < 0.9 ? TVector3d{1, 0, 0} : TVector3d{0, 1, 0};
  u = VectorNormalize3d(VectorSub3d(u, VectorScale3d(n, VectorDot3d(u, n))));
  const TVector3d w = VectorCross3d(n, u);
  auto at = [&](const TSysVertex* v) {
    const TVector3d p = Vector3fTo3d(v->Position());
    return TVector2d{VectorDot3d(p, u), VectorDot3d(p, w)};
  };
  auto turn = [&](const TSysVertex* a, const TSysVertex* b, const TSysVertex* c) {
    const TVector2d pa = at(a), pb = at(b), pc = at(c);
    return (pb.X - pa.X) * (pc.Y - pb.Y) - (pb.Y - pa.Y) * (pc.X - pb.X);
  };
  double area = 0;
  for (size_t i = 0; i < Polygon.size(); ++i) {
    const TVector2d p = at(Polygon[i]), q = at(Polygon[(i + 1) % Polygon.size()]);
    area += p.X * q.Y - q.X * p.Y;
  }
  const double sense = area < 0 ? -1 : 1;
  auto strictlyInside = [&](const TSysVertex* a, const TSysVertex* b, const TSysVertex* c, const TSysVertex* p) {
    return sense * turn(a, b, p) > 0 && sense * turn(b, c, p) > 0 && sense * turn(c, a, p) > 0;
  };
  while (Polygon.size() > 3) {
    const size_t m = Polygon.size();
    size_t ear = m;
    // A convex corner whose triangle holds no other vertex; failing that a
    // flat one; failing that any.
    for (int pass = 0; pass < 2 && ear == m; ++pass)
      for (size_t i = 0; i < m && ear == m; ++i) {
        TSysVertex* a = Polygon[(i + m - 1) % m];
        TSysVertex* b = Polygon[i];
        TSysVertex* c = Polygon[(i + 1) % m];
        const double t = sense * turn(a, b, c);
        if (pass == 0 ? t <= 0 : t < 0) continue;
        bool empty = true;
        for (size_t j = 0; j < m && empty; ++j) {
          const TSysVertex* p = Polygon[j];
          if (p == a || p == b || p == c) continue;
          // A vertex at a corner's spot (a pinch) is no obstacle.
          if (VectorSqrDistance3f(p->Position(), a->Position()) == 0 ||
              VectorSqrDistance3f(p->Position(), b->Position()) == 0 ||
              VectorSqrDistance3f(p->Position(), c->Position()) == 0)
            continue;
          empty = !strictlyInside(a, b, c, p);
        }
        if (empty) ear = i;
      }
    if (ear == m) ear = 0;
    emit(Polygon[(ear + m - 1) % m], Polygon[ear], Polygon[(ear + 1) % m]);
    Polygon.erase(Polygon.begin() + static_cast<long>(ear));
  }
  if (Polygon.size() == 3) emit(Polygon[0], Polygon[1], Polygon[2]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Snake lines

bool TSnakeLine::FindSides(const TSysFacet* Facet, float Tol) {
  auto sideOf = [&](const TVector3d& P) {
    const TVector3f p = Vector3dTo3f(P);
    float d[3];
    for (int32_t k = 0; k < 3; ++k)
      d[k] = PointLineDistance(p, Facet->Vertex[k]->Position(), Facet->Vertex[(k + 1) % 3]->Position());
    int32_t side = -1;
    if (d[0] <= d[1] && d[0] <= d[2] && d[0] < Tol) side = 0;
    if (d[1] <= d[0] && d[1] <= d[2] && d[1] < Tol) side = 1;
    if (d[2] <= d[0] && d[2] <= d[1] && d[2] < Tol) side = 2;
    return side;
  };
  StartSide = sideOf(StartPoint);
  EndSide = sideOf(EndPoint);
  return StartSide >= 0 && EndSide >= 0;
}

TFacetSnakeLines::TFacetSnakeLines(TSysFacet* AFacet, double MinDistSqr) : Facet(AFacet) {
  TpuFacetIntersectList* records = FacetIntersections(Facet);
  const int32_t n = records ? records->Count() : 0;
  for (int32_t i = 0; i < n; ++i) records->GetItem(i)->Flags = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    TpuFacetIntersect* seed = records->GetItem(i);
    if (seed->Flags) continue;
    auto line = std::make_unique<TSnakeLine>();
    line->Vertices.push_back(seed->StartVertex);
    if (seed->EndVertex != seed->StartVertex) line->Vertices.push_back(seed->EndVertex);
    line->StartPoint = seed->StartPoint;
    line->EndPoint = seed->EndPoint;
    seed->Flags = 1;
    // Grow from both ends with the records below the seed, again from the
    // top after each join.
    for (bool joined = true; joined;) {
      joined = false;
      for (int32_t j = i - 1; j >= 0 && !joined; --j) {
        TpuFacetIntersect* r = records->GetItem(j);
        if (r->Flags) continue;
        if (r->StartVertex == line->Vertices.back()) {
          if (r->EndVertex != r->StartVertex) line->Vertices.push_back(r->EndVertex);
          line->EndPoint = r->EndPoint;
        } else if (r->EndVertex == line->Vertices.front()) {
          if (r->StartVertex != r->EndVertex) line->Vertices.insert(line->Vertices.begin(), r->StartVertex);
          line->StartPoint = r->StartPoint;
        } else {
          continue;
        }
        r->Flags = 1;
        joined = true;
      }
    }
    Classify(std::move(line), MinDistSqr);
  }
  for (int32_t i = static_cast<int32_t>(SideLines.size()) - 1; i >= 0; --i) {
    TSnakeLine* line = SideLines[i].get();
    InsertEntry(line->StartSide, line, /*Start=*/true, line->StartPoint);
    InsertEntry(line->EndSide, line, /*Start=*/false, line->EndPoint);
  }
  for (auto& side : SideEntries)
    for (size_t slot = 0; slot < side.size(); ++slot)
      (side[slot]->IsStart ? side[slot]->Line->StartSlot : side[slot]->Line->EndSlot) = static_cast<int32_t>(slot);
}

void TFacetSnakeLines::Classify(std::unique_ptr<TSnakeLine> Line, double MinDistSqr) {
  if (VectorSqrDistance3d(Line->StartPoint, Line->EndPoint) < MinDistSqr) {
    if (Line->Vertices.size() > 1 && Line->Vertices.front() == Line->Vertices.back()) Line->Vertices.pop_back();
    if (Line->Vertices.size() >= 3) {
      Loops.push_back(std::move(Line));
      return;
    }
  }
  // A single point on one side is where the curve touched the border from
  // the next facet and turned back: nothing of this facet lies across it
  // (and its two ends, at one spot, have no order along the side).
  const bool touch = Line->Vertices.size() == 1 && VectorSqrDistance3d(Line->StartPoint, Line->EndPoint) < MinDistSqr;
  if (Line->FindSides(Facet, 0.01f) && !(touch && Line->StartSide == Line->EndSide))
    SideLines.push_back(std::move(Line));
  else
    LooseLines.push_back(std::move(Line));
}

void TFacetSnakeLines::InsertEntry(int32_t Side, TSnakeLine* Line, bool Start, const TVector3d& Point) {
  auto entry = std::make_unique<TSnakeLinePtr>();
  entry->Line = Line;
  entry->Mark = Start;
  entry->IsStart = Start;
  entry->Point = Point;
  const TVector3d corner = Vector3fTo3d(Facet->Vertex[Side]->Position());
  const double d = VectorSqrDistance3d(Point, corner);
  auto& list = SideEntries[Side];
  auto at =
      std::find_if(list.begin(), list.end(), [&](const auto& e) { return VectorSqrDistance3d(e->Point, corner) > d; });
  list.insert(at, std::move(entry));
}

// ---------------------------------------------------------------------------
// The component

TpuFacetCutComponentA::TpuFacetCutComponentA() : CutBoundaryList(std::make_unique<TSysBoundaryList>()) {}

TpuFacetCutComponentA::~TpuFacetCutComponentA() = default;

void TpuFacetCutComponentA::DeclareProperties(TPropertyTable<TpuFacetCutComponentA>& p) {
  WB_FIELD(CutMethod);
  WB_FIELD(MarkMethod);
  WB_FIELD(MinVertexDist);
  WB_FIELD(DeallocIModelDataPtr);
  WB_FIELD(SelfIntersect);
  WB_FIELD(CreateCutBoundaries);
  WB_FIELD(Debug);
  WB_FIELD(PerformAnalyseAndRepair);
}

int32_t TpuFacetCutComponentA::Execute() {
  CutState = 0;
  FacetState = 0;
  if (!IModel || !OModel || IModel == OModel) {
    MessageText = "The facet cut needs an input and a separate output model";
    return -1;
  }
  // The facets with records, in model order: the passes over the records
  // need not walk the whole mesh again.
  RecordFacets.clear();
  for (TSysFacet* f : IModel->Facets) {
    f->Flags &= ~wfMark40;
    if (FacetIntersections(f)) RecordFacets.push_back(f);
  }
  // The selection bit is cleared so that the copies do not take it over; a
  // failed run gives it back, leaving the input as it found it.
  std::vector<TSysVertex*> selected;
  for (TSysVertex* v : IModel->Vertices)
    if (v->Flags & vfSelected) {
      selected.push_back(v);
      v->Flags &= ~vfSelected;
    }
  IModel->BuildVertexFacetLinks(/*UsePool=*/true);
  try {
    if (CutMethod == cmDebug) {
      OModel->Assign(*IModel, 0, /*CopySplineModels=*/true);
      for (TSysFacet* f : IModel->Facets) ReleaseIntersectionData(f);
      CutState = kCutDebugCopy;
    } else {
      // The output's links are rebuilt at the end; kept meanwhile, every
      // facet added would be linked one by one.
      OModel->FreeVertexFacetLinks();
      TVertexSearchCubeAbstract* inputCube = IModel->Vertices.GetSearchCube();
      OModel->Vertices.CreateSearchCube(inputCube->GetBoundBox(), inputCube->GetCellSize());
      PrepareIntersections();
      CutFacets(wfMark40);
      // The region copies come from the output's facet pool, as whole-model
      // copies do.
      OModel->Facets.CreatePool(IModel->Facets.Count);
      TStaticMemoryScope pooled(*OModel->Facets.Pool);
      switch (CutMethod) {
        case cmLsideUp:
        case cmLsideDown:
          CopyRegion(wfMark40, CutMethod == cmLsideDown);
          break;
        case cmRsideUp:
        case cmRsideDown:
          CopyComplement(wfMark40, CutMethod == cmRsideDown);
          break;
        default:
          break;
      }
    }
  } catch (const std::exception& e) {
    MessageText = ExceptionMessage(e);
    CutState = kStateException;
  }
  // The records were freed; no facet may keep a list of them.
  if (DeallocIModelDataPtr == dpdAll) ReleaseAllIntersectionData();
  ResetVertexTempPointers(IModel);
  // The region copies clear the marks they pass; a split leaves them on the
  // facets with records, an exception anywhere.
  if (CutState == kStateException)
    for (TSysFacet* f : IModel->Facets) f->Flags &= ~wfMark40;
  else
    for (TSysFacet* f : RecordFacets) f->Flags &= ~wfMark40;
  OModel->Boundaries.Clear();
  // Vertices made by the copies and the triangulation never entered it.
  OModel->Vertices.FreeSearchCube();
  OModel->FreeVertexFacetLinks();
  OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  if (PerformAnalyseAndRepair) AnalyseAndRepair();
  const int32_t result = CutState == 0                        ? 0
                         : CutState == kStateBranchedBoundary ? 1
                         : CutState == kCutDebugCopy          ? 3
                                                              : -1;
  if (result != -1)
    OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  else
    for (TSysVertex* v : selected) v->Flags |= vfSelected;
  return result;
}

void TpuFacetCutComponentA::PrepareIntersections() {
  Intersections.clear();
  // Records kept from a run into another output model name that model's
  // vertices; only the output's own are taken over.
  std::unordered_set<const TSysVertex*> outputs;
  bool outputsListed = false;
  auto keepIfOutput = [&](TSysVertex*& v) {
    if (!v) return;
    if (!outputsListed) {
      for (TSysVertex* o : OModel->Vertices) outputs.insert(o);
      outputsListed = true;
    }
    if (!outputs.count(v)) v = nullptr;
  };
  for (TSysFacet* f : RecordFacets)
    if (TpuFacetIntersectList* list = FacetIntersections(f))
      for (int32_t i = 0; i < list->Count(); ++i) {
        keepIfOutput(list->GetItem(i)->StartVertex);
        keepIfOutput(list->GetItem(i)->EndVertex);
      }
  std::unordered_set<TpuFacetIntersect*> listed;
  for (TSysFacet* f : RecordFacets) {
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    const uint32_t mark = CommonCornerFlags(f);
    for (int32_t i = 0; i < list->Count(); ++i) {
      TpuFacetIntersect* r = list->GetItem(i);
      AssignCutVertices(r, mark);
      // A record listed by both its facets is still one record.
      if (listed.insert(r).second) Intersections.push_back(r);
    }
  }
  if (CreateCutBoundaries) BuildCutBoundaries();
  CutState = std::max(CutState, FacetState);
  FacetState = 0;
}

void TpuFacetCutComponentA::AssignCutVertices(TpuFacetIntersect* Record, uint32_t Mark) {
  for (int32_t end = 0; end < 2; ++end) {
    if (RecordVertex(Record, end)) continue;
    TpuFacetIntersect* match = nullptr;
    if (!SelfIntersect)
      if (TSysFacet* across = Record->NeighbourFacet(end))
        match = FindMatchingIntersection(across, RecordPoint(Record, end), 1 - end);
    TSysVertex* v = FindOrAddOutputVertex(Vector3dTo3f(RecordPoint(Record, end)));
    RecordVertex(Record, end) = v;
    if (match) {
      if (RecordVertex(match, 1 - end)) throw Exception("Unable to append intersection - possibly identical facets");
      RecordVertex(match, 1 - end) = v;
    }
    v->Flags |= Mark;
  }
}

TpuFacetIntersect* TpuFacetCutComponentA::FindMatchingIntersection(TSysFacet* Facet, const TVector3d& P,
                                                                   int32_t End) const {
  TpuFacetIntersectList* list = FacetIntersections(Facet);
  if (!list) return nullptr;
  TpuFacetIntersect* best = nullptr;
  double bestDist = MinVertexDist * MinVertexDist;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TpuFacetIntersect* r = list->GetItem(i);
    const double d = VectorSqrDistance3d(RecordPoint(r, End), P);
    if (d < bestDist) {
      best = r;
      bestDist = d;
    }
  }
  return best;
}

TSysVertex* TpuFacetCutComponentA::FindOrAddOutputVertex(const TVector3f& P) {
  const float r = static_cast<float>(MinVertexDist);
  TVertexSearchCubeAbstract* cube = OModel->Vertices.GetSearchCube();
  TList found;
  cube->CollectInBox({P.X - r, P.Y - r, P.Z - r}, {P.X + r, P.Y + r, P.Z + r}, found);
  TSysVertex* best = nullptr;
  double bestDist = MinVertexDist * MinVertexDist;
  for (int32_t i = 0; i < found.Count(); ++i) {
    auto* v = static_cast<TSysVertex*>(found.Get(i));
    const double d = VectorSqrDistance3d(Vector3fTo3d(v->Position()), Vector3fTo3d(P));
    if (d < bestDist) {
      best = v;
      bestDist = d;
    }
  }
  if (best) return best;
  return OModel->AddVertex(P);
}

TSysVertex* TpuFacetCutComponentA::OutputVertexOf(TSysVertex* Vertex) {
  if (!Vertex->LinkTarget) Vertex->LinkTarget = FindOrAddOutputVertex(Vertex->Position());
  return static_cast<TSysVertex*>(Vertex->LinkTarget);
}

void TpuFacetCutComponentA::ReleaseIntersectionData(TSysFacet* Facet) {
  TpuFacetIntersectList* list = FacetIntersections(Facet);
  if (!list || DeallocIModelDataPtr == dpdNone) return;
  list->OwnsObjects = DeallocIModelDataPtr == dpdAll;
  delete list;
  Facet->SetTraceData(nullptr);
}

void TpuFacetCutComponentA::ReleaseAllIntersectionData() {
  // The lists still on facets (a failed fill, or a run that an exception
  // ended before it reached them) go, and every record once.
  std::unordered_set<TpuFacetIntersect*> records(Intersections.begin(), Intersections.end());
  for (TSysFacet* f : RecordFacets) {
    if (TpuFacetIntersectList* list = FacetIntersections(f)) {
      for (int32_t i = 0; i < list->Count(); ++i) records.insert(list->GetItem(i));
      list->OwnsObjects = false;
      delete list;
      f->SetTraceData(nullptr);
    }
  }
  for (TpuFacetIntersect* r : records) delete r;
  Intersections.clear();
}

// ---------------------------------------------------------------------------
// Cut boundaries

bool TpuFacetCutComponentA::VertexNotInCutBoundaries(const TSysVertex* Vertex) const {
  for (TSysEdgeVertexPtrList* loop : *CutBoundaryList)
    for (TSysVertex* v : *loop)
      if (v == Vertex) return false;
  return true;
}

void TpuFacetCutComponentA::BuildCutBoundaries() {
  CutBoundaryList->Clear();
  std::vector<TpuFacetIntersect*> pending;
  for (TpuFacetIntersect* r : Intersections)
    if (r->StartVertex != r->EndVertex) pending.push_back(r);
  std::vector<bool> open(pending.size(), true);
  for (size_t s = 0; s < pending.size(); ++s) {
    if (!open[s]) continue;
    open[s] = false;
    TSysEdgeVertexPtrList* loop = CutBoundaryList->AddLoop();
    loop->Add(pending[s]->StartVertex);
    loop->Add(pending[s]->EndVertex);
    TSysVertex* first = pending[s]->StartVertex;
    TSysVertex* last = pending[s]->EndVertex;
    for (size_t j = s + 1; j < pending.size(); ++j) {
      if (!open[j]) continue;
      TpuFacetIntersect* r = pending[j];
      if (r->StartVertex == last && r->EndVertex == first) {
        open[j] = false;
        loop->SetCircular(/*Value=*/true);
        break;
      }
      TSysVertex* add = nullptr;
      bool atEnd = false;
      if (r->StartVertex == last) {
        add = r->EndVertex;
        atEnd = true;
      } else if (r->EndVertex == first) {
        add = r->StartVertex;
      } else {
        continue;
      }
      if (!VertexNotInCutBoundaries(add)) {
        FacetState = kStateBranchedBoundary;
        continue;
      }
      open[j] = false;
      if (atEnd) {
        loop->Add(add);
        last = add;
      } else {
        loop->AddFirst(add);
        first = add;
      }
      j = s;  // the scan starts again after the loop's first record
    }
    if (loop->Count <= 2) CutBoundaryList->Delete(loop);
  }
}

// ---------------------------------------------------------------------------
// Cutting the facets

void TpuFacetCutComponentA::CutFacets(uint32_t Mark) {
  CrossedFacets.clear();
  RegionSeeds.clear();
  OtherSeeds.clear();
  FacetState = 0;
  OutputLinkTargetsClear = false;
  const double minDistSqr = MinVertexDist * MinVertexDist;
  for (TSysFacet* f : RecordFacets) {
    if (!FacetIntersections(f)) continue;
    bool cuts = false;
    {
      TFacetSnakeLines lines(f, minDistSqr);
      // Records that cut nothing (touches, loose ends) leave the facet
      // whole, for the region copies to give to its side; walked, it would
      // give no polygon at all and be lost.
      cuts = !lines.SideLines.empty() || !lines.Loops.empty();
      if (cuts) {
        if (CutMethod == cmSplitFacets) {
          WalkPolygons(lines, cmRsideUp);
          // The second walk starts from the marks as the lines were made:
          // after the first every entry would look unvisited to it, and it
          // would walk polygons again from ends it has already passed.
          for (auto& side : lines.SideEntries)
            for (auto& e : side) e->Mark = e->IsStart;
          if (FacetState == 0) WalkPolygons(lines, cmLsideUp);
        } else {
          WalkPolygons(lines, CutMethod);
        }
        TriangulatePolygons(f, CutMethod == cmSplitFacets ? cmLsideUp : CutMethod, !lines.Loops.empty());
      }
    }
    // Split facets are the whole output: a facet the curve only touches
    // goes in as it is.
    if (!cuts && CutMethod == cmSplitFacets) CopyFacet(f, Mark, /*Reversed=*/false);
    if (cuts) {
      f->Flags |= Mark;
      CrossedFacets.push_back(f);
    }
    if (DeallocIModelDataPtr != dpdNone &&
        (FacetState != kStateTriangulationFailed || DeallocIModelDataPtr == dpdAll)) {
      TpuFacetIntersectList* list = FacetIntersections(f);
      list->OwnsObjects = false;
      delete list;
      f->SetTraceData(nullptr);
    }
    CutState = std::max(CutState, FacetState);
    FacetState = 0;
  }
}

void TpuFacetCutComponentA::WalkPolygons(TFacetSnakeLines& Lines, TCutMethod Method) {
  const TWalkRule rule = RuleOf(Method);
  TSysBoundaryList& polygons = OModel->Boundaries;
  TSysFacet* facet = Lines.Facet;
  auto unvisited = [&](const TSnakeLinePtr* e) { return e->Mark == rule.UnvisitedMark; };
  auto visit = [&](TSnakeLinePtr* e) { e->Mark = !rule.UnvisitedMark; };
  for (int32_t side = 0; side < 3; ++side) {
    for (size_t slot = 0; slot < Lines.SideEntries[side].size(); ++slot) {
      TSnakeLinePtr* start = Lines.SideEntries[side][slot].get();
      if (!unvisited(start)) continue;
      TSysEdgeVertexPtrList* polygon = polygons.AddLoop();
      polygon->SetCircular(/*Value=*/true);
      TSysVertex* last = nullptr;
      auto append = [&](TSysVertex* v) {
        if (v == last) return;
        polygon->Add(v);
        last = v;
      };
      TSnakeLinePtr* entry = start;
      for (;;) {
        TSnakeLine* line = entry->Line;
        if (rule.EndToStart)
          for (auto it = line->Vertices.rbegin(); it != line->Vertices.rend(); ++it) append(*it);
        else
          for (TSysVertex* v : line->Vertices) append(v);
        int32_t k = rule.EndToStart ? line->StartSide : line->EndSide;
        int32_t pos = rule.EndToStart ? line->StartSlot : line->EndSlot;
        // Along the border to the next line end; every side holds at least
        // the arrival entry, so this ends after three corners at most.
        TSnakeLinePtr* reached = nullptr;
        for (int32_t corners = 0; corners <= 3 && !reached;) {
          pos += rule.BorderStep;
          const int32_t count = static_cast<int32_t>(Lines.SideEntries[k].size());
          if (pos >= 0 && pos < count) {
            reached = Lines.SideEntries[k][pos].get();
            break;
          }
          ++corners;
          if (rule.BorderStep < 0) {
            append(OutputVertexOf(facet->Vertex[k]));
            k = (k + 2) % 3;
            pos = static_cast<int32_t>(Lines.SideEntries[k].size());
          } else {
            k = (k + 1) % 3;
            append(OutputVertexOf(facet->Vertex[k]));
            pos = -1;
          }
        }
        if (!reached || !unvisited(reached)) {
          FacetState = kStateWalkFailed;
          return;
        }
        visit(reached);
        if (reached->Line == start->Line) break;
        entry = reached;
      }
      visit(start);
      if (polygon->Count > 1 && polygon->First->Prev->Vertex == polygon->First->Vertex)
        polygon->Delete(polygon->First->Prev);
      if (polygon->Count == 3 && Lines.Loops.empty()) {
        TSysVertex* a = polygon->First->Vertex;
        TSysVertex* b = polygon->First->Next->Vertex;
        TSysVertex* c = polygon->First->Next->Next->Vertex;
        TSysFacet* made = OModel->AddFacet(a, c, b);
        made->Flags = facet->Flags;
        InterpolateTextureCoords(made, facet);
        polygons.Delete(polygon);
      }
    }
  }
  AddFacetOutline(Lines, Method);
  AddClosedLoops(Lines, Method);
  for (TSysVertex* corner : facet->Vertex)
    (corner->LinkTarget ? (rule.ToRegionSeeds ? RegionSeeds : OtherSeeds)
                        : (rule.ToRegionSeeds ? OtherSeeds : RegionSeeds))
        .push_back(corner);
}

bool TpuFacetCutComponentA::LoopsRunWithEdges(const TFacetSnakeLines& Lines) const {
  const TSnakeLine* bestLine = nullptr;
  size_t bestAt = 0;
  int32_t bestEdge = 0;
  float best = 1e12f;
  for (const auto& line : Lines.Loops)
    for (size_t i = 0; i < line->Vertices.size(); ++i) {
      int32_t edge = 0;
      const float d = NearestFacetEdgeDistance(line->Vertices[i], Lines.Facet, edge);
      if (d < best) {
        best = d;
        bestLine = line.get();
        bestAt = i;
        bestEdge = edge;
      }
    }
  if (!bestLine) return false;
  const auto& v = bestLine->Vertices;
  const size_t n = v.size();
  const TVector3f at = v[bestAt]->Position();
  const TVector3f prev = v[(bestAt + n - 1) % n]->Position();
  const TVector3f next = v[(bestAt + 1) % n]->Position();
  const TVector3f along =
      VectorSub3f(VectorNormalize3f(VectorSub3f(next, at)), VectorNormalize3f(VectorSub3f(prev, at)));
  const TVector3f edge =
      VectorSub3f(Lines.Facet->Vertex[(bestEdge + 1) % 3]->Position(), Lines.Facet->Vertex[bestEdge]->Position());
  return VectorDot3f(along, edge) > 0;
}

void TpuFacetCutComponentA::AddFacetOutline(TFacetSnakeLines& Lines, TCutMethod Method) {
  if (Lines.Loops.empty() || OModel->Boundaries.Count != 0) return;
  const TWalkRule rule = RuleOf(Method);
  if (LoopsRunWithEdges(Lines) != rule.OutlineWhen) return;
  TSysEdgeVertexPtrList* outline = OModel->Boundaries.AddLoop();
  outline->SetCircular(/*Value=*/true);
  for (int32_t k : rule.Outline) outline->Add(OutputVertexOf(Lines.Facet->Vertex[k]));
}

void TpuFacetCutComponentA::AddClosedLoops(TFacetSnakeLines& Lines, TCutMethod Method) {
  const TWalkRule rule = RuleOf(Method);
  for (auto it = Lines.Loops.rbegin(); it != Lines.Loops.rend(); ++it) {
    TSysEdgeVertexPtrList* polygon = OModel->Boundaries.AddLoop();
    polygon->SetCircular(/*Value=*/true);
    const auto& v = (*it)->Vertices;
    if (rule.LoopsEndToStart)
      for (auto p = v.rbegin(); p != v.rend(); ++p) polygon->Add(*p);
    else
      for (TSysVertex* p : v) polygon->Add(p);
  }
}

void TpuFacetCutComponentA::CleanPolygons() {
  TSysBoundaryList& polygons = OModel->Boundaries;
  for (TSysEdgeVertexPtrList* p = polygons.First; p;) {
    TSysEdgeVertexPtrList* next = p->NextLoop;
    for (bool removed = true; removed && p->Count > 2;) {
      removed = false;
      for (TSysVertexPtr* node : p->Nodes())
        if (node->Next != node && node->Next->Vertex == node->Vertex) {
          p->Delete(node);
          removed = true;
          break;
        }
    }
    if (p->Count <= 2) polygons.Delete(p);
    p = next;
  }
}

void TpuFacetCutComponentA::TriangulatePolygons(TSysFacet* Facet, TCutMethod Method, bool Holes) {
  CleanPolygons();
  if (FacetState != 0 || OModel->Boundaries.Count == 0) {
    OModel->Boundaries.Clear();
    return;
  }
  const std::unique_ptr<TPlanarHoleCloser> madeCloser = MakePlanarHoleCloser();
  TPlanarHoleCloser& closer = *madeCloser;
  closer.OModel = OModel;
  closer.PlanePoint = Facet->Vertex[0]->Position();
  closer.PlaneNormal = Reversed(Method) ? VectorScale3f(Facet->Normal, -1) : Facet->Normal;
  closer.MaxEgdeLength = 10;
  closer.CreateBoundaryList = false;
  closer.SplitLongEdges = false;
  closer.CreateNewVertices = true;
  closer.VertexMark = static_cast<int32_t>(CommonCornerFlags(Facet));
  // The output's vertex pointers are cleared once, before the first fill:
  // nothing of the cut sets them, and the closer, which runs for each
  // crossed facet, would otherwise walk the whole output every time.
  if (!OutputLinkTargetsClear) ClearVertexTempPointers(OModel);
  OutputLinkTargetsClear = true;
  closer.LinkTargetsClear = true;
  closer.FacetMark = static_cast<int32_t>(Facet->Flags);
  TextureSource = Facet->GetTexCoords() ? Facet : nullptr;
  // The polygons as they are, for the ears below should the closer fail.
  std::vector<std::vector<TSysVertex*>> polygons;
  for (TSysEdgeVertexPtrList* loop : OModel->Boundaries) {
    polygons.emplace_back();
    for (TSysVertex* v : *loop) polygons.back().push_back(v);
  }
  std::vector<TSysFacet*> made;
  closer.OnFacetAppended = [&](TSysFacet* f) {
    made.push_back(f);
    InterpolateTextureCoords(f, TextureSource);
  };
  const auto displayFlags = OModel->DisplayFlags;
  if (closer.Execute() != 0) {
    // What the closer made goes again (and the boundary display it turned
    // on); polygons without holes are then cut into ears, as the closer's
    // facets run (against the polygon).
    OModel->DisplayFlags = displayFlags;
    std::unordered_set<const TSysVertex*> kept;
    for (const auto& p : polygons) kept.insert(p.begin(), p.end());
    std::unordered_set<TSysVertex*> inner;
    for (TSysFacet* f : made) {
      for (TSysVertex* v : f->Vertex)
        if (!kept.count(v)) inner.insert(v);
      OModel->DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
    }
    for (TSysVertex* v : inner) OModel->Vertices.Delete(v);
    // A polygon through one vertex twice folds onto itself; its ears would
    // lie on top of each other.
    bool folded = false;
    for (const auto& p : polygons)
      folded = folded || std::unordered_set<const TSysVertex*>(p.begin(), p.end()).size() != p.size();
    if (Holes || folded) {
      FacetState = kStateTriangulationFailed;
    } else {
      for (const auto& p : polygons)
        ClipEars(p, closer.PlaneNormal, [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
          TSysFacet* f = OModel->AddFacet(a, c, b);
          f->Normal = closer.PlaneNormal;
          for (TVector3f& cn : f->CornerNormals) cn = closer.PlaneNormal;
          f->Flags |= Facet->Flags;
          InterpolateTextureCoords(f, TextureSource);
        });
    }
  }
  TextureSource = nullptr;
  // A failed fill may leave its polygons behind; the next facet starts anew.
  OModel->Boundaries.Clear();
}

void TpuFacetCutComponentA::InterpolateTextureCoords(TSysFacet* NewFacet, const TSysFacet* Source) const {
  if (!Source || !Source->GetTexCoords()) return;
  auto* t = new TSysTexture();
  t->TextureIndex = Source->GetTexCoords()->TextureIndex;
  for (int32_t k = 0; k < 3; ++k) TextureCoordAtPoint(Source, NewFacet->Vertex[k]->Position(), t->UV[k]);
  TSysTexture::FreeChain(NewFacet->GetTexCoords());
  NewFacet->SetTexCoords(t);
}

// ---------------------------------------------------------------------------
// Region passes

void TpuFacetCutComponentA::CopyFacet(TSysFacet* Facet, uint32_t Mark, bool Reversed) {
  Facet->Flags |= Mark;
  TSysVertex* copies[3];
  for (int32_t k = 0; k < 3; ++k) {
    TSysVertex* v = Facet->Vertex[k];
    if (!v->LinkTarget) v->LinkTarget = OModel->AddVertex(v->Position());
    copies[k] = static_cast<TSysVertex*>(v->LinkTarget);
    copies[k]->Flags = v->Flags;
  }
  TSysFacet* made =
      Reversed ? OModel->AddFacet(copies[1], copies[0], copies[2]) : OModel->AddFacet(copies[0], copies[1], copies[2]);
  if (const TSysTexture* t = Facet->GetTexCoords()) {
    auto* copy = new TSysTexture();
    for (int32_t k = 0; k < 3; ++k) copy->UV[k] = t->UV[k];
    if (Reversed) std::swap(copy->UV[0], copy->UV[1]);
    made->SetTexCoords(copy);
  }
  made->Flags = Facet->Flags;
}

void TpuFacetCutComponentA::CopyRegion(uint32_t Mark, bool Reversed) {
  // The region is found first and copied after, in model order: a copy in
  // the order a walk reaches the facets reads the input all over memory.
  // The walk marks the region's facets (Mark, as the cut facets have it)
  // and its vertices, breadth first: the vertices wait in the order they
  // were reached, so that the facet links and facets of those a few places
  // ahead can be fetched while the current one is scanned.
  TScopedMarks<TSysVertex> reached(wfMark80);
  std::vector<TSysVertex*>& queue = reached.Items;
  queue.reserve(static_cast<size_t>(std::max(IModel->Vertices.Count, 0)));
  auto vertexAt = [&](size_t i) { return i < queue.size() ? queue[i] : nullptr; };
  for (TSysVertex* seed : RegionSeeds) reached.MarkOnce(seed);
  for (size_t head = 0; head < queue.size(); ++head) {
    if (const TSysVertex* ahead = vertexAt(head + 6)) PrefetchFacetLinks(ahead);
    if (const TSysVertex* ahead = vertexAt(head + 2))
      for (TSysFacet* f : FacetsOf(ahead)) __builtin_prefetch(f);
    for (TSysFacet* f : FacetsOf(queue[head])) {
      if (f->Flags & Mark) continue;
      f->Flags |= Mark;
      for (TSysVertex* c : f->Vertex) reached.MarkOnce(c);
    }
  }
  // The cut facets are marked too and come in model order as well.
  size_t nextCut = 0;
  for (TSysFacet* f : IModel->Facets) {
    if (nextCut < CrossedFacets.size() && CrossedFacets[nextCut] == f) {
      ++nextCut;
      f->Flags &= ~Mark;
      continue;
    }
    if (!(f->Flags & Mark)) continue;
    // The vertex marks go before the copies take the vertices' flags over.
    for (TSysVertex* c : f->Vertex) c->Flags &= ~wfMark80;
    CopyFacet(f, Mark, Reversed);
    f->Flags &= ~Mark;
  }
  // Every vertex reached is a seed or a corner of a facet copied above.
  for (TSysVertex* seed : RegionSeeds) seed->Flags &= ~wfMark80;
  reached.Items.clear();
}

void TpuFacetCutComponentA::CopyComplement(uint32_t Mark, bool Reversed) {
  std::vector<TSysVertex*> stack;
  stack.reserve(4096);
  for (TSysVertex* seed : RegionSeeds) {
    stack.push_back(seed);
    while (!stack.empty()) {
      TSysVertex* v = stack.back();
      stack.pop_back();
      for (TSysFacet* f : FacetsOf(v)) {
        if (f->Flags & Mark) continue;
        f->Flags |= Mark;
        for (TSysVertex* c : f->Vertex) stack.push_back(c);
      }
    }
  }
  CopyFacetsIntoModel(OModel, IModel, static_cast<uint8_t>(Mark), Reversed);
}

void TpuFacetCutComponentA::AnalyseAndRepair() {
  int32_t found = 0, removed = 0;
  RemoveFacetsWithRepeatedVertex(OModel, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  RemoveNonManifoldEdgeFacets(OModel, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  FixFacetOrientation(OModel, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  RemoveNonManifoldVertexFans(OModel, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  CollapseShortEdges(OModel, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, 0.0015f, found, removed,
                     /*SelectedOnly=*/false, 180);
  RemoveSliverFacets(OModel, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, 0.001f, found, removed,
                     /*SelectedOnly=*/false, 180);
  MeshCheckService().CheckInvalidBoundaryEdges(OModel, /*Remove=*/true, /*Colour=*/false);
  if (!CreateCutBoundaries) return;
  if (OModel->Vertices.Count == 0) {
    CutBoundaryList->Clear();
    return;
  }
  std::unordered_set<const TSysVertex*> present;
  for (TSysVertex* v : OModel->Vertices) present.insert(v);
  for (TSysEdgeVertexPtrList* loop : *CutBoundaryList) {
    std::vector<TSysVertexPtr*> gone;
    for (TSysVertexPtr* node : loop->Nodes())
      if (!present.count(node->Vertex)) gone.push_back(node);
    for (TSysVertexPtr* node : gone) loop->Delete(node);
  }
}
