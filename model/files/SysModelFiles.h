#pragma once
// Steps that the model's file readers share.

#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ByteIO.h"

class TSysModel;
class TSysFacet;
class TSysWeldGrid;
class TGauge;

// Appends a facet over the welded corners of an STL record. The stored
// normal becomes the corner normals; where it contradicts the corner order,
// corners 1 and 2 are exchanged. The facet's normal is the geometric one of
// the final order. A stored normal that is no number has no say.
TSysFacet* AddWeldedFacet(TSysModel& Model, TSysWeldGrid& Grid, const TVector3f& StoredNormal, const TVector3f P[3]);

// The repair that a load runs when its caller asks for one: the mesh
// clean-up driver, which leaves the links built.
void RepairLoadedMesh(TSysModel& Model);

// What follows a welded read: pooled vertex-facet links, the repair when
// asked, facets that use one vertex twice removed, normals recomputed. A
// reader that gave every facet its exact normal already (FacetNormalsSet)
// has only the corner normals recomputed, unless the repair ran.
void FinishWeldedMesh(TSysModel& Model, bool Repair, bool FacetNormalsSet = false);

// Reads a difference map into a cleared model; raises EReadError on a file
// shorter than its facet count promises, leaving the model empty.
void LoadDifferenceMapFile(TSysModel& Model, const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom,
                           int32_t ProgressTo, bool Repair);

// Three little-endian singles.
inline TVector3f ReadVector3f(TByteReader& Reader) {
  TVector3f v;
  v.X = Reader.ReadF32();
  v.Y = Reader.ReadF32();
  v.Z = Reader.ReadF32();
  return v;
}

inline void WriteVector3f(TByteWriter& Writer, const TVector3f& V) {
  Writer.WriteF32(V.X);
  Writer.WriteF32(V.Y);
  Writer.WriteF32(V.Z);
}

inline bool FinitePoint(const TVector3f& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }
inline bool FiniteCorners(const TVector3f P[3]) { return FinitePoint(P[0]) && FinitePoint(P[1]) && FinitePoint(P[2]); }

// "<Format> file: facet <Index> has a coordinate that is not a finite number".
[[noreturn]] void RaiseNonFiniteCorner(const char* Format, int64_t FacetIndex);
// "<Format> file: point <Index> has a coordinate that is not a finite number".
[[noreturn]] void RaiseNonFinitePoint(const char* Format, int64_t PointIndex);

// Sets the gauge (when given) to From + round((To - From) * Done / Total).
void SetGaugeDone(TGauge* Gauge, int32_t From, int32_t To, int64_t Done, int64_t Total);
