#pragma once
// Keeping vent channels inside the shell wall: pushing a point below a
// model's surface, and the offset of a model by a per-vertex amount (each
// vertex's Value, written by the caller) as the zero level of a signed
// distance, polygonised into a new closed mesh of varying wall thickness.

#include <cstdint>
#include <memory>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TijFacetSearchCube;

// Moves P step by step against the normal of its closest facet, by
// (Distance + a) x 1.1 where a is its signed distance, while a lies within
// -Distance .. Distance, at most MaxSteps times. True when P ends outside
// that band (or no facet is found), False when the steps ran out. Raises
// "Surface model not initialized for offset procedure" without a model or a
// facet search cube.
bool PushPointBelowSurface(TVector3f& P, TSysModel* Model, int32_t MaxSteps, float Distance);

// The signed distance to a model's surface (along the closest facet's
// normal) minus the mean Value of that facet's corners.
class TqeImplicitFuncTriangulate : public TkuImplicitFuncBase {
 public:
  TqeImplicitFuncTriangulate();
  ~TqeImplicitFuncTriangulate() override;
  TqeImplicitFuncTriangulate(const TqeImplicitFuncTriangulate&) = delete;
  TqeImplicitFuncTriangulate& operator=(const TqeImplicitFuncTriangulate&) = delete;

  // The model (not owned) with a new search cube over all its facets; nil
  // detaches the function and drops the cube.
  void SetModel(TSysModel* AModel);
  TSysModel* GetModel() const { return Model; }
  // The model's bounds enlarged by 10 on every side; -1e20 .. 1e20 without
  // a model.
  void SetBounds();
  // -0.5 without a model (or without a facet to measure from).
  double Value(const TVector3f& P) override;
  // The gradient is the unit vector from the closest surface point to P.
  void ValueAndGradient(const TVector3f& P, float& AValue, TVector3f& Gradient) override;

 private:
  TSysModel* Model = nullptr;
  std::unique_ptr<TijFacetSearchCube> SearchCube;
  TVector3f ClosestPoint{};
};

// Output becomes the offset surface of Model by its vertex values, sampled
// every CellSize (the mean facet side when not positive) on a narrow band
// within reach of the model, cleaned; with KeepLargest only its largest
// piece stays ("cannot rebuild SubModel" when that fails), with CloseHoles
// its holes are closed. True when
// Output ends closed; False at once for a nil Output or a Model without
// facets. Raises the triangulation's reason when it cannot sample.
bool TriangulateOffsetSurface(TSysModel* Output, TSysModel* Model, bool CloseHoles, bool KeepLargest, float CellSize);
