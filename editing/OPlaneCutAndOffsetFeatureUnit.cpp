#include "editing/OPlaneCutAndOffsetFeatureUnit.h"

#include <cmath>
#include <limits>
#include <vector>

#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OTemplateOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/util/GaugeUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/qeUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "meshops/ijMeshPatchUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOPlaneCutAndOffsetFeature);

namespace {

constexpr uint16_t kOPlaneCutAndOffsetFeatureBlockVersion = 1;
constexpr uint32_t kResetFacetColour = 0x7F7F7F;
constexpr float kBridgeAngleLimit = 172.0f;
constexpr float kBridgeSizeLimit = 3.4e38f;

// Carries a tool feature's progress to the gauge of the feature that runs
// it, so that both move one bar.
class TForwardingGauge : public TGauge {
 public:
  explicit TForwardingGauge(TGauge* target) : FTarget(target) {
    SetMinValue(target->GetMinValue());
    SetMaxValue(target->GetMaxValue());
  }
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    FTarget->SetProgress(value);
  }

 private:
  TGauge* FTarget;
};

// A tool feature runs from Lo to Hi (fractions of the outer range) on the
// outer feature's gauge, which is set to the start of that range.
void ShareGauge(TFeature& outer, TFeature& tool, float lo, float hi) {
  const int32_t min = outer.GetProgressMin(), max = outer.GetProgressMax();
  TGauge* gauge = outer.GetGauge();
  tool.SetProgressMin(SetGaugeFraction(min, max, nullptr, lo));
  tool.SetProgressMax(SetGaugeFraction(min, max, nullptr, hi));
  SetGaugeFraction(min, max, gauge, lo);
  if (gauge) tool.FThreadGauge = std::make_unique<TForwardingGauge>(gauge);
}

float SignedDistance(const TVector3f& p, const TVector3f& point, const TVector3f& normal) {
  return VectorDot3f(VectorSub3f(p, point), normal);
}

}  // namespace

TOPlaneCutAndOffsetFeature::TOPlaneCutAndOffsetFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OPlaneCutAndOffset_str_Error1", "Unable to plane cut and offsetting model"),
      ControlPoints(std::make_unique<TvoSelectionComponentA>()) {
  SetRebuildOptions(TFeatureRebuildOptions{foAbortable, foAbortViaGauge});
}

TOPlaneCutAndOffsetFeature::~TOPlaneCutAndOffsetFeature() = default;

void TOPlaneCutAndOffsetFeature::RegisterLanguageKeys(const std::string& filter) {
  TOModelOperationFeature::RegisterLanguageKeys(filter);
  if (GetForm()) return;  // registered its keys with the base's
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), GetAssemblyForm()))
    editor->RegisterLanguageKeys(filter);
}

// ---- Stream block

void TOPlaneCutAndOffsetFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOPlaneCutAndOffsetFeatureBlockVersion,
                    [this](TStream& data) { ControlPoints->SaveToStream(data); });
}

void TOPlaneCutAndOffsetFeature::LoadFromStream(TStream& stream) {
  ControlPoints->ClearSelections();
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    if (data.GetSize() == 0) return;
    // Stored rays: nothing is shot at a model here.
    ControlPoints->IModel = nullptr;
    ControlPoints->OModel = nullptr;
    ControlPoints->LoadFromStream(data);
  });
}

void TOPlaneCutAndOffsetFeature::Assign(const TOPlaneCutAndOffsetFeature& source) {
  if (&source == this) return;
  TemplateRegistration[0] = source.TemplateRegistration[0];
  TemplateRegistration[1] = source.TemplateRegistration[1];
  PlanePoint = source.PlanePoint;
  PlaneNormal = source.PlaneNormal;
  ClearBalls();
  for (int32_t i = 0; i < source.BallCount(); ++i)
    if (const TssaClosestSelection* b = source.Ball(i)) {
      TssaSelectionPtr* op = ControlPoints->StoreClosest(b->Point, b->Direction);
      if (auto* mine = op ? op->DataAs<TssaClosestSelection>() : nullptr) {
        mine->Assign(*b);
        mine->HitFacet = nullptr;
        mine->HitVertex = nullptr;
      }
    }
  PlaneCutOnly = source.PlaneCutOnly;
  MaterialsFile = source.MaterialsFile;
  SetEar(source.EarData);
  CanalModel = source.CanalModel;
  ReferenceModel = source.ReferenceModel;
  HearingAidSide = source.HearingAidSide;
  TemplateID = source.TemplateID;
  OffsetValue = source.OffsetValue;
  ReduceValue = source.ReduceValue;
  SwapCutDirection = source.SwapCutDirection;
  PlaneOffset = source.PlaneOffset;
  FixedControlPointRadius = source.FixedControlPointRadius;
  ControlPointRadius = source.ControlPointRadius;
}

// ---- Balls, ear, registration, colours

TssaClosestSelection* TOPlaneCutAndOffsetFeature::Ball(int32_t index) const {
  TssaSelectionPtr* op = ControlPoints->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TssaClosestSelection* TOPlaneCutAndOffsetFeature::AddBall(TSysModel& model, const TVector3f& origin,
                                                          const TVector3f& direction) {
  ControlPoints->IModel = nullptr;
  ControlPoints->OModel = &model;
  TssaSelectionPtr* op = ControlPoints->StoreClosest(origin, direction);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

void TOPlaneCutAndOffsetFeature::SetEar(const THNItem_Ear* ear) {
  EarData = ear;
  if (ear) HearingAidSide = ear->Side == esRight ? haSide_Right : haSide_Left;
}

TMatrix4x4f TOPlaneCutAndOffsetFeature::GetTemplateTransform() const {
  // Points are column vectors: the first registration is applied first.
  return MatrixMultiply4x4f(TemplateRegistration[1], TemplateRegistration[0]);
}

void TOPlaneCutAndOffsetFeature::ResetOutputColours() {
  TSysModel* output = OutputMesh();
  if (!output) return;
  for (TSysFacet* f : output->Facets) f->SetColor(kResetFacetColour);
  if (FInputModel) {
    output->Color = FInputModel->Color;
    output->ColorFlags = FInputModel->ColorFlags;
  }
  output->RenderInvalid = 1;
}

TTemplateOffset* TOPlaneCutAndOffsetFeature::ChosenTemplate() const {
  if (!MaterialsFile || !MaterialsFile->GetTemplateOffset()) return nullptr;
  const TTemplateOffsetList& list = *MaterialsFile->GetTemplateOffset();
  for (int32_t i = 0; i < list.Count(); ++i) {
    TTemplateOffset* t = list.Items(i);
    if (!t || !t->Active || t->ID != TemplateID) continue;
    const THearingInstrumentRestriction* restriction = t->GetRestriction();
    // Without an ear only an unrestricted template can be meant.
    const bool accepted =
        EarData ? restriction->IsSatisfied(*EarData, *MaterialsFile) : restriction->GetCategory() == hircNone;
    if (accepted) return t;
  }
  return nullptr;
}

// ---- Rebuild

void TOPlaneCutAndOffsetFeature::Rebuild() {
  TFeature::Rebuild();
  try {
    if (!BeginRebuildSync(3)) return;
    TSysModel* output = OutputMesh();
    if (output && FInputModel && FInputModel != output) output->Assign(*FInputModel);
    if (output) {
      // The balls are found again on this rebuild's model.
      ControlPoints->IModel = nullptr;
      ControlPoints->OModel = output;
      ControlPoints->Execute();
    }
    TGauge* gauge = GetGauge();
    if (gauge) gauge->SetProgress(GetProgressMin());
    const bool result = RunPlaneCutAndOffset();
    SetRebuildSucceeded(result);
    if (gauge) gauge->SetProgress(GetProgressMax());
    if (output) output->RenderInvalid = 1;
    if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
    EndRebuildSync(3);
    if (!result) SetState(rsRebuilding);
  } catch (const EAbort&) {
    SetRebuildSucceeded(false);
  } catch (const std::exception& e) {
    ReportError(ErrorKey(), ErrorText(), ExceptionMessage(e));
  }
}

bool TOPlaneCutAndOffsetFeature::RunPlaneCutAndOffset() {
  TSysModel* output = OutputMesh();
  if (!output) return false;
  // The inner cut, into the output for the preview, else into a model
  // the offset starts from.
  TOPlaneCutAutoFeature cut(nullptr);
  std::unique_ptr<TSysModel> temporary;
  if (!PlaneCutOnly) temporary = std::make_unique<TSysModel>();
  TSysModel& cutModel = PlaneCutOnly ? *output : *temporary;
  cut.SetInputModel(FInputModel ? FInputModel : output);
  cut.SetOutputModel(&cutModel);
  cut.SwapCutDirection = SwapCutDirection;
  cut.Offset = PlaneOffset;
  cut.CloseCut = false;
  // The balls as they were picked.
  TSysModel& aim = FInputModel ? *FInputModel : *output;
  for (int32_t i = 0; i < BallCount(); ++i)
    if (const TssaClosestSelection* b = Ball(i)) cut.AddBall(aim, b->Point, b->Direction);
  ShareGauge(*this, cut, 0.1f, 0.2f);
  if (FCancelRequested) throw EAbort();
  try {
    cut.Rebuild();
  } catch (const std::exception&) {
    return false;
  }
  // The balls follow the inner placement.
  ClearBalls();
  for (int32_t i = 0; i < cut.BallCount(); ++i)
    if (const TssaClosestSelection* b = cut.Ball(i)) {
      TssaSelectionPtr* op = ControlPoints->StoreClosest(b->Point, b->Direction);
      if (auto* mine = op ? op->DataAs<TssaClosestSelection>() : nullptr) {
        mine->Found = b->Found;
        mine->HitPoint = b->HitPoint;
      }
    }
  bool result = cut.GetRebuildSucceeded();
  if (FCancelRequested) throw EAbort();
  PlanePoint = cut.PlanePoint;
  PlaneNormal = cut.PlaneNormal;
  // The preview has no offset to make.
  if (PlaneCutOnly) return result;
  // The section near the first ball must be one closed rim.
  TSysModel* source = FInputModel ? FInputModel : output;
  const TssaClosestSelection* first = Ball(0);
  const TVector3f q = VectorAdd3f(first ? first->HitPoint : PlanePoint, VectorScale3f(PlaneNormal, PlaneOffset));
  source->BuildVertexFacetLinks(/*UsePool=*/true);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(source, q, PlaneNormal));
  TvoSlice* line = layer ? NearestSliceInLayer(*layer, q) : nullptr;
  if (!line) return false;
  if (!line->Closed && !BridgeOpenSections(temporary.get(), layer.get(), PlaneNormal, q)) return false;
  // The offset of the canal part.
  TOTemplateOffsetFeature offset(GetAssemblyForm());
  offset.SetCanalModel(CanalModel);
  offset.SetReferenceModel(ReferenceModel);
  offset.CutNormal = PlaneNormal;
  offset.CutPoint = PlanePoint;
  offset.CutDirection = PlaneNormal;
  // Without a materials file (a feature made outside the shell workflow)
  // no template is chosen, and the tool runs its surface offset.
  if (const TTemplateOffset* t = ChosenTemplate()) offset.SetTemplateFileName(t->FileName);
  // Outside the shell workflow there is no order and so no ear; the plain
  // surface offset the tool then runs does not depend on the side, which
  // it would otherwise refuse to leave undefined.
  offset.EarSide = !MaterialsFile && HearingAidSide == haSide_Undefined ? haSide_Left : HearingAidSide;
  offset.OffsetValue = OffsetValue;
  offset.ReductionValue = ReduceValue;
  offset.SetInputModel(temporary.get());
  offset.SetOutputModel(output);
  ShareGauge(*this, offset, 0.2f, 0.9f);
  offset.Rebuild();
  result = result && offset.GetRebuildSucceeded();
  TemplateRegistration[0] = offset.TemplateRegistration[0];
  TemplateRegistration[1] = offset.TemplateRegistration[1];
  return result;
}

bool TOPlaneCutAndOffsetFeature::BridgeOpenSections(TSysModel* model, const TvoSliceLayer* layer,
                                                    const TVector3f& normal, const TVector3f& point) {
  if (!model || !layer || model->Facets.Count == 0 || layer->Count == 0 || !layer->First || layer->First->Closed)
    return true;
  model->BuildVertexFacetLinks(/*UsePool=*/true);
  model->FindBoundaries();
  TSysEdgeVertexPtrList* loop = nullptr;
  LongestBoundaryLoop(model, loop);
  if (!loop || !loop->First || loop->Count < 3) return false;
  // The loop's vertices in order, copied: the fills below change the
  // boundary list.
  std::vector<TSysVertex*> rim;
  for (TSysVertex* v : *loop) rim.push_back(v);
  const auto nearest = [&rim](const TVector3f& p) {
    size_t best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < rim.size(); ++i) {
      const float d = VectorDistance3f(rim[i]->Position(), p);
      if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
  };
  const size_t n = rim.size();
  for (const TvoSlice* line : *layer) {
    if (!line->First || !line->Last) continue;
    const TvoSlice* next = line->Next ? line->Next : layer->First;
    if (!next->First) continue;
    const size_t qi = nearest(line->Last->Position), si = nearest(next->First->Position);
    if (qi == si) continue;
    // Along the rim on the side that dips below the plane.
    const float ahead = SignedDistance(rim[(qi + 1) % n]->Position(), point, normal);
    const float behind = SignedDistance(rim[(qi + n - 1) % n]->Position(), point, normal);
    const size_t step = ahead < behind ? 1 : n - 1;
    TSysEdgeVertexPtrList ring;
    ring.Add(rim[qi]);
    for (size_t i = (qi + step) % n; i != si && i != qi; i = (i + step) % n) ring.Add(rim[i]);
    ring.Add(rim[si]);
    ring.SetCircular(true);
    TSysVertex* s = rim[si];
    TSysVertex* q = rim[qi];
    const TVector3f apex =
        VectorAdd3f(VectorAdd3f(s->Position(), VectorScale3f(VectorSub3f(s->Position(), q->Position()), 0.5f)), normal);
    TSysVertex* helper = model->AddVertex(apex);
    TSysFacet* bridge = model->AddFacet(s, q, helper);
    model->BuildVertexFacetLinks(/*UsePool=*/true);
    ijMeshPatchUnit::FillHole(model, &ring, -1, kBridgeAngleLimit, kBridgeSizeLimit);
    ring.Clear();
    // The helper vertex goes with its facet: a loose vertex would stay in
    // the shell.
    model->DeleteFacet(bridge, /*DeleteIsolatedVertices=*/true);
  }
  model->Boundaries.Clear();
  return true;
}

void RegisterPlaneCutAndOffsetFeature() {
  RegisterFeatureClass("TOPlaneCutAndOffsetFeature",
                       [](TAssyForm* d) { return std::make_unique<TOPlaneCutAndOffsetFeature>(d); });
}

namespace {
const bool kOPlaneCutAndOffsetFeatureRegistered = (RegisterPlaneCutAndOffsetFeature(), true);
}  // namespace
