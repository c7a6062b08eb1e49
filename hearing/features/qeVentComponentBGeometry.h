#pragma once
// Small vector and section helpers shared by the vent component's units.

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/qeSplineModelUnit.h"

namespace ventgeom {

inline TVector3f Add(const TVector3f& a, const TVector3f& b) { return VectorAdd3f(a, b); }
inline TVector3f Sub(const TVector3f& a, const TVector3f& b) { return VectorSub3f(a, b); }
inline TVector3f Scale(const TVector3f& a, float s) { return VectorScale3f(a, s); }
inline float Dot(const TVector3f& a, const TVector3f& b) { return VectorDot3f(a, b); }
inline TVector3f Cross(const TVector3f& a, const TVector3f& b) { return VectorCross3f(a, b); }
inline float Len(const TVector3f& a) { return VectorLength3f(a); }
// The zero vector stays zero.
inline TVector3f Unit(const TVector3f& a) {
  const float l = Len(a);
  return l > 0 ? Scale(a, 1.0f / l) : TVector3f{0, 0, 0};
}

// A point in a section's own coordinates (its placement is rigid).
inline TVector3f ToLocal(const TqeSplineModelItem& Item, const TVector3f& P) {
  const TVector3f d = Sub(P, Item.GetPosition());
  return {Dot(d, Item.GetXAxis()), Dot(d, Item.GetYAxis()), Dot(d, Item.GetZAxis())};
}

// The section moved to P with its axes kept.
inline void PlaceAt(TqeSplineModelItem& Item, const TVector3f& P) {
  Item.SetFromAxes(Item.GetXAxis(), Item.GetYAxis(), Item.GetZAxis(), P);
}

// The diameter of the kinds that have one; 0 for the others.
inline float DiameterOf(const TVentItem& Vent) {
  const TVentData* d = Vent.VentData.get();
  if (auto* s = dynamic_cast<const TStandardVentData*>(d)) return s->Diameter;
  if (auto* t = dynamic_cast<const TTrenchVentData*>(d)) return t->Diameter;
  if (auto* h = dynamic_cast<const THalfVentData*>(d)) return h->Diameter;
  if (auto* u = dynamic_cast<const TTubeVentData*>(d)) return u->Diameter;
  return 0;
}

}  // namespace ventgeom
