#pragma once
// Cleaning a point cloud against a reference surface: the points farther
// from the reference's facets than a distance are marked (vertex bit 0) or
// deleted, the points within it unmarked.

class TSysModel;

// Does nothing unless Reference has facets, Cloud has vertices and Mark or
// Remove is set. For every vertex of Cloud (only those with bit 0 when
// OnlyMarked) the nearest facet of Reference is searched (within 1e7): with
// none, or at a distance not greater than Distance, bit 0 is cleared;
// otherwise bit 0 is set (Mark, which wins over Remove) or the vertex is
// deleted with the neighbours it leaves without facets (Remove).
void MarkOrRemovePointsFarFromModel(TSysModel& Reference, TSysModel& Cloud, bool Mark, bool OnlyMarked, bool Remove,
                                    float Distance);
