#pragma once
// Cutting a model with a prism that stands on the plane outline of a closed
// curve drawn on it, and continuing the cut rim as a wall down to a floor
// plane. The curve's best-fit plane and its outline in that plane (with two
// half-round caps) give a closed prism reaching PrismHalfHeight to both
// sides; the part of the model inside the prism is kept. The prism is then
// cut along the kept part's rim and at ExtrudeSize below the curve plane,
// and that piece, closed at the floor, is added to the result (or handed to
// ExtraOutput).
//
// Owns the prism, the extrusion piece and the outline curve; the cut curve
// and ExtraOutput belong to the caller.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TSysSpline;
class TqeCatmullRomSpline;

class TqeSplineCutAndExtrudeToPlaneComponentA : public TOperationComponent {
  WB_CLASS(TqeSplineCutAndExtrudeToPlaneComponentA, TOperationComponent)
  TqeSplineCutAndExtrudeToPlaneComponentA();
  ~TqeSplineCutAndExtrudeToPlaneComponentA() override;

  // 0 on success; -1 with the reason in MessageText: "input model is empty"
  // without an output model, "Unable to create the boundary model" when no
  // piece is left inside the prism. A failed extrusion leaves the cut and
  // still answers 0. A curve of two points or fewer leaves the output a
  // copy of the input.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Plane, outline and prism without cutting; PrismModel holds the prism.
  void Prepare();
  // False when Model has no facets; otherwise closes its hole in the plane.
  bool ClosePlanarHole(TSysModel& Model, const TVector3f& APlanePoint, const TVector3f& APlaneNormal);

  TSysModel& GetPrismModel() const { return *PrismModel; }
  TSysModel& GetExtrudeModel() const { return *ExtrudeModel; }
  const TqeCatmullRomSpline& GetOutline() const { return *Outline; }

  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};
  TSysSpline* CutSpline = nullptr;
  int32_t EndCaps = 1;
  float ExtrudeSize = 20.0f;
  float PrismHalfHeight = 30.0f;
  bool FlipInput = false;
  bool OrientByResult = true;
  int32_t Retries = 2;
  bool AutoNormal = true;
  // The mean facet edge length of the last cut result.
  float MeanEdgeLength = 0.0f;
  TSysModel* ExtraOutput = nullptr;
  // The seed the rim jitter starts from at every run, so that runs repeat.
  uint32_t JitterSeed = 20101;

  static void DeclareProperties(TPropertyTable<TqeSplineCutAndExtrudeToPlaneComponentA>& p) {
    WB_FIELD(EndCaps);
    WB_FIELD(ExtrudeSize);
    WB_FIELD(PrismHalfHeight);
    WB_FIELD(FlipInput);
    WB_FIELD(OrientByResult);
    WB_FIELD(Retries);
    WB_FIELD(AutoNormal);
  }

 private:
  void Reset();
  void FitPlane();
  void BuildOutline();
  void BuildPrism();
  void Cut();
  void Extrude();
  // Zips the piece's top edge to Rim (the cap's rim in the order the cap's
  // facets run along it) with a band of facets, turning the piece first
  // when it is wound against the cap; false, the piece unchanged, when it
  // has no top edge or one that strays farther than Reach from the rim.
  bool StitchToRim(TSysModel& Piece, const std::vector<TVector3f>& Rim, float Reach);

  std::unique_ptr<TSysModel> PrismModel;
  std::unique_ptr<TSysModel> ExtrudeModel;
  std::unique_ptr<TqeCatmullRomSpline> Outline;
  std::mt19937 FRandom;
};
