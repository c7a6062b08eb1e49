/*
 * Gives placement components their models, their placement and their stored form. The setters
 * store file names and drop loaded models that no longer match; the getters load on demand through
 * LoadModelFile, which finds the file and turns the model upright. SaveToStream and LoadFromStream
 * are chained: a class runs its base's part first, then its own fields in the same order on both
 * sides, and the record version decides which fields to expect. One thumbnail renderer serves all
 * components and has to be installed before the first GetThumbnail call, because a blank picture
 * is cached too.
 */
#include "hearing/placement/dovComponentUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <pugixml.hpp>

#include "foundation/util/FileUtils.h"
#include "hearing/placement/ComponentRecordIO.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

using namespace component_record;

namespace {

constexpr int32_t kThumbnailSize = 24;

// The function object is built on first use, so it can be installed from another unit's static
// initialiser whatever the initialisation order.
TComponentThumbnailRenderer& RendererSlot() {
  static TComponentThumbnailRenderer renderer;
  return renderer;
}

// A colon anywhere in the name counts, not just after a drive letter: "C:\parts\a.stl" and
// "/parts/a.stl" are used as they stand, "parts/a.stl" is not.
bool IsAbsoluteOrDrive(const std::string& name) {
  return name.find(':') != std::string::npos || (!name.empty() && name.front() == '/');
}

void WriteQuaternion(TStream& stream, const TQuaternion& q) {
  WriteF32(stream, q.X);
  WriteF32(stream, q.Y);
  WriteF32(stream, q.Z);
  WriteF32(stream, q.W);
}

// Reads into a copy first, so a record that ends after X and Y leaves the whole quaternion
// unchanged instead of half replaced.
bool ReadQuaternion(TRecordReader& r, TQuaternion& q) {
  TQuaternion v = q;
  if (!r.F32(v.X) || !r.F32(v.Y) || !r.F32(v.Z) || !r.F32(v.W)) return false;
  q = v;
  return true;
}

// Rotation, translation and scale, as the base record and the older
// floating layout store them.
void WriteTransform(TStream& stream, const TObjectTransform& t) {
  WriteQuaternion(stream, t.Rotation);
  WriteVector(stream, t.Translation);
  WriteVector(stream, t.Scale);
}

// Stops at the first part that cannot be read. Rotation, translation and scale are each taken
// whole or not at all, but a short record may still replace the rotation and keep the old
// translation.
void ReadTransform(TRecordReader& r, TObjectTransform& t) {
  if (!ReadQuaternion(r, t.Rotation)) return;
  if (!r.Vector(t.Translation)) return;
  r.Vector(t.Scale);
}

}  // namespace

void SetComponentThumbnailRenderer(TComponentThumbnailRenderer Renderer) { RendererSlot() = std::move(Renderer); }

const TComponentThumbnailRenderer& ComponentThumbnailRenderer() { return RendererSlot(); }

// Folder and name are joined without adding a separator, so the program folder must end in one:
// "/opt/app/" and "parts/a.stl" give "/opt/app/parts/a.stl". An empty name would give the folder
// itself, which is why callers test for that first.
std::string ComponentModelFileName(const std::string& Name) {
  if (IsAbsoluteOrDrive(Name)) return NativePath(Name);
  return GetApplicationDir() + NativePath(Name);
}

// The two arguments are the sine and cosine of the angle. For ud_PositiveX they are 1 and 0, a
// quarter turn about Z that takes (1, 0, 0) to (0, 1, 0); for ud_NegativeY they are 0 and -1, a
// half turn about X.
TMatrix4x4f UpDirectionMatrix(TUpDirection Up) {
  // Counter-clockwise looking from the positive axis.
  switch (Up) {
    case ud_PositiveX:
      return RotationMatrixZ4x4f(1, 0);
    case ud_NegativeX:
      return RotationMatrixZ4x4f(-1, 0);
    case ud_NegativeY:
      return RotationMatrixX4x4f(0, -1);
    case ud_PositiveZ:
      return RotationMatrixX4x4f(-1, 0);
    case ud_NegativeZ:
      return RotationMatrixX4x4f(1, 0);
    case ud_PositiveY:
    default:
      return IdentityMatrix4x4f;
  }
}

void RotateToUpDirection(TSysModel& Model, TUpDirection Up) {
  // A value past the last direction leaves the model alone, in agreement with the identity that
  // UpDirectionMatrix answers for it.
  if (Up == ud_PositiveY || Up > ud_NegativeZ) return;
  Model.TransformBy(UpDirectionMatrix(Up), /*TransformCornerNormals=*/true);
}

// ---------------------------------------------------------------------------
// TdovComponent

TdovComponent::TdovComponent() : TdovComponent(ctFreeFloating) {}

TdovComponent::TdovComponent(TComponentType Type)
    : Transform(std::make_unique<TObjectTransform>()), componentType_(Type) {}

// Defined here because the header only forward-declares TSysModel and TPicture, and the unique_ptr
// members need the complete types to delete them.
TdovComponent::~TdovComponent() = default;

// The empty model is stored before the file is looked for. The getters test only the pointer, so a
// missing file is not searched for again until the name changes.
void TdovComponent::LoadModelFile(std::unique_ptr<TSysModel>& Model, const std::string& Name, TUpDirection Up) {
  Model = std::make_unique<TSysModel>();
  const std::string file = ComponentModelFileName(Name);
  if (FileExists(file)) Model->LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
  RotateToUpDirection(*Model, Up);
}

void TdovComponent::FireVisualModelLoaded() {
  if (OnVisualModelLoaded) OnVisualModelLoaded(this);
}

TSysModel* TdovComponent::GetVisualSysModel() {
  if (!visualSysModel_ && !visualModel_.empty()) {
    LoadModelFile(visualSysModel_, visualModel_, VisualUpDirection);
    // Fired after the member is set, so a handler can call GetVisualSysModel and get the model
    // without starting a second load.
    FireVisualModelLoaded();
  }
  return visualSysModel_.get();
}

TSysModel* TdovComponent::GetAdditiveSysModel() {
  if (!additiveSysModel_ && !additiveModel_.empty())
    LoadModelFile(additiveSysModel_, additiveModel_, AdditiveUpDirection);
  return additiveSysModel_.get();
}

TSysModel* TdovComponent::GetSubtractiveSysModel() {
  if (!subtractiveSysModel_ && !subtractiveModel_.empty())
    LoadModelFile(subtractiveSysModel_, subtractiveModel_, SubtractiveUpDirection);
  return subtractiveSysModel_.get();
}

void TdovComponent::SetVisualModel(const std::string& Value) {
  if (Value != visualModel_ && visualSysModel_) {
    visualSysModel_.reset();
    thumbnail_.reset();
  }
  visualModel_ = Value;
}

void TdovComponent::SetAdditiveModel(const std::string& Value) {
  if (Value != additiveModel_) additiveSysModel_.reset();
  additiveModel_ = Value;
}

void TdovComponent::SetSubtractiveModel(const std::string& Value) {
  if (Value != subtractiveModel_) subtractiveSysModel_.reset();
  subtractiveModel_ = Value;
}

void TdovComponent::SetVisible(bool Value) { visible_ = Value; }

TPicture* TdovComponent::GetThumbnail() {
  if (!thumbnail_) {
    thumbnail_ = std::make_unique<TPicture>(kThumbnailSize, kThumbnailSize, 24);
    const std::string file = visualModel_.empty() ? std::string() : ComponentModelFileName(visualModel_);
    const TComponentThumbnailRenderer& render = ComponentThumbnailRenderer();
    if (render && !file.empty() && FileExists(file)) {
      // Drawn into a separate picture, so a renderer that raises leaves the blank thumbnail in
      // place; later calls then return that one without trying again.
      TPicture picture(kThumbnailSize, kThumbnailSize, 24);
      render(picture, file, VectorNormalize3f(ThumbnailViewDirection()));
      *thumbnail_ = std::move(picture);
    }
  }
  return thumbnail_.get();
}

TMatrix4x4f TdovComponent::GetMatrix() const {
  TMatrix4x4f m;
  Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  return m;
}

void TdovComponent::SetMatrix(const TMatrix4x4f& M) { Transform->SetFromMatrix(M, /*Transpose=*/true); }

TMatrix4x4f TdovComponent::GetUpMatrix() const {
  if (VisualUpDirection == ud_PositiveY) return GetMatrix();
  // The right-hand factor acts first: file coordinates are turned upright, then placed. The model
  // from GetVisualSysModel has already been turned by LoadModelFile, so it goes with GetMatrix;
  // using this matrix on it would turn it twice.
  return MatrixMultiply4x4f(GetMatrix(), UpDirectionMatrix(VisualUpDirection));
}

std::vector<int32_t>& TdovComponent::GetDependants() {
  if (!dependants_) dependants_ = std::make_unique<std::vector<int32_t>>();
  return *dependants_;
}

// The type, the visible flag, the placed flag and the dependants are not part of this record. The
// field order is the format, and descendants append to it.
void TdovComponent::SaveToStream(TStream& Stream) {
  WriteText(Stream, Name);
  WriteU8(Stream, ApplyMethod);
  WriteText(Stream, visualModel_);
  WriteText(Stream, additiveModel_);
  WriteText(Stream, subtractiveModel_);
  WriteTransform(Stream, *Transform);
  WriteText(Stream, MaterialsID);
  WriteU8(Stream, VisualUpDirection);
  WriteU8(Stream, AdditiveUpDirection);
  WriteU8(Stream, SubtractiveUpDirection);
}

void TdovComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TRecordReader r(Stream);
  std::string text;
  if (!r.Text(Name) || !r.Enum(ApplyMethod)) return;
  if (!r.Text(text)) return;
  // Going through the setter drops a model loaded under the previous name. In a floating component
  // it also clears the collision name, which does no harm here because that name comes later in
  // the record.
  SetVisualModel(text);
  if (!r.Text(text)) return;
  SetAdditiveModel(text);
  if (!r.Text(text)) return;
  SetSubtractiveModel(text);
  // A version 3 record has neither the transform nor the MaterialsID here, and
  // TdovFloatingComponent reads its transform later. A version 5 record has both but no up
  // directions, which then keep their present values.
  if (Version > 3) {
    ReadTransform(r, *Transform);
    if (!r.Text(MaterialsID)) return;
  }
  if (Version > 5) {
    if (!r.Enum(VisualUpDirection) || !r.Enum(AdditiveUpDirection)) return;
    r.Enum(SubtractiveUpDirection);
  }
}

// ---------------------------------------------------------------------------
// TdovFloatingComponent

TdovFloatingComponent::TdovFloatingComponent() : TdovFloatingComponent(ctFreeFloating) {}

TdovFloatingComponent::TdovFloatingComponent(TComponentType Type) : TdovComponent(Type) {}

TdovFloatingComponent::~TdovFloatingComponent() = default;

// The collision name is cleared even when the visual name stays the same, so a collision model
// copied from the old look cannot survive.
void TdovFloatingComponent::SetVisualModel(const std::string& Value) {
  TdovComponent::SetVisualModel(Value);
  collisionSysModel_.reset();
  collisionModel_.clear();
}

void TdovFloatingComponent::SetCollisionModel(const std::string& Value) {
  if (Value != collisionModel_) collisionSysModel_.reset();
  collisionModel_ = Value;
}

TSysModel* TdovFloatingComponent::GetCollisionSysModel() {
  if (!collisionSysModel_) {
    // Built in a local and stored last: if loading raises, the member stays null and the next call
    // tries again.
    auto model = std::make_unique<TSysModel>();
    if (!collisionModel_.empty()) {
      model->LoadFromFile(NativePath(collisionModel_), nullptr, 0, 100, /*Repair=*/false);
      RotateToUpDirection(*model, VisualUpDirection);
    } else if (TSysModel* visual = GetVisualSysModel()) {
      // The visual model is already upright, so the copy is not turned again as the file above is.
      model->Assign(*visual);
    }
    collisionSysModel_ = std::move(model);
  }
  return collisionSysModel_.get();
}

// One pass fills all three maxima. They are in the upright model's own coordinates, before
// Transform is applied.
void TdovFloatingComponent::ComputeMaxima() {
  TSysModel* model = GetVisualSysModel();
  if (!model) return;
  float minX, maxX, minY, maxY, minZ, maxZ;
  model->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  maxX_ = maxX;
  maxY_ = maxY;
  maxZ_ = maxZ;
}

float TdovFloatingComponent::GetMaxX() {
  // Zero doubles as "not computed yet", so a model whose largest X is exactly 0 is measured on
  // each call.
  if (maxX_ == 0 && !visualModel_.empty()) ComputeMaxima();
  return maxX_;
}

float TdovFloatingComponent::GetMaxY() {
  if (maxY_ == 0 && !visualModel_.empty()) ComputeMaxima();
  return maxY_;
}

float TdovFloatingComponent::GetMaxZ() {
  if (maxZ_ == 0 && !visualModel_.empty()) ComputeMaxima();
  return maxZ_;
}

void TdovFloatingComponent::SaveToStream(TStream& Stream) {
  TdovComponent::SaveToStream(Stream);
  WriteText(Stream, collisionModel_);
  std::string matrix;
  MatrixToString(OriginalPosition, matrix);
  WriteText(Stream, matrix);
}

void TdovFloatingComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovComponent::LoadFromStream(Stream, Version);
  TRecordReader r(Stream);
  std::string text;
  if (!r.Text(text)) return;
  SetCollisionModel(text);
  // Up to version 3 the transform follows the collision name; later the base part has already read
  // it, and reading it twice would shift all that follows. So a version 3 record holds collision
  // name, transform, matrix text here, and a version 2 record ends after the transform.
  if (Version <= 3) ReadTransform(r, *Transform);
  if (Version > 2 && r.Text(text)) StringToMatrix(text, OriginalPosition);
}

void TdovFloatingComponent::WriteToXML(pugi::xml_node Node) const {
  XMLWriteMatrix4x4f(Node, "OriginalPosition", OriginalPosition);
}

void TdovFloatingComponent::ReadFromXML(pugi::xml_node Node) {
  XMLReadMatrix4x4f(Node, "OriginalPosition", OriginalPosition);
}

// ---------------------------------------------------------------------------
// TdovGenericSurfaceComponent

TdovGenericSurfaceComponent::TdovGenericSurfaceComponent() : TdovGenericSurfaceComponent(ctGenericOnSurface) {}

TdovGenericSurfaceComponent::TdovGenericSurfaceComponent(TComponentType Type)
    : TdovSurfaceComponent(Type), Selection(std::make_unique<TvoSelectionComponentA>()) {}

TdovGenericSurfaceComponent::~TdovGenericSurfaceComponent() = default;

// Point, Normal, TiltDirection and IntersectionPoint are not published here; WriteToXML and
// ReadFromXML carry them.
void TdovGenericSurfaceComponent::DeclareProperties(TPropertyTable<TdovGenericSurfaceComponent>& p) {
  WB_FIELD(Offset);
  WB_FIELD(MaxTilt);
  WB_FIELD(Rotation);
  // Read into the component's own selection, never replaced.
  WB_FIELD_RO(Selection);
}

void TdovGenericSurfaceComponent::SetVisible(bool Value) {
  // The limit is on the squared length, so a Normal shorter than 0.01 counts as not placed: (0, 0,
  // 0.005) gives 0.000025 and stays hidden. The test runs only in this call, so Normal must be set
  // before the component is shown.
  visible_ = VectorSqrLength3f(Normal) < 1e-4f ? false : Value;
}

void TdovGenericSurfaceComponent::TiltTowards(const TVector3f& Direction, const TVector3f& Axis, TSysModel* Model) {
  const TVector3f wish = VectorNormalize3f(Direction);
  // Stored at once, so the early returns below leave the normalised wish as the result.
  TiltDirection = wish;

  TVector3f n;
  // An attached component needs no surface hit, so Model may be null for it.
  if (dynamic_cast<TdovAttachedComponent*>(this)) {
    n = Normal;
  } else {
    if (!Model || Model->Facets.Count == 0) return;
    TSysFacet* facet = nullptr;
    TVector3f hit;
    Model->Facets.GetSearchCube()->IntersectSegment(Point, Normal, facet, hit);
    if (!facet) return;
    n = facet->Normal;
  }

  if (MaxTilt < 0.0001f) {
    TiltDirection = n;
    return;
  }
  const double tmax = double(MaxTilt) * std::numbers::pi / 180.0;
  const TVector3f nUnit = VectorNormalize3f(n);
  // Rounding can take the dot product of two unit vectors just past 1, where acos gives NaN and
  // the comparison below would fail even for a wish equal to the normal.
  const double cosAngle = std::clamp(double(VectorDot3f(nUnit, wish)), -1.0, 1.0);
  if (std::acos(cosAngle) <= tmax) return;

  const TVector3f a = Axis;
  // The double cross product is the part of the normal perpendicular to Axis, so u is the allowed
  // direction closest to the normal and phi the angle between them.
  const TVector3f u = VectorNormalize3f(VectorCross3f(VectorCross3f(a, nUnit), a));
  const double phi = std::acos(std::clamp(double(VectorDot3f(nUnit, u)), -1.0, 1.0));
  const double t = std::tan(phi) * std::cos(tmax);
  const double s = std::sin(tmax);
  // A direction turned by g from u about the axis makes an angle with the normal whose cosine is
  // cos(phi) * cos(g); setting that equal to cos(tmax) gives this formula. With MaxTilt 30 and phi
  // 20 degrees, t is 0.315, s is 0.5 and g about 22.8 degrees. With phi 40 the difference is
  // negative and is held at 0, so both candidates become u and the result lies 40 degrees from the
  // normal, beyond MaxTilt.
  const double g = std::asin(std::sqrt(std::max(s * s - t * t, 0.0)));
  const TVector3f axis = VectorNormalize3f(a);
  TVector3f plus, minus;
  RotateAroundAxis(u, axis, plus, static_cast<float>(g));
  RotateAroundAxis(u, axis, minus, static_cast<float>(-g));
  plus = VectorNormalize3f(plus);
  minus = VectorNormalize3f(minus);
  // Both candidates have the same tilt, one on each side of u; the one nearer to the wish wins,
  // and plus on a tie.
  TiltDirection = VectorDistance3f(minus, wish) < VectorDistance3f(plus, wish) ? minus : plus;
}

void TdovGenericSurfaceComponent::SaveToStream(TStream& Stream) {
  TdovComponent::SaveToStream(Stream);
  WriteVector(Stream, Point);
  WriteVector(Stream, Normal);
  WriteF32(Stream, Offset);
  WriteVector(Stream, TiltDirection);
  WriteF32(Stream, MaxTilt);
  WriteF32(Stream, Rotation);
  WriteVector(Stream, IntersectionPoint);
  Selection->SaveToStream(Stream);
}

void TdovGenericSurfaceComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovComponent::LoadFromStream(Stream, Version);
  // A new reader on the same stream carries on where the base part stopped, which works only as
  // long as a reader takes no more bytes than it returns.
  TRecordReader r(Stream);
  if (!r.Vector(Point) || !r.Vector(Normal) || !r.F32(Offset) || !r.Vector(TiltDirection) || !r.F32(MaxTilt) ||
      !r.F32(Rotation) || !r.Vector(IntersectionPoint))
    return;
  // A selection cut short or corrupt raises the selection's read error.
  if (Stream.Remaining() > 0) Selection->LoadFromStream(Stream);
}

void TdovGenericSurfaceComponent::WriteToXML(pugi::xml_node Node) const {
  XMLWriteVector3f(Node, "Point", Point);
  XMLWriteVector3f(Node, "Normal", Normal);
  // ReadFromXML looks for this exact spelling, so the name can only be changed in both places
  // together.
  XMLWriteVector3f(Node, "TilDirection", TiltDirection);
  XMLWriteVector3f(Node, "IntersectionPoint", IntersectionPoint);
}

void TdovGenericSurfaceComponent::ReadFromXML(pugi::xml_node Node) {
  XMLReadVector3f(Node, "Point", Point);
  XMLReadVector3f(Node, "Normal", Normal);
  XMLReadVector3f(Node, "TilDirection", TiltDirection);
  XMLReadVector3f(Node, "IntersectionPoint", IntersectionPoint);
}

// ---------------------------------------------------------------------------
// TdovAttachedComponent, TdovReferenceComponent

void TdovAttachedComponent::SaveToStream(TStream& Stream) {
  TdovGenericSurfaceComponent::SaveToStream(Stream);
  // Writes this class's own field, not GetApplied, so a descendant that hides the flag has to
  // store its own.
  WriteBool(Stream, Applied);
}

void TdovAttachedComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovGenericSurfaceComponent::LoadFromStream(Stream, Version);
  // Records up to version 5 end with the selection, and Applied then keeps the value it had.
  if (Version > 5) TRecordReader(Stream).Bool(Applied);
}

void TdovReferenceComponent::SaveToStream(TStream& Stream) {
  TdovFloatingComponent::SaveToStream(Stream);
  // Only the name is stored. ReferenceIndex is a position in the current list and has to be
  // resolved again after loading.
  WriteText(Stream, ReferenceComponent);
}

void TdovReferenceComponent::LoadFromStream(TStream& Stream, int32_t Version) {
  TdovFloatingComponent::LoadFromStream(Stream, Version);
  if (Version > 5) TRecordReader(Stream).Text(ReferenceComponent);
}

WB_REGISTER_CLASS(TdovComponent);
WB_REGISTER_CLASS(TdovFloatingComponent);
WB_REGISTER_CLASS(TdovFreeFloatingComponent);
WB_REGISTER_CLASS(TdovSurfaceComponent);
WB_REGISTER_CLASS(TdovGenericSurfaceComponent);
WB_REGISTER_CLASS(TdovAttachedComponent);
WB_REGISTER_CLASS(TdovReferenceComponent);
