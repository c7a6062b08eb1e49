#pragma once
// The steps that both wall shell components share: the offset points of a
// surface re-triangulated into a new surface, and the tip cut of that
// surface closed flat again.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class TOperationComponent;
class TSysModel;

// The offset surface of Source (moved by Offset along its vertex normals, or
// by each vertex's own offset record when Uniform is false) reduced to a
// point spacing of max(sqrt(1 / ReduceFactor) m, 0.1), m the mean side of
// Source, and triangulated into Target. A triangulation with fewer facets
// than a tenth of the points is run again from a second and then a third
// start direction, no more; Attempts answers how many runs there were.
// Progress goes through Owner's range in quarter steps (1 after the offset,
// 2 after the reduction). A failed offset or reduction raises Exception.
void BuildOffsetSurface(TOperationComponent& owner, TSysModel& source, float offset, bool uniform, float reduceFactor,
                        TSysModel& target, int32_t& attempts);

// True when Normal is long enough to ask for a tip cut.
bool WantsTipCut(const TVector3f& normal);

// Cuts Model by the plane keeping the tip side filled and closes the cut
// flat with facets of about 1.5 mm. Answers the hole closing's result.
int32_t CutAndCloseTip(TSysModel& model, const TVector3f& normal, const TVector3f& point);

// The progress position k quarters into Owner's range.
void SetQuarterProgress(const TOperationComponent& owner, int32_t quarter);
