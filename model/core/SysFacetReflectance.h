#pragma once
// A model's reflectance data: the materials of the facets that carry one,
// kept beside the facets so that the facet records stay small (few models
// carry reflectance), and the model's reflectance definitions.

#include <memory>
#include <unordered_map>
#include <vector>

class TSysFacet;
class TSysBRDF;
class TBRDFDefinition;

class TSysReflectanceData {
 public:
  TSysReflectanceData();
  ~TSysReflectanceData();
  TSysReflectanceData(const TSysReflectanceData&) = delete;
  TSysReflectanceData& operator=(const TSysReflectanceData&) = delete;

  // Null when the facet carries none.
  TSysBRDF* Get(const TSysFacet* Facet) const;
  // Replaces (or with null removes) the facet's material.
  void Set(const TSysFacet* Facet, std::unique_ptr<TSysBRDF> BRDF);
  void Remove(const TSysFacet* Facet);
  void ClearFacets();
  bool HasFacets() const { return !FFacets.empty(); }

  std::vector<std::unique_ptr<TBRDFDefinition>> Definitions;

 private:
  std::unordered_map<const TSysFacet*, std::unique_ptr<TSysBRDF>> FFacets;
};
