#pragma once
// The reflectance measurement of a model from camera pictures taken under
// three calibrated lights. Every vertex that faces a camera gathers one
// observation per picture: the colour seen, the view direction mirrored about
// its normal and the two light-map colours in that direction (each light is a
// diffuse and a specular angular map, columns over theta 0..pi, rows over phi
// 0..2 pi). Per colour channel an observation is modelled as
//   colour = Kd Ld + Ks F(angle, n) Ls,   clamped to [0, 1],
// with F the Fresnel ratio. A downhill simplex fits n and a scalar Ks for the
// whole model (each vertex's Kd in closed form inside every evaluation), then
// a few alternating rounds per vertex fit a specular and a diffuse colour.
// The results become facet materials and vertex colours.
//
// Colour triples are kept blue, green, red, as the bitmaps hold them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Picture.h"

class IScannerCalibration;
class TSysModel;
class TSysVertex;
class TvoRegistratedTextureImage;
class TvoRegistratedTextureList;

// One observation of a vertex.
struct TCalculateBRDFInfoItem {
  // The picture's colour at the vertex, in [0, 1].
  TVector3f Color{};
  // The view direction mirrored about the vertex normal.
  TVector3f Reflected{};
  int32_t Light = 0;
  // Between the vertex normal and the view direction, radians.
  float Angle = 0;
  // The light maps' colours in the mirrored direction, rounded to bytes, in
  // [0, 1].
  TVector3f DiffuseLight{};
  TVector3f SpecularLight{};
};

// What a vertex carries during one calculation (its scratch word points here).
struct TCalcualteBRDFInfo {
  std::vector<TCalculateBRDFInfoItem> Observations;
  TVector3f Diffuse{};
  TVector3f Specular{};
};

// The most camera slots a calibration is asked about.
constexpr int32_t kCalculateBRDFMaxCameras = 33;
// Below this the simplex, and the rounds, count a weight or light as none.
constexpr float kCalculateBRDFTiny = 1e-4f;

class TBRDFCalculation {
 public:
  TBRDFCalculation();
  // Frees the records and clears the vertices' scratch words.
  ~TBRDFCalculation();
  TBRDFCalculation(const TBRDFCalculation&) = delete;
  TBRDFCalculation& operator=(const TBRDFCalculation&) = delete;

  double FRefractiveIndex = 1.5;
  double FKs = 0.4;
  // Light l's maps. Must be 24-bit pictures (CheckLightMaps).
  std::array<TPicture, 3> FDiffuseLightMaps;
  std::array<TPicture, 3> FSpecularLightMaps;
  // Not owned; only for Gather.
  IScannerCalibration* FCalibration = nullptr;
  // After each list line of Gather.
  std::function<void()> OnPictureDone;
  // Iterations of the last simplex run.
  int32_t SimplexIterations = 0;

  // Raises "Bitmap not 24 bit" for a map of another bit count, and for an
  // empty map.
  void CheckLightMaps() const;

  // Gives every vertex of Model a record with Diffuse = 1 - FKs (earlier
  // records are freed first). The records go with Release or the
  // destructor, whichever comes first.
  void AttachRecords(TSysModel& Model);
  // The record of V; nil when it has none.
  static TCalcualteBRDFInfo* RecordOf(const TSysVertex* V);
  // Frees the records and clears the scratch words.
  void Release();
  // The records in vertex-list order.
  const std::vector<std::unique_ptr<TCalcualteBRDFInfo>>& Records() const { return records_; }
  std::vector<std::unique_ptr<TCalcualteBRDFInfo>>& Records() { return records_; }

  // Every valid camera of FCalibration, every light 0..2, every picture of
  // List with that camera and light, in list order: the picture loaded and
  // passed to GatherPicture. Needs vertex-facet links and the records.
  void Gather(TSysModel& Model, const TvoRegistratedTextureList& List);
  // The observations of one picture (24-bit, taken by camera Camera with view
  // direction D from position E): every vertex whose first facet's corner
  // normal, turned by the picture's rotation, faces the camera (N . D < -0.1)
  // and whose placed position projects inside the picture. A vertex that
  // belongs to no facet has no normal and is passed over.
  void GatherPicture(TSysModel& Model, const TvoRegistratedTextureImage& Image, const TPicture& Picture, int32_t Camera,
                     const TVector3f& D, const TVector3f& E);

  // The simplex over (n, Ks), then the refinement.
  void Fit();
  // The simplex evaluation at (n, Ks): sets FRefractiveIndex, FKs and every
  // record's Diffuse; 100 outside n in [1, 2], Ks in [0, 1] or without weight.
  double Evaluate(double N, double Ks);
  // At most 10 rounds for one record; answers the rounds run.
  int32_t RefineVertex(TCalcualteBRDFInfo& Info);
  // The per-channel energy limit of a round.
  static void EnergyLimit(TVector3f& Diffuse, TVector3f& Specular);

  // Every facet a new material (exponent 20, constant 1, mu = n) with its
  // corners' colours from their vertices' records, and every vertex its
  // diffuse colour (red in the low byte, the fourth byte kept).
  void Apply(TSysModel& Model) const;

 private:
  struct TLightSample {
    TVector3f Ld{};
    TVector3f Ls{};
  };
  void PrepareSamples();
  TLightSample Sample(const TCalculateBRDFInfoItem& Item) const;
  // The samples of record Index (read into Own when they are not at hand).
  const std::vector<TLightSample>& SamplesOf(size_t Index, const TCalcualteBRDFInfo& Info,
                                             std::vector<TLightSample>& Own) const;
  int32_t RefineRecord(TCalcualteBRDFInfo& Info, const std::vector<TLightSample>& Samples);

  std::vector<std::unique_ptr<TCalcualteBRDFInfo>> records_;
  std::vector<TSysVertex*> vertices_;
  // The unrounded light samples of every observation, record by record.
  std::vector<std::vector<TLightSample>> samples_;
};
