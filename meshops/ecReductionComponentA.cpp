/*
 * Thins a point cloud by replacing clusters with their means, by handing the work to the
 * surface-fitting reduction, or by growing planes and sampling them sparsely. The first two modes
 * read IModel and write points into an emptied OModel, while the plane mode rewrites OModel from
 * its own points. That mode runs in order: a centroid pass, plane growing on a copy, junction
 * handling, and a second centroid pass. The thinned points and their copy are separate models,
 * linked by the twin and planeOf maps, and each needs its own search structure.
 */
#include "meshops/ecReductionComponentA.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TecReductionComponentA);

namespace {

// This bit must match the selection bit that the plane extraction component reads, because the
// plane mode passes its starting points through it.
constexpr uint32_t kReductionSelected = 0x01;
constexpr uint32_t kAbsorbed = 0x40;
constexpr uint32_t kJunction = 0x80;

// Subtracts the signed distance along the normal, which therefore has to be of unit length. For
// the plane z = 1 with normal (0, 0, 1), the point (4, 5, 3) has d = 2 and lands on (4, 5, 1).
TVector3f ProjectOnto(const TVector3f& p, const TecPlane& plane) {
  const double d = (double{p.X} - plane.Point.X) * plane.Normal.X + (double{p.Y} - plane.Point.Y) * plane.Normal.Y +
                   (double{p.Z} - plane.Point.Z) * plane.Normal.Z;
  return {static_cast<float>(p.X - d * plane.Normal.X), static_cast<float>(p.Y - d * plane.Normal.Y),
          static_cast<float>(p.Z - d * plane.Normal.Z)};
}

double Distance(const TVector3f& a, const TVector3f& b) {
  const double x = double{a.X} - b.X, y = double{a.Y} - b.Y, z = double{a.Z} - b.Z;
  return std::sqrt(x * x + y * y + z * z);
}

// A flat neighbourhood: the quadric of the points in their principal frame
// bends less than Limit.
bool IsFlat(const TList& points, float limit) {
  TQuadricCoef k;
  float ey = 0, ex = 0;
  if (FitLocalSurfaceToPoints(k, points, {0, 0, 0}, /*UseGauss=*/false, ey, ex) != kFitUsable) return false;
  return std::max(std::fabs(k[0]), std::fabs(k[1])) < limit;
}

TSysModel& RequireInput(TSysModel* input, const char* method) {
  if (!input) throw Exception(std::string(method) + " needs an input model: IModel = nil");
  return *input;
}

}  // namespace

void CentroidReduce(TSysVertexList& Source, TSysVertexList& Target, float Radius, TSearch3D& Search) {
  Source.AndFlags(~kAbsorbed);
  TList near;
  for (TSysVertex* v : Source) {
    if (v->Flags & kAbsorbed) continue;
    Search.FindWithinRadius(v->Position(), near, Radius);
    double x = 0, y = 0, z = 0;
    int32_t n = 0;
    for (void* item : near) {
      auto* q = static_cast<TSysVertex*>(item);
      q->Flags |= kAbsorbed;
      x += q->X, y += q->Y, z += q->Z;
      ++n;
    }
    v->Flags |= kAbsorbed;
    // An empty search result keeps the vertex where it is and avoids a division by zero.
    if (n == 0) {
      Target.Add(v->Position());
      continue;
    }
    Target.Add({static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)});
  }
}

int32_t TecReductionComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  return RunGuarded([&] {
    TSysModel& out = *OModel;
    switch (ReductionMethod) {
      case rmCentroid: {
        TSysModel& in = RequireInput(IModel, "The centroid reduction");
        // The points replace the model, facets included: vertices cannot go
        // from under their facets.
        out.ClearMesh();
        TSearch3D search;
        search.BuildForVertices(in, /*SelectedOnly=*/false);
        CentroidReduce(in.Vertices, out.Vertices, MinPointDistance, search);
        // The input is the caller's: it gets its marks back clear.
        in.Vertices.AndFlags(~kAbsorbed);
        break;
      }
      case rmSurfaceFitting: {
        TSysModel& in = RequireInput(IModel, "The surface-fitting reduction");
        out.ClearMesh();
        ReducePointCloud(in.Vertices, out.Vertices, ProgressGauge, RemoveNoise, CentroidReduceFirst, LSEMethod,
                         NeighbourhoodRadius, MinPointDistance, MaxPointDistance);
        break;
      }
      case rmPlaneExtraction:
        ReduceByPlanes(out);
        break;
    }
    SetProgressPercent(100);
  });
}

void TecReductionComponentA::ReduceByPlanes(TSysModel& out) {
  Planes.clear();
  TSysModel work, copy;
  {
    TSearch3D s0;
    s0.BuildForVertices(out, /*SelectedOnly=*/false);
    CentroidReduce(out.Vertices, work.Vertices, MinPointDistance, s0);
  }
  TSearch3D s1;
  s1.BuildForVertices(work, /*SelectedOnly=*/false);
  copy.Assign(work);
  // The copy's points stand for the work model's points of the same place in
  // the list; a plane number given to a copy is the plane number of its twin.
  std::unordered_map<const TSysVertex*, TSysVertex*> twin;
  // Keyed by vertices of work, so plane numbers outlive the deletion of their twins from copy. A
  // missing entry means no plane.
  std::unordered_map<const TSysVertex*, int32_t> planeOf;
  for (TSysVertex *c = copy.Vertices.First, *w = work.Vertices.First; c && w;
       c = copy.Vertices.NextOf(c), w = work.Vertices.NextOf(w))
    twin[c] = w;
  TSearch3D s2;
  s2.BuildForVertices(copy, /*SelectedOnly=*/false);
  TecPlaneExtractionComponentA e;
  e.OModel = &copy;
  e.MaxAlowedPointPlaneDist = 0.2f;
  e.MaxAlowedPointPointDist = 0.6f;
  e.MaxNormalChange = 0.1f;
  e.ProjectPlanePoints = true;
  e.ReducePlanePoints = false;
  e.ExtractionMethod = emExpandFromSelected;

  out.ClearMesh();
  // In work, Tag 0 marks a point that may still start a plane, and 1 one already covered by a
  // plane.
  for (TSysVertex* v : work.Vertices) v->Tag = 0;
  SetProgressPercent(20);
  const int32_t count = work.Vertices.Count;
  int32_t n = 0;
  TList near, around;
  for (TSysVertex* v : work.Vertices) {
    // The 64-bit product matters above about 26.8 million points, where n * 80 would overflow 32
    // bits. Halfway through, the result is 40 + 20 = 60 percent.
    if (++n % 1000 == 0) SetProgressPercent(static_cast<float>(int64_t{n} * 80 / count + 20));
    if (v->Tag != 0) continue;
    s1.FindWithinRadius(v->Position(), near, 3 * MinPointDistance);
    if (!IsFlat(near, 0.01f)) continue;
    // The extractor grows from whatever is selected, so marks left from the previous start must go
    // first.
    for (TSysVertex* c : copy.Vertices) c->Flags &= ~kReductionSelected;
    s2.FindWithinRadius(v->Position(), near, 2 * MaxPointDistance);
    if (near.Count() <= 3) continue;
    for (void* item : near) static_cast<TSysVertex*>(item)->Flags |= kReductionSelected;
    if (e.Execute() != 0 || e.PlanePointList.size() < 3) continue;
    Planes.push_back({e.ResultPoint, e.ResultNormal, 0});
    // Numbers start at 1 because 0 stands for no plane; plane k is found at Planes[k - 1].
    const auto number = static_cast<int32_t>(Planes.size());
    for (TSysVertex* q : e.PlanePointList) {
      // Points covered by an earlier kept point are passed over, which spaces the samples of a
      // plane by about MaxPointDistance.
      if (q->Tag != 0) continue;
      s1.FindWithinRadius(q->Position(), around, MaxPointDistance);
      bool copied = false;
      for (void* item : around) {
        auto* w = static_cast<TSysVertex*>(item);
        w->Tag = 1;
        w->Flags &= ~kReductionSelected;
        if (!copied && Distance(w->Position(), q->Position()) < MinPointDistance) {
          // The kept point goes onto the plane, as the plane's own points did.
          out.AddVertex(ProjectOnto(w->Position(), Planes.back()));
          copied = true;
        }
      }
      s2.FindWithinRadius(q->Position(), around, MaxPointDistance);
      for (void* item : around) {
        auto* c = static_cast<TSysVertex*>(item);
        c->Tag = number;
        c->Flags &= ~kReductionSelected;
        // Neighbours get the number even when they are not in the plane's own point list, which is
        // how the border of a plane becomes known to the junction pass. A later plane overwrites
        // an earlier number while the point is still in copy.
        if (const auto it = twin.find(c); it != twin.end()) planeOf[it->second] = number;
      }
    }
    for (TSysVertex* q : e.PlanePointList) {
      // The map entry goes before its vertex, so no key is left pointing to a deleted one.
      // Removing the points keeps later planes from growing over them again.
      twin.erase(q);
      copy.DeleteVertex(q, /*DeleteIsolated=*/false);
    }
    // The old search structure still refers to the deleted vertices and has to be rebuilt before
    // the next query.
    s2.BuildForVertices(copy, /*SelectedOnly=*/false);
  }

  work.Vertices.AndFlags(~kJunction);
  for (TSysVertex* v : work.Vertices) {
    if (v->Flags & kJunction) continue;
    s1.FindWithinRadius(v->Position(), near, MaxPointDistance);
    // Takes the first two different plane numbers in search order: neighbours numbered 3, 3, 0, 5,
    // 2 give a = 3 and b = 5, and the 2 is ignored.
    int32_t a = 0, b = 0;
    for (void* item : near) {
      const auto it = planeOf.find(static_cast<TSysVertex*>(item));
      const int32_t k = it == planeOf.end() ? 0 : it->second;
      if (k <= 0) continue;
      if (a == 0)
        a = k;
      else if (k != a && b == 0)
        b = k;
    }
    if (a != 0 && b != 0) {
      for (void* item : near) {
        auto* w = static_cast<TSysVertex*>(item);
        w->Flags |= kJunction;
        // With the perpendicular planes z = 0 and then x = 0, (0.1, 2, 0.05) moves to (0, 2, 0). A
        // point in overlapping groups is added repeatedly; the closing centroid pass merges the
        // copies.
        w->SetPosition(ProjectOnto(ProjectOnto(w->Position(), Planes[size_t(a - 1)]), Planes[size_t(b - 1)]));
        out.AddVertex(w->Position());
      }
    } else if (a == 0) {
      out.AddVertex(v->Position());
    }
  }

  // From here work is only the target of the last pass, so s1 and the maps must not be used again.
  work.Vertices.Clear();
  TSearch3D s3;
  s3.BuildForVertices(out, /*SelectedOnly=*/false);
  CentroidReduce(out.Vertices, work.Vertices, MinPointDistance, s3);
  out.Vertices.Clear();
  out.Vertices.AddListCopy(work.Vertices);
}
