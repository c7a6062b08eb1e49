#pragma once
// The vent feature: a vent or a sound bore of the materials file cut into
// the shell along the user's vent spline. The feature keeps the spline (its
// control points carry TqeVentSplineCPInfo: the section's scale and turn),
// the 3-D outlines of both openings, the plane controls of a straight bore
// and up to four links to model nodes, hands them to its TqeVentComponentB
// and runs it; a preview builds the channel alone, coloured by its distance
// to the surface.
//
// Tree record, little-endian: u16 record length (patched), u16 version 6,
// the published properties, the vent spline record with its name, the
// first start and end outline records (an empty spline when there is
// none), u16 control-point count and per point Scaling and Rotation (f32),
// four u16 link indices (Outer, Offset-inner, Offset-outer, Vent-inner; 0
// none), u32 plane-control count and per control its frame as matrix text
// ended by 0xA3. Older versions held less (see LoadFromStream); reading
// always ends at the record's start plus its length, and every count is
// checked against the bytes the record has left.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class THNItem_Ear;
class THearingInstrumentMaterialsFile;
class TPModelFeature;
class TPlaneControlList;
class TSysModel;
class TSysSketch;
class TSysSpline;
class TSysSplineList;
class TVent;
class TniColorMap;
class TpuCollisionDetectionComponentA;
class TpuSplineEditComponentA;
class TqeVentComponentB;

// The point-dragging value of the hearing-shell customisation for vent
// splines; below 0 (the default, -1) it leaves the features' own value.
extern float VentPointDragging;

class TOVentFeature : public TOFeature, public IXMLPropertyHooks {
  WB_CLASS(TOVentFeature, TOFeature)
 public:
  static constexpr uint16_t kRecordVersion = 6;
  static constexpr const char* kSplineName = "f_ssSpline";
  static constexpr const char* kVentErrorKey = "OVentFeature_str_Error1";
  static constexpr const char* kVentErrorText = "Unable to create vent";
  static constexpr const char* kSoundBoreErrorKey = "OVentFeature_str_Error1a";
  static constexpr const char* kSoundBoreErrorText = "Unable to create sound bore";
  static constexpr const char* kNoCustomKey = "Mordana_OVentFeature_str_Error2";
  static constexpr const char* kNoCustomText = "Custom xml file not available";
  static constexpr const char* kSoundBoreCaptionKey = "OVK_OVentFBF_SoundBoreCaption";
  static constexpr const char* kSoundBoreCaptionText = "Create sound bore";
  static constexpr const char* kColorMapCaptionKey = "Mordana_Vent_2DWindowCaption";
  static constexpr const char* kColorMapCaptionText = "Dist. to surface";
  // The colour scale of the preview: near the surface to the item's depth.
  static constexpr uint32_t kColorLow = 15780518;
  static constexpr uint32_t kColorHigh = 255;
  static constexpr int32_t kColorSteps = 20;

  enum TVentLink : int32_t { vlOuter, vlOffsetInner, vlOffsetOuter, vlVentModelInner };

  explicit TOVentFeature(TAssemblyForm* document = nullptr);
  ~TOVentFeature() override;
  TOVentFeature(const TOVentFeature&) = delete;
  TOVentFeature& operator=(const TOVentFeature&) = delete;

  // The defaults of a new feature.
  void Initialize();
  bool QueryFlag() override { return true; }
  std::string FormClass() const override { return "TOVentFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Vent"; }
  // Only from another vent feature.
  void Assign(const TPersistent& source) override;
  // The output becomes the input with the vent cut in; a failure leaves the
  // output a copy of the input and reports "Unable to create vent" (or
  // sound bore) with the run's message.
  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void SortForView() override;
  // A model node dropped on the feature fills the first empty link.
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void ResolveReferences() override;
  // "CPInfoCount", "VentSplineCPInfo_i", "PlaneControlListCount",
  // "PlanePoint_i", "PlaneNormal_i".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // Copies the settings into the component; with Run also runs it and
  // raises its message on failure.
  void SetupComponent(bool Run);
  // The Outer link's model (outside plane-control mode), else the input,
  // each only when it has facets; nil otherwise.
  TSysModel* SurfaceModel() const;
  bool PlaneControlMode() const;
  void RefreshVent(bool RunRebuild);
  void RefreshSplineDisplay(bool MarkEnds);
  void AddExtraPoints();
  // The channel alone into the preview model, with collisions and values.
  bool Preview();
  void UpdateColorMap();
  void ClearSpline();
  void ClearLinks();
  void SetLinkOuter(TFeature* F) { SetLink(vlOuter, F); }
  void SetLinkOffsetInner(TFeature* F) { SetLink(vlOffsetInner, F); }
  void SetLinkOffsetOuter(TFeature* F) { SetLink(vlOffsetOuter, F); }
  void SetLinkVentModelInner(TFeature* F) { SetLink(vlVentModelInner, F); }
  TPModelFeature* GetLink(TVentLink Link) const { return FLinks[static_cast<size_t>(Link)]; }
  // The link's tree text, or nothing.
  void LinkNames(TVentLink Link, std::vector<std::string>& Strings);
  // The spline's first point, the plane controls' points, its last point.
  void PlaneControlPolyline();
  float MeanInnerLength() const;
  // The length of the component's channel curve; 0 while it has 6 points
  // or fewer (too few for a channel).
  float VentLength() const;
  void SetPlaneControlsShown(bool Value);
  bool GetPlaneControlsShown() const { return FPlaneControlsShown; }
  // Minus the signed distance to the surface of where the ray Origin ->
  // Target meets the preview model; 0 and no hit without one.
  virtual float DistanceAtRay(const TVector3f& Origin, const TVector3f& Target, bool& Hit);
  void DrawPreview(int32_t Pass);

  // ---- Published properties
  bool GetVentGUI() const { return VentGUI; }
  void SetVentGUI(bool Value) { VentGUI = Value; }
  int32_t GetApplyFilletStart() const { return ApplyFilletStart; }
  void SetApplyFilletStart(int32_t Value) { ApplyFilletStart = Value; }
  int32_t GetApplyFilletEnd() const { return ApplyFilletEnd; }
  void SetApplyFilletEnd(int32_t Value) { ApplyFilletEnd = Value; }
  bool GetSolidModel() const { return SolidModel; }
  void SetSolidModel(bool Value) { SolidModel = Value; }
  TSysSpline* GetSpline() const { return FSpline; }
  const std::string& GetSelectedVentID() const { return SelectedVentID; }
  void SetSelectedVentID(std::string Value) { SelectedVentID = std::move(Value); }
  bool GetFixedControlPointRadius() const { return FixedControlPointRadius; }
  void SetFixedControlPointRadius(bool Value) { FixedControlPointRadius = Value; }
  float GetControlPointRadius() const { return ControlPointRadius; }
  void SetControlPointRadius(float Value) { ControlPointRadius = Value; }
  int32_t GetTransparencyLevel() const { return TransparencyLevel; }
  // Stored in the output model too, which is then drawn again.
  void SetTransparencyLevel(int32_t Value);
  uint16_t GetFeatureLinkOuter() const { return LinkIndex(vlOuter); }
  void SetFeatureLinkOuter(uint16_t Value) { FPendingLinks[vlOuter] = Value; }
  uint16_t GetFeatureLinkOffsetInner() const { return LinkIndex(vlOffsetInner); }
  void SetFeatureLinkOffsetInner(uint16_t Value) { FPendingLinks[vlOffsetInner] = Value; }
  uint16_t GetFeatureLinkOffsetOuter() const { return LinkIndex(vlOffsetOuter); }
  void SetFeatureLinkOffsetOuter(uint16_t Value) { FPendingLinks[vlOffsetOuter] = Value; }
  uint16_t GetFeatureLinkVentModelInner() const { return LinkIndex(vlVentModelInner); }
  void SetFeatureLinkVentModelInner(uint16_t Value) { FPendingLinks[vlVentModelInner] = Value; }
  float GetDistToSurfaceDeviation() const { return DistToSurfaceDeviation; }
  void SetDistToSurfaceDeviation(float Value) { DistToSurfaceDeviation = Value; }
  TSysSplineList* GetStartSplines3D() const { return FStartSplines3D.get(); }
  // Also handed to the start outline editor.
  void SetStartSplines3D(std::unique_ptr<TSysSplineList> Value);
  TSysSplineList* GetEndSplines3D() const { return FEndSplines3D.get(); }
  void SetEndSplines3D(std::unique_ptr<TSysSplineList> Value);
  bool GetApplyStartSplines() const { return ApplyStartSplines; }
  void SetApplyStartSplines(bool Value);
  bool GetApplyEndSplines() const { return ApplyEndSplines; }
  void SetApplyEndSplines(bool Value);
  TSysSpline* GetInternalSketchPoints() const { return FInternalSketchPoints.get(); }
  float GetPointDrag() const { return PointDrag; }
  // Values below 0 are ignored.
  void SetPointDrag(float Value);

  static void DeclareProperties(TPropertyTable<TOVentFeature>& p);

  // ---- Other state
  TqeVentComponentB& GetComponent() const { return *FComponent; }
  TpuCollisionDetectionComponentA& GetCollision() const { return *FCollision; }
  TSysModel* GetPreviewModel() const { return FPreviewModel; }
  TSysSplineList& GetSplineList() const { return *FSplineList; }
  TniColorMap& GetColorMap() const { return *FColorMap; }
  TpuSplineEditComponentA& GetStartEditor() const { return *FStartEditor; }
  TpuSplineEditComponentA& GetEndEditor() const { return *FEndEditor; }
  TSysSketch& GetSketch() const { return *FSketch; }
  TPlaneControlList& GetPlaneControls() const { return *FPlaneControls; }
  TSysSplineList& GetGridList() const { return *FGridList; }
  TSysSpline& GetPolyline() const { return *FPolyline; }
  TSysModel* OutputMesh() const;
  uint16_t PendingLink(TVentLink Link) const { return FPendingLinks[static_cast<size_t>(Link)]; }

  // Set by the hearing-shell edition; not owned.
  TVent* Vent = nullptr;
  const THearingInstrumentMaterialsFile* MaterialsFile = nullptr;
  const THNItem_Ear* Ear = nullptr;
  bool OffsetDistanceValues = false;
  bool HalfVentTooShort = false;
  // Suppresses the component run while the feature refreshes itself.
  bool Updating = false;
  // The sketch polyline being dragged by the editor; not owned.
  TObject* DraggedPolyline = nullptr;

 private:
  void SetLink(TVentLink Link, TFeature* F);
  uint16_t LinkIndex(TVentLink Link) const;
  TSysModel* LinkModel(TVentLink Link) const;
  void RefreshEditorLinks();
  void SetPlaneControlFlags();
  // A plane control from its frame's point and normal and the in-plane
  // offsets of InternalSketchPoints' point Index.
  void AddPlaneControl(const TVector3f& Point, const TVector3f& Normal, int32_t Index);
  void ReadClassData(uint16_t Version, TStream& Data);

  bool VentGUI = true;
  int32_t ApplyFilletStart = 2;
  int32_t ApplyFilletEnd = 2;
  bool SolidModel = false;
  std::string SelectedVentID;
  bool FixedControlPointRadius = true;
  float ControlPointRadius = 0.5f;
  int32_t TransparencyLevel = 0;
  float DistToSurfaceDeviation = 0.1f;
  bool ApplyStartSplines = false;
  bool ApplyEndSplines = false;
  float PointDrag = 0.5f;

  std::unique_ptr<TqeVentComponentB> FComponent;
  std::unique_ptr<TpuCollisionDetectionComponentA> FCollision;
  // Made at the first preview; the component's BuildVentModel takes it by
  // reference.
  TSysModel* FPreviewModel = nullptr;
  // Freed by the feature unless the spline list still holds it.
  TSysSpline* FSpline = nullptr;
  std::unique_ptr<TSysSplineList> FSplineList;
  std::unique_ptr<TniColorMap> FColorMap;
  std::unique_ptr<TSysSplineList> FStartSplines3D;
  std::unique_ptr<TSysSplineList> FEndSplines3D;
  std::unique_ptr<TpuSplineEditComponentA> FStartEditor;
  std::unique_ptr<TpuSplineEditComponentA> FEndEditor;
  std::unique_ptr<TSysSketch> FSketch;
  std::unique_ptr<TPlaneControlList> FPlaneControls;
  bool FPlaneControlsShown = true;
  std::unique_ptr<TSysSplineList> FGridList;
  std::unique_ptr<TSysSpline> FPolyline;
  std::unique_ptr<TSysSpline> FInternalSketchPoints;
  std::array<TPModelFeature*, 4> FLinks{};
  std::array<uint16_t, 4> FPendingLinks{};
};

void RegisterVentFeature();
