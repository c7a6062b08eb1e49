// The circle and square operations: what lies inside a figure drawn on the
// screen, evaluated in an orthographic frame of its own built from the
// figure's points and the viewing direction, so that a replay needs no view.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qePrincipalAxesUnitFrames.h"
#include "model/search/puCubeSearch2DUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/PointerList.h"

namespace {

int32_t SignOf(double Value) { return Value >= 0 ? 1 : -1; }

// An axis-aligned box in the figure's frame, edges included.
struct TFigureBox {
  float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool Meets(const TFigureBox& B) const { return X0 <= B.X1 && B.X0 <= X1 && Y0 <= B.Y1 && B.Y0 <= Y1; }
  void Add(const TFigureBox& B) {
    X0 = std::min(X0, B.X0);
    Y0 = std::min(Y0, B.Y0);
    X1 = std::max(X1, B.X1);
    Y1 = std::max(Y1, B.Y1);
  }
};

// The figure being evaluated, in its own frame.
struct TFigure {
  bool IsCircle = true;
  float Radius = 0;
  float HX = 0, HY = 0;

  TFigureBox Box() const {
    const float hx = IsCircle ? Radius : HX, hy = IsCircle ? Radius : HY;
    return {-hx, -hy, hx, hy};
  }

  bool Contains(float X, float Y) const {
    if (IsCircle) return double(X) * X + double(Y) * Y < double(Radius) * Radius;
    return std::fabs(X) < HX && std::fabs(Y) < HY;
  }
};

bool IsVolume(TssaSelectionEffect Effect) { return Effect == ssase_Volume || Effect == ssase_FrontFaceVolume; }

TVector2f XY(const TssaProjectedCoordinate* C) { return {C->X, C->Y}; }

TssaProjectedCoordinate* Projected(const TSysVertex* V) { return static_cast<TssaProjectedCoordinate*>(V->LinkTarget); }

TssaCandidateFacet* Candidate(const TSysFacet* F) { return static_cast<TssaCandidateFacet*>(F->GetTraceData()); }

// The box of a facet's projected corners.
TFigureBox BoxOf(const TSysFacet& F) {
  const TssaProjectedCoordinate* a = Projected(F.Vertex[0]);
  const TssaProjectedCoordinate* b = Projected(F.Vertex[1]);
  const TssaProjectedCoordinate* c = Projected(F.Vertex[2]);
  return {std::min({a->X, b->X, c->X}), std::min({a->Y, b->Y, c->Y}), std::max({a->X, b->X, c->X}),
          std::max({a->Y, b->Y, c->Y})};
}

void BuildCandidate(const TSysFacet& F, const TVector3f& Direction, TssaCandidateFacet& C) {
  C.Normal = F.Normal;
  if (VectorDot3f(C.Normal, Direction) > 0) C.Normal = VectorNegate3f(C.Normal);
  C.PlaneD = -VectorDot3f(C.Normal, F.Vertex[0]->Position());
  TVector2f p[3];
  for (int i = 0; i < 3; ++i) p[i] = XY(Projected(F.Vertex[i]));
  for (int i = 0; i < 3; ++i) {
    const TVector2f& a = p[i];
    const TVector2f& b = p[(i + 1) % 3];
    C.Edges[i] = {b.X - a.X, b.Y - a.Y};
    C.EdgeNormals[i] = {-C.Edges[i].Y, C.Edges[i].X};
    C.EdgeConsts[i] = -(C.EdgeNormals[i].X * a.X + C.EdgeNormals[i].Y * a.Y);
    const TVector2f& o = p[(i + 2) % 3];
    C.InsideSigns[i] = SignOf(double(C.EdgeNormals[i].X) * o.X + double(C.EdgeNormals[i].Y) * o.Y + C.EdgeConsts[i]);
  }
}

// A facet without a corner inside the circle: the centre inside its
// triangle, or an edge passing closer than the radius with the foot of the
// perpendicular strictly inside the edge.
bool CircleTouchesFacet(const TSysFacet& F, const TssaCandidateFacet& C, float Radius) {
  if (CandidateFacetContainsPoint(C, 0, 0)) return true;
  const double r2 = double(Radius) * Radius;
  for (int i = 0; i < 3; ++i) {
    const TssaProjectedCoordinate* p = Projected(F.Vertex[i]);
    const TVector2f& e = C.Edges[i];
    const double foot = -(double(p->X) * e.X + double(p->Y) * e.Y);
    const double len2 = double(e.X) * e.X + double(e.Y) * e.Y;
    const TVector2f& n = C.EdgeNormals[i];
    const double c = C.EdgeConsts[i];
    if (foot > 0 && foot < len2 && r2 * (double(n.X) * n.X + double(n.Y) * n.Y) > c * c) return true;
  }
  return false;
}

// A facet without a corner inside the box: an edge crossing a side of the
// box within the box, or the box wholly inside the triangle.
bool BoxTouchesFacet(const TSysFacet& F, const TssaCandidateFacet& C, float HX, float HY) {
  for (int i = 0; i < 3; ++i) {
    const TssaProjectedCoordinate* p = Projected(F.Vertex[i]);
    const TVector2f& e = C.Edges[i];
    if (std::fabs(e.Y) > 1e-6f)
      for (float side : {HY, -HY}) {
        const double t = (double(side) - p->Y) / e.Y;
        if (t >= 0 && t <= 1 && std::fabs(p->X + t * e.X) <= HX) return true;
      }
    if (std::fabs(e.X) > 1e-6f)
      for (float side : {HX, -HX}) {
        const double t = (double(side) - p->X) / e.X;
        if (t >= 0 && t <= 1 && std::fabs(p->Y + t * e.Y) <= HY) return true;
      }
  }
  return CandidateFacetContainsPoint(C, -HX, -HY) && CandidateFacetContainsPoint(C, HX, -HY) &&
         CandidateFacetContainsPoint(C, HX, HY) && CandidateFacetContainsPoint(C, -HX, HY);
}

// A cell size that keeps the grid to about a million cells whatever the
// stored grid size says; the grid only keeps the tests local, so the cells'
// size does not change what is found.
float GridCellSize(float GridSize, float Extent) {
  constexpr float kMaxCellsPerSide = 1024;
  float cell = GridSize;
  if (!(cell > 0) || !(cell * kMaxCellsPerSide >= Extent)) cell = Extent > 0 ? Extent / kMaxCellsPerSide : 1;
  return cell;
}

// Hides corners covered by nearer facets and drops the facets that face away
// or whose corners are all hidden.
void ApplyVisibility(TSysModel& Model, TpuSearchCube2D& Grid) {
  Model.Vertices.AndFlags(~wfMark40);
  TList listed;
  for (TSysFacet* f : Model.Facets) {
    if (!(f->Flags & wfMark80)) continue;
    const TssaProjectedCoordinate* p0 = Projected(f->Vertex[0]);
    const TssaProjectedCoordinate* p1 = Projected(f->Vertex[1]);
    const TssaProjectedCoordinate* p2 = Projected(f->Vertex[2]);
    const double facing =
        (double(p1->X) - p0->X) * (double(p2->Y) - p0->Y) - (double(p1->Y) - p0->Y) * (double(p2->X) - p0->X);
    if (facing > 0) {
      f->Flags &= ~wfMark80;
      continue;
    }
    int hidden = 0;
    for (TSysVertex* v : f->Vertex) {
      TssaProjectedCoordinate* pv = Projected(v);
      if (!(v->Flags & wfMark40)) {
        listed.Clear();
        Grid.CollectAtPoint(XY(pv), listed, /*KeepDuplicates=*/false);
        bool covered = false;
        const TVector3f position = v->Position();
        for (void* item : listed) {
          const auto* g = static_cast<const TSysFacet*>(item);
          if (g->HasVertex(v)) continue;
          const TssaCandidateFacet& c = *Candidate(g);
          if (CandidateFacetContainsPoint(c, pv->X, pv->Y) && !CandidateFacetIsInFront(c, position)) {
            covered = true;
            break;
          }
        }
        v->Flags |= wfMark40;
        pv->Visible = !covered;
      }
      if (!pv->Visible) {
        v->Flags &= ~wfMark80;
        ++hidden;
      }
    }
    if (hidden == 3) f->Flags &= ~wfMark80;
  }
}

void ApplyDepthBand(TSysModel& Model, float Depth) {
  auto inBand = [Depth](const TSysVertex* v) {
    const float z = Projected(v)->Z;
    return z >= 0 && z <= Depth;
  };
  for (TSysFacet* f : Model.Facets) {
    int within = 0;
    for (TSysVertex* v : f->Vertex) {
      if (inBand(v))
        ++within;
      else
        v->Flags &= ~wfMark80;
    }
    if (within == 0) f->Flags &= ~wfMark80;
  }
}

}  // namespace

bool CandidateFacetContainsPoint(const TssaCandidateFacet& Facet, float X, float Y) {
  for (int i = 0; i < 3; ++i) {
    const double value = double(Facet.EdgeNormals[i].X) * X + double(Facet.EdgeNormals[i].Y) * Y + Facet.EdgeConsts[i];
    if (SignOf(value) != Facet.InsideSigns[i]) return false;
  }
  return true;
}

bool CandidateFacetIsInFront(const TssaCandidateFacet& Facet, const TVector3f& P) {
  return VectorDot3f(Facet.Normal, P) + Facet.PlaneD > 0;
}

namespace {

// Evaluates a circle or square: projects the model into the frame, fits the
// figure when asked, marks what overlaps the figure and applies the marks.
// MoveFigure moves the figure's points along the direction by the distance
// given. Answers whether anything changed.
template <class Move>
bool EvaluateFigure(TvoSelectionComponentA& Component, TssaSelectionPtr& Operation, const TFigure& Figure,
                    const TVector3f& AxisX, const TVector3f& AxisY, const TVector3f& Direction, const TVector3f& Origin,
                    TssaFigureSelection& Fit, Move&& MoveFigure) {
  TSysModel& model = *Component.OModel;
  TMatrix4x4f toFrame, toModel;
  FrameMatricesFromNormalizedAxes(AxisX, AxisY, Direction, Origin, toModel, toFrame);

  // The projected coordinates hang in the vertices' scratch pointers and the
  // candidates in the facets' for the length of the evaluation.
  std::vector<TssaProjectedCoordinate> coords(static_cast<size_t>(model.Vertices.Count));
  std::vector<TssaCandidateFacet> candidates;
  struct TScratch {
    TSysModel& M;
    ~TScratch() {
      for (TSysVertex* v : M.Vertices) v->LinkTarget = nullptr;
      for (TSysFacet* f : M.Facets) f->SetTraceData(nullptr);
    }
  } scratch{model};

  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  size_t i = 0;
  for (TSysVertex* v : model.Vertices) {
    TssaProjectedCoordinate& c = coords[i];
    const TVector3f q = PointTransform4x4f(v->Position(), toFrame);
    c.X = q.X;
    c.Y = q.Y;
    c.Z = q.Z;
    v->LinkTarget = &c;
    if (i == 0) {
      minX = maxX = q.X;
      minY = maxY = q.Y;
      minZ = maxZ = q.Z;
    } else {
      minX = std::min(minX, q.X);
      maxX = std::max(maxX, q.X);
      minY = std::min(minY, q.Y);
      maxY = std::max(maxY, q.Y);
      minZ = std::min(minZ, q.Z);
      maxZ = std::max(maxZ, q.Z);
    }
    ++i;
  }

  if (Fit.DepthExtent == -1) {
    MoveFigure(minZ);
    Fit.DepthExtent = maxZ - minZ;
    Fit.MinX = minX;
    Fit.MaxX = maxX;
    Fit.MinY = minY;
    Fit.MaxY = maxY;
    if (IsVolume(Operation.SelEffect)) {
      Fit.Depth = std::min(Fit.DepthExtent, Fit.Depth);
      for (TssaProjectedCoordinate& c : coords) c.Z -= minZ;
    } else {
      Fit.Depth = Fit.DepthExtent;
    }
  }

  bool found = false;
  if (model.Facets.Count > 0) {
    const float extent = std::max(Fit.MaxX - Fit.MinX, Fit.MaxY - Fit.MinY);
    const float cell = GridCellSize(Component.GridSize, extent);
    // A margin of a cell keeps a grid for models that project onto a line.
    TpuSearchCube2D grid(Fit.MinX - cell, Fit.MinY - cell, Fit.MaxX + cell, Fit.MaxY + cell, cell);
    // Only facets that can overlap the figure, or cover a corner of one that
    // does, take part: those whose projected box meets the box around the
    // figure and every facet overlapping it. A small figure on a large model
    // then builds a small grid; what is found stays the same.
    const TFigureBox figureBox = Figure.Box();
    TFigureBox reach = figureBox;
    for (const TSysFacet* f : model.Facets) {
      const TFigureBox b = BoxOf(*f);
      if (b.Meets(figureBox)) reach.Add(b);
    }
    std::vector<TSysFacet*> taking;
    for (TSysFacet* f : model.Facets)
      if (BoxOf(*f).Meets(reach)) taking.push_back(f);
    candidates.resize(taking.size());
    for (size_t k = 0; k < taking.size(); ++k) {
      TSysFacet* f = taking[k];
      TssaCandidateFacet& c = candidates[k];
      f->SetTraceData(&c);
      BuildCandidate(*f, Direction, c);
      // The grid's collections drop repeated items, so the cells need not
      // search their chains for the facet on every insertion.
      grid.AddTriangle(XY(Projected(f->Vertex[0])), XY(Projected(f->Vertex[1])), XY(Projected(f->Vertex[2])), f,
                       /*AllowDuplicates=*/true);
    }
    TList listed;
    if (Figure.IsCircle)
      grid.CollectInCircle({0, 0}, listed, Figure.Radius, /*KeepDuplicates=*/false);
    else
      grid.CollectInRect({-Figure.HX, -Figure.HY}, {Figure.HX, Figure.HY}, listed, /*KeepDuplicates=*/false);
    model.Vertices.AndFlags(~wfMark80);
    model.Facets.AndFlags(~(wfMark40 | wfMark80));
    for (void* item : listed) {
      auto* f = static_cast<TSysFacet*>(item);
      if (f->Flags & wfMark40) continue;
      bool inside = false;
      for (TSysVertex* v : f->Vertex) {
        const TssaProjectedCoordinate* p = Projected(v);
        if (Figure.Contains(p->X, p->Y)) {
          v->Flags |= wfMark80;
          inside = true;
        }
      }
      if (!inside) {
        const TssaCandidateFacet& c = *Candidate(f);
        inside =
            Figure.IsCircle ? CircleTouchesFacet(*f, c, Figure.Radius) : BoxTouchesFacet(*f, c, Figure.HX, Figure.HY);
      }
      if (inside) f->Flags |= wfMark80;
      f->Flags |= wfMark40;
    }
    switch (Operation.SelEffect) {
      case ssase_ThroughAll:
        break;
      case ssase_FrontFace:
        ApplyVisibility(model, grid);
        break;
      case ssase_Volume:
      case ssase_FrontFaceVolume:
        ApplyDepthBand(model, Fit.Depth);
        break;
    }
    found = Component.ApplyMarks();
  }

  if (model.Vertices.Count > 0 && (model.Facets.Count == 0 || Component.SelectBothVerticesAndFacets)) {
    const bool volume = IsVolume(Operation.SelEffect);
    for (TSysVertex* v : model.Vertices) {
      const TssaProjectedCoordinate* p = Projected(v);
      if (!Figure.Contains(p->X, p->Y)) continue;
      if (volume && !(p->Z > 0 && p->Z < Fit.Depth)) continue;
      if (Operation.SelUnselect)
        v->Flags &= ~vfSelected;
      else
        v->Flags |= vfSelected;
      found = true;
    }
  }
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// Adding and evaluating

namespace {

std::unique_ptr<TssaCircleSelection> NewCircle(const TVector3f& Centre, const TVector3f& Dir, float Radius, float Depth,
                                               const TssaViewState& View) {
  auto data = std::make_unique<TssaCircleSelection>();
  data->Centre = Centre;
  data->Direction = Dir;
  data->Radius = Radius;
  data->Depth = Depth;
  data->View = View;
  data->DepthExtent = -1;
  return data;
}

std::unique_ptr<TssaSquareSelection> NewSquare(const TVector3f& Corner1, const TVector3f& Corner2,
                                               const TVector3f& Corner3, const TVector3f& Dir, float Depth,
                                               const TssaViewState& View) {
  auto data = std::make_unique<TssaSquareSelection>();
  data->Corner1 = Corner1;
  data->Corner2 = Corner2;
  data->Corner3 = Corner3;
  data->Direction = Dir;
  data->Depth = Depth;
  data->View = View;
  data->DepthExtent = -1;
  return data;
}

}  // namespace

TssaSelectionPtr* TvoSelectionComponentA::MarkCircle(bool Unselect, const TVector3f& Centre, const TVector3f& Dir,
                                                     float Radius, float Depth, const TssaViewState& View,
                                                     TssaSelectionEffect Effect, TssaElementFilter Filter) {
  return Append(ssast_Circle, Filter, Effect, Unselect, /*MarkSelection=*/true,
                NewCircle(Centre, Dir, Radius, Depth, View), /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::StoreCircle(const TVector3f& Centre, const TVector3f& Dir, float Radius,
                                                      float Depth, const TssaViewState& View) {
  return Append(ssast_Circle, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                NewCircle(Centre, Dir, Radius, Depth, View),
                /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::MarkSquare(bool Unselect, const TVector3f& Corner1, const TVector3f& Corner2,
                                                     const TVector3f& Corner3, const TVector3f& Dir, float Depth,
                                                     const TssaViewState& View, TssaSelectionEffect Effect,
                                                     TssaElementFilter Filter) {
  return Append(ssast_Square, Filter, Effect, Unselect, /*MarkSelection=*/true,
                NewSquare(Corner1, Corner2, Corner3, Dir, Depth, View),
                /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::StoreSquare(const TVector3f& Corner1, const TVector3f& Corner2,
                                                      const TVector3f& Corner3, const TVector3f& Dir, float Depth,
                                                      const TssaViewState& View) {
  return Append(ssast_Square, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                NewSquare(Corner1, Corner2, Corner3, Dir, Depth, View), /*Apply=*/true);
}

void TvoSelectionComponentA::ApplyCircle(TssaSelectionPtr& Operation) {
  auto& d = *Operation.DataAs<TssaCircleSelection>();
  d.Direction = VectorNormalize3f(d.Direction);
  const TVector3f u = VectorNormalize3f(VectorPerpendicular3f(d.Direction));
  const TVector3f v = VectorCross3f(d.Direction, u);
  TFigure figure;
  figure.IsCircle = true;
  figure.Radius = d.Radius;
  d.Found = EvaluateFigure(*this, Operation, figure, u, v, d.Direction, d.Centre, d,
                           [&](float Shift) { d.Centre = VectorAdd3f(d.Centre, VectorScale3f(d.Direction, Shift)); });
}

void TvoSelectionComponentA::ApplySquare(TssaSelectionPtr& Operation) {
  auto& d = *Operation.DataAs<TssaSquareSelection>();
  d.Direction = VectorNormalize3f(d.Direction);
  const TVector3f a = VectorNormalize3f(VectorSub3f(d.Corner1, d.Corner3));
  const TVector3f b = VectorNormalize3f(VectorSub3f(d.Corner2, d.Corner3));
  const TVector3f ab = VectorCross3f(a, b);
  // Collinear corners span no rectangle: nothing is inside it.
  if (!(VectorSqrLength3f(ab) > 1e-12f)) {
    d.Found = false;
    return;
  }
  const bool aFirst = VectorDot3f(d.Direction, ab) >= 0;
  const TVector3f axisX = aFirst ? a : b;
  const TVector3f axisY = aFirst ? b : a;
  const TVector3f origin = VectorScale3f(VectorAdd3f(d.Corner1, d.Corner2), 0.5f);
  TMatrix4x4f toFrame, toModel;
  FrameMatricesFromNormalizedAxes(axisX, axisY, d.Direction, origin, toModel, toFrame);
  const TVector3f c1 = PointTransform4x4f(d.Corner1, toFrame);
  TFigure figure;
  figure.IsCircle = false;
  figure.HX = std::fabs(c1.X);
  figure.HY = std::fabs(c1.Y);
  d.Found = EvaluateFigure(*this, Operation, figure, axisX, axisY, d.Direction, origin, d, [&](float Shift) {
    const TVector3f s = VectorScale3f(d.Direction, Shift);
    d.Corner1 = VectorAdd3f(d.Corner1, s);
    d.Corner2 = VectorAdd3f(d.Corner2, s);
    d.Corner3 = VectorAdd3f(d.Corner3, s);
  });
}
