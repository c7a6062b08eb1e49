// CGAL's efficient RANSAC as an outside reference for the plane-extraction
// tests, run as a program on a file of "x y z" lines:
//   cgal_planes POINTS EPSILON MINPOINTS
// estimates normals from 18 neighbours, detects planes (inliers within
// EPSILON, normals within 25 degrees, at least MINPOINTS points), fits each
// plane to its inliers by least squares and prints one "nx ny nz d" line per
// plane (n . p = d).

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Efficient_RANSAC.h>
#include <CGAL/linear_least_squares_fitting_3.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/property_map.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace {

using Cgal_planesK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = Cgal_planesK::Point_3;
using TVector = Cgal_planesK::Vector_3;
using TPointNormal = std::pair<TPoint, TVector>;
using TCgal_planesPoints = std::vector<TPointNormal>;
using TPointMap = CGAL::First_of_pair_property_map<TPointNormal>;
using TNormalMap = CGAL::Second_of_pair_property_map<TPointNormal>;
using TTraits = CGAL::Shape_detection::Efficient_RANSAC_traits<Cgal_planesK, TCgal_planesPoints, TPointMap, TNormalMap>;
using TRansac = CGAL::Shape_detection::Efficient_RANSAC<TTraits>;
using TPlane = CGAL::Shape_detection::Plane<TTraits>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  TCgal_planesPoints points;
  std::ifstream in(argv[1]);
  double x, y, z;
  while (in >> x >> y >> z) points.push_back({TPoint(x, y, z), TVector(0, 0, 0)});
  if (points.empty()) return 2;
  CGAL::pca_estimate_normals<CGAL::Sequential_tag>(points, 18,
                                                   CGAL::parameters::point_map(TPointMap()).normal_map(TNormalMap()));
  TRansac ransac;
  ransac.set_input(points);
  ransac.add_shape_factory<TPlane>();
  TRansac::Parameters parameters;
  parameters.probability = 0.001;
  parameters.min_points = static_cast<std::size_t>(std::atoi(argv[3]));
  parameters.epsilon = std::atof(argv[2]);
  parameters.cluster_epsilon = 4 * parameters.epsilon;
  parameters.normal_threshold = std::cos(25 * 3.14159265358979 / 180);
  ransac.detect(parameters);
  for (const auto& shape : ransac.shapes()) {
    if (!dynamic_cast<const TPlane*>(shape.get())) continue;
    std::vector<TPoint> inliers;
    for (std::size_t i : shape->indices_of_assigned_points()) inliers.push_back(points[i].first);
    Cgal_planesK::Plane_3 plane;
    CGAL::linear_least_squares_fitting_3(inliers.begin(), inliers.end(), plane, CGAL::Dimension_tag<0>());
    TVector n = plane.orthogonal_vector();
    n = n / std::sqrt(n.squared_length());
    const TPoint p = plane.point();
    std::printf("%.9g %.9g %.9g %.9g\n", n.x(), n.y(), n.z(), n.x() * p.x() + n.y() * p.y() + n.z() * p.z());
  }
  return 0;
}
