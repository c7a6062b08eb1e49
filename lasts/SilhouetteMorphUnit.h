#pragma once
// The silhouette morph: the model's outline seen along a direction goes
// into a sketch (one smoothed polyline); the user edits a copy of it, and
// the model follows through line pairs between the two outlines, locked to
// the sketch plane so that nothing moves out of it.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class TGauge;
class TSysModel;
class TSysSketch;

// Runs the spline extractor for the contour along Direction on Model (no
// input model: the extractor works on Model itself and adds its outline
// spline to it); Source's primitives become one smoothed polyline copied
// from the extractor's, drawn 2 wide as a thin line, and Source takes the
// extractor sketch's plane. A failed extraction is not reported: Source
// then holds what the extractor left (nothing without a polyline).
void ExtractSilhouetteInto(TSysModel& Model, const TVector3f& Direction, TSysSketch& Source, TGauge* Gauge,
                           int32_t ProgressFrom, int32_t ProgressTo);

// To takes From's origin and axes. (Not through the plane matrices: setting
// a sketch's plane matrix reads its first axis from the matrix's third, so
// a get followed by a set would turn the plane.)
void CopySilhouettePlane(const TSysSketch& From, TSysSketch& To);

// Every smoothed polyline of the sketch resampled at Spacing.
void SetSilhouetteSmoothing(TSysSketch& Sketch, float Spacing);

// Moves Model so that Source's first outline lies on Target's: a pair per
// 0.5 of arc length (points at equal fractions of both lengths), the morph
// locked to Source's plane. Answers the number of pairs (0 for outlines
// shorter than 1.0 or a sketch without a polyline: only the normals are
// recomputed then).
int32_t MorphModelToSilhouette(TSysModel& Model, TSysSketch& Source, TSysSketch& Target);
