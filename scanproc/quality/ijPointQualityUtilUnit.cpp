/*
 * Prepares input for a quality run and prints its result: extracts gauge planes with a repeatable
 * orientation, copies the points of one sub-scan into a model, and formats the main statistics.
 */
#include "scanproc/quality/ijPointQualityUtilUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/FormatText.h"
#include "platform/StringList.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"

void ExtractQualityPlanes(TecPlaneExtractionComponentA& PlaneExtraction, TSysModel* Model, double MaxPlanes,
                          float MaxPointPlaneDistance) {
  // Seeded on each call, so the random sampling starts from the same state.
  PlaneExtraction.SetRandomSeed(1000000);
  PlaneExtraction.IModel = nullptr;
  PlaneExtraction.OModel = Model;
  PlaneExtraction.ExtractionMethod = emAutomaticRANSAC;
  PlaneExtraction.MaxAlowedPointPlaneDist = MaxPointPlaneDistance;
  PlaneExtraction.MaxNumberOfPlanes = static_cast<int32_t>(std::nearbyint(MaxPlanes));
  PlaneExtraction.Execute();
  // Takes Point as a vector from the origin; a negative product means that the normal faces back
  // to it. Point (0, 0, 5) with normal (0, 0, -1) gives -1, so the normal becomes (0, 0, 1).
  for (TecPlane& plane : PlaneExtraction.Planes)
    if (VectorDot3f(VectorNormalize3f(plane.Point), plane.Normal) < 0)
      plane.Normal = VectorScale3f(plane.Normal, -1.0f);
  PlaneExtraction.FitPlanes();
}

void PrintQualityStatistics(const TijPointCloudQualityComponentA& Component, TStringList& Lines) {
  Lines.Add(Format("Mean         : %8.4f, Std          : %8.4f, MeanAbs      : %8.4f",
                   {Component.GetMean(), Component.Std, Component.GetMeanAbs()}));
}

void CopySubscanPoints(TSysVertexList* Points, int32_t SubscanNumber, TSysModel* Model) {
  // The first point decides for the whole list; later points without scan data are skipped one by
  // one.
  if (!Points || Points->Count == 0 || !ExtendedScanDataOf(Points->First)) return;
  for (TSysVertex* v : *Points) {
    const TExtendedScanData* data = ExtendedScanDataOf(v);
    if (data && data->GetSubscan() == SubscanNumber) Model->AddVertexCopy(*v);
  }
}
