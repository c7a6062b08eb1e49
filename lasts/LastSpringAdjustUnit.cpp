/*
 * Builds matching polylines from a last and a standard heel curve and uses them to morph sketches
 * and the model itself. GenerateFromStandard fills Source and Standard, copies Standard to Target
 * and sets the toe spring there; the grid, the contour and MorphModel then morph from Source to
 * Target, so it has to run before them. Lines are matched by their index in the sketch and points
 * by their index in the line, so both sketches need the same order and the same point counts. A
 * failed build clears Source and Standard.
 */
#include "lasts/LastSpringAdjustUnit.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/ecSplineExtractorComponentA.h"
#include "meshops/niMorphUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr float kSpringSketchSize = 90;
constexpr TColor kSpringGrey = 8421504;
constexpr TColor kSpringSourceColour = 12644544;
constexpr TColor kSpringStandardColour = 12615808;
constexpr TColor kSpringAnchorColour = 15777984;
constexpr TColor kSpringGridColour = 4206640;
// Arc length between neighbouring samples on the standard curve and on the bottom curve; both must
// use the same step to stay matched.
constexpr float kSpringPairStep = 3;
// Divides the toe spring in millimetres to give a sketch height: 10 mm becomes 2.
constexpr float kSpringUnit = 5;

std::unique_ptr<TSysSketch> NewSpringSketch() {
  auto s = std::make_unique<TSysSketch>();
  s->PlaneOrigin = {0, 0, 10};
  s->AxisU = {1, 0, 0};
  s->AxisV = {0, 1, 0};
  s->SetWidth(kSpringSketchSize);
  s->SetHeight(kSpringSketchSize);
  s->BorderWidth = 0;
  s->ShowGrid = false;
  return s;
}

// Adds the polyline with its points and marks it complete: the list drops an
// unfinished one when the next is added. A polyline drops points outside the
// sketch area; a line pair built from what is left would pair the wrong
// points (the toe spring would move the joint), so Strict lines raise.
T2DPrimitivePolyLine* SpringAddLine(TSysSketch& sketch, TColor colour, const std::vector<TVector3f>& points,
                                    bool strict = true) {
  T2DPrimitivePolyLine* line = NewLastSpringPolyLine(sketch, colour);
  for (const TVector3f& p : points)
    if (!line->AddPoint(FlattenToXY(p)) && strict) throw Exception(kLastSpringOutsideArea);
  line->UpdateCompleteness(/*Allow=*/true);
  return line;
}

// Keeps the order of the sketch, on which the pairing by index rests. The sketch still owns the
// lines, so clearing it makes the pointers stale.
std::vector<T2DPrimitivePolyLine*> SpringPolyLines(const TSysSketch& sketch) {
  std::vector<T2DPrimitivePolyLine*> lines;
  for (T2DPrimitive* p : *sketch.SketchPrimitives)
    if (auto* l = dynamic_cast<T2DPrimitivePolyLine*>(p)) lines.push_back(l);
  return lines;
}

// Clears the source and standard lines unless dismissed, so that a failed
// build leaves no half of them.
struct TSpringLinesGuard {
  TLastSpringLines& Lines;
  // Set as the last act of a successful build; an exception before that reaches the destructor
  // with it false.
  bool Done = false;
  ~TSpringLinesGuard() {
    if (!Done) Lines.ClearLines();
  }
};

}  // namespace

std::string LastHeelStandardCaption(int32_t Index) {
  char height[8];
  // The height is padded to two characters, so a height of 5 would give two spaces after "Heel".
  std::snprintf(height, sizeof height, "%2d", static_cast<int>(kLastHeelStandards.at(Index).CaptionHeight));
  return std::string(kLastHeelStandardCode) + " Heel " + height + "mm";
}

std::string LastHeelStandardFileName(const std::string& Folder, int32_t Index) {
  std::string folder = Folder;
  // A folder "std" becomes "std\" while "std/" stays as it is. An empty folder gets no separator,
  // which leaves a bare file name.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  std::string code = kLastHeelStandardCode;
  // Only the file name uses the code in lower case; the caption shows it unchanged.
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folder + "heelstandard_" + code + "_" + std::to_string(kLastHeelStandards.at(Index).FileHeight) + "mm.wrl";
}

std::string LastToeSpringCaption(int32_t Index) { return std::to_string(LastToeSpringValue(Index)) + " mm"; }

// Picks the inner point where the curve turns most sharply. Null comes back for three points or
// fewer, and the result belongs to the spline passed in.
TSysVertex* FindStandardHeelPoint(const TSysSpline& Standard) {
  if (Standard.PointCount <= 3) return nullptr;
  TSysVertex* best = nullptr;
  float smallest = 1000;
  for (TSysVertex* v : Standard.Points()) {
    TSysVertex* prev = Standard.PrevPoint(v);
    TSysVertex* next = Standard.NextPoint(v);
    if (v == Standard.FirstPoint || v == Standard.LastPoint || !prev || !next) continue;
    const TVector3f in = VectorNormalize3f(VectorSub3f(v->Position(), prev->Position()));
    const TVector3f out = VectorNormalize3f(VectorSub3f(next->Position(), v->Position()));
    // Straight on gives 1, a right angle 0 and a full reversal -1, so the smallest value is the
    // sharpest turn. On a tie the earlier point stays.
    const float dot = VectorDot3f(in, out);
    if (dot < smallest) {
      smallest = dot;
      best = v;
    }
  }
  return best;
}

void AddLastSpringLinePairs(TniMorph_LinePairs& Morph, const TSysSketch& From, const TSysSketch& To) {
  // Different primitive counts mean the indices no longer match, so no pair at all is added and
  // the morph stays as it was.
  if (From.SketchPrimitives->Count != To.SketchPrimitives->Count) return;
  const std::vector<T2DPrimitivePolyLine*> from = SpringPolyLines(From);
  const std::vector<T2DPrimitivePolyLine*> to = SpringPolyLines(To);
  for (size_t k = 0; k < from.size() && k < to.size(); ++k) {
    const T2DPrimitivePolyLine& f = *from[k];
    const T2DPrimitivePolyLine& t = *to[k];
    // Only this line is skipped; the others are still paired. A line of 4 points gives 3 pairs.
    if (f.PointCount() != t.PointCount() || f.PointCount() < 2) continue;
    for (int32_t i = 0; i + 1 < f.PointCount(); ++i)
      Morph.AddPair(f.GetPoint(i), f.GetPoint(i + 1), t.GetPoint(i), t.GetPoint(i + 1));
  }
}

T2DPrimitivePolyLine* NewLastSpringPolyLine(TSysSketch& Sketch, TColor Colour) {
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  // The area has to be set before points are added, because points outside it are refused.
  line->SetAreaWidth(kSpringSketchSize);
  line->SetAreaHeight(kSpringSketchSize);
  line->SelectedHandleColour = kSpringGrey;
  line->Colour = Colour;
  auto* added = static_cast<T2DPrimitivePolyLine*>(Sketch.SketchPrimitives->Add(std::move(line)));
  return added;
}

// Source is made first because the other sketches are copies of it and so share its plane and
// size.
TLastSpringLines::TLastSpringLines() : Source(NewSpringSketch()) {
  for (std::unique_ptr<TSysSketch>* s :
       {&Standard, &Target, &Profile, &MorphedProfile, &Grid, &Contour, &MorphedContour})
    s->reset(TSysSketch::CreateCopy(*Source));
}

TLastSpringLines::~TLastSpringLines() = default;

// Built anew for every use, so changed lines or changed A, B and P take effect at the next morph.
std::unique_ptr<TniMorph_LinePairs> TLastSpringLines::NewMorph(const TSysSketch& From, const TSysSketch& To) const {
  auto m = std::make_unique<TniMorph_LinePairs>();
  m->A = A;
  m->B = B;
  m->P = P;
  AddLastSpringLinePairs(*m, From, To);
  return m;
}

void TLastSpringLines::MorphSketch(const TSysSketch& From, const TSysSketch& To, TSysSketch& Result,
                                   const TSysSketch& SourceSketch) const {
  std::unique_ptr<TniMorph_LinePairs> m = NewMorph(From, To);
  // Starting from a fresh copy keeps repeated calls from adding one morph to another. When both
  // are the same sketch the morph works in place, and the caller must refill it first, as
  // UpdateGrid does.
  if (&Result != &SourceSketch) Result.SketchPrimitives->Assign(*SourceSketch.SketchPrimitives);
  for (T2DPrimitivePolyLine* l : SpringPolyLines(Result)) m->MorphPolyLine(*l);
}

// An X of 10000 marks a joint not yet found.
bool TLastSpringLines::JointFound() const { return JointBottom.X != 10000; }

void TLastSpringLines::FindLastJoint(TSysModel& Last) {
  // The search for the lowest vertex starts at height 100, so only vertices below that can replace
  // the start point. Z is dropped because the lines lie in the XY plane.
  TVector3f bottom{0, 100, 0};
  for (TSysVertex* v : Last.Vertices)
    if (v->Y < bottom.Y) bottom = {v->X, v->Y, 0};
  // The normal is turned -22.5 degrees, about (0.92, -0.38), so the cutting plane leans towards
  // greater X as it rises: 10 up is about 4.1 along.
  const float angle = static_cast<float>(-M_PI / 8);
  const TVector3f normal = VectorNormalize3f({std::cos(angle), std::sin(angle), 0});
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&Last, bottom, normal));
  if (!layer || layer->Count == 0) {
    // The second try cuts 2 further towards smaller X. The moved point is also the one stored as
    // JointBottom.
    bottom.X -= 2;
    layer.reset(SliceModelByPlaneCut(&Last, bottom, normal));
  }
  if (!layer || layer->Count == 0) throw Exception("Unable to find last joint");
  KeepLargestSlice(*layer);
  TVector3f top{0, -100, 0};
  for (TvoSliceVertex* v : *layer->First)
    if (v->Position.Y > top.Y) top = {v->Position.X, v->Position.Y, 0};
  // Stored only after the cut has succeeded, so an exception leaves the earlier joint values in
  // place.
  JointBottom = bottom;
  JointTop = top;
}

void TLastSpringLines::ClearLines() {
  Source->SketchPrimitives->Clear();
  Standard->SketchPrimitives->Clear();
}

void TLastSpringLines::BuildHeelLines(TSysModel& Last, const TSysSpline& StandardSpline) {
  ClearLines();
  TSpringLinesGuard guard{*this};
  // A copy is used because the curve may have to be reversed and the caller's is const. The heel
  // vertex belongs to this copy, so it is usable only while the copy lives.
  std::unique_ptr<TSysSpline> standard(TSysSpline::CreateCopy(StandardSpline, false));
  TSysVertex* heel = FindStandardHeelPoint(*standard);
  if (!heel) throw Exception("Unable to detect standard heel point");
  // From here the first point is the lower end, and lengths along the curve are measured from it.
  if (standard->FirstPoint->Y > standard->LastPoint->Y) standard->Reverse();
  const TVector3f standardTop = standard->LastPoint->Position();

  TVector3f toeEnd{}, heelEnd{};
  if (!GetInnerFeatherEnds(&Last, toeEnd, heelEnd)) throw Exception("Unable to detect last heel point");
  const TSysSpline* heelCrv = Last.Splines ? Last.Splines->FindByName("heelCrv") : nullptr;
  if (!heelCrv || heelCrv->PointCount == 0) throw Exception("Unable to find back curve");
  std::unique_ptr<TSysSpline> back(TSysSpline::CreateCopy(*heelCrv, false));
  // The back curve runs the other way, from the top down, so that the profile can go on from it
  // along the bottom.
  if (back->FirstPoint->Y < back->LastPoint->Y) back->Reverse();
  const TVector3f lastTop = back->FirstPoint->Position();

  // Both lines open with their top point, so the first pair matches the back of the standard heel
  // to the back of the last.
  std::vector<TVector3f> standardLine{standardTop};
  std::vector<TVector3f> sourceLine{lastTop};
  TSysSpline* bottomRaw = nullptr;
  if (!GetBottomLengthCurve(&Last, bottomRaw) || !bottomRaw) throw Exception("Wrong bottom length curve");
  // Takes ownership of the curve handed out through the raw pointer, so it is freed on the
  // exceptions below too.
  std::unique_ptr<TSysSpline> bottom(bottomRaw);
  if (bottom->PointCount < 2) throw Exception("Wrong bottom length curve");
  // The bottom curve must start at its smaller X, the heel end, since t counts from there.
  if (bottom->FirstPoint->X > bottom->LastPoint->X) bottom->Reverse();

  const float length = SplineLengthToVertex(*standard, heel);
  float t = 0;
  // The standard is walked from its heel point back to its lower end while the bottom is walked
  // forward from the heel. A length of 10 gives s = 10, 7, 4, 1 with t = 0, 3, 6, 9, and t leaves
  // the loop as 12.
  for (float s = length; s > 0; s -= kSpringPairStep, t += kSpringPairStep) {
    TVector3f a{}, b{};
    SplinePointAtLength(*standard, a, s);
    SplinePointAtLength(*bottom, b, t);
    standardLine.push_back(a);
    sourceLine.push_back(b);
  }

  Profile->SketchPrimitives->Clear();
  std::vector<TVector3f> profile;
  for (const TSysVertex* v : back->Points()) profile.push_back(v->Position());
  // Carries the profile about as far along the bottom as the samples reached. With 12 remaining
  // and points 2 apart, five points are added before the rest falls to 2 and the walk stops.
  float remaining = t;
  const TSysVertex* at = bottom->FirstPoint->Next;
  while (at && at->Next && remaining > kSpringPairStep) {
    const TSysVertex* next = at->Next;
    profile.push_back(next->Position());
    remaining -= VectorDistance3f(at->Position(), next->Position());
    at = next;
  }
  SpringAddLine(*Profile, kSpringStandardColour, profile);

  // A joint already stored is kept, so a later build does not cut the model again.
  if (!JointFound() && Last.Vertices.Count > 0) FindLastJoint(Last);

  SpringAddLine(*Source, kSpringSourceColour, sourceLine);
  SpringAddLine(*Standard, kSpringStandardColour, standardLine);
  // The same three points go into both sketches, so this part holds still until ApplyToeSpring
  // moves the toe end in Target. The anchor is added after the heel line because ApplyToeSpring
  // takes the last line for it.
  const std::vector<TVector3f> anchor{JointTop, JointBottom, toeEnd};
  SpringAddLine(*Source, kSpringStandardColour, anchor);
  SpringAddLine(*Standard, kSpringAnchorColour, anchor);
  guard.Done = true;
}

void TLastSpringLines::GenerateFromStandard(TSysModel& Last, const TSysSpline& StandardSpline, int32_t ToeSpringMm) {
  BuildHeelLines(Last, StandardSpline);
  Target->SketchPrimitives->Assign(*Standard->SketchPrimitives);
  // Morphed towards Standard, not Target, so the profile shows the heel change without the toe
  // spring.
  MorphSketch(*Source, *Standard, *MorphedProfile, *Profile);
  ApplyToeSpring(ToeSpringMm);
}

void TLastSpringLines::ApplyToeSpring(int32_t ToeSpringMm) {
  const std::vector<T2DPrimitivePolyLine*> lines = SpringPolyLines(*Target);
  if (lines.size() < 2) return;
  T2DPrimitivePolyLine& anchor = *lines.back();
  if (anchor.PointCount() == 0) return;
  const int32_t last = anchor.PointCount() - 1;
  const TVector3f p = anchor.GetPoint(last);
  // The height is set outright, not added, so choosing another toe spring replaces the one before.
  // X stays as it was.
  anchor.SetPoint2D(last, {p.X, static_cast<float>(ToeSpringMm) / kSpringUnit});
}

void TLastSpringLines::UpdateGrid(bool Show) {
  // The grid is morphed in place below, so straight lines have to be drawn again each time.
  Grid->SketchPrimitives->Clear();
  if (!Show) return;
  auto gridLine = [this](const std::vector<TVector3f>& points) {
    T2DPrimitivePolyLine* l = SpringAddLine(*Grid, kSpringGridColour, points, false);
    l->SetDrawLineWidth(1);
    l->SetThinLine(true);
  };
  for (int y = -5; y <= 25; y += 5) {
    std::vector<TVector3f> points;
    // Points one unit apart let a line bend under the morph. There are 7 lines of 71 points this
    // way and 15 of 31 points the other.
    for (int x = -40; x <= 30; ++x) points.push_back({float(x), float(y), 0});
    gridLine(points);
  }
  for (int x = -40; x <= 30; x += 5) {
    std::vector<TVector3f> points;
    for (int y = -5; y <= 25; ++y) points.push_back({float(x), float(y), 0});
    gridLine(points);
  }
  MorphSketch(*Source, *Target, *Grid, *Grid);
}

void TLastSpringLines::UpdateContour(bool Show, TSysModel* Last) {
  // The outline is extracted once and kept while Contour holds it; later calls only morph it
  // again. Show set to false skips the extraction, not the morph.
  if (Show && Contour->SketchPrimitives->Count == 0 && Last) {
    TecSplineExtractorComponentA extractor;
    TSysModel scratch;
    // The extractor gets its own copy, so the caller's model is not worked on.
    scratch.Assign(*Last);
    extractor.OModel = &scratch;
    extractor.TraceRadius = 0.5f;
    extractor.EdgeRadius = 0.5f;
    extractor.KeepPointCloud = true;
    extractor.ContourDirection = {0, 0, -1};
    extractor.SplineType = sptContour;
    extractor.CreateSketch = true;
    extractor.PolylineMaxDeviation = 0.01f;
    extractor.Execute();
    if (extractor.Polyline && extractor.Sketch) {
      T2DPrimitivePolyLine copy;
      // An area this large keeps the copied polyline from refusing points that lie outside the
      // usual sketch size.
      copy.SetAreaWidth(1e6f);
      copy.SetAreaHeight(1e6f);
      copy.Assign(*extractor.Polyline);
      SmoothPolyLineCatmullRom(copy, 0.5f);
      const TSysSketch& from = *extractor.Sketch;
      std::vector<TVector3f> points;
      // Turns sketch coordinates back into model space as origin + U * x + V * y. With origin
      // (1,2,0), U along X and V along Y, the point (3,4) becomes (4,6,0).
      for (const TVector3f& p : copy.Points())
        points.push_back(
            VectorAdd3f(from.PlaneOrigin, VectorAdd3f(VectorScale3f(from.AxisU, p.X), VectorScale3f(from.AxisV, p.Y))));
      T2DPrimitivePolyLine* l = SpringAddLine(*Contour, kSpringStandardColour, points, false);
      l->SetDrawLineWidth(2);
      l->SetThinLine(true);
    }
  }
  MorphSketch(*Source, *Target, *MorphedContour, *Contour);
}

// Moves the model in place, so a second call on the same model morphs the already morphed shape.
// Without line pairs the model is left untouched.
void TLastSpringLines::MorphModel(TSysModel& Model) const {
  std::unique_ptr<TniMorph_LinePairs> m = NewMorph(*Source, *Target);
  if (m->Count == 0) return;
  m->MorphModel(Model);
}
