#pragma once
// Finds where a mesh crosses itself and removes it: the mesh is cut along
// its own intersection curves, keeping at each crossing the halves that
// bound the space the mesh winds round once, and the largest piece is
// kept. The mesh examined is IModel, or a private copy of OModel without
// one; the result goes to OModel.
//
// A storing search hangs on each facet that crosses others, in its
// TraceData, a non-owning list of its own records; the component's list
// owns them all. A run frees those per-facet lists before it returns,
// however it returns.

#include <memory>
#include <vector>

#include "meshops/puCollisionBaseComponentA.h"

class TpuFacetCutComponentA;

class TpuSelfIntersectComponentA : public TpuCollisionBaseComponentA {
  WB_CLASS(TpuSelfIntersectComponentA, TpuCollisionBaseComponentA)
  TpuSelfIntersectComponentA();
  ~TpuSelfIntersectComponentA() override;

  // -1 without OModel; 0 when the mesh does not cross itself (OModel then a
  // copy of IModel when one is given); else the facet cutter's result.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Searches every facet of IModel against the others, neighbours ignored;
  // answers the number of records in the component's list. Each crossing
  // pair is found from both of its facets.
  int32_t FindSelfIntersections(bool Store);
  // One facet's step of the same search (the feature's debug step).
  void FindFacetSelfIntersections(TSysFacet* Facet, bool Store);
  bool GetFound() const { return Found; }

 private:
  // Hands the records just found to the facet's own list and, storing, to
  // the collected list (Reversed: last record first).
  void StoreFacetRecords(TSysFacet* Facet, bool Reversed);
  // Reverses the records of the crossings where the cut keeps each facet's
  // half behind the other (listing them in Turned), and takes those of the
  // crossings it does not cut along out of the facets' own lists.
  void ChooseKeptHalves(TSysModel& Examined, std::vector<TpuFacetIntersect*>& Turned);

  std::unique_ptr<TpuFacetIntersectList> Collected;
  bool Found = false;
  std::unique_ptr<TpuFacetCutComponentA> Cutter;
};

// Frees the record lists hanging in the facets' TraceData without the
// records they refer to, and clears the pointers.
void ReleaseFacetRecordLists(TSysModel& Model);
