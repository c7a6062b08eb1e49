#include "hearing/placement/HearingInstrumentComponentsUnit.h"

#include <algorithm>
#include <utility>

#include "features/SplineRecordUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/ComponentRecordIO.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

using namespace component_record;

namespace {

constexpr float kCollisionCutY = -0.05f;
constexpr uint16_t kMainElectronicsSubVersion = 1;
constexpr uint32_t kControlPointColor = 0xFF0000;
constexpr uint32_t kEndPointColor = 0x808000;

// Removes what lies above y = -0.05. The plane cut leaves a model alone
// that the plane does not pass through, so a model wholly above it is
// emptied here; one wholly below stays. The cut reports its failures in its
// result and gives the model back as it was.
void CutAtCollisionPlane(TSysModel& model) {
  float smallest = 1e6f;
  float largest = -1e6f;
  for (TSysVertex* v : model.Vertices) {
    const float d = v->Y - kCollisionCutY;
    smallest = std::min(smallest, d);
    largest = std::max(largest, d);
  }
  if (smallest > 0) {
    model.Clear();
  } else if (largest > 0) {
    TwyPlaneCutComponentA cut;
    cut.OModel = &model;
    cut.PlanePoint = MakeVector3f(0, kCollisionCutY, 0);
    cut.PlaneNormal = MakeVector3f(0, 1, 0);
    cut.Execute();
  }
}

// The collision file when it exists, else a copy of the visual model.
std::unique_ptr<TSysModel> CollisionSource(const std::string& fileName, TUpDirection up, TSysModel* visual) {
  auto model = std::make_unique<TSysModel>();
  const std::string file = fileName.empty() ? std::string() : NativePath(fileName);
  if (!file.empty() && FileExists(file)) {
    model->LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
    RotateToUpDirection(*model, up);
  } else if (visual) {
    model->Assign(*visual);
  }
  return model;
}

}  // namespace

// ---------------------------------------------------------------------------
// Main electronics

THearingInstrumentMainElectronicsComponent::THearingInstrumentMainElectronicsComponent()
    : TdovFloatingComponent(ctCUSTOM1) {}

THearingInstrumentMainElectronicsComponent::~THearingInstrumentMainElectronicsComponent() = default;

TSysModel* THearingInstrumentMainElectronicsComponent::GetVisualSysModel() {
  if (!mandrelMode_) return TdovFloatingComponent::GetVisualSysModel();
  if (!visualSysModel_ && !visualModelWithMandrel_.empty()) {
    LoadModelFile(visualSysModel_, visualModelWithMandrel_, VisualUpDirection);
    FireVisualModelLoaded();
  }
  return visualSysModel_.get();
}

TSysModel* THearingInstrumentMainElectronicsComponent::GetCollisionSysModel() {
  if (!collisionSysModel_) {
    std::unique_ptr<TSysModel> model = CollisionSource(CollisionFileOfMode(), VisualUpDirection, GetVisualSysModel());
    CutAtCollisionPlane(*model);
    collisionSysModel_ = std::move(model);
  }
  return collisionSysModel_.get();
}

TSysModel* THearingInstrumentMainElectronicsComponent::GetUncutCollisionSysModel() {
  if (!uncutCollisionSysModel_) {
    const std::string& name = CollisionFileOfMode();
    const std::string file = name.empty() ? std::string() : NativePath(name);
    if (!file.empty() && FileExists(file)) {
      auto model = std::make_unique<TSysModel>();
      model->LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
      RotateToUpDirection(*model, VisualUpDirection);
      uncutCollisionSysModel_ = std::move(model);
    }
  }
  return uncutCollisionSysModel_.get();
}

void THearingInstrumentMainElectronicsComponent::SetCollisionModel(const std::string& Value) {
  if (Value != collisionModel_) uncutCollisionSysModel_.reset();
  TdovFloatingComponent::SetCollisionModel(Value);
}

void THearingInstrumentMainElectronicsComponent::SetVisualModelWithMandrel(const std::string& Value) {
  if (Value != visualModelWithMandrel_) visualSysModel_.reset();
  visualModelWithMandrel_ = Value;
}

void THearingInstrumentMainElectronicsComponent::SetCollisionModelWithMandrel(const std::string& Value) {
  if (Value != collisionModelWithMandrel_) {
    collisionSysModel_.reset();
    // The uncut model of mandrel mode is read from this name as well.
    uncutCollisionSysModel_.reset();
  }
  collisionModelWithMandrel_ = Value;
}

void THearingInstrumentMainElectronicsComponent::SetTiltLimitZ(int32_t Value) { tiltLimitZ_ = std::max(Value, 5); }

void THearingInstrumentMainElectronicsComponent::SetTiltLimitX(int32_t Value) { tiltLimitX_ = std::max(Value, 5); }

void THearingInstrumentMainElectronicsComponent::SetMandrelMode(bool Value) {
  if (Value != mandrelMode_) {
    visualSysModel_.reset();
    collisionSysModel_.reset();
    // The uncut model comes from the mode's file too.
    uncutCollisionSysModel_.reset();
  }
  mandrelMode_ = Value;
}

void THearingInstrumentMainElectronicsComponent::SaveToStream(TStream& Stream) {
  TdovFloatingComponent::SaveToStream(Stream);
  WriteU16(Stream, kMainElectronicsSubVersion);
  WriteBool(Stream, CenterInPlane);
  WriteBool(Stream, LockToInitialPlane);
  WriteBool(Stream, UseMandrel);
  WriteBool(Stream, AlreadyAligned);
  WriteText(Stream, visualModelWithMandrel_);
  WriteText(Stream, collisionModelWithMandrel_);
  LockToXZPlane = LockToInitialPlane;
}

void THearingInstrumentMainElectronicsComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovFloatingComponent::LoadFromStream(Stream, Version);
  TRecordReader r(Stream);
  if (Version == 8) {
    uint16_t subVersion = 0;
    if (!r.U16(subVersion) || subVersion < 1) return;
    if (!r.Bool(CenterInPlane) || !r.Bool(LockToInitialPlane) || !r.Bool(UseMandrel) || !r.Bool(AlreadyAligned)) return;
    if (r.Text(visualModelWithMandrel_)) r.Text(collisionModelWithMandrel_);
  } else if (Version == 1) {
    if (r.Bool(CenterInPlane)) r.Bool(LockToInitialPlane);
  } else {
    if (!r.Bool(CenterInPlane) || !r.Bool(LockToInitialPlane) || !r.Bool(UseMandrel)) return;
    if (r.Text(visualModelWithMandrel_)) r.Text(collisionModelWithMandrel_);
  }
}

// ---------------------------------------------------------------------------
// Transducer

THearingInstrumentTransducerComponent::THearingInstrumentTransducerComponent()
    : TdovFloatingComponent(ctCUSTOM2), AlignmentSection(std::make_unique<TvoSlice>()) {}

THearingInstrumentTransducerComponent::~THearingInstrumentTransducerComponent() = default;

// ---------------------------------------------------------------------------
// Initial vent

THearingInstrumentInitialVentComponent::THearingInstrumentInitialVentComponent()
    : TdovSurfaceComponent(ctCUSTOM3), Spline(std::make_unique<TSysSpline>()) {
  // A new vent takes its points first; a stored one keeps its record's flag.
  Spline->AllSet = false;
}

THearingInstrumentInitialVentComponent::~THearingInstrumentInitialVentComponent() = default;

void THearingInstrumentInitialVentComponent::DeclareProperties(
    TPropertyTable<THearingInstrumentInitialVentComponent>& p) {
  // Read into the component's own spline, never replaced.
  WB_FIELD_RO(Spline);
  WB_FIELD(VentID);
  WB_FIELD(IconFilename);
}

TSysModel* THearingInstrumentInitialVentComponent::GetVisualSysModel() {
  TSysModel* model = TdovSurfaceComponent::GetVisualSysModel();
  if (model) return model;
  visualSysModel_ = std::make_unique<TSysModel>();
  visualSysModel_->Color = 0xFF0000;
  RotateToUpDirection(*visualSysModel_, VisualUpDirection);
  return visualSysModel_.get();
}

TPicture* THearingInstrumentInitialVentComponent::GetThumbnail() {
  if (!thumbnail_ && !IconFilename.empty()) {
    const std::string file = ComponentModelFileName(IconFilename);
    if (FileExists(file)) thumbnail_ = std::make_unique<TPicture>(TPicture::LoadFromFile(file));
  }
  return thumbnail_.get();
}

bool THearingInstrumentInitialVentComponent::HitsEndPoint(const TVector3f& P, const TVector3f& D) const {
  if (Spline->PointCount < 2 || !Spline->LastPoint) return false;
  const TSysVertex* last = Spline->LastPoint;
  const TVector3f w = VectorSub3f(MakeVector3f(last->X, last->Y, last->Z), P);
  const float along = VectorDot3f(w, D);
  const float sqrDistance = VectorSqrLength3f(w) - along * along;
  return sqrDistance <= Spline->PointSize * Spline->PointSize;
}

void THearingInstrumentInitialVentComponent::UpdateSpline(bool Highlight, TSysModel* Model) {
  if (!VentSource || !Model) return;
  for (TSysVertex* v : Spline->Points()) v->VertexColor = kControlPointColor;
  const TVentList* vents = VentSource->GetVents();
  const TVent* vent = vents ? vents->Find(VentID) : nullptr;
  if (vent && !vent->SoundBore && Spline->PointCount > 0) {
    Spline->ProjectPoints(Model, /*UseRays=*/false, /*StoreFacets=*/false);
    Spline->UpdateLength(Model);
  }
  if (Highlight && Spline->PointCount > 0) {
    Spline->FirstPoint->VertexColor = kEndPointColor;
    Spline->LastPoint->VertexColor = kEndPointColor;
    Spline->AllSet = true;
  }
}

void THearingInstrumentInitialVentComponent::SaveToStream(TStream& Stream) {
  TdovSurfaceComponent::SaveToStream(Stream);
  WriteSplineToStream(*Spline, Stream, /*Version=*/1);
  WriteText(Stream, VentID);
  WriteText(Stream, IconFilename);
}

void THearingInstrumentInitialVentComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovSurfaceComponent::LoadFromStream(Stream, Version);
  if (Stream.Remaining() <= 0) return;
  // A spline record cut short raises the spline reader's error before the
  // spline changes.
  TSysSpline read;
  ReadSplineFromStream(read, Stream, /*Version=*/1);
  Spline->Clear();
  Spline->Assign(read, /*CopyModel=*/false);
  TRecordReader r(Stream);
  if (r.Text(VentID)) r.Text(IconFilename);
}

// ---------------------------------------------------------------------------
// Optional parts

void THearingInstrumentFreeFloatingComponent::SaveToStream(TStream& Stream) {
  TdovFreeFloatingComponent::SaveToStream(Stream);
  WriteU8(Stream, OptionalComponentType);
}

void THearingInstrumentFreeFloatingComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovFreeFloatingComponent::LoadFromStream(Stream, Version);
  if (Version > 4) TRecordReader(Stream).Enum(OptionalComponentType);
}

void THearingInstrumentGenericSurfaceComponent::SaveToStream(TStream& Stream) {
  TdovGenericSurfaceComponent::SaveToStream(Stream);
  WriteU8(Stream, OptionalComponentType);
}

void THearingInstrumentGenericSurfaceComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovGenericSurfaceComponent::LoadFromStream(Stream, Version);
  if (Version > 4) TRecordReader(Stream).Enum(OptionalComponentType);
}

void THearingInstrumentAttachedComponent::SaveToStream(TStream& Stream) {
  TdovAttachedComponent::SaveToStream(Stream);
  WriteU8(Stream, AttachmentPoint);
  WriteBool(Stream, Applied);
}

void THearingInstrumentAttachedComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovAttachedComponent::LoadFromStream(Stream, Version);
  if (Version <= 5) return;
  TRecordReader r(Stream);
  if (r.Enum(AttachmentPoint)) r.Bool(Applied);
}

// ---------------------------------------------------------------------------
// Fixed component

THearingInstrumentFixedComponent::THearingInstrumentFixedComponent() : TdovReferenceComponent(ctCUSTOM6) {}

TSysModel* THearingInstrumentFixedComponent::GetCollisionSysModel() {
  if (!collisionSysModel_) {
    std::unique_ptr<TSysModel> model = CollisionSource(collisionModel_, VisualUpDirection, GetVisualSysModel());
    CutAtCollisionPlane(*model);
    collisionSysModel_ = std::move(model);
  }
  return collisionSysModel_.get();
}

// ---------------------------------------------------------------------------
// Moving a surface component

void TransformSurfaceComponent(TdovGenericSurfaceComponent* Component, const TMatrix4x4f& M) {
  if (!Component || VectorSqrLength3f(Component->Normal) <= 0.1f) return;
  TdovGenericSurfaceComponent& c = *Component;
  TVector3f t = VectorAdd3f(c.IntersectionPoint, c.TiltDirection);
  c.Point = PointTransform4x4f(c.Point, M);
  c.IntersectionPoint = PointTransform4x4f(c.IntersectionPoint, M);
  c.Normal = VectorNormalize3f(VectorSub3f(c.IntersectionPoint, c.Point));
  t = PointTransform4x4f(t, M);
  c.TiltDirection = VectorNormalize3f(VectorSub3f(t, c.IntersectionPoint));
  TvoSelectionComponentA& selection = *c.Selection;
  if (selection.Count < 1) return;
  if (TssaSelectionPtr* first = selection.GetSelection(0)) {
    if (auto* pick = first->DataAs<TssaClosestSelection>()) {
      pick->Point = PointTransform4x4f(pick->Point, M);
      pick->HitPoint = PointTransform4x4f(pick->HitPoint, M);
      pick->Direction = VectorNormalize3f(VectorSub3f(pick->HitPoint, pick->Point));
    }
  }
  selection.Execute();
}

// ---------------------------------------------------------------------------
// Lists

int32_t TdovComponentList::Add(TdovComponent* Component) {
  const int32_t index = TCustomObjectList::Add(Component);
  if (OnChange) OnChange(this);
  return index;
}

TdovComponent* TdovComponentList::GetComponent(int32_t Index) const {
  return static_cast<TdovComponent*>(TCustomObjectList::Get(Index));
}

TdovComponent* TdovComponentList::LastComponent() const { return GetComponent(Count() - 1); }

int32_t TdovComponentList::IndexOfType(TComponentType Type, int32_t Start) const {
  for (int32_t i = std::max(Start, 0); i < Count(); ++i) {
    const TdovComponent* c = GetComponent(i);
    if (c && c->GetComponentType() == Type) return i;
  }
  return -1;
}

int32_t TdovComponentList::IndexOfMaterialsID(const std::string& ID, int32_t Start) const {
  for (int32_t i = std::max(Start, 0); i < Count(); ++i) {
    const TdovComponent* c = GetComponent(i);
    if (c && c->MaterialsID == ID) return i;
  }
  return -1;
}

int32_t TdovComponentList::IndexOfComponent(const TdovComponent* Component) const {
  if (!Component) return -1;
  const int32_t index = IndexOfMaterialsID(Component->MaterialsID, 0);
  return index >= 0 ? index : IndexOfType(Component->GetComponentType(), 0);
}

int32_t TdovComponentList::IndexOfObject(const TdovComponent* Component) const { return IndexOf(Component); }

void TdovComponentList::SetVisibleForAll(bool Value) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TdovComponent* c = GetComponent(i)) c->SetVisible(Value);
}

void TdovComponentList::SetVisibleForType(TComponentType Type, bool Value) {
  for (int32_t i = 0; i < Count(); ++i) {
    TdovComponent* c = GetComponent(i);
    if (c && c->GetComponentType() == Type) c->SetVisible(Value);
  }
}

void TdovMatrixList::Push(const TMatrix4x4f& M) { TCustomObjectList::Add(new TMatrix4x4fClass(M)); }

TMatrix4x4f TdovMatrixList::Last() const {
  return static_cast<const TMatrix4x4fClass*>(TCustomObjectList::Get(Count() - 1))->Matrix;
}

int32_t TBitmapList::AddBitmap(std::unique_ptr<TPicture> Bitmap) {
  auto item = std::make_unique<TPictureObject>();
  item->Picture = std::move(Bitmap);
  return TCustomObjectList::Add(item.release());
}

TPicture* TBitmapList::GetBitmap(int32_t Index) const {
  return static_cast<const TPictureObject*>(TCustomObjectList::Get(Index))->Picture.get();
}

WB_REGISTER_CLASS(THearingInstrumentMainElectronicsComponent);
WB_REGISTER_CLASS(THearingInstrumentTransducerComponent);
WB_REGISTER_CLASS(THearingInstrumentInitialVentComponent);
WB_REGISTER_CLASS(THearingInstrumentFreeFloatingComponent);
WB_REGISTER_CLASS(THearingInstrumentExtraElectronicsComponent);
WB_REGISTER_CLASS(THearingInstrumentGenericSurfaceComponent);
WB_REGISTER_CLASS(THearingInstrumentFaceplateComponent);
WB_REGISTER_CLASS(THearingInstrumentAttachedComponent);
WB_REGISTER_CLASS(THearingInstrumentFixedComponent);

// Feature files and property files name these classes while nothing in the
// program refers to them: every program that links the folder takes them.
WB_LINKED_REGISTRAR(HearingInstrumentComponentsUnit, TdovAttachedComponent::StaticClassInfo());
