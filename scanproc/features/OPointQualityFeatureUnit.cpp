/*
 * Measures how closely scanned points follow a reference shape and writes the statistics to
 * ResultLines. Each linked model is a point cloud to measure: the links sit in FLinks, and the
 * first kSlotCount of them get a slot with its own quality component. Rebuild passes the output
 * model to Measure, which fits planes or spheres to it where the reference type asks for them and
 * then runs the slots one after the other. Links read from a file wait as tree indices until
 * ResolveReferences turns them into nodes. The scanner test needs no link: it measures a cut of
 * the input that serves as the point cloud too.
 */
#include "scanproc/features/OPointQualityFeatureUnit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <pugixml.hpp>
#include <system_error>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"
#include "scanproc/quality/ijPointQualityUtilUnit.h"

WB_REGISTER_CLASS(TOPointQualityFeature);

namespace {

constexpr char kLogFile[] = "c:\\temp\\PointQuality.log";
// The scanner test keeps the facets whose centroid lies this far below the
// top of the scan.
constexpr float kTestCutDepth = 25.0f;
constexpr uint32_t kOPointQualityFeatureClearMarks = 254;

// Both vectors must have unit length. The clamp catches rounding: a dot product of
// 1.0000000000000002 would make acos answer NaN.
double AngleDegrees(const TVector3d& a, const TVector3d& b) {
  const double c = std::clamp(VectorDot3d(a, b), -1.0, 1.0);
  return std::acos(c) * 180.0 / std::numbers::pi;
}

// V without its part along the unit Axis, normalised.
TVector3d Across(const TVector3d& v, const TVector3d& axis) {
  // With the Z axis, (0.6, 0, 0.8) loses its Z part and becomes (1, 0, 0).
  return VectorNormalize3d(VectorSub3d(v, VectorScale3d(axis, VectorDot3d(v, axis))));
}

void PrintStatistics(const TijPointCloudQualityComponentA& c, TStringList& lines) { PrintQualityStatistics(c, lines); }

// Runs the component; its failure ends the measurement with its message.
void Run(TijPointCloudQualityComponentA& c) {
  if (c.Execute() != 0) throw Exception(c.MessageText);
}

}  // namespace

TOPointQualityFeature::TOPointQualityFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OPointQuality_str_Error1", "Unable to calculate point quality") {
  // The old lines are loaded because WriteLogLine saves the whole list; without them the next
  // measurement would overwrite the history in the file.
  const std::string log = LogFileName();
  if (FileExists(log)) {
    try {
      LogLines.LoadFromFile(log);
    } catch (const std::exception&) {
      // An unreadable log starts afresh; the next measurement writes it.
      LogLines.Clear();
    }
  }
}

TOPointQualityFeature::~TOPointQualityFeature() {
  DropDeadLinks();
  for (TPModelFeature* link : FLinks)
    if (link) RemoveInputFeature(link);
}

// Looks the pointer up in the inputs without reading through it, so it may be asked about a node
// that has since been destroyed.
TPModelFeature* TOPointQualityFeature::LiveLink(TPModelFeature* node) const {
  return node && FShared.Inputs.IndexOf(node) >= 0 ? node : nullptr;
}

std::vector<TPModelFeature*> TOPointQualityFeature::GetLinks() const {
  std::vector<TPModelFeature*> links;
  for (TPModelFeature* link : FLinks) links.push_back(LiveLink(link));
  return links;
}

// Dead entries become null instead of being erased, because slot i belongs to link i and an erased
// entry would move the later ones. The component's reference is the linked node's model and has to
// go with it.
void TOPointQualityFeature::DropDeadLinks() {
  for (TPModelFeature*& link : FLinks) link = LiveLink(link);
  for (TSlot& slot : FSlots)
    if (slot.Link && !LiveLink(slot.Link)) {
      slot.Link = nullptr;
      if (slot.Component) slot.Component->PointCloudReference = nullptr;
    }
}

std::string TOPointQualityFeature::LogFileName() { return NativePath(kLogFile); }

void TOPointQualityFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) {
    // During the scanner test the measured part is the test's cut of the
    // input, not the whole input.
    if (FTestCut) output.Assign(*FTestCut);
    Measure(output);
  });
}

TSysModel* TOPointQualityFeature::MeasuredInput() const { return FTestCut ? FTestCut.get() : FInputModel; }

// ---- Links

void TOPointQualityFeature::LinkFeature(TFeature* feature) {
  TOModelOperationFeature::LinkFeature(feature);
  auto* node = dynamic_cast<TPModelFeature*>(feature);
  // An answer of 0 means the dependency was not made, and then the node does not enter the list.
  if (!node || node->AddDependantFeature(this) == 0) return;
  FLinks.push_back(node);
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
  const auto index = static_cast<int32_t>(FLinks.size()) - 1;
  // Links past the last slot are kept and saved, but Measure does not reach them.
  if (index < kSlotCount) SetUpSlot(index);
}

void TOPointQualityFeature::UnlinkFeature(TFeature* feature) {
  TOModelOperationFeature::UnlinkFeature(feature);
  if (!feature) return;
  for (TPModelFeature*& link : FLinks)
    if (link == feature) link = nullptr;
  for (TSlot& slot : FSlots)
    if (slot.Link == feature) {
      slot.Link = nullptr;
      if (slot.Component) slot.Component->PointCloudReference = nullptr;
    }
}

void TOPointQualityFeature::ClearLinks() {
  DropDeadLinks();
  for (TPModelFeature* link : FLinks)
    if (link) RemoveInputFeature(link);
  FLinks.clear();
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
  for (TSlot& slot : FSlots) slot = TSlot{};
  // The scanner test's cut goes with the link it was measured for.
  FTestCut.reset();
}

// The index must lie below both kSlotCount and the size of FLinks. An existing component is reused
// with new models; an empty link gives it a null reference.
void TOPointQualityFeature::SetUpSlot(int32_t index) {
  TSlot& slot = FSlots[static_cast<size_t>(index)];
  slot.Link = FLinks[static_cast<size_t>(index)];
  slot.LinkIndex = index;
  slot.Name.clear();
  if (TAssemblyForm* document = GetAssemblyForm(); document && slot.Link)
    document->GetFeatureName(slot.Link, slot.Name);
  if (!slot.Component) slot.Component = std::make_unique<TijPointCloudQualityComponentA>();
  slot.Component->IModel = MeasuredInput();
  slot.Component->OModel = OutputMesh();
  slot.Component->PointCloudReference = slot.Link ? slot.Link->GetModel() : nullptr;
}

void TOPointQualityFeature::SetUpSlots() {
  DropDeadLinks();
  const auto n = std::min<int32_t>(static_cast<int32_t>(FLinks.size()), kSlotCount);
  for (int32_t i = 0; i < n; ++i) SetUpSlot(i);
}

void TOPointQualityFeature::SetPendingLinks(std::vector<int32_t> indices) {
  FPendingLinks = std::move(indices);
  // The flag is separate from the list because an empty list is also an order: it removes all
  // links when resolved.
  FHasPendingLinks = true;
}

void TOPointQualityFeature::ResolveReferences() {
  TOModelOperationFeature::ResolveReferences();
  if (!FHasPendingLinks) return;
  FHasPendingLinks = false;
  const std::vector<int32_t> pending = std::move(FPendingLinks);
  FPendingLinks.clear();
  ClearLinks();
  TAssemblyForm* document = GetAssemblyForm();
  for (const int32_t index : pending) {
    // Index 0, an index without a model node and a node that takes no dependant all end as null,
    // yet still fill their place, so that link i of the file stays link i.
    auto* node = document && index != 0 ? dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)) : nullptr;
    if (node && node->AddDependantFeature(this) == 0) node = nullptr;
    FLinks.push_back(node);
    const auto at = static_cast<int32_t>(FLinks.size()) - 1;
    if (at < kSlotCount) SetUpSlot(at);
  }
}

namespace {

// The block's version; version 1 is the first, older records have none.
constexpr uint16_t kBlockVersion = 1;
// The settings behind the properties: type, box fitting, reference
// distance, test threshold, removal, limit, log, then the link count.
constexpr size_t kSettingsSize = 1 + 1 + 4 + 4 + 1 + 4 + 1 + 4;

}  // namespace

// LoadFromStream reads these fields in the same order and by the same sizes: 20 bytes of settings,
// kSettingsSize, then 4 for each link. Three links make 32 bytes. A dead link is stored as 0, the
// index that means no link.
void TOPointQualityFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kBlockVersion, [this](TStream& data) {
    TByteWriter w(data);
    w.WriteU8(ReferenceType);
    w.WriteU8(BoxFitting ? 1 : 0);
    w.WriteF32(ReferenceDistance);
    w.WriteF32(TestThreshold);
    w.WriteU8(RemoveLowQuality ? 1 : 0);
    w.WriteF32(LowQualityLimit);
    w.WriteU8(WriteLog ? 1 : 0);
    w.WriteI32(static_cast<int32_t>(FLinks.size()));
    for (TPModelFeature* link : FLinks) {
      TPModelFeature* live = LiveLink(link);
      w.WriteI32(live ? TreeItemReference(live->GetTreeItem()) : 0);
    }
    w.Flush();
  });
}

void TOPointQualityFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t version, TStream& data) {
    // A block too short for the settings changes nothing. Versions above 1 are read by the same
    // layout, so new fields would have to follow the old ones.
    if (version < 1 || data.GetSize() - data.GetPosition() < static_cast<int64_t>(kSettingsSize)) return;
    TByteReader r(data);
    // A type this build does not know keeps the default.
    if (const uint8_t type = r.ReadU8(); type <= qrPlanesB) ReferenceType = type;
    BoxFitting = r.ReadU8() != 0;
    ReferenceDistance = r.ReadF32();
    TestThreshold = r.ReadF32();
    RemoveLowQuality = r.ReadU8() != 0;
    LowQualityLimit = r.ReadF32();
    WriteLog = r.ReadU8() != 0;
    const int32_t count = r.ReadI32();
    if (count < 0) throw EReadError(Format("The point-quality block holds %d links", {count}));
    // Checked before the vector is made, so a damaged count cannot ask for memory the stream has
    // no data for.
    r.RequireItems(static_cast<uint64_t>(count), 4);
    std::vector<int32_t> links(static_cast<size_t>(count));
    for (int32_t& link : links) link = std::max(r.ReadI32(), 0);
    SetPendingLinks(std::move(links));
  });
}

void TOPointQualityFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteWideString(node, "FeatureLinks:", std::to_string(FLinks.size()), /*utf8=*/false);
  TAssemblyForm* document = GetAssemblyForm();
  for (size_t i = 0; i < FLinks.size(); ++i) {
    TPModelFeature* link = LiveLink(FLinks[i]);
    const int32_t index = document && link ? std::max(0, document->GetFeatureIndex(link)) : 0;
    XMLWriteWideString(node, Format("FeatureLink %d: ", {static_cast<int32_t>(i)}), std::to_string(index),
                       /*utf8=*/false);
  }
}

void TOPointQualityFeature::ReadFromXML(pugi::xml_node node) {
  std::string text;
  XMLReadWideString(node, "FeatureLinks:", text, /*utf8=*/false);
  // Without a count the links are left as they are.
  if (text.empty()) return;
  const std::optional<int64_t> parsed = ParseInt(text);
  // Every link has an element of its own, so a count beyond them is damage.
  if (!parsed || *parsed < 0 || *parsed > std::distance(node.begin(), node.end()))
    throw Exception("Invalid number of feature links: " + text);
  const auto count = static_cast<int32_t>(*parsed);
  std::vector<int32_t> indices(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    std::string value;
    XMLReadWideString(node, Format("FeatureLink %d: ", {i}), value, /*utf8=*/false);
    const std::optional<int64_t> index = ParseInt(value);
    // A value that is missing, unreadable or out of range becomes 0 and leaves an empty place; one
    // bad link does not fail the load.
    indices[static_cast<size_t>(i)] = index && *index > 0 && *index <= INT32_MAX ? static_cast<int32_t>(*index) : 0;
  }
  SetPendingLinks(std::move(indices));
}

// ---- The scanner test

void TOPointQualityFeature::PostRebuildPtQc() {
  ClearLinks();
  // Measure returns at once when FLinks is empty; the null entry gives the test the one place it
  // needs.
  FLinks.push_back(nullptr);
  TSysModel* output = OutputMesh();
  if (FInputModel) {
    // The cut is made on copies: the input is the user's scan and stays
    // whole.
    TSysModel scratch;
    scratch.Assign(*FInputModel);
    scratch.Vertices.AndFlags(kOPointQualityFeatureClearMarks);
    scratch.Facets.AndFlags(kOPointQualityFeatureClearMarks);
    float minX, maxX, minY, maxY, minZ, maxZ;
    scratch.Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
    for (TSysFacet* f : scratch.Facets) {
      const TVector3f c = VectorScale3f(
          VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
          1.0f / 3);
      f->SetCentroid(c);
      // With the top at Y = 100, facets with a centroid above 75 are marked, and their vertices
      // along with them.
      if (c.Y > maxY - kTestCutDepth) {
        f->Flags |= 1;
        for (TSysVertex* v : f->Vertex) v->Flags |= 1;
      }
    }
    FTestCut = std::make_unique<TSysModel>();
    FTestCut->AssignSelected(scratch, 0, /*ClearVertexMarks=*/false);
    // The marks have done their work in the copy; left on, they would pass for a selection in the
    // measured model.
    FTestCut->Vertices.AndFlags(kOPointQualityFeatureClearMarks);
    FTestCut->Facets.AndFlags(kOPointQualityFeatureClearMarks);
    if (output) output->Assign(*FTestCut);
  }
  // Filled by hand since SetUpSlot would give a null link no point cloud, while here the cut is
  // model and cloud in one. Having a component also keeps Measure from setting the slot up again.
  TSlot& first = FSlots[0];
  first.LinkIndex = 0;
  first.Component = std::make_unique<TijPointCloudQualityComponentA>();
  first.Component->IModel = MeasuredInput();
  first.Component->PointCloudReference = MeasuredInput();
  first.Component->OModel = output;
  Rebuild();
}

// How far the size of the mean lies from ReferenceDistance, plus the spread. Mean -9.02, distance
// 9 and Std 0.03 give 0.02 + 0.03 = 0.05; -1 stands for a slot without a component.
double TOPointQualityFeature::ScannerTestDeviation() const {
  const TijPointCloudQualityComponentA* c = FSlots[0].Component.get();
  if (!c) return -1;
  return std::fabs(std::fabs(c->GetMean()) - ReferenceDistance) + c->Std;
}

bool TOPointQualityFeature::ScannerTestPassed() const {
  const double c = ScannerTestDeviation();
  // The first test keeps out the -1, whose absolute value would pass a threshold above 1.
  return c >= 0 && std::fabs(c) < TestThreshold;
}

// ---- Measuring

void TOPointQualityFeature::Measure(TSysModel& output) {
  if (FLinks.empty()) return;
  // That gauge's shape gives the measurement nothing to fit: refused rather
  // than reported as zeros.
  if (ReferenceType == qrAUGauge)
    throw Exception("The AU Gauge reference cannot be measured; choose another reference.");
  DropDeadLinks();
  // Points are removed before any shape is fitted, so the removed ones have no part in the fit.
  if (RemoveLowQuality) RemoveLowQualityPoints(output, static_cast<int32_t>(std::nearbyint(LowQualityLimit)));
  ResultLines.Clear();
  FSphereExtraction.reset();
  FPairA = FPairB = 0;
  if (ReferenceType == qrSphere) {
    FSphereExtraction = std::make_unique<TewSphereExtraction>(&output);
    FSphereExtraction->Extract();
    const TewSphereExtraction& s = *FSphereExtraction;
    for (size_t k = 0; k < s.Spheres.size(); ++k) {
      const TewSphere& sphere = *s.Spheres[k];
      ResultLines.Add(Format("Sphere  %d (# %d): std : %6.3f  radius : %6.3f  center : [%6.3f, %6.3f, %6.3f]",
                             {static_cast<int32_t>(k), static_cast<int32_t>(s.PointLists[k].size()), sphere.Error,
                              sphere.Radius, sphere.Centre.X, sphere.Centre.Y, sphere.Centre.Z}));
    }
  }
  if (ReferenceType == qrEstimatedPlanes || ReferenceType == qrMitutoyoGauge || ReferenceType == qrPlanesB)
    ExtractPlanes(output);
  if (!FSlots[0].Component) SetUpSlots();
  // Has to come before the slots are measured: it chooses FPairA and FPairB, the two planes a box
  // measurement uses.
  if (BoxFitting && FPlaneExtraction && FPlaneExtraction->Planes.size() >= 2) AnalysePlanePairs();

  std::string marked;
  const auto n = std::min<int32_t>(static_cast<int32_t>(FLinks.size()), kSlotCount);
  TGauge* gauge = GetGauge();
  for (int32_t i = 0; i < n; ++i) {
    TSlot& slot = FSlots[static_cast<size_t>(i)];
    if (!slot.Component) continue;
    // The models may have been handed round since the slot was set up.
    slot.Component->IModel = MeasuredInput();
    slot.Component->OModel = &output;
    MeasureSlot(slot, marked);
    ResultLines.Add(std::string(28, '-'));
    const double found = slot.Component->GetMaxDistanceFound();
    // The first slot replaces the maximum of the last measurement; the others can only raise it.
    MaxDistanceFound = i == 0 ? found : std::max(MaxDistanceFound, found);
    if (gauge) gauge->SetProgress(static_cast<int32_t>(std::nearbyint((i + 1) * 100.0 / n)));
  }
  if (WriteLog) WriteLogLine(marked);
}

// Sub-scan 1 is used when it has points and UseScanlineMarks is on; otherwise the planes come from
// the whole output and FPlaneSource stays empty. The extraction object is kept between calls.
void TOPointQualityFeature::ExtractPlanes(TSysModel& output) {
  auto subscan = std::make_unique<TSysModel>();
  CopySubscanPoints(&output.Vertices, 1, subscan.get());
  if (!FPlaneExtraction) FPlaneExtraction = std::make_unique<TecPlaneExtractionComponentA>();
  const bool fromSubscan = subscan->Vertices.Count > 0 && UseScanlineMarks;
  ExtractQualityPlanes(*FPlaneExtraction, fromSubscan ? subscan.get() : &output, MaxNumberPlanes,
                       static_cast<float>(MaxDistance));
  // The extraction's point lists refer to the sub-scan's points.
  FPlaneSource = fromSubscan ? std::move(subscan) : nullptr;
}

// Opposite faces have normals 180 degrees apart, so 180 is subtracted and perfect faces give 0.
// Normals (1, 0, 0) and (-0.995, 0.1, 0) give about -5.7 for the angle and for the turn about Z,
// but 0 for the swing. Planes facing the same way come to -180 and fail the test of 10 degrees.
// When several pairs pass, each is reported and the last one stays in FPairA and FPairB.
void TOPointQualityFeature::AnalysePlanePairs() {
  const std::vector<TecPlane>& planes = FPlaneExtraction->Planes;
  const TVector3d axis{0, 0, 1};
  for (size_t i = 0; i < planes.size(); ++i)
    for (size_t j = i + 1; j < planes.size(); ++j) {
      const double h = std::fabs(PointPlaneDistance3f(planes[i].Point, planes[j].Normal, planes[j].Point));
      // A ReferenceDistance of 9 examines distances between 8 and 10, a negative one those outside
      // 8.2 to 9.8, and 0 examines none.
      const bool examined = (ReferenceDistance > 0 && std::fabs(h - ReferenceDistance) < 1) ||
                            (ReferenceDistance < 0 && (h < 8.2 || h > 9.8));
      if (!examined) continue;
      const TVector3d a = VectorNormalize3d(Vector3fTo3d(planes[i].Normal));
      const TVector3d b = VectorNormalize3d(Vector3fTo3d(planes[j].Normal));
      const double angle = AngleDegrees(a, b) - 180;
      const double rotation = AngleDegrees(Across(a, axis), Across(b, axis)) - 180;
      // Perpendicular to Z and to the first normal; taking out the part along it leaves the tilt
      // towards Z.
      const TVector3d swingAxis = VectorNormalize3d(VectorCross3d(axis, a));
      const double swing = AngleDegrees(Across(a, swingAxis), Across(b, swingAxis)) - 180;
      if (!(std::fabs(angle) < 10)) continue;
      ResultLines.Add(Format("Angle between plane %d and %d :  ", {static_cast<int32_t>(i), static_cast<int32_t>(j)}));
      ResultLines.Add(Format("Angle                                      : %8.6f ", {angle}));
      ResultLines.Add(Format("Angle around rotation axis      : %8.6f ", {rotation}));
      ResultLines.Add(Format("Angle around swing axis         : %8.6f ", {swing}));
      FPairA = static_cast<int32_t>(i);
      FPairB = static_cast<int32_t>(j);
    }
}

void TOPointQualityFeature::MeasurePlane(TijPointCloudQualityComponentA& c, int32_t plane, bool reportEmpty,
                                         std::string& marked) {
  c.IndexFilter = plane;
  Run(c);
  if (reportEmpty && c.GetPointsInHist() < 1) {
    ResultLines.Add(Format("Plane %d - no points", {plane}));
    return;
  }
  ResultLines.Add(Format("Plane %d (# %d):", {plane, c.GetPointsInHist()}));
  PrintStatistics(c, ResultLines);
  // PrintStatistics has just added the last line, and that line is what goes to the log when the
  // mean exceeds 9.5 either way.
  if (std::fabs(c.GetMean()) > 9.5) marked = ResultLines[ResultLines.Count() - 1];
}

// The component's reference is exchanged for one sub-scan at a time and put back at the end, as
// later runs need the whole cloud. The caller has already found points in sub-scan 1, so the
// reference is not null. Lines marked for the log are discarded here.
void TOPointQualityFeature::MeasurePlanesBySubscan(TSlot& slot) {
  TijPointCloudQualityComponentA& c = *slot.Component;
  TSysModel* reference = c.PointCloudReference;
  const int32_t planes = static_cast<int32_t>(FPlaneExtraction->Planes.size());
  std::string unused;
  auto points = std::make_unique<TSysModel>();
  CopySubscanPoints(reference ? &reference->Vertices : nullptr, 1, points.get());
  // Sub-scans are expected to be numbered from 1 without gaps: the first number with no points
  // ends the loop.
  for (int32_t g = 1; points->Vertices.Count > 0; ++g) {
    ResultLines.Add(std::string());
    ResultLines.Add(Format("Subscan %d : ", {g}));
    c.PlaneExtraction = FPlaneExtraction.get();
    c.PointCloudReference = points.get();
    c.IndexFilter = -1;
    Run(c);
    ResultLines.Add(Format("All planes (# %d):", {c.GetPointsInHist()}));
    PrintStatistics(c, ResultLines);
    for (int32_t o = 0; o < planes; ++o) MeasurePlane(c, o, /*reportEmpty=*/true, unused);
    // The component's distances stay with the last sub-scan's points.
    slot.SubscanPoints = std::move(points);
    points = std::make_unique<TSysModel>();
    CopySubscanPoints(&reference->Vertices, g + 1, points.get());
  }
  c.PointCloudReference = reference;
}

// The settings are handed over anew for each run, so a property changed since the last one takes
// effect and no filter or sphere is left behind. The caller must already have extracted the shape
// that ReferenceType asks for.
void TOPointQualityFeature::MeasureSlot(TSlot& slot, std::string& marked) {
  TijPointCloudQualityComponentA& c = *slot.Component;
  c.MaxDistance = MaxDistance;
  c.Selection = OnlySelected;
  // The gauge's faces are planes: measured as the estimated planes are.
  c.Mode = ReferenceType == qrMitutoyoGauge ? static_cast<uint8_t>(qrEstimatedPlanes) : ReferenceType;
  c.UsePartnerPlanes = BoxFitting;
  c.PlaneExtraction = FPlaneExtraction.get();
  c.SphereExtraction = nullptr;
  c.IndexFilter = -1;
  slot.SubscanPoints.reset();
  ResultLines.Add(slot.Name);
  if (ReferenceType == qrEstimatedPlanes || ReferenceType == qrMitutoyoGauge) {
    TSysModel probe;
    CopySubscanPoints(c.PointCloudReference ? &c.PointCloudReference->Vertices : nullptr, 1, &probe);
    if (probe.Vertices.Count > 0 && UseScanlineMarks) {
      MeasurePlanesBySubscan(slot);
    } else if (BoxFitting) {
      // Emptied for each slot, so the log line does not come from a slot measured earlier.
      marked.clear();
      MeasurePlane(c, FPairA, /*reportEmpty=*/false, marked);
      MeasurePlane(c, FPairB, /*reportEmpty=*/false, marked);
    } else {
      Run(c);
      ResultLines.Add(Format("All planes (# %d):", {c.GetPointsInHist()}));
      PrintStatistics(c, ResultLines);
      PrintStatistics(c, ResultLines);
      marked.clear();
      const auto planes = static_cast<int32_t>(FPlaneExtraction->Planes.size());
      for (int32_t o = 0; o < planes; ++o) MeasurePlane(c, o, /*reportEmpty=*/true, marked);
    }
  } else if (ReferenceType == qrSphere) {
    c.SphereExtraction = FSphereExtraction.get();
    Run(c);
    PrintStatistics(c, ResultLines);
  } else {
    Run(c);
    PrintStatistics(c, ResultLines);
  }
}

void TOPointQualityFeature::WriteLogLine(const std::string& marked) {
  LogLines.Add(DateStamp() + " " + TimeStamp() + "; " + marked);
  const std::filesystem::path log(LogFileName());
  // A failure to make the directory is not raised here; it is left to the save that follows.
  std::error_code ignored;
  std::filesystem::create_directories(log.parent_path(), ignored);
  LogLines.SaveToFile(log.string());
}

// ---- Registration

namespace {

constexpr int64_t kRecordVersionAt = 10;
constexpr int32_t kLegacyLinks = 10;

// The record of the time when the feature was an edit form: the general
// check boxes, the form's distance and ten links. Only the values the
// feature has a place for are taken.
void ReadLegacyRecord(TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
  auto* feature = dynamic_cast<TOPointQualityFeature*>(item.GetData());
  if (!feature) return;
  record.SetPosition(kRecordVersionAt);
  TByteReader version(record);
  if (version.ReadU16() != 1) return;
  version.Sync();
  record.SetPosition(context.DataOffset());
  TByteReader r(record);
  // Values without a place in the feature still have to be read, or those after them would be
  // taken from the wrong bytes.
  r.ReadU8();  // key feature
  r.ReadU8();  // show gauge
  const bool onlySelected = r.ReadU8() != 0;
  r.ReadU8();
  const float distance = r.ReadF32();
  std::vector<int32_t> links;
  // Unlike in the property block, zeros are skipped and the links close up: 0, 5, 0, 7 becomes 5,
  // 7.
  for (int32_t i = 0; i < kLegacyLinks; ++i)
    if (const int32_t link = r.ReadI32(); link != 0) links.push_back(link);
  feature->OnlySelected = onlySelected;
  // NaN, infinity, zero and negative distances leave the default in place.
  if (std::isfinite(distance) && distance > 0) feature->MaxDistance = distance;
  feature->SetPendingLinks(std::move(links));
}

}  // namespace

void RegisterPointQualityFeature() {
  RegisterFeatureClass("TOPointQualityFeature",
                       [](TAssyForm* document) { return std::make_unique<TOPointQualityFeature>(document); });
  // Records of the old kind are read by this handler into the same class that new ones use.
  TTreeFileKindHandler legacy;
  legacy.Read = ReadLegacyRecord;
  RegisterTreeFileKind(afOPointCloudQuality, legacy);
}

namespace {
const bool kOPointQualityFeatureRegistered = (RegisterPointQualityFeature(), true);
}  // namespace
