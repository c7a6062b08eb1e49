// The loft components' grid and patch pieces.
#include "tools/qeLoftGridUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace qeloft {

// Supplies the pieces from which a loft run makes its band: a grid that owns its vertices until
// they are released, helpers that orient the loops and find directions along them, a facet
// builder, and a bicubic patch evaluator. Loops are brought into facet order first, because the
// outward directions depend on it. Grid vertices handed to another owner must be released, or the
// grid's destructor frees them. Zero-area facets are counted while the band grows and raise only
// when CheckZeroArea is called.
TOwnedGrid::TOwnedGrid(int32_t Rows, int32_t Cols)
    : Grid(Rows, Cols), Released(static_cast<size_t>(Rows) * static_cast<size_t>(Cols), 0) {}

TOwnedGrid::~TOwnedGrid() {
  // The flags are indexed row by row, exactly as in Release. The deletion has to happen here,
  // since the grid's own destructor frees no vertices.
  for (int32_t r = 0; r < Grid.RowCount(); ++r)
    for (int32_t c = 0; c < Grid.ColCount(); ++c)
      if (!Released[static_cast<size_t>(r) * static_cast<size_t>(Grid.ColCount()) + c]) delete Grid.GetVertex(r, c);
  Grid.Clear();
}

void TOwnedGrid::Release(int32_t Row, int32_t Col) {
  Grid.GetVertex(Row, Col);  // checks the bounds
  Released[static_cast<size_t>(Row) * static_cast<size_t>(Grid.ColCount()) + Col] = 1;
}

void TOwnedGrid::FreeRemoved() {
  for (int32_t r = 0; r < Grid.RowCount(); ++r)
    for (int32_t c = 0; c < Grid.ColCount(); ++c) {
      // A released cell is passed over even when tagged removed, because its vertex now belongs to
      // someone else.
      char& Gone = Released[static_cast<size_t>(r) * static_cast<size_t>(Grid.ColCount()) + c];
      // A fresh cell takes the freed vertex's place, so that later walks
      // along the row read no freed vertex.
      if (!Gone && Grid.GetTag(r, c) == TqeGridClass::TagRemoved) Grid.ResetCell(r, c, TqeGridClass::TagRemoved);
    }
}

void FillRowGaps(TqeGridClass& Grid, int32_t Row) {
  const int32_t N = Grid.ColCount();
  // The valid cells are found before any gap is filled, so that filled
  // cells do not become ends of the next gap.
  std::vector<char> Gap(static_cast<size_t>(N));
  for (int32_t k = 0; k < N; ++k) Gap[static_cast<size_t>(k)] = Grid.GetTag(Row, k) == TqeGridClass::TagGap;
  // Removed cells are no ends for a gap: the searches walk past them, yet they still count as
  // columns in Step and Span.
  const auto Valid = [&](int32_t c) { return !Gap[static_cast<size_t>(c)] && Grid.GetTag(Row, c) == 0; };
  for (int32_t k = 0; k < N; ++k) {
    if (!Gap[static_cast<size_t>(k)]) continue;
    int32_t a = k, b = k;
    for (int32_t n = 0; n < N && !Valid(a); ++n) a = (a + N - 1) % N;
    for (int32_t n = 0; n < N && !Valid(b); ++n) b = (b + 1) % N;
    if (!Valid(a) || !Valid(b)) throw Exception("TqeGridClass: Should not go here");
    // With a single valid cell both searches end on it. Span is then N rather than 0, which avoids
    // a division by zero, and every gap takes that cell's point.
    const int32_t Span = a == b ? N : (b - a + N) % N;
    const int32_t Step = (k - a + N) % N;
    const TVector3f Pa = Grid.GetPoint(Row, a), Pb = Grid.GetPoint(Row, b);
    // Interpolates by column count, not by distance: between column 2 at x = 0 and column 5 at x =
    // 3, gaps 3 and 4 land at x = 1 and x = 2.
    const double f = static_cast<double>(Step) / Span;
    const TVector3f P{static_cast<float>(Pa.X + (double(Pb.X) - Pa.X) * f),
                      static_cast<float>(Pa.Y + (double(Pb.Y) - Pa.Y) * f),
                      static_cast<float>(Pa.Z + (double(Pb.Z) - Pa.Z) * f)};
    // The filled cell borrows the facets of the valid cell before it, which gives normal
    // estimation something to work from.
    Grid.SetPointWithFacets(Row, k, Grid.GetFacets(Row, a), P);
  }
}

// The loop's nodes in order from its first, once round.
std::vector<TSysVertexPtr*> LoopNodes(const TSysEdgeVertexPtrList& Loop) {
  std::vector<TSysVertexPtr*> Nodes;
  for (TSysVertexPtr* N : Loop.Nodes()) Nodes.push_back(N);
  return Nodes;
}

// The exponentially weighted mean of D around each column (gaps skipped).
std::vector<TVector3f> AverageDirections(const std::vector<TVector3f>& D, const std::vector<char>& Gap,
                                         int32_t Window) {
  const auto N = static_cast<int32_t>(D.size());
  std::vector<TVector3f> Out(D.size());
  const int32_t A = std::max(Window, 1);
  for (int32_t i = 0; i < N; ++i) {
    double Sum[3] = {0, 0, 0};
    double Weights = 0;
    for (int32_t k = 0; k < A; ++k) {
      // Offsets are centred on the column: Window 3 gives 1, 0 and -1 with weights of about 0.37,
      // 1 and 0.37, and Window 1 returns D's own value.
      const double c = (A - 1) / 2.0 - k;
      const double w = std::exp(-std::fabs(c));
      const auto o = static_cast<int32_t>(std::nearbyint(c));
      const int32_t j = ((i + o) % N + N) % N;
      if (Gap[static_cast<size_t>(j)]) continue;
      const TVector3f& v = D[static_cast<size_t>(j)];
      Sum[0] += w * v.X;
      Sum[1] += w * v.Y;
      Sum[2] += w * v.Z;
      Weights += w;
    }
    // Dividing by the weights actually used makes up for skipped gaps. The mean is not brought
    // back to unit length.
    if (Weights > 0)
      Out[static_cast<size_t>(i)] = {static_cast<float>(Sum[0] / Weights), static_cast<float>(Sum[1] / Weights),
                                     static_cast<float>(Sum[2] / Weights)};
  }
  return Out;
}

// Looks for the loop's first edge in the facets around its first vertex: 1 if a facet runs from A
// to B, -1 if it runs from B to A, and 1 if none has both. The vertex-facet links must be built
// beforehand.
float LoopRunsWithFacets(const TSysEdgeVertexPtrList& Loop) {
  TSysVertex* A = Loop.First->Vertex;
  TSysVertex* B = Loop.First->Next->Vertex;
  for (TSysFacet* F : FacetsOf(A)) {
    const int32_t i = F->IndexOfVertex(A);
    if (i < 3 && F->Vertex[(i + 1) % 3] == B) return 1.0f;
    if (i < 3 && F->Vertex[(i + 2) % 3] == B) return -1.0f;
  }
  return 1.0f;
}

std::vector<TSysVertexPtr*> OrientedLoopNodes(const TSysEdgeVertexPtrList& Loop) {
  std::vector<TSysVertexPtr*> Nodes = LoopNodes(Loop);
  // The first node stays in front, so column 0 keeps its point: 0, 1, 2, 3 becomes 0, 3, 2, 1.
  if (Nodes.size() > 1 && LoopRunsWithFacets(Loop) < 0) std::reverse(Nodes.begin() + 1, Nodes.end());
  return Nodes;
}

// The outward direction at each column of a boundary row.
TVector3f OutwardDirection(const TqeGridClass& Grid, int32_t Row, int32_t Col) {
  const int32_t N = Grid.ColCount();
  const TVector3f P = Grid.GetPoint(Row, Col);
  const TVector3f Next = Grid.ValidPointAtOrAfter(Row, (Col + 1) % N);
  TVector3f Normal;
  EstimateVertexNormal(Grid.GetVertex(Row, Col), true, Normal);
  // Points away from the surface only when the row runs with the facets: an edge along +x with
  // normal +z gives -y, while the facet lies on the +y side.
  return VectorNormalize3f(VectorCross3f(VectorNormalize3f(VectorSub3f(Next, P)), VectorNormalize3f(Normal)));
}

TSysFacet* TBandFacets::Add(TSysVertex* A, TSysVertex* B, TSysVertex* C) {
  const auto Near = [](const TSysVertex* p, const TSysVertex* q) {
    const TVector3f d = VectorSub3f(p->Position(), q->Position());
    return double(d.X) * d.X + double(d.Y) * d.Y + double(d.Z) * d.Z < 1e-6;
  };
  // The limit is on the squared distance, so corners closer than 0.001 yield no facet and the
  // caller gets null.
  if (Near(A, B) || Near(B, C) || Near(A, C)) return nullptr;
  TSysFacet* F = Model.AddFacet(A, B, C);
  const TVector3f n =
      VectorCross3f(VectorSub3f(B->Position(), A->Position()), VectorSub3f(C->Position(), A->Position()));
  // Corners that are far apart but in one line, such as 0, 1 and 2 on an axis, get this far. Their
  // facet is already in the model and is only counted.
  if (0.5 * std::sqrt(double(n.X) * n.X + double(n.Y) * n.Y + double(n.Z) * n.Z) < 1e-8) ++ZeroArea;
  return F;
}

void TBandFacets::CheckZeroArea() const {
  if (ZeroArea > 0) throw Exception("Facets having zero area are appended to facet list");
}

// Each round thins the mesh before refining it. A failing step raises and leaves the earlier
// rounds' changes in the model.
void DecimateAndRefine(TSysModel& M, TGauge* Gauge, int32_t Rounds, float Percentage, bool Fast) {
  for (int32_t r = 0; r < Rounds; ++r) {
    if (Fast) {
      if (FastDecimateModel(nullptr, &M, Gauge, true, 0, 100000, Percentage) != 0)
        throw Exception("cannot rebuild puFastDecimateComponentA");
    } else if (DecimateModel(nullptr, &M, Gauge, true, dtPercentage, Percentage) != 0) {
      throw Exception("cannot rebuild kuDecimateComponentB");
    }
    if (RefineModel(nullptr, &M, Gauge, true) != 0) throw Exception("cannot rebuild kuRefineComponentA");
  }
}

namespace {

// Rows go from the cubic power down to the constant; columns weigh start point, end point, start
// tangent and end tangent. At parameter 0 only the last row counts, giving 1, 0, 0, 0; at 1 the
// column sums give 0, 1, 0, 0.
constexpr double kHermite[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};

double Component(const TVector3f& V, int32_t i) { return i == 0 ? V.X : (i == 1 ? V.Y : V.Z); }

}  // namespace

TVector3f EvaluateTensorPatch(const double (&Basis)[4][4], const TVector3f* const (&G)[4][4], double s, double t) {
  const double sv[4] = {s * s * s, s * s, s, 1};
  const double tv[4] = {t * t * t, t * t, t, 1};
  // sB = sv Basis and Bt = transpose(Basis) tv: the basis functions in s and t.
  double sB[4] = {0, 0, 0, 0}, Bt[4] = {0, 0, 0, 0};
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t r = 0; r < 4; ++r) {
      sB[c] += sv[r] * Basis[r][c];
      Bt[c] += Basis[r][c] * tv[r];
    }
  double Out[3] = {0, 0, 0};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t c = 0; c < 4; ++c) Out[i] += sB[r] * Component(*G[r][c], i) * Bt[c];
  return {static_cast<float>(Out[0]), static_cast<float>(Out[1]), static_cast<float>(Out[2])};
}

TVector3f THermitePatch::Evaluate(double s, double t) const {
  // The corners are A0 at (0, 0), A1 at (0, 1), B0 at (1, 0) and B1 at (1, 1). U and V hold the
  // tangents in t, S and R those in s, and W the mixed derivatives.
  const TVector3f* const G[4][4] = {
      {&A0, &A1, &U0, &U1}, {&B0, &B1, &V0, &V1}, {&S0, &S1, &W[0], &W[1]}, {&R0, &R1, &W[2], &W[3]}};
  return EvaluateTensorPatch(kHermite, G, s, t);
}

void ScaleCrossTangents(THermitePatch& Patch, float WeightTop, float WeightBottom) {
  const TVector3f Chord = VectorSub3f(Patch.A1, Patch.A0);
  const double L = VectorLength3f(Chord) / 2.0;
  const TVector3f UnitChord = VectorNormalize3f(Chord);
  const auto Length = [&](const TVector3f& U, float Weight) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    const double d = std::clamp(double(VectorDot3f(VectorNormalize3f(U), UnitChord)), -1.0, 1.0);
    // The more a tangent turns from the chord, the longer it gets: for a chord of 4 and weight 1,
    // it is 2 along the chord and about 2.83 at right angles. Against the chord the cosine nears
    // 0, and the cap of 20 takes over.
    return std::min(L * Weight / std::cos(std::acos(d) / 2), 20.0);
  };
  // The results multiply U0 and U1 as they stand, so they are the final lengths only if both
  // arrive as unit vectors.
  const double m0 = Length(Patch.U0, WeightTop), m1 = Length(Patch.U1, WeightBottom);
  Patch.U0 = {static_cast<float>(m0 * Patch.U0.X), static_cast<float>(m0 * Patch.U0.Y),
              static_cast<float>(m0 * Patch.U0.Z)};
  Patch.U1 = {static_cast<float>(m1 * Patch.U1.X), static_cast<float>(m1 * Patch.U1.Y),
              static_cast<float>(m1 * Patch.U1.Z)};
}

}  // namespace qeloft
