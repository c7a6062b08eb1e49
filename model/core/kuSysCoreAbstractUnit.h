#pragma once
// Abstract bases of the mesh model and its element lists. Code that only
// stores or hands on a model can depend on these without the full model.

#include "platform/ClassIdentity.h"
#include "platform/ObjectRoot.h"

class TSysModelAbstract : public TObject {
 public:
  // Empties the model (attributes, transform and events stay).
  virtual void Clear() = 0;
  // Reserved is not read; callers pass nil.
  virtual void RecalcNormals(void* Reserved, bool FacetNormals, bool VertexNormals) = 0;
};

// The position of a mesh vertex, also the base of the scan-data point records.
class TSysVertexAbstract : public TPersistent {
  WB_CLASS(TSysVertexAbstract, TPersistent)
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
};

class TSysFacetAbstract : public TObject {};

class TSysVertexListAbstract : public TObject {
 public:
  virtual TSysVertexAbstract* GetFirst() const = 0;
  virtual TSysVertexAbstract* GetLast() const = 0;
  virtual void Clear() = 0;
  virtual void Assign(const TSysVertexListAbstract& Source) = 0;
};

class TSysFacetListAbstract : public TObject {
 public:
  virtual TSysFacetAbstract* GetFirst() const = 0;
  virtual TSysFacetAbstract* GetLast() const = 0;
  virtual void Clear() = 0;
};
