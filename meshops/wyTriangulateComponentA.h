#pragma once
// Triangulating a point set: the points of a vertex list become a triangle
// mesh grown by the advancing front from one seed facet (meshops/
// triTriangulationUnit.h), which is then cleaned and given fresh normals.
// Callers set the public fields and call Execute; the triangulate form's
// manual mode calls Prepare once and RunSteps for each step button, which
// goes on with the same front, and BuildOutput to see the mesh so far.
//
// Each output vertex carries scan data with the point's scan direction and
// its quality rounded to a whole number. Only a missing vertex list is an
// error; too few points, no seed or a spent step budget end with 0 and the
// mesh made so far (perhaps none). Exceptions of the model pass to the
// caller.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysVertexList;
class TtriTriangulation;
class TtriVertexList;

class TwyTriangulateComponentA : public TOperationComponent {
  WB_CLASS(TwyTriangulateComponentA, TOperationComponent)
  TwyTriangulateComponentA();
  ~TwyTriangulateComponentA() override;

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  // Builds the point list and starts the front (making the structure and the
  // list when there are none); StartPoint becomes the seed's position.
  void Prepare();
  // Up to MaxSteps front steps, progress mapped onto From..To percent.
  void RunSteps(int32_t ProgressFrom, int32_t ProgressTo);
  // The facets made so far into OModel, with the points they use.
  void BuildOutput();

  TSysVertexList* IVertexList = nullptr;
  float NeighbourRadius = 3.0f;
  float PenaltyDistMax = 8.0f;
  float MaxDistToVertex = 3.0f;
  float Dot1Dot2Min = 0.1f;
  float Dot3Max = 0.99f;
  float PlanarFactor = 100.0f;
  bool UseScanNormals = true;
  float ScanNormalDotThreshold = 0.0f;
  bool UsePointQuality = false;
  TVector3f StartDirection{0, -1, 0};
  TVector3f StartPoint{0, 0, 0};
  bool UseStartPoint = false;
  bool StartAtDensestPoint = false;
  int32_t MaxSteps = 3000000;
  TSysModel* ReferenceModel = nullptr;
  bool ShowCompletedMessage = false;
  std::string StatisticsText;

  // The run's point list and structure (the list goes last).
  std::unique_ptr<TtriVertexList> PointList;
  std::unique_ptr<TtriTriangulation> Triangulation;
};
