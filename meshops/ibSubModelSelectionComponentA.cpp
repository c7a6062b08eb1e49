#include "meshops/ibSubModelSelectionComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/search/SysSearchCubes.h"

WB_REGISTER_CLASS(TibSubModelSelectionComponentA);

namespace {

using TPieces = std::vector<std::unique_ptr<TSysModel>>;

void ClearSelectionBits(TSysModel& Model) {
  Model.Facets.AndFlags(0xFE);
  Model.Vertices.AndFlags(0xFE);
}

// Pieces in the order of their first facets.
TPieces SplitIntoPieces(TSysModel& Input) {
  TPieces pieces;
  TSysModel work;
  work.Assign(Input);
  work.BuildVertexFacetLinks(/*UsePool=*/true);
  while (work.Facets.Count > 0) {
    MarkConnectedPiece(work, work.Facets.First->Vertex[0]);
    auto piece = std::make_unique<TSysModel>();
    piece->AssignSelected(work, 0, /*ClearVertexMarks=*/true);
    for (TSysFacet* f : work.Facets)
      if (f->Flags & vfSelected) work.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// The area of each piece of Work, pieces numbered from 0 in the order of
// their first facets; each facet's Index is set to its piece. One pass over
// the mesh, however many pieces there are (scans often carry thousands of
// specks).
std::vector<double> LabelPieces(TSysModel& Work) {
  std::vector<double> areas;
  if (!Work.LinksBuilt) Work.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : Work.Facets) f->Index = -1;
  std::vector<TSysFacet*> stack;
  for (TSysFacet* start : Work.Facets) {
    if (start->Index >= 0) continue;
    const int32_t label = static_cast<int32_t>(areas.size());
    double area = 0;
    start->Index = label;
    stack.push_back(start);
    while (!stack.empty()) {
      TSysFacet* f = stack.back();
      stack.pop_back();
      area += FacetArea(f);
      for (TSysVertex* c : f->Vertex)
        for (TSysFacet* g : FacetsOf(c))
          if (g->Index < 0) {
            g->Index = label;
            stack.push_back(g);
          }
    }
    areas.push_back(area);
  }
  return areas;
}

// Makes Output a copy of the facets of Work whose piece Keep accepts (and
// of their corners); Output is emptied when none is.
template <class Keep>
void KeepPieces(TSysModel& Output, TSysModel& Work, Keep keep) {
  bool any = false;
  for (TSysFacet* f : Work.Facets) {
    const bool k = keep(f->Index);
    f->Flags = k ? (f->Flags | vfSelected) : (f->Flags & ~vfSelected);
    any = any || k;
  }
  if (!any) {
    Output.Clear();
    return;
  }
  Output.AssignSelected(Work, 0, /*ClearVertexMarks=*/true);
  ClearSelectionBits(Output);
}

float ClosestDistance(TSysModel& Piece, const TVector3f& P) {
  TSysFacet* facet = nullptr;
  TVector3f point{};
  return std::fabs(Piece.Facets.GetSearchCube()->FindClosest(P, facet, point, 1e20f));
}

// Sum of the distances of the curve's control points, or the reference
// point's distance.
float PieceDistance(TSysModel& Piece, const TSysSpline* Curve, const TVector3f& Reference) {
  float b[6] = {};
  Piece.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  float extent = 0;
  for (float v : b) extent = std::max(extent, std::fabs(v));
  Piece.Facets.CreateSearchCube(nullptr, extent / 10);
  if (Curve == nullptr) return ClosestDistance(Piece, Reference);
  float sum = 0;
  for (const TSysVertex* v : Curve->Points()) sum += ClosestDistance(Piece, v->Position());
  return sum;
}

void KeepPiece(TSysModel& Output, TSysModel* Piece) {
  if (Piece == nullptr) return;
  Output.Assign(*Piece);
  ClearSelectionBits(Output);
}

// Whether the second model lies between the reference point and the piece.
bool PieceHidden(TSysModel& Piece, TSysModel* Second, const TVector3f& Reference) {
  TSysFacet* facet = nullptr;
  TVector3f s{};
  Piece.Facets.GetSearchCube()->FindClosest(Reference, facet, s, 1e20f);
  if (Second == nullptr || Second->Facets.Count == 0 || facet == nullptr) return false;
  const TVector3f dir = VectorNormalize3f(VectorSub3f(s, Reference));
  TSysFacet* hit = nullptr;
  TVector3f x{};
  Second->Facets.GetSearchCube()->IntersectSegment(Reference, dir, hit, x);
  return hit != nullptr && VectorDistance3f(x, Reference) <= VectorDistance3f(s, Reference);
}

}  // namespace

int32_t TibSubModelSelectionComponentA::Execute() {
  InputCopyMade = false;
  if (OModel == nullptr) return -1;
  TSysModel& out = *OModel;
  std::unique_ptr<TSysModel> ownCopy;
  TSysModel* input = IModel;
  // Working in place needs a copy to take the pieces from, since the output
  // is cleared before a piece is put in.
  if (input == nullptr || input == OModel) {
    ownCopy = std::make_unique<TSysModel>();
    ownCopy->Assign(out);
    input = ownCopy.get();
    InputCopyMade = true;
  }
  // The area rules need no piece models: one labelling pass and one copy.
  if (Mode == 0 || Mode == 3) {
    TSysModel work;
    work.Assign(*input);
    const std::vector<double> areas = LabelPieces(work);
    if (Mode == 0) {
      int32_t best = -1;
      double bestArea = 0;
      for (size_t i = 0; i < areas.size(); ++i)
        if (static_cast<float>(areas[i]) > bestArea) {
          bestArea = static_cast<float>(areas[i]);
          best = static_cast<int32_t>(i);
        }
      if (best >= 0) KeepPieces(out, work, [&](int32_t piece) { return piece == best; });
    } else {
      KeepPieces(out, work, [&](int32_t piece) { return static_cast<float>(areas[piece]) > AreaThreshold; });
    }
    out.SysObjects->Assign(*input->SysObjects);
    return 0;
  }
  TPieces pieces = SplitIntoPieces(*input);

  switch (Mode) {
    case 1: {
      TSysModel* best = nullptr;
      float bestDistance = 3.4e38f;
      for (auto& p : pieces)
        if (const float d = PieceDistance(*p, ReferenceCurve, ReferencePoint); d < bestDistance) {
          bestDistance = d;
          best = p.get();
        }
      KeepPiece(out, best);
      break;
    }
    case 2:
      out.Clear();
      for (auto& p : pieces)
        if (!PieceHidden(*p, SecondModel, ReferencePoint)) out.AppendModel(*p, /*SelectedOnly=*/false);
      ClearSelectionBits(out);
      break;
    default:
      break;
  }
  out.SysObjects->Assign(*input->SysObjects);
  return 0;
}

void MarkConnectedPiece(TSysModel& Model, TSysVertex* StartVertex) {
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/true);
  ClearSelectionBits(Model);
  if (StartVertex == nullptr) return;
  std::vector<TSysVertex*> stack{StartVertex};
  StartVertex->Flags |= vfSelected;
  while (!stack.empty()) {
    TSysVertex* v = stack.back();
    stack.pop_back();
    for (TSysFacet* f : FacetsOf(v)) {
      if (f->Flags & vfSelected) continue;
      f->Flags |= vfSelected;
      for (TSysVertex* c : f->Vertex)
        if (!(c->Flags & vfSelected)) {
          c->Flags |= vfSelected;
          stack.push_back(c);
        }
    }
  }
}

bool CapBoundaryLoops(TSysModel* Model) {
  if (Model == nullptr) return true;
  if (!Model->LinksBuilt) Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->FindBoundaries();
  // The loops are copied first: adding the fans must not disturb the list
  // being walked.
  std::vector<std::vector<TSysVertex*>> loops;
  for (TSysEdgeVertexPtrList* l : Model->Boundaries) {
    if (l->Count < 3) continue;
    std::vector<TSysVertex*> ring;
    for (TSysVertex* v : *l) ring.push_back(v);
    // Walked from the tail: its vertex, then once round from the first.
    std::rotate(ring.begin(), ring.end() - 1, ring.end());
    loops.push_back(std::move(ring));
  }
  for (const auto& ring : loops) {
    TSysVertex* v1 = ring[0];
    TSysVertex* v2 = ring[1];
    TSysFacet* along = nullptr;
    for (TSysFacet* f : FacetsOf(v1))
      if (f->HasVertex(v2)) {
        along = f;
        break;
      }
    if (along == nullptr) return false;
    const int32_t i1 = along->IndexOfVertex(v1);
    const bool forward = along->Vertex[(i1 + 1) % 3] == v2;
    TVector3f centre{};
    for (TSysVertex* v : ring) centre = VectorAdd3f(centre, v->Position());
    TSysVertex* m = Model->AddVertex(VectorScale3f(centre, 1.0f / static_cast<float>(ring.size())));
    for (size_t i = 0; i < ring.size(); ++i) {
      TSysVertex* a = ring[i];
      TSysVertex* b = ring[(i + 1) % ring.size()];
      if (forward)
        Model->AddFacet(a, m, b);
      else
        Model->AddFacet(a, b, m);
    }
  }
  return true;
}
