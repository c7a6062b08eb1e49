#pragma once
// Outside references for the rolling-ball fillet: Open CASCADE rounds (or
// chamfers) the top rim of an exact cylinder or box and tessellates the
// result, and CGAL measures the symmetric Hausdorff distance between two
// triangle soups. Shared by the fillet tests' reference program and the
// fillet benchmark; header-only so that each links the libraries itself.

// CGAL first: Open CASCADE defines a macro Handle, a name CGAL's headers use.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Surface_mesh.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace exactfillet {

struct TSoup {
  std::vector<std::array<double, 3>> Points;
  std::vector<std::array<int, 3>> Triangles;
};

// The solid: a cylinder of Radius and Height standing on z = 0 round the z
// axis, or a box of side Side with its corner at the origin.
struct TSolid {
  bool Box = false;
  double Radius = 10, Height = 8, Side = 12;
};

// The solid with its top rim rounded at Fillet (or chamfered by Fillet on
// both faces when Flat), tessellated within Deflection. False with the
// reason in Error when Open CASCADE refuses.
inline bool RoundedRim(const TSolid& s, double Fillet, bool Flat, double Deflection, TSoup& out, std::string& Error) {
  try {
    TopoDS_Shape solid = s.Box ? BRepPrimAPI_MakeBox(s.Side, s.Side, s.Side).Shape()
                               : BRepPrimAPI_MakeCylinder(gp_Ax2(), s.Radius, s.Height).Shape();
    const double top = s.Box ? s.Side : s.Height;
    // The rim: the edges whose ends and middle all lie on the top face's
    // plane (the cylinder's seam runs down the side and is left out).
    std::vector<TopoDS_Edge> rim;
    for (TopExp_Explorer e(solid, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge edge = TopoDS::Edge(e.Current());
      BRepAdaptor_Curve c(edge);
      bool onTop = true;
      for (double t : {c.FirstParameter(), 0.5 * (c.FirstParameter() + c.LastParameter()), c.LastParameter()})
        onTop = onTop && std::fabs(c.Value(t).Z() - top) < 1e-7;
      if (onTop &&
          std::find_if(rim.begin(), rim.end(), [&](const TopoDS_Edge& k) { return k.IsSame(edge); }) == rim.end())
        rim.push_back(edge);
    }
    if (rim.empty()) {
      Error = "no rim edge";
      return false;
    }
    TopoDS_Shape rounded;
    // Both makers take a distance per edge and answer the same way.
    auto build = [&](auto&& Maker, const char* Refusal) {
      for (const TopoDS_Edge& e : rim) Maker.Add(Fillet, e);
      Maker.Build();
      if (!Maker.IsDone()) {
        Error = Refusal;
        return false;
      }
      rounded = Maker.Shape();
      return true;
    };
    if (Flat ? !build(BRepFilletAPI_MakeChamfer(solid), "chamfer failed")
             : !build(BRepFilletAPI_MakeFillet(solid), "fillet failed"))
      return false;
    BRepMesh_IncrementalMesh mesher(rounded, Deflection, /*isRelative=*/false, /*theAngDeflection=*/0.1);
    out = {};
    for (TopExp_Explorer f(rounded, TopAbs_FACE); f.More(); f.Next()) {
      TopLoc_Location where;
      const opencascade::handle<Poly_Triangulation> t = BRep_Tool::Triangulation(TopoDS::Face(f.Current()), where);
      if (t.IsNull()) {
        Error = "a face without triangles";
        return false;
      }
      const int base = static_cast<int>(out.Points.size());
      const gp_Trsf move = where.Transformation();
      for (int i = 1; i <= t->NbNodes(); ++i) {
        const gp_Pnt p = t->Node(i).Transformed(move);
        out.Points.push_back({p.X(), p.Y(), p.Z()});
      }
      for (int i = 1; i <= t->NbTriangles(); ++i) {
        int a = 0, b = 0, c = 0;
        t->Triangle(i).Get(a, b, c);
        out.Triangles.push_back({base + a - 1, base + b - 1, base + c - 1});
      }
    }
    return true;
  } catch (const Standard_Failure& e) {
    Error = e.GetMessageString() ? e.GetMessageString() : "Open CASCADE failure";
    return false;
  }
}

// A triangle OFF file as a soup; false when it is not one.
inline bool ReadOff(const char* File, TSoup& out) {
  std::ifstream in(File);
  std::string head;
  size_t nv = 0, nf = 0, ne = 0;
  if (!(in >> head >> nv >> nf >> ne) || head != "OFF") return false;
  out = {};
  out.Points.resize(nv);
  for (auto& p : out.Points)
    if (!(in >> p[0] >> p[1] >> p[2])) return false;
  for (size_t i = 0; i < nf; ++i) {
    size_t n = 0, a = 0, b = 0, c = 0;
    if (!(in >> n >> a >> b >> c) || n != 3 || a >= nv || b >= nv || c >= nv) return false;
    out.Triangles.push_back({static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
  }
  return true;
}

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<TKernel::Point_3>;

// Each triangle with corners of its own: a soup needs no shared vertices
// for sampling and distance queries, and none of its joins can refuse.
inline TMesh ToMesh(const TSoup& s) {
  TMesh m;
  for (const auto& t : s.Triangles) {
    TMesh::Vertex_index v[3];
    for (int k = 0; k < 3; ++k) {
      const auto& p = s.Points[static_cast<size_t>(t[static_cast<size_t>(k)])];
      v[k] = m.add_vertex({p[0], p[1], p[2]});
    }
    m.add_face(v[0], v[1], v[2]);
  }
  return m;
}

// The larger of the two one-sided approximate Hausdorff distances,
// sampling each surface at PointsPerArea points per unit area.
inline double SymmetricHausdorff(const TSoup& a, const TSoup& b, double PointsPerArea) {
  namespace PMP = CGAL::Polygon_mesh_processing;
  const TMesh ma = ToMesh(a), mb = ToMesh(b);
  const auto np = CGAL::parameters::number_of_points_per_area_unit(PointsPerArea);
  return std::max(PMP::approximate_Hausdorff_distance<CGAL::Sequential_tag>(ma, mb, np),
                  PMP::approximate_Hausdorff_distance<CGAL::Sequential_tag>(mb, ma, np));
}

}  // namespace exactfillet
