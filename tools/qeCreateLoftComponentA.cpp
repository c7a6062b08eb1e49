// The spline loft between two boundary loops.
#include "tools/qeCreateLoftComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SurfaceSnapUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Reflection.h"
#include "tools/qeGridClassUnit.h"
#include "tools/qeLoftGridUnit.h"

// Closes the gap between two boundary loops of one mesh with a sampled spline surface. Run takes
// the larger loop as boundary 1, BuildSplineControlNet pairs the points of the loops and lays
// offset rows around both rims, and EvaluateSplineSurface samples that net into a grid. The inner
// grid vertices then pass to the model, while the rims keep their own vertices, moved onto the
// surface. The ear and plate searches must be set before Execute, as Run uses them to push the
// finished band. An exception that leaves Run becomes -1 with a message text in Execute.
WB_REGISTER_CLASS(TqeCreateLoftComponentA);

using namespace qeloft;

namespace {

// Marks the facets of the new band for the decimation; Run clears it from all facets at its end.
constexpr uint32_t kSelected = 0x01;

// Rows run from the cubic term down to the constant, columns over four neighbouring control
// points. At parameter 0 the constant row {0, 1, 0, 0} alone counts and picks the second point, so
// the surface passes through its net, and a patch that starts at net row a begins on row a + 1.
constexpr double kCatmullRom[4][4] = {
    {-0.5, 1.5, -1.5, 0.5}, {1.0, -2.5, 2.0, -0.5}, {-0.5, 0.0, 0.5, 0.0}, {0.0, 1.0, 0.0, 0.0}};
// At parameter 0 the weights are 1/6, 4/6, 1/6 and 0: the surface is a blend of its control points
// and does not pass through them in general. That is one reason why Run moves the rim vertices
// onto it.
constexpr double kUniformBSpline[4][4] = {{-1.0 / 6, 3.0 / 6, -3.0 / 6, 1.0 / 6},
                                          {3.0 / 6, -6.0 / 6, 3.0 / 6, 0.0},
                                          {-3.0 / 6, 0.0, 3.0 / 6, 0.0},
                                          {1.0 / 6, 4.0 / 6, 1.0 / 6, 0.0}};

std::unique_ptr<TSearch3D> FacetSearch(TSysModel& Model) {
  auto Search = std::make_unique<TSearch3D>();
  Search->BuildForFacets(Model, false, nullptr, 0, 100);
  return Search;
}

// The remainder in C++ keeps the sign of i, hence the second step: Wrap(-1, 5) is (-1 + 5) % 5 =
// 4. N must be positive.
int32_t Wrap(int32_t i, int32_t N) { return ((i % N) + N) % N; }

}  // namespace

// The loops run against each other, so boundary 2 is walked backwards while boundary 1 goes
// forwards. A column either takes the next point or repeats the one just passed, and repeats are
// limited to N - N2: 5 columns against 3 points allow two. At least N2 columns therefore step on,
// which gives each boundary 2 point a column as long as N >= N2. The result is empty when Nodes2
// is.
std::vector<int32_t> qeloft::MatchColumnsByTrials(const std::vector<TSysVertexPtr*>& Nodes1,
                                                  const std::vector<TSysVertexPtr*>& Nodes2) {
  const auto N = static_cast<int32_t>(Nodes1.size());
  const auto N2 = static_cast<int32_t>(Nodes2.size());
  const auto P2 = [&](int32_t x) { return Nodes2[static_cast<size_t>(Wrap(x, N2))]->Vertex->Position(); };
  std::vector<int32_t> Best, Trial(static_cast<size_t>(N));
  double BestTotal = std::numeric_limits<double>::infinity();
  for (int32_t Start = 0; Start < N2; ++Start) {
    // The allowance of repeats starts afresh with each trial. x may run below zero; it is wrapped
    // when it is read or stored.
    int32_t x = Start, Surplus = N - N2;
    double Total = 0;
    for (int32_t i = 0; i < N; ++i) {
      const TVector3f p = Nodes1[static_cast<size_t>(i)]->Vertex->Position();
      const float ToE = VectorDistance3f(p, P2(x)), ToBehind = VectorDistance3f(p, P2(x + 1));
      // A tie steps on, so a repeat is spent only where the point behind is strictly nearer.
      if (!(ToBehind < ToE) || Surplus <= 0) {
        Trial[static_cast<size_t>(i)] = Wrap(x, N2);
        Total += ToE;
        --x;
      } else {
        Trial[static_cast<size_t>(i)] = Wrap(x + 1, N2);
        Total += ToBehind;
        --Surplus;
      }
    }
    if (Total < BestTotal) {
      BestTotal = Total;
      Best = Trial;
    }
  }
  return Best;
}

// Two rims with an outer and an inner offset each make six rows, and the extra layer goes between
// them. With AExtra = 1 there are rows 0 to 6, the middle is row 3 and P is 5; with AExtra = 0
// there are rows 0 to 5 and P is 4.
qeloft::TSplineControlNet::TSplineControlNet(int32_t AExtra, int32_t N)
    : Extra(AExtra), P(AExtra + 4), Control(AExtra + 6, N), Scale(AExtra + 6, N) {}

void qeloft::BuildSplineControlNet(const TqeLoftComponent& Loft, const std::vector<TSysVertexPtr*>& Nodes1,
                                   const std::vector<TSysVertexPtr*>& Nodes2, TSplineControlNet& Net) {
  const auto N = static_cast<int32_t>(Nodes1.size());
  const int32_t X = Net.Extra, P = Net.P;
  TqeGridClass& CG = Net.Control.Grid;
  TqeGridClass& SC = Net.Scale.Grid;
  // The factor sits in the X of each Scale cell. Row 3 is the middle row only with an extra layer;
  // without one it is the inner offset of boundary 2 and takes the boundary factor.
  for (int32_t r = 0; r < X + 6; ++r)
    for (int32_t c = 0; c < N; ++c)
      SC.SetPoint(r, c, {X == 1 && r == 3 ? Loft.OffSetFactorMiddle : Loft.OffSetFactorBoundary, 0, 0});
  CG.RowLength[1] = N;
  CG.RowLength[static_cast<size_t>(P)] = N;

  // Matching.
  Net.Assigned = MatchColumnsByTrials(Nodes1, Nodes2);
  const std::vector<int32_t>& Assigned = Net.Assigned;

  // Boundary rows.
  std::vector<TSysVertex*>& Bottom1 = Net.Bottom1;
  std::vector<TSysVertex*>& Bottom2 = Net.Bottom2;
  Bottom1.assign(static_cast<size_t>(N), nullptr);
  Bottom2.assign(static_cast<size_t>(N), nullptr);
  for (int32_t i = 0; i < N; ++i) {
    TSysVertex* V = Nodes1[static_cast<size_t>(i)]->Vertex;
    CG.SetPointWithFacets(1, i, FacetsOf(V), V->Position());
    Bottom1[static_cast<size_t>(i)] = V;
    // Of neighbouring columns that share a boundary 2 point, the first holds it and the rest
    // become gaps, so the rim has no repeated points that would give edges of zero length.
    if (i > 0 && Assigned[static_cast<size_t>(i)] == Assigned[static_cast<size_t>(i - 1)]) {
      CG.MarkCell(P, i, TqeGridClass::TagGap);
      SC.MarkCell(P, i, TqeGridClass::TagGap);
      continue;
    }
    TSysVertex* W = Nodes2[static_cast<size_t>(Assigned[static_cast<size_t>(i)])]->Vertex;
    CG.SetPointWithFacets(P, i, FacetsOf(W), W->Position());
    Bottom2[static_cast<size_t>(i)] = W;
  }
  // The same rule across the seam: the loop above gave column 0 its own cell, which has to be
  // taken back when the last column already stands for that point.
  if (Assigned[static_cast<size_t>(N - 1)] == Assigned[0]) {
    CG.ResetCell(P, 0, TqeGridClass::TagGap);
    SC.ResetCell(P, 0, TqeGridClass::TagGap);
    Bottom2[0] = nullptr;
  }

  // Directions.
  std::vector<TVector3f> D1(static_cast<size_t>(N)), D2(static_cast<size_t>(N));
  std::vector<char> NoGap(static_cast<size_t>(N), 0), Gap2(static_cast<size_t>(N), 0);
  // The rim and both offsets of boundary 2 must have their gaps in the same columns, in the net
  // and in the factors alike, so that a lookup falls back to the same earlier column in all three
  // rows.
  const auto MarkGapRows = [&](int32_t i) {
    for (int32_t r = P - 1; r <= P + 1; ++r) {
      CG.MarkCell(r, i, TqeGridClass::TagGap);
      SC.MarkCell(r, i, TqeGridClass::TagGap);
    }
  };
  for (int32_t i = 0; i < N; ++i) {
    D1[static_cast<size_t>(i)] = OutwardDirection(CG, 1, i);
    const int32_t Tag = CG.GetTag(P, i);
    if (Tag == TqeGridClass::TagValid) {
      D2[static_cast<size_t>(i)] = OutwardDirection(CG, P, i);
    } else if (Tag == TqeGridClass::TagGap) {
      MarkGapRows(i);
      Gap2[static_cast<size_t>(i)] = 1;
    } else {
      throw Exception("Assign problem");
    }
  }
  // Boundary 1 has a vertex in each column, so its gap flags are all zero; for boundary 2 the
  // flags tell the averaging which columns have no direction of their own.
  const std::vector<TVector3f> D1a = AverageDirections(D1, NoGap, Loft.AverageVector1);
  const std::vector<TVector3f> D2a = AverageDirections(D2, Gap2, Loft.AverageVector2);

  // Offset rows.
  const auto Q1 = [&](int32_t c) { return CG.ValidPointAtOrBefore(1, Wrap(c, N)); };
  const auto Q2 = [&](int32_t c) { return CG.ValidPointAtOrBefore(P, Wrap(c, N)); };
  // The upper limit is applied first and the lower one last, so OffSetMin wins if the two
  // conflict. With limits 0.5 and 3 and a factor of 0.3, a Lambda of 4 gives 1.2, one of 20 gives
  // 3 and a negative one gives 0.5.
  const auto InnerOffset = [&](float Lambda, float Factor) {
    return Loft.EquiDistantBoundary ? Loft.OffSetEquidistant
                                    : std::max(std::min(Loft.OffSetMax, Factor * Lambda), Loft.OffSetMin);
  };
  const float Outer = Loft.EquiDistantBoundary ? Loft.OffSetEquidistant : Loft.OffSetMin;
  // Lambda is where the line meets the other rim's tangent plane: for rims
  // on one circle, about halfway across. Across a band cut out of a tube the
  // line runs almost in that plane and starts almost on it: the hit is then
  // a ratio of two small numbers of any size and sign, and a lower bound
  // taken from it in one column beside a larger offset in the next folds
  // the band back over the mesh. Where either number is too small to tell,
  // the hit is taken halfway to the other rim along the line.
  const auto Reach = [](const TVector3f& From, const TVector3f& Dir, const TVector3f& PlanePoint,
                        const TVector3f& Normal) {
    constexpr double kTilt = 0.05;  // the sine of about 3 degrees
    const TVector3f Across = VectorSub3f(PlanePoint, From);
    const double DirLength = VectorLength3f(Dir), NormalLength = VectorLength3f(Normal);
    const double Den = VectorDot3f(Normal, Dir), Num = VectorDot3f(Normal, Across);
    // Lambda counts in lengths of Dir. For Dir (0, 0, 2) and Across (0, 0, 8) halfway is 0.5 * 16
    // / 4 = 2, the point (0, 0, 4). The comparisons include equality so that a zero normal or
    // direction ends here too and not in the division of the intersection; a zero direction gives
    // 0.
    if (std::fabs(Den) <= kTilt * NormalLength * DirLength ||
        std::fabs(Num) <= kTilt * NormalLength * VectorLength3f(Across))
      return DirLength > 0 ? static_cast<float>(0.5 * VectorDot3f(Across, Dir) / (DirLength * DirLength)) : 0.0f;
    float Lambda = 0;
    TVector3f Hit;
    LinePlaneIntersection(From, Dir, PlanePoint, Normal, Lambda, Hit);
    return Lambda;
  };
  for (int32_t l = 0; l < N; ++l) {
    const auto L = static_cast<size_t>(l);
    // Looking after on one side and before on the other reaches past gaps. With a lookup before on
    // both sides, a gap at l + 1 would yield the point of column l itself and shorten the tangent.
    const TVector3f T2 = VectorNormalize3f(
        VectorSub3f(CG.ValidPointAtOrAfter(P, Wrap(l + 1, N)), CG.ValidPointAtOrBefore(P, Wrap(l - 1, N))));
    const TVector3f m2 = VectorNormalize3f(VectorCross3f(D2[L], T2));
    const float Lambda1 = Reach(Q1(l), D1a[L], Q2(l), m2);
    // Both offsets of boundary 1 are set ahead of the gap test, because a gap concerns boundary 2
    // alone. The outer row lies behind the rim and gives the first patch its slope there.
    CG.SetPoint(0, l, VectorSub3f(Q1(l), VectorScale3f(D1a[L], Outer)));
    CG.SetPoint(2, l, VectorAdd3f(Q1(l), VectorScale3f(D1a[L], InnerOffset(Lambda1, SC.GetPoint(2, l).X))));
    if (CG.GetTag(P, l) == TqeGridClass::TagGap) {
      MarkGapRows(l);
      continue;
    }
    const TVector3f T1 = VectorNormalize3f(VectorSub3f(Q1(l + 1), Q1(l - 1)));
    const TVector3f m1 = VectorNormalize3f(VectorCross3f(D1[L], T1));
    // Seen from boundary 2 the band lies against D2a, so the direction is negated here and the
    // signs of the two offsets below are the reverse of those for boundary 1.
    const float Lambda2 = Reach(Q2(l), VectorNegate3f(D2a[L]), Q1(l), m1);
    CG.SetPoint(P - 1, l, VectorSub3f(Q2(l), VectorScale3f(D2a[L], InnerOffset(Lambda2, SC.GetPoint(P - 1, l).X))));
    CG.SetPoint(P + 1, l, VectorAdd3f(Q2(l), VectorScale3f(D2a[L], Outer)));
  }

  // Middle row.
  if (X == 1)
    for (int32_t m = 0; m < N; ++m) {
      // The two summed unit vectors point from each rim to its inner offset. Where they oppose
      // each other, u is near zero and the middle point stays near the mean of A and B; it is
      // brought to length 1 only when longer than 0.5, so that a small remainder of no clear
      // direction is not blown up. At a right angle the sum is 1.41 long and becomes 1.
      const TVector3f A = CG.ValidPointAtOrBefore(2, m), B = CG.ValidPointAtOrBefore(P - 1, m);
      TVector3f u = VectorAdd3f(VectorNormalize3f(VectorSub3f(A, CG.ValidPointAtOrBefore(1, m))),
                                VectorNormalize3f(VectorSub3f(B, CG.ValidPointAtOrBefore(P, m))));
      if (VectorSqrLength3f(u) > 0.25f) u = VectorNormalize3f(u);
      CG.SetPoint(3, m, VectorAdd3f(VectorScale3f(VectorAdd3f(A, B), 0.5f), VectorScale3f(u, SC.GetPoint(3, m).X)));
    }
}

// A patch reads four net rows from a and four columns from h. Columns wrap round, which closes the
// surface; rows do not, and the last patch, a = Extra + 2, ends exactly on the last net row, Extra
// + 5.
void qeloft::EvaluateSplineSurface(const TqeGridClass& Control, TqeSplineType Type, int32_t Extra, int32_t T, int32_t S,
                                   TqeGridClass& Surface) {
  if (Type == stBezier) throw Exception("Bezier not implemented!");
  if (Type != stCatmullRom && Type != stUNB)
    throw Exception("Only Catmull-Rom and uniform B-spline surfaces are implemented");
  const auto& Basis = Type == stCatmullRom ? kCatmullRom : kUniformBSpline;
  const int32_t N = Control.ColCount();
  for (int32_t h = 0; h < N; ++h)
    for (int32_t a = 0; a <= Extra + 2; ++a) {
      TVector3f Points[4][4];
      const TVector3f* G[4][4];
      for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
          Points[i][j] = Control.ValidPointAtOrBefore(a + j, Wrap(h + i, N));
          G[i][j] = &Points[i][j];
        }
      // Parameter 1 is left out since the next patch begins there. With Extra = 1 and T = 2 the
      // rows are 0 to 7, and row 7 lies at parameter 0.5 of the last patch.
      for (int32_t k = 0; k < S; ++k)
        for (int32_t j = 0; j < T; ++j)
          Surface.SetPoint(j + a * T, k + h * S,
                           EvaluateTensorPatch(Basis, G, static_cast<double>(k) / S, static_cast<double>(j) / T));
    }
}

TqeCreateLoftComponentA::TqeCreateLoftComponentA() {
  SplineType = stCatmullRom;
  ExtraControlPoints = 1;
  SplinePointT = 2;
}
TqeCreateLoftComponentA::~TqeCreateLoftComponentA() = default;

// A refused model also returns 0; -1 is kept for an exception while the search is built.
int32_t TqeCreateLoftComponentA::SetReferenceEar(TSysModel* Model) {
  if (RefuseEmptyReferenceEar(Model, OptimizeLoft, LoftOptimizationResult)) return 0;
  try {
    ReferenceSearch = FacetSearch(*Model);
    return 0;
  } catch (const std::exception& E) {
    MessageText = E.what();
    return -1;
  }
}

int32_t TqeCreateLoftComponentA::SetFacePlate(TSysModel* Model) {
  if (RefuseEmptyFacePlate(Model, OptimizeLoftFacePlate, LoftOptimizationResult)) return 0;
  try {
    // Unlike the ear, the plate is copied, and the search goes over that copy. This is what lets
    // Run build the search again for a later run without the caller's model.
    if (!FacePlateModel) FacePlateModel = std::make_unique<TSysModel>();
    FacePlateModel->Assign(*Model);
    FacePlateModel->BuildVertexFacetLinks(true);
    FacePlateSearch = FacetSearch(*FacePlateModel);
    return 0;
  } catch (const std::exception& E) {
    MessageText = E.what();
    return -1;
  }
}

int32_t TqeCreateLoftComponentA::Execute() {
  try {
    if (!OModel) throw Exception("OModel = nil");
    Run(*OModel);
    OModel->Boundaries.Clear();
    ForgetBoundaries();
    return 0;
  } catch (const std::exception& E) {
    MessageText = LoftFailureText(E);
    // The searches serve one run, however it ends.
    ReferenceSearch.reset();
    FacePlateSearch.reset();
    ForgetBoundaries();
    return -1;
  }
}

void TqeCreateLoftComponentA::Run(TSysModel& M) {
  if (ProgressGauge) ProgressGauge->SetProgress(0);
  // 1. Checks and boundaries.
  if (ExtraControlPoints > 1 || ExtraControlPoints < 0)
    throw Exception("Only one extra layer of control points is supported at present");
  float E = 0;
  if (!PrepareBoundaries(M, 0.75f, E)) return;
  M.RecalcNormals(nullptr, true, true);
  // The matching can repeat points of boundary 2 but not of boundary 1, so the loop with more
  // points has to be boundary 1.
  if (Boundary1->Count < Boundary2->Count) std::swap(Boundary1, Boundary2);
  const std::vector<TSysVertexPtr*> Nodes1 = OrientedLoopNodes(*Boundary1);
  const std::vector<TSysVertexPtr*> Nodes2 = OrientedLoopNodes(*Boundary2);
  const auto N = static_cast<int32_t>(Nodes1.size());
  if (N < 3 || Nodes2.size() < 3) throw Exception("Boundary has too few points");
  const int32_t X = ExtraControlPoints;

  // 3. Face-plate check, on a search built again from the kept copy when a
  // previous run freed it.
  if (OptimizeLoftFacePlate && !FacePlateSearch && FacePlateModel && FacePlateModel->Facets.Count > 0)
    FacePlateSearch = FacetSearch(*FacePlateModel);
  if (OptimizeLoftFacePlate && FacePlateSearch) {
    for (TSysVertexPtr* Node : Nodes1) {
      TSysFacet* F = nullptr;
      // The distance is signed, and a positive one counts as above the plate. One such point of
      // boundary 1 turns the plate optimisation off; a point with no facet within 10 has no say.
      const float d = FacePlateSearch->FindClosestFacet(Node->Vertex->Position(), 10, F);
      if (F && d > 0) {
        OptimizeLoftFacePlate = false;
        LoftOptimizationResult = stBoundaryPointsAboveFaceplate;
        break;
      }
    }
  }

  // 4 to 10. The control net and the surface sampled from it.
  const int32_t T = SplinePointT, S = std::max(SplinePointS, 1);
  if (T < 1) throw Exception("SplinePointT must be at least 1");
  TSplineControlNet Net(X, N);
  BuildSplineControlNet(*this, Nodes1, Nodes2, Net);
  const std::vector<TSysVertex*>& Bottom1 = Net.Bottom1;
  const std::vector<TSysVertex*>& Bottom2 = Net.Bottom2;
  TOwnedGrid Surface((X + 3) * T, N * S), Offset((X + 3) * T, N * S);
  TqeGridClass& SG = Surface.Grid;
  TqeGridClass& OG = Offset.Grid;
  // Push keeps the longer offset per cell, so the grid has to start from zero vectors.
  for (int32_t r = 0; r < OG.RowCount(); ++r)
    for (int32_t c = 0; c < OG.ColCount(); ++c) OG.SetPoint(r, c, {0, 0, 0});
  EvaluateSplineSurface(Net.Control.Grid, SplineType, X, T, S, SG);

  // 11. Smoothing.
  if (M.LinksBuilt) M.FreeVertexFacetLinks();
  // With one extra layer and T = 2 there are 8 rows and the filter runs; without the layer there
  // are 6 and it does not.
  if (SG.RowCount() > 7) SG.AverageFilterRows(5, 3, true);

  // 12. Boundary vertices and facets.
  const int32_t Last = SG.RowCount() - 1;
  const int32_t Columns = N * S;
  // A column without its own boundary 2 vertex takes the nearest earlier one.
  const auto BottomOf = [&](int32_t c) -> TSysVertex* {
    for (int32_t k = 0; k < N; ++k)
      if (TSysVertex* V = Bottom2[static_cast<size_t>(Wrap(c - k, N))]) return V;
    throw Exception("Assign problem");
  };
  for (int32_t i = 0; i < Columns; ++i) {
    // A patch that reads columns h to h + 3 begins on column h + 1, hence the shift by one. With S
    // = 1 and N = 10, surface column 9 belongs to rim column 0. The same shift is in R below, and
    // the two must agree.
    const int32_t c = Wrap(i / S + 1, N);
    M.MoveVertex(Bottom1[static_cast<size_t>(c)], SG.ValidPointAtOrBefore(0, i));
    M.MoveVertex(BottomOf(c), SG.ValidPointAtOrBefore(Last, i));
  }
  if (PerformMinLoftEdgeLength)
    for (int32_t j = 1; j <= Last - 1; ++j) {
      // With automatic lengths the rows beside the rims are thinned less: a minimum of 0.4 becomes
      // 0.3 there. The rim rows stay out, as they stand for vertices of the mesh.
      const bool Outermost = j == 1 || j == Last - 1;
      SG.RemoveShortEdges(j,
                          AutomaticEdgeLengthCalculation && Outermost ? 0.75f * MinLoftEdgeLength : MinLoftEdgeLength);
    }
  for (int32_t j = 1; j <= Last - 1; ++j)
    for (int32_t c = 0; c < Columns; ++c)
      if (SG.GetTag(j, c) == TqeGridClass::TagValid) {
        // The cell gives up its vertex before the model takes it, so that it has one owner. Cells
        // removed by the thinning stay with Surface, which frees them below.
        Surface.Release(j, c);
        M.AppendVertex(SG.GetVertex(j, c));
      }
  // The first and last rows answer with the mesh's own rim vertices, which is what joins the band
  // to the mesh without a seam. A thinned cell answers with an earlier vertex of its row, so
  // corners of a triangle can coincide.
  const auto R = [&](int32_t j, int32_t h) -> TSysVertex* {
    h = Wrap(h, Columns);
    if (j == 0) return Bottom1[static_cast<size_t>(Wrap(h / S + 1, N))];
    if (j == Last) return BottomOf(Wrap(h / S + 1, N));
    return SG.ValidVertexAtOrBefore(j, h);
  };
  TBandFacets Band{M};
  for (int32_t h = 0; h < Columns; ++h)
    for (int32_t j = 0; j <= Last - 1; ++j) {
      // The strips next to boundary 2 stay unselected. With Last = 7 and T = 2, the first triangle
      // of a cell is selected for j up to 5 and the second for j up to 4.
      if (TSysFacet* F = Band.Add(R(j, h + 1), R(j, h), R(j + 1, h + 1)); F && j < Last - T / 2) F->Flags |= kSelected;
      if (TSysFacet* F = Band.Add(R(j + 1, h), R(j + 1, h + 1), R(j, h)); F && j < Last - 1 - T / 2)
        F->Flags |= kSelected;
    }
  if (OptimizeLoft || OptimizeLoftFacePlate) M.BuildVertexFacetLinks(true);
  Surface.FreeRemoved();
  Band.CheckZeroArea();

  // 13. Offset optimisation. The reference search serves the run after its
  // SetReferenceEar only; without one the optimisation is skipped.
  if (OptimizeLoft || OptimizeLoftFacePlate) {
    try {
      const auto Push = [&](TSearch3D& Search, int32_t From, int32_t To) {
        // A range whose start lies above its end does nothing. The ear's range below, 5 to
        // RowCount - 6, holds one row in a grid of 11 and none in a grid of 8.
        for (int32_t r = std::max(From, 0); r <= std::min(To, Last); ++r)
          for (int32_t c = 0; c < Columns; ++c) {
            if (SG.GetTag(r, c) != TqeGridClass::TagValid) continue;
            TSysFacet* F = nullptr;
            float d = Search.FindClosestFacet(SG.GetPoint(r, c), OptimizationSearchDistance, F);
            if (!F || !(d > 0)) d = 0;
            TVector3f n;
            EstimateVertexNormal(SG.ValidVertexAtOrBefore(r, c), true, n);
            // Ear and plate share one offset per cell and the larger wins: 0.4 from the ear and
            // 0.7 from the plate leave 0.7.
            if (d > VectorLength3f(OG.GetPoint(r, c))) OG.SetPoint(r, c, VectorScale3f(n, d));
          }
      };
      if (OptimizeLoft && ReferenceSearch) Push(*ReferenceSearch, 5, SG.RowCount() - 6);
      if (OptimizeLoftFacePlate && FacePlateSearch) Push(*FacePlateSearch, 1, SG.RowCount() - 2);
      // Blending the offsets before they are applied carries the push over to neighbouring cells
      // and avoids steps in the band. Without a later decimation it is done twice.
      OG.AverageFilter(5, true);
      if (!RefineDecimate) OG.AverageFilter(5, true);
      for (int32_t r = 1; r <= Last - 1; ++r)
        for (int32_t c = 0; c < Columns; ++c)
          if (SG.GetTag(r, c) == TqeGridClass::TagValid)
            M.MoveVertex(SG.GetVertex(r, c), VectorSub3f(SG.GetPoint(r, c), OG.GetPoint(r, c)));
    } catch (const std::exception& Raised) {
      // A failure here does not fail the run: the text is kept, the remaining steps follow and
      // Execute still returns 0.
      MessageText = Raised.what();
    }
  }

  // 14. Post-processing.
  M.Boundaries.Clear();
  M.RecalcNormals(nullptr, true, true);
  if (RefineDecimate && NumDecimateRefine > 0) {
    ExtendFacetSelection(&M, NumExtendSelection);
    DecimateAndRefine(M, ProgressGauge, NumDecimateRefine, DecimatePercentage, false);
    M.RecalcNormals(nullptr, true, true);
  }
  // 15. Face-plate push.
  if (OptimizeLoftFacePlate && FacePlateSearch && FacePlateModel && FacePlateModel->Facets.Count > 0)
    SnapFacetCornersToSurface(&M, FacePlateSearch.get(), true, 10, -0.02f, 1.0f);
  // 16.
  M.Facets.AndFlags(~kSelected);
  ReferenceSearch.reset();
  FacePlateSearch.reset();
}
