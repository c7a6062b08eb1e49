/*
 * The feature bends a mesh onto a curve it owns. Each rebuild refills the output from the input,
 * pairs every curve point with its nearest vertex and lets a point-set morph move the whole model.
 * The curve comes from a template's spline, from a caller or from the stream, and is held as a
 * separate object in each case. Fitting may make that curve denser, and the denser form is what a
 * later save writes.
 */
#include "editing/OSplineFitFeatureUnit.h"

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "meshops/niMorphUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOSplineFitFeature);

namespace {

constexpr uint16_t kOSplineFitFeatureBlockVersion = 1;
constexpr const char* kErrorKey = "OSplineFit_str_Error1";
constexpr const char* kErrorText = "Unable to fit splines";
// A stored curve claiming more points than this is taken as damaged.
constexpr uint32_t kMaxStoredPoints = 1000000;

}  // namespace

TOSplineFitFeature::TOSplineFitFeature(TAssemblyForm* document) : TOModelLinkFeature(document) {}

TOSplineFitFeature::~TOSplineFitFeature() = default;

void TOSplineFitFeature::DeclareProperties(TPropertyTable<TOSplineFitFeature>& p) {
  p.Property("FeatureLinkTemplate", &Self::GetFeatureLink, &Self::SetFeatureLink);
}

void TOSplineFitFeature::RegisterLanguageKeys(const std::string& filter) {
  TOModelLinkFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) document->RegisterText(kErrorKey, kErrorText, filter);
}

void TOSplineFitFeature::SetTemplate(TFeature* feature) {
  auto* node = dynamic_cast<TPModelFeature*>(feature);
  // The cast also gives null for a null feature, so passing none keeps the present template.
  if (!node) return;
  SetDestinationFeature(node);
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

std::vector<std::string> TOSplineFitFeature::GetReferenceSplineNames() const {
  std::vector<std::string> names;
  TSysModel* model = LinkedModel();
  if (!model || !model->Splines) return names;
  for (const TSysSpline* s : *model->Splines) names.push_back(s->Name);
  return names;
}

void TOSplineFitFeature::SelectReferenceSpline(const std::string& name) {
  TSysModel* model = LinkedModel();
  const TSysSpline* found = model && model->Splines ? model->Splines->FindByName(name) : nullptr;
  if (found) FReferenceSpline.reset(TSysSpline::CreateCopy(*found, /*CopyModel=*/false));
}

void TOSplineFitFeature::SetReferenceSpline(const TSysSpline& spline) {
  // The copy is finished before reset deletes the old curve, so even the current curve may be
  // passed in.
  FReferenceSpline.reset(TSysSpline::CreateCopy(spline, /*CopyModel=*/false));
}

void TOSplineFitFeature::Rebuild() {
  RunRebuild(3, kErrorKey, kErrorText, [this] {
    TSysModel* output = OutputMesh();
    if (!output) return;
    // Starting again from the input keeps one rebuild's bend from being added to the next. Without
    // a separate input the output is morphed as it stands.
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    FitSplines(*output);
    output->RenderInvalid = 1;
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  });
}

void TOSplineFitFeature::FitSplines(TSysModel& output) {
  if (!FReferenceSpline || output.Vertices.Count == 0) return;
  // Sparse curves are made denser, so that the surface follows the curve
  // between its points too; the denser curve is kept for later rebuilds.
  const int32_t n = FReferenceSpline->PointCount;
  // The point count picks the step: 4 points take Resample(2), 5 take Resample(1), and 11 stay as
  // they are.
  if (n >= 1 && n <= 4)
    FReferenceSpline->Resample(2);
  else if (n >= 5 && n <= 10)
    FReferenceSpline->Resample(1);
  TniMorph_PointToPointSet morph;
  TVertexSearchCubeAbstract* cube = output.Vertices.GetSearchCube();
  for (TSysVertex* p : FReferenceSpline->Points()) {
    TSysVertex* nearest = nullptr;
    // The limit is so large that distance rules out no vertex in practice.
    cube->FindClosest(p->Position(), nearest, 1e20f);
    if (nearest) morph.AddPair(nearest->Position(), p->Position());
  }
  if (morph.Pairs.empty()) return;
  // All pairs are collected before anything moves, so each search saw the unbent surface.
  morph.MorphModel(output);
}

void TOSplineFitFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOSplineFitFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    const TSysSpline* s = FReferenceSpline.get();
    // Without a curve the three fields are still written as zeros, and the loader takes a count of
    // 0 as no curve.
    out.WriteU8(s && s->GetClosed() ? 1 : 0);
    out.WriteI32(s ? s->GetSplineType() : 0);
    out.WriteU32(s ? static_cast<uint32_t>(s->PointCount) : 0);
    if (s)
      for (TSysVertex* v : s->Points()) WriteStreamVector(out, v->Position());
    out.Flush();
  });
}

void TOSplineFitFeature::LoadFromStream(TStream& stream) {
  // Dropped first, so a short or damaged record leaves no curve rather than the previous one.
  FReferenceSpline.reset();
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    // Nine bytes are the flag (1), the type (4) and the count (4).
    if (in.Remaining() < 9) return;
    const bool closed = in.ReadU8() != 0;
    const int32_t type = in.ReadI32();
    const uint32_t count = in.ReadU32();
    // The count is checked against the bytes left before any point is made: at 12 bytes a point,
    // 1000 points need 12000.
    if (count == 0 || count > kMaxStoredPoints || in.Remaining() < uint64_t{count} * 12) return;
    auto spline = std::make_unique<TSysSpline>();
    for (uint32_t i = 0; i < count; ++i) spline->AddPoint(ReadStreamVector(in));
    spline->SetSplineType(type);
    spline->SetClosed(closed);
    // Handed over only once complete, so an exception while reading leaves no half-built curve.
    FReferenceSpline = std::move(spline);
  });
}

void RegisterSplineFitFeature() {
  RegisterFeatureClass("TOSplineFitFeature", [](TAssyForm* d) { return std::make_unique<TOSplineFitFeature>(d); });
}

namespace {
// The comma expression makes the registration run during static initialisation; the flag exists
// only to carry it.
const bool kOSplineFitFeatureRegistered = (RegisterSplineFitFeature(), true);
}  // namespace
