#pragma once
// The test unit of the geometric primitives under the collision and cavity
// operations: the 2-D segment intersection on seventeen configurations with
// their reversed and swapped forms, and the facet-facet intersection test on
// eleven facet pairs. A verbose run adds stress runs of the collision and
// cavity components over long pose sequences; those passes would halve
// their steps for ever, so they stop after a number of passes or a time
// budget (the installation settings "CollisionStressPasses", default 1, and
// "CollisionStressSeconds", default 60), or when the runner asks to stop.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class TUnitTest;
class TSysModel;
class TpuFacetIntersectList;

void RunTestCollision(TUnitTest& collector);
int32_t TestCollisionCases(bool verbose);
void TestCollisionName(bool verbose, std::string& name);

// One configuration with its reversed (Depth > 0) and swapped (Depth >= 2)
// forms; Q takes the point of the first call form, P that of the second
// when it finds a crossing. Answers the second form's result.
bool TestLineIntersect(TUnitTest& collector, const std::string& Name, int32_t Depth, bool ExpA, bool ExpB, double Tol,
                       TVector2d& P, TVector2d& Q, const TVector2d& A1, const TVector2d& A2, const TVector2d& B1,
                       const TVector2d& B2);

// The intersection segments walked as a chain from segment 0, each step to
// the unvisited segment whose start lies nearest the current end; false
// (with the message "Aahhhh") for a segment longer than MaxLen.
bool VerifyIntersectionChain(TpuFacetIntersectList& List, double MaxLen);

// Where the stress part stops: the settings read when it starts.
struct TCollisionStressLimits {
  int32_t Passes = 1;
  double Seconds = 60;
};
TCollisionStressLimits ReadCollisionStressLimits();
