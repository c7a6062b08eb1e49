#pragma once
// The ear channel: the centre line of an ear canal found by marching planar
// slices from a picked surface point into the model, box-filtered, with the
// steps where the canal starts and ends and the canal's up vector at its
// end. From the channel the electronics are placed (a linked transform,
// pushed clear of the inner shell and dropped within tilt limits) and the
// placement points of a linked spline cut, fillet, transducer exit and vent
// are filled in.
//
// No window: the extract-channel form keeps one channel, mirrors its
// settings from its controls and reaches the linked features through the
// small link interfaces below, which it fills with adapters.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TGauge;
class TSysModel;
class TpuCollisionDetectionComponentA;

// The controls' values that tracing and placement read.
struct TExtractChannelSettings {
  int32_t NumberSteps = 300;
  float StepLength = 0.1f;
  // Compared as millimetres with the distance between two samples.
  int32_t MaxSampleDistance = 333;
  float SliceRadius = 15;
  int32_t NumSamplesDirectionTracing = 30;
  int32_t FilterWidth = 20;
  int32_t NumSamplesDirectionRefine = 16;
  float ChannelMaxRadius = 12;
  float MaxSliceChannelAngle = 25;
  float ElectronicMaxUDTilt = 25;
  float ElectronicMaxLRTilt = 25;
  bool FlipUpDownVector = false;
};

// The electronics' transform feature: its matrix (row-major, translation in
// column 3) and a setter that also rebuilds it.
class TExtractChannelTransformLink {
 public:
  virtual ~TExtractChannelTransformLink() = default;
  virtual TMatrix4x4f GetTransformMatrix() = 0;
  virtual void SetTransformMatrix(const TMatrix4x4f& M) = 0;
};

// The spline cut's placement by rays: clear, add ray points, then build the
// cut spline from them.
class TExtractChannelSplineCutLink {
 public:
  virtual ~TExtractChannelSplineCutLink() = default;
  virtual void ClearPoints() = 0;
  virtual void AddRayPoint(const TVector3f& Origin, const TVector3f& Direction) = 0;
  virtual void FinishPoints() = 0;
};

// The fillet's selection: cleared, then closest-point operations.
class TExtractChannelFilletLink {
 public:
  virtual ~TExtractChannelFilletLink() = default;
  virtual void ClearSelection() = 0;
  virtual void AddClosestPoint(const TVector3f& Origin, const TVector3f& Direction) = 0;
};

// The transducer exit (a shape boolean): one placement ray.
class TExtractChannelShapeBoolLink {
 public:
  virtual ~TExtractChannelShapeBoolLink() = default;
  virtual void SetControlPointRay(const TVector3f& Origin, const TVector3f& Direction) = 0;
};

// The vent form: its reference model and its markers.
class TExtractChannelVentLink {
 public:
  virtual ~TExtractChannelVentLink() = default;
  // Nil without a reference model.
  virtual TSysModel* ReferenceModel() = 0;
  virtual void ClearMarkers() = 0;
  virtual void AddMarker(const TVector3f& Origin, const TVector3f& Direction) = 0;
};

class TOExtractChannel {
 public:
  static constexpr int32_t kMaxStep = 300;

  TOExtractChannel();
  ~TOExtractChannel();
  TOExtractChannel(const TOExtractChannel&) = delete;
  TOExtractChannel& operator=(const TOExtractChannel&) = delete;

  TExtractChannelSettings Settings;
  // Advanced by tracing and placement; none is allowed.
  TGauge* Gauge = nullptr;
  // Called after the start or end step changed, so that a form can show it.
  std::function<void()> OnStepsChanged;
  // Called after the placement moved the electronics, to redraw the view.
  std::function<void()> OnRedraw;

  // The channel data.
  TVector3f TraceStartPoint{};
  // Points into the model: the negated normal of the picked facet.
  TVector3f TraceStartDirection{};
  std::vector<TVector3f> ChannelSamples;
  std::vector<TVector3f> SampleDirections;
  std::vector<TVector3f> FilteredCentres;
  std::vector<TVector3f> FilteredDirections;
  TVector3f ChannelUpVector{};
  bool Traced = false;
  // Whether a start point has been picked (the form's selection holds one).
  bool HasPickedPoint = false;

  // The channel's start and end steps, indices into the filtered lists;
  // both held to 0..300.
  int32_t GetStartStep() const { return StartStep; }
  int32_t GetEndStep() const { return EndStep; }
  void SetStartStep(int32_t Value);
  void SetEndStep(int32_t Value);
  // Index I held to the filtered centres' last entry (0 when empty).
  int32_t ClampToFiltered(int32_t I) const;
  // The filtered direction at step I, held to the direction list's last
  // entry; (0, 1, 0) when there is none.
  TVector3f DirectionAt(int32_t I) const;

  // Tracing on the model (the form's private input). Each gauge share is
  // advanced on top of the gauge's position at the call.
  void TraceChannel(TSysModel& Model, float Share);
  void FilterChannel();
  void FindChannelEnds(TSysModel& Model, float Share);
  void ComputeUpVector(TSysModel& Model);
  void ResliceChannel(TSysModel& Model);
  // Start point and direction set: trace, filter, ends, up vector, Traced.
  void TraceFromStart(TSysModel& Model, const TVector3f& Point, const TVector3f& InwardDirection, float TraceShare,
                      float EndsShare);
  // A point and direction along the channel, from the start step (0) to the
  // step before the end step (100); (0, 0, 0) and (0, 1, 0) when out of
  // range or without a trace.
  void GetChannelPoint(float Percent, TVector3f& Point, TVector3f& Direction) const;
  int32_t NearestChannelStep(const TVector3f& Point) const;
  bool IsTraced() const { return Traced; }

  // Placement. The links are not owned; each may stay nil.
  TExtractChannelTransformLink* ElectronicTransformation = nullptr;
  TExtractChannelSplineCutLink* SplineCut = nullptr;
  TExtractChannelFilletLink* Fillet = nullptr;
  TExtractChannelShapeBoolLink* ShapeBool = nullptr;
  TExtractChannelVentLink* Vent = nullptr;
  TSysModel* ElectronicModel = nullptr;
  TSysModel* InnerShellModel = nullptr;
  // Not stored: the identity until ResetLock.
  TMatrix4x4f LockTransform;

  // The electronics' frame at the end step, handed to the transform (when
  // linked); Output becomes the first collision check's model.
  bool InitialPlacement(TSysModel* Output);
  // The initial frame alone: axes -up, -e and their cross product, at the
  // end step's centre. False without a filtered step.
  bool InitialPlacementMatrix(TMatrix4x4f& M) const;
  // The inner shell copied for the second check, the electronic model cut
  // below y = -0.05 as its test model; the first test model empty.
  void PrepareCollision();
  void FreeCollisionCopies();
  // Whether the collision models moved by T touch: Push the normalised sum
  // of the negated colliding facet normals, Centre the mean of their
  // corners.
  bool CollisionPush(const TMatrix4x4f& T, TVector3f& Push, TVector3f& Centre);
  // Up to Iterations pushes of 0.03; stops at the first without collision.
  // Answers the number of moves made.
  int32_t MoveClear(int32_t Iterations, float Share);
  void Drop(int32_t Iterations, bool LockToChannel, float Share);
  void ResetLock();
  // The whole automatic placement of a rebuild after the trace.
  void AutoPlace(TSysModel* Output, int32_t Iterations);

  // Fill operations; each does nothing without a trace, a filtered step and
  // its link. Answer whether they did something.
  bool AutoFillSplineCut();
  bool AutoFillFillet();
  bool AutoFillShapeBool();
  bool AutoFillVent(TSysModel& Model);

  // The collision models: the first check's test model stays empty.
  TSysModel* CollisionModel(int32_t I) const { return CollisionModels[size_t(I)].get(); }
  TpuCollisionDetectionComponentA& Collision(int32_t I) { return *Collisions[size_t(I)]; }

 private:
  void Advance(float Start, float& Done, float Step) const;
  void SetGaugeProgress(float Value) const;
  float GaugeProgress() const;

  int32_t StartStep = 0;
  int32_t EndStep = kMaxStep;
  std::array<std::unique_ptr<TSysModel>, 2> CollisionModels;
  std::unique_ptr<TSysModel> InnerShellCopy;
  std::array<std::unique_ptr<TpuCollisionDetectionComponentA>, 2> Collisions;
};
