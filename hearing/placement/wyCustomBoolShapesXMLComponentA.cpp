/*
 * Builds custom shapes into a hearing instrument shell: texts or model files set on its surface,
 * ID tags and faceplate fixtures. Execute finds a sequence by its ID and runs its builds in order
 * on OModel, so each build works on the shell as the one before left it; RunBuild picks the
 * builder by the type of the shape's data. The builders turn a model into place with a frame of
 * three axes and join it to the shell by booleans. Exceptions that leave a builder end in
 * RunBuild, which stores the text in MessageText, goes back to the input and returns -1.
 */
#include "hearing/placement/wyCustomBoolShapesXMLComponentA.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/niUtilUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/placement/dovComponentUnit.h"
#include "meshops/TextModelBuilderUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TwyCustomBoolShapesXMLComponentA);

namespace {

constexpr const char* kSelectionPrefix = "#SELECTION_";
constexpr const char* kCustomBoolShapesXMLComponentACavityFailed = "Cavity failed";
constexpr float kTextDepth = 5.0f;
constexpr int32_t kTextLayers = 4;
// Text is cut this deep into the surface patch of a constant-height shape.
constexpr float kTextCutDepth = 2.5f;

// Searches an upper-cased copy but takes the output from the original at the same offsets, so the
// folding must keep the length. Inserted text is not searched again, as the search goes on behind
// the match. Macro must not be empty, since the loop would then never advance.
void ReplaceIgnoringCase(std::string& text, const std::string& macro, const std::string& with) {
  const std::string needle = UpperCaseAscii(macro);
  std::string out;
  size_t from = 0;
  const std::string folded = UpperCaseAscii(text);
  for (size_t at = folded.find(needle); at != std::string::npos; at = folded.find(needle, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + needle.size();
  }
  out.append(text, from, std::string::npos);
  text = out;
}

void MoveModel(TSysModel& Model, const TVector3f& D) { Model.TransformBy(TranslationMatrix4x4f(D.X, D.Y, D.Z), true); }

enum class TAxis { X, Y };

// Degrees about a coordinate axis, counter-clockwise looking from its
// positive end.
void RotateModel(TSysModel& Model, TAxis Axis, float Degrees) {
  const double a = Degrees * std::numbers::pi / 180.0;
  const auto s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
  Model.TransformBy(Axis == TAxis::X ? RotationMatrixX4x4f(s, c) : RotationMatrixY4x4f(s, c), true);
}

// The matrix whose columns are the axes and whose fourth column is Origin.
TMatrix4x4f FrameMatrix(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, const TVector3f& Origin) {
  // A model point (a, b, c) lands at a*X + b*Y + c*Z + Origin, so the three axes must be
  // perpendicular unit vectors if the model is to keep its form.
  TMatrix4x4f m = IdentityMatrix4x4f;
  const TVector3f axes[3] = {X, Y, Z};
  for (int c = 0; c < 3; ++c) {
    m[0][c] = axes[c].X;
    m[1][c] = axes[c].Y;
    m[2][c] = axes[c].Z;
  }
  m[0][3] = Origin.X;
  m[1][3] = Origin.Y;
  m[2][3] = Origin.Z;
  return m;
}

// Fallback is returned as it is, so it must already be a unit vector where the caller needs one.
TVector3f NormalizedOr(const TVector3f& V, const TVector3f& Fallback) {
  return VectorLength3f(V) < 1e-6f ? Fallback : VectorNormalize3f(V);
}

// The right-handed frame of X and Y: Z := X x Y (a perpendicular of X when
// that is too short), Y := Z x X.
void OrthoFrame(TVector3f& X, TVector3f& Y, TVector3f& Z) {
  // X keeps its direction and Y only settles the plane. X = (1,0,0) and Y = (1,1,0) give Z =
  // (0,0,1) and then Y = (0,1,0). All three arguments are overwritten, so a caller that needs the
  // old Y must use it before.
  X = VectorNormalize3f(X);
  Y = VectorNormalize3f(Y);
  Z = NormalizedOr(VectorCross3f(X, Y), VectorNormalize3f(VectorPerpendicular3f(X)));
  Y = VectorNormalize3f(VectorCross3f(Z, X));
}

TVector3f Corner(const TSysFacet* F, int i) { return F->Vertex[i]->Position(); }

// Each facet's centre counts by its area, so finely divided regions do not pull the result towards
// them. A model without facets, or with zero area only, gives the origin.
TVector3f AreaWeightedCentre(const TSysModel& Model) {
  double area = 0, x = 0, y = 0, z = 0;
  for (TSysFacet* f : Model.Facets) {
    const TVector3f a = Corner(f, 0), b = Corner(f, 1), c = Corner(f, 2);
    const double s = 0.5 * VectorLength3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a)));
    area += s;
    x += s * (a.X + b.X + c.X) / 3;
    y += s * (a.Y + b.Y + c.Y) / 3;
    z += s * (a.Z + b.Z + c.Z) / 3;
  }
  if (area <= 0) return {0, 0, 0};
  return {static_cast<float>(x / area), static_cast<float>(y / area), static_cast<float>(z / area)};
}

// The nearest crossing of the ray from Origin along Direction with Model's
// facets; nil when there is none.
TSysFacet* ShootRay(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction, TVector3f& Hit) {
  if (Model.Facets.Count == 0) return nullptr;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  if (cube == nullptr) {
    Model.Facets.CreateSearchCube(nullptr, 0);
    cube = Model.Facets.GetSearchCube();
  }
  TSysFacet* facet = nullptr;
  const float d = cube->IntersectSegment(Origin, Direction, facet, Hit);
  // The shell changes under the steps: no cube may outlive the facets it files.
  Model.Facets.FreeSearchCube();
  // A distance that is not finite means a miss, whatever the facet pointer holds.
  return std::isfinite(d) ? facet : nullptr;
}

void RecalcNormals(TSysModel& Model) { Model.RecalcNormals(nullptr, true, true); }

void CleanAndLink(TSysModel& Model) {
  Model.BuildVertexFacetLinks(true);
  CleanMesh(&Model);
}

}  // namespace

// The model that the builders change. It throws instead of giving a null, so callers can work with
// the reference unchecked.
TSysModel& TwyCustomBoolShapesXMLComponentA::Shell() const {
  if (OModel == nullptr) throw Exception("OModel = nil");
  return *OModel;
}

// Without an input, or when the input is the shell itself, this does nothing: the shell is then
// worked on in place and there is no earlier state to return to.
void TwyCustomBoolShapesXMLComponentA::CopyInputToShell() const {
  if (IModel != nullptr && IModel != OModel) Shell().Assign(*IModel);
}

// The macros are replaced one after another, so a later one inside an inserted value is expanded
// too: a FacePlateDir that contains "#SHELL_TAG" gets the tag.
std::string TwyCustomBoolShapesXMLComponentA::ExpandMacros(const std::string& Text) const {
  std::string s = Text;
  ReplaceIgnoringCase(s, "#START_DIR", GetApplicationDir());
  ReplaceIgnoringCase(s, "#FACEPLATE_DIR", FacePlateDir);
  ReplaceIgnoringCase(s, "#SHELL_TAG", ShellTag);
  return s;
}

// Reads the number behind the 11 characters of the prefix. "#SELECTION_2" gives 2, "#SELECTION_-3"
// is clamped to 0, and "#SELECTION_2a" or a missing number gives false with Slot 0. Numbers past
// the end become the last slot.
bool TwyCustomBoolShapesXMLComponentA::SelectionSlotOf(const std::string& Variable, int32_t& Slot) {
  Slot = 0;
  if (Variable.find(kSelectionPrefix) == std::string::npos) return false;
  const std::string digits = Variable.size() > 11 ? Variable.substr(11) : std::string();
  long long value = 0;
  size_t at = 0;
  const bool negative = at < digits.size() && digits[at] == '-';
  if (negative || (at < digits.size() && digits[at] == '+')) ++at;
  bool any = false;
  for (; at < digits.size() && std::isdigit(static_cast<unsigned char>(digits[at])); ++at) {
    any = true;
    // Capped at every digit, so that a long row of digits cannot overflow: "99999" runs through 9,
    // 99, 999, 1000, 1000. The clamp below then settles the slot.
    value = std::min<long long>(value * 10 + (digits[at] - '0'), 1000);
  }
  // A number that cannot be read is no slot at all.
  if (!any || at != digits.size()) return false;
  if (negative) value = -value;
  Slot = static_cast<int32_t>(std::clamp<long long>(value, 0, SelectionCount - 1));
  return true;
}

std::string TwyCustomBoolShapesXMLComponentA::FontFile(const std::string& FontType) const {
  // Only the file name counts: a font named with folders ("..\..") must not
  // reach files outside the program's Fonts folder.
  std::string name = FontType;
  // The last slash, backslash or colon counts, so "a/b.ttf" becomes "b.ttf". A name that ends in a
  // separator leaves nothing and gives an empty result, which the callers take as no font.
  const size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return {};
  return GetApplicationDir() + "Fonts/" + name;
}

// The first sequence with the wanted ID is used. When there is none the result is still 0 and the
// shell is just the copied input.
int32_t TwyCustomBoolShapesXMLComponentA::Execute() {
  try {
    CopyInputToShell();
    TSequence* sequence = nullptr;
    if (MaterialsFile != nullptr && MaterialsFile->GetCustomShapes() != nullptr) {
      TCustomShapesList& shapes = *MaterialsFile->GetCustomShapes();
      for (int32_t i = 0; i < shapes.Count() && sequence == nullptr; ++i)
        if (shapes.GetSequence(i)->ID == SequenceID) sequence = shapes.GetSequence(i);
    }
    if (sequence != nullptr) {
      // The input was copied once above; if RunBuild copied it again, each build would wipe out
      // the ones before it. The flag is set back on both ways out, so that a later direct call of
      // RunBuild starts from the input.
      StartFromInput = false;
      for (int32_t i = 0; i < sequence->BuildCount(); ++i) RunBuild(*sequence, i);
    }
    StartFromInput = true;
    return 0;
  } catch (const std::exception& e) {
    StartFromInput = true;
    MessageText = e.what();
    return -1;
  }
}

int32_t TwyCustomBoolShapesXMLComponentA::RunBuild(TSequence& Sequence, int32_t Index) {
  try {
    if (StartFromInput) CopyInputToShell();
    TBuildItem* build = Sequence.GetBuild(Index);
    if (build == nullptr) throw Exception("Build index out of range");
    TShapeItem* shape = nullptr;
    if (MaterialsFile != nullptr && MaterialsFile->GetCustomShapes() != nullptr)
      shape = MaterialsFile->GetCustomShapes()->FindShape(build->ShapeID);
    // An unknown shape or one without data is no error: nothing is built and the result is 0. A
    // new kind of shape data needs its own branch here, or it is passed over in the same way.
    if (shape != nullptr && shape->ShapeData != nullptr) {
      if (auto* g = dynamic_cast<TstGeometryOnShellData*>(shape->ShapeData.get()))
        BuildGeometryOnShell(*g);
      else if (auto* t = dynamic_cast<TstIDTagData*>(shape->ShapeData.get()))
        BuildIDTag(*t);
      else if (auto* f = dynamic_cast<TstFaceplateFixtureData*>(shape->ShapeData.get()))
        BuildFaceplateFixture(*f);
    }
    if (IModel != nullptr && IModel != OModel) Shell().SysObjects->Assign(*IModel->SysObjects);
    return 0;
  } catch (const std::exception& e) {
    MessageText = e.what();
    // The exception may be the one for a missing OModel, and Shell() would then throw again out of
    // this handler; hence the test.
    if (OModel != nullptr) CopyInputToShell();
    return -1;
  }
}

bool TwyCustomBoolShapesXMLComponentA::BuildTextGeometry(const TgtTextData& Text, TSysModel& Model) const {
  Model.Clear();
  const std::string font = FontFile(Text.FontType);
  if (font.empty() || !TextToMesh(&Model, font, ExpandMacros(Text.Caption), kTextDepth, Text.FontSize,
                                  Text.ExtraSpaceBetweenChars, Text.Subdivisions, kTextLayers - 1, true))
    return false;
  // Together the two turns take a point (x, y, z) to (-x, z, y). The letters' depth then runs
  // along Y, the axis that OrientShape lays on the surface normal.
  RotateModel(Model, TAxis::Y, 180);
  RotateModel(Model, TAxis::X, 90);
  const TVector3f c = AreaWeightedCentre(Model);
  // Centred in X and Z only; Y keeps its place, since it decides how deep the text sits in the
  // surface.
  MoveModel(Model, {-c.X, 0, -c.Z});
  if (Text.Mirror) MirrorModelX(Model);
  // The half turn negates Y as well as Z, and the move shifts the text back: with a Depth of 5, a
  // point at y = 1 goes to -1 and then to 4.
  if (Text.UpsideDown) {
    RotateModel(Model, TAxis::X, 180);
    MoveModel(Model, {0, Text.Depth, 0});
  }
  return Model.Facets.Count > 0;
}

void TwyCustomBoolShapesXMLComponentA::BuildGeometryOnShell(TstGeometryOnShellData& Data) {
  TSysModel& shell = Shell();
  std::unique_ptr<TSysModel> shape = std::make_unique<TSysModel>();
  bool isText = false;
  try {
    if (auto* text = dynamic_cast<TgtTextData*>(Data.GeometryData.get())) {
      isText = true;
      BuildTextGeometry(*text, *shape);
    } else if (auto* file = dynamic_cast<TgtFileData*>(Data.GeometryData.get())) {
      const std::string name = ComponentModelFileName(file->FileName);
      if (!FileExists(name)) throw Exception("File not found " + file->FileName);
      shape->LoadFromFile(name, nullptr, 0, 100, false);
    }
    if (shape->Facets.Count == 0) throw Exception("Failed to create boolean model!");
    auto* placement = dynamic_cast<TptUserPlacementData*>(Data.PlacementData.get());
    if (placement == nullptr) return;
    int32_t slot = 0;
    if (!SelectionSlotOf(placement->PlacementVar, slot)) {
      ShowMessageWide("Syntax error in selection pos variable: " + placement->PlacementVar);
      return;
    }
    const TBoolShapeSelection& selection = Selections[static_cast<size_t>(slot)];
    TOrientationData* orientation = placement->OrientationData.get();
    // With an unset selection or another kind of orientation the shape is left out without a
    // message, and the shell keeps its form.
    if (selection.IsSet() && orientation != nullptr &&
        (dynamic_cast<TotFloatData*>(orientation) != nullptr ||
         dynamic_cast<TotLockToPlaneCutData*>(orientation) != nullptr)) {
      TVector3f n{}, p{};
      // A ray that misses the shell also leaves the shape out silently. Text uses the fixed cut
      // depth; BoolCutDepth counts for shapes from files only.
      if (OrientShape(*shape, selection, *orientation, n, p))
        ApplyShapeToShell(*shape, n, p, orientation->BoolHeight, isText ? kTextCutDepth : orientation->BoolCutDepth,
                          orientation->BoolConstHeight);
    }
    if (IModel != nullptr) shell.Color = IModel->Color;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // Reported here and not passed on, so RunBuild does not go back to the input. Boolean results
    // are assigned to the shell only after they succeed.
    ShowMessageWide("Could not create cavity, try again!");
  }
}

// Turns Shape so that its Y axis stands on the surface, moves it there, and gives the direction N
// and the point P to build along. Floating shapes use the facet under the selection ray; locked
// ones look for a second point at a set distance from the plane cut. N and P count only when the
// result is true, as P is already written before the second ray can miss.
bool TwyCustomBoolShapesXMLComponentA::OrientShape(TSysModel& Shape, const TBoolShapeSelection& Slot,
                                                   const TOrientationData& Orientation, TVector3f& N,
                                                   TVector3f& P) const {
  TSysModel& shell = Shell();
  TVector3f hit{};
  TSysFacet* facet = ShootRay(shell, Slot.RayOrigin, Slot.RayDirection, hit);
  if (facet == nullptr) return false;
  P = hit;
  const TVector3f f = facet->Normal;
  const TVector3f r = NormalizedOr(Slot.RightDirection, {1, 0, 0});
  if (dynamic_cast<const TotFloatData*>(&Orientation) != nullptr) {
    // The right direction less its part along the normal, so that it lies in the surface: r =
    // (1,0,0) and f = (0.6,0.8,0) leave (0.64,-0.48,0), normalized (0.8,-0.6,0).
    const TVector3f x = VectorNormalize3f(VectorSub3f(r, VectorScale3f(f, VectorDot3f(r, f))));
    const TVector3f z = VectorNormalize3f(VectorCross3f(x, f));
    RotateModel(Shape, TAxis::Y, -90);
    Shape.TransformBy(FrameMatrix(x, f, z, {0, 0, 0}), true);
    MoveModel(Shape, P);
    RecalcNormals(Shape);
    N = f;
    return true;
  }
  // The cast is unchecked and relies on BuildGeometryOnShell letting through only the two kinds of
  // orientation. A third kind must be handled here as well as there.
  const auto& lock = static_cast<const TotLockToPlaneCutData&>(Orientation);
  const TVector3f o = PlaneCutNormal;
  RotateModel(Shape, TAxis::Y, lock.AngleToPlaneCut);
  // Measured after the turn above, which changes the shape's extent in Z. Z ends up along the
  // plane cut's normal, so the shape's top edge lies DistToPlaneCut below the cut: with a distance
  // of 2 and zmax 3, the shape's origin goes 5 below and its top 2 below.
  float zmax = -1e30f;
  for (TSysVertex* v : Shape.Vertices) zmax = std::max(zmax, v->Z);
  TVector3f q = VectorAdd3f(PlaneCutPoint, VectorScale3f(o, -lock.DistToPlaneCut - zmax));
  // Along D, the part of the surface normal across the plane cut, from P to
  // the plane through Q.
  const TVector3f d = NormalizedOr(VectorSub3f(VectorScale3f(f, VectorDot3f(o, f)), o), o);
  const float den = VectorDot3f(d, o);
  // Solves for the step along D that brings P to the wanted height. If D runs along the plane
  // there is no such step, and Q stays below the plane cut's point.
  if (std::fabs(den) > 1e-12f) q = VectorAdd3f(P, VectorScale3f(d, VectorDot3f(VectorSub3f(q, P), o) / den));
  const TVector3f g = NormalizedOr(VectorSub3f(f, VectorScale3f(o, VectorDot3f(f, o))), f);
  // The tangent leaves a curved shell, so Q is only near the surface. The ray starts one unit
  // outside and goes back in, at the same height, to find the true point.
  q = VectorAdd3f(q, g);
  TSysFacet* second = ShootRay(shell, q, VectorNegate3f(g), hit);
  if (second == nullptr) return false;
  TVector3f b = second->Normal;
  // B loses its part along O, so that z = x cross b comes out along O. The shape thus stays square
  // to the plane cut even where the shell's wall leans.
  TVector3f x = VectorCross3f(b, o);
  x = VectorNormalize3f(VectorSub3f(x, VectorScale3f(o, VectorDot3f(x, o))));
  b = VectorNormalize3f(VectorSub3f(b, VectorScale3f(x, VectorDot3f(b, x))));
  b = VectorNormalize3f(VectorSub3f(b, VectorScale3f(o, VectorDot3f(b, o))));
  const TVector3f z = VectorCross3f(x, b);
  Shape.TransformBy(FrameMatrix(x, b, z, {0, 0, 0}), true);
  MoveModel(Shape, hit);
  N = b;
  P = hit;
  return true;
}

// The sign of Height chooses the work: negative cuts into the shell, positive adds to it. Zero
// changes nothing without ConstHeight, apart from the normals and the clean-up, which run in each
// case.
void TwyCustomBoolShapesXMLComponentA::ApplyShapeToShell(TSysModel& Shape, const TVector3f& N, const TVector3f& P,
                                                         float Height, float CutDepth, bool ConstHeight) {
  TSysModel& shell = Shell();
  if (ConstHeight) {
    ApplyAlongSurface(Shape, N, P, Height, CutDepth);
  } else if (Height != 0) {
    MoveModel(Shape, VectorScale3f(N, Height));
    TSysModel result;
    if (BooleanOnce(shell, Shape, Height < 0 ? cmSUB : cmOR, result) < 0)
      throw Exception(kCustomBoolShapesXMLComponentACavityFailed);
    if (Height < 0) CleanAndLink(result);
    shell.Assign(result);
  }
  RecalcNormals(shell);
  CleanAndLink(shell);
}

// Gives the shape an even height over a curved surface. It is cut by the surface patch, shifted
// along N, and cut again by the same patch turned round; what is left is a layer whose two faces
// both follow the shell. That layer is then joined to the shell or taken out of it.
void TwyCustomBoolShapesXMLComponentA::ApplyAlongSurface(TSysModel& Shape, const TVector3f& N, const TVector3f& P,
                                                         float Height, float CutDepth) {
  TSysModel& shell = Shell();
  const bool adding = Height >= 0;
  // The shape's outline across N, widened by 1.
  auto across = [&N](const TVector3f& v) { return VectorSub3f(v, VectorScale3f(N, VectorDot3f(v, N))); };
  TVector3f lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (TSysVertex* v : Shape.Vertices) {
    const TVector3f a = across(v->Position());
    lo = {std::min(lo.X, a.X), std::min(lo.Y, a.Y), std::min(lo.Z, a.Z)};
    hi = {std::max(hi.X, a.X), std::max(hi.Y, a.Y), std::max(hi.Z, a.Z)};
  }
  lo = VectorSub3f(lo, {1, 1, 1});
  hi = VectorAdd3f(hi, {1, 1, 1});
  // Only the position across N is tested, so a vertex far above or below P still counts as inside
  // when it lies within the outline.
  auto inside = [&](const TVector3f& v) {
    const TVector3f a = across(v);
    return a.X >= lo.X && a.X <= hi.X && a.Y >= lo.Y && a.Y <= hi.Y && a.Z >= lo.Z && a.Z <= hi.Z;
  };

  // The surface patch under the shape: the shell's facets reached from the
  // facet below P through vertices inside the outline, facing its way.
  TSysModel patch;
  patch.Assign(shell);
  patch.BuildVertexFacetLinks(true);
  // Starts one unit above P and looks back along N, to pick the facet under the shape.
  TSysFacet* start = patch.Facets.PickFacet(VectorAdd3f(P, N), VectorNegate3f(N), 0, true);
  std::unordered_set<const TSysFacet*> keep;
  if (start != nullptr) {
    const TVector3f n0 = start->Normal;
    std::unordered_set<const TSysVertex*> seen;
    std::vector<TSysVertex*> todo{start->Vertex[0].Get(), start->Vertex[1].Get(), start->Vertex[2].Get()};
    while (!todo.empty()) {
      TSysVertex* v = todo.back();
      todo.pop_back();
      if (!seen.insert(v).second || !inside(v->Position())) continue;
      for (TSysFacet* f : FacetsOf(v)) {
        // Kept before its direction is tested, and also when it reaches past the outline, so the
        // patch overhangs the shape's edge. The walk goes on only over facets that face the same
        // way as the first, which keeps it from running round to the far wall.
        keep.insert(f);
        if (VectorDot3f(f->Normal, n0) > 0)
          for (int i = 0; i < 3; ++i) todo.push_back(f->Vertex[i].Get());
      }
    }
  }
  // Collected first, because deleting would change the list that is being walked.
  std::vector<TSysFacet*> drop;
  for (TSysFacet* f : patch.Facets)
    if (keep.count(f) == 0) drop.push_back(f);
  for (TSysFacet* f : drop) patch.DeleteFacet(f, true);

  MoveModel(Shape, VectorScale3f(N, adding ? 0.1f - CutDepth : -Height - CutDepth));
  RecalcNormals(Shape);
  const TVector3f nudge{0.002f, 0.002f, 0.002f};
  // Each boolean is tried up to four times, Moved nudged after a failure.
  auto retried = [&](TSysModel& A, TSysModel& B, TCavityMethod method, TSysModel& result, TSysModel& Moved,
                     int32_t MinFacets) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      result.Clear();
      if (BooleanOnce(A, B, method, result) >= 0 && result.Facets.Count >= MinFacets) return true;
      // The nudges add up, so the fourth attempt runs with Moved shifted by 0.006 along each axis.
      // Moved must be A or B itself for this to have an effect.
      MoveModel(Moved, nudge);
    }
    return false;
  };
  TSysModel a, e;
  if (!retried(Shape, patch, cmSUB, a, Shape, 0)) throw Exception(kCustomBoolShapesXMLComponentACavityFailed);
  // The first cut leaves the part above the surface. Adding with Height 1, it moves down 1.1, the
  // second cut keeps what is then below the surface, and the move up by 1 leaves a layer from -0.1
  // to 1, overlapping the shell by 0.1. Cutting with Height -1, the moves are -1.1 and +0.1, and
  // the layer runs from -1 to 0.1, so that it breaks through the surface.
  MoveModel(a, VectorScale3f(N, adding ? -Height - 0.1f : Height - 0.1f));
  // Turned round, the same patch makes the second subtraction keep the other side.
  patch.FlipNormals();
  if (!retried(a, patch, cmSUB, e, a, 0)) throw Exception(kCustomBoolShapesXMLComponentACavityFailed);
  MoveModel(e, VectorScale3f(N, adding ? Height : 0.1f));
  Shape.Assign(e);
  CleanAndLink(Shape);
  // A result smaller than the shell lost part of it.
  if (!retried(shell, Shape, adding ? cmOR : cmSUB, e, Shape, shell.Facets.Count))
    throw Exception(kCustomBoolShapesXMLComponentACavityFailed);
  shell.Assign(e);
}

// The texts are worked into the tag in the tag's own coordinates. Only then is the tag set on the
// plane cut or the selected point, trimmed against the shell and united with it.
void TwyCustomBoolShapesXMLComponentA::BuildIDTag(TstIDTagData& Data) {
  TSysModel tag;
  if (!LoadModelFromFile(&tag, ComponentModelFileName(ExpandMacros(Data.TagFile)), false, false, false, nullptr) ||
      tag.Facets.Count == 0)
    throw Exception("Unable to load tag model file");
  for (int32_t i = 0; i < Data.TextCount(); ++i) {
    const TIDTagTextItem& line = *Data.GetText(i);
    TSysModel text;
    const std::string font = FontFile(line.FontType);
    const bool raised = line.TextHeight >= 0;
    // A line without a usable font or mesh is left out and the tag goes on without it, while a
    // failed boolean below ends the build.
    if (font.empty() ||
        !TextToMesh(&text, font, ExpandMacros(line.Text), std::fabs(line.TextHeight) + 0.05f, line.FontSize,
                    line.ExtraSpaceBetweenChars, line.Subdivisions, kTextLayers - 1, true))
      continue;
    float x0, x1, y0, y1, z0, z1;
    text.GetBounds(x0, x1, y0, y1, z0, z1);
    // The text is 0.05 thicker than its height, so that it never ends flush with the tag's face.
    // Starting at z = 0, a height of 0.5 gives -0.05 to 0.5, rooted in the tag; -0.5 gives -0.5 to
    // 0.05, open at the face.
    MoveModel(text, {-(x0 + x1) / 2, -(y0 + y1) / 2, raised ? -0.05f : line.TextHeight});
    TVector3f x = line.TextRightVector, y = line.TextUpVector, z{};
    OrthoFrame(x, y, z);
    text.TransformBy(FrameMatrix(x, y, z, line.TextOrigin), true);
    TSysModel result;
    if (BooleanOnce(tag, text, raised ? cmOR : cmSUB, result) < 0)
      throw Exception(raised ? "Cavity ADD failure" : "Cavity SUB failure");
    tag.Assign(result);
  }

  TVector3f origin{}, x{}, y{};
  TVector3f reference = PlaneCutPoint;
  if (Data.PlacementType == idtpt_OffsetFromPlaneCut) {
    origin = PlaneCutPoint;
    x = PlaneCutRight;
    y = PlaneCutNormal;
  } else {
    int32_t slot = 0;
    if (!SelectionSlotOf(Data.SelectionVar, slot))
      throw Exception("Syntax error in selection pos variable: " + Data.SelectionVar);
    const TBoolShapeSelection& s = Selections[static_cast<size_t>(slot)];
    // A zero direction gives neither a ray to find the surface with nor a right axis.
    if (VectorLength3f(s.RayDirection) == 0 || VectorLength3f(s.RightDirection) == 0)
      throw Exception("Unable to find orientation for selected points");
    origin = s.PickedPoint;
    TSysFacet* facet = Shell().Facets.PickFacet(s.RayOrigin, s.RayDirection, 0, false);
    if (facet == nullptr) throw Exception("Unable to find surface normals for selected points");
    y = facet->Normal;
    x = VectorCross3f(s.RightDirection, s.RayDirection);
  }
  // Taken before OrthoFrame overwrites y, so that the offset below runs along the axis as it was
  // found.
  const TVector3f outward = VectorNormalize3f(y);
  // Two units outside the picked point, set before the offset is added, so it does not depend on
  // it. KeepMainPart uses it to choose among the pieces.
  if (Data.PlacementType == idtpt_OffsetFromSelection) reference = VectorAdd3f(origin, VectorScale3f(outward, 2));
  origin = VectorAdd3f(origin, VectorScale3f(outward, Data.OffsetFromPlaneCut));
  TVector3f z{};
  OrthoFrame(x, y, z);
  tag.TransformBy(FrameMatrix(x, y, z, origin), true);

  // The cut comes first because it may leave several pieces, of which the next step keeps the main
  // one. It uses an offset copy of the shell, so that the cut face does not coincide with the
  // surface the tag is then united with.
  CutByOffsetShell(tag, -0.01f);
  KeepMainPart(tag, reference, "Main part of the tag model not found", "Empty ID tag model");
  UniteWithShell(tag);
}

void TwyCustomBoolShapesXMLComponentA::BuildFaceplateFixture(TstFaceplateFixtureData& Data) {
  TSysModel fixture;
  if (!LoadModelFromFile(&fixture, ComponentModelFileName(ExpandMacros(Data.FixtureFile)), false, false, false,
                         nullptr) ||
      fixture.Facets.Count == 0)
    throw Exception("Unable to load faceplate fixture model file");
  TVector3f x = PlaneCutRight, y = PlaneCutNormal, z{};
  // The normal is brought to unit length first, so that DistToPlaneCut is a true distance.
  const TVector3f origin =
      VectorAdd3f(PlaneCutPoint, VectorScale3f(VectorNormalize3f(PlaneCutNormal), Data.DistToPlaneCut));
  OrthoFrame(x, y, z);
  fixture.TransformBy(FrameMatrix(x, y, z, origin), true);

  TSysModel& shell = Shell();
  shell.BuildVertexFacetLinks(true);
  int32_t found = 0, removed = 0;
  // Short edges and slivers are removed from the shell itself, before the offset copy is made from
  // it and the booleans run.
  CollapseShortEdges(&shell, false, true, 0.0005f, found, removed, false, 180);
  RemoveSliverFacets(&shell, false, true, 0, found, removed, false, 180);

  CutByOffsetShell(fixture, -0.001f);
  KeepMainPart(fixture, PlaneCutPoint, "Main part of the fixture model not found", "Empty fixture model");
  UniteWithShell(fixture);
  CleanAndLink(shell);
}

void TwyCustomBoolShapesXMLComponentA::CutByOffsetShell(TSysModel& Model, float Offset) {
  TSysModel offset;
  TkuOffsetSurfaceComponentA component;
  component.IModel = &Shell();
  component.OModel = &offset;
  component.Offset = Offset;
  component.RelativMaxOffset = 0;
  component.Selection = false;
  if (component.Execute() < 0) throw Exception("Unable to offset model");
  RecalcNormals(offset);
  offset.FlipNormals();
  TSysModel result;
  if (BooleanWithRetries(Model, offset, cmSUB, result) < 0) throw Exception("Cavity SUB failure");
  Model.Assign(result);
}

// Works on Model in place. NotFound is thrown when the selection fails, Empty when it succeeds but
// leaves no facets.
void TwyCustomBoolShapesXMLComponentA::KeepMainPart(TSysModel& Model, const TVector3f& Reference, const char* NotFound,
                                                    const char* Empty) const {
  TibSubModelSelectionComponentA component;
  component.OModel = &Model;
  component.Mode = 2;
  component.SecondModel = &Shell();
  component.ReferencePoint = Reference;
  if (component.Execute() < 0) throw Exception(NotFound);
  if (Model.Facets.Count == 0) throw Exception(Empty);
}

// Model goes in as the first operand because the retries shift that one: a difficult union moves
// the added part and not the shell. The shell's mesh is cleared only once the result exists, so a
// failure leaves it standing.
void TwyCustomBoolShapesXMLComponentA::UniteWithShell(TSysModel& Model) {
  TSysModel& shell = Shell();
  TSysModel result;
  if (BooleanWithRetries(Model, shell, cmOR, result) < 0) throw Exception("Cavity ADD failure");
  shell.ClearMesh();
  shell.AppendModel(result, false);
}

int32_t TwyCustomBoolShapesXMLComponentA::BooleanOnce(TSysModel& A, TSysModel& B, TCavityMethod Method,
                                                      TSysModel& Result) {
  // When set, CavityRun takes the place of the cavity component. Its result is read in the same
  // way: below zero is a failure.
  if (CavityRun) return CavityRun(A, B, Method, Result);
  TpuCavityComponentB cavity;
  cavity.IModel = &A;
  cavity.ProbeModel = &B;
  cavity.OModel = &Result;
  cavity.CavityMethod = Method;
  return cavity.Execute();
}

int32_t TwyCustomBoolShapesXMLComponentA::BooleanWithRetries(TSysModel& A, TSysModel& B, TCavityMethod Method,
                                                             TSysModel& Result) {
  // Seeded anew on each call, so the same models take the same steps whatever ran before.
  random_.seed(0);
  // Uniform in [-0.5, 0.5) from the generator's raw output, so that the
  // steps are the same with every standard library.
  auto draw = [this] { return static_cast<float>(static_cast<double>(random_()) / 4294967296.0 - 0.5); };
  int32_t result = -1;
  for (int attempt = 0; attempt < 6; ++attempt) {
    Result.Clear();
    result = BooleanOnce(A, B, Method, Result);
    if (result >= 0) break;
    // Drawn in three declarators, whose order the language fixes; as arguments of one function
    // call they could be drawn in any order.
    const float dx = draw(), dy = draw(), dz = draw();
    TVector3f step{dx, dy, dz};
    step = VectorLength3f(step) < 1e-5f ? TVector3f{1, 0, 0} : VectorNormalize3f(step);
    // The steps add up in A, which stays shifted after a success too. The sixth attempt follows
    // five steps of 0.01, so it runs at most 0.05 from the starting place.
    MoveModel(A, VectorScale3f(step, 0.01f));
  }
  return result;
}
