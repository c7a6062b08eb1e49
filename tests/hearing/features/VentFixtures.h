#pragma once
// The vent tests' shapes: an impression-like solid, a hollow shell of it one
// millimetre thick, a five-point vent spline on its upper side and vent
// items of every kind.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/ImpressionShape.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/qeVentComponentB.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tools/PlaneControl.h"

namespace ventfix {

inline std::unique_ptr<TSysModel> Impression() {
  auto m = std::make_unique<TSysModel>();
  benchscan::MakeImpression(*m);
  m->BuildVertexFacetLinks(true);
  m->RecalcNormals(nullptr, true, true);
  return m;
}

// The impression with an inner wall 1.0 inside its surface, facing inwards.
inline std::unique_ptr<TSysModel> HollowShell() {
  auto outer = Impression();
  TSysModel inner;
  TkuOffsetSurfaceComponentA offset;
  offset.IModel = outer.get();
  offset.OModel = &inner;
  offset.Offset = -1.0f;
  offset.Execute();
  outer->AppendModel(inner, false);
  outer->BuildVertexFacetLinks(true);
  outer->RecalcNormals(nullptr, true, true);
  return outer;
}

// Signed distance to the surface, negative inside.
inline float SignedDistance(TSysModel& Model, const TVector3f& P) {
  TSysFacet* f = nullptr;
  TVector3f q{};
  const float d = Model.Facets.GetSearchCube()->FindClosest(P, f, q, 1e30f);
  return f ? d : 1e30f;
}

// The distances of the points to the model's surface by Open3D's
// ray-casting scene. (Its signed form called every point of this body
// outside, whichever way the facets turn, so the tests take the side from
// the facet search instead.)
inline std::vector<double> Open3dDistances(TSysModel& Model, const std::vector<TVector3f>& Points) {
  std::vector<double> input{double(Model.Vertices.Count), double(Model.Facets.Count), double(Points.size())};
  int index = 0;
  for (TSysVertex* v : Model.Vertices) {
    v->Tag = index++;
    input.insert(input.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : Model.Facets)
    for (TSysVertex* v : f->Vertex) input.push_back(v->Tag);
  for (const TVector3f& p : Points) input.insert(input.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  return testsupport::RunPythonNumbers(dir,
                                       std::string(testsupport::kPythonNumberReader) +
                                           "import open3d as o3d\n"
                                           "nv, nf, npt = int(num()), int(num()), int(num())\n"
                                           "d = np.array(data[3:])\n"
                                           "v = d[:3 * nv].reshape(-1, 3).astype(np.float32)\n"
                                           "f = d[3 * nv:3 * nv + 3 * nf].reshape(-1, 3).astype(np.uint32)\n"
                                           "p = d[3 * nv + 3 * nf:].reshape(-1, 3).astype(np.float32)\n"
                                           "s = o3d.t.geometry.RaycastingScene()\n"
                                           "s.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(f))\n"
                                           "for x in s.compute_distance(o3d.core.Tensor(p)).numpy(): print(float(x))\n",
                                       input);
}

// The areas of closed 2-D polygons (x, y of each point), by numpy's
// shoelace sum.
inline std::vector<double> NumpyAreas(const std::vector<std::vector<TVector3f>>& Polygons) {
  std::vector<double> input{double(Polygons.size())};
  for (const auto& poly : Polygons) {
    input.push_back(double(poly.size()));
    for (const TVector3f& p : poly) input.insert(input.end(), {p.X, p.Y});
  }
  TTempDir dir;
  return testsupport::RunPythonNumbers(
      dir,
      std::string(testsupport::kPythonNumberReader) +
          "for _ in range(int(num())):\n"
          "    n = int(num())\n"
          "    xy = np.array([num() for _ in range(2 * n)]).reshape(-1, 2)\n"
          "    x, y = xy[:, 0], xy[:, 1]\n"
          "    print(abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1))) / 2)\n",
      input);
}

// Five control points along the body's upper side, laid on the surface.
inline std::unique_ptr<TSysSpline> VentSpline(TSysModel& Model, float x0 = -9, float x1 = 9) {
  auto s = std::make_unique<TSysSpline>();
  for (int i = 0; i < 5; ++i) {
    const float x = x0 + (x1 - x0) * static_cast<float>(i) / 4;
    s->AddPoint({x, 20, 0});
  }
  for (TSysVertex* v : s->Points()) {
    TSysFacet* f = nullptr;
    TVector3f q{};
    // Straight down onto the upper side.
    const float t = Model.Facets.GetSearchCube()->IntersectLine(v->Position(), {0, -1, 0}, 0, 30, f, q);
    (void)t;
    if (f) v->SetPosition(q);
  }
  return s;
}

template <class TData>
std::unique_ptr<TVentItem> Item(float Diameter = 2.0f) {
  auto item = std::make_unique<TVentItem>();
  auto data = std::make_unique<TData>();
  if constexpr (requires { data->Diameter; }) data->Diameter = Diameter;
  item->VentData = std::move(data);
  return item;
}

inline std::unique_ptr<TVentItem> HalfItem() {
  auto item = Item<THalfVentData>();
  static_cast<THalfVentData*>(item->VentData.get())->Length = 3;
  return item;
}

inline std::unique_ptr<TVentItem> IROSItem() {
  auto item = Item<TIROSVentData>();
  static_cast<TIROSVentData*>(item->VentData.get())->Area = 3;
  item->SmoothOuterRadius = 1.5f;
  return item;
}

// A square profile of side Side centred on the origin (or a circle-like
// polygon of N points when N is given).
inline std::unique_ptr<TVentProfileItem> Profile(TVentProfilePositionType Type, float Position, float Radius,
                                                 int N = 12) {
  auto p = std::make_unique<TVentProfileItem>();
  p->ProfilePositionType = Type;
  p->Position = Position;
  for (int i = 0; i < N; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / N;
    p->AddPoint(TVector3f{static_cast<float>(Radius * std::cos(a)), static_cast<float>(Radius * std::sin(a)), 0});
  }
  return p;
}

// A collection item with a first profile of radius 0.8 at 0 % and a second
// of radius 1.3 at 100 %; ProfilesFile names File.
inline std::unique_ptr<TVentItem> CollectionItem(const std::string& File) {
  auto item = std::make_unique<TVentItem>();
  auto data = std::make_unique<TCollectionVentData>();
  data->ProfilesFile = File;
  data->AddProfile(Profile(vppt_PercentageFromStart, 0, 0.8f));
  data->AddProfile(Profile(vppt_PercentageFromStart, 100, 1.3f));
  item->VentData = std::move(data);
  return item;
}

// A vent on Shape (the impression when nil), which is also the reference
// surface, with every list the component fills given.
struct TVentRun {
  std::unique_ptr<TSysModel> Model;
  std::unique_ptr<TSysModel> Output = std::make_unique<TSysModel>();
  std::unique_ptr<TSysSpline> Spline;
  std::unique_ptr<TVentItem> Vent;
  TPlaneControlList Controls;
  TSysSpline PlanePoints;
  TSysSplineList Display;
  TSysSplineList Start3D;
  TSysSplineList End3D;
  TqeVentComponentB Component;

  TVentRun(std::unique_ptr<TVentItem> Item, bool Solid, std::unique_ptr<TSysModel> Shape = nullptr) {
    Model = Shape ? std::move(Shape) : Impression();
    Spline = VentSpline(*Model);
    Vent = std::move(Item);
    Component.IModel = Model.get();
    Component.OModel = Output.get();
    Component.ReferenceModel = Model.get();
    Component.VentSpline = Spline.get();
    Component.Vent = Vent.get();
    Component.SolidModel = Solid;
    Component.PlaneControls = &Controls;
    Component.PlanePoints = &PlanePoints;
    Component.SectionDisplay = &Display;
    Component.StartSplines3D = &Start3D;
    Component.EndSplines3D = &End3D;
  }
  // The sections of one pass (no offset surfaces: the checks need none).
  void Build() {
    Component.RandSeed = 0;
    Component.Prepare(false, false);
    Component.BuildSections();
  }
  // The failure text of a pass; empty when it built.
  std::string BuildMessage() {
    try {
      Build();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::string PrepareMessage() {
    try {
      Component.Prepare(false, false);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace ventfix
