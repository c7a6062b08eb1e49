#pragma once
// An interactive plane in the document's 3-D view: a disc with a centre, a
// normal and a radius, surrounded by handles (spheres) and arrows that the
// left mouse button drags to place the plane on a model, move it along its
// normal, tilt it or turn it with a ring, or slide its centre along a curve.
// Owners forward mouse input and both drawing passes to their controls and
// read the plane back; a control stores nothing itself.
//
// Placing: on a model without a plane, a drag longer than 1 across the model
// cuts it with the plane through the drag and the view direction and centres
// the plane on that section; shorter drags and clicks pick points on the
// model, and the third point defines the plane.
//
// Drawing goes into the current OpenGL context in the coordinates of the
// model (the pick rays are taken in the model's own coordinates).

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"

class TSysModel;
class TSysSpline;
class TvoSelectionComponentA;
class TvoSlice;
class TwyOpenGLWindowComponentA;

// A handle: a sphere at Position, in HighlightColor while Selected.
struct TPointData {
  TVector3f Position{0, 0, 0};
  bool Selected = false;
  TColor HighlightColor = RGBColor(255, 255, 0);
  TColor NormalColor = RGBColor(0, 0, 255);
  float Radius = 0.25f;
};

// An arrow from Tail to Head, or (Curved) an arc arrow from Tail about the
// axis through ArcCentre.
struct TArrowData {
  TVector3f Tail{0, 0, 0};
  TVector3f Head{0, 0, 0};
  TVector3f ArcCentre{0, 0, 0};
  TVector3f ArcAxis{0, 0, 0};
  TColor ShaftColor = RGBColor(128, 128, 128);
  TColor HeadColor = RGBColor(128, 128, 128);
  float HeadLength = 0.5f;
  float ShaftRadius = 0.1f;
  float HeadAngle = 30.0f;
  bool Curved = false;
};

// The mean of the facet centroids weighted by the facets' areas; the origin
// for a model without facets.
TVector3f AreaWeightedFacetCentre(const TSysModel& Model);

// Handle flags: a sum of these.
constexpr uint8_t pcCentreHandle = 1;
constexpr uint8_t pcRimHandle = 2;
constexpr uint8_t pcOrientation = 4;
constexpr uint8_t pcCurveSlide = 8;

class TPlaneControl : public TVirtualPersistent {
  WB_CLASS(TPlaneControl, TVirtualPersistent)
 public:
  static constexpr int32_t kHandleCount = 8;
  static constexpr int32_t kArrowCount = 14;
  static constexpr int32_t kRingPoints = 40;

  TPlaneControl();
  ~TPlaneControl() override;
  TPlaneControl(const TPlaneControl&) = delete;
  TPlaneControl& operator=(const TPlaneControl&) = delete;

  // Centre and handle 0, then Update.
  virtual void SetPosition(const TVector3f& P);
  // The unit normal, turned to the reference side when Keep normal side is
  // on; then Update.
  virtual void SetNormal(const TVector3f& N);
  // Whether handle Index takes part in picking and drawing under the
  // present flags and orientation mode.
  virtual bool IsHandleActive(int32_t Index) const;
  // The in-plane axis, the section, the handles, the arrows and the ring
  // from the present plane.
  virtual void Update();
  // No plane: position and normal zero, size 1, no plane points, nothing
  // grabbed.
  virtual void Reset();
  // Centre and normal through M, the size kept.
  virtual void Transform(const TMatrix4x4f& M);
  // Places the plane: Size is taken when above 0; Placed becomes true.
  virtual void SetPlane(const TVector3f& P, const TVector3f& N, float Size);
  // True when the control used the event. Without a view, invisible, the
  // control takes no input.
  virtual bool MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual bool MouseDown(TMouseButton Button, int32_t X, int32_t Y);
  virtual bool MouseUp(TMouseButton Button, int32_t X, int32_t Y);
  // The opaque pass (false) and the transparent pass (true).
  virtual void Draw(bool Transparent);
  // Copies position and normal, the plane points, Placed, flags and mode,
  // every setting and the view, curve, model and reference direction (the
  // setters run where there are some). Another class's source is refused
  // as the persistent base refuses it.
  void Assign(const TPersistent& Source) override;

  // ---- Settings
  const TVector3f& GetPosition() const { return FPosition; }
  const TVector3f& GetNormal() const { return FNormal; }
  float GetSize() const { return FSize; }
  void SetSize(float Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  uint8_t GetHandleFlags() const { return FHandleFlags; }
  // The curve slide and the centre handle exclude each other: flag 8 clears
  // flag 1.
  void SetHandleFlags(uint8_t Value);
  TwyOpenGLWindowComponentA* GetView() const { return FView; }
  void SetView(TwyOpenGLWindowComponentA* Value) { FView = Value; }
  TSysSpline* GetCurve() const { return FCurve; }
  // Also snaps the centre's curve point to it.
  void SetCurve(TSysSpline* Value);
  uint8_t GetTransparency() const { return FTransparency; }
  void SetTransparency(uint8_t Value) { FTransparency = Value; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TSysModel* GetModel() const { return FModel; }
  // Builds the model's vertex-facet links, binds the plane points to it,
  // scales the handles when asked and updates when a section is wanted.
  void SetModel(TSysModel* Value);
  bool GetShowSection() const { return FShowSection; }
  void SetShowSection(bool Value);
  bool GetFitSizeToSection() const { return FFitSize; }
  void SetFitSizeToSection(bool Value);
  bool GetPlaced() const { return FPlaced; }
  TvoSelectionComponentA& GetPlanePoints() const { return *FPlanePoints; }
  bool GetAlignToCurve() const { return FAlignToCurve; }
  void SetAlignToCurve(bool Value) { FAlignToCurve = Value; }
  bool GetSnapToModel() const { return FSnapToModel; }
  void SetSnapToModel(bool Value) { FSnapToModel = Value; }
  bool GetKeepNormalSide() const { return FKeepNormalSide; }
  void SetKeepNormalSide(bool Value) { FKeepNormalSide = Value; }
  const TVector3f& GetReferenceDirection() const { return FReferenceDirection; }
  // With Keep normal side on, the normal is turned to the new side at once.
  void SetReferenceDirection(const TVector3f& Value);
  bool GetScaleHandlesToModel() const { return FScaleHandles; }
  // Handle radii become their defaults times a hundredth of the model's
  // size (the defaults again when switched off); a new model rescales from
  // the defaults.
  void SetScaleHandlesToModel(bool Value);
  uint8_t GetOrientationMode() const { return FOrientationMode; }
  // 0 three plane points on the model, 1 tilt handle, 2 rotation ring; mode
  // 0 on a placed plane casts the plane points anew.
  void SetOrientationMode(uint8_t Value);
  bool GetAutoOffset() const { return FAutoOffset; }
  void SetAutoOffset(bool Value);
  float GetOffsetBase() const { return FOffsetBase; }
  // The tilt handle's distance (plus the model's extent above the plane
  // with Auto offset).
  void SetOffset(float Value);
  float GetOffset() const { return FOffset; }
  bool GetTranslucentDisc() const { return FTranslucentDisc; }
  void SetTranslucentDisc(bool Value) { FTranslucentDisc = Value; }

  // The offset again, the centre snapped to the section (Snap to model),
  // Update.
  void Refresh();
  // The section contour's principal direction; zero without a model or a
  // section.
  TVector3f SectionMainAxis();
  // The section contour in the plane (nil when there is none).
  const TvoSlice* GetSection() const { return FSection.get(); }
  const TVector3f& GetInPlaneAxis() const { return FU0; }
  int32_t GetGrabbed() const { return FGrabbed; }
  bool GetRotating() const { return FRotating; }
  bool GetRingHighlighted() const { return FRingHighlighted; }
  bool GetPlacing() const { return FPlacing; }
  const TVector3f& GetRotationAxis() const { return FRotationAxis; }
  const TVector3f& GetCurvePoint() const { return FCurvePoint; }
  const TVector3f& GetCurveDirection() const { return FCurveDirection; }

  // Handles 0 to 7 and arrows 0 to 13; owners set the centre arrows 0 to 3
  // themselves.
  std::array<TPointData, kHandleCount> Handles;
  std::array<TArrowData, kArrowCount> Arrows;

 protected:
  // The pick ray through a view pixel, in the model's coordinates; false
  // without a view.
  bool PickRay(int32_t X, int32_t Y, TVector3f& Origin, TVector3f& Direction) const;
  bool TakesInput() const { return FVisible && FView != nullptr; }
  void UpdateHandles();
  void UpdateArrows();
  void UpdateRing();
  void UpdateOffset();
  void UpdateSection();
  void CastPlanePoints();
  void PlaneFromPoints();
  void SnapToCurve();
  void SnapCentre(const TVector3f& Q);
  void EvaluateTiltAxis();
  bool InRingBand(const TVector3f& Origin, const TVector3f& Direction) const;
  void ReleaseHandles();
  void ApplyHandleScale();
  void DrawHandle(int32_t Index) const;
  void DrawArrow(int32_t Index) const;
  // The placement steps while no plane exists.
  bool PlacementDown(const TVector3f& Origin, const TVector3f& Direction);
  void PlacementMove(const TVector3f& Origin, const TVector3f& Direction);
  bool PlacementUp(const TVector3f& Origin, const TVector3f& Direction);

  TVector3f FPosition{0, 0, 0};
  TVector3f FNormal{0, 0, 1};
  float FSize = 1.0f;
  bool FVisible = true;
  uint8_t FHandleFlags = 0;
  TwyOpenGLWindowComponentA* FView = nullptr;
  TSysSpline* FCurve = nullptr;
  uint8_t FTransparency = 70;
  TColor FColor = RGBColor(0, 128, 128);
  TSysModel* FModel = nullptr;
  bool FShowSection = false;
  bool FFitSize = false;
  bool FPlaced = false;
  std::unique_ptr<TvoSelectionComponentA> FPlanePoints;
  bool FAlignToCurve = false;
  bool FSnapToModel = false;
  bool FKeepNormalSide = false;
  TVector3f FReferenceDirection{0, 0, 0};
  bool FScaleHandles = false;
  uint8_t FOrientationMode = 2;
  bool FAutoOffset = false;
  float FOffsetBase = 0;
  bool FTranslucentDisc = true;

  float FOffset = 4.0f;
  TVector3f FU0{1, 0, 0};
  std::unique_ptr<TvoSlice> FSection;
  int32_t FGrabbed = -1;
  bool FRotating = false;
  bool FRingHighlighted = false;
  bool FPlacing = false;
  bool FViewAligned = false;
  TVector3f FRotationAxis{0, 0, 0};
  TVector3f FStartNormal{0, 0, 1};
  float FRotationRadius = 1.0f;
  TVector3f FCurvePoint{0, 0, 0};
  TVector3f FCurveDirection{0, 0, 0};
  TVector3f FStart{0, 0, 0};
  TVector3f FEnd{0, 0, 0};
  TVector3f FModelCentre{0, 0, 0};
  std::array<TVector3f, kRingPoints> FRingPoints{};
  std::array<TVector3f, kRingPoints> FRotationCircle{};
  // The handle radii before scaling to the model.
  std::array<float, kHandleCount> FBaseRadii{};
};

// A plane control with one point that slides within the plane, at
// P + u U + v V of the plane's frame; the point is handle 7.
class TControlPointInPlane : public TPlaneControl {
  WB_CLASS(TControlPointInPlane, TPlaneControl)
 public:
  TControlPointInPlane();

  void SetPosition(const TVector3f& P) override;
  void SetNormal(const TVector3f& N) override;
  bool IsHandleActive(int32_t Index) const override;
  void Update() override;
  void Reset() override;
  // The frame becomes M x frame.
  void Transform(const TMatrix4x4f& M) override;
  void SetPlane(const TVector3f& P, const TVector3f& N, float Size) override;
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void Draw(bool Transparent) override;
  void Assign(const TPersistent& Source) override;

  // Rows (U.x, V.x, N.x, P.x), (U.y, ...), (U.z, ...), (0, 0, 0, 1): U, V, N
  // and P are taken from it and the plane placed.
  void SetFrame(const TMatrix4x4f& M);
  const TMatrix4x4f& GetFrame() const { return FFrame; }
  TVector3f GetPointPosition() const;
  const TVector3f& GetAxisU() const { return FU; }
  const TVector3f& GetAxisV() const { return FV; }

  float U = 0;
  float V = 0;

 private:
  // U and V again from the normal, and the frame from all three.
  void DeriveFrame();

  TVector3f FU{1, 0, 0};
  TVector3f FV{0, 1, 0};
  TMatrix4x4f FFrame = IdentityMatrix4x4f;
};

// An owning list of plane controls that hands input and drawing to each.
class TPlaneControlList : public TObjectListOf<TPlaneControl> {
 public:
  TPlaneControlList() : TObjectListOf<TPlaneControl>(/*ownsObjects=*/true) {}

  // Each control in list order until one takes the event; its index, -1
  // when none did.
  int32_t MouseDown(TMouseButton Button, int32_t X, int32_t Y);
  int32_t MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  int32_t MouseUp(TMouseButton Button, int32_t X, int32_t Y);
  void Draw(bool Transparent);
  void SetView(TwyOpenGLWindowComponentA* View);
  void SetModel(TSysModel* Model);
  void FreeAll() { Clear(); }
  // New controls of the source controls' classes, each assigned from its
  // source, in place of the present ones.
  void Assign(const TPlaneControlList& Source);
};
