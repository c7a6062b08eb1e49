// Parametric surfaces: the patch grid, its tessellation, knot lines, the
// trimmed tessellation, and the surface of revolution.

#include "formats/niSysObjectSurfacesUnit.h"

#include <cmath>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "geometry/niSurfaceUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"

// Turns parametric surfaces into triangle meshes by way of a grid of patches over the (u, v)
// domain. EnsureTessellation lays out the grid, subdivides the patches to Tolerance and then makes
// the facets; a non-empty Patches marks this as done. BuildTrimmedModel starts from that result,
// cuts a copy of the mesh in the parameter plane and maps what is left onto the surface. The
// meshes, patches and knot lines are caches, so a change of shape or accuracy must either free
// them or, as Scale does, change them along with the surface. The surface of revolution supplies
// the grid values and the evaluation for this machinery.
WB_REGISTER_CLASS(TSysObjectParametricSurface);
WB_REGISTER_CLASS(TSysObjectSurfaceOfRevolution);

namespace {

// Spline type of a polyline through its control points.
constexpr int32_t kPolylineSplineType = 3;

// The side of a patch that lies on domain side Side of the grid: the patch
// of the bottom row, last column, top row or first column at Index along it.
void SidePatch(int32_t Side, int32_t Index, int32_t Columns, int32_t Rows, int32_t& Column, int32_t& Row) {
  // Sides 0 and 2 run along the columns, sides 1 and 3 along the rows. In a grid of 4 columns and
  // 3 rows, side 1 at index 2 is column 3, row 2.
  switch (Side) {
    case 0:
      Column = Index, Row = 0;
      break;
    case 1:
      Column = Columns - 1, Row = Index;
      break;
    case 2:
      Column = Index, Row = Rows - 1;
      break;
    default:
      Column = 0, Row = Index;
      break;
  }
}

TSysSpline* NewPolyline() {
  auto* s = new TSysSpline();
  s->SetSplineType(kPolylineSplineType);
  return s;
}

void MoveModel(TSysModel& Model, const TVector3f& D) {
  for (TSysVertex* v : Model.Vertices) v->SetPosition(VectorAdd3f(v->Position(), D));
}

void MoveSpline(TSysSpline& Spline, const TVector3f& D) {
  for (TSysVertex* v : Spline.Points()) v->SetPosition(VectorAdd3f(v->Position(), D));
}

// One try of the cut of Mesh by a single curve; the mesh is kept as it was
// on failure.
bool CutMeshBySpline(TSysModel& Mesh, const TSysSpline& Curve, bool SnapEnds) {
  TSysSplineList one;
  // The cut works on a copy, so Curve stays unchanged and the caller can shift it and try again.
  one.Add(TSysSpline::CreateCopy(Curve, /*CopyModel=*/false));
  try {
    return one.CutModel(&Mesh, cmLsideUp, SnapEnds);
  } catch (const Exception&) {
    // An exception from the cutter counts as an ordinary failure, which lets the caller choose
    // between another try and an empty mesh.
    return false;
  }
}

}  // namespace

uint8_t SurfaceDisplayFlags(const TSysModel* Owner) {
  if (Owner == nullptr) return kObjectDisplayTrimmed | kObjectDisplayKnotLines;
  return Owner->ObjectDisplayFlags;
}

// ---------------------------------------------------------------------------
// The base

TSysObjectParametricSurface::TSysObjectParametricSurface() = default;

TSysObjectParametricSurface::~TSysObjectParametricSurface() { FreeTessellation(); }

void TSysObjectParametricSurface::SetAccuracy(float Value) {
  TSysObject::SetAccuracy(Value);
  // The mesh was refined to the old tolerance; the next EnsureTessellation computes a new one from
  // Accuracy.
  FreeTessellation();
}

void TSysObjectParametricSurface::Scale(float Factor) {
  if (Tessellation) ScaleModelBy(*Tessellation, Factor);
  if (TrimmedTessellation) ScaleModelBy(*TrimmedTessellation, Factor);
  if (KnotLines) ScaleSplines(*KnotLines, Factor);
}

TSysModel* TSysObjectParametricSurface::CreateModel() const {
  auto model = std::make_unique<TSysModel>();
  // The method is const to its callers, but the caches are built on demand, hence the cast.
  auto* self = const_cast<TSysObjectParametricSurface*>(this);
  self->EnsureTessellation();
  // The facets are appended to a new model, so the caller owns the result and can change it
  // without touching the caches.
  if (TSysModel* source = TrimmedTessellation ? TrimmedTessellation.get() : Tessellation.get())
    model->AppendModel(*source, /*SelectedOnly=*/false);
  return model.release();
}

void TSysObjectParametricSurface::MapParameterModel(TSysModel& Model) const {
  for (TSysVertex* v : Model.Vertices) {
    TVector3f p = v->Position();
    // U and V are passed by value, so Evaluate can overwrite p while still working with the old x
    // and y.
    Evaluate(p, p.X, p.Y);
    v->SetPosition(p);
  }
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TSysObjectParametricSurface::UpdateTolerance() {
  if (Accuracy > 0) {
    Tolerance = Accuracy;
    return;
  }
  float minX, maxX, minY, maxY, minZ, maxZ;
  GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // Bounds of 3 by 4 by 0 have a diagonal of 5 and give a tolerance of 0.005.
  Tolerance = 0.001f * VectorDistance3f({minX, minY, minZ}, {maxX, maxY, maxZ});
}

void TSysObjectParametricSurface::SubdividePatches() {
  UpdateTolerance();
  if (!Tessellation) Tessellation = std::make_unique<TSysModel>();
  // Slots can be empty when the grid was filled through SetPatch, which enlarges the vector with
  // null entries.
  for (auto& p : Patches)
    if (p) p->Refine(Tessellation.get(), Tolerance);
}

void TSysObjectParametricSurface::TriangulatePatches() {
  if (!Tessellation) Tessellation = std::make_unique<TSysModel>();
  for (auto& p : Patches)
    if (p) p->Triangulate(Tessellation.get());
  Tessellation->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  Tessellation->Color = kTessellationGrey;
}

void TSysObjectParametricSurface::EnsureTessellation() {
  // A surface whose grid comes out empty leaves Patches empty, so the steps below run again on the
  // next call.
  if (!Patches.empty()) return;
  BuildPatches();
  // All patches are subdivided before the first facet is made, so each one is triangulated with
  // its linked neighbours already in their final division.
  SubdividePatches();
  TriangulatePatches();
}

void TSysObjectParametricSurface::FreeTessellation() {
  // The patches go first because their corners point to vertices that belong to Tessellation.
  ClearPatches();
  Tessellation.reset();
  TrimmedTessellation.reset();
  KnotLines.reset();
}

void TSysObjectParametricSurface::ClearPatches() {
  Patches.clear();
  PatchColumns = 0;
  PatchRows = 0;
  KnotLines.reset();
}

void TSysObjectParametricSurface::SetPatch(int32_t Column, int32_t Row,
                                           std::unique_ptr<TniBinaryDividedBox_FuncST> Patch) {
  // PatchColumns and PatchRows must be set beforehand; while they are 0, every place is refused.
  if (Column < 0 || Column >= PatchColumns || Row < 0 || Row >= PatchRows)
    throw Exception("Patch (" + std::to_string(Column) + ", " + std::to_string(Row) + ") lies outside the grid");
  // Rows are stored one after another: with 4 columns, column 2 of row 1 is element 6.
  const size_t index = static_cast<size_t>(Column) + static_cast<size_t>(Row) * PatchColumns;
  if (Patches.size() < static_cast<size_t>(PatchColumns) * PatchRows)
    Patches.resize(static_cast<size_t>(PatchColumns) * PatchRows);
  // A patch already in this place is destroyed. Corners and neighbour links are not set here.
  Patches[index] = std::move(Patch);
}

// Unlike SetPatch, this answers a place outside the grid with null, and likewise a slot that has
// not been filled, so callers have to test the result.
TniBinaryDividedBox_FuncST* TSysObjectParametricSurface::GetPatch(int32_t Column, int32_t Row) const {
  if (Column < 0 || Column >= PatchColumns || Row < 0 || Row >= PatchRows) return nullptr;
  const size_t index = static_cast<size_t>(Column) + static_cast<size_t>(Row) * PatchColumns;
  return index < Patches.size() ? Patches[index].get() : nullptr;
}

void TSysObjectParametricSurface::BuildPatchGrid(const std::vector<float>& UValues, const std::vector<float>& VValues,
                                                 bool ClosedU, bool ClosedV, const TSurfacePatchFactory& NewPatch) {
  // The old patches must be gone before the mesh is emptied, since they refer to its vertices.
  ClearPatches();
  if (Tessellation)
    Tessellation->Clear();
  else
    Tessellation = std::make_unique<TSysModel>();
  // Fewer than two values span no interval. The grid then stays at zero columns and rows with an
  // empty mesh.
  if (UValues.size() < 2 || VValues.size() < 2) return;
  const int32_t columns = static_cast<int32_t>(UValues.size()) - 1;
  const int32_t rows = static_cast<int32_t>(VValues.size()) - 1;
  PatchColumns = columns;
  PatchRows = rows;
  // The counts and the full vector size are set before the loop, because GetPatch is used below to
  // find the patches already made.
  Patches.resize(static_cast<size_t>(columns) * rows);
  TSysModel* mesh = Tessellation.get();
  // The callback refers to this surface, so the patches must not outlive it; the destructor frees
  // them.
  const TSurfaceEvalMethod eval = [this](TVector3f& P, float U, float V) { Evaluate(P, U, V); };
  // A single patch is not joined to itself: its seam corners are evaluated
  // apart, which a closed surface maps onto the same points anyway.
  const bool wrapU = ClosedU && columns > 1;
  const bool wrapV = ClosedV && rows > 1;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      std::unique_ptr<TniBinaryDividedBox_FuncST> box =
          NewPatch ? NewPatch() : std::make_unique<TniBinaryDividedBox_FuncST>();
      TniBinaryDividedBox_FuncST& b = *box;
      b.U0 = UValues[j];
      b.U1 = UValues[j + 1];
      b.V0 = VValues[i];
      b.V1 = VValues[i + 1];
      b.Eval = eval;
      // Corners run round the patch: 0 at (U0, V0), 1 at (U1, V0), 2 at (U1, V1), 3 at (U0, V1).
      // Sides and neighbours are numbered 0 bottom, 1 right, 2 top, 3 left.
      TSysVertex* c[4] = {};
      // The left neighbour's right side is this patch's left side, so its corners 1 and 2 become
      // corners 0 and 3 here. Sharing the vertices themselves keeps the mesh joined.
      if (j > 0) {
        TniBinaryDividedBox_FuncST* left = GetPatch(j - 1, i);
        b.Neighbours[3] = left;
        left->Neighbours[1] = &b;
        c[0] = left->Corners[1];
        c[3] = left->Corners[2];
      }
      // With a left neighbour as well, corner 0 is set a second time, to the same vertex, since
      // both neighbours took it from the patch diagonally below.
      if (i > 0) {
        TniBinaryDividedBox_FuncST* lower = GetPatch(j, i - 1);
        b.Neighbours[0] = lower;
        lower->Neighbours[2] = &b;
        c[0] = lower->Corners[3];
        c[1] = lower->Corners[2];
      }
      // The last column closes onto the first patch of its row, which exists by now because rows
      // are filled from left to right.
      if (wrapU && j == columns - 1) {
        TniBinaryDividedBox_FuncST* first = GetPatch(0, i);
        b.Neighbours[1] = first;
        first->Neighbours[3] = &b;
        c[1] = first->Corners[0];
        c[2] = first->Corners[3];
      }
      // The last row closes onto the bottom row in the same way; its top corners 2 and 3 are the
      // bottom patch's corners 1 and 0.
      if (wrapV && i == rows - 1) {
        TniBinaryDividedBox_FuncST* bottom = GetPatch(j, 0);
        b.Neighbours[2] = bottom;
        bottom->Neighbours[0] = &b;
        c[2] = bottom->Corners[1];
        c[3] = bottom->Corners[0];
      }
      // Only corners that no neighbour supplied become new vertices. An open grid of 2 by 2
      // patches makes 4, 2, 2 and 1 of them, 9 in all.
      for (int32_t k = 0; k < 4; ++k)
        if (c[k] == nullptr) c[k] = b.MakeVertex(mesh, k);
      b.SetCorners(c[0], c[1], c[2], c[3]);
      // Moving the pointer does not move the box, so the links the neighbours hold to it stay
      // valid.
      Patches[static_cast<size_t>(j) + static_cast<size_t>(i) * columns] = std::move(box);
    }
}

// ---------------------------------------------------------------------------
// Knot and boundary lines

TSysSpline* TSysObjectParametricSurface::BoundaryCurve(int32_t Side, bool InParameterPlane) {
  if (Side < 0 || Side > 3 || PatchColumns <= 0 || PatchRows <= 0) return nullptr;
  auto s = std::unique_ptr<TSysSpline>(NewPolyline());
  const int32_t count = Side == 0 || Side == 2 ? PatchColumns : PatchRows;
  for (int32_t k = 0; k < count; ++k) {
    int32_t column, row;
    SidePatch(Side, k, PatchColumns, PatchRows, column, row);
    // The last argument is true only while the spline is empty, so that the corner where two
    // patches meet is not taken twice.
    if (TniBinaryDividedBox_FuncST* p = GetPatch(column, row))
      p->CollectEdgePoints(Side, s.get(), InParameterPlane, s->PointCount == 0);
  }
  return s.release();
}

void TSysObjectParametricSurface::BuildKnotLines(bool InParameterPlane) {
  if (KnotLines)
    KnotLines->Clear();
  else
    KnotLines = std::make_unique<TSysSplineList>();
  if (PatchColumns <= 0 || PatchRows <= 0) return;
  // The rows along U (side 0 of the bottom row, then side 2 of every row),
  // then the columns along V (side 3 of the first column, then side 1).
  for (const bool rows : {true, false}) {
    const int32_t lines = rows ? PatchRows : PatchColumns;
    const int32_t along = rows ? PatchColumns : PatchRows;
    // There is one line more than there are rows or columns. With 3 rows, i = 0 takes the bottom
    // side of row 0, and i = 1 to 3 take the top sides of rows 0 to 2.
    for (int32_t i = 0; i <= lines; ++i) {
      TSysSpline* s = NewPolyline();
      // The list owns the spline from here on, before any points are collected into it.
      KnotLines->Add(s);
      const int32_t line = i == 0 ? 0 : i - 1;
      const int32_t side = rows ? (i == 0 ? 0 : 2) : (i == 0 ? 3 : 1);
      for (int32_t k = 0; k < along; ++k)
        if (TniBinaryDividedBox_FuncST* p = rows ? GetPatch(k, line) : GetPatch(line, k))
          p->CollectEdgePoints(side, s, InParameterPlane, s->PointCount == 0);
    }
  }
}

void TSysObjectParametricSurface::BuildBoundaryLines(bool InParameterPlane) {
  if (KnotLines)
    KnotLines->Clear();
  else
    KnotLines = std::make_unique<TSysSplineList>();
  // The sides go into the same list that BuildKnotLines fills, so whichever of the two ran last
  // decides what KnotLines holds.
  for (int32_t side = 0; side < 4; ++side)
    if (TSysSpline* s = BoundaryCurve(side, InParameterPlane)) KnotLines->Add(s);
}

// ---------------------------------------------------------------------------
// The trimmed tessellation

void TSysObjectParametricSurface::BuildTrimmedModel(const TSysObject* Curve) {
  // Must come first: it sets Tolerance, which the flattening of the curve uses, and builds the
  // mesh and patches that are cut below.
  EnsureTessellation();
  const auto* curve = dynamic_cast<const TSysObjectParametricCurve*>(Curve);
  if (TrimmedTessellation || curve == nullptr) return;

  const TSysObjectParameterMapping onSurface = [this](float U, float V) {
    TVector3f p{};
    Evaluate(p, U, V);
    return p;
  };
  // The points of s are still (u, v); the mapping lets the curve be flattened with regard to its
  // course on the surface, to a fifth of the mesh tolerance.
  std::unique_ptr<TSysSpline> s(curve->ToMappedSpline(onSurface, Tolerance / 5));
  if (!s || s->PointCount < 2) throw Exception("Cut spline must have at least 2 control points");
  if (!s->GetClosed()) {
    // An end point that repeats the first one would give a closed spline a segment of almost no
    // length, so it is dropped before closing.
    if (s->PointCount > 2 && VectorDistance3f(s->FirstPoint->Position(), s->LastPoint->Position()) < 1e-5f)
      s->DeleteVertex(s->LastPoint);
    s->SetClosed(/*Value=*/true);
  }
  // The cut keeps the left of the curve: run it counter-clockwise.
  if (!(SplineSignedAreaXY(*s) > 0)) s->Reverse();

  // The knot lines are built in the parameter plane because the trimming curve that cuts them lies
  // there too.
  BuildKnotLines(/*InParameterPlane=*/true);
  CutSplineListBySpline(*KnotLines, *s);
  // The copy is split at the patch sides and ends up among the knot lines, while s itself is kept
  // for cutting the mesh.
  std::unique_ptr<TSysSpline> s2(TSysSpline::CreateCopy(*s, /*CopyModel=*/false));
  // Each patch side once: the bottom and left sides of every patch, the top
  // of the last row and the right of the last column.
  for (int32_t i = 0; i < PatchRows; ++i)
    for (int32_t j = 0; j < PatchColumns; ++j)
      if (TniBinaryDividedBox_FuncST* p = GetPatch(j, i))
        p->SplitTrimCurve(s2.get(), /*Edge0=*/true, j == PatchColumns - 1, i == PatchRows - 1, /*Edge3=*/true);
  KnotLines->Add(s2.release());
  // Only now, with the cuts in the plane finished, do the lines and the trimming curve move onto
  // the surface.
  for (TSysSpline* line : *KnotLines)
    for (TSysVertex* v : line->Points()) {
      const TVector3f uv = v->Position();
      v->SetPosition(onSurface(uv.X, uv.Y));
    }

  std::vector<TniBinaryDividedBox*> roots;
  for (auto& p : Patches) roots.push_back(p.get());
  // The vertices of this copy lie at (u, v), so the cut is a flat one and Tessellation keeps its
  // shape.
  TrimmedTessellation.reset(TniBinaryDividedBox::ParamSpaceCopy(Tessellation.get(), roots));
  TSysModel& mesh = *TrimmedTessellation;
  TSysSplineList l;
  l.Add(s.release());
  // Four planes with normals pointing inwards clip the curve to the domain. A curve that crosses
  // the border can fall into several open pieces, which is why two cases are handled below.
  CutSplineListByPlane(l, {StartU(), 0, 0}, {1, 0, 0});
  CutSplineListByPlane(l, {EndU(), 0, 0}, {-1, 0, 0});
  CutSplineListByPlane(l, {0, StartV(), 0}, {0, 1, 0});
  CutSplineListByPlane(l, {0, EndV(), 0}, {0, -1, 0});

  // The mesh cutter works at a fixed scale: the domain's mean side becomes
  // 20, lifted off the plane z = 0.
  const float e = 20 / (((EndV() - StartV()) + (EndU() - StartU())) / 2);
  const TVector3f lift{0, 0, 0.5f};
  ScaleModelBy(mesh, e);
  ScaleSplines(l, e);
  MoveModel(mesh, lift);
  for (TSysSpline* c : l) MoveSpline(*c, lift);

  // A curve that runs wholly outside and round the domain leaves no piece after clipping; the mesh
  // then stays uncut, as all of it lies inside.
  if (l.SplineCount > 0) {
    mesh.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    RefineModelEdges(mesh, 1, 1);
    if (l.SplineCount == 1 && l.FirstSpline->GetClosed()) {
      TSysSpline& c = *l.FirstSpline;
      // The closed curve is turned into an open one that returns to its start: a square of 4
      // points becomes a path of 5.
      c.AddPoint(c.FirstPoint->Position());
      c.SetClosed(/*Value=*/false);
      if (!CutMeshBySpline(mesh, c, /*SnapEnds=*/false)) mesh.Clear();
    } else {
      // The open pieces cut one after another, each working on what the previous ones left of the
      // mesh.
      for (TSysSpline* c : l) {
        bool done = false;
        for (int32_t attempt = 0; attempt < 5 && !done && mesh.Facets.Count > 0; ++attempt) {
          done = CutMeshBySpline(mesh, *c, /*SnapEnds=*/true);
          // A tiny shift in the scaled plane lets the next attempt meet the mesh slightly
          // differently. Shifts add up over the attempts, of which there are at most five.
          if (!done) MoveSpline(*c, {0.000001f, 0.000001f, 0});
        }
        // One piece that cannot be cut empties the whole mesh, so that a partly trimmed surface is
        // not shown.
        if (!done) {
          mesh.Clear();
          break;
        }
      }
    }
  }

  // Lift and scale are undone in reverse order. x and y must be true parameters again before
  // MapParameterModel evaluates them.
  MoveModel(mesh, VectorScale3f(lift, -1));
  ScaleModelBy(mesh, 1 / e);
  MapParameterModel(mesh);
  mesh.Color = kTessellationGrey;
}

// ---------------------------------------------------------------------------
// Drawing

void TSysObjectParametricSurface::DrawTessellation(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner,
                                                   bool Outline, TCoreRenderer* Renderer, bool KnotLinesInFront) {
  if (DrawTessellationHook) DrawTessellationHook(*this, ViewPosition, Pass, Owner, Outline, Renderer, KnotLinesInFront);
}

// ---------------------------------------------------------------------------
// Surface of revolution

TSysObjectSurfaceOfRevolution::TSysObjectSurfaceOfRevolution() = default;

TSysObjectSurfaceOfRevolution::~TSysObjectSurfaceOfRevolution() = default;

TSysObject* TSysObjectSurfaceOfRevolution::Clone() const {
  auto* o = new TSysObjectSurfaceOfRevolution();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectSurfaceOfRevolution::Assign(const TSysObject& Source) {
  // Without this test the code below would free the surface's own caches and replace its
  // generatrix by a clone.
  if (&Source == this) return this;
  if (auto* s = dynamic_cast<const TSysObjectSurfaceOfRevolution*>(&Source)) {
    FreeTessellation();
    // The generatrix is cloned, not shared, so each surface owns its curve and can transform it
    // alone. A source of another class skips this block and only reaches the base Assign.
    Generatrix.reset(s->Generatrix ? dynamic_cast<TSysObjectParametricCurve*>(s->Generatrix->Clone()) : nullptr);
    AxisPoint = s->AxisPoint;
    AxisDirection = s->AxisDirection;
    StartAngle = s->StartAngle;
    EndAngle = s->EndAngle;
  }
  return TSysObject::Assign(Source);
}

void TSysObjectSurfaceOfRevolution::Transform(const TMatrix4x4f& M) {
  AxisPoint = PointTransform4x4f(AxisPoint, M);
  // The direction is only rotated, while the axis point also takes part in translations. Its
  // length does not matter, as Evaluate normalizes it.
  AxisDirection = VectorRotate4x4f(AxisDirection, M);
  if (Generatrix) Generatrix->Transform(M);
  FreeTessellation();
}

void TSysObjectSurfaceOfRevolution::Scale(float Factor) {
  // The base scales the meshes and knot lines in place, so they need not be rebuilt. Direction and
  // angles are the same at every size.
  TSysObjectParametricSurface::Scale(Factor);
  AxisPoint = VectorScale3f(AxisPoint, Factor);
  if (Generatrix) Generatrix->Scale(Factor);
}

void TSysObjectSurfaceOfRevolution::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                              float& MaxZ) const {
  MinX = MaxX = MinY = MaxY = MinZ = MaxZ = 0;
  // The sweep does not enter the bounds, so with no positive Accuracy the tolerance follows from
  // the generatrix's size alone.
  if (Generatrix) Generatrix->GetBounds(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

void TSysObjectSurfaceOfRevolution::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                         TCoreRenderer* Renderer) {
  DrawTessellation(ViewPosition, Pass, Owner, Outline, Renderer, /*KnotLinesInFront=*/false);
}

void TSysObjectSurfaceOfRevolution::BuildPatches() {
  ClearPatches();
  if (!Generatrix) {
    BuildPatchGrid({}, {});
    return;
  }
  // A huge tolerance leaves only the curve's natural nodes.
  std::unique_ptr<TSysSpline> nodes(Generatrix->ToSpline(1000000));
  std::vector<float> u;
  // Value holds the curve parameter of a node; these become the column borders, so patches meet at
  // the curve's nodes.
  for (TSysVertex* v : nodes->Points()) u.push_back(v->Value);
  const float a0 = StartAngle, a1 = EndAngle;
  // Angles from 0 to pi give rows from 0 to pi/2 and from pi/2 to pi; with 4 nodes that makes 3 by
  // 2 patches. For a full turn the middle value keeps each row to half a turn, where a single row
  // would have its bottom and top sides on the same curve.
  BuildPatchGrid(u, {a0, a0 + (a1 - a0) / 2, a1});
}

void TSysObjectSurfaceOfRevolution::Evaluate(TVector3f& P, float U, float V) const {
  if (!Generatrix) return;
  TVector3f g = P;
  Generatrix->Evaluate(g, U);
  // The product acts from right to left: the axis point is moved to the origin, the point is
  // turned about the normalized direction, and the move is undone. The order matters, since the
  // rotation only works about an axis through the origin.
  const TMatrix4x4f r =
      MatrixMultiply4x4f(TranslationMatrix4x4f(AxisPoint.X, AxisPoint.Y, AxisPoint.Z),
                         MatrixMultiply4x4f(AxisAngleMatrix4x4f(VectorNormalize3f(AxisDirection), -V),
                                            TranslationMatrix4x4f(-AxisPoint.X, -AxisPoint.Y, -AxisPoint.Z)));
  P = PointTransform4x4f(g, r);
}

// Without a generatrix both StartU and EndU are 0, an empty range that goes with the empty grid.
float TSysObjectSurfaceOfRevolution::StartU() const { return Generatrix ? Generatrix->StartParameter() : 0.0f; }

float TSysObjectSurfaceOfRevolution::EndU() const { return Generatrix ? Generatrix->EndParameter() : 0.0f; }
