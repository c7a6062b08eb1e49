// The implant post's axis from the cylinder rough registration beside PCL's
// RANSAC cylinder segmentation (with normals) on the same points.

#include <gtest/gtest.h>
#include <pcl/ModelCoefficients.h>
#include <pcl/PointIndices.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/sample_consensus/method_types.h>
#include <pcl/sample_consensus/model_types.h>
#include <pcl/segmentation/sac_segmentation.h>

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/ymCylinderRoughRegistrationComponentA.h"
#include "tests/scanproc/registration/ImplantPostFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"

// Each post is registered from its own seed point, and PCL then fits the vertices the component
// holds in ReferenceWork, so both methods judge the same patch. The axes are compared as lines:
// the angle between them must stay under 0.5 degrees and our AxisPoint must lie within 0.05 of
// PCL's line.
TEST(CylinderAxisPcl, FittedAxisAgreesWithPclCylinderModel) {
  posttest::TImplantCast cast(regtest::RigidTransform({1, 0, 0.5f}, 12, {3, -2, 5}));
  for (int post : {0, 1}) {
    SCOPED_TRACE(post);
    TSysModel model;
    posttest::MakePostModel(model);
    TymCylinderRoughRegistrationComponentA c;
    c.OModel = &model;
    c.ReferenceModel = &cast.Cast;
    // Height 3.5 lies on the wall of both posts, which are 8 and 6 high.
    c.DestMatchPoint = cast.WallPoint(post, 3.5f, 0.7);
    c.OnlySelectedFacets = true;
    ASSERT_EQ(c.Execute(), 0);

    // The points the line was fitted to, with the normals it offset them by.
    pcl::PointCloud<pcl::PointXYZ>::Ptr points(new pcl::PointCloud<pcl::PointXYZ>);
    pcl::PointCloud<pcl::Normal>::Ptr normals(new pcl::PointCloud<pcl::Normal>);
    for (TSysVertex* v : c.ReferenceWork->Vertices) {
      TVector3f n{};
      EstimateVertexNormalWeighted(v, vnwAngle, n);
      // Points and normals are pushed in the same pass because PCL matches them by index and needs
      // equally many of each.
      points->push_back({v->X, v->Y, v->Z});
      normals->push_back(pcl::Normal(n.X, n.Y, n.Z));
    }
    pcl::SACSegmentationFromNormals<pcl::PointXYZ, pcl::Normal> seg;
    seg.setOptimizeCoefficients(true);
    seg.setModelType(pcl::SACMODEL_CYLINDER);
    seg.setMethodType(pcl::SAC_RANSAC);
    seg.setNormalDistanceWeight(0.1);
    seg.setMaxIterations(10000);
    seg.setDistanceThreshold(0.05);
    // Brackets the true radius of 1.8 by 0.3 on either side, so a much flatter or tighter cylinder
    // is not accepted.
    seg.setRadiusLimits(1.5, 2.1);
    seg.setInputCloud(points);
    seg.setInputNormals(normals);
    pcl::PointIndices inliers;
    pcl::ModelCoefficients k;
    seg.segment(inliers, k);
    // PCL's cylinder is a point on the axis (0 to 2), its direction (3 to 5) and the radius (6).
    // The coefficients are empty when no model is found, so the assertion must come before they
    // are read.
    ASSERT_EQ(k.values.size(), 7u);
    EXPECT_NEAR(k.values[6], posttest::kRadius, 0.02);

    const TVector3f pclPoint{k.values[0], k.values[1], k.values[2]};
    const TVector3f pclDir = VectorNormalize3f({k.values[3], k.values[4], k.values[5]});
    // The CAD post stands along +Y, so the rotated Y axis is the registered one.
    const TVector3f ours = VectorRotate4x4f({0, 1, 0}, c.Transform);
    // An axis has no sign, hence the absolute value; the min below keeps a cosine rounded above 1
    // from turning acos into NaN.
    const double cosine = std::fabs(VectorDot3f(VectorNormalize3f(ours), pclDir));
    EXPECT_LT(std::acos(std::min(cosine, 1.0)) * 180 / posttest::kPi, 0.5);
    EXPECT_LT(posttest::LineDistance(c.AxisPoint, pclPoint, pclDir), 0.05);
  }
}
