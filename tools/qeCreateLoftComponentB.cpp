// The Hermite loft between two boundary loops.
#include "tools/qeCreateLoftComponentB.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SurfaceSnapUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Reflection.h"
#include "tools/qeGridClassUnit.h"
#include "tools/qeLoftGridUnit.h"

// Joins two boundary loops of one mesh by a band of Hermite patches, one patch for each pair of
// neighbouring columns. Run prepares the loops, evens out their point counts if both were
// contracted, and makes the larger one boundary 1. MatchColumns gives each of its points a partner
// on boundary 2; averaged directions at both rims supply the tangents, and the sampled rows
// between the rims become new vertices. The band is then either kept alone as a preview or
// snapped, decimated, swapped and smoothed as the options ask. A registered maker also offers the
// component to the mesh operations.
WB_REGISTER_CLASS(TqeCreateLoftComponentB);

using namespace qeloft;

namespace {

constexpr uint32_t kCreateLoftComponentBSelected = 0x01;
// Tells the facets of the new band from the older ones, so that a preview can delete the latter.
constexpr uint32_t kPreviewFacet = 0x80;
constexpr int32_t kWindow = 20;

// The node of Loop nearest to P, walking backwards from the first node (the
// first of equal distances).
TSysVertexPtr* NearestWalkingBack(const TSysEdgeVertexPtrList& Loop, const TVector3f& P) {
  TSysVertexPtr* Best = nullptr;
  float BestDist = 0;
  TSysVertexPtr* N = Loop.First;
  for (int32_t k = 0; k < Loop.Count; ++k, N = N->Prev) {
    const float D = VectorDistance3f(N->Vertex->Position(), P);
    if (!Best || D < BestDist) {
      Best = N;
      BestDist = D;
    }
  }
  return Best;
}

// Splits the longest edge (the first of equal ones) of the stretch from
// From to To, walking forwards or backwards, at its midpoint, and puts the
// new vertex into the loop between the edge's ends. False when the stretch
// has no edge.
bool SplitLongestEdge(TSysModel& M, TSysEdgeVertexPtrList& Loop, TSysVertexPtr* From, TSysVertexPtr* To,
                      bool Forwards) {
  TSysVertexPtr* Best = nullptr;
  float BestLength = -1;
  // The walk must be able to reach To in the given direction. If From and To are the same node no
  // edge is looked at, and the caller gets false.
  for (TSysVertexPtr* N = From; N != To; N = Forwards ? N->Next : N->Prev) {
    TSysVertexPtr* Other = Forwards ? N->Next : N->Prev;
    const float L = VectorDistance3f(N->Vertex->Position(), Other->Vertex->Position());
    if (L > BestLength) {
      Best = N;
      BestLength = L;
    }
  }
  if (!Best) return false;
  // The node that comes first in the loop's own order.
  TSysVertexPtr* Before = Forwards ? Best : Best->Prev;
  // Walking backwards, the longest edge was found at its later end, so Before is the node ahead of
  // it. The insertion after the cursor then puts the new vertex between A and B in either
  // direction.
  TSysVertex* A = Before->Vertex;
  TSysVertex* B = Before->Next->Vertex;
  const TVector3f Mid = VectorScale3f(VectorAdd3f(A->Position(), B->Position()), 0.5f);
  // The mesh edge and the loop list are changed together; otherwise the loop would skip a vertex
  // that lies on the rim.
  TSysVertex* New = M.SplitEdge(A, B, Mid, false);
  Loop.Cursor = Before;
  Loop.InsertAfterCursor(New);
  return true;
}

// The limit ends the walk when To is not met, and the result is then Limit + 1.
int32_t StepsBetween(TSysVertexPtr* From, TSysVertexPtr* To, bool Forwards, int32_t Limit) {
  int32_t n = 0;
  for (TSysVertexPtr* N = From; N != To && n <= Limit; N = Forwards ? N->Next : N->Prev) ++n;
  return n;
}

// Evens out the point counts of the two loops window by window, so that
// every 20 edges of boundary 1 face 20 edges of boundary 2.
void BalanceBoundaries(TSysModel& M, TSysEdgeVertexPtrList& B1, TSysEdgeVertexPtrList& B2) {
  // Taken before any split, because splits on boundary 1 raise its count and would lengthen the
  // walk. With 45 points the walk ends after the third window at the latest, as 60 > 45.
  const int32_t Initial = B1.Count;
  int32_t Windows = 0;
  TSysVertexPtr* P = B1.First;
  while (P) {
    TSysVertexPtr* R = P;
    for (int32_t k = 0; k < kWindow && R; ++k) R = R->Next;
    if (!R) break;
    ++Windows;
    TSysVertexPtr* Q = NearestWalkingBack(B2, P->Vertex->Position());
    TSysVertexPtr* S = NearestWalkingBack(B2, R->Vertex->Position());
    // Boundary 2 runs the other way, so its stretch is counted and split backwards.
    const int32_t n = StepsBetween(Q, S, false, B2.Count);
    // The side with fewer edges is split. If boundary 2 has 17 edges against the 20 of the window,
    // i is 3 and it gets three splits; with 22, i is -2 and boundary 1 gets two. Each split looks
    // for the longest edge anew, so the new points spread out.
    const int32_t i = kWindow - n;
    bool Split = false;
    for (int32_t k = 0; k < std::abs(i); ++k) {
      // An empty stretch (both ends at one vertex) has nothing to split.
      if (i > 0 ? !SplitLongestEdge(M, B2, Q, S, false) : !SplitLongestEdge(M, B1, P, R, true)) break;
      Split = true;
    }
    // Back at the first node with nothing split, another round would find the same windows again.
    if (R == B1.First && !Split) break;
    if (kWindow * Windows > Initial) break;
    P = R;
  }
}

// Null means that the basis is accepted; stHermite gets there by the default branch.
const char* RefusedBasisText(TqeSplineType Type) {
  switch (Type) {
    case stCatmullRom:
      return "CatMull-Rom surface not implemented for qeCreateLoftComponentB (only Hermite)";
    case stUNB:
      return "UNB surface not implemented for qeCreateLoftComponentB (only Hermite)";
    case stBezier:
      return "Bezier surface not implemented for qeCreateLoftComponentB (only Hermite)";
    case stPolyLine:
      return "PolyLine surface not implemented for qeCreateLoftComponentB (only Hermite)";
    case stKochanek:
      return "Kochanek surface not implemented for qeCreateLoftComponentB (only Hermite)";
    default:
      return nullptr;
  }
}

// The rim loft that the mesh operations' close-model component asks for.
std::unique_ptr<TOperationComponent> MakeRimLoftComponent(const TRimLoftRequest& Request) {
  auto loft = std::make_unique<TqeCreateLoftComponentB>();
  loft->OModel = Request.Model;
  loft->RefineDecimate = Request.RefineDecimate;
  loft->NumExtendSelection = Request.NumExtendSelection;
  loft->Smooth = Request.Smooth;
  loft->SmoothIterations = Request.SmoothIterations;
  loft->SmoothLevel = Request.SmoothLevel;
  loft->SplineType = stHermite;
  loft->OptimizeLoft = Request.OptimizeLoft;
  loft->WeightFactorTop = Request.WeightFactorTop;
  loft->WeightFactorBottom = Request.WeightFactorBottom;
  // Comes after OptimizeLoft has been copied, because SetReferenceEar hands that option on to the
  // reference holder.
  if (Request.ReferenceEar) loft->SetReferenceEar(Request.ReferenceEar);
  return loft;
}

}  // namespace

// The mesh operations get the maker as a function pointer and the loft as a plain
// TOperationComponent, so they need not know this class.
WB_LINKED_REGISTRAR(qeCreateLoftComponentB, RegisterRimLoftMaker(&MakeRimLoftComponent));

// Makes one greedy pass where MatchColumnsByTrials tries each start. Both loops need at least one
// point, and Nodes1 should be the larger: the surplus N - N2 is the number of repeats allowed, so
// 10 columns against 8 points can repeat twice, and at least 8 columns step on.
std::vector<int32_t> qeloft::MatchColumns(const std::vector<TSysVertexPtr*>& Nodes1,
                                          const std::vector<TSysVertexPtr*>& Nodes2) {
  const auto N = static_cast<int32_t>(Nodes1.size());
  const auto N2 = static_cast<int32_t>(Nodes2.size());
  const auto P2 = [&](int32_t x) { return Nodes2[static_cast<size_t>(((x % N2) + N2) % N2)]->Vertex->Position(); };
  std::vector<int32_t> Assigned(static_cast<size_t>(N));
  // Boundary 2 runs against boundary 1, so it is walked backwards; the start
  // is its point nearest to boundary 1's first (the first of equal ones met
  // walking backwards from its own first).
  const TVector3f First = Nodes1[0]->Vertex->Position();
  int32_t x = 0;
  // Index N2 - k is the same point as -k: with 8 points and k = 3 it is point 5.
  for (int32_t k = 1; k < N2; ++k)
    if (VectorDistance3f(P2(-k), First) < VectorDistance3f(P2(x), First)) x = N2 - k;
  int32_t Surplus = N - N2, Run = 0;
  for (int32_t i = 0; i < N; ++i) {
    const TVector3f P = Nodes1[static_cast<size_t>(i)]->Vertex->Position();
    // A column stays on the current point only if that is no farther than the next, repeats are
    // left, and fewer than five were made in a row. The last condition keeps long fans of
    // triangles from gathering at one vertex.
    if (VectorDistance3f(P, P2(x)) > VectorDistance3f(P, P2(x - 1)) || Surplus <= 0 || Run >= 5) {
      --x;
      Run = 0;
    } else {
      --Surplus;
      ++Run;
    }
    Assigned[static_cast<size_t>(i)] = ((x % N2) + N2) % N2;
  }
  return Assigned;
}

TqeCreateLoftComponentB::TqeCreateLoftComponentB() {
  // Ten rows mean the two rims and eight rows of new vertices between them.
  SplineType = stHermite;
  ExtraControlPoints = 0;
  SplinePointT = 10;
}

int32_t TqeCreateLoftComponentB::SetReferenceEar(TSysModel* Model) {
  return References.SetReferenceEar(Model, OptimizeLoft, LoftOptimizationResult, MessageText);
}

int32_t TqeCreateLoftComponentB::SetFacePlate(TSysModel* Model) {
  return References.SetFacePlate(Model, OptimizeLoftFacePlate, LoftOptimizationResult, MessageText);
}

int32_t TqeCreateLoftComponentB::Execute() {
  try {
    if (!OModel) throw Exception("OModel = nil");
    Run(*OModel);
    OModel->Boundaries.Clear();
    OModel->Facets.FreeSearchCube();
    OModel->Vertices.FreeSearchCube();
    ForgetBoundaries();
    return 0;
  } catch (const std::exception& E) {
    MessageText = LoftFailureText(E);
    ForgetBoundaries();
    return -1;
  }
}

void TqeCreateLoftComponentB::Run(TSysModel& M) {
  if (ProgressGauge) ProgressGauge->SetProgress(0);
  // 1. Checks.
  if (ExtraControlPoints != 0) throw Exception("No extra layers of control points are supported at present");
  // 2 and 3. Choosing and preparing the boundaries.
  float E = 0;
  // With nothing to bridge, Run returns here and Execute still reports 0.
  if (!PrepareBoundaries(M, 1.0f, E)) return;
  if (ContractBoundary1 && ContractBoundary2) {
    // 4. Balancing.
    if (!M.LinksBuilt) M.BuildVertexFacetLinks(true);
    // Has to come before the loops are turned into node lists, since it adds points to both, and
    // before the swap, since the counts may change which loop is the larger.
    BalanceBoundaries(M, *Boundary1, *Boundary2);
  }
  M.RecalcNormals(nullptr, true, true);
  // MatchColumns counts its repeats from N - N2, which needs boundary 1 to have at least as many
  // points.
  if (Boundary1->Count < Boundary2->Count) std::swap(Boundary1, Boundary2);
  const std::vector<TSysVertexPtr*> Nodes1 = OrientedLoopNodes(*Boundary1);
  const std::vector<TSysVertexPtr*> Nodes2 = OrientedLoopNodes(*Boundary2);
  const auto N = static_cast<int32_t>(Nodes1.size());
  const auto N2 = static_cast<int32_t>(Nodes2.size());
  if (N < 3 || N2 < 3) throw Exception("Boundary has too few points");

  // 5. Face-plate check.
  LoftOptimizationResult = stOK;
  if (OptimizeLoftFacePlate && References.HasFacePlate()) {
    TSearch3D PlateSearch;
    PlateSearch.BuildForFacets(*References.FacePlate(), false, nullptr, 0, 100);
    // Everything within 5 counts, so a search a little wider finds it all.
    const auto Distances = [&](const std::vector<TSysVertexPtr*>& Loop) {
      std::vector<float> D;
      for (TSysVertexPtr* Node : Loop) {
        TSysFacet* F = nullptr;
        const float d = PlateSearch.FindClosestFacet(Node->Vertex->Position(), 6, F);
        // A point with no facet in reach gets a distance far beyond 5, so it counts neither in the
        // sums nor in the test.
        D.push_back(F ? d : 1e20f);
      }
      return D;
    };
    const std::vector<float> D1 = Distances(Nodes1), D2 = Distances(Nodes2);
    const auto SumNear = [](const std::vector<float>& D) {
      double S = 0;
      for (float d : D)
        if (std::fabs(d) <= 5) S += std::fabs(d);
      return S;
    };
    // Only one loop is tested: the one with the larger sum of distances within 5, boundary 1 on a
    // tie. Distances of 1, 2 and 7 sum to 3, as 7 is left out; a single -4 on the other loop sums
    // to 4, so that loop is tested, and having no positive distance it leaves the optimisation on.
    const std::vector<float>& Tested = SumNear(D2) > SumNear(D1) ? D2 : D1;
    for (float d : Tested)
      if (d > 0 && d <= 5) {
        OptimizeLoftFacePlate = false;
        LoftOptimizationResult = stBoundaryPointsAboveFaceplate;
        break;
      }
  }

  // 6. Matching boundary 2 to the columns.
  const std::vector<int32_t> Assigned = qeloft::MatchColumns(Nodes1, Nodes2);

  // 7. Filling the boundary rows.
  TOwnedGrid Control(4, N);
  TqeGridClass& CG = Control.Grid;
  std::vector<TSysVertex*> Bottom1(static_cast<size_t>(N)), Bottom2(static_cast<size_t>(N), nullptr);
  CG.RowLength[0] = N;
  CG.RowLength[3] = N;
  for (int32_t i = 0; i < N; ++i) {
    TSysVertex* V = Nodes1[static_cast<size_t>(i)]->Vertex;
    CG.SetPointWithFacets(0, i, FacetsOf(V), V->Position());
    Bottom1[static_cast<size_t>(i)] = V;
  }
  for (int32_t i = 0; i < N; ++i) {
    const int32_t Previous = Assigned[static_cast<size_t>(i == 0 ? N - 1 : i - 1)];
    // Columns that repeat their predecessor's point become gaps and have no rim vertex yet; theirs
    // is filled in before the facets are made. Column 0 is left to the seam test below.
    if (i > 0 && Assigned[static_cast<size_t>(i)] == Previous) {
      CG.MarkCell(3, i, TqeGridClass::TagGap);
      continue;
    }
    TSysVertex* V = Nodes2[static_cast<size_t>(Assigned[static_cast<size_t>(i)])]->Vertex;
    CG.SetPointWithFacets(3, i, FacetsOf(V), V->Position());
    Bottom2[static_cast<size_t>(i)] = V;
  }
  // Column 0 already had its cell filled. Its entry in Bottom2 can stay, as it is the same vertex
  // that the last column ends up with.
  if (Assigned[static_cast<size_t>(N - 1)] == Assigned[0]) CG.ResetCell(3, 0, TqeGridClass::TagGap);
  FillRowGaps(CG, 3);

  // 8. Tangent rows.
  std::vector<TVector3f> D1(static_cast<size_t>(N)), D2(static_cast<size_t>(N));
  std::vector<char> Gap1(static_cast<size_t>(N), 0), Gap2(static_cast<size_t>(N), 0);
  for (int32_t i = 0; i < N; ++i) {
    D1[static_cast<size_t>(i)] = OutwardDirection(CG, 0, i);
    const int32_t Tag = CG.GetTag(3, i);
    if (Tag == TqeGridClass::TagValid) {
      D2[static_cast<size_t>(i)] = OutwardDirection(CG, 3, i);
    } else if (Tag == TqeGridClass::TagGap) {
      CG.MarkCell(2, i, TqeGridClass::TagGap);
      CG.MarkCell(3, i, TqeGridClass::TagGap);
      Gap2[static_cast<size_t>(i)] = 1;
    } else {
      throw Exception("Assign problem");
    }
  }
  const std::vector<TVector3f> A1 = AverageDirections(D1, Gap1, AverageVector1);
  const std::vector<TVector3f> A2 = AverageDirections(D2, Gap2, AverageVector2);
  for (int32_t i = 0; i < N; ++i) {
    // The signs differ so that the step from row 0 to row 1 and the step from row 2 to row 3 both
    // run across the band in the same sense, from boundary 1 towards boundary 2. MeanTangent
    // relies on this.
    CG.SetPoint(1, i, VectorAdd3f(CG.GetPoint(0, i), A1[static_cast<size_t>(i)]));
    if (!Gap2[static_cast<size_t>(i)]) CG.SetPoint(2, i, VectorSub3f(CG.GetPoint(3, i), A2[static_cast<size_t>(i)]));
  }

  // 9. Hermite evaluation.
  if (const char* Refused = RefusedBasisText(SplineType)) throw Exception(Refused);
  const int32_t T = SplinePointT;
  const int32_t S = std::max(SplinePointS, 1);
  // With fewer than two rows, both rims would fall on the same row.
  if (T < 2) throw Exception("SplinePointT must be at least 2");
  TOwnedGrid Surface(T, N * S);
  TqeGridClass& SG = Surface.Grid;
  std::vector<double> Ts(static_cast<size_t>(T), 0.0);
  // The sine places the rows closer together near the rims than in the middle. With T = 10, row 1
  // is at about 0.08, row 2 at 0.16, row 4 at 0.38 and row 5 at 0.5. Row 9 comes out at 0.92, but
  // no vertex is made from it: the facets use the rim of boundary 2 there.
  for (int32_t j = 1; j < T; ++j) Ts[static_cast<size_t>(j)] = (std::sin(1.2566371 * (2.0 * j / T - 1)) + 1) / 2;
  const auto At = [&](int32_t Row, int32_t Col) { return CG.ValidPointAtOrBefore(Row, ((Col % N) + N) % N); };
  // The mean of five unit vectors around Col, wrapped at the seam. It has length 1 where they
  // agree and is shorter where they diverge, which weakens the tangent at a ragged stretch of the
  // rim. A gap column counts with the values of an earlier one.
  const auto MeanTangent = [&](int32_t Col, int32_t From, int32_t To) {
    double Sum[3] = {0, 0, 0};
    for (int32_t c = Col - 2; c <= Col + 2; ++c) {
      const TVector3f u = VectorNormalize3f(VectorSub3f(At(To, c), At(From, c)));
      Sum[0] += u.X;
      Sum[1] += u.Y;
      Sum[2] += u.Z;
    }
    return TVector3f{static_cast<float>(Sum[0] * 0.2), static_cast<float>(Sum[1] * 0.2),
                     static_cast<float>(Sum[2] * 0.2)};
  };
  for (int32_t g = 0; g < N; ++g) {
    // For the last column h is N, which At wraps to column 0, so the band closes on itself.
    const int32_t h = g + 1;
    THermitePatch Patch;
    Patch.A0 = At(0, g);
    Patch.A1 = At(3, g);
    Patch.B0 = At(0, h);
    Patch.B1 = At(3, h);
    Patch.U0 = MeanTangent(g, 0, 1);
    Patch.U1 = MeanTangent(g, 2, 3);
    Patch.V0 = MeanTangent(h, 0, 1);
    Patch.V1 = MeanTangent(h, 2, 3);
    ScaleCrossTangents(Patch, WeightFactorTop, WeightFactorBottom);
    Patch.S0 = VectorNormalize3f(VectorSub3f(Patch.B0, Patch.A0));
    Patch.S1 = VectorNormalize3f(VectorSub3f(Patch.B1, Patch.A1));
    Patch.R0 = VectorNormalize3f(VectorSub3f(Patch.B0, At(0, g + 2)));
    Patch.R1 = VectorNormalize3f(VectorSub3f(Patch.B1, At(3, g + 2)));
    Patch.W[0] = VectorNormalize3f(VectorSub3f(At(1, h), Patch.A0));
    Patch.W[1] = VectorNormalize3f(VectorSub3f(At(2, h), Patch.A1));
    Patch.W[2] = VectorNormalize3f(VectorSub3f(At(1, h), At(0, g + 2)));
    Patch.W[3] = VectorNormalize3f(VectorSub3f(At(3, h), At(2, g + 2)));
    // k / S stays below 1, because the next patch supplies the column at its own start.
    for (int32_t k = 0; k < S; ++k)
      for (int32_t j = 0; j < T; ++j) {
        const TVector3f P = Patch.Evaluate(static_cast<double>(k) / S, Ts[static_cast<size_t>(j)]);
        SG.SetX(j, g * S + k, P.X);
        SG.SetY(j, g * S + k, P.Y);
        SG.SetZ(j, g * S + k, P.Z);
      }
  }

  // 10. Thinning and facets.
  if (M.LinksBuilt) M.FreeVertexFacetLinks();
  if (PerformMinLoftEdgeLength)
    for (int32_t j = 1; j <= T - 2; ++j) SG.RemoveShortEdges(j, MinLoftEdgeLength);
  for (int32_t j = 1; j <= T - 2; ++j)
    for (int32_t c = 0; c < N * S; ++c)
      if (SG.GetTag(j, c) == TqeGridClass::TagValid) {
        // The vertex leaves the grid before the model takes it over, so it has one owner. Removed
        // cells are skipped here and freed with the grid's own vertices later.
        Surface.Release(j, c);
        M.AppendVertex(SG.GetVertex(j, c));
      }
  // A column without its own boundary 2 vertex takes the nearest earlier one.
  for (int32_t i = 0; i < N; ++i)
    if (!Bottom2[static_cast<size_t>(i)]) {
      for (int32_t k = 1; k <= N; ++k) {
        TSysVertex* V = Bottom2[static_cast<size_t>(((i - k) % N + N) % N)];
        if (V) {
          Bottom2[static_cast<size_t>(i)] = V;
          break;
        }
      }
    }
  const int32_t Columns = N * S;
  // Rows 0 and T - 1 give the existing rim vertices, so the band shares them with the mesh. A
  // patch starts on its own column, so k / S needs no shift: with S = 2, columns 4 and 5 both
  // belong to rim column 2.
  const auto R = [&](int32_t j, int32_t k) -> TSysVertex* {
    k = ((k % Columns) + Columns) % Columns;
    if (j == 0) return Bottom1[static_cast<size_t>(k / S)];
    if (j == T - 1) return Bottom2[static_cast<size_t>(k / S)];
    return SG.ValidVertexAtOrBefore(j, k);
  };
  const bool PreviewRun = Preview;
  TBandFacets Band{M};
  const auto AddBandFacet = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    TSysFacet* F = Band.Add(a, b, c);
    // Add can return null, and then there is no facet to flag and the corners stay unmarked by
    // this call.
    if (!F) return;
    F->Flags |= kCreateLoftComponentBSelected | (PreviewRun ? kPreviewFacet : 0);
    a->Flags |= kCreateLoftComponentBSelected;
    b->Flags |= kCreateLoftComponentBSelected;
    c->Flags |= kCreateLoftComponentBSelected;
  };
  for (int32_t k = 0; k < Columns; ++k)
    for (int32_t j = 0; j <= T - 2; ++j) {
      // Both triangles of a cell share the diagonal from (j, k) to (j + 1, k + 1) and run along it
      // in opposite directions, which gives them the same orientation. Changing the corner order
      // in one of them would turn it over.
      AddBandFacet(R(j, k + 1), R(j, k), R(j + 1, k + 1));
      AddBandFacet(R(j + 1, k), R(j + 1, k + 1), R(j, k));
    }
  if (OptimizeLoft || OptimizeLoftFacePlate || PreviewRun) M.BuildVertexFacetLinks(true);
  Surface.FreeRemoved();
  Band.CheckZeroArea();

  if (PreviewRun) {
    // 12. Only the new band stays.
    std::vector<TSysFacet*> Old;
    // The old facets are collected first, since deleting from the list while walking it would
    // upset the walk.
    for (TSysFacet* F : M.Facets)
      if (!(F->Flags & kPreviewFacet)) Old.push_back(F);
    for (TSysFacet* F : Old) M.DeleteFacet(F, true);
    for (TSysFacet* F : M.Facets) F->Flags = 0;
    for (TSysVertex* V : M.Vertices) V->Flags &= ~kCreateLoftComponentBSelected;
    // A preview skips the post-processing and does not reach the release of the reference search
    // at the end.
    return;
  }

  // 11. Post-processing.
  if (OptimizeLoft && References.HasReference())
    SnapVerticesToSurface(&M, References.Reference(), References.ReferenceSearch(), true, 5, -0.01f, 1.0f, 3);
  M.Boundaries.Clear();
  M.RecalcNormals(nullptr, true, false);
  // Set by each optional step that reworks the mesh, so that the normals are computed once after
  // the last of them.
  bool Reworked = false;
  if (RefineDecimate && NumDecimateRefine > 0) {
    Reworked = true;
    ExtendFacetSelection(&M, NumExtendSelection);
    DecimateAndRefine(M, ProgressGauge, NumDecimateRefine, DecimatePercentage, FastDecimate);
  }
  if (SwapEdges) {
    Reworked = true;
    EdgeSwapModel(nullptr, &M, ProgressGauge, TEdgeSwapOptions{true, true, false});
  }
  if (Smooth) {
    Reworked = true;
    // The selection is extended here as well as before the decimation, so with both options on the
    // call is made twice.
    ExtendFacetSelection(&M, NumExtendSelection);
    EdgeSwapSmoothModel(&M, ProgressGauge, TEdgeSwapSmoothOptions{true, true}, SmoothIterations, SmoothLevel);
  }
  if (Reworked) M.RecalcNormals(nullptr, true, true);
  if (OptimizeLoftFacePlate && References.HasFacePlate()) PushVerticesToOwnSurface(&M, true, 5, 0.0f, 1.0f);
  M.Facets.AndFlags(~kCreateLoftComponentBSelected);
  // The band's corners were flagged along with its facets, so both lists have to be cleared for a
  // later run to start without a selection.
  for (TSysVertex* V : M.Vertices) V->Flags &= ~kCreateLoftComponentBSelected;
  References.FreeReferenceSearch();
}
