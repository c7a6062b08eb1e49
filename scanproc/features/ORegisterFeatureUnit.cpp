/*
 * Moves a copy of the input model onto a linked destination model with the registration component
 * that TransformType selects, and carries an optional aux model along by the same transform.
 * Rebuild hands Register to the base class as a callback; Register copies the input to the output,
 * sets up a component, runs it through RunComponent and takes over its results. LastTransform is
 * the state these steps share: the cases of the switch set it and the aux model is moved by it
 * afterwards. Links are stored as document indices and become nodes again in ResolveReferences, so
 * loading alone does not connect the aux node.
 */
#include "scanproc/features/ORegisterFeatureUnit.h"

#include <cmath>
#include <cstring>

#include <pugixml.hpp>
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/WideException.h"
#include "scanproc/registration/EvalPointRegisterUnit.h"
#include "scanproc/registration/ICPRegistrationOperation.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "scanproc/registration/ocCastAutoRegisterComponentA.h"
#include "scanproc/registration/puMixedRegisterComponentA.h"
#include "scanproc/registration/ymCylinderRoughRegistrationComponentA.h"
#include "scanproc/registration/ymRegistrationComponentA.h"

WB_REGISTER_CLASS(TORegisterFeature);

namespace {

// Written with the block of the two links. LoadFromStream ignores the version it is given and goes
// by the bytes left.
constexpr uint16_t kORegisterFeatureBlockVersion = 2;

// The header is a fixed-size array: the rest is zero-filled, while a text as long as the array or
// longer is cut and leaves no terminating zero.
void SetHeader(TSysModel& m, const char* text) {
  m.HeaderText.fill(0);
  std::memcpy(m.HeaderText.data(), text, std::min(std::strlen(text), m.HeaderText.size()));
}

// A missing source gives an empty list, not null, so the outlines can be read without a test. The
// result is a list of its own and outlives the component the source belongs to.
std::unique_ptr<TSysVertexList> CopyOutline(const std::unique_ptr<TSysVertexList>& source) {
  auto copy = std::make_unique<TSysVertexList>();
  if (source) copy->Assign(*source);
  return copy;
}

}  // namespace

// The backup and both outlines exist from the start; Register assigns to the backup without
// testing it.
TORegisterFeature::TORegisterFeature(TAssemblyForm* document)
    : TOModelLinkFeature(document),
      AuxModelBackup(std::make_unique<TSysModel>()),
      BackPlaneOutline(std::make_unique<TSysVertexList>()),
      SidePlaneOutline(std::make_unique<TSysVertexList>()) {}

// GetAuxFeature gives null for a node that has already left the inputs, so only a link that still
// stands is removed.
TORegisterFeature::~TORegisterFeature() {
  if (TPModelFeature* node = GetAuxFeature()) RemoveInputFeature(node);
}

void TORegisterFeature::DeclareProperties(TPropertyTable<TORegisterFeature>& p) {
  WB_FIELD(DrawSteps);
  WB_FIELD(iICPLoops);
  WB_FIELD(OnlySelectedFacets);
  WB_FIELD(Radius);
  WB_FIELD(MatchPercentage);
  WB_FIELD(TransformType);
  WB_FIELD(RoughRegType);
  // The links are published as document indices through accessors. Reading a non-zero aux index
  // only queues it.
  p.Property("FeatureLink", &Self::GetFeatureLink, &Self::SetFeatureLink);
  p.Property("FeatureLinkAux", &Self::GetFeatureLinkAux, &Self::SetFeatureLinkAux);
}

// ---- Links

TPModelFeature* TORegisterFeature::GetAuxFeature() const {
  // FAux counts only while it is among the inputs. Other methods should ask here and not use FAux
  // directly, since the pointer may outlast the link.
  return FAux && FShared.Inputs.IndexOf(FAux) >= 0 ? FAux : nullptr;
}

TSysModel* TORegisterFeature::AuxModel() const {
  TPModelFeature* node = GetAuxFeature();
  return node ? node->GetModel() : nullptr;
}

// Returns false when the node is already the destination or refuses the dependency. The old link
// is given up before the new one is tried, so a refusal by the node leaves no aux at all, while a
// refusal because of the destination changes nothing. Null just clears the link and counts as
// success.
bool TORegisterFeature::SetAuxFeature(TPModelFeature* node) {
  if (node && node == GetDestinationFeature()) return false;
  TPModelFeature* old = GetAuxFeature();
  FAux = nullptr;
  if (old) RemoveInputFeature(old);
  if (!node) return true;
  if (node->AddDependantFeature(this) == 0) return false;
  FAux = node;
  return true;
}

void TORegisterFeature::LinkFeature(TFeature* feature) {
  TOFeature::LinkFeature(feature);
  auto* node = dynamic_cast<TPModelFeature*>(feature);
  // One node in both roles would move itself onto itself, and dropping
  // its only input link would leave the other role dangling.
  if (!node || node == GetDestinationFeature() || node == GetAuxFeature()) return;
  // With nodes A, B and C dropped in turn, A becomes the destination, B the aux, and C goes to the
  // destination again because the aux is taken.
  if (!GetDestinationFeature() || GetAuxFeature())
    SetDestinationFeature(node);
  else
    SetAuxFeature(node);
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TORegisterFeature::UnlinkFeature(TFeature* feature) {
  TOModelLinkFeature::UnlinkFeature(feature);
  if (feature && feature == FAux) FAux = nullptr;
}

void TORegisterFeature::ResolveReferences() {
  TOModelLinkFeature::ResolveReferences();
  // The index is taken and zeroed first, so a second call does not link again. Zero means no link;
  // an index that leads to something other than a model node clears the aux.
  const int32_t index = FPendingAuxIndex;
  FPendingAuxIndex = 0;
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || index == 0) return;
  SetAuxFeature(dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)));
}

uint16_t TORegisterFeature::GetFeatureLinkAux() const {
  TPModelFeature* node = GetAuxFeature();
  TAssemblyForm* document = GetAssemblyForm();
  if (!node || !document) return 0;
  const int32_t index = document->GetFeatureIndex(node);
  // Zero stands for no link, so an index that does not fit 16 bits is stored as none: 70000 gives
  // 0 instead of wrapping to 4464, which would name another node.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

// A non-zero index waits for ResolveReferences, as the node it names may not have been read yet.
// Zero needs no node and clears the link at once.
void TORegisterFeature::SetFeatureLinkAux(uint16_t value) {
  FPendingAuxIndex = value;
  if (value == 0) SetAuxFeature(nullptr);
}

void TORegisterFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kORegisterFeatureBlockVersion, [this](TStream& data) {
    TByteWriter w(data);
    w.WriteU16(GetFeatureLink());
    w.WriteU16(GetFeatureLinkAux());
    w.Flush();
  });
}

void TORegisterFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t, TStream& data) {
    // Two 16-bit indices take 4 bytes. A shorter block leaves both links as they are.
    if (data.GetSize() - data.GetPosition() < 4) return;
    TByteReader r(data);
    const uint16_t destination = r.ReadU16();
    const uint16_t aux = r.ReadU16();
    SetFeatureLink(destination);
    SetFeatureLinkAux(aux);
  });
}

// The picks are not declared properties, so they are written and read by hand under these two
// names.
void TORegisterFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "DestMatchPoint", DestMatchPoint);
  XMLWriteVector3f(node, "InputMatchPoint", InputMatchPoint);
}

void TORegisterFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "DestMatchPoint", DestMatchPoint);
  XMLReadVector3f(node, "InputMatchPoint", InputMatchPoint);
}

// ---- Picks and reset

void TORegisterFeature::ApplyPick(const TVector3f& InputHit, float InputDistance, const TVector3f& DestHit,
                                  float DestDistance) {
  // A distance of kPickMissed or more is a miss. When both models are hit, the nearer one takes
  // the pick and the other keeps its old point; at equal distances the destination gets it,
  // because the comparison is strict.
  const bool input = InputDistance < kPickMissed, dest = DestDistance < kPickMissed;
  if (input && dest) {
    if (InputDistance < DestDistance)
      InputMatchPoint = InputHit;
    else
      DestMatchPoint = DestHit;
  } else if (input) {
    InputMatchPoint = InputHit;
  } else if (dest) {
    DestMatchPoint = DestHit;
  }
}

// Undoes the visible result: picks back to the origin, output back to the input's geometry, aux
// back to its backup. LastTransform and RegisterError keep the values of the last run.
void TORegisterFeature::ResetRegistration() {
  InputMatchPoint = DestMatchPoint = TransformedInputPoint = TVector3f{0, 0, 0};
  if (TSysModel* output = OutputMesh(); output && FInputModel && FInputModel != output) {
    output->Assign(*FInputModel);
    output->RenderInvalid = 1;
  }
  DestinationModel = LinkedModel();
  // A backup without vertices means none has been kept yet; assigning it would empty the aux
  // model.
  if (TSysModel* aux = AuxModel(); aux && AuxModelBackup && AuxModelBackup->Vertices.Count > 0) {
    aux->Assign(*AuxModelBackup);
    aux->RenderInvalid = 1;
  }
}

// ---- Rebuild

void TORegisterFeature::Rebuild() {
  RebuildOntoLinkedModel(DestinationModel, [this](TSysModel& output) { Register(output); });
}

void TORegisterFeature::RunComponent(TOperationComponent& component) {
  // The hook sees the component with its settings filled in, just before it runs, and can still
  // change them.
  if (OnExecute) OnExecute(component);
  // A result code the component reports is not an error here: the feature
  // takes whatever transform and error figure it left.
  component.Execute();
}

void TORegisterFeature::Register(TSysModel& Output) {
  // Starting from the input again keeps an earlier result from being registered a second time.
  // When input and output are the same object, the work is done in place.
  if (FInputModel && FInputModel != &Output) Output.Assign(*FInputModel);
  TGauge* gauge = GetGauge();
  if (gauge) gauge->SetVisible(/*value=*/true);
  SetProgress(0);
  TAssemblyForm* document = GetAssemblyForm();
  switch (TransformType) {
    case trtPointMatch:
    case trtRBFStandard:
    case trtRBFScale:
    case trtRBFWarp: {
      TpuMixedRegisterComponentA reg;
      // This component gets no separate input model; it works on the copy already in Output.
      reg.OModel = &Output;
      reg.TemplateModel = DestinationModel;
      reg.SourcePoint = InputMatchPoint;
      reg.DestinationPoint = DestMatchPoint;
      reg.TransformType = TransformType;
      reg.ICPLoops = iICPLoops;
      reg.Radius = Radius;
      reg.MatchPercentage = MatchPercentage;
      reg.ProgressStart = GetProgressMin();
      reg.ProgressEnd = GetProgressMax();
      reg.ProgressGauge = gauge;
      reg.OnStep = [document] {
        if (document) document->Redraw();
      };
      reg.DrawSteps = DrawSteps;
      RunComponent(reg);
      LastTransform = reg.Matrix;
      RegisterError = reg.Error;
      // Emptied first, so that no vectors of an earlier run stay behind.
      StepVectors.clear();
      reg.CopyMatchVectors(StepVectors);
      TransformedInputPoint = PointTransform4x4f(InputMatchPoint, LastTransform);
      break;
    }
    case trtICP: {
      // Set before the run, so an exception in the component leaves the identity and not the
      // transform of an earlier run.
      LastTransform = IdentityMatrix4x4f;
      TICPRegistrationOperation reg;
      reg.IModel = FInputModel;
      reg.OModel = &Output;
      reg.ReferenceModel = DestinationModel;
      reg.Iterations = iICPLoops;
      reg.ErrorThreshold = 0.001;
      reg.Offset = 0;
      RunComponent(reg);
      LastTransform = reg.Matrix;
      RegisterError = static_cast<float>(reg.GetFinalError());
      TransformedInputPoint = PointTransform4x4f(InputMatchPoint, LastTransform);
      // Here the matrix is applied to the output by the feature itself. The mixed, ew and cast
      // cases take the output as their component left it.
      Output.TransformBy(LastTransform, /*TransformCornerNormals=*/true);
      break;
    }
    case trtewRegistration: {
      // When skipped, the output stays the plain copy of the input made above and LastTransform
      // keeps its value.
      if (SkipRegistration) break;
      TewRegistrationComponentA reg;
      reg.IModel = FInputModel;
      reg.OModel = &Output;
      reg.Destination = DestinationModel;
      reg.DestMatchPoint = DestMatchPoint;
      reg.InputMatchPoint = InputMatchPoint;
      reg.MaxIterations = iICPLoops;
      // The published settings change their meaning with the type: Radius is the cut-off here and
      // the search distance for trtymRegistration, and MatchPercentage is the sample percentage in
      // both.
      reg.CutOff = Radius;
      reg.SamplePercentage = MatchPercentage;
      reg.ProgressStart = GetProgressMin();
      reg.ProgressEnd = GetProgressMax();
      reg.ProgressGauge = gauge;
      reg.OnlySelectedFacets = OnlySelectedFacets;
      RunComponent(reg);
      LastTransform = reg.Transform;
      RegisterError = static_cast<float>(std::fabs(reg.MeanAbs));
      break;
    }
    case trtImpressionRegistration:
      RegisterImpression(Output);
      break;
    case trtCastAutoRegistration: {
      if (SkipRegistration) break;
      TocCastAutoRegisterComponentA reg;
      reg.IModel = FInputModel;
      reg.OModel = &Output;
      reg.ReferenceModel = DestinationModel;
      reg.MaxPtPlaneDist = MaxPtPlaneDist;
      reg.MinZValue = MinZValue;
      reg.DotProdThresh = DotProdThresh;
      RunComponent(reg);
      // The component ends with this case, so its outlines are copied out.
      BackPlaneOutline = CopyOutline(reg.Outlines[0]);
      SidePlaneOutline = CopyOutline(reg.Outlines[1]);
      ContactPoint = reg.ContactPoint;
      ContactNormal = reg.ContactNormal;
      LastTransform = reg.Transform;
      CastAligned = reg.Done;
      break;
    }
    case trtymRegistration: {
      if (SkipRegistration) break;
      // Stays empty unless the cylinder stage runs; the fallback below relies on that to know
      // whether there is a rough placement.
      std::vector<TMatrix4x4d> start;
      if (RoughRegType == trrCylinder) {
        TymCylinderRoughRegistrationComponentA rough;
        rough.OModel = &Output;
        rough.ReferenceModel = DestinationModel;
        rough.DestMatchPoint = DestMatchPoint;
        rough.Offset = CylinderOffset;
        rough.OnlySelectedFacets = OnlySelectedFacets;
        RunComponent(rough);
        start.push_back(Matrix4x4fTo4x4d(rough.Transform));
      }
      TymRegistrationComponentA reg;
      reg.IModel = FInputModel;
      reg.OModel = &Output;
      reg.ReferenceModel = DestinationModel;
      reg.SearchDistance = Radius;
      reg.SamplePercentage = MatchPercentage;
      reg.NormalThreshold = 0.8;
      reg.Selection = OnlySelectedFacets;
      reg.StartTransforms = start;
      reg.ProgressStart = GetProgressMin();
      reg.ProgressEnd = GetProgressMax();
      reg.ProgressGauge = gauge;
      RunComponent(reg);
      LastTransform = Matrix4x4dTo4x4f(reg.ResultTransform);
      // A fine stage that matched nothing from the rough placement would put
      // the model back where it was loaded, far from the picked cylinder:
      // the rough placement stands instead.
      if (!reg.Matched && !start.empty()) {
        LastTransform = Matrix4x4dTo4x4f(start.front());
        // The stages above worked on Output, so the rough transform is applied to fresh input
        // geometry.
        if (FInputModel && FInputModel != &Output) Output.Assign(*FInputModel);
        Output.TransformBy(LastTransform, /*TransformCornerNormals=*/true);
      }
      break;
    }
    default:
      break;
  }
  Output.RecalcNormals(nullptr, true, true);
  if (TSysModel* aux = AuxModel()) {
    // The backup must be taken before the move, since ResetRegistration restores the aux from it.
    AuxModelBackup->Assign(*aux);
    aux->TransformBy(LastTransform, /*TransformCornerNormals=*/true);
    aux->RenderInvalid = 1;
  }
  SetProgress(100);
  if (document) document->Redraw();
  Output.RenderInvalid = 1;
  // Reached whatever result code a component reported; only an exception on the way skips it.
  SetRebuildSucceeded(/*value=*/true);
}

// Works in two stages with one component object, so settings not changed in between carry over.
// The first run places the output roughly from the picks and marked side facets; then iICPLoops
// runs on all facets refine it under tightening limits. DestinationModel is used without a test
// and must be set.
void TORegisterFeature::RegisterImpression(TSysModel& Output) {
  TewRegistrationComponentA reg;
  reg.IModel = FInputModel;
  reg.OModel = &Output;
  reg.Destination = DestinationModel;
  reg.MaxIterations = 5;
  reg.CutOff = 1.0;
  reg.SamplePercentage = MatchPercentage;
  reg.OnlyStereoPoints = false;
  reg.OnlySelectedFacets = true;
  reg.NormalCheck = 0;
  reg.RoughRegistrationOn = true;
  reg.CalculateQC = false;
  reg.DestMatchPoint = DestMatchPoint;
  reg.InputMatchPoint = InputMatchPoint;
  reg.ProgressStart = GetProgressMin();
  reg.ProgressEnd = GetProgressMax();
  reg.ProgressGauge = GetGauge();
  // Stage one matches only the side walls around the two picks, where the
  // upper and the lower impression meet.
  for (auto [model, point] : {std::pair{DestinationModel, DestMatchPoint}, std::pair{&Output, InputMatchPoint}}) {
    // Bit 0 is the facet selection. It is cleared on both models so that only facets near the
    // picks take part, which also discards a selection made earlier.
    model->Facets.AndFlags(~1u);
    SelectSideFacetsNearPoint(*model, point, 1);
  }
  RunComponent(reg);
  LastTransform = reg.Transform;
  reg.OnlySelectedFacets = false;
  reg.RoughRegistrationOn = false;
  reg.MaxIterations = 3;
  // The picks have served the rough stage, and the output has moved since, so they are withdrawn
  // for the refinement.
  reg.DestMatchPoint = reg.InputMatchPoint = TVector3f{0, 0, 0};
  for (int32_t i = 1; i <= iICPLoops; ++i) {
    // With iICPLoops at 4, f runs 0.25, 0.5, 0.75, 1; CutOff falls 0.8, 0.6, 0.4, 0.2 and
    // NormalCheck rises 0.225, 0.45, 0.675, 0.9. With 0 loops the body is never entered, so
    // nothing is divided by zero and the rough transform stands.
    const double f = static_cast<double>(i) / iICPLoops;
    reg.CutOff = 1 - 0.8 * f;
    reg.NormalCheck = 0.9 * f;
    // Quality figures are wanted from the last pass only, as MeanAbs is read after the loop.
    reg.CalculateQC = i == iICPLoops;
    RunComponent(reg);
    // Each pass yields a further step, which is combined with the motion so far; the newest step
    // is the first argument, and swapping the two would give a different motion.
    LastTransform = MatrixMultiply4x4f(reg.Transform, LastTransform);
  }
  // Removes the marks of the first stage, so they do not stay behind as a selection on either
  // model.
  Output.Vertices.AndFlags(~1u);
  Output.Facets.AndFlags(~1u);
  DestinationModel->Facets.AndFlags(~1u);
  RegisterError = static_cast<float>(std::fabs(reg.MeanAbs));
  SetHeader(Output, "Teeth Impression reg");
  InputMatchPoint = PointTransform4x4f(InputMatchPoint, LastTransform);
}

void RegisterRegisterFeature() {
  RegisterFeatureClass("TORegisterFeature",
                       [](TAssyForm* document) { return std::make_unique<TORegisterFeature>(document); });
}

namespace {
// The comma expression runs the registration during static initialisation; the constant exists
// only to trigger that call.
const bool kORegisterFeatureRegistered = (RegisterRegisterFeature(), true);
}  // namespace
