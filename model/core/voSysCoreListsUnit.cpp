#include "model/core/voSysCoreListsUnit.h"

void TSysVertexCoreList::SortByValue() {
  Sort([](TObject* a, TObject* b) { return static_cast<TSysVertex*>(a)->CompareValue(*static_cast<TSysVertex*>(b)); });
}

TSysVertex* TSysVertexCoreListOwner::AddNew() {
  auto* v = new TSysVertex();
  Add(v);
  return v;
}

TSysModel* TSysModelCoreList::AddNew() {
  auto* m = new TSysModel();
  Add(m);
  return m;
}

TSysModel* TSysModelCoreListOwner::AddNew() {
  auto* m = new TSysModel();
  Add(m);
  return m;
}

void TSysModelCoreListOwner::Delete(int32_t Index) {
  TSysModel* m = GetModel(Index);
  SetItem(Index, nullptr);
  delete m;
  TSysModelCoreListCustom::Delete(Index);
}

void TSysModelCoreListOwner::Clear() {
  for (int32_t i = 0; i < Count(); ++i) {
    TSysModel* m = GetModel(i);
    SetItem(i, nullptr);
    SysFreeAndNil(m);
  }
  TSysModelCoreListCustom::Clear();
}
