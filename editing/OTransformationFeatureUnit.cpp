/*
 * Holds a placement as translation, rotation and scale and applies it to a mesh. Rebuild goes
 * through RebuildOutput to ApplyTransform, which changes the output in place, while
 * PreviewTransform maps the input's points straight into the existing output. Angles are not
 * stored: they are decomposed from the rotation when asked for and composed into it when set. The
 * scale feature shares the same transform object and adds access to its scale factors and a second
 * saved block.
 */
#include "editing/OTransformationFeatureUnit.h"

#include <numbers>

#include "features/AssyFormUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

WB_REGISTER_CLASS(TOTransformationFeature);
WB_REGISTER_CLASS(TOScaleFeature);

namespace {

constexpr float kOTransformationFeatureDegToRad = static_cast<float>(std::numbers::pi / 180.0);
constexpr float kOTransformationFeatureRadToDeg = static_cast<float>(180.0 / std::numbers::pi);

}  // namespace

TOTransformationFeature::TOTransformationFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OTransformation_str_Error1", "Unable to transform model"),
      FTransform(std::make_unique<TObjectTransform>()) {}

TOTransformationFeature::~TOTransformationFeature() = default;

void TOTransformationFeature::DeclareProperties(TPropertyTable<TOTransformationFeature>& p) {
  WB_PROPERTY(TransX);
  WB_PROPERTY(TransY);
  WB_PROPERTY(TransZ);
  WB_PROPERTY(RotX);
  WB_PROPERTY(RotY);
  WB_PROPERTY(RotZ);
}

void TOTransformationFeature::GetMatrix(TMatrix4x4f& M) const {
  FTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/false, M);
}

TMatrix4x4f TOTransformationFeature::GetMatrix() const {
  TMatrix4x4f m;
  GetMatrix(m);
  return m;
}

// On a scale feature this also resets the factors, so set them after the matrix.
void TOTransformationFeature::SetMatrix(const TMatrix4x4f& M) { FTransform->SetFromMatrix(M, /*Transpose=*/false); }

void TOTransformationFeature::SetRotationAngles(float rotX, float rotY, float rotZ) {
  // Starts from the identity. The factors are multiplied on the right in the order Z, Y, X, which
  // makes X the first turn a vertex sees; another order would give a different pose for the same
  // three angles.
  TQuaternion q{0.0f, 0.0f, 0.0f, 1.0f};
  q = QuaternionMultiply(q, QuaternionFromAxisAngle(TVector3f{0, 0, 1}, rotZ * kOTransformationFeatureDegToRad));
  q = QuaternionMultiply(q, QuaternionFromAxisAngle(TVector3f{0, 1, 0}, rotY * kOTransformationFeatureDegToRad));
  q = QuaternionMultiply(q, QuaternionFromAxisAngle(TVector3f{1, 0, 0}, rotX * kOTransformationFeatureDegToRad));
  FTransform->Rotation = q;
}

void TOTransformationFeature::GetAngles(float& x, float& y, float& z) const {
  // The rotation alone: the scale of a scale feature must not enter the
  // decomposition.
  TObjectTransform rotation;
  rotation.Rotation = FTransform->Rotation;
  TMatrix4x4f m;
  rotation.GetMatrix(false, false, m);
  MatrixToEuler4x4f(m, x, y, z);
  x *= kOTransformationFeatureRadToDeg;
  y *= kOTransformationFeatureRadToDeg;
  z *= kOTransformationFeatureRadToDeg;
}

float TOTransformationFeature::GetTransX() const { return FTransform->Translation[0]; }
void TOTransformationFeature::SetTransX(float value) { FTransform->Translation[0] = value; }
float TOTransformationFeature::GetTransY() const { return FTransform->Translation[1]; }
void TOTransformationFeature::SetTransY(float value) { FTransform->Translation[1] = value; }
float TOTransformationFeature::GetTransZ() const { return FTransform->Translation[2]; }
void TOTransformationFeature::SetTransZ(float value) { FTransform->Translation[2] = value; }

float TOTransformationFeature::GetRotX() const {
  float x, y, z;
  GetAngles(x, y, z);
  return x;
}
float TOTransformationFeature::GetRotY() const {
  float x, y, z;
  GetAngles(x, y, z);
  return y;
}
float TOTransformationFeature::GetRotZ() const {
  float x, y, z;
  GetAngles(x, y, z);
  return z;
}
// The two other angles are read back from the current rotation first. With Y at 90 degrees X and Z
// turn about the same axis, so the split between them that comes back need not be the one that was
// set.
void TOTransformationFeature::SetRotX(float value) { SetRotationAngles(value, GetRotY(), GetRotZ()); }
void TOTransformationFeature::SetRotY(float value) { SetRotationAngles(GetRotX(), value, GetRotZ()); }
void TOTransformationFeature::SetRotZ(float value) { SetRotationAngles(GetRotX(), GetRotY(), value); }

void TOTransformationFeature::ApplyTransform() {
  TSysModel* output = OutputMesh();
  if (!output) return;
  // Works on the output as it stands, so a second call on the same mesh would apply the placement
  // twice.
  output->TransformBy(GetMatrix(), /*TransformCornerNormals=*/false);
  // Flips once per negative factor: (-1, 1, 1) flips once, while (-1, -1, 1) flips twice and ends
  // as it began, because two mirrors make a rotation.
  for (int i = 0; i < 3; ++i)
    if (!(FTransform->Scale[i] >= 0)) output->FlipNormals();
  // Comes last because both the matrix and the flips affect the normals.
  output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TOTransformationFeature::PreviewTransform() {
  TSysModel* output = OutputMesh();
  // Positions are computed from the untouched input, so repeated previews do not add up. With
  // input and output the same mesh they would, hence the early return.
  if (!FInputModel || !output || FInputModel == output) return;
  const TMatrix4x4f m = GetMatrix();
  // Vertices are paired by their order in the two lists; equal counts are the only test of a
  // match.
  if (FInputModel->Vertices.Count == output->Vertices.Count) {
    auto in = FInputModel->Vertices.begin();
    for (TSysVertex* v : output->Vertices) {
      v->SetPosition(PointTransform4x4f((*in)->Position(), m));
      ++in;
    }
    output->RecalcNormals(nullptr, true, true);
  }
  if (!FInputModel->Splines || !output->Splines) return;
  auto outSpline = output->Splines->begin();
  for (TSysSpline* s : *FInputModel->Splines) {
    if (!(outSpline != output->Splines->end())) break;
    TSysSpline* t = *outSpline;
    ++outSpline;
    // Both iterators have already moved on, so skipping a pair of unequal splines keeps the later
    // ones aligned.
    if (s->PointCount != t->PointCount) continue;
    TSysVertex* q = t->FirstPoint;
    for (TSysVertex* p = s->FirstPoint; p && q; p = p->Next, q = q->Next)
      q->SetPosition(PointTransform4x4f(p->Position(), m));
  }
  output->RenderInvalid = 1;
}

void TOTransformationFeature::Rebuild() {
  // The callback ignores its argument because ApplyTransform fetches the output itself; being
  // virtual, it runs a derived class's version.
  RebuildOutput([this](TSysModel&) { ApplyTransform(); });
  if (GetRebuildSucceeded())
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

void TOTransformationFeature::SaveToStream(TStream& stream) { SaveProperties(stream); }
void TOTransformationFeature::LoadFromStream(TStream& stream) { LoadProperties(stream); }

void TOScaleFeature::DeclareProperties(TPropertyTable<TOScaleFeature>& p) {
  WB_PROPERTY(ScaleX);
  WB_PROPERTY(ScaleY);
  WB_PROPERTY(ScaleZ);
}

// The base's accessor to the transform is non-const, so the cast is needed even for this plain
// read.
float TOScaleFeature::GetScaleX() const { return const_cast<TOScaleFeature*>(this)->Transform().Scale[0]; }
// Stores the factor only; the mesh follows at the next rebuild or preview.
void TOScaleFeature::SetScaleX(float value) { Transform().Scale[0] = value; }
float TOScaleFeature::GetScaleY() const { return const_cast<TOScaleFeature*>(this)->Transform().Scale[1]; }
void TOScaleFeature::SetScaleY(float value) { Transform().Scale[1] = value; }
float TOScaleFeature::GetScaleZ() const { return const_cast<TOScaleFeature*>(this)->Transform().Scale[2]; }
void TOScaleFeature::SetScaleZ(float value) { Transform().Scale[2] = value; }

void TOScaleFeature::SaveToStream(TStream& stream) {
  // The base block goes first, and LoadFromStream reads in the same order. Changing one without
  // the other would make each block be read as the other.
  TOTransformationFeature::SaveToStream(stream);
  SaveProperties(stream);
}

void TOScaleFeature::LoadFromStream(TStream& stream) {
  TOTransformationFeature::LoadFromStream(stream);
  LoadProperties(stream);
}

void RegisterTransformationFeatures() {
  RegisterFeatureClass("TOTransformationFeature",
                       [](TAssyForm* document) { return std::make_unique<TOTransformationFeature>(document); });
  RegisterFeatureClass("TOScaleFeature",
                       [](TAssyForm* document) { return std::make_unique<TOScaleFeature>(document); });
}

namespace {
// The comma expression registers both classes while static objects are initialised and yields true
// just to have a value to store.
const bool kOTransformationFeatureRegistered = (RegisterTransformationFeatures(), true);
}  // namespace
