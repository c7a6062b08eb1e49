#pragma once
// The fillet feature rounds off the canal tip of a hearing shell: the user
// places a cut plane across the canal (by hand, or at a distance along the
// canal's centre line), and the feature runs the canal fillet component with
// its settings. A tip fitting chosen from the hearing-instrument materials
// presets the loft method, the weights and the tip plate.
//
// The plane the user placed (PlanePoint, PlaneNormal) is what every rebuild
// cuts with and what the tree file stores; the tip the fillet leaves behind
// (the plane moved by Extend and the fitting's fill correction) is TipPoint.
// A normal with a squared length of 0.1 or less means there is no plane: the
// output is then the unchanged input.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class THNItem_Ear;
class THearingInstrumentMaterialsFile;
class TTipFitting;
class TpuCenterSplineComponentA;
class TvoSelectionComponentA;

class TOFilletFeature : public TOFeature, public IXMLPropertyHooks {
  WB_CLASS(TOFilletFeature, TOFeature)
 public:
  explicit TOFilletFeature(TAssemblyForm* document = nullptr);
  ~TOFilletFeature() override;

  // The output becomes a copy of the input, filleted unless SkipFillet; an
  // old file's three points give the plane first. A failure inside raises
  // "Unable to perform fillet: <reason>" with the output a copy of the input.
  void Rebuild() override;
  std::string FormClass() const override { return "TOFilletFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Fillet"; }
  void RegisterLanguageKeys(const std::string& filter) override;
  // Looks for the centre line first, then shows the editor.
  IFeatureEditor* ShowForm() override;
  // Version 3: the property block, TipPlateCenter, PlanePoint and
  // PlaneNormal. Versions 1 and 2 hold three picked points instead, version
  // 1 also a fitting number.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The vectors "TipPlateCenter" (z 0), "PlanePoint" and "PlaneNormal";
  // reading also takes an old file's object "ControlPoints".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;
  // From another fillet feature: every setting, the plane and the two
  // references; the fitting through its setter with this feature's fittings.
  void Assign(const TOFilletFeature& source);

  // The output model as a full model; null when there is none.
  TSysModel* OutputMesh() const;
  // The fillet on the output model (already a copy of the input): false
  // without a plane or when the component failed.
  bool ApplyFillet();
  // An old file's three points, found again on the input, give the plane;
  // the normal faces away from most of the input unless SwapDirection.
  void UpdatePlaneFromControlPoints();
  // The centre line from the input's spline "CenterLineDot" or else
  // "CanalTip" into CentreSpline, traced on a copy of the input; nothing
  // while the editor shows, and CentreSpline is nil when the trace fails.
  void FindCentreLine();
  // The plane SlideDist from the tip along the centre line, facing the tip;
  // false (the plane unchanged) without a centre line.
  bool PlaceOnCentreLine();
  // Plateau and wall distances from a size index, clamped to -4 .. 10.
  void SetFilletSize(int32_t size);

  // ---- Tip fittings
  // The fitting of TipFittings whose ID is TipFitting_ID; nil when none.
  const TTipFitting* CurrentTipFitting() const;
  bool TipFittingAlignsToTransducer() const;
  // The current fitting's plateau fill correction, else 0.
  float GetYFillCorrection() const;
  // What the fitting choice offers: the fittings that are active (or the
  // current one) and that the restriction allows for InstrumentContext, in
  // list order. Selected is the index of the current one in that list, -1
  // for none.
  std::vector<const TTipFitting*> OfferedTipFittings(int32_t& selected) const;

  // ---- Published settings
  int32_t GetLoftMethod() const { return LoftMethod; }
  // 1 or 2; any other value stores 1.
  void SetLoftMethod(int32_t value) { LoftMethod = value == 1 || value == 2 ? value : 1; }
  // A negative number clears the fitting; any other sets its decimal text.
  void SetTipFittingID(int32_t value);
  const std::string& GetTipFitting_ID() const { return TipFitting_ID; }  // NOLINT(readability-identifier-naming)
  // Stores the identifier and applies that fitting's presets: loft method,
  // refine flag, weights and (for a plateau fitting) the tip plate.
  void SetTipFitting_ID(const std::string& value);  // NOLINT(readability-identifier-naming)

  float ScaleAlong = 1.0f;
  float ScaleAcross = 1.0f;
  float PlateauDistance = 1.0f;
  float WallDistance = 1.0f;
  int32_t Subdivisions = 3;
  bool PostProcessLoft = false;
  float Extend = 0;
  // Keeps the normal of an old file's three points as they give it.
  bool SwapDirection = false;
  std::string TipPlate;
  // Radians.
  float TipPlateRotation = 0;
  bool RefineDecimateLoft = false;
  float WeightFactorTop = 1.0f;
  float WeightFactorBottom = 1.0f;
  // Millimetres from the tip along the centre line.
  float SlideDist = 4.5f;
  bool UseCenterLine = false;
  bool AutomaticScaling = false;
  bool Morph = false;

  static void DeclareProperties(TPropertyTable<TOFilletFeature>& p);

  // ---- Plane and results
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};
  TVector2f TipPlateCenter{0, 0};
  // The section's centroid of the last fillet.
  TVector3f SliceCentroid{0, 0, 0};
  // Where the last fillet left the tip: PlanePoint moved along the normal
  // by Extend and the fill correction.
  TVector3f TipPoint{0, 0, 0};
  // The editor's opening rebuild shows the input uncut.
  bool SkipFillet = false;
  std::unique_ptr<TpuCenterSplineComponentA> CentreSpline;
  // Only from old files: the three points that give the plane.
  std::unique_ptr<TvoSelectionComponentA> LegacyControlPoints;
  // Set by the shell workflow; not owned.
  const THearingInstrumentMaterialsFile* TipFittings = nullptr;
  const THNItem_Ear* InstrumentContext = nullptr;

 private:
  int32_t LoftMethod = 1;
  std::string TipFitting_ID;  // NOLINT(readability-identifier-naming)
};

void RegisterFilletFeature();
