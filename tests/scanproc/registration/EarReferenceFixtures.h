#pragma once
// The reference ear of the ear-canal registration tests (a left one, with a
// "Ring" spline round it and a "CenterLineDot"), its canal alone, and scans
// of it moved by a pose, with the axis and opening of a scan.

#include <string>

#include "bench/ImpressionShape.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace eartest {

constexpr int kRings = 40, kSegments = 48, kOpenBands = 5;
// Where the impression's opening lies along its axis (X before placing).
constexpr float kRimX = 15.0f - 30.0f * kOpenBands / kRings;

// Carries the impression's axis (X) onto the reference ear's fixed axis.
inline TMatrix4x4f ReferenceFrame() {
  const TVector3f axis = VectorNormalize3f({0.16f, -0.981f, 0.111f});
  // The axis-angle builders turn by minus the angle: the transpose turns X
  // onto the axis.
  TMatrix4x4f m = RotationBetweenVectors4x4f({1, 0, 0}, axis);
  MatrixTranspose4x4f(m);
  return m;
}

inline void Place(TSysModel& m, const TMatrix4x4f& frame) {
  m.TransformBy(frame, true);
  m.RecalcNormals(nullptr, true, true);
}

// Writes the reference ear and the canal (the narrow half of the ear alone).
inline void WriteReferences(const std::string& referenceFile, const std::string& canalFile) {
  TSysModel reference, canal;
  benchscan::MakeImpression(reference, kRings, kSegments, true, kOpenBands);
  Place(reference, ReferenceFrame());
  auto* ring = new TSysSpline();
  ring->Name = "Ring";
  const TSysVertex* v = reference.Vertices.First->Next;
  for (int k = 0; k < 10 * kSegments; ++k) v = v->Next;
  for (int j = 0; j < kSegments; j += 3) {
    ring->AddPoint(v->Position());
    for (int k = 0; k < 3; ++k) v = v->Next;
  }
  ring->SetClosed(true);
  reference.Splines->Add(ring);
  auto* dot = new TSysSpline();
  dot->Name = "CenterLineDot";
  dot->AddPoint(reference.Vertices.First->Position());
  reference.Splines->Add(dot);
  reference.SaveToVRML(referenceFile, "Reference", 0, 100, nullptr);
  benchscan::MakeImpression(canal, kRings, kSegments, true, kRings / 2);
  Place(canal, ReferenceFrame());
  canal.SaveToSTLFile(canalFile, nullptr);
}

// A scan of the reference ear (mirrored: of a right ear) moved by Pose.
inline void MakeScan(TSysModel& scan, bool mirrored, const TMatrix4x4f& pose) {
  benchscan::MakeImpression(scan, kRings, kSegments, true, kOpenBands);
  Place(scan, ReferenceFrame());
  if (mirrored) MirrorModelX(scan);
  Place(scan, pose);
}

// The axis of such a scan (unit) and a point of the plane of its opening.
struct TScanCut {
  TVector3f Axis, RimPoint;
};
inline TScanCut ScanCut(bool mirrored, const TMatrix4x4f& pose) {
  const TMatrix4x4f frame = ReferenceFrame();
  TVector3f axis = VectorRotate4x4f({1, 0, 0}, frame);
  TVector3f rim = PointTransform4x4f({kRimX, 0, 0}, frame);
  if (mirrored) axis.X = -axis.X, rim.X = -rim.X;
  return {VectorRotate4x4f(axis, pose), PointTransform4x4f(rim, pose)};
}

}  // namespace eartest
