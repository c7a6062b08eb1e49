#pragma once
// The place-vent source: fills its model node with a vent body. The user
// draws the vent path on the surface of the outer reference model (slot 1);
// the vent's shape is the item of a folder's vent list ("VentList" of a
// Custom.xml) chosen by ID; the vent component builds the body with the
// second linked model (slot 2).
//
// Stream extension after the feature's own data, little-endian: u16 block
// length (from its own start to the block's end), u16 version 1, the
// published-property stream, the path as one spline record with its
// points, u16 link count (2), and per link the u16 document index of the
// linked feature (0xFFFF for none). Older blocks end after the properties;
// reading always ends at the block's end.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/SFeatureUnit.h"

class TCustomVentsXML;
class TPModelFeature;
class TSysSpline;
class TVentItem;

class TSPlaceVentFeature : public TSFeature {
  WB_CLASS(TSPlaceVentFeature, TSFeature)
 public:
  static constexpr uint16_t kBlockVersion = 1;
  static constexpr int32_t kSplineRecordVersion = 2;
  static constexpr uint32_t kBodyColour = 0xFF0000;
  static constexpr uint32_t kPathPointColour = 0xFF0000;
  static constexpr uint32_t kPathEndColour = 0x808000;
  static constexpr float kAutoPointSpacing = 5.0f;

  explicit TSPlaceVentFeature(TAssemblyForm* document = nullptr);
  ~TSPlaceVentFeature() override;
  TSPlaceVentFeature(const TSPlaceVentFeature&) = delete;
  TSPlaceVentFeature& operator=(const TSPlaceVentFeature&) = delete;

  // The state of a new feature.
  void Initialize();
  bool QueryFlag() override { return true; }
  std::string FormClass() const override { return "TSPlaceVentFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Place Vent"; }
  // The output becomes the vent body, coloured red; without the selected
  // item the output stays empty and the rebuild still succeeds. Without
  // both links, an output or a document the rebuild fails; a failing build
  // marks it failed without a message.
  void Rebuild() override;
  // After the base drawing, in the opaque pass: the path.
  void OpenGLDraw(int32_t mode) override;
  // Model nodes only: slot 1 while it is empty, else slot 2 (the one there
  // is unlinked).
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;
  void ResolveReferences() override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Loads the vent list when there is none and the file exists.
  void LoadVentList();
  // The vent component resamples the finished path on slot 1's surface
  // every 5; the view redraws.
  void AutoGeneratePoints();
  // Colours the path; projects it onto slot 1's surface unless the vent is
  // a sound bore; with Closing (and points) marks it finished, its ends
  // olive. Nothing without slot 1's model or a vent list.
  void FinishPath(bool closing);

  // ---- Published properties
  const std::string& GetSelectedVentID() const { return SelectedVentID; }
  void SetSelectedVentID(std::string value) { SelectedVentID = std::move(value); }
  const std::string& GetVentXMLFileName() const { return VentXMLFileName; }
  // Drops the loaded list and loads the file when it exists.
  void SetVentXMLFileName(std::string value);
  // Published, but left empty: the feature works on its own path.
  TSysSpline* GetSpline() const { return nullptr; }

  static void DeclareProperties(TPropertyTable<TSPlaceVentFeature>& p);

  // ---- Other state
  TSysSpline& GetPath() const { return *FPath; }
  // A copy of the path for the initial vent that replaces this source when
  // an older tree is brought up to date; null while the path is empty.
  std::unique_ptr<TSysSpline> CopyOfPath() const;
  TPModelFeature* GetLink(int32_t slot) const { return FLinks[static_cast<size_t>(slot)]; }
  // The stored document index of a slot until references are resolved.
  int16_t PendingLink(int32_t slot) const { return FPendingLinks[static_cast<size_t>(slot)]; }
  TCustomVentsXML* GetVentList() const { return FVentList.get(); }
  // The list's item of SelectedVentID; null without one.
  TVentItem* SelectedVent() const;
  bool HasVent() const { return FHasVent; }
  bool SolidModel = false;

 private:
  void SetSlot(size_t slot, TPModelFeature* node);
  TSysModel* SlotModel(size_t slot) const;
  int16_t LinkIndex(size_t slot) const;
  void ReadClassData(TStream& data);

  std::string SelectedVentID;
  std::string VentXMLFileName;
  std::unique_ptr<TSysSpline> FPath;
  std::unique_ptr<TCustomVentsXML> FVentList;
  std::array<TPModelFeature*, 2> FLinks{};
  std::array<int16_t, 2> FPendingLinks{-1, -1};
  bool FHasVent = false;
};

void RegisterPlaceVentFeature();
