#pragma once
// The milling tool path as a numbered G-code text file of the system's own
// reduced dialect: motion lines with X (the head centre's distance from the
// z axis), Y (the turn in degrees, 360 more with every layer, so that the
// job is one continuous rotation) and Z (the height), taken from the
// corrected layers of an XY slice component. Optionally four incisions at
// 0, 90, 180 and 270 degrees cut the part free first; the layer changes are
// blended over the ten degrees on either side of +x.

#include <cstdint>
#include <string>

#include "model/operations/OperationComponentUnit.h"
#include "production/voCreateXYSlicesComponentA.h"

class TvoGCodeGeneratorComponentA : public TOperationComponent {
  WB_CLASS(TvoGCodeGeneratorComponentA, TOperationComponent)
  TvoGCodeGeneratorComponentA() = default;

  // 0 when written; 1 when written with the warning "to close to the
  // center line" in MessageText; -1 with the reason otherwise ("XYSlices =
  // nil", "XYSlices.CorrectedSlices = nil" and "no file name specified"
  // write nothing; "multiple slices in same layer not supported" leaves the
  // file written up to that layer; a point too near the axis in the
  // incision section leaves the file with the incision only). Raises
  // EInOutError when the file cannot be created or written.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  std::string ProgramName;
  std::string FileName;
  // Not owned.
  TvoCreateXYSlicesComponentA* XYSlices = nullptr;
  bool PerformIncision = false;

  // Stored with the settings; not written to the file.
  float GetFeedRate() const { return FeedRate_; }
  void SetFeedRate(float Value) { FeedRate_ = Value <= 0 ? 10.0f : Value; }
  float GetSpindleSpeed() const { return SpindleSpeed_; }
  void SetSpindleSpeed(float Value) { SpindleSpeed_ = Value <= 0 ? 10.0f : Value; }
  float GetTicksPerRotation() const { return TicksPerRotation_; }
  void SetTicksPerRotation(float Value) { TicksPerRotation_ = Value <= 1e-4f ? 360.0f : Value; }
  // With the slice component's HeadRadius the smallest radius the head's
  // centre may reach. A value not above 0 becomes 0.1 (the default is 4.9).
  float GetDistanceToCenter() const { return DistanceToCenter_; }
  void SetDistanceToCenter(float Value) { DistanceToCenter_ = Value <= 0 ? 0.1f : Value; }
  // The plunge radii of the incisions at 0 and 180 (X) and at 90 and 270
  // degrees (Y); never less than DistanceToCenter.
  float GetIncisionDepthX() const { return IncisionDepthX_; }
  void SetIncisionDepthX(float Value) { IncisionDepthX_ = Value <= DistanceToCenter_ ? DistanceToCenter_ : Value; }
  float GetIncisionDepthY() const { return IncisionDepthY_; }
  void SetIncisionDepthY(float Value) { IncisionDepthY_ = Value <= DistanceToCenter_ ? DistanceToCenter_ : Value; }
  // The radial clearance of the approach to an incision; not negative.
  float GetIncisionMargin() const { return IncisionMargin_; }
  void SetIncisionMargin(float Value) { IncisionMargin_ = Value < 0 ? 0.0f : Value; }

  static void DeclareProperties(TPropertyTable<TvoGCodeGeneratorComponentA>& p) {
    WB_FIELD(ProgramName);
    WB_FIELD(FileName);
    WB_FIELD(XYSlices);
    WB_PROPERTY(FeedRate);
    WB_PROPERTY(SpindleSpeed);
    WB_PROPERTY(TicksPerRotation);
    WB_PROPERTY(DistanceToCenter);
    WB_FIELD(PerformIncision);
    WB_PROPERTY(IncisionDepthX);
    WB_PROPERTY(IncisionDepthY);
    WB_PROPERTY(IncisionMargin);
  }

 private:
  float FeedRate_ = 10;
  float SpindleSpeed_ = 10;
  float TicksPerRotation_ = 360;
  float DistanceToCenter_ = 4.9f;
  float IncisionDepthX_ = 20;
  float IncisionDepthY_ = 25;
  float IncisionMargin_ = 1;
};
