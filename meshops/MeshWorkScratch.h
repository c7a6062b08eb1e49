#pragma once
// The scratch state that one run of a mesh component borrows on its model,
// given back when the guard goes, however the run ends (an exception and a
// cancel included):
//   TMeshWorkScratch scratch(Model);
//   scratch.AttachVertexData<TDecimateDataVertex>();  // freed at exit
//   scratch.BorrowFacetMarks(wfMark80);                // cleared at exit
//   scratch.OnVertexRemoving([&](TSysVertex* v) { ... });
// Work objects hang in the vertices' scratch pointers (LinkTarget) and the
// facets' owned-object slots; a vertex the run deletes frees its work object
// as it goes, a facet frees its owned object itself. Marks borrowed here are
// cleared on every element of the list; a walk that marks only what it
// reaches borrows through TScopedMarks instead.

#include <cstdint>
#include <functional>
#include <list>
#include <optional>

#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"

class TMeshWorkScratch {
 public:
  explicit TMeshWorkScratch(TSysModel* AModel) : Model(AModel) {}
  ~TMeshWorkScratch();
  TMeshWorkScratch(const TMeshWorkScratch&) = delete;
  TMeshWorkScratch& operator=(const TMeshWorkScratch&) = delete;

  // Clears every vertex's scratch pointer and gives every vertex a new T
  // (a TObject); a vertex added later gets none unless the run attaches it.
  template <class T>
  void AttachVertexData() {
    BorrowVertexPointers();
    ownsVertexData_ = true;
    HookRemoving();
    for (TSysVertex* v : Model->Vertices) v->LinkTarget = static_cast<TObject*>(new T());
  }
  // The scratch pointers as plain references: nil now and at exit.
  void BorrowVertexPointers();
  // The facets' owned objects: freed at exit.
  void BorrowFacetObjects() { ownsFacetObjects_ = true; }
  void BorrowVertexMarks(uint32_t Bits);
  void BorrowFacetMarks(uint32_t Bits);
  // Every facet's tag (its Index) becomes Value; 0 again at exit.
  void BorrowFacetTags(int32_t Value);
  // Handler hears each vertex the model is about to delete, before the
  // model's own handler does.
  void OnVertexRemoving(std::function<void(TSysVertex*)> Handler);

  TSysModel* const Model;

 private:
  void HookRemoving();

  bool ownsVertexData_ = false;
  bool borrowsVertexPointers_ = false;
  bool ownsFacetObjects_ = false;
  bool borrowsFacetTags_ = false;
  std::function<void(TSysVertex*)> handler_;
  std::list<TClearMarksOnExit<TSysVertexList>> vertexMarks_;
  std::list<TClearMarksOnExit<TSysFacetList>> facetMarks_;
  std::optional<TRestoreOnExit<TSysVertexEvent>> removing_;
};
