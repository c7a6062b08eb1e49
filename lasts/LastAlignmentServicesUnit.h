#pragma once
// The last system's services to the transform form (editing), registered
// there at start: the alignment from toe and heel points, the automatic
// alignment, the default alignment points and the landmark record.

#include <array>
#include <string>

#include "editing/OTransformLastAlignmentUnit.h"

class TLastAlignmentServices final : public ILastSystemServices {
 public:
  // ComputeLastAlignment with the request's values.
  TLastAlignmentAnswer AlignLast(const TLastAlignmentRequest& request) override;
  // The machine centre frame of the last (MachineCentreFrame).
  TMatrix4x4f AutomaticLastAlignment(TSysModel& model, float shoeSize) override;
  // The ends of "inFeathCrv" and "inTopCrv": F1 the feather curve's end
  // farther from the top curve (the toe), F2 its other end; T1 the top
  // curve's end nearer F2, T2 its other end.
  bool DefaultAlignmentPoints(TSysModel& model, TLastDefaultPoints& points) override;
  // Keeps the last record (parent text and landmarks).
  void RecordLandmarks(const std::string& parentText, const std::array<TVector3f, 6>& landmarks) override;

  struct TLandmarkRecord {
    bool Recorded = false;
    std::string ParentText;
    std::array<TVector3f, 6> Landmarks{};
  };
  const TLandmarkRecord& LastLandmarkRecord() const { return FLandmarks; }

 private:
  TLandmarkRecord FLandmarks;
};

// The one instance, registered with the transform form; called once at
// start (more calls change nothing).
TLastAlignmentServices& RegisterLastAlignmentServices();
