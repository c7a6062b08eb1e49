#pragma once
// Heel height and toe spring of a last changed in its side view: pairs of
// 2-D lines (the last's heel profile and bottom, and an anchor line over the
// forepart) run from the last to a heel standard's profile, and every
// vertex and curve point follows through a line-pair field morph. All the
// work is in the XY plane; model lengths are units of 5 mm.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"

class T2DPrimitivePolyLine;
class TSysModel;
class TSysSketch;
class TSysSpline;
class TSysVertex;
class TniMorph_LinePairs;

// The nine heel standards, by the index of the standard box.
struct TLastHeelStandard {
  int32_t CaptionHeight;
  int32_t FileHeight;
};
constexpr int32_t kLastHeelStandardCount = 9;
constexpr std::array<TLastHeelStandard, kLastHeelStandardCount> kLastHeelStandards{
    {{31, 26}, {28, 24}, {24, 22}, {21, 20}, {18, 18}, {16, 16}, {13, 14}, {10, 12}, {7, 10}}};
// The standard last's model code (seven characters) in captions and files.
constexpr const char* kLastHeelStandardCode = "QS37STD";
constexpr int32_t kLastToeSpringCount = 13;  // 15 mm down to 3 mm
// Raised when a line point of the last or the standard lies outside the
// 90 x 90 side-view area about the origin.
constexpr const char* kLastSpringOutsideArea = "Last lies outside the side view (90 x 90 about the origin)";

// Code, " Heel ", the caption height right-aligned to two digits, "mm".
std::string LastHeelStandardCaption(int32_t Index);
// Folder ("\" appended unless it ends in a separator; nothing for an empty
// one) + "heelstandard_" + code in lower case + "_" + file height + "mm.wrl".
std::string LastHeelStandardFileName(const std::string& Folder, int32_t Index);
// "15 mm" .. "3 mm" and its value.
std::string LastToeSpringCaption(int32_t Index);
inline int32_t LastToeSpringValue(int32_t Index) { return 15 - Index; }

// The interior control point of the first spline where the profile bends
// most (smallest dot product of the unit directions in and out, the first
// of equal ones); null for a spline of three points or fewer.
TSysVertex* FindStandardHeelPoint(const TSysSpline& Standard);

// One pair per segment of every two polylines at the same place of both
// sketches with the same number of points (two or more); nothing when the
// sketches hold different numbers of primitives.
void AddLastSpringLinePairs(TniMorph_LinePairs& Morph, const TSysSketch& From, const TSysSketch& To);

// The eight sketches of the spring adjustment in one plane and the work on
// them. Errors of building the lines are raised (platform Exception) with
// the source and standard sketches left cleared.
class TLastSpringLines {
 public:
  TLastSpringLines();
  ~TLastSpringLines();
  TLastSpringLines(const TLastSpringLines&) = delete;
  TLastSpringLines& operator=(const TLastSpringLines&) = delete;

  // A morph of these parameters with the pairs From -> To.
  std::unique_ptr<TniMorph_LinePairs> NewMorph(const TSysSketch& From, const TSysSketch& To) const;
  // Result's lines := copies of Source's (unless the same sketch), every
  // point moved through the morph From -> To.
  void MorphSketch(const TSysSketch& From, const TSysSketch& To, TSysSketch& Result, const TSysSketch& Source) const;

  // The joint points: the lowest vertex (z 0), and the highest point of the
  // largest section through it at -22.5 degrees about Z. Raises "Unable to
  // find last joint".
  void FindLastJoint(TSysModel& Last);
  bool JointFound() const;
  void BuildHeelLines(TSysModel& Last, const TSysSpline& Standard);
  // BuildHeelLines, target := standard lines, the morphed profile, then the
  // toe spring.
  void GenerateFromStandard(TSysModel& Last, const TSysSpline& Standard, int32_t ToeSpringMm);
  // The toe end of the target's anchor line to Y = mm / 5; nothing with
  // fewer than two target polylines.
  void ApplyToeSpring(int32_t ToeSpringMm);
  // The grid over the side view (cleared when not shown), morphed source ->
  // target.
  void UpdateGrid(bool Show);
  // The model's outline seen along -Z into the contour sketch, once while it
  // is empty; then the morphed contour.
  void UpdateContour(bool Show, TSysModel* Last);
  // Every vertex and spline point of Model moved source -> target; nothing
  // without pairs.
  void MorphModel(TSysModel& Model) const;
  void ClearLines();

  float A = 0.01f;
  float B = 2.0f;
  float P = 0.4f;
  std::unique_ptr<TSysSketch> Source;
  std::unique_ptr<TSysSketch> Standard;
  std::unique_ptr<TSysSketch> Target;
  std::unique_ptr<TSysSketch> Profile;
  std::unique_ptr<TSysSketch> MorphedProfile;
  std::unique_ptr<TSysSketch> Grid;
  std::unique_ptr<TSysSketch> Contour;
  std::unique_ptr<TSysSketch> MorphedContour;
  TVector3f JointBottom{10000, 0, 0};
  TVector3f JointTop{0, 0, 0};
};

// A new complete polyline of the sketch area, the grey secondary colour.
T2DPrimitivePolyLine* NewLastSpringPolyLine(TSysSketch& Sketch, TColor Colour);
