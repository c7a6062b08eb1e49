// The OCCT reference program of the IGES tests.
//
//   occt_iges read FILE [U V]...   reads FILE with IGESControl_Reader and
//     prints its entity counts, then the transferred faces with their surface
//     points at the given (U, V) pairs, and the transferred edges with five
//     points of their 3-D curves:
//       entities N / type T COUNT / roots N / faces N / edges N / vertices N
//       face K U1 U2 V1 V2 / S K U V X Y Z / edge K T0 T1 / C K T X Y Z /
//       vertex X Y Z
//   occt_iges write FILE SHAPES      writes the shapes described in SHAPES, one
//     per line:
//       point X Y Z
//       line X1 Y1 Z1 X2 Y2 Z2
//       arc CX CY CZ NX NY NZ R A0 A1          (a circle's arc, angles in radians)
//       bcurve DEG NK K... NP P...             (knots with repeats; poles X Y Z)
//       bsurface DU DV NKU KU... NKV KV... NU NV P...   (poles, U innermost)
//       trimmed <bsurface fields> LOOPS then per loop N and N (u, v) corners
//                                              (the first loop is the outer one)
//     Curves and points go in as geometry, surfaces as faces.
//   occt_iges check FILE N           reads FILE and prints, per transferred
//     face, whether BRepCheck_Analyzer finds it valid, its area (BRepGProp)
//     and up to N surface points inside its trimmed region (BRepClass_
//     FaceClassifier over a grid of its parameter bounds):
//       faces N / check K VALID AREA / P K X Y Z
//     (with OCCT_CHECK_DEBUG set, also the checker's statuses of the
//     face, its wires and its edges)

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CartesianPoint.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <Interface_Static.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <cstdlib>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Knots with repeats into OCCT's distinct knots and multiplicities.
void SplitKnots(const std::vector<double>& Flat, TColStd_Array1OfReal*& Knots, TColStd_Array1OfInteger*& Mults) {
  std::vector<double> k;
  std::vector<int> m;
  for (double v : Flat) {
    if (!k.empty() && v == k.back())
      ++m.back();
    else
      k.push_back(v), m.push_back(1);
  }
  Knots = new TColStd_Array1OfReal(1, int(k.size()));
  Mults = new TColStd_Array1OfInteger(1, int(k.size()));
  for (size_t i = 0; i < k.size(); ++i) Knots->SetValue(int(i) + 1, k[i]), Mults->SetValue(int(i) + 1, m[i]);
}

std::vector<double> Reals(std::istream& In, int N) {
  std::vector<double> v(N);
  for (double& x : v) In >> x;
  return v;
}

Handle(Geom_BSplineSurface) ReadSurface(std::istream& In) {
  int du, dv, nku, nkv, nu, nv;
  In >> du >> dv >> nku;
  const std::vector<double> ku = Reals(In, nku);
  In >> nkv;
  const std::vector<double> kv = Reals(In, nkv);
  In >> nu >> nv;
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  for (int j = 1; j <= nv; ++j)
    for (int i = 1; i <= nu; ++i) {
      double x, y, z;
      In >> x >> y >> z;
      poles.SetValue(i, j, gp_Pnt(x, y, z));
    }
  TColStd_Array1OfReal *uk, *vk;
  TColStd_Array1OfInteger *um, *vm;
  SplitKnots(ku, uk, um);
  SplitKnots(kv, vk, vm);
  Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, *uk, *vk, *um, *vm, du, dv);
  delete uk, delete vk, delete um, delete vm;
  return s;
}

TopoDS_Wire Loop(const Handle(Geom_Surface) & S, std::istream& In) {
  int n;
  In >> n;
  std::vector<gp_Pnt2d> c;
  for (int i = 0; i < n; ++i) {
    double u, v;
    In >> u >> v;
    c.emplace_back(u, v);
  }
  BRepBuilderAPI_MakeWire wire;
  for (int i = 0; i < n; ++i) {
    Handle(Geom2d_TrimmedCurve) seg = GCE2d_MakeSegment(c[i], c[(i + 1) % n]);
    wire.Add(BRepBuilderAPI_MakeEdge(seg, S));
  }
  TopoDS_Wire w = wire.Wire();
  BRepLib::BuildCurves3d(w);
  return w;
}

int Write(const char* File, const char* ShapesFile) {
  IGESControl_Controller::Init();
  Interface_Static::SetIVal("write.iges.brep.mode", 0);
  IGESControl_Writer writer("MM", 0);
  std::ifstream shapes(ShapesFile);
  std::string line;
  while (std::getline(shapes, line)) {
    std::istringstream in(line);
    std::string kind;
    if (!(in >> kind)) continue;
    if (kind == "point") {
      const std::vector<double> p = Reals(in, 3);
      writer.AddShape(BRepBuilderAPI_MakeVertex(gp_Pnt(p[0], p[1], p[2])));
    } else if (kind == "line") {
      const std::vector<double> p = Reals(in, 6);
      Handle(Geom_TrimmedCurve) c = GC_MakeSegment(gp_Pnt(p[0], p[1], p[2]), gp_Pnt(p[3], p[4], p[5]));
      writer.AddGeom(c);
    } else if (kind == "arc") {
      const std::vector<double> p = Reals(in, 9);
      gp_Circ circle(gp_Ax2(gp_Pnt(p[0], p[1], p[2]), gp_Dir(p[3], p[4], p[5])), p[6]);
      Handle(Geom_TrimmedCurve) c = GC_MakeArcOfCircle(circle, p[7], p[8], true);
      writer.AddGeom(c);
    } else if (kind == "bcurve") {
      int deg, nk, np;
      in >> deg >> nk;
      const std::vector<double> k = Reals(in, nk);
      in >> np;
      TColgp_Array1OfPnt poles(1, np);
      for (int i = 1; i <= np; ++i) {
        const std::vector<double> p = Reals(in, 3);
        poles.SetValue(i, gp_Pnt(p[0], p[1], p[2]));
      }
      TColStd_Array1OfReal* knots;
      TColStd_Array1OfInteger* mults;
      SplitKnots(k, knots, mults);
      Handle(Geom_BSplineCurve) c = new Geom_BSplineCurve(poles, *knots, *mults, deg);
      delete knots, delete mults;
      writer.AddGeom(c);
    } else if (kind == "bsurface") {
      Handle(Geom_BSplineSurface) s = ReadSurface(in);
      double u1, u2, v1, v2;
      s->Bounds(u1, u2, v1, v2);
      writer.AddShape(BRepBuilderAPI_MakeFace(s, u1, u2, v1, v2, 1e-7));
    } else if (kind == "trimmed") {
      Handle(Geom_BSplineSurface) s = ReadSurface(in);
      int loops;
      in >> loops;
      BRepBuilderAPI_MakeFace face(s, Loop(s, in));
      for (int l = 1; l < loops; ++l) face.Add(Loop(s, in));
      writer.AddShape(face.Face());
    } else {
      std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
      return 2;
    }
  }
  writer.ComputeModel();
  return writer.Write(File) ? 0 : 1;
}

int Read(const char* File, const std::vector<double>& UV) {
  IGESControl_Reader reader;
  if (reader.ReadFile(File) != IFSelect_RetDone) {
    std::printf("failed\n");
    return 1;
  }
  Handle(IGESData_IGESModel) model = reader.IGESModel();
  std::map<int, int> types;
  for (int i = 1; i <= model->NbEntities(); ++i) ++types[model->Entity(i)->TypeNumber()];
  std::printf("entities %d\n", model->NbEntities());
  for (auto [t, n] : types) std::printf("type %d %d\n", t, n);
  reader.SetReadVisible(Standard_True);
  const int roots = reader.TransferRoots();
  std::printf("roots %d\n", roots);
  const TopoDS_Shape shape = reader.OneShape();
  int faces = 0, edges = 0, vertices = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) ++faces;
  for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) ++edges;
  for (TopExp_Explorer e(shape, TopAbs_VERTEX); e.More(); e.Next()) ++vertices;
  std::printf("faces %d\nedges %d\nvertices %d\n", faces, edges, vertices);
  int k = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next(), ++k) {
    Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(e.Current()));
    double u1, u2, v1, v2;
    s->Bounds(u1, u2, v1, v2);
    std::printf("face %d %.17g %.17g %.17g %.17g\n", k, u1, u2, v1, v2);
    for (size_t i = 0; i + 1 < UV.size(); i += 2) {
      const gp_Pnt p = s->Value(UV[i], UV[i + 1]);
      std::printf("S %d %.17g %.17g %.17g %.17g %.17g\n", k, UV[i], UV[i + 1], p.X(), p.Y(), p.Z());
    }
  }
  k = 0;
  for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next(), ++k) {
    double t0, t1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), t0, t1);
    if (c.IsNull()) continue;
    std::printf("edge %d %.17g %.17g\n", k, t0, t1);
    for (int i = 0; i <= 4; ++i) {
      const double t = t0 + (t1 - t0) * i / 4;
      const gp_Pnt p = c->Value(t);
      std::printf("C %d %.17g %.17g %.17g %.17g\n", k, t, p.X(), p.Y(), p.Z());
    }
  }
  for (TopExp_Explorer e(shape, TopAbs_VERTEX, TopAbs_EDGE); e.More(); e.Next()) {
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(e.Current()));
    std::printf("vertex %.17g %.17g %.17g\n", p.X(), p.Y(), p.Z());
  }
  return 0;
}

int Check(const char* File, int Points) {
  IGESControl_Reader reader;
  if (reader.ReadFile(File) != IFSelect_RetDone) {
    std::printf("failed\n");
    return 1;
  }
  reader.SetReadVisible(Standard_True);
  reader.TransferRoots();
  const TopoDS_Shape shape = reader.OneShape();
  int faces = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) ++faces;
  std::printf("faces %d\n", faces);
  int k = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next(), ++k) {
    const TopoDS_Face face = TopoDS::Face(e.Current());
    BRepCheck_Analyzer analyzer(face);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    std::printf("check %d %d %.17g\n", k, analyzer.IsValid() ? 1 : 0, props.Mass());
    if (std::getenv("OCCT_CHECK_DEBUG")) {
      for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
        Handle(BRepCheck_Result) r = analyzer.Result(x.Current());
        if (r.IsNull()) continue;
        for (r->InitContextIterator(); r->MoreShapeInContext(); r->NextShapeInContext())
          for (auto st : r->StatusOnShape()) std::printf("edge status %d\n", int(st));
      }
      for (TopExp_Explorer x(face, TopAbs_WIRE); x.More(); x.Next()) {
        Handle(BRepCheck_Result) r = analyzer.Result(x.Current());
        if (r.IsNull()) continue;
        for (r->InitContextIterator(); r->MoreShapeInContext(); r->NextShapeInContext())
          for (auto st : r->StatusOnShape()) std::printf("wire status %d\n", int(st));
      }
      Handle(BRepCheck_Result) r = analyzer.Result(face);
      if (!r.IsNull())
        for (auto st : r->Status()) std::printf("face status %d\n", int(st));
    }
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    std::vector<gp_Pnt2d> inside;
    const int grid = 150;
    for (int i = 0; i <= grid; ++i)
      for (int j = 0; j <= grid; ++j) {
        const gp_Pnt2d uv(u0 + (u1 - u0) * i / grid, v0 + (v1 - v0) * j / grid);
        BRepClass_FaceClassifier classifier(face, uv, 1e-7);
        if (classifier.State() == TopAbs_IN) inside.push_back(uv);
      }
    const size_t take = std::min<size_t>(inside.size(), size_t(std::max(Points, 0)));
    for (size_t i = 0; i < take; ++i) {
      const gp_Pnt2d& uv = inside[i * inside.size() / take];
      const gp_Pnt p = s->Value(uv.X(), uv.Y());
      std::printf("P %d %.17g %.17g %.17g\n", k, p.X(), p.Y(), p.Z());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 3 && std::string(argv[1]) == "read") {
      std::vector<double> uv;
      for (int i = 3; i < argc; ++i) uv.push_back(std::atof(argv[i]));
      return Read(argv[2], uv);
    }
    if (argc == 4 && std::string(argv[1]) == "write") return Write(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "check") return Check(argv[2], std::atoi(argv[3]));
  } catch (...) {
    // OCCT's failures derive from no standard exception.
    std::fprintf(stderr, "occt_iges: the reference library raised an exception\n");
    return 3;
  }
  std::fprintf(stderr, "usage: occt_iges read FILE [U V]... | occt_iges write FILE SHAPES | occt_iges check FILE N\n");
  return 2;
}
