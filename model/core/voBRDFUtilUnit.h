#pragma once
// Reflectance materials: the parameters of one facet that the reflectance
// vertex program draws with, and a model's reflectance definition with the
// lookup data the reflectance features fill.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TSysBRDF : public TObject {
 public:
  // The defaults: exponent 50, constant 1, refractive index 2, diffuse
  // colour 0.8 and specular colour 0.1 on every channel.
  TSysBRDF() = default;
  // The defaults and Kind; for each corner with direction Vi a tangent
  // normalise((0, 1, 0) x Vi) and a bitangent normalise(Vi x tangent). The
  // directions themselves are not kept.
  TSysBRDF(int32_t AKind, const TVector3f& V1, const TVector3f& V2, const TVector3f& V3);

  // A copy with every field.
  std::unique_ptr<TSysBRDF> Clone() const { return std::make_unique<TSysBRDF>(*this); }

  // The vectors sent for corner J: the uniform vector when the facet uses
  // one, else the corner's.
  const TVector3f& Vector1(int32_t J) const { return UniformVector1Used ? UniformVector1 : CornerVectors1[J]; }
  const TVector3f& Vector2(int32_t J) const { return UniformVector2Used ? UniformVector2 : CornerVectors2[J]; }
  // ((n - 1) / (n + 1))^2 of the refractive index: the reflectance at
  // normal incidence.
  float FresnelAtNormal() const;

  // Per corner the diffuse colour (set 1) and the specular colour (set 2)
  // that the reflectance forms measure or read, blue, green, red.
  TVector3f CornerVectors1[3] = {};
  TVector3f CornerVectors2[3] = {};
  float ParameterA = 50.0f;
  float ParameterB = 1.0f;
  float RefractiveIndex = 2.0f;
  bool UniformVector1Used = false;
  bool UniformVector2Used = false;
  TVector3f UniformVector1{};
  TVector3f UniformVector2{};
  // The light's colour and the ambient colour the program draws with.
  TVector3f DiffuseColor{0.8f, 0.8f, 0.8f};
  TVector3f SpecularColor{0.1f, 0.1f, 0.1f};
  int32_t Kind = 0;
  TVector3f Bitangents[3] = {};
  TVector3f Tangents[3] = {};
  // Colours the reflectance forms keep for the corners' ones when their flag
  // is set (blue, green, red).
  bool FixedSpecular = false;
  bool FixedDiffuse = false;
  TVector3f FixedSpecularColor{};
  TVector3f FixedDiffuseColor{};
};

class TBRDFDefinition : public TObject {
 public:
  TBRDFDefinition() = default;
  ~TBRDFDefinition() override {
    if (OnDestroying) OnDestroying(this);
  }
  TBRDFDefinition(const TBRDFDefinition&) = delete;
  TBRDFDefinition& operator=(const TBRDFDefinition&) = delete;

  // Marks the definition as set up; the lookups are not uploaded, the
  // renderer then loads its vertex programs.
  void MarkSetUp() { SetUp = true; }

  bool SetUp = false;
  int32_t TextureNames[2] = {0, 0};
  // Two cube maps of six faces each, made and filled by the reflectance
  // features; freed with the definition.
  std::array<std::array<std::unique_ptr<TObject>, 6>, 2> Lookups;
  bool UseMipmaps = true;
  bool SecondFlag = false;
  // Which lookups the drawing code expects; 1 when new.
  uint8_t Kind = 1;
  // Told when the definition goes with its model (closed or cleared); the
  // renderer that changed the view's lighting for it gives the lighting
  // back.
  std::function<void(TBRDFDefinition*)> OnDestroying;
};
