#pragma once
// The component kinds of a hearing instrument (main electronics, receiver,
// initial vent, extra electronics, faceplate, optional parts floating, on
// the surface or attached, and parts fixed to another component), the list
// the placement features keep them in, the matrix list they use as an undo
// stack of placements and the bitmap list of the palettes.
//
// The main electronics and the fixed components cut their collision model
// at the plane y = -0.05 of their own coordinates: what lies above it goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
#include "hearing/placement/dovComponentUnit.h"

class THearingInstrumentMaterialsFile;
class TSysSpline;
class TvoSlice;

class THearingInstrumentMainElectronicsComponent : public TdovFloatingComponent {
  WB_CLASS(THearingInstrumentMainElectronicsComponent, TdovFloatingComponent)
  THearingInstrumentMainElectronicsComponent();
  ~THearingInstrumentMainElectronicsComponent() override;

  // Outside mandrel mode the base's; in mandrel mode VisualModelWithMandrel.
  TSysModel* GetVisualSysModel() override;
  // The file of the mode (CollisionModelWithMandrel or CollisionModel), else
  // a copy of the visual model, cut at y = -0.05.
  TSysModel* GetCollisionSysModel() override;
  // That file uncut; nil while nothing could be loaded (tried again next time).
  TSysModel* GetUncutCollisionSysModel();
  void SetCollisionModel(const std::string& Value) override;

  const std::string& GetVisualModelWithMandrel() const { return visualModelWithMandrel_; }
  void SetVisualModelWithMandrel(const std::string& Value);
  const std::string& GetCollisionModelWithMandrel() const { return collisionModelWithMandrel_; }
  void SetCollisionModelWithMandrel(const std::string& Value);
  int32_t GetTiltLimitZ() const { return tiltLimitZ_; }
  // Whole degrees, raised to 5 when below.
  void SetTiltLimitZ(int32_t Value);
  int32_t GetTiltLimitX() const { return tiltLimitX_; }
  void SetTiltLimitX(int32_t Value);
  bool GetMandrelMode() const { return mandrelMode_; }
  // A change drops the visual and collision models.
  void SetMandrelMode(bool Value);

  // Also sets LockToXZPlane to LockToInitialPlane.
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  bool LockToXZPlane = false;
  bool CenterInPlane = true;
  bool PlacementChanged = false;
  bool UseMandrel = false;
  TVector3f InitialPlanePoint{0, 0, 0};
  TVector3f InitialPlaneNormal{0, 1, 1};
  bool LockToInitialPlane = false;
  bool AlreadyAligned = false;

  static void DeclareProperties(TPropertyTable<THearingInstrumentMainElectronicsComponent>& p) {
    WB_FIELD(CenterInPlane);
    WB_FIELD(LockToInitialPlane);
    WB_FIELD(UseMandrel);
    WB_FIELD(AlreadyAligned);
    WB_PROPERTY(VisualModelWithMandrel);
    WB_PROPERTY(CollisionModelWithMandrel);
  }

 private:
  const std::string& CollisionFileOfMode() const { return mandrelMode_ ? collisionModelWithMandrel_ : collisionModel_; }

  int32_t tiltLimitZ_ = 35;
  int32_t tiltLimitX_ = 35;
  bool mandrelMode_ = false;
  std::string visualModelWithMandrel_;
  std::string collisionModelWithMandrel_;
  std::unique_ptr<TSysModel> uncutCollisionSysModel_;
};

// The receiver. Its fields are run-time state of the placement features.
class THearingInstrumentTransducerComponent : public TdovFloatingComponent {
  WB_CLASS(THearingInstrumentTransducerComponent, TdovFloatingComponent)
  THearingInstrumentTransducerComponent();
  ~THearingInstrumentTransducerComponent() override;

  bool AlignmentPlaneDefined = false;
  uint8_t AlignmentState = 0;
  float TubeLength = 0.0f;
  float OptimalTubeLength = 4.0f;
  TVector3f AlignmentPlanePoint{0, 0, 0};
  TVector3f AlignmentPlaneNormal{0, 1, 0};
  TVector3f ReceiverAxis{0, 1, 0};
  // Owned; never nil.
  std::unique_ptr<TvoSlice> AlignmentSection;
  float AlignmentSectionRadius = 0.0f;
  float PlaneSectionRadius = 0.0f;
  TVector3f ExitPoint{0, 0, 0};
  TVector3f ExitDirection{0, 1, 0};
  bool FittingPlaced = false;
  TVector3f TubeEndPoint{0, 0, 0};
};

// The initial vent: a spline on the shell.
class THearingInstrumentInitialVentComponent : public TdovSurfaceComponent {
  WB_CLASS(THearingInstrumentInitialVentComponent, TdovSurfaceComponent)
  THearingInstrumentInitialVentComponent();
  ~THearingInstrumentInitialVentComponent() override;

  // The base's; without VisualModel an empty blue model that is kept.
  TSysModel* GetVisualSysModel() override;
  // The picture of the icon file when it exists; nil otherwise.
  TPicture* GetThumbnail() override;
  // True when the spline has two control points or more and its last one
  // lies within PointSize of the line through P along the unit D.
  bool HitsEndPoint(const TVector3f& P, const TVector3f& D) const;
  // With VentSource and Model: colours the control points blue, projects
  // them onto Model unless the vent is a sound bore (or unknown) and, with
  // Highlight, marks the first and the last.
  void UpdateSpline(bool Highlight, TSysModel* Model);

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  // Owned; never nil.
  std::unique_ptr<TSysSpline> Spline;
  std::string VentID;
  bool VentDirty = false;
  std::string IconFilename;
  // The materials file whose vents hold VentID; not owned.
  THearingInstrumentMaterialsFile* VentSource = nullptr;
  bool VentChanged = false;

  static void DeclareProperties(TPropertyTable<THearingInstrumentInitialVentComponent>& p);
};

class THearingInstrumentFreeFloatingComponent : public TdovFreeFloatingComponent {
  WB_CLASS(THearingInstrumentFreeFloatingComponent, TdovFreeFloatingComponent)
  THearingInstrumentFreeFloatingComponent() = default;

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  TOptionalComponentType OptionalComponentType = oct_Amplifier;

  static void DeclareProperties(TPropertyTable<THearingInstrumentFreeFloatingComponent>& p) {
    WB_FIELD(OptionalComponentType);
  }

 protected:
  explicit THearingInstrumentFreeFloatingComponent(TComponentType Type) : TdovFreeFloatingComponent(Type) {}
};

class THearingInstrumentExtraElectronicsComponent : public THearingInstrumentFreeFloatingComponent {
  WB_CLASS(THearingInstrumentExtraElectronicsComponent, THearingInstrumentFreeFloatingComponent)
  THearingInstrumentExtraElectronicsComponent() : THearingInstrumentFreeFloatingComponent(ctCUSTOM4) {}
};

class THearingInstrumentGenericSurfaceComponent : public TdovGenericSurfaceComponent {
  WB_CLASS(THearingInstrumentGenericSurfaceComponent, TdovGenericSurfaceComponent)
  THearingInstrumentGenericSurfaceComponent() = default;

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  // Set by the skin: replay the stored selection when the final-placement
  // editor first opens.
  bool PlaceFromSelection = false;
  TOptionalComponentType OptionalComponentType = oct_Amplifier;

  static void DeclareProperties(TPropertyTable<THearingInstrumentGenericSurfaceComponent>& p) {
    WB_FIELD(OptionalComponentType);
  }

 protected:
  explicit THearingInstrumentGenericSurfaceComponent(TComponentType Type) : TdovGenericSurfaceComponent(Type) {}
};

class THearingInstrumentFaceplateComponent : public THearingInstrumentGenericSurfaceComponent {
  WB_CLASS(THearingInstrumentFaceplateComponent, THearingInstrumentGenericSurfaceComponent)
  THearingInstrumentFaceplateComponent() : THearingInstrumentGenericSurfaceComponent(ctCUSTOM5) {}
};

// An optional part attached to a sound-bore, vent, electronics or faceplate
// point. Its Applied is its own: the property "Applied" is this one, while
// the base's flag stays beside it and both are streamed.
class THearingInstrumentAttachedComponent : public TdovAttachedComponent {
  WB_CLASS(THearingInstrumentAttachedComponent, TdovAttachedComponent)
  THearingInstrumentAttachedComponent() = default;

  bool GetApplied() const override { return Applied; }
  void SetApplied(bool Value) override { Applied = Value; }

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, int32_t Version) override;

  TAttachmentPoint AttachmentPoint = at_SoundBoreStart;
  bool Applied = false;
  // Not part of the record.
  TOptionalComponentType OptionalComponentType = oct_Amplifier;

  static void DeclareProperties(TPropertyTable<THearingInstrumentAttachedComponent>& p) {
    WB_FIELD(AttachmentPoint);
    WB_FIELD(OptionalComponentType);
  }
};

// Bound to the component ReferenceComponent names.
class THearingInstrumentFixedComponent : public TdovReferenceComponent {
  WB_CLASS(THearingInstrumentFixedComponent, TdovReferenceComponent)
  THearingInstrumentFixedComponent();

  // The collision file, else a copy of the visual model; emptied when it
  // lies wholly above y = -0.05, cut there when it reaches above.
  TSysModel* GetCollisionSysModel() override;
};

// Moves a surface component rigidly by M (its points, tilt and stored
// pick); nothing when |Normal|^2 <= 0.1.
void TransformSurfaceComponent(TdovGenericSurfaceComponent* Component, const TMatrix4x4f& M);

// A list of components; whether it owns them is its creator's choice.
class TdovComponentList : public TCustomObjectList {
 public:
  explicit TdovComponentList(bool OwnsObjects) : TCustomObjectList(OwnsObjects) {}

  // Appends, fires OnChange, answers the index.
  int32_t Add(TdovComponent* Component);
  // Raise EListError outside the list.
  TdovComponent* GetComponent(int32_t Index) const;
  TdovComponent* LastComponent() const;
  // From Start on; -1 when Start is past the end or none matches.
  int32_t IndexOfType(TComponentType Type, int32_t Start) const;
  // MaterialsID compared exactly.
  int32_t IndexOfMaterialsID(const std::string& ID, int32_t Start) const;
  // By MaterialsID, else by type.
  int32_t IndexOfComponent(const TdovComponent* Component) const;
  // That very object; -1 when absent.
  int32_t IndexOfObject(const TdovComponent* Component) const;
  void SetVisibleForAll(bool Value);
  void SetVisibleForType(TComponentType Type, bool Value);
  // Empties the list (owned items freed) and shares Source's components.
  void CopyPointersFrom(const TdovComponentList& Source) { CopyFrom(Source); }

  std::function<void(TdovComponentList*)> OnChange;
};

class THearingInstrumentComponentList : public TdovComponentList {
 public:
  using TdovComponentList::TdovComponentList;
};

class TMatrix4x4fClass : public TObject {
 public:
  TMatrix4x4fClass() = default;
  explicit TMatrix4x4fClass(const TMatrix4x4f& M) : Matrix(M) {}
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};

// An owning stack of placements.
class TdovMatrixList : public TCustomObjectList {
 public:
  TdovMatrixList() : TCustomObjectList(/*ownsObjects=*/true) {}
  void Push(const TMatrix4x4f& M);
  // A copy of the last matrix; raises EListError on an empty list.
  TMatrix4x4f Last() const;
};

// An owning list of the palettes' pictures.
class TPictureObject : public TObject {
 public:
  std::unique_ptr<TPicture> Picture;
};

class TBitmapList : public TCustomObjectList {
 public:
  TBitmapList() : TCustomObjectList(/*ownsObjects=*/true) {}
  // The list takes Bitmap; answers its index.
  int32_t AddBitmap(std::unique_ptr<TPicture> Bitmap);
  // Raises EListError outside the list.
  TPicture* GetBitmap(int32_t Index) const;
};
