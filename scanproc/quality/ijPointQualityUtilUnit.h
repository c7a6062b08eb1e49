#pragma once
// Helpers of the point-quality feature: the gauge planes, the statistics line
// of a quality run and the points of one sub-scan.

#include <cstdint>

class TecPlaneExtractionComponentA;
class TijPointCloudQualityComponentA;
class TStringList;
class TSysModel;
class TSysVertexList;

// RANSAC planes of Model from a fixed seed, each normal turned away from the
// origin, then refitted.
void ExtractQualityPlanes(TecPlaneExtractionComponentA& PlaneExtraction, TSysModel* Model, double MaxPlanes,
                          float MaxPointPlaneDistance);
// Appends the line of the component's Mean, Std and MeanAbs.
void PrintQualityStatistics(const TijPointCloudQualityComponentA& Component, TStringList& Lines);
// Copies the points of sub-scan SubscanNumber into Model; nothing when the
// list is empty or its first point has no extended scan data.
void CopySubscanPoints(TSysVertexList* Points, int32_t SubscanNumber, TSysModel* Model);
