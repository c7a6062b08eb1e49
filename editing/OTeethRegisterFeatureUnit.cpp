/*
 * Tooth scans are registered one by one onto an arch mesh, measured against it, merged into the
 * output and shown in the colours of a distance scale. Rebuild drives this, matching FileList and
 * PointList by index: progress up to 40 belongs to the registrations, the rest to the merge. A
 * tooth that fails to register is marked in FileList and left out of the mean error, but still
 * goes into the merge. The colour map belongs to the feature and borrows its view and texture
 * handler from the document's renderer.
 */
#include "editing/OTeethRegisterFeatureUnit.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/puRegisterComponentA.h"
#include "scanproc/registration/puTeethRegisterComponentA.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOTeethRegisterFeature);

namespace {

// The model's colour modes: its own colour, or the scale's colours.
constexpr uint8_t kOwnColour = 1;
constexpr uint8_t kValueColours = 4;
// Millimetres: 8 and 50 micrometres.
constexpr float kScaleTolerance = 0.008f;
constexpr float kScaleRange = 0.05f;
constexpr int32_t kScaleBands = 7;
constexpr uint32_t kOTeethRegisterFeatureSelected = 1;

// Each tooth is registered locally around its seed.
constexpr int32_t kICPRounds = 3;
constexpr float kLocalRadius = 5.0f;
constexpr int32_t kMatchPoints = 200;
constexpr float kMatchesKept = 60.0f;

// The registered teeth's mean absolute distance to the arch, over their
// vertices on the arch's surface (within the merge's overlap distance: the
// rest of a tooth scan is surface the arch scan never saw). NaN when no
// vertex lies there.
float MeanDistanceToArch(TSysModel& arch, const std::vector<TSysModel*>& teeth, float reach) {
  // NaN rather than 0, which would read as a perfect fit.
  if (teeth.empty() || arch.Facets.Count == 0) return std::nanf("");
  // A cube the arch already had stays its owner's.
  const bool ownCube = arch.Facets.SearchCube == nullptr;
  TFacetSearchCubeAbstract* cube = arch.Facets.GetSearchCube();
  double sum = 0;
  int64_t count = 0;
  for (TSysModel* tooth : teeth)
    for (const TSysVertex* v : tooth->Vertices) {
      TSysFacet* facet = nullptr;
      TVector3f on{};
      const float d = cube->FindClosestInRadius(v->Position(), facet, on, reach);
      // The distance can be negative, so its size is compared: with a reach of 0.3, -0.2 counts as
      // 0.2 and 0.4 is left out. Written as a negated test, it also rejects NaN.
      if (facet == nullptr || !(std::fabs(d) <= reach)) continue;
      sum += std::fabs(d);
      ++count;
    }
  if (ownCube) arch.Facets.FreeSearchCube();
  return count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : std::nanf("");
}

}  // namespace

TOTeethRegisterFeature::TOTeethRegisterFeature(TAssemblyForm* document)
    : TOModelFileListFeature(document), FColorMap(std::make_unique<TniColorMap>()) {
  TniColorMap& c = *FColorMap;
  c.Visible = false;
  // The range stays fixed, so a colour stands for the same distance after every rebuild.
  c.AutoRange = false;
  c.ColorScale_Bands = kScaleBands;
  c.ColorScale_Legal = kScaleTolerance;
  c.ColorScale_Max = kScaleRange;
  c.UseTexture = true;
  c.ShowColorScale = true;
  // Capturing this is sound because the feature owns the map. A change of the scale also switches
  // the colours on if they were off.
  c.OnColorScaleChange = [this] { ShowValueColours(/*on=*/true); };
}

TOTeethRegisterFeature::~TOTeethRegisterFeature() = default;

void TOTeethRegisterFeature::BindColorMap() {
  TAssemblyForm* document = GetAssemblyForm();
  TRenderer* renderer = document ? document->GetRenderer() : nullptr;
  if (!renderer) return;
  // Read before View is set below: the scale is placed only at the first binding, and later calls
  // leave it where it is.
  const bool placed = FColorMap->View != nullptr;
  FColorMap->View = renderer->View;
  FColorMap->TextureHandler = renderer->TextureHandler;
  if (!placed && FColorMap->View) FColorMap->PlaceRight();
}

void TOTeethRegisterFeature::ShowValueColours(bool on) {
  TSysModel* output = OutputMesh();
  if (!output) return;
  BindColorMap();
  TniColorMap& c = *FColorMap;
  c.Visible = on;
  if (on) {
    output->ColorFlags = kValueColours;
    c.ColoredModel = output;
    c.UpdateColors();
  } else {
    output->ColorFlags = kOwnColour;
  }
  // Set in both cases, since either way the model's colour mode may have changed.
  output->RenderInvalid = 1;
}

void TOTeethRegisterFeature::DrawValueColours(bool transparentPass) {
  TniColorMap& c = *FColorMap;
  // The scale is drawn in both passes, the mesh below only in the opaque one.
  if (c.Visible && c.View) c.Draw(transparentPass);
  TSysModel* output = OutputMesh();
  if (transparentPass || !output || !c.Visible) return;
  TVector3f viewDirection{0, 0, -1};
  TAssemblyForm* document = GetAssemblyForm();
  if (document) document->GetViewDirection(viewDirection);
  // Drawn once more in front of the plain rendering of the same model.
  glDepthRange(0, 0.9999);
  DrawSysModel(output, viewDirection, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  // What is drawn with this range lies slightly deeper: a depth of 0.5 becomes 0.50005 here but
  // 0.49995 above, so the coloured drawing wins over the same surface.
  glDepthRange(0.0001, 1);
}

void TOTeethRegisterFeature::Rebuild() {
  RebuildOrRaise("Morph error:", [this] {
    // Cleared first, so that an early return or an exception counts as failure.
    SetRebuildSucceeded(/*value=*/false);
    TSysModel* output = OutputMesh();
    if (!output) return;
    TSysModel* arch = FInputModel ? FInputModel : output;
    TSysModel archCopy;
    // The merge reads the arch while writing the output, so they must not be the same model. The
    // copy lives until the end of the rebuild.
    if (arch == output) {
      archCopy.Assign(*output);
      arch = &archCopy;
    }
    TGauge* gauge = GetGauge();
    if (gauge) gauge->SetVisible(/*value=*/true);
    SetProgress(0);
    TpuStopWatch watch;
    TPModelFeature node;
    TpuTeethRegisterComponentA merge;
    std::vector<std::unique_ptr<TSysModel>> teeth;
    // Finding the seeds selects facets of the arch and of the tooth; the
    // arch (the node's model) gets its own selection back, and the teeth
    // join the output unselected.
    std::vector<TSysFacet*> selected;
    // The facets are remembered by pointer, which holds because only their flags are changed
    // before the last restore.
    for (TSysFacet* facet : arch->Facets)
      if (facet->Flags & kOTeethRegisterFeatureSelected) selected.push_back(facet);
    const auto restoreArchSelection = [arch, &selected] {
      for (TSysFacet* facet : arch->Facets) facet->Flags &= ~kOTeethRegisterFeatureSelected;
      for (TSysFacet* facet : selected) facet->Flags |= kOTeethRegisterFeatureSelected;
    };
    // An empty list gives 0 here, but the divisions by n are inside the loop, which then never
    // runs.
    const auto n = static_cast<float>(FileList.size());
    for (size_t i = 0; i < FileList.size(); ++i) {
      // An error mark from an earlier rebuild is removed, so the name can be loaded and the tooth
      // gets a new verdict.
      const std::string name = StripFileStatus(FileList[i]);
      FileList[i] = name;
      // A reopened tree has its files but none of the picked points.
      if (i >= PointList.size()) throw Exception("No point picked for " + name);
      node.LoadFromFile(name);
      auto tooth = std::make_unique<TSysModel>();
      // A copy is taken because node is used again for the next file.
      tooth->Assign(*node.GetModel());

      const TVector3f p = PointList[i];
      TSysVertex* top = nullptr;
      // Starts at the picked point, so there is a usable seed even if the drop does not set one.
      TVector3f referenceSeed = p;
      DropPointOntoModel(arch, p, top, 0, referenceSeed);
      // The height of the found arch vertex above the pick, along Y: 12 over a pick at 7.5 gives
      // 4.5. It is passed on to the tooth's own seed search; without a vertex it is 0.
      const float h = top ? top->Y - p.Y : 0.0f;
      TVector3f normal{};
      ModelMeanNormal(tooth.get(), normal);
      TSysVertex* start = nullptr;
      TVector3f movingSeed{};
      RegionCentroidNearPoint(tooth.get(), normal, start, movingSeed, h);

      TpuRegisterComponentA reg;
      // The tooth is the model that moves; the arch is the fixed target.
      reg.OModel = tooth.get();
      reg.DestinationModel = arch;
      reg.SourcePoint = movingSeed;
      reg.DestinationPoint = referenceSeed;
      reg.Iterations = kICPRounds;
      reg.Radius = kLocalRadius;
      reg.NumPoints = kMatchPoints;
      reg.MatchPercentage = kMatchesKept;
      reg.ProgressGauge = gauge;
      // Each tooth gets an equal share of the first 40: the second of four runs from 10 to 20.
      reg.ProgressStart = MapProgress(40 * static_cast<float>(i) / n);
      reg.ProgressEnd = MapProgress((40 * static_cast<float>(i) + 40) / n);
      const int32_t registered = reg.Execute();
      restoreArchSelection();
      for (TSysFacet* facet : tooth->Facets) facet->Flags &= ~kOTeethRegisterFeatureSelected;
      if (registered != 0) FileList[i] = kFileErrorPrefix + name;
      // The merge holds a plain pointer. Moving the unique_ptr into teeth leaves the model at its
      // address, so the pointer stays good.
      merge.Models.push_back(tooth.get());
      teeth.push_back(std::move(tooth));
    }
    // A tooth the registration could not place has no error to measure.
    std::vector<TSysModel*> placed;
    // rfind with position 0 matches only at the start, so it tests for the prefix.
    for (size_t i = 0; i < teeth.size(); ++i)
      if (FileList[i].rfind(kFileErrorPrefix, 0) != 0) placed.push_back(teeth[i].get());
    // The reach is the merge's own overlap distance. This must come before teeth is cleared, as
    // placed points into it.
    AbsMeanError = MeanDistanceToArch(*arch, placed, merge.OverlapDistance);
    merge.IModel = arch;
    merge.OModel = output;
    merge.ProgressGauge = gauge;
    merge.ProgressStart = MapProgress(40);
    merge.ProgressEnd = GetProgressMax();
    const int32_t result = merge.Execute();
    // The pointers are dropped before the teeth they point to are freed.
    merge.Models.clear();
    teeth.clear();
    RebuildTime = watch.Stop();
    SetProgress(100);
    // Only now does the output hold the merged mesh that is to be coloured.
    ShowValueColours(/*on=*/true);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
    // Success speaks for the merge alone; a tooth that failed to register shows only in FileList.
    SetRebuildSucceeded(result == 0);
  });
}

void RegisterTeethRegisterFeature() {
  RegisterFeatureClass("TOTeethRegisterFeature",
                       [](TAssyForm* d) { return std::make_unique<TOTeethRegisterFeature>(d); });
}

namespace {
// Initialising this constant runs the registration at program start, before the class is asked for
// by name.
const bool kOTeethRegisterFeatureRegistered = (RegisterTeethRegisterFeature(), true);
}  // namespace
