/*
 * Maps facet addresses to materials the map owns. A facet's entry must go before the facet is
 * freed, or a new facet at that address would inherit the material.
 */
#include "model/core/SysFacetReflectance.h"

#include "model/core/voBRDFUtilUnit.h"

TSysReflectanceData::TSysReflectanceData() = default;
TSysReflectanceData::~TSysReflectanceData() = default;

// The pointer stays owned by the map and is valid until the entry is replaced or removed.
TSysBRDF* TSysReflectanceData::Get(const TSysFacet* Facet) const {
  auto it = FFacets.find(Facet);
  return it != FFacets.end() ? it->second.get() : nullptr;
}

void TSysReflectanceData::Set(const TSysFacet* Facet, std::unique_ptr<TSysBRDF> BRDF) {
  if (BRDF)
    FFacets[Facet] = std::move(BRDF);
  else
    FFacets.erase(Facet);
}

void TSysReflectanceData::Remove(const TSysFacet* Facet) { FFacets.erase(Facet); }

void TSysReflectanceData::ClearFacets() { FFacets.clear(); }
