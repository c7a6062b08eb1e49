/*
 * Rebuild uses the output's points as accumulators: each input position is saved in the point's
 * morph data and the point is moved to the origin. The listed files are then loaded, decimated,
 * registered if asked and used as morph targets for the input, and the morphed positions are added
 * up point by point. Dividing by the number of files that worked gives the mean, stored together
 * with its offset from the input. FMorphComponent runs the morphs and is left pointing at the
 * output for the editor.
 */
#include "editing/OAverageModelFeatureUnit.h"

#include <cmath>
#include <vector>

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssyFormUnit.h"
#include "meshops/puFastDecimateComponentA.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/puMixedRegisterComponentA.h"

WB_REGISTER_CLASS(TOAverageModelFeature);

namespace {

// Every vertex and spline control point of Model, in list order.
std::vector<TSysVertex*> MorphedPoints(TSysModel& model) {
  // The fixed order, vertices first and then spline by spline, is what pairs a point of the output
  // with its morphed counterpart; Rebuild matches the two lists by index alone.
  std::vector<TSysVertex*> points;
  points.reserve(static_cast<size_t>(model.Vertices.Count));
  for (TSysVertex* v : model.Vertices) points.push_back(v);
  if (model.Splines)
    for (TSysSpline* s : *model.Splines)
      for (TSysVertex* p : s->Points()) points.push_back(p);
  return points;
}

// Halves go to the even neighbour in the default rounding mode: 49.5 gives 50, 2.5 gives 2.
int32_t Rounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace

TOAverageModelFeature::TOAverageModelFeature(TAssemblyForm* document)
    : TOModelFileListFeature(document), FMorphComponent(std::make_unique<TpuMorphComponentA>()) {}

TOAverageModelFeature::~TOAverageModelFeature() = default;

void TOAverageModelFeature::Rebuild() {
  RebuildOrRaise("Morph error:", [this] {
    // Set first, so that the early return below or an exception leaves the rebuild marked as
    // failed.
    SetRebuildSucceeded(/*value=*/false);
    TSysModel* output = OutputMesh();
    if (!output) return;
    TpuStopWatch total;
    TGauge* gauge = GetGauge();
    if (gauge) gauge->SetVisible(/*value=*/true);
    SetProgress(0);
    TSysModel* input = FInputModel ? FInputModel : output;
    // The input stays apart from the output, which accumulates the sums.
    TSysModel inputCopy;
    // The output's points are zeroed below, so an input that is the output itself must be copied
    // before that or the morphs would start from a collapsed mesh.
    if (input == output) {
      inputCopy.Assign(*output);
      input = &inputCopy;
    } else {
      output->Assign(*input);
    }
    // Gathered only after the assignment above, since the list holds plain pointers to the
    // output's own points.
    const std::vector<TSysVertex*> sums = MorphedPoints(*output);
    for (TSysVertex* v : sums) {
      auto* data = new TvdtMorphData();
      data->RestPosition = v->Position();
      v->SetData(data);
      v->SetPosition({0, 0, 0});
    }
    TSysModel target, result;
    TpuMorphComponentA& morph = *FMorphComponent;
    morph.IModel = input;
    morph.OModel = &result;
    morph.TargetModel = &target;
    morph.TextureSource = nullptr;
    morph.ProgressGauge = gauge;
    morph.FoldAngle = ErrorAngle;
    const int32_t low = GetProgressMin();
    // File i owns an equal slice of the span, cut at 0.05 for decimation and 0.4 for registration.
    // With a range of 0 to 100 and four files, file 1 decimates up to 26, registers up to 35 and
    // morphs up to 50.
    const double span = (GetProgressMax() - low) * 0.99;
    const auto n = static_cast<double>(FileList.size());
    AveragedCount = 0;
    for (size_t i = 0; i < FileList.size(); ++i) {
      // The status of an earlier rebuild is taken off, so that prefixes do not pile up on the
      // name.
      const std::string name = StripFileStatus(FileList[i]);
      TpuStopWatch watch;
      target.Clear();
      bool loaded = true;
      {
        TSysModel file;
        // An abort ends the whole rebuild; any other standard exception only costs this file its
        // share in the mean.
        try {
          file.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
        } catch (const EAbort&) {
          throw;
        } catch (const std::exception&) {
          loaded = false;
        }
        if (loaded && file.Facets.Count == 0) loaded = false;
        if (loaded) {
          TpuFastDecimateComponentA decimate;
          decimate.IModel = &file;
          decimate.OModel = &target;
          decimate.EndCount = input->Facets.Count;
          decimate.ProgressGauge = gauge;
          decimate.ProgressStart = GetProgressPosition();
          decimate.ProgressEnd = Rounded(low + span * (static_cast<double>(i) + 0.05) / n);
          decimate.Execute();
        }
      }
      if (loaded && PreRegister) {
        TpuMixedRegisterComponentA reg;
        reg.OModel = &target;
        reg.TemplateModel = input;
        reg.TransformType = trtRBFStandard;
        reg.ProgressGauge = gauge;
        reg.ProgressStart = GetProgressPosition();
        reg.ProgressEnd = Rounded(low + span * (static_cast<double>(i) + 0.4) / n);
        reg.Execute();
      }
      morph.ProgressStart = GetProgressPosition();
      morph.ProgressEnd = Rounded(low + span * (static_cast<double>(i) + 1) / n);
      // A file that did not load never reaches the morph, and nothing of a failed one has been
      // added to the sums yet.
      if (!loaded || morph.Execute() != 0) {
        FileList[i] = kFileErrorPrefix + name;
        continue;
      }
      const std::vector<TSysVertex*> morphed = MorphedPoints(result);
      for (size_t k = 0; k < sums.size() && k < morphed.size(); ++k)
        sums[k]->SetPosition(VectorAdd3f(sums[k]->Position(), morphed[k]->Position()));
      ++AveragedCount;
      std::string time;
      watch.StopText(time);
      FileList[i] = FileTimePrefix(time) + name;
    }
    if (AveragedCount == 0) {
      // The accumulators go with the old vertices.
      output->Assign(*input);
      morph.MorphReady = false;
    } else {
      // The divisor counts the files that worked, not the list: with four files and one failure, x
      // sums of 1 + 2 + 6 = 9 give 3.
      const float share = 1.0f / static_cast<float>(AveragedCount);
      for (TSysVertex* v : sums) {
        TvdtMorphData& d = *MorphDataOf(v);
        v->SetPosition(VectorScale3f(v->Position(), share));
        // Position already holds the mean here, so the order of these lines matters: rest 2 and
        // mean 3 give a displacement of 1.
        d.Displacement = VectorSub3f(v->Position(), d.RestPosition);
        d.DisplacementLength = VectorLength3f(d.Displacement);
      }
      output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
      morph.MorphReady = true;
    }
    // The editor's blend works on the output from now on.
    morph.IModel = nullptr;
    // The component outlives this call, but result, target and a copied input do not, so its model
    // pointers are moved off them.
    morph.OModel = output;
    morph.TargetModel = nullptr;
    output->BuildVertexFacetLinks(/*UsePool=*/true);
    RebuildTime = total.Stop();
    SetProgress(100);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
    SetRebuildSucceeded(AveragedCount > 0);
  });
}

void RegisterAverageModelFeature() {
  RegisterFeatureClass("TOAverageModelFeature",
                       [](TAssyForm* d) { return std::make_unique<TOAverageModelFeature>(d); });
}

namespace {
// The initialiser registers the class during static initialisation; the comma expression only
// supplies a value for the constant.
const bool kRegistered = (RegisterAverageModelFeature(), true);
}  // namespace
