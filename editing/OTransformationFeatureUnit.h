#pragma once
// The transformation feature moves and turns its input model rigidly; the
// scale feature adds the three scale factors of the same placement. The
// transformation feature is also the placement holder that the plane-cut
// features and the skins read and write through GetMatrix and SetMatrix.

#include <memory>

#include "editing/FeatureMatrixUnit.h"
#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class TObjectTransform;
class TSysModel;

class TOTransformationFeature : public TOModelOperationFeature, public IFeatureMatrix {
  WB_CLASS(TOTransformationFeature, TOModelOperationFeature)
 public:
  explicit TOTransformationFeature(TAssemblyForm* document = nullptr);
  ~TOTransformationFeature() override;

  // Translation x scale x rotation, row-major, acting on column vectors.
  void GetMatrix(TMatrix4x4f& M) const override;
  TMatrix4x4f GetMatrix() const;
  // Rotation and translation from M; the scale becomes 1, 1, 1.
  void SetMatrix(const TMatrix4x4f& M);
  // The rotation Rz * Ry * Rx from angles in degrees: a vertex turns about
  // X first, then Y, then Z.
  void SetRotationAngles(float rotX, float rotY, float rotZ);
  // The placement applied to the output model; an odd number of negative
  // scale factors leaves its facets flipped, so that a mirror faces out.
  virtual void ApplyTransform();
  // The input mapped through the matrix into the output without a rebuild,
  // vertex by vertex (only when both have as many vertices) and spline
  // point by spline point (only where the spline lists match).
  void PreviewTransform();

  void Rebuild() override;
  std::string FormClass() const override { return "TOTransformationFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Transformation"; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  float GetTransX() const;
  void SetTransX(float value);
  float GetTransY() const;
  void SetTransY(float value);
  float GetTransZ() const;
  void SetTransZ(float value);
  // The angles in degrees as the current rotation decomposes; each setter
  // keeps the two others as they decompose.
  float GetRotX() const;
  void SetRotX(float value);
  float GetRotY() const;
  void SetRotY(float value);
  float GetRotZ() const;
  void SetRotZ(float value);

  TObjectTransform& Transform() { return *FTransform; }
  static void DeclareProperties(TPropertyTable<TOTransformationFeature>& p);

 private:
  void GetAngles(float& x, float& y, float& z) const;
  std::unique_ptr<TObjectTransform> FTransform;
};

class TOScaleFeature : public TOTransformationFeature {
  WB_CLASS(TOScaleFeature, TOTransformationFeature)
 public:
  explicit TOScaleFeature(TAssemblyForm* document = nullptr) : TOTransformationFeature(document) {}

  std::string FormClass() const override { return "TOScaleFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Scale"; }
  // The transformation's block, then a second block with the same
  // properties; both are read.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  float GetScaleX() const;
  void SetScaleX(float value);
  float GetScaleY() const;
  void SetScaleY(float value);
  float GetScaleZ() const;
  void SetScaleZ(float value);

  static void DeclareProperties(TPropertyTable<TOScaleFeature>& p);
};

// The feature factory's classes of the transformation and scale kinds.
void RegisterTransformationFeatures();
