#pragma once
// The point-quality feature: how well scanned point clouds (model nodes
// dropped on the feature) fit a reference taken from the feature's input
// model: its surface, planes or spheres fitted to it. Each linked cloud gets
// a quality component in a slot of its own (at most ten); the figures are
// collected as text, opposite plane pairs are reported with their angles,
// and each measurement appends a line to the point-quality log in the
// user's data folder. A lab uses it as its scanner test on a gauge block.
//
// In the feature-tree file the feature keeps a block of version 1: its
// published properties, then the settings the editor sets (reference type,
// box fitting, reference distance, test threshold, low-quality removal and
// limit, log) and the links as tree-item references; a record of older
// writers holds no block and reads as the defaults. In XML settings the
// links are stored as the document indices of the linked nodes. Either way
// they are turned back into nodes once the whole tree is read.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "platform/StringList.h"

class TecPlaneExtractionComponentA;
class TewSphereExtraction;
class TijPointCloudQualityComponentA;
class TPModelFeature;
class TSysModel;

// What the points are measured against; the quality component's modes.
enum : uint8_t {
  qrTriangleModel = 0,
  qrEstimatedPlanes = 1,
  qrMitutoyoGauge = 2,
  qrAUGauge = 3,
  qrSphere = 4,
  // Planes as with qrEstimatedPlanes; not offered by the editor.
  qrPlanesB = 5,
};

class TOPointQualityFeature : public TOModelOperationFeature, public IXMLPropertyHooks {
  WB_CLASS(TOPointQualityFeature, TOModelOperationFeature)
 public:
  static constexpr int32_t kSlotCount = 10;

  // One measured link: the node, its place among the links and its
  // component, which reads the input model and the node's points.
  struct TSlot {
    std::string Name;
    std::unique_ptr<TijPointCloudQualityComponentA> Component;
    TPModelFeature* Link = nullptr;
    int32_t LinkIndex = -1;
    // The points of the last sub-scan measured, kept while the component's
    // distances refer to them.
    std::unique_ptr<TSysModel> SubscanPoints;
  };

  // The log's lines are read from the log file when there is one.
  explicit TOPointQualityFeature(TAssemblyForm* document = nullptr);
  ~TOPointQualityFeature() override;

  // The output becomes a copy of the input (or of the scanner test's cut)
  // and is measured; a failure is reported as "Unable to calculate point
  // quality", the AU gauge reference among them (it has nothing to fit).
  void Rebuild() override;
  std::string FormClass() const override { return "TOPointQualityFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Point quality"; }
  bool QueryFlag() override { return true; }

  // A dropped model node is appended to the links and becomes an input; the
  // first ten get a slot.
  void LinkFeature(TFeature* feature) override;
  // A node that goes leaves an empty link behind.
  void UnlinkFeature(TFeature* feature) override;
  // The pending document indices become the model nodes there, others empty
  // links.
  void ResolveReferences() override;
  // The tree file's block: properties, settings, links.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // "FeatureLinks:" and one "FeatureLink %d: " per link.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // Every link's dependency removed, the links and slots emptied.
  void ClearLinks();
  // Slot i gets link i and a component (made when missing) on the input,
  // the output and the link's model.
  void SetUpSlots();
  // The scanner test's preparation: one empty link, a copy of the input cut
  // to its top 25 mm (in y) and measured against itself in the first slot,
  // then the feature rebuilt. The input stays as it is; the rebuilds measure
  // the cut until the links are cleared.
  void PostRebuildPtQc();
  // The scanner test's figure: |m - ReferenceDistance| + Std of the first
  // slot's component, m being the magnitude of its mean; the test passes
  // below TestThreshold. -1 without a component.
  double ScannerTestDeviation() const;
  bool ScannerTestPassed() const;

  // The stored document index of a pending link, as legacy records and XML
  // settings give them; resolved by ResolveReferences.
  void SetPendingLinks(std::vector<int32_t> indices);

  // The links, each while its node is still among the inputs (the document
  // may drop and free nodes without telling), else empty.
  std::vector<TPModelFeature*> GetLinks() const;
  TSlot& Slot(int32_t index) { return FSlots[static_cast<size_t>(index)]; }
  TecPlaneExtractionComponentA* PlaneExtraction() const { return FPlaneExtraction.get(); }
  TewSphereExtraction* SphereExtraction() const { return FSphereExtraction.get(); }
  // The pair of opposite planes the last measurement measured; (0, 0) when
  // none qualified.
  int32_t PairPlaneA() const { return FPairA; }
  int32_t PairPlaneB() const { return FPairB; }

  // The file the log is kept in: "c:\temp\PointQuality.log" mapped into the
  // user's data folder.
  static std::string LogFileName();

  // Published.
  double MaxDistance = 0.5;
  int32_t MaxNumberPlanes = 10;
  bool OnlySelected = false;
  bool UseScanlineMarks = false;
  double MaxDistanceFound = 0;

  // Not published; stored in the tree file's block.
  uint8_t ReferenceType = qrEstimatedPlanes;
  bool BoxFitting = true;
  // The expected distance of a plane pair; negative picks the pairs outside
  // 8.2 .. 9.8 apart.
  float ReferenceDistance = -1.0f;
  float TestThreshold = 0.2f;
  bool RemoveLowQuality = false;
  float LowQualityLimit = 0;
  bool WriteLog = true;
  // Not stored.
  // The scanner the measured points came from, as the scan form codes it
  // (0 standard, 1 swing); the self test sets it before its analysis.
  uint8_t ScannerType = 0;
  TStringList ResultLines;
  TStringList LogLines;

  static void DeclareProperties(TPropertyTable<TOPointQualityFeature>& p) {
    WB_FIELD(MaxDistance);
    WB_FIELD(MaxNumberPlanes);
    WB_FIELD(OnlySelected);
    WB_FIELD(UseScanlineMarks);
    WB_FIELD(MaxDistanceFound);
  }

 private:
  void Measure(TSysModel& output);
  // The scanner test's cut while there is one, else the input.
  TSysModel* MeasuredInput() const;
  void ExtractPlanes(TSysModel& output);
  void AnalysePlanePairs();
  void MeasureSlot(TSlot& slot, std::string& marked);
  void MeasurePlanesBySubscan(TSlot& slot);
  void MeasurePlane(TijPointCloudQualityComponentA& c, int32_t plane, bool reportEmpty, std::string& marked);
  void SetUpSlot(int32_t index);
  void WriteLogLine(const std::string& marked);
  TPModelFeature* LiveLink(TPModelFeature* node) const;
  // Links and slots forget nodes that are no longer inputs.
  void DropDeadLinks();

  std::vector<TPModelFeature*> FLinks;
  std::vector<int32_t> FPendingLinks;
  bool FHasPendingLinks = false;
  std::array<TSlot, kSlotCount> FSlots;
  std::unique_ptr<TecPlaneExtractionComponentA> FPlaneExtraction;
  // The sub-scan the planes were fitted to, kept with the planes' point
  // lists.
  std::unique_ptr<TSysModel> FPlaneSource;
  std::unique_ptr<TewSphereExtraction> FSphereExtraction;
  int32_t FPairA = 0;
  int32_t FPairB = 0;
  std::unique_ptr<TSysModel> FTestCut;
};

void RegisterPointQualityFeature();
