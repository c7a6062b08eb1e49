// Whole-model operations: copies (full, attributes only, the selected part),
// appending, rebuilding with welded corners, rigid and affine moves, depth
// sorting, the inverse placement and the bounds.
//
// Copies relink without a lookup table: the vertex copies are made in ring
// order, so walking both rings side by side pairs each source vertex with
// its copy, and each source facet carries the number of its copy in Index;
// the source's vertex-facet links then say which corner of which copy each
// vertex fills.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "model/core/SysWeldGrid.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Gauge.h"
#include "platform/Rounding.h"

namespace {

// Passed to the weld grid in AssignWelded, in the units of the vertex positions.
constexpr float kWeldTolerance = 0.00001f;

// Builds the source's links for the time of a copy and frees them again
// when it had none.
class TBorrowedLinks {
 public:
  // had_ must be read before the build call, which sets LinksBuilt. On a source that has links the
  // build returns at once.
  explicit TBorrowedLinks(TSysModel& model) : model_(model), had_(model.LinksBuilt) {
    model.BuildVertexFacetLinks(/*UsePool=*/true);
  }
  ~TBorrowedLinks() {
    // FreeVertexFacetLinks drops the edge list as well, so a source that came with links keeps
    // both.
    if (!had_) model_.FreeVertexFacetLinks();
  }
  // A second instance for the same model could free the links while the first still needs them.
  TBorrowedLinks(const TBorrowedLinks&) = delete;
  TBorrowedLinks& operator=(const TBorrowedLinks&) = delete;

 private:
  TSysModel& model_;
  bool had_;
};

// Fills the corners of the facet copies. For every source vertex that was
// copied (Copied), in ring order, and every facet of its links whose copy
// exists (CopyOf), the next empty corner of the copy where the source facet
// holds the vertex gets the vertex's copy. False for an inconsistent source:
// a vertex met more often than its facets hold it, or a corner left empty.
template <class Copied, class CopyOf>
bool LinkCopiedCorners(TSysModel& Source, TSysVertex* FirstCopy, Copied copied, CopyOf copyOf,
                       const std::vector<TSysFacet*>& copies) {
  // Moves on by one copy for each copied source vertex, so the copies must follow one another in
  // the ring in source order, starting at FirstCopy.
  TSysVertex* cursor = FirstCopy;
  for (TSysVertex* s : Source.Vertices) {
    if (!copied(s)) continue;
    if (cursor == nullptr) return false;
    if (s->Facets)
      for (TSysFacet* f : s->Facets) {
        TSysFacet* copy = copyOf(f);
        if (copy == nullptr) continue;
        // Testing for an empty corner as well as for the vertex handles a facet that holds one
        // vertex twice. With corners A, A, B the links list the facet twice under A: the first
        // meeting fills corner 0, the second finds it taken and fills corner 1.
        int k = 0;
        while (k < 3 && !(f->Vertex[k] == s && copy->Vertex[k] == nullptr)) ++k;
        if (k == 3) return false;
        copy->Vertex[k] = cursor;
      }
    cursor = cursor->Next;
  }
  // Catches corners that no link led to, such as a source corner whose vertex is not in the ring.
  // Null entries stand for facets that were not copied.
  for (TSysFacet* copy : copies)
    if (copy && (!copy->Vertex[0] || !copy->Vertex[1] || !copy->Vertex[2])) return false;
  return true;
}

// Compares exactly, so a rotation that is off by one rounding step counts as a real one. The
// translation column is not looked at.
bool IsIdentity3x3(const TMatrix4x4f& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

}  // namespace

// Takes neither mesh nor textures. The placement is copied into this model's own Transform object,
// so the two models can be moved separately afterwards.
void TSysModel::AssignAttributes(const TSysModel& Source) {
  HeaderText = Source.HeaderText;
  AttributeVersion = Source.AttributeVersion;
  Color = Source.Color;
  ColorFlags = Source.ColorFlags;
  SmoothAngle = Source.SmoothAngle;
  TransparencyLevel = Source.TransparencyLevel;
  TransparencyMode = Source.TransparencyMode;
  EdgeLineWidth = Source.EdgeLineWidth;
  BoundaryLineWidth = Source.BoundaryLineWidth;
  PointSize = Source.PointSize;
  DisplayFlags = Source.DisplayFlags;
  ObjectDisplayFlags = Source.ObjectDisplayFlags;
  TextureFlags = Source.TextureFlags;
  KeepOwnColor = Source.KeepOwnColor;
  Transform->Assign(*Source.Transform);
}

// Source is not const because its facets' Index fields are overwritten and its links may be built
// for a while. With AttributesOnly the attributes and textures are still taken over.
void TSysModel::Assign(TSysModel& Source, int32_t /*Reserved*/, bool CopySplineModels, bool AttributesOnly) {
  // Clear would otherwise empty the source before anything was read from it.
  if (&Source == this) return;
  Boundaries.Clear();
  Clear();
  AssignAttributes(Source);
  Vertices.SetCircular(Source.Vertices.Circular);
  if (!AttributesOnly) {
    Vertices.Assign(Source.Vertices);
    if (Source.Facets.Count > 0) {
      TBorrowedLinks links(Source);
      std::vector<TSysFacet*> copies;
      copies.reserve(static_cast<size_t>(Source.Facets.Count));
      Facets.CreatePool(Source.Facets.Count);
      {
        // AddFacetCopy runs while the facet pool is current. The block ends the scope before
        // linking and the later copies, which do not belong in that pool.
        TStaticMemoryScope scope(*Facets.Pool);
        for (TSysFacet* f : Source.Facets) {
          // Index becomes the facet's place in copies; the lookup below and CopyFacetBRDFs both
          // depend on it.
          f->Index = static_cast<int32_t>(copies.size());
          copies.push_back(AddFacetCopy(*f));
        }
      }
      if (!LinkCopiedCorners(
              Source, Vertices.First, [](const TSysVertex*) { return true; },
              [&](const TSysFacet* f) { return copies[static_cast<size_t>(f->Index)]; }, copies)) {
        // A half-linked mesh is never kept. The caller gets no error, and the splines, sketches,
        // objects and textures below are not copied either.
        Clear();
        return;
      }
      CopyFacetBRDFs(Source, copies);
    }
    Splines->Assign(*Source.Splines, CopySplineModels);
    Sketches->Assign(*Source.Sketches);
    SysObjects->Assign(*Source.SysObjects);
  }
  TextureHandler = Source.TextureHandler;
  // Image references are made through the handler, so without one no textures are taken over.
  if (TextureHandler)
    for (TTextureImage* image : Source.Textures) Textures.push_back(TextureHandler->AddImageRef(image));
}

// With ClearVertexMarks only the corners of selected facets are copied; without it, vertices
// already marked come along too, even loose ones. The marks set on the source's vertices stay
// there afterwards.
void TSysModel::AssignSelected(TSysModel& Source, int32_t /*Reserved*/, bool ClearVertexMarks) {
  if (&Source == this) return;
  Boundaries.Clear();
  Clear();
  Vertices.SetCircular(Source.Vertices.Circular);
  AssignAttributes(Source);
  if (ClearVertexMarks) Source.Vertices.AndFlags(~vfSelected);
  int32_t selected = 0;
  for (TSysFacet* f : Source.Facets)
    if (f->Flags & vfSelected) {
      // Each corner of a selected facet needs a copy, or LinkCopiedCorners would find an empty
      // corner and the whole result would be dropped.
      for (TSysVertex* c : f->Vertex) c->Flags |= vfSelected;
      ++selected;
    }
  for (TSysVertex* s : Source.Vertices)
    if (s->Flags & vfSelected) Vertices.AddCopy(*s);
  // Marked vertices without any selected facet are a valid result: a plain set of points.
  if (selected == 0) return;

  TBorrowedLinks links(Source);
  std::vector<TSysFacet*> copies;
  copies.reserve(static_cast<size_t>(selected));
  Facets.CreatePool(selected);
  {
    TStaticMemoryScope scope(*Facets.Pool);
    for (TSysFacet* f : Source.Facets)
      if (f->Flags & vfSelected) {
        // Unselected facets keep whatever Index they had, so the lookup below must test the flag
        // before it uses Index.
        f->Index = static_cast<int32_t>(copies.size());
        copies.push_back(AddFacetCopy(*f));
      }
  }
  if (!LinkCopiedCorners(
          Source, Vertices.First, [](const TSysVertex* v) { return (v->Flags & vfSelected) != 0; },
          [&](const TSysFacet* f) { return (f->Flags & vfSelected) ? copies[static_cast<size_t>(f->Index)] : nullptr; },
          copies)) {
    Clear();
    return;
  }
  // Only the selected facets were numbered (among themselves).
  if (Source.HasFacetBRDFs())
    for (TSysFacet* f : Source.Facets)
      if (f->Flags & vfSelected)
        if (const TSysBRDF* brdf = Source.GetFacetBRDF(f))
          SetFacetBRDF(copies[static_cast<size_t>(f->Index)], brdf->Clone());
}

// Appending a model to itself does nothing. With SelectedOnly the vertex marks in Source are first
// brought into line with its facet selection.
void TSysModel::AppendModel(TSysModel& Source, bool SelectedOnly) {
  if (&Source == this) return;
  TBorrowedLinks links(Source);
  const bool hadLinks = LinksBuilt;
  // The new corners are written without updating any links, and a later build would return at once
  // while LinksBuilt is set. The edge list goes too and is not rebuilt here.
  FreeVertexFacetLinks();
  if (SelectedOnly) {
    for (TSysVertex* s : Source.Vertices) {
      // A vertex without facets keeps its own mark, so selected loose points are appended as well.
      if (s->Facets == nullptr || s->Facets.Count() == 0) continue;
      bool bySelected = false;
      for (TSysFacet* f : s->Facets) bySelected = bySelected || (f->Flags & vfSelected);
      if (bySelected)
        s->Flags |= vfSelected;
      else
        s->Flags &= 0xFE;
    }
  }
  auto copied = [&](const TSysVertex* v) { return !SelectedOnly || (v->Flags & vfSelected); };

  Vertices.SetCircular(Source.Vertices.Circular);
  // The target may already hold vertices, so linking starts at the first new one and not at
  // Vertices.First.
  TSysVertex* firstCopy = nullptr;
  for (TSysVertex* s : Source.Vertices)
    if (copied(s)) {
      TSysVertex* copy = AddVertexCopy(*s);
      if (firstCopy == nullptr) firstCopy = copy;
    }

  // One place for every source facet, null where none is copied. With facets 1 and 3 of four
  // selected this holds null, copy, null, copy, whereas AssignSelected would number the two 0 and
  // 1.
  std::vector<TSysFacet*> copies(static_cast<size_t>(Source.Facets.Count), nullptr);
  if (Source.Facets.Count > 0) {
    Facets.CreatePool(Source.Facets.Count);
    TStaticMemoryScope scope(*Facets.Pool);
    int32_t index = 0;
    for (TSysFacet* f : Source.Facets) {
      f->Index = index++;
      if (!SelectedOnly || (f->Flags & vfSelected)) copies[static_cast<size_t>(f->Index)] = AddFacetCopy(*f);
    }
  }
  if (!LinkCopiedCorners(
          Source, firstCopy, copied, [&](const TSysFacet* f) { return copies[static_cast<size_t>(f->Index)]; },
          copies)) {
    // An inconsistent source: no copy may stay with an empty corner.
    for (TSysFacet* copy : copies)
      if (copy) DeleteFacet(copy, /*DeleteIsolatedVertices=*/false);
    // The facets go first and leave their vertices alone, so firstCopy is still valid here.
    // Deleting from the end of the ring back to firstCopy removes just the appended vertices.
    if (firstCopy) {
      while (Vertices.LastVertex() != firstCopy) DeleteVertex(Vertices.LastVertex(), /*DeleteIsolated=*/false);
      DeleteVertex(firstCopy, /*DeleteIsolated=*/false);
    }
  } else {
    CopyFacetBRDFs(Source, copies);
  }
  if (hadLinks) BuildVertexFacetLinks(/*UsePool=*/true);
  // Reached after a rollback too. SelectedOnly does not filter splines, sketches or objects; they
  // are all appended.
  for (TSysSpline* spline : *Source.Splines) Splines->Add(TSysSpline::CreateCopy(*spline, /*CopyModel=*/false));
  for (TSysSketch* sketch : *Source.Sketches) Sketches->Add(TSysSketch::CreateCopy(*sketch));
  SysObjects->AddClones(*Source.SysObjects);
}

// Every source facet must carry its own place in the list as Index. AssignSelected does not number
// all facets, so it has its own loop: a stale Index could name another facet's copy.
void TSysModel::CopyFacetBRDFs(const TSysModel& Source, const std::vector<TSysFacet*>& CopiesByIndex) {
  if (!Source.HasFacetBRDFs()) return;
  for (TSysFacet* f : Source.Facets) {
    const TSysBRDF* brdf = Source.GetFacetBRDF(f);
    const size_t i = static_cast<size_t>(f->Index);
    if (brdf != nullptr && i < CopiesByIndex.size() && CopiesByIndex[i] != nullptr)
      SetFacetBRDF(CopiesByIndex[i], brdf->Clone());
  }
}

// Takes over geometry only, no attributes or textures. Corners are read by position, so the source
// needs no links and its Index fields stay untouched.
void TSysModel::AssignWelded(const TSysModel& Source, TGauge* Gauge) {
  Clear();
  if (Gauge) Gauge->SetProgress(0);
  const int32_t count = Source.Facets.Count;
  TSysWeldGrid grid(kWeldTolerance, static_cast<size_t>(count) * 3);
  try {
    Facets.CreatePool(count);
    TStaticMemoryScope pooled(*Facets.Pool);
    // Limits the progress calls to about 33. For 1000 facets the step is 30, the first call
    // reports 3 and the last, at 990, reports 100. Below 33 facets the division gives 0, which max
    // turns into 1 for the modulo.
    const int32_t step = std::max(1, count / 33);
    int32_t done = 0;
    for (TSysFacet* source : Source.Facets) {
      TSysFacet* f = AddEmptyFacet();
      f->Normal = source->Normal;
      for (TVector3f& cn : f->CornerNormals) cn = source->Normal;
      bool created;
      for (int k = 0; k < 3; ++k) f->Vertex[k] = grid.Weld(source->Vertex[k]->Position(), created);
      TVector3f c0 = f->Vertex[0]->Position(), c1 = f->Vertex[1]->Position(), c2 = f->Vertex[2]->Position();
      TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(c1, c0), VectorSub3f(c2, c1)));
      // The source normal decides which side is out. Corners (0,0,0), (1,0,0), (0,1,0) give n =
      // (0,0,1); with a source normal of (0,0,-1) the last two corners are swapped and the normal
      // becomes (0,0,-1). A zero source normal leaves the order as it is.
      if (VectorDot3f(n, f->Normal) >= 0) {
        f->Normal = n;
      } else {
        std::swap(f->Vertex[1], f->Vertex[2]);
        f->Normal = VectorNegate3f(n);
      }
      if (++done % step == 0 && Gauge)
        Gauge->SetProgress(static_cast<int32_t>(RoundHalfEven(double(done) / count * 101.0)));
    }
  } catch (...) {
    // The facets point at vertices the grid still holds, so they must not outlive it.
    ClearMesh();
    throw;
  }
  if (Gauge) Gauge->SetProgress(100);
  // Must come before the link build, which walks the vertex ring.
  grid.MoveInto(Vertices);
  BuildVertexFacetLinks(/*UsePool=*/true);
}

void TSysModel::TransformBy(const TMatrix4x4f& M, bool TransformCornerNormals) {
  Facets.FreeSearchCube();
  Vertices.FreeSearchCube();
  // A pure shift changes no direction, so normals and scan directions are left alone.
  if (IsIdentity3x3(M)) {
    TVector3f t = MakeVector3f(M[0][3], M[1][3], M[2][3]);
    if (t.X == 0 && t.Y == 0 && t.Z == 0) return;
    for (TSysVertex* v : Vertices) v->SetPosition(VectorAdd3f(v->Position(), t));
  } else {
    for (TSysVertex* v : Vertices) {
      v->SetPosition(PointTransform4x4f(v->Position(), M));
      if (v->Data && (v->Data->Kind() == vdkScanData || v->Data->Kind() == vdkExtendedScanData))
        if (auto* scan = dynamic_cast<TScanData*>(v->Data.Get()))
          scan->ScanDirection = VectorRotate4x4f(scan->ScanDirection, M);
    }
    for (TSysFacet* f : Facets) {
      f->Normal = VectorRotate4x4f(f->Normal, M);
      // Without the flag, corner normals keep their old directions although the facet normal
      // turns.
      if (TransformCornerNormals)
        for (TVector3f& cn : f->CornerNormals) cn = VectorRotate4x4f(cn, M);
    }
  }
  Splines->Transform(M, TransformCornerNormals, /*TransformModels=*/false);
  Sketches->Transform(M);
  SysObjects->Transform(M);
}

void TSysModel::MoveCenterToOrigin() {
  if (Facets.Count == 0) {
    // Without facets the splines are centred; a point cloud stays put.
    if (Vertices.Count == 0) Splines->MoveCenterToOrigin();
    return;
  }
  // Moved elements would sit in stale search-cube cells.
  Facets.FreeSearchCube();
  Vertices.FreeSearchCube();
  Facets.MoveCenterToOrigin();
}

// A stable bucket sort along the main axis of ViewDir: facets farthest along ViewDir come first,
// and those in one slab keep their order.
void TSysModel::SortFacetsByDepth(const TVector3f& ViewDir) {
  // Also guarantees that previous is set when the list is closed below.
  if (Facets.Count <= 2) return;
  constexpr int kSlabs = 161;
  const TVector3f d = VectorScale3f(ViewDir, -400.0f);
  // Ties pass to the later axis: (1,1,0) sorts along Y, (1,1,1) along Z.
  const int axis = (std::fabs(d.X) > std::fabs(d.Y) && std::fabs(d.X) > std::fabs(d.Z)) ? 0
                   : std::fabs(d.Y) > std::fabs(d.Z)                                    ? 1
                                                                                        : 2;
  const double s = d[axis] > 0 ? 1.0 / 3.0 : -1.0 / 3.0;
  std::vector<std::vector<TSysFacet*>> slabs(kSlabs);
  for (TSysFacet* f : Facets) {
    double sum =
        double(f->Vertex[0]->Position()[axis]) + f->Vertex[1]->Position()[axis] + f->Vertex[2]->Position()[axis];
    // s times sum is the signed mean of the corners. Slabs are 0.25 wide and cover -20 to 20: a
    // mean of 1 gives (1 + 20) * 4 = 84. Anything beyond lands in the first or last slab, unsorted
    // within it.
    int64_t slab = RoundHalfEven((s * sum + 20.0) * 4.0);
    slabs[static_cast<size_t>(std::clamp<int64_t>(slab, 0, kSlabs - 1))].push_back(f);
  }
  TSysFacet* previous = nullptr;
  // Only the list pointers change; the facets stay where they are in memory, so pointers to them
  // remain valid.
  Facets.First = nullptr;
  for (const std::vector<TSysFacet*>& slab : slabs)
    for (TSysFacet* f : slab) {
      f->Prev = previous;
      if (previous)
        previous->Next = f;
      else
        Facets.First = f;
      previous = f;
    }
  previous->Next = nullptr;
  Facets.Last = previous;
}

// Undoes the shift first, then rotation and scale. With translation (10,0,0), no rotation and
// scale 2, (14,0,0) becomes (2,0,0). Scale.X stands for all three axes, so the scale must be
// uniform and not zero.
void TSysModel::WorldToModel(const TVector3f& P, TVector3f& Q) const {
  TMatrix4x4f r;
  QuaternionToMatrix4x4f(Transform->Rotation, /*transpose=*/false, r);
  Q = VectorScale3f(VectorRotate4x4f(VectorSub3f(P, Transform->Translation), r), 1.0f / Transform->Scale.X);
}

// Directions ignore the translation but are still divided by the scale: at scale 2 a unit vector
// comes back with length 0.5.
void TSysModel::WorldToModelVector(const TVector3f& V, TVector3f& W) const {
  TMatrix4x4f r;
  QuaternionToMatrix4x4f(Transform->Rotation, /*transpose=*/false, r);
  W = VectorScale3f(VectorRotate4x4f(V, r), 1.0f / Transform->Scale.X);
}

// The result is in model coordinates; Transform is not applied.
void TSysModel::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  // From the first point, not from a fixed start box that a model far out
  // would never reach.
  MinX = MinY = MinZ = 3.4e38f;
  MaxX = MaxY = MaxZ = -3.4e38f;
  auto merge = [&](float x0, float x1, float y0, float y1, float z0, float z1) {
    // Skips an empty box, whose minimum exceeds its maximum, and one whose X limits are not
    // numbers.
    if (!(x0 <= x1)) return;
    MinX = std::min(MinX, x0);
    MaxX = std::max(MaxX, x1);
    MinY = std::min(MinY, y0);
    MaxY = std::max(MaxY, y1);
    MinZ = std::min(MinZ, z0);
    MaxZ = std::max(MaxZ, z1);
  };
  float b[6];
  if (Vertices.Count > 0) {
    Vertices.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    merge(b[0], b[1], b[2], b[3], b[4], b[5]);
  }
  for (TSysSpline* spline : *Splines)
    for (const TSysVertex* v : spline->Points()) merge(v->X, v->X, v->Y, v->Y, v->Z, v->Z);
  if (SysObjects->ObjectCount > 0) {
    SysObjects->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    merge(b[0], b[1], b[2], b[3], b[4], b[5]);
  }
  // Nothing was merged, so the start values are still inverted; an empty model reports a zero box
  // at the origin.
  if (MinX > MaxX) MinX = MaxX = MinY = MaxY = MinZ = MaxZ = 0;
}
