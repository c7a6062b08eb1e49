#pragma once
// Array lists of facets, vertices and models. No range checks: indices are
// 0-based and the caller keeps them valid.

#include "foundation/containers/CustomObjectList.h"
#include "model/core/kuSysCoreUnit.h"

class TSysFacetCoreListCustom : public TCustomObjectList {
 public:
  using TCustomObjectList::TCustomObjectList;
  TSysFacet* GetFacet(int32_t Index) const { return static_cast<TSysFacet*>(GetItem(Index)); }
};

// Filled by search-cube queries; owns nothing.
class TSysFacetCoreList : public TSysFacetCoreListCustom {
 public:
  TSysFacetCoreList() : TSysFacetCoreListCustom(false) {}
};

class TSysVertexCoreListCustom : public TCustomObjectList {
 public:
  using TCustomObjectList::TCustomObjectList;
  TSysVertex* GetVertex(int32_t Index) const { return static_cast<TSysVertex*>(GetItem(Index)); }
  void SetVertex(int32_t Index, TSysVertex* Vertex) { SetItem(Index, Vertex); }
  TSysVertex* First() const { return GetVertex(0); }
  TSysVertex* Last() const { return GetVertex(Count() - 1); }
};

class TSysVertexCoreList : public TSysVertexCoreListCustom {
 public:
  TSysVertexCoreList() : TSysVertexCoreListCustom(false) {}
  // Ascending Value.
  void SortByValue();
};

class TSysVertexCoreListOwner : public TSysVertexCoreListCustom {
 public:
  TSysVertexCoreListOwner() : TSysVertexCoreListCustom(true) {}
  // A new vertex at the origin, appended.
  TSysVertex* AddNew();
};

class TSysModelCoreListCustom : public TCustomObjectList {
 public:
  using TCustomObjectList::TCustomObjectList;
  TSysModel* GetModel(int32_t Index) const { return static_cast<TSysModel*>(GetItem(Index)); }
  TSysModel* Last() const { return GetModel(Count() - 1); }
};

// Never frees its models; the caller owns what AddNew makes.
class TSysModelCoreList : public TSysModelCoreListCustom {
 public:
  TSysModelCoreList() : TSysModelCoreListCustom(false) {}
  TSysModel* AddNew();
};

class TSysModelCoreListOwner : public TSysModelCoreListCustom {
 public:
  TSysModelCoreListOwner() : TSysModelCoreListCustom(false) {}
  ~TSysModelCoreListOwner() override { Clear(); }
  TSysModel* AddNew();
  // Frees the model, then removes its entry.
  void Delete(int32_t Index);
  // Frees every model and empties the list.
  void Clear();
};
