// Open CASCADE's rim fillet as an outside reference for the rolling-ball
// fillet tests, run as a program on an OFF mesh:
//   occt_fillet cylinder RADIUS HEIGHT FILLET round|flat MESH.off
//   occt_fillet box SIDE FILLET round|flat MESH.off
// rounds (or chamfers) the top rim of the exact solid, tessellates it within
// 0.002 and prints the symmetric Hausdorff distance from the mesh to it,
// then the two one-sided distances. Exit code 2 when the mesh cannot be read
// or the solid cannot be rounded.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ExactFillet.h"

int main(int argc, char** argv) {
  exactfillet::TSolid solid;
  int next = 2;
  const std::string kind = argc > 1 ? argv[1] : "";
  if (kind == "cylinder" && argc == 7) {
    solid.Radius = std::atof(argv[2]);
    solid.Height = std::atof(argv[3]);
    next = 4;
  } else if (kind == "box" && argc == 6) {
    solid.Box = true;
    solid.Side = std::atof(argv[2]);
    next = 3;
  } else {
    std::fprintf(stderr, "usage: occt_fillet cylinder R H FILLET round|flat MESH.off | box SIDE FILLET ...\n");
    return 1;
  }
  const double fillet = std::atof(argv[next]);
  const bool flat = std::string(argv[next + 1]) == "flat";
  exactfillet::TSoup ours, theirs;
  if (!exactfillet::ReadOff(argv[next + 2], ours)) return 2;
  std::string error;
  if (!exactfillet::RoundedRim(solid, fillet, flat, 0.002, theirs, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  namespace PMP = CGAL::Polygon_mesh_processing;
  const auto a = exactfillet::ToMesh(ours), b = exactfillet::ToMesh(theirs);
  const auto np = CGAL::parameters::number_of_points_per_area_unit(400);
  const double there = PMP::approximate_Hausdorff_distance<CGAL::Sequential_tag>(a, b, np);
  const double back = PMP::approximate_Hausdorff_distance<CGAL::Sequential_tag>(b, a, np);
  std::printf("%.9g %.9g %.9g\n", std::max(there, back), there, back);
  return 0;
}
