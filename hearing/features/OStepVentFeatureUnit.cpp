/*
 * Cuts a small vent body into a shell mesh and rounds the edge that the cut leaves. The chosen ID
 * picks an entry of the materials file; BuildStepVentModel turns it into a mesh in its own
 * coordinates, PlaceStepVentModel scales, tilts and moves a copy, and CutStepVent subtracts that
 * copy. Rebuild runs these steps in order on a work mesh, after ComputeFilletFrame has taken the
 * reference plane from the linked fillet. The found entry and both meshes are cached between runs,
 * and a changed ID drops all three.
 */
#include "hearing/features/OStepVentFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/dovComponentUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/files/SysModelFiles.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puFilletComponentA.h"
#include "tools/qeCreateCylinderComponentA.h"

WB_REGISTER_CLASS(TOStepVentFeature);

namespace {

constexpr float kStepVentDegToRad = 3.14159265358979323846f / 180.0f;

// The four vectors of the record's class data.
constexpr size_t kStepVentVectorBytes = 4 * 12;

// The matrix whose columns are the axes X, Y, Z, with Origin as translation.
TMatrix4x4f StepVentFrameMatrix(const TVector3f& x, const TVector3f& y, const TVector3f& z, const TVector3f& origin) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 3; ++r) {
    m[r][0] = x[r];
    m[r][1] = y[r];
    m[r][2] = z[r];
    m[r][3] = origin[r];
  }
  return m;
}

}  // namespace

// Declared in the order the header gives for the record: fillet link, ID, YScale, Tilt.
void TOStepVentFeature::DeclareProperties(TPropertyTable<TOStepVentFeature>& p) {
  WB_PROPERTY(FeatureLinkFillet);
  WB_PROPERTY(StepVentID);
  WB_PROPERTY(YScale);
  WB_PROPERTY(Tilt);
}

TOStepVentFeature::TOStepVentFeature(TAssemblyForm* document) : TOFeature(document) { Initialize(document); }

TOStepVentFeature::~TOStepVentFeature() = default;

// Resets only the two borrowed pointers and the editing flag; the fillet link, the chosen ID, the
// placement and the cached models stay as they are.
void TOStepVentFeature::Initialize(TAssemblyForm* /*document*/) {
  Ear = nullptr;
  MaterialsFile = nullptr;
  Editing = false;
}

TSysModel* TOStepVentFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

// The squared length is compared: a unit vector gives 1.0 and counts as placed, the zero vector
// written by ClearStepVent does not. The vector thus doubles as the placed flag, and saving it
// saves that state too.
bool TOStepVentFeature::IsPlaced() const { return VectorSqrLength3f(vnStepVentSel) > 0.9f; }

void TOStepVentFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  document->RegisterText(kErrorKey, kErrorText, filter);
  document->RegisterText(kOpenLoopKey, kOpenLoopText, filter);
  document->RegisterText(kCadMissingKey, kCadMissingText, filter);
}

// ---- Links

void TOStepVentFeature::SetFilletLink(TFeature* feature) {
  auto* fillet = dynamic_cast<TOFilletFeature*>(feature);
  if (!fillet) return;
  if (FFillet && FFillet != fillet) FFillet->RemoveDependantFeature(this);
  // A result of 0 means the dependency was not taken, so the fillet is not stored as the link
  // either.
  if (fillet->AddDependantFeature(this) == 0) return;
  FFillet = fillet;
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOStepVentFeature::UnlinkFeature(TFeature* feature) {
  TOFeature::UnlinkFeature(feature);
  // The fillet is not owned here, so the pointer has to go as soon as the link is dissolved.
  if (feature && feature == FFillet) FFillet = nullptr;
}

uint16_t TOStepVentFeature::GetFeatureLinkFillet() const {
  TAssemblyForm* document = GetAssemblyForm();
  if (!FFillet || !document) return 0;
  const int32_t index = document->GetFeatureIndex(FFillet);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

void TOStepVentFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  // The index is taken and zeroed first, so a second call changes nothing. Index 0 keeps the
  // present link, while an index that names something other than a fillet removes it.
  const uint16_t index = FPendingFillet;
  FPendingFillet = 0;
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || index == 0) return;
  if (auto* fillet = dynamic_cast<TOFilletFeature*>(document->GetFeatureByIndex(index))) {
    SetFilletLink(fillet);
  } else {
    if (FFillet) FFillet->RemoveDependantFeature(this);
    FFillet = nullptr;
  }
}

// ---- Step vent choice

void TOStepVentFeature::SetStepVentID(const std::string& value) {
  // Setting the same ID again keeps the placement and the cached meshes. The offered list is not
  // rebuilt by a new ID; that takes ForgetOfferedStepVents.
  if (value == StepVentID) return;
  StepVentID = value;
  if (value.empty()) vnStepVentSel = {0, 0, 0};
  FCurrent = nullptr;
  FStepVentModel.reset();
  FPlacedModel.reset();
}

TStepVent* TOStepVentFeature::GetStepVent() {
  // Only a successful search is remembered; a miss is looked up again on the next call, so an ID
  // set before the materials file is found later.
  if (FCurrent) return FCurrent;
  if (!MaterialsFile || !MaterialsFile->GetStepVents() || StepVentID.empty()) return nullptr;
  FCurrent = MaterialsFile->GetStepVents()->Find(StepVentID);
  return FCurrent;
}

const std::vector<std::pair<std::string, TStepVent*>>& TOStepVentFeature::GetOfferedStepVents() {
  if (FOfferedBuilt) return FOffered;
  FOffered.clear();
  // Set before the materials file is checked, so an empty answer is cached as well. Once the file,
  // the ear or the placement changes, ForgetOfferedStepVents has to be called to see the effect.
  FOfferedBuilt = true;
  if (!MaterialsFile || !MaterialsFile->GetStepVents()) return FOffered;
  // A placed step vent that has since become inactive stays in the list, so that the current
  // choice can still be shown. It must still pass the restriction test below.
  TStepVent* current = IsPlaced() ? GetStepVent() : nullptr;
  const TStepVentList& list = *MaterialsFile->GetStepVents();
  for (int32_t i = 0; i < list.Count(); ++i) {
    TStepVent* s = list.Items(i);
    if (!s || (!s->Active && s != current)) continue;
    const THearingInstrumentRestriction* r = s->GetRestriction();
    // Without an order only an unrestricted step vent can apply.
    const bool allowed = Ear ? r->IsSatisfied(*Ear, *MaterialsFile) : r->GetCategory() == hircNone;
    if (allowed) FOffered.emplace_back(s->Name, s);
  }
  return FOffered;
}

// The result counts within the offered list, not within the materials file's list; -1 means the ID
// is not offered.
int32_t TOStepVentFeature::IndexOfOffered(const std::string& id) {
  const auto& offered = GetOfferedStepVents();
  for (size_t i = 0; i < offered.size(); ++i)
    if (offered[i].second && offered[i].second->ID == id) return static_cast<int32_t>(i);
  return -1;
}

void TOStepVentFeature::ClearStepVent() {
  // Zeroing this vector is what makes IsPlaced false. The ID and the cached meshes remain, so the
  // same step vent can be placed again without being built anew.
  vnStepVentSel = {0, 0, 0};
  TSysModel* output = OutputMesh();
  if (FInputModel && output && FInputModel != output) output->Assign(*FInputModel);
}

// ---- Geometry

TVector3f TOStepVentFeature::FrameNormal() const { return {FilletFrame[0][1], FilletFrame[1][1], FilletFrame[2][1]}; }

TVector3f TOStepVentFeature::FrameOrigin() const { return {FilletFrame[0][3], FilletFrame[1][3], FilletFrame[2][3]}; }

// Tilt 0 gives the normal itself and 90 gives Direction; Tilt 30 gives 0.866 of the normal plus
// 0.5 of Direction.
TVector3f TOStepVentFeature::AxisT() const {
  const TVector3f n = FrameNormal();
  const double a = double(Tilt) * kStepVentDegToRad;
  const TVector3f t = VectorAdd3f(VectorScale3f(n, float(std::cos(a))), VectorScale3f(Direction, float(std::sin(a))));
  return VectorNormalize3f(t);
}

void TOStepVentFeature::ComputeFilletFrame() {
  if (!FFillet) return;
  TVector3f y = FFillet->PlaneNormal;
  // A plane normal well short of unit length counts as not set, and +Y stands in for it.
  y = VectorSqrLength3f(y) < 0.9f ? TVector3f{0, 1, 0} : VectorNormalize3f(y);
  // For a normal of (0,1,0) this gives X = (1,0,0) and then Z = (0,0,1), the unturned frame. A
  // normal within about half a degree of the Z axis makes the product nearly zero, so the X axis
  // is used as the helper instead.
  TVector3f x = VectorCross3f(y, {0, 0, 1});
  if (VectorSqrLength3f(x) < 0.0001f) x = VectorCross3f(y, {1, 0, 0});
  x = VectorNormalize3f(x);
  const TVector3f z = VectorCross3f(x, y);
  FilletFrame = StepVentFrameMatrix(x, y, z, FFillet->SliceCentroid);
}

// Both meshes are dropped first, so a failure or an unknown kind of geometry leaves none behind
// that belongs to an earlier choice.
void TOStepVentFeature::BuildStepVentModel() {
  FStepVentModel.reset();
  FPlacedModel.reset();
  TStepVent* vent = GetStepVent();
  if (!vent) return;
  auto model = std::make_unique<TSysModel>();
  if (auto* cylinder = dynamic_cast<const TsvgtSVGeometryCylinderData*>(vent->Geometry.get())) {
    TqeCreateCylinderComponentA c;
    c.Model = model.get();
    c.Normal = {0, 1, 0};
    c.Origin = {0, 0, 0};
    // The component's top is the step vent's bottom: the diameters cross.
    c.CylinderDiameterTop = cylinder->BtmDiameter;
    c.CylinderDiameterBottom = cylinder->TopDiameter;
    // The body is one unit longer than the stated height, and YScale later stretches that unit
    // too: height 3 with YScale 2 becomes (3 + 1) * 2 = 8.
    c.CylinderHeight = cylinder->Height + 1.0f;
    c.CylinderSlices = 7;
    c.FilletCylinder = cylinder->BtmFillet > 0;
    c.FilletRadius = cylinder->BtmFillet;
    c.Precision = 0.01f;
    if (c.Execute() != 0) throw Exception(c.GetMessageString());
  } else if (auto* cad = dynamic_cast<const TsvgtSVGeometryCADFileData*>(vent->Geometry.get())) {
    const std::string fileName = cad->FileName.empty() ? std::string() : ComponentModelFileName(cad->FileName);
    if (fileName.empty() || !FileExists(fileName)) {
      TAssemblyForm* document = GetAssemblyForm();
      throw Exception(document ? document->Text(kCadMissingKey, kCadMissingText) : std::string(kCadMissingText));
    }
    model->LoadFromFile(fileName, nullptr, 0, 100, /*Repair=*/false);
    // No triangle edges; back faces culled.
    model->DisplayFlags = static_cast<uint8_t>((model->DisplayFlags & ~2u) | 8u);
  } else {
    return;
  }
  FStepVentModel = std::move(model);
  // Runs only when the mesh is built, not when a cached one is placed again. A new feature starts
  // with YScale 0, which is lifted to the minimum here; without that the body would be flattened
  // to nothing.
  YScale = std::max(YScale, vent->MinYScale);
  YScale = std::min(YScale, vent->MaxYScale);
  Tilt = std::max(Tilt, vent->MinTilt);
  Tilt = std::min(Tilt, vent->MaxTilt);
}

void TOStepVentFeature::PlaceStepVentModel() {
  if (!FStepVentModel) BuildStepVentModel();
  if (!FStepVentModel) {
    if (FPlacedModel) FPlacedModel->ClearMesh();
    return;
  }
  if (!FPlacedModel) FPlacedModel = std::make_unique<TSysModel>();
  TSysModel& placed = *FPlacedModel;
  // Each placement starts from the untouched base mesh, so scale, tilt and position never add up
  // over several rebuilds.
  placed.Assign(*FStepVentModel);
  // Scaling has to come before the tilt: it stretches the body along its own Y, whereas afterwards
  // it would skew the tilted body.
  ScaleModelXYZ(&placed, 1.0f, YScale, 1.0f);
  const double a = double(Tilt) * kStepVentDegToRad;
  placed.TransformBy(RotationMatrixZ4x4f(float(std::sin(a)), float(std::cos(a))), true);
  const TVector3f n = FrameNormal();
  const TVector3f minusN = VectorScale3f(n, -1.0f);
  const TVector3f z = VectorNormalize3f(VectorCross3f(Direction, minusN));
  // Maps the model's X to Direction and its Y to minus the normal, so an untilted body points into
  // the shell. Direction must be a unit vector across the normal, or the matrix distorts the mesh.
  placed.TransformBy(StepVentFrameMatrix(Direction, minusN, z, Position), true);
  placed.RecalcNormals(nullptr, true, true);
  placed.RenderInvalid = 1;
}

// Changes the shell in place and may throw with it half cut, so callers pass a mesh they can
// discard.
void TOStepVentFeature::CutStepVent(TSysModel& shell) {
  if (!FPlacedModel || FPlacedModel->Facets.Count == 0) return;
  TSysModel copy;
  // The copy is the cut's input while the shell receives the result; it also keeps the splines and
  // objects that are put back at the end.
  copy.Assign(shell);
  TpuCavityComponentB cavity;
  cavity.IModel = &copy;
  cavity.ProbeModel = FPlacedModel.get();
  cavity.OModel = &shell;
  cavity.CavityMethod = cmSUB;
  cavity.CreateCutBoundaries = true;
  cavity.ProgressGauge = GetGauge();
  const int32_t result = cavity.Execute();
  // A run that fails without raising leaves the shell in whatever state the
  // cut reached: it is a failure like any other.
  if (result != 0)
    throw Exception(cavity.MessageText.empty() ? "the step vent could not be subtracted from the shell"
                                               : cavity.MessageText);
  TSysBoundaryList* loops = cavity.GetCutBoundaryList();
  if (loops && loops->Count > 0) {
    // The rounding needs closed edge loops. An open one means the body runs over a rim of the
    // shell, and the user is asked to move it.
    for (const TSysEdgeVertexPtrList* loop : *loops)
      if (!loop->Circular) {
        TAssemblyForm* document = GetAssemblyForm();
        throw Exception(document ? document->Text(kOpenLoopKey, kOpenLoopText) : std::string(kOpenLoopText));
      }
    TStepVent* vent = GetStepVent();
    TpuFilletComponentA fillet;
    fillet.IModel = nullptr;
    fillet.OModel = &shell;
    fillet.Method = fmLoft;
    fillet.Radius = vent ? vent->FilletRadius : 0.0f;
    fillet.SetEdgeTSysEdge(loops->First);
    // A fillet that gave up has already cut its band out of the shell.
    if (fillet.Execute() != 0)
      throw Exception(fillet.MessageText.empty() ? "the step vent's edge could not be rounded" : fillet.MessageText);
  }
  // The splines belong to the mesh before the cut, so they are copied back from there and snapped
  // onto the new surface.
  shell.Splines->Clear();
  if (copy.Splines) {
    for (const TSysSpline* s : *copy.Splines) shell.Splines->Add(TSysSpline::CreateCopy(*s, /*CopyModel=*/false));
    shell.Splines->SnapToModel(&shell, 0.001f);
  }
  if (shell.SysObjects && copy.SysObjects) shell.SysObjects->Assign(*copy.SysObjects);
  shell.RenderInvalid = 1;
}

// ---- Rebuild

void TOStepVentFeature::Rebuild() {
  TOFeature::Rebuild();
  SetRebuildSucceeded(false);
  TSysModel* output = OutputMesh();
  try {
    if (!BeginRebuildSync(3)) return;
    // Starting from the input again keeps a second rebuild from cutting into an already cut shell.
    if (output && FInputModel && FInputModel != output) output->Assign(*FInputModel);
    if (output && IsPlaced() && !Editing) {
      // The fillet may have moved since the last run. Without a link the frame last computed stays
      // in use.
      if (FFillet) ComputeFilletFrame();
      PlaceStepVentModel();
      // The cut runs on a work copy so that a failure leaves the output as
      // it was.
      TSysModel work;
      work.Assign(*output);
      CutStepVent(work);
      output->Assign(work);
      output->RenderInvalid = 1;
    }
    EndRebuildSync(3);
    SetRebuildSucceeded(true);
  } catch (const EAbort&) {
    // An abort passes on to the caller without a report and without the output being reset here.
    throw;
  } catch (const std::exception& e) {
    if (output && FInputModel && FInputModel != output) output->Assign(*FInputModel);
    ReportError(kErrorKey, kErrorText, std::string("\n") + e.what());
    SetRebuildSucceeded(false);
  }
}

// ---- Files

void TOStepVentFeature::SaveToStream(TStream& stream) {
  TOFeature::SaveToStream(stream);
  // The four vectors are written in the order LoadFromStream reads them; a change to one needs the
  // same change in the other.
  SavePropertyBlock(stream, kRecordVersion, [this](TStream& data) {
    TByteWriter w(data);
    WriteVector3f(w, Position);
    WriteVector3f(w, Direction);
    WriteVector3f(w, ptStepVentSel);
    WriteVector3f(w, vnStepVentSel);
    w.Flush();
  });
}

void TOStepVentFeature::LoadFromStream(TStream& stream) {
  TOFeature::LoadFromStream(stream);
  // All four vectors are read or none: they need 4 * 12 = 48 bytes, so with 47 left the present
  // values stay.
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    // A short block keeps the vectors it cannot hold whole.
    if (data.GetSize() - data.GetPosition() < static_cast<int64_t>(kStepVentVectorBytes)) return;
    TByteReader r(data);
    Position = ReadVector3f(r);
    Direction = ReadVector3f(r);
    ptStepVentSel = ReadVector3f(r);
    vnStepVentSel = ReadVector3f(r);
  });
}

void TOStepVentFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "Position", Position);
  XMLWriteVector3f(node, "Direction", Direction);
  XMLWriteVector3f(node, "ptStepVentSel", ptStepVentSel);
  XMLWriteVector3f(node, "vnStepVentSel", vnStepVentSel);
}

void TOStepVentFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "Position", Position);
  XMLReadVector3f(node, "Direction", Direction);
  XMLReadVector3f(node, "ptStepVentSel", ptStepVentSel);
  XMLReadVector3f(node, "vnStepVentSel", vnStepVentSel);
}

// The lambda passes a TAssyForm where the constructor takes a TAssemblyForm, so the full type must
// be known here for the pointer to convert.
void RegisterStepVentFeature() {
  RegisterFeatureClass("TOStepVentFeature", [](TAssyForm* d) { return std::make_unique<TOStepVentFeature>(d); });
}

WB_LINKED_REGISTRAR(OStepVentFeatureUnit, RegisterStepVentFeature());
