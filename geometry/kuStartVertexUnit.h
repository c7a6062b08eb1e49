#pragma once
// The start point of a mesh grown from a view: among the points near the line
// of sight through an eye point, the one nearest to the eye.

class TSysModel;
class TSysVertex;
struct TVector3f;

// Among the vertices whose distance from the line through Eye along
// ViewDirection is below Radius, the one nearest to Eye; nil when none (also
// for a zero view direction). Vertices with a non-finite coordinate are
// skipped.
TSysVertex* FindStartVertex(TSysModel& Model, const TVector3f& Eye, const TVector3f& ViewDirection, float Radius);
