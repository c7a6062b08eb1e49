#pragma once
// The vent and sound-bore component: a channel that follows the user's vent
// spline through a shell at a set depth below the surface, with the
// cross-section of the vent item's kind (the class of its vent data). A
// build pass samples the path, places sections along it (Sections, and the
// wall's OuterSections for hollow and tube vents), shapes them by kind,
// fits them to the shell, adds the caps at both ends with their cut planes
// and, while the outline lists are empty, the first editable 3-D outlines
// of the openings. The solids and their boolean with the shell are the
// model build (BuildModels).
//
// Execute returns 0 on success and -1 with MessageText on failure; the
// output model then stays a copy of the input.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "tools/PlaneControl.h"

class TSysModel;
class TSysSpline;
class TSysSplineList;
class TSysVertex;
class TSysBoundaryList;
class TSysEdgeVertexPtrList;
class TVentItem;
class TqeSplineModelItem;
class TqeSplineModelList;
class TpuCollisionDetectionComponentA;

// The kind of a vent, from the class of its item's vent data.
enum class TVentKind : uint8_t { None, Standard, Trench, Half, Collection, IROS, Tube };
TVentKind VentKindOf(const TVentItem* Vent);

// A plane control set up for vents: no model, display flags 6, interaction
// mode 2, moving in its plane, showing its plane and held on the model set.
class TVentControlPointInPlane : public TControlPointInPlane {
  WB_CLASS(TVentControlPointInPlane, TControlPointInPlane)
 public:
  TVentControlPointInPlane();
};

class TqeVentComponentB : public TOperationComponent {
  WB_CLASS(TqeVentComponentB, TOperationComponent)
 public:
  TqeVentComponentB();
  ~TqeVentComponentB() override;
  TqeVentComponentB(const TqeVentComponentB&) = delete;
  TqeVentComponentB& operator=(const TqeVentComponentB&) = delete;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The checks of the settings and the offset surfaces asked for; raises
  // the first failure's text.
  void Prepare(bool MakeOuterOffset, bool MakeInnerOffset);
  // One build pass: path, sections, caps, end guides, control-point
  // indices; then the models (BuildModels with the final boolean).
  void BuildPass();
  // The path and sections of a build pass, without the models.
  void BuildSections();
  // The vent solids (the wall only while WantWall) and, with Final, the
  // half-vent cut and their boolean with the output model, or the tube
  // construction; sets Done when it ran to its end.
  void BuildModels(bool Final);
  // The plane cut of a vent solid at (C, N): locally at the section contour
  // nearest to C, the hole closed in the plane.
  void VentPlaneCut(TSysModel& M, const TVector3f& C, const TVector3f& N);
  // The cut of a half vent at Length before the path end: of Model when
  // given, else of the wall and, 0.01 further on, of the channel. Sets
  // HalfVentTooShort.
  void HalfVentCut(TSysModel* Model);
  // The wall thickness wanted at P (by its polar angle in the nearest
  // section's frame).
  float WallThicknessAt(const TVector3f& P) const;
  // The radius of the start or end fillet (0 for a trench vent's end).
  float FilletRadius(bool AtStart) const;
  // Every inner control point gets 0xFF0000, and both ends of each span
  // where the channel comes closer to Reference than the wanted depth get
  // 255, so that the user sees which span to move.
  void ColourControlPoints(TSysModel* Channel, TSysModel* Reference);
  // The vent solid alone into Model (made when nil, cleared otherwise) for
  // previews and placement; the channel alone with InnerOnly; Collision,
  // when given, tests it against the reference. False when nothing was
  // built; failures are swallowed.
  bool BuildVentModel(TSysModel*& Model, TpuCollisionDetectionComponentA* Collision, bool InnerOnly, bool WithValues);
  // BuildVentModel (Model, nil, False, False); Reference is not used.
  bool BuildVentModelPlain(TSysModel*& Model, TSysModel* Reference);
  bool BuildVent(TSysModel*& Model, TSysModel* Reference) { return BuildVentModelPlain(Model, Reference); }
  // Replaces the vent spline's control points by its samples every Step on
  // the reference surface, coloured red.
  void ResampleSpline(float Step);
  void AutoGeneratePoints(float Step) { ResampleSpline(Step); }
  // Rebuilds SectionDisplay for the current plane controls.
  void UpdatePlaneSections(int32_t Index);

  // Free a model the component made itself and take Model without owning it.
  void SetOuterOffsetModel(TSysModel* Model);
  void SetInnerOffsetModel(TSysModel* Model);
  TSysModel* GetOuterOffsetModel() const { return OuterOffsetModel; }
  TSysModel* GetInnerOffsetModel() const { return InnerOffsetModel; }

  // After a pass that replaced the output model: every attached object of
  // the input that is no model object is cloned into the output; when the
  // lists then differ in length, the input's first model object too.
  void CopyAttachedObjects();
  // Empties PathPoints and PathSpline, clears the vent models and the
  // offset models the component owns.
  void ReleaseWorkState();
  // True in the mode of the straight path through plane controls.
  bool PlaneControlMode() const;
  // The component's own generator: seed x 134775813 + 1 mod 2^32, answering
  // seed / 2^32.
  float Random();
  uint32_t RandSeed = 0;

  bool OffsetDistanceValues = false;
  TPlaneControlList* PlaneControls = nullptr;
  TSysSpline* VentSpline = nullptr;
  TVentItem* Vent = nullptr;
  bool SolidModel = false;
  bool ApplyStartFillet = false;
  bool ApplyEndFillet = false;
  bool HalfVentTooShort = false;
  float DistToSurfaceDeviation = 0.1f;
  float SmoothnessFactor = 2.0f;
  float StartLeadIn = 7.5f;
  float EndLeadIn = 7.5f;
  float BoundarySmoothRadius = 0.0f;
  std::unique_ptr<TSysSplineList> StartWorkSplines;
  std::unique_ptr<TSysSplineList> EndWorkSplines;
  TSysSplineList* StartSplines3D = nullptr;
  TSysSplineList* EndSplines3D = nullptr;
  bool ApplyStartSplines = false;
  bool ApplyEndSplines = false;
  TSysSpline* PlanePoints = nullptr;
  TSysSplineList* SectionDisplay = nullptr;
  std::unique_ptr<TObjectListOf<TSysVertex>> PathPoints;
  std::unique_ptr<TSysSpline> PathSpline;
  std::unique_ptr<TSysModel> InnerVentModel;
  std::unique_ptr<TSysModel> OuterVentModel;
  bool Done = false;
  // Set by the model build when it replaced the output model; cleared at
  // each Execute.
  bool OutputReplaced = false;
  // Whether the model build makes the wall (OuterVentModel).
  bool WantWall = true;
  TVector3f StartCutPoint{0, 0, 0};
  TVector3f StartCutNormal{0, 0, 0};
  TVector3f EndCutPoint{0, 0, 0};
  TVector3f EndCutNormal{0, 0, 0};
  float MeanSectionSpacing = 0.0f;
  TSysModel* ReferenceModel = nullptr;
  TSysModel* InnerVentTarget = nullptr;
  std::unique_ptr<TqeSplineModelList> Sections;
  std::unique_ptr<TqeSplineModelList> OuterSections;
  std::unique_ptr<TqeSplineModelList> SmoothOuterSections;

  static void DeclareProperties(TPropertyTable<TqeVentComponentB>& p) {
    WB_FIELD(OffsetDistanceValues);
    WB_FIELD(SolidModel);
    WB_FIELD(ApplyStartFillet);
    WB_FIELD(ApplyEndFillet);
    WB_FIELD(DistToSurfaceDeviation);
    WB_FIELD(SmoothnessFactor);
    WB_FIELD(StartLeadIn);
    WB_FIELD(EndLeadIn);
    WB_FIELD(BoundarySmoothRadius);
    WB_FIELD(ApplyStartSplines);
    WB_FIELD(ApplyEndSplines);
  }

 private:
  void CheckSettings();
  void SectionSolid(TqeSplineModelList& List, TSysModel& M);
  std::unique_ptr<TSysModel> SmoothOuterModel();
  void ThickenWall(TSysModel& I, TSysModel& W);
  bool ShellBoolean();
  // A tube's wall closed round its last plane control and added to the
  // shell, the channel taken out; False, the output a copy of the input,
  // with fewer than two plane controls.
  bool TubeConstruction();
  // The output becomes a copy of Result with its own colour and display
  // flags.
  void ReplaceOutput(TSysModel& Result);
  void Fillets(TSysBoundaryList* Cuts, bool Start, bool End);
  static void PruneLoop(TSysEdgeVertexPtrList& Loop, const TVector3f& At);
  // InnerVentModel and OuterVentModel cleared, or made when missing.
  void ResetVentModels();
  void MakeOffset(TSysModel*& Model, bool& Owned, float Offset);
  void BuildSurfacePath();
  void BuildPlaneControlPath();
  void SectionsFromPath();
  void PushBelowSurface(float Depth);
  void AssignProfiles();
  void AssignCollectionProfiles();
  void MakeWallProfiles();
  void ThinSections();
  void FitSections();
  void Relax(bool WithWall);
  void BuildStartCap();
  void BuildEndCap();
  void BuildInitialOutline(bool AtStart);
  void AddEndGuides();
  void SetControlPointIndices();
  // The wall list of this pass: nil for a solid vent of a kind other than tube.
  TqeSplineModelList* Wall() const;
  bool HasWall() const;
  // The longest closed contour of the reference model's section with the
  // plane around Point, oriented and offset inwards; nil without one.
  std::unique_ptr<TSysSpline> OffsetPlaneContour(const TVector3f& Point, const TVector3f& Normal);
  void AppendPlaneDisplay(const TMatrix4x4f& Frame, const TSysSpline& Contour);
  // A unit in-plane axis: X with its component along D removed, D perturbed
  // by the generator while that leaves nothing.
  TVector3f InPlaneAxis(TVector3f& D, const TVector3f& X);

  TSysModel* OuterOffsetModel = nullptr;
  TSysModel* InnerOffsetModel = nullptr;
  bool OwnsOuterOffset = false;
  bool OwnsInnerOffset = false;
  // Whether this pass has a wall list.
  bool WallActive = false;
};
