#pragma once
// What the last spline adjustment does to a list of a last's curves: spike
// points removed, the six named curves given their names by position, their
// corners made shared points, and the groups of curve end points that are
// held at one place while the user drags them. The last's frame: X along
// (heel at the smaller X), Y up, Z across (inner side z > 0 on a left last).

#include <vector>

class TSysSpline;
class TSysSplineList;
class TSysVertex;

// Rounds times: every inner point (each point of a closed curve) moved
// Factor of the way to the midpoint of its neighbours, all from the
// positions of the round before. Nothing below 3 points.
void SmoothLastCurve(TSysSpline& Spline, float Factor, int Rounds);

// For every curve with at least 3 points: the first inner point (any point
// of a closed curve) whose unit directions to its two neighbours have a dot
// product of at least Threshold is deleted and the walk starts again, until
// a walk finds none.
void RemoveSpikes(TSysSplineList& List, float Threshold);

// While the list holds more than 6 curves the shortest is removed and
// freed. With exactly 6, by the Y of their centres: the two highest are
// inTopCrv (greater centre Z) and outTopCrv, the two lowest inFeathCrv and
// outFeathCrv by the same rule, and of the middle two the one with the
// greater centre X is centreCrv, the other heelCrv. RightLast swaps in and
// out. Answers whether the six names were given.
bool NameLastCurves(TSysSplineList& List, bool RightLast);

// Orients the six named curves and makes their ends meet at the four
// corners (toe, heel, front top, back top): inFeathCrv toe to heel and
// outFeathCrv heel to toe, inTopCrv front to back and outTopCrv back to
// front, centreCrv up from the toe, heelCrv down to the heel. Stops at the
// first curve missing or with fewer than 2 points.
void JoinLastCurveCorners(TSysSplineList& List);

// Groups of end points of different curves nearer to each other than
// MaxDistance: each curve's first and last points against those of every
// later curve; a pair joins a new group, or the other point joins the
// group of one unless that group already holds a point of its curve.
using TLastCurveGroup = std::vector<TSysVertex*>;
std::vector<TLastCurveGroup> BuildConnectionGroups(const TSysSplineList& List, float MaxDistance);
