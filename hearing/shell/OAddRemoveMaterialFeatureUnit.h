#pragma once
// The add/remove material feature: the user sculpts the input model by
// brushing over it, each brush sample raising (positive Amplitude) or
// lowering the surface inside a sphere around the picked point. The samples
// are kept as a replayable list of pick rays, each with the settings it was
// made with, so that every rebuild starts again from a copy of the input
// and undo and redo move whole strokes. While an editor shows it, the
// output is coloured by its signed distance to the input.

#include <cstdint>
#include <memory>
#include <string>

#include "editing/OAddMaterialOperationUnit.h"
#include "features/OFeatureUnit.h"
#include "foundation/containers/CustomObjectList.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Color.h"

class TivAddRemoveMaterialComponentA;
class TniColorMap;
class TssaSelectionPtr;
class TSysModel;
class TvoSelectionComponentA;

class TOAddRemoveMaterialFeature : public TOFeature, public IXMLPropertyHooks {
  WB_CLASS(TOAddRemoveMaterialFeature, TOFeature)
 public:
  explicit TOAddRemoveMaterialFeature(TAssemblyForm* document = nullptr);
  ~TOAddRemoveMaterialFeature() override;

  // The output becomes a copy of the input with every sample replayed on
  // it in order; a failure is reported as "Unable to add/remove material".
  void Rebuild() override;
  std::string FormClass() const override { return "TOAddRemoveMaterialFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Add/remove material"; }
  bool QueryFlag() override { return true; }
  void OpenGLDraw(int32_t mode) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Version 1: the property block, Selection's stream and one 16-byte
  // record per operation of it. Reading takes one record per operation
  // read and raises EReadError when the block cannot hold them.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The stroke parameters as the list "AddMatePars".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;
  // Drops every sample; from another add/remove material feature takes its
  // settings, samples and stroke parameters (not DrawTargetSphere, not its
  // redo side).
  void Assign(const TPersistent& source) override;

  // ---- Strokes
  // A sample at window point (X, Y): the document's pick ray through it is
  // stored, applied with the current settings, and the redo side dropped.
  // Nothing without a document.
  void AddStrokeSample(int32_t x, int32_t y);
  // Sculpts the output around the operation's hit with Params; nothing
  // when its pick found no facet.
  void ApplyStrokeSample(TssaSelectionPtr& operation, const TAddMaterialPars& params);
  // Marks Selection's last operation as the end of a stroke.
  void CloseStroke();
  // One stroke to the redo side and back; each answers whether its side
  // still holds operations, and rebuilds.
  bool UndoStroke();
  bool RedoStroke();
  void ClearStrokes();
  // Appends a copy of Params to the stroke parameter list.
  void AddStrokeParameters(const TAddMaterialPars& params);
  int32_t StrokeParameterCount() const { return FParams.Count(); }
  int32_t RedoParameterCount() const { return FRedoParams.Count(); }
  // Nil outside the list.
  const TAddMaterialPars* GetStrokeParameters(int32_t index) const;
  TvoSelectionComponentA* GetSelection() const { return FSelection.get(); }
  TvoSelectionComponentA& RedoSelection() const { return *FRedoSelection; }

  // ---- Display
  // The output's transparency level; nothing without an output model.
  virtual void SetTransparency(uint8_t level);
  // The output's vertex values become its signed distance to the input,
  // then the colours follow. Nothing without an input.
  void UpdateDifferenceColours();
  // With ColorModel on: the output in per-vertex colours from the scale.
  void UpdateColorMap();
  // With ColorModel on: the output takes the input's colours again.
  void RestoreModelColours();
  // The colour map's change event.
  void ColorMapChanged();
  TniColorMap* GetColorMap() const { return FColorMap.get(); }
  TSysModel* OutputMesh() const;

  // ---- Published settings
  bool GetSelectedFacetsOnly() const;
  void SetSelectedFacetsOnly(bool value);
  TColor GetAboveMaxColor() const;
  void SetAboveMaxColor(TColor value);
  TColor GetBelowMinColor() const;
  void SetBelowMinColor(TColor value);

  float Radius = 6.0f;
  float RadiusMin = 0.5f;
  float RadiusMax = 5.5f;
  float Amplitude = 0.05f;
  float AmplitudeMin = 0.01f;
  float AmplitudeMax = 0.2f;
  bool RemoveSlivers = true;
  bool SplitLargeEdges = true;
  bool RelativeMove = false;
  bool Smooth = true;
  float DestinationOffset = 0.5f;
  bool AutoScale = false;
  float LimitDistance = 20.0f;
  float AcceptValue = 0.2f;
  float AcceptValueMin = 0.0f;
  float AcceptValueMax = 2.0f;
  float MaxValue = 1.0f;
  float MaxValueMin = 0.0f;
  float MaxValueMax = 2.0f;
  int32_t NumberOfBands = 0;
  bool ColorModel = true;
  bool UseTexture = false;
  bool DrawTargetSphere = true;

  // Not stored.
  float MaxEdgeLength = 3.0f;
  bool ShowColorMap = false;

  static void DeclareProperties(TPropertyTable<TOAddRemoveMaterialFeature>& p) {
    WB_PROPERTY(SelectedFacetsOnly);
    WB_FIELD(Radius);
    WB_FIELD(RadiusMin);
    WB_FIELD(RadiusMax);
    WB_FIELD(Amplitude);
    WB_FIELD(AmplitudeMin);
    WB_FIELD(AmplitudeMax);
    WB_FIELD(RemoveSlivers);
    WB_FIELD(SplitLargeEdges);
    WB_FIELD(RelativeMove);
    WB_FIELD(Smooth);
    WB_FIELD(DestinationOffset);
    WB_PROPERTY_RO(Selection);
    WB_FIELD(AutoScale);
    WB_FIELD(LimitDistance);
    WB_FIELD(AcceptValue);
    WB_FIELD(AcceptValueMin);
    WB_FIELD(AcceptValueMax);
    WB_FIELD(MaxValue);
    WB_FIELD(MaxValueMin);
    WB_FIELD(MaxValueMax);
    WB_FIELD(NumberOfBands);
    WB_PROPERTY(AboveMaxColor);
    WB_PROPERTY(BelowMinColor);
    WB_FIELD(ColorModel);
    WB_FIELD(UseTexture);
    WB_FIELD(DrawTargetSphere);
  }

 private:
  // The colour map draws through the document's renderer once it has one.
  void BindColorMap();
  // The pick of a stored ray on the output as it now is.
  void EvaluateSample(TssaSelectionPtr& operation) const;
  // Moves the last operation of From, with the last parameter object of
  // FromParams, to the other side.
  static void MoveLastSample(TvoSelectionComponentA& from, TObjectListOf<TAddMaterialPars>& fromParams,
                             TvoSelectionComponentA& to, TObjectListOf<TAddMaterialPars>& toParams);
  void DropRedo();

  std::unique_ptr<TniColorMap> FColorMap;
  std::unique_ptr<TivAddRemoveMaterialComponentA> FComponent;
  std::unique_ptr<TvoSelectionComponentA> FSelection;
  std::unique_ptr<TvoSelectionComponentA> FRedoSelection;
  TObjectListOf<TAddMaterialPars> FParams{true};
  TObjectListOf<TAddMaterialPars> FRedoParams{true};
};

// True when Operation ends a stroke: its datum is no TSelectionAddRemoveData
// or has StrokeEnd set.
bool AddRemoveMaterialEndsStroke(const TssaSelectionPtr& operation);

void RegisterAddRemoveMaterialFeature();
