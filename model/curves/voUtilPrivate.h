#pragma once
// Single values boxed in objects, so that numbers, vectors and texts can be
// kept in object lists; two of them persist with a published Value. Beside
// them the low-order spherical harmonics of the texture and reflectance
// operations.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"

class TvoSingleClass : public TObject {
 public:
  explicit TvoSingleClass(float value) : Value(value) {}
  float Value;
};

class TvoIntegerClass : public TPersistent {
  WB_CLASS(TvoIntegerClass, TPersistent)
  int32_t Value = 0;
  static void DeclareProperties(TPropertyTable<TvoIntegerClass>& p) { WB_FIELD(Value); }
};

class TvoWideStringClass : public TVirtualPersistent {
  WB_CLASS(TvoWideStringClass, TVirtualPersistent)
  TvoWideStringClass() = default;
  explicit TvoWideStringClass(std::string value) : Value(std::move(value)) {}
  std::string Value;
  static void DeclareProperties(TPropertyTable<TvoWideStringClass>& p) { WB_FIELD(Value); }
};

class TvoTVector3fClass : public TObject {
 public:
  explicit TvoTVector3fClass(const TVector3f& value) : Value(value) {}
  TVector3f Value;
};

class TvoTVector2fClass : public TObject {
 public:
  explicit TvoTVector2fClass(const TVector2f& value) : Value(value) {}
  TVector2f Value;
};

// The weight of band L: pi, 2 pi / 3, pi / 4 for L = 0, 1, 2; 0 otherwise.
float SHBandWeight(int32_t l);
// The real spherical harmonic of band L (0 to 2) and order M at polar angle
// Theta and azimuth Phi (radians), with the azimuth term in cos or sin; 0 for
// bands and orders outside the table.
float SphericalHarmonicCos(int32_t l, int32_t m, float theta, float phi);
float SphericalHarmonicSin(int32_t l, int32_t m, float theta, float phi);
