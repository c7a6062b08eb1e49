/*
 * Relaxes a triangle mesh by repeated sparse least-squares solves for the positions of its free
 * vertices, those with no unselected facet. Optimize settles the selection, has BuildEdges number
 * the unknowns and record starting edge lengths, then calls Iterate until the mesh settles or the
 * iterations run out. Iterate turns reference surface, springs and flattening into observations
 * for one solver, emptied after each solve. Tag ties these steps together: it holds a vertex's
 * unknown index, or -1 when the vertex is fixed. The edges outlive the solve because colouring
 * compares final lengths with starting ones.
 */
#include "meshops/ijMeshOptimizationComponentA.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/math/ColorScaleUnit.h"
#include "foundation/math/ijIterativeSparseLeastSquaresUnit.h"
#include "foundation/math/kuImplicitFuncsUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TijMeshOptimizationComponentA);

using ijMeshOptimizationComponentA::TijEdge;

namespace {

TVector3d P3d(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

// One observation: sum of coefficient x unknown = Rhs. Terms of fixed
// vertices (tag < 0) are known: they go to the right-hand side, so that the
// solver only ever sees the free unknowns.
void Observe(TijIterativeSparseLeastSquares& solver, std::initializer_list<std::pair<const TSysVertex*, double>> Terms,
             TVector3d Rhs) {
  // The observation is sized by its free terms, so they are counted before it is requested. With
  // none free there is nothing to solve for, and no row is added.
  int32_t free = 0;
  for (const auto& [v, c] : Terms)
    if (v->Tag >= 0) ++free;
  if (free == 0) return;
  TijObservation* o = solver.AddObservation(free);
  int32_t k = 0;
  for (const auto& [v, c] : Terms) {
    if (v->Tag >= 0) {
      o->Indices[k] = v->Tag;
      o->Coefficients[k] = c;
      ++k;
    } else {
      // A spring k * A - k * B = 0 with B fixed at 2 becomes k * A = 2k, which pulls A towards 2.
      Rhs = VectorSub3d(Rhs, VectorScale3d(P3d(v), c));
    }
  }
  o->Rhs[0] = Rhs.X;
  o->Rhs[1] = Rhs.Y;
  o->Rhs[2] = Rhs.Z;
}

}  // namespace

TijMeshOptimizationComponentA::TijMeshOptimizationComponentA() = default;
TijMeshOptimizationComponentA::~TijMeshOptimizationComponentA() = default;

int32_t TijMeshOptimizationComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    Optimize();
    MessageText.clear();
  });
}

bool TijMeshOptimizationComponentA::AnyFacetSelected() const {
  for (TSysFacet* f : OModel->Facets)
    if (f->Flags & 1) return true;
  return false;
}

void TijMeshOptimizationComponentA::Optimize() {
  // No selection means the whole mesh: every facet is selected for the run, and the undo object
  // clears bit 0 again on any way out, exceptions included. A selection the caller made is left on
  // the facets.
  const bool selectedAll = !AnyFacetSelected();
  if (selectedAll) OModel->Facets.OrFlags(1);
  struct TUndo {
    TSysModel* M;
    bool Active;
    ~TUndo() {
      if (!Active) return;
      M->Facets.AndFlags(254);
      M->Vertices.AndFlags(254);
    }
  } undo{OModel, selectedAll};

  // Must come before the solver is created, which is sized by the number of free vertices, and
  // before the first move, since rest lengths are taken from the positions found here.
  BuildEdges();
  solver_ = std::make_unique<TijIterativeSparseLeastSquares>(static_cast<int32_t>(freeVertices_.size()), 3);
  solver_->MaxIterations = 100;
  solver_->Tolerance = 1e-5;
  if (Gauge) {
    Gauge->SetProgress(GaugeStartVal);
    Gauge->Repaint();
  }
  for (int32_t i = 0;;) {
    const float move = Iterate();
    ++i;
    // With no iteration limit to divide by, the gauge goes to its end below.
    if (Gauge && MaxIter > 0) {
      Gauge->SetProgress(static_cast<int32_t>(
          std::nearbyint(static_cast<double>(GaugeEndVal - GaugeStartVal) / MaxIter * i + GaugeStartVal)));
      Gauge->Repaint();
    }
    // Tested after the step, so one iteration runs even with MaxIter 0. Without free vertices
    // Iterate answers 0 and the loop ends at once.
    if (move < 0.005f || i > MaxIter) break;
  }
  if (Gauge) Gauge->SetProgress(GaugeEndVal);
  solver_.reset();
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  if (ColorVertices) ColourByStretch();
}

void TijMeshOptimizationComponentA::FreeEdges() { edges_.clear(); }

// R is the corner of F opposite the edge A-B, S the one in the facet across it. S is nil when
// there is no facet across, and flattening skips such an edge.
void TijMeshOptimizationComponentA::FindOppositeCorners(const TSysFacet* F, TSysVertex* A, TSysVertex* B,
                                                        TSysVertex*& R, TSysVertex*& S) {
  R = cleanup::ThirdCorner(F, A, B);
  const auto* n = FindNeighbourFacet(F, A, B);
  S = n ? cleanup::ThirdCorner(n->Facet, A, B) : nullptr;
}

void TijMeshOptimizationComponentA::BuildEdges() {
  freeVertices_.clear();
  FreeEdges();
  OModel->Vertices.AndFlags(254);
  for (TSysVertex* v : OModel->Vertices) {
    // One unselected facet is enough to fix a vertex, which keeps the border of the selection in
    // place. A vertex without facets stays free.
    bool free = true;
    for (TSysFacet* f : FacetsOf(v))
      if (!(f->Flags & 1)) {
        free = false;
        break;
      }
    if (free) {
      v->Flags |= 1;
      v->Tag = static_cast<int32_t>(freeVertices_.size());
      freeVertices_.push_back(v);
    } else {
      v->Tag = -1;
    }
  }
  for (auto it = freeVertices_.rbegin(); it != freeVertices_.rend(); ++it) {
    TSysVertex* a = *it;
    for (TSysFacet* f : FacetsOf(a))
      for (TSysVertex* b : f->Vertex) {
        // Lists an edge from its end with the higher tag, which also drops the pair of a with
        // itself. Fixed vertices have -1, so an edge from a free to a fixed vertex is listed from
        // the free end and one between two fixed vertices not at all. An edge with two facets is
        // met once from each, giving two entries with R and S exchanged; a rim edge gives one.
        if (!(a->Tag > b->Tag)) continue;
        auto e = std::make_unique<TijEdge>();
        e->A = a;
        e->B = b;
        e->RestLength = VectorDistance3f(a->Position(), b->Position());
        FindOppositeCorners(f, a, b, e->R, e->S);
        edges_.push_back(std::move(e));
      }
  }
}

float TijMeshOptimizationComponentA::Iterate() {
  const int32_t n = static_cast<int32_t>(freeVertices_.size());
  if (n == 0) return 0;
  TijIterativeSparseLeastSquares& solver = *solver_;
  if (RefModel) {
    for (TSysVertex* p : freeVertices_) {
      float f;
      TVector3f g;
      RefModel->ValueAndGradient(p->Position(), f, g);
      // The reference functions hand back the direction that leads from P
      // towards their zero set (a plane its negated normal), so the target is
      // P + f g.
      const TVector3d target = VectorAdd3d(P3d(p), VectorScale3d(Vector3fTo3d(g), f));
      // The weight multiplies both sides, so it changes how strongly the target pulls and not
      // where it lies.
      Observe(solver, {{p, RefModelWeight}}, VectorScale3d(target, RefModelWeight));
    }
  }
  const double k = SpringConstant;
  for (const auto& e : edges_) {
    // Only a spring between two free vertices keeps its rest length.
    if (KeepTriangleSize && e->B->Tag >= 0) {
      // Springs at or beyond their rest length count three times as much as compressed ones. The
      // factor is on both sides, so the wanted length stays the same.
      const double c = VectorDistance3f(e->A->Position(), e->B->Position()) >= e->RestLength ? 3.0 : 1.0;
      // The direction is taken from the present positions and held for this solve, which keeps the
      // equation linear; the next iteration takes it afresh.
      const TVector3d dir = VectorNormalize3d(VectorSub3d(P3d(e->A), P3d(e->B)));
      Observe(solver, {{e->A, k * c}, {e->B, -k * c}}, VectorScale3d(dir, c * k * e->RestLength));
    } else {
      // A zero right-hand side asks both ends to meet, so this spring simply pulls its edge
      // shorter.
      Observe(solver, {{e->A, k}, {e->B, -k}}, {});
    }
  }
  if (Flatten) {
    for (const auto& e : edges_) {
      if (e->R == nullptr || e->S == nullptr) continue;
      const TVector3d a = P3d(e->A), b = P3d(e->B), r = P3d(e->R), s = P3d(e->S);
      const TVector3d n1 = VectorNormalize3d(VectorCross3d(VectorSub3d(b, a), VectorSub3d(r, a)));
      const TVector3d n2 = VectorNormalize3d(VectorCross3d(VectorSub3d(a, b), VectorSub3d(s, b)));
      // The cosine between the two facet normals: 1 when flat, and cut to 0 from a right-angled
      // fold onwards. The weight below grows with the fold, from 1 when flat through 6 at d = 0.5
      // to 11 at d = 0.
      const double d = std::max(VectorDot3d(n1, n2), 0.0);
      const double w = (1 - d) * 10 + 1;
      TVector3d h{};
      if (d != 0) {
        const TVector3d n3 = VectorNormalize3d(VectorCross3d(VectorSub3d(r, s), VectorSub3d(a, b)));
        h = VectorScale3d(VectorSub3d(VectorAdd3d(a, b), VectorAdd3d(r, s)), 0.5);
        // h is the gap between the midpoint of the edge and that of the opposite corners. Removing
        // its part along n3 leaves the sideways offset, so the observation asks only for the
        // out-of-plane gap to close. Scaling by d weakens the offset as the fold sharpens, down to
        // none at d = 0.
        h = VectorSub3d(h, VectorScale3d(n3, VectorDot3d(n3, h)));
        h = VectorScale3d(h, d);
      }
      Observe(solver, {{e->A, 0.5 * w}, {e->B, 0.5 * w}, {e->R, -0.5 * w}, {e->S, -0.5 * w}}, VectorScale3d(h, w));
    }
  }
  TijSolution start(n, std::vector<double>(3)), solution;
  for (int32_t i = 0; i < n; ++i) {
    const TSysVertex* v = freeVertices_[i];
    start[i] = {v->X, v->Y, v->Z};
  }
  solver.Solve(start, solution);
  double move = 0;
  for (int32_t i = 0; i < n; ++i) {
    TSysVertex* v = freeVertices_[i];
    const double p[3] = {v->X, v->Y, v->Z};
    double q[3];
    for (int c = 0; c < 3; ++c) {
      // Measures the largest coordinate change the solver asks for, before StepLength shortens it,
      // so a small step does not look like convergence.
      move = std::max(move, std::fabs(p[c] - solution[i][c]));
      // With a reference model and StepLength 0.25, a coordinate going from 0 to 4 stops at 1.
      // Without one the solution is taken whole.
      q[c] = RefModel ? (1 - StepLength) * p[c] + StepLength * solution[i][c] : solution[i][c];
    }
    v->SetPosition({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])});
  }
  // The solver is kept for the next iteration, which adds its own rows; the old ones would
  // otherwise still pull towards outdated targets.
  solver.ClearObservations();
  return static_cast<float>(move);
}

void TijMeshOptimizationComponentA::ColourByStretch() {
  std::unordered_map<const TSysVertex*, double> stretch;
  for (TSysVertex* v : OModel->Vertices) v->Value = 0;
  for (const auto& e : edges_) {
    const double d = VectorDistance3f(e->A->Position(), e->B->Position());
    // Positive for an edge that has shrunk: from 2 to 1.5 gives 0.25. An edge of no starting
    // length counts as unchanged, which avoids a division by zero.
    const double s = e->RestLength > 0 ? (e->RestLength - d) / e->RestLength : 0;
    for (TSysVertex* v : {e->A, e->B}) {
      // Value serves as the count of edge entries at the vertex, the divisor for the mean below.
      v->Value += 1;
      stretch[v] += s;
    }
  }
  // The smoothing reads the ramp colours of the neighbours, not the ones
  // already smoothed: they are kept aside rather than in a copy of the model.
  std::unordered_map<const TSysVertex*, uint32_t> ramp;
  ramp.reserve(static_cast<size_t>(OModel->Vertices.Count));
  for (TSysVertex* v : OModel->Vertices) {
    const double mean = v->Value < 1e-6f ? 0 : stretch[v] / v->Value;
    ramp[v] = ColorScaleContinuous(0, 0x4F, 0x5F003F, static_cast<float>(mean), 0, 0.1f, 0.3f);
  }
  // Links built here only for the smoothing go again, as the model came in.
  const bool hadLinks = OModel->LinksBuilt;
  if (!hadLinks) OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexPtrList neighbours;
  for (TSysVertex* v : OModel->Vertices) {
    v->VertexColor = 0;
    GetNeighbourVertices(v, neighbours);
    // Each neighbour adds its ramp colour scaled by one over their number, so the sum is their
    // average without the vertex's own colour. A vertex without neighbours keeps 0.
    for (TSysVertex* q : neighbours)
      v->VertexColor = AddColorsSaturated(v->VertexColor, InterpolateColor(0, ramp[q], 1.0 / neighbours.Count));
  }
  if (!hadLinks) OModel->FreeVertexFacetLinks();
}
