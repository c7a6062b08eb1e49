#pragma once
// Minimum-curvature fairing of the selected region: the vertices that lie
// wholly inside the selection move along their fitted normals so that the
// region's curvature energy is least, and the region is refined on the way
// (long sides split, edges swapped, smoothed), so that a freshly closed hole
// gets interior vertices and a smooth shape.
//
// The system matrix of each solve is never stored: every product sums the
// vertices' local energy forms over the free unknowns again.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/ijConjugateGradientUnit.h"
#include "meshops/ModelTailUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

// The fairing system A x = b over the free vertices of one pass: A is the
// sum of the listed vertices' energy forms scattered onto the free ones.
class TijFairingCrit : public TijConjugatedGradientEvaluation {
 public:
  explicit TijFairingCrit(TSysVertexPtrList* AVertices) : Vertices(AVertices) {}
  // Y := A X. The list and the energy forms must not change between the
  // products of one criterion.
  void Evaluate(const TDataVector& X, TDataVector& Y) const;
  void Apply(const TDataVector& x, TDataVector& ax) override { Evaluate(x, ax); }

  TSysVertexPtrList* Vertices;

 private:
  // One listed vertex's stencil over the free unknowns: their indices from
  // First in indices_, Count of them, and the energy form's entries between
  // them from Entries in entries_. The rows go in blocks of up to
  // kBlockRows, each block column by column with its rows padded to an even
  // count by zeros, so that two rows are summed side by side in one register
  // and every sum still adds its terms in column order.
  struct TStencil {
    size_t First;
    int32_t Count;
    size_t Entries;
  };
  static constexpr int32_t kBlockRows = 8;
  void Prepare() const;
  mutable std::vector<TStencil> stencils_;
  mutable std::vector<int32_t> indices_;
  mutable std::vector<double> entries_;
  mutable bool prepared_ = false;
};

namespace ijMeshCurvatureUnit {
class TCurvatureDataPool;
}

class TijMinCurvatureComponentA : public TOperationComponent {
  WB_CLASS(TijMinCurvatureComponentA, TOperationComponent)
  TijMinCurvatureComponentA();
  ~TijMinCurvatureComponentA() override;

  // 0 on success; -1 with "OModel = nil" or the text of what failed.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  void Fair();
  // The normals a pass brings up to date at its end: the listed facets' and
  // the corner normals at the listed vertices, the facets' alone, or none.
  // What a pass leaves stale the caller recomputes before anything reads it.
  enum class TPassNormals { All, Facets, None };
  // One fit and solve over the selection; answers the number of free
  // vertices (0: nothing moved, only the listed normals were recomputed).
  int32_t FairingPass(float Tolerance, double Step, TPassNormals Normals = TPassNormals::All);
  void SolveAndMove(TSysVertexPtrList& Vertices, int32_t Count, double Tolerance, int32_t MaxIterations, double Step);
  // Splits the longest side of every selected facet longer than Threshold at
  // its midpoint (facets made meanwhile are not visited); answers how many.
  int32_t SplitLongFacetSides(float Threshold);
  // Selects exactly the vertices all of whose facets are selected.
  void SelectInnerVertices();
  float MeanEdgeLength();
  void SwapEdges(bool OnlyEdgeSwapping, int32_t Iterations, float Level);
  void Smooth(int32_t Iterations, float Level);

  // Reference length of the splits and the solver tolerance; below 0 the
  // mean facet side length of the output model when the run starts.
  float EdgeLength = -1.0f;
  // A caller's promise that every selected facet, and every vertex all of
  // whose facets are selected, lies in this tail now and stays there (new
  // facets and vertices are appended), and that the normals before it are
  // current: the steps then walk the tail instead of the whole model, with
  // the same results. Not stored.
  TModelTail Tail;
  // With Tail, a caller's further promise that no vertex before the tail
  // holds a scratch pointer, mark 0x40 or selection bit: the run then clears
  // them on the tail's vertices only. Not stored.
  bool ClearBeforeTail = false;

 private:
  // The passes' curvature data objects, kept for the next pass.
  std::unique_ptr<ijMeshCurvatureUnit::TCurvatureDataPool> pool_;
};
