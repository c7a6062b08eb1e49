#pragma once
// Moving and filtering the vertices of one model against a surface:
// snapping a lofted or offset model onto a reference surface in small
// steps, selecting or deleting the points far from a surface, carrying
// texture coordinates over by closest points, moving the selected part of a
// model by a matrix, and keeping one in N facets or vertices. None raises.
//
// Distances to the reference come from a TSearch3D over its facets: signed,
// negative behind the surface. The snapping passes leave the 0x40 mark on
// the vertices they settled or protected; callers clear it afterwards.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSearch3D;
class TSysFacet;
class TSysFacetList;
class TSysModel;
class TSysVertex;
class TSysVertexList;

// Moves the selected vertices by M (row-major, translation in the last
// column) and turns the selected facets' normals (not renormalised), with
// CornerNormals also their corner normals. The identity changes nothing; a
// pure translation leaves every normal alone.
void TransformSelection(TSysModel& Model, const TMatrix4x4f& M, bool CornerNormals);

// Steps every corner (of the selected facets only, with SelectedOnly) that
// lies between Limit and 0.999 MaxDist in front of the reference against
// the normal of its closest facet, by Factor times the distance but at
// least 0.02, until it lies at Limit or behind. A shared corner is visited
// once per facet.
void SnapFacetCornersToSurface(TSysModel* Model, TSearch3D* Search, bool SelectedOnly, int32_t MaxDist, float Limit,
                               float Factor);
// Up to MaxPasses passes: each vertex in front of the reference (within
// 0.999 MaxDist, over a facet with interior sides only) moves half a step
// along its closest facet's normal and its own normal; a vertex at or
// behind Limit protects the vertices within a path of Limit around it for
// that pass. Normals are recomputed. Reference must not be nil; its surface
// is reached only through Search.
void SnapVerticesToSurface(TSysModel* Model, TSysModel* Reference, TSearch3D* Search, bool SelectedOnly,
                           int32_t MaxDist, float Limit, float Factor, int32_t MaxPasses);
// The stepping of SnapFacetCornersToSurface for each vertex, against the
// model's own facet search cube, in one pass.
void PushVerticesToOwnSurface(TSysModel* Model, bool SelectedOnly, int32_t MaxDist, float Limit, float Factor);
// Marks Vertex with 0x40 and, depth first, every unmarked neighbour (only
// selected ones with SelectedOnly) reached along facet sides while Dist
// plus the path length stays below Limit.
void MarkVerticesWithinPath(TSysVertex* Vertex, float Dist, float Limit, bool SelectedOnly);
// True when every side of the facet is shared by exactly two facets.
bool FacetSidesInterior(const TSysFacet* Facet);

// The vertices of Points (selected ones with SelectedOnly) farther than
// Limit from Surface are selected (Select) or deleted with their facets
// (Delete without Select); the others are deselected. Nothing unless
// Surface has facets, Points has vertices and one of Select and Delete is
// set. Builds Points' links.
void SelectOrDeleteFarVertices(TSysModel& Surface, TSysModel& Points, bool Select, float Limit, bool Delete,
                               bool SelectedOnly);
// Dest's corners take the texture coordinates (and texture index) of the
// closest point of Source's surface; Dest's own textures are released and it
// shares Source's images.
void TransferTexture(TSysModel& Source, TSysModel& Dest);

// Copies every N-th counted facet (selected ones with SelectedOnly, counted
// from 0) into Dest with its attributes and centroid, corners unset; and the
// same for vertices. Nothing for N below 1.
void SampleFacetsByStep(const TSysFacetList& Facets, TSysModel& Dest, int32_t N, bool SelectedOnly);
void SampleVerticesByStep(const TSysVertexList& Vertices, TSysModel& Dest, int32_t N, bool SelectedOnly);
