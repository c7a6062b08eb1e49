/*
 * Shifts the vertices of the output mesh by pseudo-random normal offsets that depend only on the
 * stored seed, mean and deviation. A rebuild copies the input over the output, draws three numbers
 * for each vertex that qualifies, moves it and recomputes the normals. When an error interrupts
 * this, a separate input is copied again, so that no half-shifted mesh stays behind.
 */
#include "editing/ODebugFeatureUnit.h"

#include <cmath>
#include <numbers>
#include <random>

#include "features/AssyFormUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TODebugFeature);

namespace {

constexpr uint32_t kSelectedBit = 1;

// Normal draws by the Box-Muller transform on a Mersenne twister: both are
// defined exactly, so a seed gives the same draws with every compiler and
// library.
class TNormalDraws {
 public:
  TNormalDraws(uint32_t seed, long double mean, long double deviation)
      : rng_(seed), mean_(static_cast<double>(mean)), deviation_(static_cast<double>(deviation)) {}

  double Next() {
    // One round makes two draws: the cosine one is returned at once and the sine one waits here,
    // so the generator advances only on every second call.
    if (haveSpare_) {
      haveSpare_ = false;
      return mean_ + deviation_ * spare_;
    }
    // Both uniforms lie strictly inside (0, 1), so the logarithm is finite.
    const double u1 = (static_cast<double>(rng_()) + 0.5) / 4294967296.0;
    const double u2 = (static_cast<double>(rng_()) + 0.5) / 4294967296.0;
    // The smallest uniform, 0.5 / 2^32, gives r of about 6.76, so no draw lies further than that
    // many deviations from the mean.
    const double r = std::sqrt(-2.0 * std::log(u1)), a = 2.0 * std::numbers::pi * u2;
    spare_ = r * std::sin(a);
    haveSpare_ = true;
    return mean_ + deviation_ * r * std::cos(a);
  }

 private:
  std::mt19937 rng_;
  double mean_, deviation_;
  double spare_ = 0;
  bool haveSpare_ = false;
};

// Walks the vertex-facet links, which must have been built before the call.
bool HasSelectedFacet(const TSysVertex* v) {
  for (TSysFacet* f : FacetsOf(v))
    if (f->Flags & kSelectedBit) return true;
  return false;
}

}  // namespace

TODebugFeature::TODebugFeature(TAssemblyForm* document) : TOModelOperationFeature(document) {}

void TODebugFeature::AddGaussianNoise(TSysModel& model) const {
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  TNormalDraws draw(NoiseSeed, MeanGauss, StdGauss);
  for (TSysVertex* v : model.Vertices) {
    // A skipped vertex uses up no draws, so a changed selection also changes the noise of the
    // vertices after it.
    if (OnlySelected && !(v->Flags & kSelectedBit) && !HasSelectedFacet(v)) continue;
    const double gx = draw.Next(), gy = draw.Next(), gz = draw.Next();
    const TVector3f p = v->Position();
    model.MoveVertex(v, {static_cast<float>(p.X + gx), static_cast<float>(p.Y + gy), static_cast<float>(p.Z + gz)});
  }
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TODebugFeature::Rebuild() {
  TFeature::Rebuild();
  TSysModel* output = OutputMesh();
  try {
    if (!BeginRebuildSync(3)) return;
    if (output) {
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      AddGaussianNoise(*output);
      // The view caches the mesh it draws.
      output->RenderInvalid = 1;
      SetRebuildSucceeded(/*value=*/true);
    } else {
      SetRebuildSucceeded(/*value=*/false);
    }
    EndRebuildSync(3);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  } catch (const EAbort&) {
    // An abort passes on unchanged, without the restoring copy and the message below.
    throw;
  } catch (const std::exception& e) {
    SetRebuildSucceeded(/*value=*/false);
    if (FInputModel && output && FInputModel != output) output->Assign(*FInputModel);
    throw Exception("Unable to rebuild Debug feature: " + ExceptionMessage(e));
  }
}

void RegisterDebugFeature() {
  RegisterFeatureClass("TODebugFeature", [](TAssyForm* d) { return std::make_unique<TODebugFeature>(d); });
}

namespace {
const bool kODebugFeatureRegistered = (RegisterDebugFeature(), true);
}  // namespace
