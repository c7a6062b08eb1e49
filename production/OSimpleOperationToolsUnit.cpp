/*
 * Edits a model in place, mostly by calling the mesh library's steps in a fixed order: links or
 * boundaries are built before the step that uses them, and normals are recomputed after the
 * geometry has changed. The long-edge split and the plane cut take their numbers from small
 * helpers that touch no model. Other functions only read the model, to make message texts or to
 * write a DXF file, and the folder conversion uses it as the buffer between reading and saving.
 */
#include "production/OSimpleOperationToolsUnit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "formats/niFileFormatunit.h"
#include "formats/wyCompressionComponentA.h"
#include "foundation/math/ColorScaleUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/ijMeshCurvatureUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"

namespace {

// Lets callers pass a null gauge when no progress is shown.
void SimpleOpGauge(TGauge* gauge, int32_t value) {
  if (gauge) gauge->SetProgress(value);
}

}  // namespace

void SimpleOpSwapNormals(TSysModel& Model) {
  Model.FlipNormals();
  Model.RecalcNormals(nullptr, true, true);
}

void SimpleOpMirrorXY(TSysModel& Model) {
  if (Model.Vertices.Count == 0) return;
  for (TSysVertex* v : Model.Vertices) {
    const TVector3f p = v->Position();
    v->SetPosition({p[0], p[1], -p[2]});
  }
  Model.VerticesMoved();
  // A reflection reverses the turning sense of the corners. The corners (0,0,1), (1,0,1), (0,1,1)
  // give a normal along +z; mirrored to z = -1 they still give +z, though the outside is now
  // towards -z. The flip therefore has to come before the normals are recomputed.
  Model.Facets.FlipFacets();
  Model.RecalcNormals(nullptr, true, true);
}

void SimpleOpAndFlags(TSysModel& Model, uint32_t Mask) {
  Model.Vertices.AndFlags(Mask);
  Model.Facets.AndFlags(Mask);
}

void SimpleOpExtractPoints(TSysModel& Model) {
  // The links go first, so that no vertex is left linked to a facet that Clear deletes.
  Model.FreeVertexFacetLinks();
  Model.Facets.Clear();
}

void SimpleOpInvertSplineSelection(TSysModel& Model) {
  // Only bit 0 is toggled, the other flags stay. A vertex listed by two splines is toggled twice
  // and ends as it began.
  for (TSysSpline* s : *Model.Splines)
    for (TSysVertex* v : s->Points()) v->Flags ^= 1u;
}

std::string SimpleOpSplineLengthsText(TSysModel& Model) {
  std::string text;
  for (TSysSpline* s : *Model.Splines)
    text += Format("Spline (%s) length:%3.2f ", {s->Name, SplineLength(*s)}) + "\n\r";
  // Each spline adds fixed words even when its name is empty, so an empty text means that there
  // was no spline.
  return text.empty() ? std::string("No splines in model") : text;
}

std::string SimpleOpVolumeText(TSysModel& Model) { return Format("Object volume: %5.3f mm^3", {ModelVolume(&Model)}); }

std::string SimpleOpAreaText(const TSysModel& Model) {
  return Format("Surface area: %5.3f mm^2", {Model.Facets.GetArea()});
}

void SimpleOpUnStitch(TSysModel& Model) {
  Model.BuildVertexFacetLinks(true);
  TSysModel selected;
  ExtractSelectedFacets(&Model, &selected);
  // The earlier build covered Model alone; the extracted part is a model of its own and needs its
  // links before the weld. It lives only for this call.
  selected.BuildVertexFacetLinks(true);
  WeldBoundaryVertices(&Model, &selected);
}

void SimpleOpReadRawScanPoints(TSysModel& Model, const std::string& FileName) {
  // Emptied before the file test, so a missing file does not leave the previous mesh in place.
  Model.ClearMesh();
  if (!FileExists(FileName)) return;
  ReadRawPointFile(682, 250, Model.Vertices, FileName);
}

float SplitLongEdgesTarget(int32_t Pass, float Longest, float D) {
  // With D = 2 and a longest side of 18 the target is 2 + 4 = 6, so long sides are brought down in
  // stages. When the excess is below 1 the root is larger than the excess: a longest side of 2.25
  // gives 2.5, above any side. The test against D also keeps the root's argument positive.
  if (Longest > D && Pass < 3) return D + std::sqrt(Longest - D);
  return 0.9f * D;
}

void SimpleOpSplitLongEdges(TSysModel& Model, float D, float MaxNormalChangeDeg, TGauge* Gauge) {
  Model.BuildVertexFacetLinks(true);
  TSliverParams params;
  params.Filter = 1;
  params.LineParam = 0.99f;
  // The limit is held as a cosine, so a larger allowed angle gives a smaller value: 60 degrees
  // gives 0.5.
  params.CreaseParam = static_cast<float>(std::cos(MaxNormalChangeDeg * M_PI / 180.0));
  params.Ratio = 0.5f;
  for (int32_t pass = 0; pass < 4; ++pass) {
    float mean = 0, longest = 0;
    // Measured anew in each pass, because the split and the clean-up before it changed the sides.
    // The last pass (3) uses 0.9 D whatever the length.
    Model.Facets.GetMeanMaxEdgeLength(mean, longest);
    const float target = SplitLongEdgesTarget(pass, longest, D);
    SimpleOpGauge(Gauge, pass * 22 + 5);
    // 254 clears bit 0 and everything from bit 8 up. It runs before the split so that old marks do
    // not mix with the new facets the clean-up is meant for.
    SimpleOpAndFlags(Model, 254);
    SimpleOpGauge(Gauge, pass * 22 + 10);
    SplitLongEdges(&Model, target);
    SimpleOpGauge(Gauge, pass * 22 + 16);
    CleanSliverFacets(&Model, true, false, params);
    SimpleOpGauge(Gauge, pass * 22 + 22);
  }
  SimpleOpGauge(Gauge, 90);
  SplitLongEdges(&Model, D);
  SimpleOpGauge(Gauge, 95);
  SimpleOpAndFlags(Model, 254);
  Model.RecalcNormals(nullptr, true, true);
  SimpleOpGauge(Gauge, 100);
}

void SimplePlaneCutPlane(int32_t Axis, float Offset, bool Swap, float (&Normal)[3], float (&Point)[3]) {
  for (int32_t i = 0; i < 3; ++i) {
    Normal[i] = i == std::clamp(Axis, 0, 2) ? 1.0f : 0.0f;
    // Taken from the normal before it is negated, so Swap turns the plane round without moving it.
    // Axis 2, Offset 3 with Swap gives the point (0, 0, 3) and the normal (0, 0, -1). An Axis
    // outside 0 to 2 is clamped, so 5 counts as Z.
    Point[i] = Offset * Normal[i];
    if (Swap) Normal[i] = -Normal[i];
  }
}

int32_t SimpleOpPlaneCut(TSysModel& Model, int32_t Axis, float Offset, bool Swap, TwyPlaneCutComponentA& Cut,
                         TkuClosePlanarHoleComponentA& Close) {
  float n[3], p[3];
  SimplePlaneCutPlane(Axis, Offset, Swap, n, p);
  Cut.IModel = nullptr;
  Cut.OModel = &Model;
  Cut.ProgressGauge = nullptr;
  Cut.PlaneNormal = {n[0], n[1], n[2]};
  Cut.PlanePoint = {p[0], p[1], p[2]};
  Cut.MergeDistance = 0.01f;
  const int32_t result = Cut.Execute();
  // The component belongs to the caller and outlives this call, so it must not keep a pointer to
  // Model.
  Cut.OModel = nullptr;
  if (result == -1) return result;
  // The cut changed the facets, so links, boundaries and side lengths are taken from the cut mesh
  // before the closing starts.
  Model.BuildVertexFacetLinks(true);
  Model.FindBoundaries();
  float mean = 0, deviation = 0;
  Model.Facets.GetEdgeLengthStats(mean, deviation);
  Close.IModel = nullptr;
  Close.OModel = &Model;
  Close.ProgressGauge = nullptr;
  Close.PlaneNormal = Cut.PlaneNormal;
  Close.PlanePoint = Cut.PlanePoint;
  Close.EdgeLengthStatistics = elsConstantValues;
  // A mean of 0.2 with a deviation of 0.05 allows sides up to 0.3 in the cap, close to the mesh
  // around it.
  Close.MaxEgdeLength = mean + 2 * deviation;
  const int32_t closed = Close.Execute();
  Close.OModel = nullptr;
  // Model has already been cut when this raises, and its normals have not been recomputed; a
  // caller that wants the uncut mesh must restore it.
  if (closed < 0) throw Exception(Close.MessageText.empty() ? "The cut hole could not be closed" : Close.MessageText);
  Model.RecalcNormals(nullptr, true, true);
  return result;
}

void SimpleOpColourByCurvature(TSysModel& Model, float Min, float Max) {
  namespace curv = ijMeshCurvatureUnit;
  Model.BuildVertexFacetLinks(true);
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  curv::SetUpCurvatureData(&Model, vertices, facets, false);
  curv::FitVertexCurvature(vertices);
  for (TSysVertex* v : vertices) {
    const curv::TijVertexData* data = curv::VertexData(v);
    // A vertex without curvature data is coloured as if its curvature were 0.
    const float value = data ? static_cast<float>(data->Curvature) : 0.0f;
    v->VertexColor = ColorScaleBlueToRed(value, Min, Max);
  }
  // Has to follow the loop, which still reads the data held for each vertex.
  curv::FreeCurvatureData(vertices);
}

int32_t SimpleOpConvertZ3Folder(const std::string& Folder, TSysModel& Model, TGauge* Gauge) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  // The names are gathered before any conversion, so the STL files written into the same folder
  // cannot disturb the walk. A folder that cannot be opened sets ec and gives 0 conversions
  // without raising.
  for (fs::directory_iterator it(NativePath(Folder), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code typeError;
    std::string ext = p.extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The folder's files match "*.z3" in any case, as the source's system did.
    if (ext == ".z3" && !fs::is_directory(p, typeError)) files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  int32_t converted = 0;
  for (const fs::path& p : files) {
    TwyCompressionComponentA reader;
    reader.ProgressGauge = Gauge;
    try {
      reader.LoadFromFile(p.string(), &Model);
    } catch (const Exception& e) {
      throw Exception("Cannot convert \"" + p.string() + "\": " + e.what());
    }
    Model.SaveToSTLFile(ChangeFileExt(p.string(), ".stl"), nullptr);
    ++converted;
  }
  return converted;
}

bool SimpleOpSaveSafetyContourDXF(TSysModel& Model, const std::string& FileName) {
  if (!Model.Sketches || !Model.Sketches->FirstSketch) return false;
  const T2DPrimitiveList* primitives = Model.Sketches->FirstSketch->SketchPrimitives.get();
  if (!primitives || primitives->Count == 0) return false;
  const auto* first = dynamic_cast<const T2DPrimitivePolyLine*>(primitives->First);
  if (!first) return false;
  TSysSplineList splines;
  splines.Add(PolyLineToSpline(*first).release());
  if (primitives->Count > 1) {
    // A second primitive of another kind is left out and the first is still saved; from the third
    // on they are not looked at.
    if (const auto* second = dynamic_cast<const T2DPrimitivePolyLine*>(primitives->First->Next))
      splines.Add(PolyLineToSpline(*second).release());
  }
  SaveSplineListToDXF(FileName, &splines);
  return true;
}

void SimpleOpAddCenterBox(TSysModel& Model) {
  if (!Model.Sketches) Model.Sketches = std::make_unique<TSysSketchList>();
  if (!Model.Sketches->FirstSketch) Model.Sketches->Add(new TSysSketch);
  auto box = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector2f& p : {TVector2f{1, 1}, TVector2f{1, -1}, TVector2f{-1, -1}, TVector2f{-1, 1}})
    box->AddPoint2D(p);
  // Four corners are enough: the side from (-1, 1) back to (1, 1) comes from the closed mark, not
  // from a repeated point.
  box->SetClosed(true);
  Model.Sketches->FirstSketch->SketchPrimitives->Add(std::move(box));
}
