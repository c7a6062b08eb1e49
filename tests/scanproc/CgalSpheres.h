#pragma once
// CGAL's efficient RANSAC restricted to spheres, over plain points with
// normals: the reference the sphere-extraction tests and benchmark compare
// with. Header only; include it from one source file per program.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Efficient_RANSAC.h>
#include <CGAL/property_map.h>

#include <utility>
#include <vector>

namespace cgalspheres {

struct TSphere {
  double X, Y, Z, Radius;
  size_t Points;
};

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = TKernel::Point_3;
using TNormal = TKernel::Vector_3;
using TPointWithNormal = std::pair<TPoint, TNormal>;
using TPointMap = CGAL::First_of_pair_property_map<TPointWithNormal>;
using TNormalMap = CGAL::Second_of_pair_property_map<TPointWithNormal>;
using TTraits =
    CGAL::Shape_detection::Efficient_RANSAC_traits<TKernel, std::vector<TPointWithNormal>, TPointMap, TNormalMap>;
using TRansac = CGAL::Shape_detection::Efficient_RANSAC<TTraits>;
using TRansacSphere = CGAL::Shape_detection::Sphere<TTraits>;

// Points and their (approximate) normals in; the spheres found, largest
// first as CGAL reports them. Epsilon: the inlier distance; ClusterEpsilon:
// the largest gap between neighbouring points of one shape; MinPoints: the
// smallest sphere.
inline std::vector<TSphere> Detect(std::vector<TPointWithNormal>& points, double epsilon, double clusterEpsilon,
                                   size_t minPoints) {
  TRansac ransac;
  ransac.set_input(points);
  ransac.add_shape_factory<TRansacSphere>();
  TRansac::Parameters p;
  p.probability = 0.01;
  p.min_points = minPoints;
  p.epsilon = epsilon;
  p.cluster_epsilon = clusterEpsilon;
  p.normal_threshold = 0.8;
  ransac.detect(p);
  std::vector<TSphere> found;
  for (const auto& shape : ransac.shapes()) {
    const auto* s = dynamic_cast<const TRansacSphere*>(shape.get());
    if (!s) continue;
    const TPoint c = s->center();
    found.push_back({c.x(), c.y(), c.z(), s->radius(), s->indices_of_assigned_points().size()});
  }
  return found;
}

}  // namespace cgalspheres
