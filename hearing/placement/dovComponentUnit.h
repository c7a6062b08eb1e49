#pragma once
// Placement components: the physical parts that have to fit inside a
// hearing-instrument shell. Each names up to four model files (what it looks
// like, what it collides with, what it adds to the shell, what it cuts out
// of it), loaded on first use and dropped when the name changes, carries its
// placement as a transform or as a point on the shell surface, and has a
// binary record for the feature stream and an XML form for property files.
//
// Model file names are used as they stand when they hold a drive (":") or
// are absolute paths of this system, else below the program folder; "\" and
// "/" are both separators. A missing file gives an empty model that is kept.
//
// Records are little-endian; texts are Windows-1252 bytes ended by the byte
// 163, which a text therefore cannot hold (the writer puts "?" in its place,
// as for characters the code page lacks). Records have no version of their
// own: LoadFromStream takes that of the enclosing feature record, and a
// record cut short leaves the fields it did not reach as they were.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/ComponentItemEnumeratedTypes.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Reflection.h"

class TPicture;
class TStream;
class TSysModel;
class TvoSelectionComponentA;

// The kind of a component, fixed by its class. ctCUSTOM7 to ctCUSTOM10 have
// no class. Stored as one byte.
WB_ENUM(TComponentType, uint8_t, ctFreeFloating, ctGenericOnSurface, ctAttached, ctCUSTOM1, ctCUSTOM2, ctCUSTOM3,
        ctCUSTOM4, ctCUSTOM5, ctCUSTOM6, ctCUSTOM7, ctCUSTOM8, ctCUSTOM9, ctCUSTOM10);

// What draws a thumbnail: the model file FileName seen along ViewDirection
// into Bitmap (its size kept). Raises "Unable to load file " + the name for a
// file that exists but cannot be read. The window side installs it at start;
// without one thumbnails stay blank.
using TComponentThumbnailRenderer =
    std::function<void(TPicture& Bitmap, const std::string& FileName, const TVector3f& ViewDirection)>;
void SetComponentThumbnailRenderer(TComponentThumbnailRenderer Renderer);
const TComponentThumbnailRenderer& ComponentThumbnailRenderer();

// The file that a component's model name stands for (see the head comment).
std::string ComponentModelFileName(const std::string& Name);
// Turns Model so that its up axis Up becomes +Y (positions and normals).
void RotateToUpDirection(TSysModel& Model, TUpDirection Up);
// The rotation RotateToUpDirection applies.
TMatrix4x4f UpDirectionMatrix(TUpDirection Up);

class TdovComponent : public TVirtualPersistent {
  WB_CLASS(TdovComponent, TVirtualPersistent)
  TdovComponent();
  ~TdovComponent() override;
  TdovComponent(const TdovComponent&) = delete;
  TdovComponent& operator=(const TdovComponent&) = delete;

  std::string MaterialsID;
  std::string Name;
  TApplyMethod ApplyMethod = amNormal;
  // Fired after the visual model file was loaded.
  std::function<void(TdovComponent*)> OnVisualModelLoaded;
  TUpDirection VisualUpDirection = ud_PositiveY;
  TUpDirection AdditiveUpDirection = ud_PositiveY;
  TUpDirection SubtractiveUpDirection = ud_PositiveY;
  // Set and read by the place-components feature.
  bool Placed = false;
  // Owned; never nil.
  std::unique_ptr<TObjectTransform> Transform;

  // Fixed by the class: assigning it changes nothing.
  TComponentType GetComponentType() const { return componentType_; }
  void SetComponentType(TComponentType) {}

  const std::string& GetVisualModel() const { return visualModel_; }
  // A name that changes while the model is loaded drops it and the
  // thumbnail.
  virtual void SetVisualModel(const std::string& Value);
  const std::string& GetAdditiveModel() const { return additiveModel_; }
  void SetAdditiveModel(const std::string& Value);
  const std::string& GetSubtractiveModel() const { return subtractiveModel_; }
  void SetSubtractiveModel(const std::string& Value);

  // The loaded model, loading it on the first call; nil while the name is
  // empty. Errors of an existing file that cannot be read propagate.
  virtual TSysModel* GetVisualSysModel();
  TSysModel* GetAdditiveSysModel();
  TSysModel* GetSubtractiveSysModel();

  bool GetVisible() const { return visible_; }
  virtual void SetVisible(bool Value);

  // The 24 x 24 picture of the visual model, made on the first call; blank
  // when the file is missing or no renderer is installed.
  virtual TPicture* GetThumbnail();

  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream, int32_t Version);

  // Translation x scale x rotation.
  TMatrix4x4f GetMatrix() const;
  // Rotation and translation from M, scale 1.
  void SetMatrix(const TMatrix4x4f& M);
  // GetMatrix turned by the up rotation of VisualUpDirection.
  TMatrix4x4f GetUpMatrix() const;
  // List indices of the reference components fixed to this one.
  std::vector<int32_t>& GetDependants();

  static void DeclareProperties(TPropertyTable<TdovComponent>& p) {
    WB_PROPERTY(ComponentType);
    WB_FIELD(MaterialsID);
    WB_FIELD(Name);
    WB_FIELD(ApplyMethod);
    WB_PROPERTY(VisualModel);
    WB_PROPERTY(AdditiveModel);
    WB_PROPERTY(SubtractiveModel);
    // Read into the component's own transform, never replaced.
    WB_FIELD_RO(Transform);
    WB_FIELD(VisualUpDirection);
    WB_FIELD(AdditiveUpDirection);
    WB_FIELD(SubtractiveUpDirection);
  }

 protected:
  explicit TdovComponent(TComponentType Type);
  // Loads Name by the file rule into a new kept model turned by Up.
  static void LoadModelFile(std::unique_ptr<TSysModel>& Model, const std::string& Name, TUpDirection Up);
  // The view direction of the thumbnail.
  virtual TVector3f ThumbnailViewDirection() const { return {1, -1, 1}; }
  void FireVisualModelLoaded();

  TComponentType componentType_;
  bool visible_ = false;
  std::string visualModel_;
  std::string additiveModel_;
  std::string subtractiveModel_;
  std::unique_ptr<TSysModel> visualSysModel_;
  std::unique_ptr<TSysModel> additiveSysModel_;
  std::unique_ptr<TSysModel> subtractiveSysModel_;
  std::unique_ptr<TPicture> thumbnail_;
  std::unique_ptr<std::vector<int32_t>> dependants_;
};

// Positioned freely by its transform, with a collision model.
class TdovFloatingComponent : public TdovComponent {
  WB_CLASS(TdovFloatingComponent, TdovComponent)
  TdovFloatingComponent();
  ~TdovFloatingComponent() override;

  // Also empties CollisionModel and drops the collision model: set the
  // visual name first when setting both.
  void SetVisualModel(const std::string& Value) override;
  const std::string& GetCollisionModel() const { return collisionModel_; }
  virtual void SetCollisionModel(const std::string& Value);
  // Built on the first call: the file CollisionModel names (loaded without
  // the program-folder rule; a missing file raises), else a copy of the
  // visual model, else empty.
  virtual TSysModel* GetCollisionSysModel();

  // The largest X, Y and Z of the visual model, computed while the cached
  // value is exactly 0 and VisualModel is set.
  float GetMaxX();
  float GetMaxY();
  float GetMaxZ();

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;
  // The "Matrix4x4" element "OriginalPosition".
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  // The result of the last collision test.
  bool Colliding = false;
  TMatrix4x4f OriginalPosition = IdentityMatrix4x4f;

  static void DeclareProperties(TPropertyTable<TdovFloatingComponent>& p) { WB_PROPERTY(CollisionModel); }

 protected:
  explicit TdovFloatingComponent(TComponentType Type);
  void ComputeMaxima();

  std::string collisionModel_;
  std::unique_ptr<TSysModel> collisionSysModel_;
  float maxX_ = 0;
  float maxY_ = 0;
  float maxZ_ = 0;
};

class TdovFreeFloatingComponent : public TdovFloatingComponent {
  WB_CLASS(TdovFreeFloatingComponent, TdovFloatingComponent)
  TdovFreeFloatingComponent() : TdovFloatingComponent(ctFreeFloating) {}

 protected:
  explicit TdovFreeFloatingComponent(TComponentType Type) : TdovFloatingComponent(Type) {}
};

// Sits on the shell surface.
class TdovSurfaceComponent : public TdovComponent {
  WB_CLASS(TdovSurfaceComponent, TdovComponent)
  TdovSurfaceComponent() = default;

 protected:
  explicit TdovSurfaceComponent(TComponentType Type) : TdovComponent(Type) {}
  TVector3f ThumbnailViewDirection() const override { return {1, 1, -1}; }
};

// Placed where a ray from Point along Normal meets the shell, tilted within
// MaxTilt of the surface normal: its origin is IntersectionPoint + Offset x
// TiltDirection, its Y axis TiltDirection turned by Rotation degrees.
class TdovGenericSurfaceComponent : public TdovSurfaceComponent {
  WB_CLASS(TdovGenericSurfaceComponent, TdovSurfaceComponent)
  TdovGenericSurfaceComponent();
  ~TdovGenericSurfaceComponent() override;

  // Stays hidden while |Normal|^2 < 1e-4.
  void SetVisible(bool Value) override;
  // Sets TiltDirection from the wished Direction: the facet normal met by
  // the placement ray (an attached component's own Normal) when MaxTilt is
  // 0, the wish when it lies within MaxTilt of that normal, else the
  // direction perpendicular to Axis at MaxTilt from the normal nearest to
  // the wish (the one nearest to the normal when there is none). When the
  // ray meets no facet, the wish normalised.
  void TiltTowards(const TVector3f& Direction, const TVector3f& Axis, TSysModel* Model);
  void SetNormal(const TVector3f& V) { Normal = V; }

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;
  // The "Vector" elements "Point", "Normal", "TilDirection" and
  // "IntersectionPoint".
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  TVector3f Point{};
  TVector3f Normal{};
  float Offset = 0;
  TVector3f TiltDirection{};
  float Rotation = 0;
  float MaxTilt = 0;
  TVector3f IntersectionPoint{};
  bool Marked = false;
  // Owned; never nil.
  std::unique_ptr<TvoSelectionComponentA> Selection;

  static void DeclareProperties(TPropertyTable<TdovGenericSurfaceComponent>& p);

 protected:
  explicit TdovGenericSurfaceComponent(TComponentType Type);
};

// Attached at a given normal rather than at a surface hit.
class TdovAttachedComponent : public TdovGenericSurfaceComponent {
  WB_CLASS(TdovAttachedComponent, TdovGenericSurfaceComponent)
  TdovAttachedComponent() : TdovGenericSurfaceComponent(ctAttached) {}

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  // The published "Applied"; a descendant may hide this flag with its own.
  virtual bool GetApplied() const { return Applied; }
  virtual void SetApplied(bool Value) { Applied = Value; }

  bool Applied = false;

  static void DeclareProperties(TPropertyTable<TdovAttachedComponent>& p) { WB_PROPERTY(Applied); }

 protected:
  explicit TdovAttachedComponent(TComponentType Type) : TdovGenericSurfaceComponent(Type) {}
};

// A floating component fixed to another component.
class TdovReferenceComponent : public TdovFloatingComponent {
  WB_CLASS(TdovReferenceComponent, TdovFloatingComponent)
  TdovReferenceComponent() = default;

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  // The MaterialsID of the component this one is fixed to ("Main
  // electronics", translated, for the main electronics).
  std::string ReferenceComponent;
  // Its list index once resolved.
  int32_t ReferenceIndex = -1;

  static void DeclareProperties(TPropertyTable<TdovReferenceComponent>& p) { WB_FIELD(ReferenceComponent); }

 protected:
  explicit TdovReferenceComponent(TComponentType Type) : TdovFloatingComponent(Type) {}
};
