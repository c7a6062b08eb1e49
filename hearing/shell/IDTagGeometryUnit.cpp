/*
 * Builds an ID tag from solid meshes and merges it into a shell, computing in double and handing
 * single precision to the mesh components. BuildIDTag drives the work: two points give the
 * measures, measures and frame give the outlines of bar and plate, ExtrudeOutline makes them
 * solid, and CombineShellModels joins shell, bar, carrier and text in that order. The text model
 * must be ready beforehand: MeasureShellText gives its size at height 1, IDTagTextHeight turns
 * that into a height, and BuildShellTextModel meshes it. Failures of the font lookup, the
 * extrusion and the booleans are raised as EIDTagError.
 */
#include "hearing/shell/IDTagGeometryUnit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/ShellFontLookupUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "tools/qeCreateGeometricFigureB.h"
#include "tools/qeTTFontUnit.h"

const char* const IDTagFontFileNotFoundText =
    "true type file not found (possibly due to wrong font information in the registry)";
const char* const IDTagFigureFailedText = "cannot rebuild TqeCreateGeometricFigureB";
const char* const IDTagCavityFailedText = "cannot rebuild TpuCavityComponentB";

namespace {

using V3 = TVector3d;

V3 TagAdd(const V3& a, const V3& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
V3 TagSub(const V3& a, const V3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
V3 TagScale(const V3& a, double s) { return {a.X * s, a.Y * s, a.Z * s}; }
V3 TagCross(const V3& a, const V3& b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
double TagLength(const V3& a) { return std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z); }
// A vector no longer than 1e-6 comes back unchanged instead of being divided by almost nothing;
// BuildIDTag tests the frame against the same limit to detect that case.
V3 TagNormalised(const V3& a) {
  const double l = TagLength(a);
  return l > 1e-6 ? TagScale(a, 1.0 / l) : a;
}
TVector3f TagSingle(const V3& a) { return {static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Z)}; }

// The letter spacing of both passes, in font units.
constexpr float kShellTextLetterSpacing = 20.0f;
// How far an empty glyph (a space) moves the pen, in font units.
constexpr float kShellTextSpaceAdvance = 400.0f;

// Moves a model from its own frame into the one given by the axes and origin, so M is used and the
// inverse is only a by-product. BuildShellTextModel goes the opposite way.
void PlaceModel(TSysModel& m, const V3& x, const V3& y, const V3& z, const V3& origin) {
  TMatrix4x4f M, MInv;
  MatrixFromAxes(TagSingle(x), TagSingle(y), TagSingle(z), M, MInv, TagSingle(origin));
  m.TransformBy(M, true);
}

void MoveModel(TSysModel& m, const V3& by) { m.TransformBy(MakeTranslationMatrixV(TagSingle(by)), true); }

// The figure component as the tag sets it up for each of its two solids.
void ExtrudeOutline(TqeCreateGeometricFigureB& figure, const V3* points, size_t count, const V3& direction,
                    double height, int32_t layers, bool refine, TSysModel& out) {
  // One figure component serves both solids of a tag, so the previous run's state is reset before
  // the new settings and points go in.
  figure.Reset();
  figure.RefineInput = refine;
  figure.RefineNumber = refine ? 3 : 1;
  figure.CyclicList = true;
  figure.Height = static_cast<float>(height);
  figure.HeightLayers = layers;
  figure.CloseBottom = true;
  figure.CloseTop = true;
  figure.RemoveListOnExit = true;
  figure.Direction = TagSingle(direction);
  figure.OModel = &out;
  for (size_t i = 0; i < count; ++i) figure.AddPoint(TagSingle(points[i]));
  const int32_t result = figure.Execute();
  // The output is only borrowed; it is detached before the check so that a raise does not leave
  // the shared component pointing at it.
  figure.OModel = nullptr;
  // A run that reports success but yields no facets counts as a failure too, since the booleans
  // need a solid.
  if (result != 0 || out.Facets.Count == 0) throw EIDTagError(IDTagFigureFailedText);
  out.RecalcNormals(nullptr, true, true);
}

}  // namespace

void CombineShellModels(TSysModel& a, TSysModel& b, TCavityMethod method, TSysModel& out, const char* failure) {
  TpuCavityComponentB cavity;
  cavity.CollisionSpeed = false;
  cavity.ShowSmallCollisions = false;
  cavity.MinVertexDist = 0.0001;
  cavity.AutoMinVertexDist = false;
  cavity.UseCutLimits = false;
  cavity.ExternalSearchCube = false;
  cavity.CreateCutBoundaries = false;
  cavity.CavityMethod = method;
  cavity.IModel = &a;
  cavity.ProbeModel = &b;
  cavity.OModel = &out;
  const int32_t result = cavity.Execute();
  cavity.IModel = nullptr;
  cavity.ProbeModel = nullptr;
  cavity.OModel = nullptr;
  // Only -1 counts as failure; other results are accepted. The borrowed models are already
  // detached at this point.
  if (result == -1) throw EIDTagError(failure);
  out.RecalcNormals(nullptr, true, true);
}

TIDTagMeasures IDTagMeasures(const TVector3d& P1, const TVector3d& P2, const TIDTagGeometrySettings& Settings) {
  TIDTagMeasures m;
  m.L = TagLength(TagSub(P2, P1));
  const double tl = Settings.TransitionLength;
  m.S = (m.L - 2 * tl) / 10;
  m.I = Settings.ExtraLength + tl + 5 * m.S;
  m.J = Settings.Thickness * m.I / (tl + 3.5 * m.S);
  return m;
}

// The comparison is strict because S is zero at exactly twice the transition length and negative
// below it, which would collapse or invert the outlines.
bool IDTagBuildable(const TIDTagMeasures& Measures, const TIDTagGeometrySettings& Settings) {
  return Measures.L > 2 * Settings.TransitionLength;
}

// Z comes out as the part of Up perpendicular to X: X = (1, 0, 0) and Up = (0, 1, 0) give N = (0,
// 0, -1) and Z = (0, 1, 0). The plate, shifted along -Z, therefore lies on the side away from Up.
// Up parallel to X leaves N and Z near zero.
TIDTagFrame IDTagFrameFromUp(const TVector3d& P1, const TVector3d& P2, const TVector3d& Up) {
  TIDTagFrame f;
  f.X = TagNormalised(TagSub(P2, P1));
  f.N = TagNormalised(TagCross(Up, f.X));
  f.Z = TagCross(f.X, f.N);
  return f;
}

// N is kept as given apart from its length, so it must be perpendicular to X for Z to have length
// one.
TIDTagFrame IDTagFrameFromN(const TVector3d& P1, const TVector3d& P2, const TVector3d& N) {
  TIDTagFrame f;
  f.X = TagNormalised(TagSub(P2, P1));
  f.N = TagNormalised(N);
  f.Z = TagCross(f.X, f.N);
  return f;
}

TLockingDeviceExtents LockingDeviceExtents(const TSysModel* Device) {
  TLockingDeviceExtents e;
  if (Device == nullptr || Device->Facets.Count == 0 || Device->Vertices.Count == 0) return e;
  e.Present = true;
  // Starting the x and z bounds at 0 keeps the model's origin inside them: vertices from x = 2 to
  // 5 give LockX = 5, not 3. The y bound starts at a real vertex instead, which is why an empty
  // vertex list returns earlier.
  double xMax = 0, xMin = 0, zMax = 0, zMin = 0;
  double yMin = Device->Vertices.First->Y;
  for (const TSysVertex* v : Device->Vertices) {
    xMax = std::max<double>(xMax, v->X);
    xMin = std::min<double>(xMin, v->X);
    zMax = std::max<double>(zMax, v->Z);
    zMin = std::min<double>(zMin, v->Z);
    yMin = std::min<double>(yMin, v->Y);
  }
  e.LockX = xMax - xMin;
  e.LockZ = zMax - zMin;
  e.Anchor = {(xMax + xMin) / 2, yMin + 0.2, 0};
  double rise = 0;
  // This needs a second pass because the anchor depends on the lowest y. With y from -1 to 3 the
  // anchor is at -0.8 and the rise is 3.8.
  for (const TSysVertex* v : Device->Vertices) rise = std::max<double>(rise, v->Y - e.Anchor.Y);
  e.Rise = rise;
  return e;
}

std::array<TVector3d, 6> IDTagPlateOutline(const TVector3d& P2, const TIDTagFrame& F, const TIDTagMeasures& M,
                                           const TIDTagGeometrySettings& S) {
  const double tl = S.TransitionLength, half = S.PlateHeight / 2, s = M.S;
  std::array<V3, 6> q;
  // The hexagon has its two tips on the line between the points and is centred there: with s = 1,
  // TL = 0.5 and L = 11 it starts 1.5 from P2, runs 0.5 + 7 + 0.5 and ends 1.5 from P1.
  q[0] = TagSub(P2, TagScale(F.X, 1.5 * s));
  q[1] = TagAdd(TagSub(q[0], TagScale(F.X, tl)), TagScale(F.N, half));
  q[2] = TagSub(q[1], TagScale(F.X, 7 * s));
  q[3] = TagSub(TagSub(q[2], TagScale(F.X, tl)), TagScale(F.N, half));
  q[4] = TagSub(TagAdd(q[3], TagScale(F.X, tl)), TagScale(F.N, half));
  q[5] = TagAdd(q[4], TagScale(F.X, 7 * s));
  // The extra 0.01 keeps the plate's faces from coinciding with the bar's. With Th = 0.4 and J =
  // 0.57 the plate fills Z from -0.78 to -0.38, while the bar's lower edge is at -0.77 and the
  // middle of its upper edge at -0.37.
  const V3 shift = TagScale(F.Z, -(S.Thickness / 2 + M.J + 0.01));
  for (V3& p : q) p = TagAdd(p, shift);
  return q;
}

std::array<TVector3d, 7> IDTagStickOutline(const TVector3d& P1, const TVector3d& P2, const TIDTagFrame& F,
                                           const TIDTagMeasures& M, const TIDTagGeometrySettings& S,
                                           const TLockingDeviceExtents& Lock, const TVector3d& Pc) {
  const V3 up = TagScale(F.N, S.StickHeight / 2);
  const double el = S.ExtraLength, th = S.Thickness, s = M.S, tl = S.TransitionLength;
  std::array<V3, 7> p;
  // The outline starts at the P2 end, follows the upper edge to the P1 end and returns along the
  // lower one. Both ends reach ExtraLength past the points, so the bar overlaps the shell there
  // instead of just touching it.
  p[0] = TagAdd(TagAdd(TagAdd(P2, TagScale(F.X, el)), up), TagScale(F.Z, th / 2));
  if (Lock.Present) {
    // At the device's centre the bar is 0.12 thick, from 0.1 above Pc to 0.02 below it.
    p[1] = TagAdd(TagAdd(Pc, TagScale(F.Z, 0.1)), up);
    p[2] = TagAdd(TagAdd(TagSub(P1, TagScale(F.X, el)), up), TagScale(F.Z, th / 2));
    p[3] = TagSub(p[2], TagScale(F.Z, th));
    // The lower edge stops 0.2 short of the device's ends on both sides: LockX = 5 gives -2.3 to
    // 2.3 around Pc.
    p[4] = TagAdd(TagAdd(TagSub(Pc, TagScale(F.Z, 0.02)), TagScale(F.X, 0.2 - Lock.LockX / 2)), up);
    p[5] = TagAdd(TagAdd(TagSub(Pc, TagScale(F.Z, 0.02)), TagScale(F.X, Lock.LockX / 2 - 0.2)), up);
    p[6] = TagSub(TagAdd(TagAdd(P2, TagScale(F.X, el)), up), TagScale(F.Z, th / 2));
  } else {
    p[1] = TagSub(TagSub(p[0], TagScale(F.X, M.I)), TagScale(F.Z, M.J));
    p[2] = TagAdd(TagSub(p[1], TagScale(F.X, M.I)), TagScale(F.Z, M.J));
    p[3] = TagSub(p[2], TagScale(F.Z, th));
    // The flat lower edge runs from 1.6 s after P1 to 1.6 s before P2, which is 0.1 s inside the
    // plate's tips at both ends.
    p[4] = TagSub(TagAdd(p[3], TagScale(F.X, el + 1.6 * s)), TagScale(F.Z, M.J));
    p[5] = TagAdd(p[4], TagScale(F.X, 2 * tl + 6.8 * s));
    p[6] = TagAdd(TagAdd(p[5], TagScale(F.X, el + 1.6 * s)), TagScale(F.Z, M.J));
  }
  return p;
}

// A CR LF pair is consumed together, so "A", CR LF, LF, "B" becomes A and B with two spaces
// between them.
std::string IDTagText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r') {
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      out += ' ';
    } else if (Text[i] == '\n') {
      out += ' ';
    } else {
      out += Text[i];
    }
  }
  return out;
}

std::string RequireShellFontFile(const std::string& Directory, const std::string& RegistryKey,
                                 const TShellFontFace& Face) {
  std::string path;
  std::error_code ec;
  // The error-code form of the file test returns false for an unreadable path instead of raising a
  // filesystem error, so callers see one kind of exception.
  if (!GetFontFilePath(Directory, RegistryKey, Face, path) || !std::filesystem::is_regular_file(path, ec))
    throw EIDTagError(IDTagFontFileNotFoundText);
  return path;
}

// Glyphs are appended to Model, which is not cleared here; callers pass an empty one. The pen
// starts at zero in each call.
void MeshShellText(TStream& Font, const std::string& Text, double Height, int32_t Layers, double Depth,
                   int32_t Subdivisions, bool CloseEnds, TSysModel& Model) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  float pen = 0;
  // The text's characters, not its bytes: a letter outside ASCII is one
  // glyph of the font's Unicode map.
  for (const char32_t code : Utf8ToUtf32(Text)) {
    TqeTTFont font(Font, kShellTextLetterSpacing, static_cast<float>(Height), Layers, static_cast<float>(Depth),
                   Subdivisions);
    font.ReadFontTables();
    const int32_t result = font.LoadGlyph(Model, font.GlyphIndexOf(Font, code));
    if (result == 0) {
      font.AddGlyphToModel(Model, pen);
      font.ReleaseUnusedVertices(Model);
      if (CloseEnds) font.CloseGlyphEnds(Model);
    } else if (result == 2) {
      pen += kShellTextSpaceAdvance * font.GetScale();
      font.ReleaseUnusedVertices(Model);
    }
  }
}

bool ModelExtentsXY(const TSysModel& Model, double& Width, double& Height) {
  double xMin = 1000000, xMax = -1000000, yMin = 1000000, yMax = -1000000;
  bool any = false;
  for (const TSysVertex* v : Model.Vertices) {
    any = true;
    xMin = std::min<double>(xMin, v->X);
    xMax = std::max<double>(xMax, v->X);
    yMin = std::min<double>(yMin, v->Y);
    yMax = std::max<double>(yMax, v->Y);
  }
  // Without vertices the starting bounds would give a width of -2000000, so zero is reported
  // instead.
  Width = any ? xMax - xMin : 0;
  Height = any ? yMax - yMin : 0;
  return any;
}

// Measuring at height 1 makes the extents ratios that scale with the final height.
bool MeasureShellText(TStream& Font, const std::string& Text, double Depth, int32_t Subdivisions, double& Width,
                      double& Height) {
  TSysModel measure;
  MeshShellText(Font, Text, 1.0, 2, Depth, Subdivisions, false, measure);
  // ModelExtentsXY must run first, as it fills the two sizes tested after it. Requiring both to be
  // positive protects the divisions in the text height functions.
  return ModelExtentsXY(measure, Width, Height) && measure.Facets.Count > 0 && Width > 0 && Height > 0;
}

double IDTagTextHeight(double W, double H, const TIDTagMeasures& M, const TIDTagGeometrySettings& S,
                       const TLockingDeviceExtents& Lock) {
  if (Lock.Present) return std::min(Lock.LockX * 0.8 / W, Lock.LockZ * 0.8 / H);
  return std::min(7 * M.S / W - 0.2, S.PlateHeight / H - 0.2);
}

double TextLogoTextHeight(double W, double H, double MaxWidth, double MaxHeight) {
  return std::min(MaxWidth / H, MaxHeight / W);
}

// Raised text sinks 0.03 into the plate's outer face, so the union has an overlap; cut text starts
// 0.01 outside that face, so no skin is left over it. With the default settings, J = 0.57 and R =
// 0, the offsets are -1.00 and -0.54. With a device, R cancels Thickness and J, leaving only its
// rise, the text depth and the 0.02.
double IDTagTextOffset(const TIDTagGeometrySettings& S, const TIDTagMeasures& M, double R) {
  if (S.Kind == TIDTagTextKind::PositiveStamp) return -S.Thickness / 2 + 0.02 - S.TextDepth / 2 - M.J - R;
  return S.TextDepth / 2 - S.Thickness / 2 - 0.02 - M.J - R;
}

bool BuildShellTextModel(TStream& Font, const std::string& Text, double Height, const TIDTagGeometrySettings& S,
                         bool BoxCentreOrigin, TSysModel& Model) {
  Model.Clear();
  MeshShellText(Font, Text, Height, S.TextLayers, S.TextDepth, S.TextSubdivisions, true, Model);
  if (Model.Facets.Count == 0) return false;
  Model.RecalcNormals(nullptr, true, true);
  double mn[3] = {1e30, 1e30, 1e30}, mx[3] = {-1e30, -1e30, -1e30};
  for (const TSysVertex* v : Model.Vertices)
    for (int k = 0; k < 3; ++k) {
      mn[k] = std::min<double>(mn[k], v->Position()[k]);
      mx[k] = std::max<double>(mx[k], v->Position()[k]);
    }
  V3 origin;
  // A text box from x = 1 to 7 gives 4 as its centre but 3 as its half extent; the two agree only
  // when the box starts at 0.
  for (int k = 0; k < 3; ++k) origin[k] = BoxCentreOrigin ? (mn[k] + mx[k]) / 2 : (mx[k] - mn[k]) / 2;
  TMatrix4x4f MInv;
  // These axes turn the text's depth into y and its height into z, the layout that BuildIDTag's
  // placement of the text expects.
  InverseMatrixFromAxes({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, MInv, TagSingle(origin));
  Model.TransformBy(MInv, true);
  return true;
}

void BuildIDTag(TSysModel& Shell, const TIDTagPlacement& Placement, const TIDTagGeometrySettings& S,
                const TSysModel* Device, const TSysModel* Text, TSysModel& Output) {
  // Output starts as the plain shell, so both early returns below leave a usable result.
  Output.Assign(Shell);
  const TIDTagMeasures m = IDTagMeasures(Placement.P1, Placement.P2, S);
  if (!IDTagBuildable(m, S)) return;
  const TIDTagFrame& f = Placement.Frame;
  // An up direction along the line between the points leaves no frame to
  // build in (the picks' rays ran along that line).
  if (TagLength(f.N) < 1e-6 || TagLength(f.Z) < 1e-6) return;
  const TLockingDeviceExtents lock = LockingDeviceExtents(Device);
  TqeCreateGeometricFigureB figure;
  TSysModel carrier;
  V3 pc;
  if (lock.Present) {
    // The placement below transforms this copy, leaving the caller's device in its own frame.
    carrier.Assign(const_cast<TSysModel&>(*Device));
    if (Placement.DevicePlaced) {
      pc = Placement.Pc;
    } else {
      pc = TagSub(TagScale(TagAdd(Placement.P1, Placement.P2), 0.5), TagScale(f.Z, 0.5));
      // The device's x runs along the bar, its z along N and its y away from Z, so LockX and LockZ
      // bound the text's width and height.
      PlaceModel(carrier, f.X, TagScale(f.Z, -1), f.N, pc);
    }
  } else {
    const std::array<V3, 6> q = IDTagPlateOutline(Placement.P2, f, m, S);
    ExtrudeOutline(figure, q.data(), q.size(), f.Z, S.Thickness, 3, true, carrier);
    pc = TagScale(TagAdd(Placement.P1, Placement.P2), 0.5);
  }
  TSysModel stick;
  const std::array<V3, 7> outline = IDTagStickOutline(Placement.P1, Placement.P2, f, m, S, lock, pc);
  ExtrudeOutline(figure, outline.data(), outline.size(), TagScale(f.N, -1), S.StickHeight, 2, false, stick);
  TSysModel joined, tag;
  CombineShellModels(Shell, stick, cmOR, joined, IDTagCavityFailedText);
  CombineShellModels(joined, carrier, cmOR, tag, IDTagCavityFailedText);
  if (Text == nullptr || Text->Facets.Count == 0) {
    Output.Assign(tag);
    return;
  }
  TSysModel text;
  text.Assign(const_cast<TSysModel&>(*Text));
  // Both placements are right-handed, so the text is not mirrored; they differ by half a turn
  // about Z.
  if (S.SwapDirection)
    PlaceModel(text, f.X, TagScale(f.Z, -1), f.N, {0, 0, 0});
  else
    PlaceModel(text, TagScale(f.X, -1), TagScale(f.Z, -1), TagScale(f.N, -1), {0, 0, 0});
  const double r = lock.Present ? lock.Rise - S.Thickness / 2 - m.J : 0;
  MoveModel(text, TagAdd(pc, TagScale(f.Z, IDTagTextOffset(S, m, r))));
  Output.Clear();
  // The text comes last, so a cut goes through plate and bar alike. NegativeStamp is cut in the
  // same way as Trough.
  CombineShellModels(tag, text, S.Kind == TIDTagTextKind::PositiveStamp ? cmOR : cmSUB, Output, IDTagCavityFailedText);
}
