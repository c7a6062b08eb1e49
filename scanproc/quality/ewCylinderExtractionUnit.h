#pragma once
// Spheres found in a scanned point cloud by random sampling of four points,
// with the point sets of overlapping candidates separated and each sphere
// refined by least squares; used to grade scanners on gauges with spheres.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"
#include "scanproc/quality/voConjugatedGradientMethodUnit.h"

class TSysModel;
class TSysVertex;
class TSysVertexList;

class TewSphere : public TObject {
 public:
  float Radius = 0;
  TVector3f Centre{};
  // Mean squared radial error of the last refinement.
  float Error = 0;
};

// Also the circle through three points: its centre, its radius and the normal
// of the points' plane as the axis.
class TewCylinder : public TObject {
 public:
  float Radius = 0;
  TVector3f Centre{};
  TVector3f Axis{};
  float Spare = 0;
};

using TewSpherePointList = std::vector<TSysVertex*>;

class TewSphereExtraction : public TObject {
 public:
  explicit TewSphereExtraction(TSysModel* Model);

  TSysModel* Model;  // not owned
  float Tolerance = 0.5f;
  int32_t MinPoints = 500;
  // Parallel lists: the found spheres and the model vertices of each.
  std::vector<std::unique_ptr<TewSphere>> Spheres;
  std::vector<TewSpherePointList> PointLists;
  // The sampling draws; seed it for repeatable results.
  std::mt19937 Random;

  // Fills Spheres and PointLists; vertex tags are used during the search and
  // flag $04 marks the vertices of the final spheres.
  void Extract();
  // Returns the final mean squared error; Centre and Radius are the start
  // and receive the fit.
  double RefineSphere(const TewSpherePointList& Points, TVector3f& Centre, float& Radius);

 private:
  void RemovePointsNearEarlierSpheres();
  void DeleteSmallSpheres();
};

// |P - centre| - radius: negative inside.
float SphereDistance(const TVector3f& P, const TewSphere& Sphere);
std::unique_ptr<TewCylinder> CircleThroughThreePoints(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3);
// The circle through P1, P2 and P3; the centre on its axis equidistant from
// P2 and P4. Degenerate points give a NaN centre, which no point lies near.
std::unique_ptr<TewSphere> SphereThroughFourPoints(const TVector3f& P1, const TVector3f& P2, const TVector3f& P4,
                                                   const TVector3f& P3);
// Every point's tag becomes -1 and its colour black; a point within Tolerance
// of exactly one sphere gets that sphere's index as tag and is counted.
// Raises "No points in the spheres." for a missing or empty list.
void AssignPointsToSpheres(const TewSphereExtraction& Extraction, TSysVertexList* Points, int32_t& Count,
                           std::vector<int32_t>& Counts, float Tolerance);
