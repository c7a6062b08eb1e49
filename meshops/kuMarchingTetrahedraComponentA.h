#pragma once
// Marching tetrahedra: the zero level set of an implicit function becomes a
// triangle mesh. The function is sampled on a staggered (body-centred)
// lattice one layer at a time, with only four layers kept and recycled; the
// zero crossings on the lattice edges become vertices, crossings that belong
// to one lattice point can be merged into one vertex, and every lattice
// tetrahedron the surface passes through gets one or two facets. With
// UseNarrowBand, samples that distance bounds place farther than one lattice
// diagonal from the surface are not evaluated: only right for functions that
// grow no faster than the distance (signed distance functions).
//
// With UseSurfaceBox the caller vouches that the surface lies within
// SurfaceBoxMin .. SurfaceBoxMax: the lattice stays the one the function's
// box gives, but only its samples within a few lattice diagonals of that box
// are made and visited, which is most of the time where the function's box
// is much larger than the surface.
//
// The run adds to OModel (its vertex-facet links built and kept) and fails
// with -1 and the reason in MessageText for a sampling distance or box that
// gives no usable lattice.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TkuImplicitFuncBase;
class TSysVertex;

// The lattice directions 0 to 6 lead to the same or the previous layer;
// 7 to 13 are their reverses.
constexpr int32_t kuLatticeDirections = 7;

struct TkuSamplePoint;

// One lattice edge from a sample to its neighbour in a forward direction,
// with the vertex of its crossing (nil when the surface does not cross it).
// A cleared slot has no Start.
struct TkuTetrahedraEdge {
  TkuSamplePoint* Start = nullptr;
  TkuSamplePoint* End = nullptr;
  TSysVertex* Vertex = nullptr;
};

struct TkuSamplePoint {
  TVector3f Position{};
  double Value = 0;
  // 0 inactive, 1 and 2 the two interleaved sub-lattices.
  uint8_t Kind = 0;
  // Bit k (0..13): the crossing in direction k belongs to this sample; bit
  // 15: any.
  uint16_t Mark = 0;
  int32_t Row = 0;
  int32_t Column = 0;
  int32_t Layer = 0;
  TkuTetrahedraEdge Edges[kuLatticeDirections];
  // Red, blue or green by kind, for showing the lattice.
  uint32_t DisplayColor() const;
};

// One layer of samples, nx rows by ny columns, row-major.
struct TkuSamplingPlane {
  TkuSamplingPlane(int32_t Rows, int32_t Columns, int32_t Parity);
  TkuSamplePoint& At(int32_t Row, int32_t Column) {
    return Samples[size_t(Row) * size_t(ColumnCount) + size_t(Column)];
  }

  int32_t RowCount;
  int32_t ColumnCount;
  int32_t Parity;
  // The layer held now; -1 before the first.
  int32_t Layer = -1;
  std::unique_ptr<TkuSamplePoint[]> Samples;
};

// Four corners and the six edges between them.
struct TkuTetrahedra {
  TkuSamplePoint* Corners[4] = {};
  TkuTetrahedraEdge* Edges[6] = {};
};

class TkuMarchingTetrahedraComponentA : public TOperationComponent {
  WB_CLASS(TkuMarchingTetrahedraComponentA, TOperationComponent)
  TkuMarchingTetrahedraComponentA();
  ~TkuMarchingTetrahedraComponentA() override;

  int32_t Execute() override;

  // Raises "Sampling distance equal to zero" and the other lattice refusals.
  void Polygonise();

  bool ApplyVertexClustering = true;
  // Not owned; required.
  TkuImplicitFuncBase* ImplicitFunction = nullptr;
  bool UseNarrowBand = false;
  bool UseSurfaceBox = false;
  TVector3f SurfaceBoxMin{};
  TVector3f SurfaceBoxMax{};

  // The largest layer a run accepts (rows times columns).
  static constexpr int64_t MaxSamplesPerLayer = int64_t{1} << 24;

  static void DeclareProperties(TPropertyTable<TkuMarchingTetrahedraComponentA>& p) { WB_FIELD(ApplyVertexClustering); }

 private:
  struct TLattice;
  class TWorker;
  std::unique_ptr<TkuSamplingPlane> Planes[4];
};
