#include "meshops/qeCloseHolesComponentC.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/FacetTagUnit.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/qe2DGridUtilUnit.h"
#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TqeCloseHolesComponentC);

namespace {

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kCloseHolesComponentCRed = 0xFF0000;

// A failure whose own text is the message, not the one the status gives.
WB_DECLARE_EXCEPTION(EHoleGridRefused, Exception);

std::string StatusMessage(uint8_t Status) {
  static const char* const texts[] = {"Unknown error.", "Eigen vectors not orthogonal.",
                                      "Try to increase the grid structure.", "Try to redefine the grid structure.",
                                      "Forced error state due to failed closure."};
  return std::string("Failed to rebuild qeCloseHolesComponentA: ") + texts[Status < 5 ? Status : 0];
}

int32_t RoundI(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

// The transposed direction part of M applied to V: world normals into the
// frame when M maps the frame to the world.
TVector3f DirTransformTransposed(const TVector3f& V, const TMatrix4x4f& M) {
  return {M[0][0] * V.X + M[1][0] * V.Y + M[2][0] * V.Z, M[0][1] * V.X + M[1][1] * V.Y + M[2][1] * V.Z,
          M[0][2] * V.X + M[1][2] * V.Y + M[2][2] * V.Z};
}

// The first facet of A's list that has B as a corner; nil when none.
TSysFacet* FacetOnSide(TSysVertex* A, TSysVertex* B) {
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B)) return f;
  return nullptr;
}

// The rows and columns that some nodes of a grid span; empty at first.
struct TCellBox {
  int32_t Row0 = 1000000000, Row1 = -1, Col0 = 1000000000, Col1 = -1;
  void Add(int32_t Row, int32_t Col) {
    Row0 = std::min(Row0, Row), Row1 = std::max(Row1, Row);
    Col0 = std::min(Col0, Col), Col1 = std::max(Col1, Col);
  }
};

// The box of the nodes set in G.
TCellBox SetNodes(const Tqe2DSampleGrid& G) {
  TCellBox box;
  int32_t err = 0;
  for (int32_t i = 0; i < G.GetRows(); ++i)
    for (int32_t j = 0; j < G.GetCols(); ++j)
      if (G.GetNode(i, j, err)->Tag == gaSet) box.Add(i, j);
  return box;
}

bool Valid(const Tqe2DGridSample* A, const Tqe2DGridSample* B, const Tqe2DGridSample* C) {
  if (A->Tag != gaSet || B->Tag != gaSet || C->Tag != gaSet) return false;
  const auto apart = [](const Tqe2DGridSample* P, const Tqe2DGridSample* Q) {
    return VectorSqrLength3f(VectorSub3f(P->Position(), Q->Position())) > 1e-6f;
  };
  return apart(A, B) && apart(B, C) && apart(A, C);
}

}  // namespace

// The working state of one loop: the frame, the grids and the patch.
// Going out of scope frees the grids' nodes that did not become model
// vertices, however the closing ends.
struct TqeCloseHolesComponentC::TLoopWork {
  TSysEdgeVertexPtrList* Loop = nullptr;
  std::vector<TSysVertex*> Vertices;
  // Positions in the frame.
  std::vector<TVector3f> Local;
  TVector3f Centre{}, Normal{};
  float MaxDevX = 0, MaxDevZ = 0, MeanDevX = 0, MeanDevZ = 0;
  TMatrix4x4f ToFrame{}, FromFrame{};
  int32_t Rows = 0, Cols = 0;
  float MinX = 0, MinZ = 0;
  // The rows' and the columns' interpolations start from the same
  // rasterised loop, whose tangents they share.
  std::unique_ptr<Tqe2DSampleGrid> PosX, PosZ, Tan, Result;
  // The loop's normals in the frame, by loop vertex.
  std::vector<TVector3f> Normals;
  // The cells of the rasterised loop: the nodes that the interpolation
  // sets lie between them, and so does the inside of a fill that did not
  // leak (a fill that reaches past them reaches the grid's edge); the grid's
  // wide margins round a small loop are never touched.
  TCellBox LoopCells;
  // The set result nodes once the grids are blended (and smoothed).
  TCellBox ResultCells;
  // The model vertex made of each result node, row by row; a node becomes
  // one only when a patch facet first takes it, most of the grid never does.
  std::vector<TSysVertex*> Made;
  // The curve samples of the row or column being filled (kept for the next).
  std::vector<TVector3f> Samples;
  bool HasTexture = false;
  std::unique_ptr<TSysEdgeVertexPtrList> Patch;
  bool PatchFailed = false;
};

TqeCloseHolesComponentC::TqeCloseHolesComponentC() = default;
TqeCloseHolesComponentC::~TqeCloseHolesComponentC() = default;

void TqeCloseHolesComponentC::SetHolePoint(const TVector3f& P) {
  holePoint_ = P;
  holePointMode_ = true;
}

void TqeCloseHolesComponentC::SetHoleLine(const TVector3f& A, const TVector3f& B) {
  holeLine_[0] = A;
  holeLine_[1] = B;
  holePointMode_ = false;
}

void TqeCloseHolesComponentC::SetUserFrame(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3,
                                           const TVector3f& P4) {
  userFrame_[0] = P1;
  userFrame_[1] = P2;
  userFrame_[2] = P3;
  userFrame_[3] = P4;
}

int32_t TqeCloseHolesComponentC::Execute() {
  MessageText.clear();
  SetProgressPercent(0);
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  model_ = OModel;
  TSysModel backup;
  if (RestoreOnFailure) backup.Assign(*model_, 0, /*CopySplineModels=*/true);
  const auto restore = [&] {
    if (!RestoreOnFailure) return;
    model_->Assign(backup, 0, /*CopySplineModels=*/true);
    model_->BuildVertexFacetLinks(/*UsePool=*/true);
    // A mesh whose loops cannot be found (a side of three facets) is what
    // made the run fail: it is given back as it was, without loops, instead
    // of the same failure escaping the restore.
    try {
      BuildBoundaryLoops(model_, model_->Boundaries);
    } catch (const std::exception&) {
      model_->Boundaries.Clear();
    }
  };
  status_ = 0;
  owedCornerNormals_ = 0;
  // A failed run that keeps its model and stitched nothing keeps it with the
  // corner normals it would have had; a restored model has its own.
  const auto fail = [&] {
    SettleCornerNormals(/*WillBeRecomputed=*/RestoreOnFailure);
    restore();
    return -1;
  };
  try {
    Run();
  } catch (const EHoleGridRefused& e) {
    MessageText = e.what();
    return fail();
  } catch (const EAbort& e) {
    MessageText = e.what();
    return fail();
  } catch (const std::exception&) {
    MessageText = StatusMessage(status_);
    return fail();
  }
  if (status_ == 4) {
    restore();
    return -1;
  }
  SetProgressPercent(100);
  return status_ == 0 ? 0 : 1;
}

void TqeCloseHolesComponentC::Run() {
  passCount_ = 0;
  numberedCorners_.clear();
  if (OnlyChangedCornerNormals)
    for (TSysFacet* f : model_->Facets) {
      if (f->GetSpare1() == 0) continue;
      if (numberedCorners_.size() < f->GetSpare1()) numberedCorners_.resize(f->GetSpare1());
      numberedCorners_[f->GetSpare1() - 1] = {f->Vertex[0]->Spare2, f->Vertex[1]->Spare2, f->Vertex[2]->Spare2};
    }
  model_->BuildVertexFacetLinks(/*UsePool=*/true);
  // The mean side of the facets comes from the loop search's own walk.
  float mean = 0;
  BuildBoundaryLoops(model_, model_->Boundaries, mean);
  meanSide_ = mean;
  cellX_ = cellZ_ = mean * PercentageEdgeLength / 100.0f;
  loopsAtStart_ = model_->Boundaries.Count;
  const bool single = HoleCloseType == stAutomaticSingle || HoleCloseType == stUserSingle;
  bool stitched = false;
  for (;;) {
    TSysEdgeVertexPtrList* current = ChooseHole();
    PrepareTags();
    stitched = false;
    if (current) {
      std::vector<TSysEdgeVertexPtrList*> loops;
      if (single)
        loops.push_back(current);
      else
        for (TSysEdgeVertexPtrList* loop : model_->Boundaries) loops.push_back(loop);
      for (size_t i = 0; i < loops.size(); ++i) {
        const int32_t index = single ? loops[i]->Index : static_cast<int32_t>(i);
        if (loops[i]->Count <= 5 || (SkipLargest && index == longestIndex_)) continue;
        if (CloseLoop(loops[i])) stitched = true;
      }
    }
    SettleCornerNormals(/*WillBeRecomputed=*/false);
    if (ConnectBoundaries) {
      SelectFacetsWithOtherTag(model_, -1);
      ClearFacetTags(model_);
    }
    model_->Boundaries.Clear();
    if (stitched) PostProcessSelection();
    RecalcNormalsOfFlaggedFacets(model_, 1);
    model_->Facets.AndFlags(254);
    model_->Vertices.AndFlags(254);
    SetProgressPercent(30.0f * (passCount_ + 1));
    if (!ConnectBoundaries) break;
    ++passCount_;
    if (!NextPass()) break;
  }
  if (ConnectBoundaries && !stitched) status_ = 4;
}

TSysEdgeVertexPtrList* TqeCloseHolesComponentC::ChooseHole() {
  const float minCell = std::min(cellX_, cellZ_);
  TSysEdgeVertexPtrList* loop = nullptr;
  const auto choose = [&] {
    loop = nullptr;
    if (HoleCloseType == stUserSingle) {
      const TVector3f centroid =
          VectorScale3f(VectorAdd3f(VectorAdd3f(userFrame_[0], userFrame_[1]), userFrame_[2]), 0.33333334f);
      FindBoundaryNearestLine(model_, loop, VectorNormalize3f(VectorSub3f(centroid, userFrame_[3])), userFrame_[3]);
    } else if (holePointMode_) {
      FindBoundaryNearestPoint(model_, loop, holePoint_);
    } else {
      FindBoundaryNearestLine(model_, loop, VectorNormalize3f(VectorSub3f(holeLine_[1], holeLine_[0])), holeLine_[0]);
    }
  };
  if (HoleCloseType == stAutomaticSingle || HoleCloseType == stUserSingle) {
    choose();
    if (loop) {
      RegularizeBoundary(*model_, *loop, /*SmoothBefore=*/false, 0.9f * minCell, minCell, /*SmoothAfter=*/false, 0.85f,
                         0.99f, 0.2f, /*CornerNormals=*/false);
      owedCornerNormals_ = model_->Vertices.Count;
      // Collapsing the rim's short sides can take a vertex of a loop that
      // runs close by: the loops are found again before the hole is chosen
      // once more.
      model_->Boundaries.Clear();
      BuildBoundaryLoops(model_, model_->Boundaries);
      choose();
    }
  } else {
    if (model_->Boundaries.Count > 0)
      RegularizeAllBoundaries(*model_, /*SmoothBefore=*/false, /*SmoothAfter=*/false, 0.9f * minCell, minCell, 0.85f,
                              0.99f, 0.2f);
    loop = model_->Boundaries.First;
  }
  if (loop) SelectFacetsAroundLoop(loop);
  return loop;
}

void TqeCloseHolesComponentC::PrepareTags() {
  NumberBoundaryLoops(model_, /*SelectVertices=*/false);
  if (ConnectBoundaries) SetFacetTags(model_, -1);
  if (HoleCloseType != stAutomaticAll) SkipLargest = false;
  longestIndex_ = -1;
  if (SkipLargest) FindLongestBoundary(model_, longestIndex_);
}

bool TqeCloseHolesComponentC::CloseLoop(TSysEdgeVertexPtrList* Loop) {
  TLoopWork w;
  w.Loop = Loop;
  for (TSysVertex* v : *Loop) w.Vertices.push_back(v);
  w.Patch = std::make_unique<TSysEdgeVertexPtrList>();
  w.Patch->SetCircular(/*Value=*/true);
  if (!model_->LinksBuilt) model_->BuildVertexFacetLinks(/*UsePool=*/true);
  LoopStatistics(w, /*InFrame=*/false);
  BuildFrame(w);
  LoopStatistics(w, /*InFrame=*/true);
  if (passCount_ == 0) AdjustCellSize(w);
  PrepareGrids(w);
  status_ = InterpolateInterior(w);
  // A loop that cannot be interpolated stays open; the model never left its
  // place, so there is nothing to move back.
  if (status_ != 0) return false;
  BlendGrids(w);
  w.ResultCells = SetNodes(*w.Result);
  StaggerOddRows(w);
  BuildPatch(w);
  if (!ConnectBoundaries || Loop->Count == 0 || !w.Patch || w.Patch->Count == 0 || w.PatchFailed) return false;
  StitchPatch(w);
  return true;
}

void TqeCloseHolesComponentC::LoopStatistics(TLoopWork& w, bool InFrame) const {
  const size_t n = w.Vertices.size();
  if (n == 0) return;
  if (!InFrame) {
    TVector3d sum{};
    for (TSysVertex* v : w.Vertices) sum = VectorAdd3d(sum, {v->X, v->Y, v->Z});
    w.Centre = {static_cast<float>(sum.X / n), static_cast<float>(sum.Y / n), static_cast<float>(sum.Z / n)};
    TVector3f normal{};
    for (size_t k = 0; k < n; ++k) {
      const TVector3f a = VectorSub3f(w.Vertices[(k + 1) % n]->Position(), w.Centre);
      const TVector3f b = VectorSub3f(w.Vertices[k]->Position(), w.Centre);
      normal = VectorAdd3f(normal, VectorCross3f(a, b));
    }
    w.Normal = VectorNormalize3f(VectorScale3f(normal, 1.0f / n));
    return;
  }
  w.Local.resize(n);
  double cx = 0, cz = 0;
  for (size_t k = 0; k < n; ++k) {
    w.Local[k] = PointTransform4x4f(w.Vertices[k]->Position(), w.ToFrame);
    cx += w.Local[k].X;
    cz += w.Local[k].Z;
  }
  cx /= n;
  cz /= n;
  double maxX = 0, maxZ = 0, sumX = 0, sumZ = 0;
  for (const TVector3f& p : w.Local) {
    const double dx = std::fabs(p.X - cx), dz = std::fabs(p.Z - cz);
    maxX = std::max(maxX, dx);
    maxZ = std::max(maxZ, dz);
    sumX += dx;
    sumZ += dz;
  }
  w.MaxDevX = static_cast<float>(maxX);
  w.MaxDevZ = static_cast<float>(maxZ);
  w.MeanDevX = static_cast<float>(sumX / n);
  w.MeanDevZ = static_cast<float>(sumZ / n);
}

void TqeCloseHolesComponentC::BuildFrame(TLoopWork& w) {
  if (HoleCloseType == stUserSingle) {
    TVector3f first = VectorNormalize3f(VectorSub3f(userFrame_[1], userFrame_[2]));
    TVector3f second = VectorNormalize3f(VectorSub3f(userFrame_[0], userFrame_[2]));
    TVector3f y = VectorNormalize3f(VectorScale3f(VectorCross3f(first, second), -1));
    if (VectorDot3f(y, w.Normal) < 0) {
      std::swap(first, second);
      y = VectorNormalize3f(VectorScale3f(VectorCross3f(first, second), -1));
    }
    FrameMatricesFromNormalizedAxes(first, y, second, w.Centre, w.FromFrame, w.ToFrame);
    frame_ = {w.Centre, {first, y, second}, true};
    return;
  }
  status_ = 1;
  TVector3f axes[3];
  EigenFrame(w, axes);
  status_ = 0;
  // The pair of eigenvectors over which the loop encloses the largest area
  // spans the hole's plane.
  const int32_t pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  int32_t best = 0;
  float bestArea = 0;
  for (int32_t k = 0; k < 3; ++k) {
    const float area = ProjectedArea(w, axes[pairs[k][0]], axes[pairs[k][1]]);
    if (k == 0 || area > bestArea) {
      best = k;
      bestArea = area;
    }
  }
  SetFrame(w, axes[pairs[best][0]], axes[pairs[best][1]]);
}

void TqeCloseHolesComponentC::EigenFrame(TLoopWork& w, TVector3f Axes[3]) const {
  TMatrix4x4f a{};
  for (TSysVertex* v : w.Vertices) {
    const TVector3f d = VectorSub3f(v->Position(), w.Centre);
    const float c[3] = {d.X, d.Y, d.Z};
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) a[r + 1][s + 1] += c[r] * c[s];
  }
  const float n = static_cast<float>(w.Vertices.size());
  for (int r = 1; r <= 3; ++r)
    for (int s = 1; s <= 3; ++s) a[r][s] /= n;
  std::array<float, 4> d{};
  TMatrix4x4f v{};
  int32_t rotations = 0;
  qeJacobi(a, 3, d, v, rotations);
  for (int k = 0; k < 3; ++k) Axes[k] = VectorNormalize3f({v[1][k + 1], v[2][k + 1], v[3][k + 1]});
  for (int k = 0; k < 3; ++k)
    if (std::fabs(VectorDot3f(Axes[k], Axes[(k + 1) % 3])) >= 1e-4f) throw Exception("Eigen vectors not orthogonal");
}

void TqeCloseHolesComponentC::SetFrame(TLoopWork& w, const TVector3f& A, const TVector3f& B) {
  TVector3f a = A, b = B;
  TVector3f y = VectorScale3f(VectorCross3f(a, b), -1);
  if (VectorDot3f(y, w.Normal) < 0) {
    std::swap(a, b);
    y = VectorScale3f(VectorCross3f(a, b), -1);
  }
  if (VectorSqrLength3f(VectorSub3f(VectorCross3f(a, y), b)) > 1e-5f) throw Exception("Basis vectors not orthogonal");
  FrameMatricesFromNormalizedAxes(a, y, b, w.Centre, w.FromFrame, w.ToFrame);
  frame_ = {w.Centre, {a, y, b}, true};
}

float TqeCloseHolesComponentC::ProjectedArea(const TLoopWork& w, const TVector3f& A, const TVector3f& B) const {
  TVector3f a = A, b = B;
  if (VectorDot3f(VectorScale3f(VectorCross3f(a, b), -1), w.Normal) < 0) std::swap(a, b);
  std::vector<TVector2f> polygon;
  polygon.reserve(w.Vertices.size());
  for (TSysVertex* v : w.Vertices) {
    const TVector3f d = VectorSub3f(v->Position(), w.Centre);
    polygon.push_back({VectorDot3f(d, a), VectorDot3f(d, b)});
  }
  return PolygonSignedArea2D(polygon, static_cast<int32_t>(polygon.size()));
}

void TqeCloseHolesComponentC::AdjustCellSize(const TLoopWork& w) {
  const float s = 2 * std::min(w.MeanDevX, w.MeanDevZ);
  if (s > 0 && s / std::min(cellX_, cellZ_) < 4) cellX_ = cellZ_ = s / 4;
}

void TqeCloseHolesComponentC::PrepareGrids(TLoopWork& w) {
  const double extentX = 25.0 * cellX_ + w.MaxDevX, extentZ = 25.0 * cellZ_ + w.MaxDevZ;
  const double rows = std::nearbyint(2 * extentX / cellX_), cols = std::nearbyint(2 * extentZ / cellZ_);
  // Checked before anything is allocated: the grids grow with the square of
  // extent / cell.
  if (!(rows >= 1 && cols >= 1 && rows * cols <= static_cast<double>(kMaxHoleGridNodes))) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Failed to rebuild qeCloseHolesComponentA: The hole needs a grid of %.0f x %.0f nodes, more than "
                  "the %lld allowed; increase PercentageEdgeLength.",
                  rows, cols, static_cast<long long>(kMaxHoleGridNodes));
    throw EHoleGridRefused(text);
  }
  w.Rows = static_cast<int32_t>(rows);
  w.Cols = static_cast<int32_t>(cols);
  w.MinX = -std::nearbyint(static_cast<float>(extentX));
  w.MinZ = -std::nearbyint(static_cast<float>(extentZ));
  w.PosX = std::make_unique<Tqe2DSampleGrid>(w.Rows, w.Cols);
  w.PosZ = std::make_unique<Tqe2DSampleGrid>(w.Rows, w.Cols);
  w.Tan = std::make_unique<Tqe2DSampleGrid>(w.Rows, w.Cols);
  w.Result = std::make_unique<Tqe2DSampleGrid>(w.Rows, w.Cols);
  w.Normals.resize(w.Local.size());
  for (size_t k = 0; k < w.Local.size(); ++k) {
    TVector3f world{};
    EstimateVertexNormal(w.Vertices[k], /*AreaWeighted=*/false, world);
    w.Normals[k] = DirTransformTransposed(world, w.FromFrame);
  }
  RasteriseBoundary(w, *w.PosX, w.Tan.get());
  RasteriseBoundary(w, *w.PosZ, nullptr);
  status_ = 2;
  if (!CheckGridMargin(w)) throw Exception("grid margin");
}

int32_t TqeCloseHolesComponentC::RasteriseBoundary(TLoopWork& w, Tqe2DSampleGrid& Positions,
                                                   Tqe2DSampleGrid* Tangents) {
  const size_t n = w.Local.size();
  const std::vector<TVector3f>& normals = w.Normals;
  const auto at = [n](size_t k, int d) { return (k + n + static_cast<size_t>(d + static_cast<int>(n))) % n; };
  const auto cellOf = [&](const TVector3f& p, int32_t& r, int32_t& c) {
    r = RoundI((p.X - w.MinX) / cellX_);
    c = RoundI((p.Z - w.MinZ) / cellZ_);
  };
  int32_t err = 0, prevR = 0, prevC = 0;
  cellOf(w.Local[0], prevR, prevC);
  TVector3f prevPos = w.Local[0], prevTangent{};
  bool first = true;
  for (size_t k = 0; k < n; ++k) {
    const TVector3f& p = w.Local[k];
    const TVector3f direction = VectorNormalize3f(VectorSub3f(w.Local[at(k, 1)], w.Local[at(k, -1)]));
    int32_t r = 0, c = 0;
    cellOf(p, r, c);
    if (Positions.GetAssign(r, c, err) == gaSet && err == 0) continue;
    if (first) prevR = r, prevC = c;
    if (std::abs(r - prevR) > 1 || std::abs(c - prevC) > 1)
      for (int32_t j = 1; j <= 19; ++j) {
        const double t = j / 20.0;
        const int32_t gr = prevR + RoundI(t * (r - prevR)), gc = prevC + RoundI(t * (c - prevC));
        if (Tangents) Tangents->SetPosition(gr, gc, prevTangent, err);
        TVector3f q = VectorAdd3f(prevPos, VectorScale3f(VectorSub3f(p, prevPos), static_cast<float>(t)));
        q.X = w.MinX + gr * cellX_;
        q.Z = w.MinZ + gc * cellZ_;
        Positions.SetPosition(gr, gc, q, err);
        if (err == 0) w.LoopCells.Add(gr, gc);
      }
    TVector3f sum{};
    for (int d : {0, 1, 2, -1, -2}) sum = VectorAdd3f(sum, normals[at(k, d)]);
    const TVector3f tangent = VectorCross3f(direction, VectorNormalize3f(sum));
    if (Tangents) Tangents->SetPosition(r, c, tangent, err);
    Positions.SetPosition(r, c, p, err);
    if (err == 0) w.LoopCells.Add(r, c);
    TVector2f uv{};
    if (VertexTextureCoord(w.Vertices[k], uv) && err == 0) {
      Positions.SetTexCoord(r, c, uv, err);
      w.HasTexture = true;
    }
    prevR = r, prevC = c;
    prevPos = p;
    prevTangent = tangent;
    first = false;
  }
  // A fill starts below a loop node.
  const TCellBox& box = w.LoopCells;
  for (int32_t j = std::max(1, box.Col0); j <= std::min(w.Cols - 2, box.Col1); ++j)
    for (int32_t i = std::max(1, box.Row0 + 1); i <= std::min(w.Rows - 2, box.Row1 + 1); ++i) {
      if (Positions.GetAssign(i, j, err) != gaUnassigned || Positions.GetAssign(i - 1, j, err) != gaSet) continue;
      int32_t count = 0;
      bool inside = true;
      Positions.FloodFill(i, j, count, inside, gaInside);
      if (inside) return count;
      Positions.ReplaceAssign(gaInside, gaUnassigned);
    }
  return 0;
}

bool TqeCloseHolesComponentC::CheckGridMargin(const TLoopWork& w) const {
  int32_t minR = 1000000000, maxR = -1000000000, minC = 1000000000, maxC = -1000000000, err = 0;
  const TCellBox& box = w.LoopCells;
  for (int32_t i = std::max(0, box.Row0); i <= std::min(w.Rows - 1, box.Row1); ++i)
    for (int32_t j = std::max(0, box.Col0); j <= std::min(w.Cols - 1, box.Col1); ++j)
      if (w.PosX->GetAssign(i, j, err) == gaInside) {
        minR = std::min(minR, i), maxR = std::max(maxR, i);
        minC = std::min(minC, j), maxC = std::max(maxC, j);
      }
  if (maxR < minR) return true;
  return !(minR <= 0 || minC <= 0 || maxR > w.Rows - 2 || maxC > w.Cols - 2);
}

uint8_t TqeCloseHolesComponentC::InterpolateInterior(TLoopWork& w) {
  int32_t err = 0;
  const TCellBox& box = w.LoopCells;
  const int32_t row0 = std::max(0, box.Row0), row1 = std::min(w.Rows - 1, box.Row1);
  const int32_t col0 = std::max(0, box.Col0), col1 = std::min(w.Cols - 1, box.Col1);
  for (int32_t i = row0; i <= row1; ++i)
    for (int32_t j = col0; j <= col1; ++j)
      if (w.PosZ->GetAssign(i, j, err) == gaInside)
        if (const uint8_t s = FillAlong(w, i, j, /*AlongZ=*/true)) return s;
  for (int32_t j = col0; j <= col1; ++j)
    for (int32_t i = row0; i <= row1; ++i)
      if (w.PosX->GetAssign(i, j, err) == gaInside)
        if (const uint8_t s = FillAlong(w, i, j, /*AlongZ=*/false)) return s;
  return 0;
}

uint8_t TqeCloseHolesComponentC::FillAlong(TLoopWork& w, int32_t Row, int32_t Col, bool AlongZ) {
  Tqe2DSampleGrid& g = AlongZ ? *w.PosZ : *w.PosX;
  const Tqe2DSampleGrid& t = *w.Tan;
  const int32_t lo = AlongZ ? g.FindSetLeft(Row, Col) : g.FindSetUp(Row, Col);
  const int32_t hi = AlongZ ? g.FindSetRight(Row, Col) : g.FindSetDown(Row, Col);
  if (lo < 0 || hi < 0 || lo >= hi) return 3;
  const auto cell = [&](int32_t k, int32_t& r, int32_t& c) {
    r = AlongZ ? Row : k;
    c = AlongZ ? k : Col;
  };
  int32_t rl = 0, cl = 0, rh = 0, ch = 0, err = 0;
  cell(lo, rl, cl);
  cell(hi, rh, ch);
  const TVector3f pl = g.GetPosition(rl, cl, err), pr = g.GetPosition(rh, ch, err);
  const float s = VectorLength3f(VectorSub3f(pr, pl));
  const auto endTangent = [&](int32_t r, int32_t c) {
    TVector3f v = t.GetPosition(r, c, err);
    if (VectorSqrLength3f(v) > 100) v = {};
    // Only the part in the plane of the row (or column) bends the curve.
    (AlongZ ? v.X : v.Z) = 0;
    return v;
  };
  const TVector3f tl = endTangent(rl, cl), tr = endTangent(rh, ch);
  // The positions a Bezier spline through these control points samples.
  const TVector3f control[4] = {pl, VectorAdd3f(pl, VectorScale3f(tl, 0.4f * s)),
                                VectorAdd3f(pr, VectorScale3f(tr, 0.4f * s)), pr};
  std::vector<TVector3f>& samples = w.Samples;
  samples.clear();
  SampleBezierPiece(control, (AlongZ ? cellX_ : cellZ_) / 5, samples);
  const int32_t count = static_cast<int32_t>(samples.size());
  if (count == 0) return 3;
  const int32_t k = hi - lo - 1;
  const TVector2f uvl = g.GetTexCoord(rl, cl, err), uvr = g.GetTexCoord(rh, ch, err);
  for (int32_t l = 1; l <= k; ++l) {
    const int32_t index = std::min(RoundI(static_cast<double>(count) / (k + 1) * l), count - 1);
    const TVector3f q = samples[static_cast<size_t>(index)];
    int32_t r = 0, c = 0;
    cell(lo + l, r, c);
    g.SetPosition(r, c, q, err);
    g.SetWeight(r, c, std::min(VectorLength3f(VectorSub3f(q, pl)), VectorLength3f(VectorSub3f(q, pr))), err);
    if (w.HasTexture) {
      const float f = static_cast<float>(l - 1) / k;
      g.SetTexCoord(r, c, VectorAdd2f(uvl, VectorScale2f(VectorSub2f(uvr, uvl), f)), err);
    }
  }
  return 0;
}

void TqeCloseHolesComponentC::BlendGrids(TLoopWork& w) {
  const float hi = std::max(w.MaxDevX, w.MaxDevZ), lo = std::min(w.MaxDevX, w.MaxDevZ);
  float r = lo > 0 ? hi / lo : 1;
  if (!(r >= 1)) r = 1;
  const bool longerX = w.MaxDevX >= w.MaxDevZ;
  int32_t err = 0;
  // The nodes set in both grids lie among the loop's cells.
  const TCellBox& box = w.LoopCells;
  for (int32_t i = std::max(0, box.Row0); i <= std::min(w.Rows - 1, box.Row1); ++i)
    for (int32_t j = std::max(0, box.Col0); j <= std::min(w.Cols - 1, box.Col1); ++j) {
      if (w.PosX->GetAssign(i, j, err) != gaSet || w.PosZ->GetAssign(i, j, err) != gaSet) continue;
      float wx = w.PosX->GetWeight(i, j, err), wz = w.PosZ->GetWeight(i, j, err);
      if (wx == 0) w.PosX->SetWeight(i, j, wx = 0.01f, err);
      if (wz == 0) w.PosZ->SetWeight(i, j, wz = 0.01f, err);
      const float longer = StrongWeightGrid ? 1 / (r * r * (longerX ? wx : wz)) : 1;
      const float fx = longerX ? longer : 1 / wx, fz = longerX ? 1 / wz : longer;
      const TVector3f px = w.PosX->GetPosition(i, j, err), pz = w.PosZ->GetPosition(i, j, err);
      const float sum = fx + fz;
      w.Result->SetPosition(i, j, VectorScale3f(VectorAdd3f(VectorScale3f(px, fx), VectorScale3f(pz, fz)), 1 / sum),
                            err);
      w.Result->SetWeight(i, j, std::min(wx, wz), err);
      if (w.HasTexture) {
        const TVector2f ux = w.PosX->GetTexCoord(i, j, err), uz = w.PosZ->GetTexCoord(i, j, err);
        w.Result->SetTexCoord(i, j, VectorScale2f(VectorAdd2f(VectorScale2f(ux, fx), VectorScale2f(uz, fz)), 1 / sum),
                              err);
      }
    }
  if (SmoothGrid) w.Result->Smooth(SmoothGridWindow, /*Wrap=*/false);
}

void TqeCloseHolesComponentC::StaggerOddRows(TLoopWork& w) {
  int32_t err = 0;
  const TCellBox& box = w.ResultCells;
  // Odd rows only, each node with its right neighbour, both set.
  for (int32_t i = std::max(1, box.Row0 | 1); i <= std::min(w.Rows - 2, box.Row1); i += 2)
    for (int32_t j = std::max(0, box.Col0); j <= std::min(w.Cols - 2, box.Col1 - 1); ++j) {
      Tqe2DGridSample* a = w.Result->GetNode(i, j, err);
      const Tqe2DGridSample* b = w.Result->GetNode(i, j + 1, err);
      if (!a || !b || a->Tag != gaSet || b->Tag != gaSet) continue;
      a->SetPosition(VectorMidpoint3f(a->Position(), b->Position()));
    }
}

void TqeCloseHolesComponentC::BuildPatch(TLoopWork& w) {
  Tqe2DSampleGrid& g = *w.Result;
  int32_t err = 0;
  // Only the set nodes take part, all within ResultCells; the weights
  // outside, never set, stay below the counts that matter.
  const TCellBox& box = w.ResultCells;
  const int32_t row0 = std::max(0, box.Row0), row1 = std::min(w.Rows - 1, box.Row1);
  const int32_t col0 = std::max(0, box.Col0), col1 = std::min(w.Cols - 1, box.Col1);
  for (int32_t i = row0; i <= row1; ++i)
    for (int32_t j = col0; j <= col1; ++j) {
      const Tqe2DGridSample* n = g.GetNode(i, j, err);
      // The rasterised loop nodes were never interpolated: the loop itself
      // stands in for them.
      if (n->Tag == gaSet && n->Value == 1.0f) g.SetUnassigned(i, j, gaUnassigned, err);
    }
  for (int32_t i = row0; i <= row1; ++i)
    for (int32_t j = col0; j <= col1; ++j) g.GetNode(i, j, err)->Value = 0;
  using TTri = std::array<Tqe2DGridSample*, 3>;
  const auto cellTriangles = [&](int32_t i, int32_t j, TTri out[2]) {
    Tqe2DGridSample* a = g.GetNode(i, j, err);
    Tqe2DGridSample* b = g.GetNode(i, j + 1, err);
    Tqe2DGridSample* c = g.GetNode(i + 1, j, err);
    Tqe2DGridSample* d = g.GetNode(i + 1, j + 1, err);
    if (i % 2 == 0) {
      out[0] = {a, b, c};
      out[1] = {b, d, c};
    } else {
      out[0] = {a, b, d};
      out[1] = {a, d, c};
    }
  };
  TTri cellTris[2];
  // Each triangle of a cell spans both its rows and both its columns.
  for (int32_t i = row0; i + 1 <= row1; ++i)
    for (int32_t j = col0; j + 1 <= col1; ++j) {
      cellTriangles(i, j, cellTris);
      for (const TTri& t : cellTris)
        if (Valid(t[0], t[1], t[2]))
          for (Tqe2DGridSample* v : t) v->Value += 1;
    }
  // The facets are listed first and added afterwards: the validity test
  // reads the nodes in the frame, the model takes them in the world.
  std::vector<TTri> facets;
  for (int32_t i = row0; i + 1 <= row1; ++i)
    for (int32_t j = col0; j + 1 <= col1; ++j) {
      cellTriangles(i, j, cellTris);
      for (const TTri& t : cellTris)
        if (Valid(t[0], t[1], t[2]) && t[0]->Value >= 2 && t[1]->Value >= 2 && t[2]->Value >= 2) facets.push_back(t);
    }
  int32_t boundaryCount = 0;
  const Tqe2DGridSample* start = nullptr;
  for (int32_t i = row0; i <= row1; ++i)
    for (int32_t j = col0; j <= col1; ++j) {
      const Tqe2DGridSample* n = g.GetNode(i, j, err);
      if (n->Value >= 2 && n->Value < 6) {
        ++boundaryCount;
        if (!start) start = n;
      }
    }
  // Nodes are numbered by their place in the grid's block, row by row.
  const Tqe2DGridSample* const first = g.GetNode(0, 0, err);
  w.Made.assign(static_cast<size_t>(w.Rows) * static_cast<size_t>(w.Cols), nullptr);
  const auto made = [&](const Tqe2DGridSample* n) -> TSysVertex*& { return w.Made[static_cast<size_t>(n - first)]; };
  const uint32_t colour = ColorAddedFacets ? kCloseHolesComponentCRed : kGrey;
  for (const TTri& t : facets) {
    TSysVertex* corner[3];
    for (int k = 0; k < 3; ++k) {
      Tqe2DGridSample* n = t[k];
      if (n->Tag != gaModelVertex) {
        auto* v = new TSysVertex(PointTransform4x4f(n->Position(), w.FromFrame));
        v->Value = n->Value;
        v->Tag = gaModelVertex;
        model_->AppendVertex(v);
        n->Tag = gaModelVertex;
        made(n) = v;
      }
      corner[k] = made(n);
    }
    TSysFacet* f = model_->AddFacet(corner[0], corner[1], corner[2]);
    if (FacetArea(f) < 1e-8f) throw Exception("facets having zero area are appended to facet list");
    if (w.HasTexture) {
      const auto uv = [](const Tqe2DGridSample* n) {
        const auto* tex = static_cast<const TvoTVector2fClass*>(n->LinkTarget);
        return tex ? tex->Value : TVector2f{};
      };
      f->SetTexCoords(new TSysTexture(0, uv(t[0]), uv(t[1]), uv(t[2])));
    }
    f->SetColor(colour);
    f->Flags |= 1;
    for (TSysVertex* v : corner) v->Flags |= 1;
  }
  if (!start) {
    w.Patch.reset();
    return;
  }
  TSysEdgeVertexPtrList* patch = w.Patch.release();
  // A start node that no facet took has no facets to trace from.
  const int32_t traced = made(start) ? TraceBoundaryFromVertex(patch, made(start), boundaryCount) : 3;
  w.Patch.reset(patch);
  if (traced != 0 && ConnectBoundaries) {
    // A patch whose rim cannot be traced as one ring cannot be stitched: it
    // goes again, with the facets around the loop, rather than stay in the
    // hole unconnected, and the pass after this one tries a finer grid.
    // Deleting a vertex takes its facets only through the links.
    if (!model_->LinksBuilt) model_->BuildVertexFacetLinks(/*UsePool=*/true);
    SettleCornerNormals(/*WillBeRecomputed=*/false);
    for (TSysVertex*& v : w.Made)
      if (v) {
        model_->DeleteVertex(v, /*DeleteIsolated=*/false);
        v = nullptr;
      }
    DeleteSelectedModelFacets(model_, /*DeleteIsolatedVertices=*/true);
    w.PatchFailed = true;
    // The traced rim named the vertices just deleted.
    w.Patch.reset();
  }
  if (!w.Patch) return;
  // The trace follows the patch's winding; the zipper walks the patch rim
  // the way the hole's loop runs, against the winding of the facets on it.
  auto reversed = std::make_unique<TSysEdgeVertexPtrList>();
  reversed->SetCircular(/*Value=*/true);
  TSysVertexPtr* node = w.Patch->First;
  for (int32_t k = 0; k < w.Patch->Count; ++k, node = node->Prev) reversed->Add(node->Vertex);
  w.Patch = std::move(reversed);
}

void TqeCloseHolesComponentC::AddStitchFacet(TLoopWork& w, TSysVertex* A, TSysVertex* B, TSysVertex* C, bool Keep) {
  TSysFacet* f = model_->AddFacet(A, B, C);
  f->SetColor(ColorAddedFacets ? kCloseHolesComponentCRed : kGrey);
  if (w.HasTexture)
    f->SetTexCoords(
        new TSysTexture(0, VertexTextureCoordOrZero(A), VertexTextureCoordOrZero(B), VertexTextureCoordOrZero(C)));
  if (Keep) {
    f->Flags |= 1;
    f->Index = w.Loop->Index;
  }
}

void TqeCloseHolesComponentC::StitchPatch(TLoopWork& w) {
  if (!model_->LinksBuilt) model_->BuildVertexFacetLinks(/*UsePool=*/true);
  // A stitched loop is followed by the post-processing, whose refinement
  // recomputes every normal (with OnlyChangedCornerNormals, every corner
  // normal the caller takes back).
  SettleCornerNormals(/*WillBeRecomputed=*/RefineSelection);
  TSysVertexPtr* h = w.Loop->First;
  TSysVertexPtr* p = nullptr;
  float best = 1e7f;
  for (TSysVertexPtr* n : w.Patch->Nodes()) {
    const float d = VectorLength3f(VectorSub3f(n->Vertex->Position(), h->Vertex->Position()));
    if (d < best) best = d, p = n;
  }
  if (!p) return;
  TSysVertexPtr* const hStart = h;
  TSysVertexPtr* const pStart = p;
  const auto behind = [](TSysFacet* f, const TVector3f& edge, const TVector3f& toFar) {
    if (!f) return false;
    const TVector3f e = VectorNormalize3f(VectorCross3f(f->Normal, edge));
    return VectorDot3f(e, VectorNormalize3f(toFar)) < 0;
  };
  bool holeRound = false;
  for (;;) {
    TSysVertex* hv = h->Vertex;
    TSysVertex* hn = h->Next->Vertex;
    TSysVertex* pv = p->Vertex;
    TSysVertex* pn = p->Next->Vertex;
    float lengthA = VectorLength3f(VectorSub3f(hn->Position(), pv->Position()));
    float lengthB = VectorLength3f(VectorSub3f(hv->Position(), pn->Position()));
    if (behind(FacetOnSide(hn, hv), VectorSub3f(hv->Position(), hn->Position()),
               VectorSub3f(pv->Position(), hn->Position())))
      lengthA *= 100;
    if (behind(FacetOnSide(pn, pv), VectorSub3f(pn->Position(), pv->Position()),
               VectorSub3f(hv->Position(), pn->Position())))
      lengthB *= 100;
    if (lengthA > lengthB) {
      AddStitchFacet(w, hv, pv, pn, /*Keep=*/true);
      p = p->Next;
      if (p == pStart) break;
    } else {
      AddStitchFacet(w, hv, pv, hn, /*Keep=*/true);
      h = h->Next;
      if (h == hStart) {
        holeRound = true;
        break;
      }
    }
  }
  if (holeRound)
    for (; p != pStart; p = p->Next) AddStitchFacet(w, h->Vertex, p->Vertex, p->Next->Vertex, /*Keep=*/false);
  else
    for (; h != hStart; h = h->Next) AddStitchFacet(w, h->Vertex, p->Vertex, h->Next->Vertex, /*Keep=*/false);
}

void TqeCloseHolesComponentC::PostProcessSelection() {
  const float minCell = std::min(cellX_, cellZ_), m = meanSide_, p = DecimatePercentage;
  const auto decimate = [&](float percentage) {
    if (DecimateModel(nullptr, model_, nullptr, /*Selection=*/true, DecimationType, percentage) != 0)
      throw Exception("cannot rebuild kuDecimateComponentB");
  };
  const float first = minCell < 0.95f * m ? p / 2 : p;
  if (ExtendSelection && NumExtendSelection > 0) ExtendFacetSelection(model_, NumExtendSelection);
  if (DecimateSelection && RefineSelection) {
    for (int32_t q = 0; q <= NumDecimateRefine - 2; ++q) {
      const float percentage = q == 0 ? first : p;
      if (DecimateBeforeRefine) {
        decimate(percentage);
        Refine();
      } else {
        Refine();
        decimate(percentage);
      }
    }
    decimate(std::max(minCell / m * p, 5.0f));
    Refine();
  } else {
    if (DecimateSelection) decimate(first);
    if (RefineSelection) Refine();
  }
  if (SmoothSelection && SmoothModel(nullptr, model_, nullptr, /*Selection=*/true, 1, wUniform) != 0)
    throw Exception("cannot rebuild kuSmoothComponentA");
  if (!model_->LinksBuilt) model_->BuildVertexFacetLinks(/*UsePool=*/true);
}

void TqeCloseHolesComponentC::Refine() {
  if (!OnlyChangedCornerNormals) {
    if (RefineModel(nullptr, model_, nullptr, /*Selection=*/true) != 0)
      throw Exception("cannot rebuild kuRefineComponentA");
    return;
  }
  TkuRefineComponentA refiner;
  refiner.OModel = model_;
  refiner.Selection = true;
  const int32_t result = refiner.Execute();
  model_->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // The corners of every facet that is not one the run found, with its
  // number and corners: each gets its corner normals from its whole fan, as
  // a recompute of all would give them.
  TScopedMarks<TSysVertex> changed(wfMark40);
  for (TSysFacet* f : model_->Facets) {
    const uint32_t k = f->GetSpare1();
    bool found = k != 0 && k <= numberedCorners_.size();
    for (int c = 0; found && c < 3; ++c) found = f->Vertex[c]->Spare2 == numberedCorners_[k - 1][c];
    if (!found)
      for (TSysVertex* v : f->Vertex) changed.MarkOnce(v);
  }
  const float cosCrease = CreaseCosine(*model_);
  for (TSysVertex* v : changed.Items) CalcVertexCornerNormalsByAngle(v, cosCrease);
  if (result != 0) throw Exception("cannot rebuild kuRefineComponentA");
}

void TqeCloseHolesComponentC::SettleCornerNormals(bool WillBeRecomputed) {
  int32_t count = owedCornerNormals_;
  owedCornerNormals_ = 0;
  if (WillBeRecomputed || count == 0) return;
  // Only vertices were appended since (the patch's): the first ones are
  // those the regularisation would have worked on, with the same facets.
  const float cosCrease = CreaseCosine(*model_);
  for (TSysVertex* v : model_->Vertices) {
    if (count-- == 0) break;
    CalcVertexCornerNormalsByAngle(v, cosCrease);
  }
}

bool TqeCloseHolesComponentC::NextPass() {
  model_->Boundaries.Clear();
  if (!model_->LinksBuilt) model_->BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(model_, model_->Boundaries);
  const int32_t loops = model_->Boundaries.Count;
  bool more = false;
  if (HoleCloseType == stAutomaticSingle || HoleCloseType == stUserSingle)
    more = passCount_ < 3 && loops == loopsAtStart_;
  else if (loops > 0 && passCount_ < 3)
    more = SkipLargest ? loops >= 2 : true;
  if (more) {
    cellX_ /= 2;
    cellZ_ /= 2;
  }
  return more;
}
