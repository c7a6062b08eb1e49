/*
 * Estimates diffuse and specular colours per vertex from pictures taken under known lights. The
 * light maps must be set first; then AttachRecords gives each vertex a record, Gather fills the
 * records with observations, Fit solves for the model-wide index and the colours, and Apply writes
 * them to the model. The records are owned here and reached from a vertex through its LinkTarget,
 * so nothing else may use that word in the meantime. The light samples lie parallel to the records
 * and serve as weights in both stages of the fit.
 */
#include "production/CalculateBRDFUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/voDownhillSimplexUnit.h"
#include "foundation/math/wyAngleUnit.h"
#include "geometry/ImageHelpersUnit.h"
#include "meshops/ScannerCalibrationService.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/voBRDFUtilUnit.h"
#include "platform/Exceptions.h"

namespace {

// The simplex's view of the calculation: its only field.
class TBRDFSimplexEvalClass : public TSimplexEvaluationClass {
 public:
  explicit TBRDFSimplexEvalClass(TBRDFCalculation& form) : Form(form) {}
  // Parameter 0 is the refractive index and parameter 1 the specular share; each probe inside the
  // range overwrites the calculation's state.
  double Evaluate(const TParameterVector& params) override { return Form.Evaluate(params[0], params[1]); }
  TBRDFCalculation& Form;
};

float BRDFChannel(const TVector3f& v, int c) { return c == 0 ? v.X : c == 1 ? v.Y : v.Z; }
float& BRDFChannel(TVector3f& v, int c) { return c == 0 ? v.X : c == 1 ? v.Y : v.Z; }

TVector3f BRDFBytesColour(const std::array<uint8_t, 3>& b) {
  return {static_cast<float>(b[0]) / 255.0f, static_cast<float>(b[1]) / 255.0f, static_cast<float>(b[2]) / 255.0f};
}

float BRDFClamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// Sum / Weights channel by channel; Fallback when a channel has no weight.
TVector3f BRDFWeightedMean(const double (&sum)[3], const double (&weights)[3], const TVector3f& fallback) {
  // One channel without weight sends the whole triple to the fallback: weights of 2, 2 and 0
  // discard the two good means as well.
  if (weights[0] <= kCalculateBRDFTiny || weights[1] <= kCalculateBRDFTiny || weights[2] <= kCalculateBRDFTiny)
    return fallback;
  return {static_cast<float>(sum[0] / weights[0]), static_cast<float>(sum[1] / weights[1]),
          static_cast<float>(sum[2] / weights[2])};
}

// Where the light maps hold direction R: column W theta / pi, row
// H phi / (2 pi) of the diffuse map of size W x H.
void BRDFMapPlace(const TPicture& diffuseMap, const TVector3f& r, float& column, float& row) {
  // A direction with theta pi / 2 and phi pi falls on the middle of the map, column W / 2 and row
  // H / 2.
  float theta = 0, phi = 0;
  VectorToSpherical3f(r, theta, phi);
  column = static_cast<float>(diffuseMap.Width() * double(theta) / std::numbers::pi);
  row = static_cast<float>(diffuseMap.Height() * double(phi) / (2 * std::numbers::pi));
}

}  // namespace

TBRDFCalculation::TBRDFCalculation() = default;

TBRDFCalculation::~TBRDFCalculation() { Release(); }

void TBRDFCalculation::CheckLightMaps() const {
  for (int l = 0; l < 3; ++l)
    for (const TPicture* map :
         {&FDiffuseLightMaps[static_cast<size_t>(l)], &FSpecularLightMaps[static_cast<size_t>(l)]})
      if (map->Empty() || map->BitCount() != 24) throw Exception("Bitmap not 24 bit");
}

void TBRDFCalculation::AttachRecords(TSysModel& Model) {
  Release();
  const float start = static_cast<float>(1.0 - FKs);
  for (TSysVertex* v : Model.Vertices) {
    auto info = std::make_unique<TCalcualteBRDFInfo>();
    info->Diffuse = {start, start, start};
    // Recorded before the scratch word is set, so that Release clears
    // every word it set.
    vertices_.push_back(v);
    records_.push_back(std::move(info));
    // The record is held by pointer, so its address stays good while records_ grows.
    v->LinkTarget = records_.back().get();
  }
}

TCalcualteBRDFInfo* TBRDFCalculation::RecordOf(const TSysVertex* V) {
  return static_cast<TCalcualteBRDFInfo*>(V->LinkTarget);
}

void TBRDFCalculation::Release() {
  // This writes into the vertices, so the model must still exist when Release or the destructor
  // runs.
  for (TSysVertex* v : vertices_) v->LinkTarget = nullptr;
  vertices_.clear();
  records_.clear();
  samples_.clear();
}

void TBRDFCalculation::Gather(TSysModel& Model, const TvoRegistratedTextureList& List) {
  if (!FCalibration) return;
  for (int32_t c = 0; c < kCalculateBRDFMaxCameras; ++c) {
    if (!FCalibration->CameraIsValid(c)) continue;
    TVector3f d{};
    FCalibration->GetCameraViewDirection(c, d);
    TVector3d e{};
    FCalibration->GetCameraPosition(c, e);
    const TVector3f eye{static_cast<float>(e.X), static_cast<float>(e.Y), static_cast<float>(e.Z)};
    for (int32_t l = 0; l < 3; ++l) {
      // The list is walked anew for each camera and light, so a vertex's observations are ordered
      // by camera, then light, then list position.
      for (TvoRegistratedTextureImage* image = List.GetFirst(); image; image = image->GetNext()) {
        if (image->Camera != c || image->Light != l) continue;
        const TPicture loaded = TPicture::LoadFromFile(image->FileName);
        TPicture work;
        CopyGraphicToBitmap24(work, loaded);
        GatherPicture(Model, *image, work, c, d, eye);
        // Reached only for pictures that were loaded; an entry whose camera is not valid or whose
        // light is outside 0..2 is never reported.
        if (OnPictureDone) OnPictureDone();
      }
    }
  }
}

void TBRDFCalculation::GatherPicture(TSysModel& Model, const TvoRegistratedTextureImage& Image, const TPicture& Picture,
                                     int32_t Camera, const TVector3f& D, const TVector3f& E) {
  if (!FCalibration || Image.Light < 0 || Image.Light > 2 || Picture.Empty()) return;
  const size_t l = static_cast<size_t>(Image.Light);
  const TPicture& diffuseMap = FDiffuseLightMaps[l];
  const TPicture& specularMap = FSpecularLightMaps[l];
  // Where the linear axis moved the object for this picture (as the texture
  // projection places it).
  TVector3f shift{Image.Position, 0, 0};
  TVector3d o{};
  // The axis is brought to unit length, so Position is a distance along it: axis (0, 0, 2) with
  // Position 5 shifts by (0, 0, 5). Without an axis, or with one of zero length, the shift stays
  // along X.
  if (FCalibration->GetLinearAxisOrientation(o)) {
    const double length = std::sqrt(o.X * o.X + o.Y * o.Y + o.Z * o.Z);
    if (length > 0)
      shift = {static_cast<float>(o.X / length * Image.Position), static_cast<float>(o.Y / length * Image.Position),
               static_cast<float>(o.Z / length * Image.Position)};
  }
  const float maxX = static_cast<float>(Picture.Width() - 1);
  const float maxY = static_cast<float>(Picture.Height() - 1);
  for (TSysVertex* v : Model.Vertices) {
    TCalcualteBRDFInfo* info = RecordOf(v);
    const TSysFacet* f = FirstFacetOf(v);
    if (!info || !f) continue;
    const int32_t k = f->IndexOfVertex(v);
    if (k > 2) continue;
    const TVector3f n = VectorRotateY3f(f->CornerNormals[k], Image.Rotation);
    // D points away from the camera, so a facing normal gives a negative product. With unit
    // vectors, -0.1 drops surfaces tilted more than about 84 degrees from the camera. The negated
    // test also drops a product that is not a number.
    if (!(VectorDot3f(n, D) < -0.1f)) continue;
    const TVector3f p = VectorAdd3f(VectorRotateY3f(v->Position(), Image.Rotation), shift);
    TVector2f q{};
    FCalibration->ScannerPointToImage(p, Camera, q);
    if (!(q.X >= 0 && q.X <= maxX && q.Y >= 0 && q.Y <= maxY)) continue;
    TCalculateBRDFInfoItem item;
    std::array<uint8_t, 3> bytes{};
    SampleBitmapBilinearBytes(Picture, bytes, q.X, q.Y);
    item.Color = BRDFBytesColour(bytes);
    const TVector3f view = VectorNormalize3f(VectorSub3f(E, p));
    const float vn = VectorDot3f(view, n);
    // Mirrors the view direction about the normal as 2 (v . n) n - v: normal (0, 0, 1) and view
    // (0.6, 0, 0.8) give (-0.6, 0, 0.8).
    item.Reflected = VectorSub3f(VectorScale3f(n, 2 * vn), view);
    item.Light = Image.Light;
    // Rounding can push the product slightly past 1, where acos would give no number; hence the
    // clamp.
    item.Angle = static_cast<float>(std::acos(std::clamp(double(vn), -1.0, 1.0)));
    float column = 0, row = 0;
    // The place is scaled to the diffuse map and used for the specular map too, so both maps of a
    // light need the same size.
    BRDFMapPlace(diffuseMap, item.Reflected, column, row);
    SampleBitmapBilinearBytes(diffuseMap, bytes, column, row);
    item.DiffuseLight = BRDFBytesColour(bytes);
    SampleBitmapBilinearBytes(specularMap, bytes, column, row);
    item.SpecularLight = BRDFBytesColour(bytes);
    info->Observations.push_back(item);
  }
}

TBRDFCalculation::TLightSample TBRDFCalculation::Sample(const TCalculateBRDFInfoItem& Item) const {
  TLightSample s;
  if (Item.Light < 0 || Item.Light > 2) return s;
  const size_t l = static_cast<size_t>(Item.Light);
  float column = 0, row = 0;
  BRDFMapPlace(FDiffuseLightMaps[l], Item.Reflected, column, row);
  std::array<float, 3> c{};
  SampleBitmapBilinear(FDiffuseLightMaps[l], c, column, row);
  s.Ld = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
  SampleBitmapBilinear(FSpecularLightMaps[l], c, column, row);
  s.Ls = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
  return s;
}

void TBRDFCalculation::PrepareSamples() {
  // The samples depend on the direction and the light alone, which the fit
  // never changes: read once, not in every evaluation.
  samples_.assign(records_.size(), {});
  for (size_t i = 0; i < records_.size(); ++i) {
    samples_[i].reserve(records_[i]->Observations.size());
    for (const TCalculateBRDFInfoItem& item : records_[i]->Observations) samples_[i].push_back(Sample(item));
  }
}

double TBRDFCalculation::Evaluate(double N, double Ks) {
  // The penalty of 100 drives the simplex back into the range, since weighted errors of values in
  // [0, 1] stay far below it. It is answered before any state changes.
  if (N < 1 || N > 2 || Ks < 0 || Ks > 1) return 100;
  // Lets Evaluate run without Fit. AttachRecords empties the samples through Release, so new
  // records are sampled afresh.
  if (samples_.size() != records_.size()) PrepareSamples();
  std::vector<TLightSample> own;
  FRefractiveIndex = N;
  FKs = Ks;
  const float rest = static_cast<float>(1 - Ks);
  double error = 0, weightTotal = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    TCalcualteBRDFInfo& info = *records_[i];
    const std::vector<TLightSample>& samples = SamplesOf(i, info, own);
    std::vector<float> fresnel(info.Observations.size());
    double sum[3] = {0, 0, 0}, weights[3] = {0, 0, 0};
    for (size_t j = 0; j < info.Observations.size(); ++j) {
      const TCalculateBRDFInfoItem& o = info.Observations[j];
      const float f = FresnelRatio(static_cast<float>(N), o.Angle);
      fresnel[j] = f;
      const double cosAngle = std::cos(double(o.Angle));
      for (int c = 0; c < 3; ++c) {
        // Solves the light model for the diffuse factor of one observation. Colour 0.5, specular
        // light 0.4, Fresnel ratio 0.1, Ks 0.5 and diffuse light 0.8 give (0.5 - 0.02) / 0.8 =
        // 0.6. With almost no diffuse light the division would be meaningless, so 1 stands in.
        const double dl = BRDFChannel(o.DiffuseLight, c);
        const double q =
            dl <= kCalculateBRDFTiny
                ? 1.0
                : std::clamp((BRDFChannel(o.Color, c) - BRDFChannel(o.SpecularLight, c) * f * Ks) / dl, 0.0, 1.0);
        // Observations seen head-on, with much diffuse and little reflected light, count most; the
        // 0.001 keeps the divisor above zero where no specular light falls.
        const double wd = cosAngle * BRDFChannel(samples[j].Ld, c) / (f * BRDFChannel(samples[j].Ls, c) + 0.001);
        sum[c] += wd * q;
        weights[c] += wd;
      }
    }
    info.Diffuse = BRDFWeightedMean(sum, weights, {rest, rest, rest});
    // Keeps the hue but sets the brightest channel to 1 - Ks, so that diffuse and specular share
    // the light. With Ks 0.4, (0.2, 0.4, 0.8) is scaled by 0.75 to (0.15, 0.3, 0.6). An almost
    // black colour has no usable hue and becomes grey.
    const float m = std::max({info.Diffuse.X, info.Diffuse.Y, info.Diffuse.Z});
    if (m <= 1e-5f)
      info.Diffuse = {rest, rest, rest};
    else
      info.Diffuse = VectorScale3f(info.Diffuse, rest / m);
    // A second pass is needed because the prediction uses the final, rescaled diffuse colour.
    for (size_t j = 0; j < info.Observations.size(); ++j) {
      const TCalculateBRDFInfoItem& o = info.Observations[j];
      const double cosAngle = std::cos(double(o.Angle));
      for (int c = 0; c < 3; ++c) {
        const double predicted = BRDFClamp01(double(BRDFChannel(info.Diffuse, c)) * BRDFChannel(o.DiffuseLight, c) +
                                             double(BRDFChannel(o.SpecularLight, c)) * fresnel[j] * Ks);
        const double wd =
            cosAngle * BRDFChannel(samples[j].Ld, c) / (fresnel[j] * BRDFChannel(samples[j].Ls, c) + 0.001);
        const double diff = BRDFChannel(o.Color, c) - predicted;
        error += wd * diff * diff;
        weightTotal += wd;
      }
    }
  }
  // A weighted root mean square over all vertices and channels together, so vertices with many
  // observations pull harder on the index.
  return weightTotal > kCalculateBRDFTiny ? std::sqrt(error / weightTotal) : 100.0;
}

void TBRDFCalculation::EnergyLimit(TVector3f& Diffuse, TVector3f& Specular) {
  for (int c = 0; c < 3; ++c) {
    float& d = BRDFChannel(Diffuse, c);
    float& s = BRDFChannel(Specular, c);
    // The larger share gives way: diffuse 0.5 with specular 0.8 becomes 0.5 and 0.5, and 0.9 with
    // 0.3 becomes 0.7 and 0.3. On a tie the diffuse one is cut.
    if (!(d + s > 1)) continue;
    if (s > d)
      s = 1 - d;
    else
      d = 1 - s;
  }
}

// The result refers either to samples_ or to Own, so the caller must keep Own alive and unchanged
// while using it.
const std::vector<TBRDFCalculation::TLightSample>& TBRDFCalculation::SamplesOf(size_t Index,
                                                                               const TCalcualteBRDFInfo& Info,
                                                                               std::vector<TLightSample>& Own) const {
  if (Index < samples_.size() && samples_[Index].size() == Info.Observations.size()) return samples_[Index];
  // Observations added after the samples were read.
  Own.clear();
  for (const TCalculateBRDFInfoItem& item : Info.Observations) Own.push_back(Sample(item));
  return Own;
}

int32_t TBRDFCalculation::RefineVertex(TCalcualteBRDFInfo& Info) {
  // A record that is not in the list gets an index past the end, for which SamplesOf reads the
  // samples directly.
  const size_t index = static_cast<size_t>(
      std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r.get() == &Info; }) -
      records_.begin());
  std::vector<TLightSample> own;
  return RefineRecord(Info, SamplesOf(index, Info, own));
}

int32_t TBRDFCalculation::RefineRecord(TCalcualteBRDFInfo& Info, const std::vector<TLightSample>& samples) {
  const size_t count = Info.Observations.size();
  std::vector<float> fresnel(count);
  std::vector<double> cosAngle(count);
  for (size_t j = 0; j < count; ++j) {
    // The index no longer changes during refinement, so the ratios and cosines are computed once
    // for all rounds.
    fresnel[j] = FresnelRatio(static_cast<float>(FRefractiveIndex), Info.Observations[j].Angle);
    cosAngle[j] = std::cos(double(Info.Observations[j].Angle));
  }
  const auto wdOf = [&](size_t j, int c) {
    return cosAngle[j] * BRDFChannel(samples[j].Ld, c) / (fresnel[j] * BRDFChannel(samples[j].Ls, c) + 0.001);
  };
  int32_t rounds = 0;
  while (rounds < 10) {
    ++rounds;
    // Specular estimate.
    double sum[3] = {0, 0, 0}, weights[3] = {0, 0, 0};
    for (size_t j = 0; j < count; ++j) {
      const TCalculateBRDFInfoItem& o = Info.Observations[j];
      for (int c = 0; c < 3; ++c) {
        // The light model solved for specular this time, channel by channel, with the record's
        // present diffuse colour held fixed. The first round therefore depends on the Diffuse left
        // by Evaluate or AttachRecords.
        const double fl = fresnel[j] * double(BRDFChannel(o.SpecularLight, c));
        const double q = fl <= kCalculateBRDFTiny
                             ? 1.0
                             : std::clamp((BRDFChannel(o.Color, c) -
                                           double(BRDFChannel(Info.Diffuse, c)) * BRDFChannel(o.DiffuseLight, c)) /
                                              fl,
                                          0.0, 1.0);
        // The reverse preference of the diffuse weight: strong reflection counts most here.
        const double ws = cosAngle[j] * fresnel[j] * BRDFChannel(samples[j].Ls, c);
        sum[c] += ws * q;
        weights[c] += ws;
      }
    }
    Info.Specular = BRDFWeightedMean(sum, weights, {1 - Info.Diffuse.X, 1 - Info.Diffuse.Y, 1 - Info.Diffuse.Z});
    // Diffuse estimate.
    for (int c = 0; c < 3; ++c) sum[c] = weights[c] = 0;
    // Uses the specular colour found just above, so the two estimates must keep this order.
    for (size_t j = 0; j < count; ++j) {
      const TCalculateBRDFInfoItem& o = Info.Observations[j];
      for (int c = 0; c < 3; ++c) {
        const double dl = BRDFChannel(o.DiffuseLight, c);
        const double q =
            dl <= kCalculateBRDFTiny
                ? 1.0
                : std::clamp((BRDFChannel(o.Color, c) -
                              fresnel[j] * double(BRDFChannel(Info.Specular, c)) * BRDFChannel(o.SpecularLight, c)) /
                                 dl,
                             0.0, 1.0);
        const double wd = wdOf(j, c);
        sum[c] += wd * q;
        weights[c] += wd;
      }
    }
    Info.Diffuse = BRDFWeightedMean(sum, weights, {1 - Info.Specular.X, 1 - Info.Specular.Y, 1 - Info.Specular.Z});
    // Limiting before the error is measured makes the error describe the colours that are kept.
    EnergyLimit(Info.Diffuse, Info.Specular);
    // The round's error.
    double error = 0, weightSum = 0;
    for (size_t j = 0; j < count; ++j) {
      const TCalculateBRDFInfoItem& o = Info.Observations[j];
      for (int c = 0; c < 3; ++c) {
        const double predicted =
            BRDFClamp01(double(BRDFChannel(Info.Diffuse, c)) * BRDFChannel(o.DiffuseLight, c) +
                        fresnel[j] * double(BRDFChannel(Info.Specular, c)) * BRDFChannel(o.SpecularLight, c));
        const double wd = wdOf(j, c);
        const double diff = BRDFChannel(o.Color, c) - predicted;
        error += wd * diff * diff;
        weightSum += wd;
      }
    }
    // A record without observations gets 100 and runs all ten rounds, its diffuse colour staying
    // as it was and its specular colour becoming the rest to 1.
    const double roundError = weightSum <= kCalculateBRDFTiny ? 100.0 : std::sqrt(error / weightSum);
    // An error of 0.01 is about 2.5 steps of a byte channel.
    if (roundError < 0.01) break;
  }
  return rounds;
}

void TBRDFCalculation::Fit() {
  // Read afresh even if samples exist, because observations may have been added since.
  PrepareSamples();
  TBRDFSimplexEvalClass evaluator(*this);
  // The three starting corners, each an (n, Ks) pair, all lie inside the range Evaluate accepts
  // and span most of it.
  TvoDownhillSimplex simplex(&evaluator, {{1.5, 0.4}, {1.99, 0.01}, {1.01, 0.99}});
  simplex.MaxIterations = 50;
  simplex.Tolerance = 1e-4;
  simplex.Minimize();
  SimplexIterations = simplex.Iterations;
  std::vector<TLightSample> own;
  for (size_t i = 0; i < records_.size(); ++i) RefineRecord(*records_[i], SamplesOf(i, *records_[i], own));
}

void TBRDFCalculation::Apply(TSysModel& Model) const {
  for (TSysFacet* f : Model.Facets) {
    auto brdf = std::make_unique<TSysBRDF>();
    for (int k = 0; k < 3; ++k) {
      const TCalcualteBRDFInfo* info = RecordOf(f->Vertex[k]);
      // A corner without a record keeps the new material's own colours.
      if (!info) continue;
      brdf->CornerVectors2[k] = info->Specular;
      brdf->CornerVectors1[k] = info->Diffuse;
    }
    brdf->ParameterA = 20;
    brdf->ParameterB = 1;
    brdf->RefractiveIndex = static_cast<float>(FRefractiveIndex);
    Model.SetFacetBRDF(f, std::move(brdf));
  }
  // Diffuse (0.2, 0.4, 0.6) becomes the bytes 51, 102 and 153, stored as 0x336699 below the kept
  // top byte.
  for (TSysVertex* v : Model.Vertices) {
    const TCalcualteBRDFInfo* info = RecordOf(v);
    if (!info) continue;
    // A value that is not a number (a fit at the index 1 itself) gives 0
    // rather than an undefined conversion.
    const auto byte = [](float value) {
      const double v = std::isfinite(value) ? 255.0 * value : 0.0;
      return static_cast<uint32_t>(std::nearbyint(std::clamp(v, 0.0, 255.0)));
    };
    // Red in the low byte; the triple is blue, green, red.
    v->VertexColor = (v->VertexColor & 0xFF000000u) | byte(info->Diffuse.Z) | (byte(info->Diffuse.Y) << 8) |
                     (byte(info->Diffuse.X) << 16);
  }
}
