#pragma once
// The plane of the open bottom of a scanned impression or cast: RANSAC over
// the vertices of one boundary loop (the rim), from a fixed seed so that the
// same model always gives the same plane, and on request the plane moved to
// the rim's lowest point with an offset, for the automatic bottom cut.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysEdgeVertexPtrList;

// SelectionType picks the rim: 0 the loop with the smallest mean Y, 1 the
// longest loop, 2 none (raises "Unknow bottom selction type" for others).
// Builds the model's links and boundaries (Loop is one of its Boundaries,
// nil when none was chosen). True with the plane (Point, unit Normal) when a
// plane of the rim's points within Distance was found.
bool FindBottomPlane(TSysModel& Model, uint8_t SelectionType, TVector3f& Point, TVector3f& Normal,
                     TSysEdgeVertexPtrList*& Loop, float Distance);
// The plane of the longest rim with its normal turned so that most of the
// model lies below it, moved by -Offset along the normal; with ToLowest
// first moved onto the rim's lowest vertex (the move limited to MaxShift
// unless MaxShift is -1; the vertices that lower the running minimum are
// coloured red). False when FindBottomPlane finds no plane.
bool FindBottomPlaneWithOffset(TSysModel& Model, TVector3f& Point, TVector3f& Normal, double Offset, float Distance,
                               bool ToLowest, float MaxShift);
