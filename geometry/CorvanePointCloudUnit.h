#pragma once
// A closed model turned into the sliced point cloud the shoe-last surfaces
// are built from: closed sections across the model's x extent, each sampled
// with the same number of points from a common seam (the lowest crossing
// with y = 0) and counter-clockwise seen from +x, so that point k of every
// section lies on one longitudinal line.

#include <cstdint>

class TGauge;
class TSysModel;

// Clears Target and fills its vertex list, section after section in order of
// increasing x (no facets). Sections lie FineStep apart over the first
// FineZone of the length (when FineZone > 0) and CoarseStep apart beyond; the
// last lies more than CoarseStep / 2 before the largest x. Raises Exception
// when a plane finds no section or no closed one (the sections made before
// stay in Target), and before any change when a step that is used is not
// positive or too small to advance.
void ConvertToCorvanePointCloud(TSysModel& Model, TSysModel& Target, int32_t PointsPerSlice, float CoarseStep,
                                float FineZone, float FineStep, TGauge* Gauge, int32_t ProgressFrom,
                                int32_t ProgressTo);
