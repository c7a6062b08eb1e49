#pragma once
// The vent operation: a ventilation channel drilled through the wall of a
// shell along markers clicked on a reference surface (the impression's
// outer surface). The markers are Closest operations of a selection
// component and the only stored form of the path; they make a spline on
// the reference surface, whose samples are offset into the wall twice (the
// channel line and the wall line). A tube of the inner diameter is swept
// along the first and one of the outer diameter along the second; the outer
// tube's material is added where it leaves the shell, the inner tube
// subtracted, and the channel's two openings may be rounded.
//
// Four channel kinds: the inner vent, the half inner vent (only the last
// stretch of the path), the outer vent (a groove along the surface) and the
// contour-shape vent (a tube with a named cross-section from
// "Primitives2D_Vent.xml" in the program folder).
//
// No window: the form sets the settings and the models, and the hooks that
// let the hearing-shell skin take the channel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"

class TSysModel;
class TqeCreateSplineCylinderComponentA;

enum class TOVentKind : uint8_t { vkInner, vkHalfInner, vkOuter, vkContour };

struct TOVentSettings {
  float OuterDiameter = 3.5f;
  // Not above 0: no vent.
  float InnerDiameter = 1.6f;
  float OuterOffset = -1.4f;
  float InnerOffset = -1.6f;
  float FilletRadius = 0.4f;
  float ContourFactor = 1.0f;
  float Precision = 0.05f;
  float SplinePointDistance = 1.5f;
  float DragParameter = 0.5f;
  bool AddExtraControlPoints = false;
  float LengthBetweenControlPoints = 5.0f;
  float HalfVentFixedLength = 8.0f;
  TOVentKind Kind = TOVentKind::vkInner;
  bool FilletStart = false;
  bool FilletEnd = true;
  // The contour family ("D shape", "Elliptical") used without a contour ID.
  std::string ContourFamily = "D shape";
  std::string ContourID;
  bool ContourRotate = false;
  // The inner diameter as the form's edit shows it; part of contour names.
  std::string InnerDiameterText = "1.6";
  // Debugging.
  bool Debug = false;
  bool DebugInputModel = false;
  bool DebugOuterCylinder = false;
  bool DebugInnerCylinder = false;
  bool DontBuildVent = false;
};

// Where the hearing-shell skin takes the channel; every hook may stay empty
// (outside that skin).
struct TOVentSkinHooks {
  // The skin's "Copy Vent" run through its OK step.
  std::function<void()> CopyVentOK;
  // The skin's "Inner Vent" node receives a copy of the tube (nil: cleared).
  std::function<void(const TSysModel* innerTube)> SetInnerVent;
  // The skin's "Substract Vent" rebuilt.
  std::function<void()> RebuildSubstractVent;
  // In the editions that make no fillets the rebuild clears the fillet
  // boxes through this hook.
  std::function<void()> ClearFillets;
  bool Active() const { return CopyVentOK || SetInnerVent || RebuildSubstractVent; }
};

// Point 0 moved onto the line from point 2 through point 1, beyond point 1,
// at Factor times its former distance from point 1; the last point likewise
// from the third-last through the second-last. Lists of fewer than 3 points
// (and ends whose two neighbours coincide) stay as they are.
void StraightenEnds(std::vector<TVector3f>& points, float factor);

// The last stretch of the channel line for the half inner vent: walks the
// points from the last backwards, summing segment lengths from -5.2 with
// Extra (target HalfLength + 0.5) or -5.0 without (target HalfLength), so
// that the end extension is not counted; the walked points and, when the
// sum reaches the target, the point on the current segment at the remaining
// distance are appended to Tube in path order. Answers the sum at the stop
// (or at the first point).
float TakeHalfVentPoints(const std::vector<TVector3f>& channel, bool extra, float halfLength,
                         std::vector<TVector3f>& tube);

// "Inner " or "Outer " (Inner), then with an ID ("rotate " when rotated) and
// the ID, else the family, " rotate D" or " D", and the inner diameter text.
std::string VentContourName(bool inner, const std::string& contourID, const std::string& family, bool rotate,
                            const std::string& innerDiameterText);

// The shell cut at the plane of a top transform's matrix (normal: the
// matrix applied to (0, 1, 0), point: the matrix applied to the origin)
// into Preview, its planar hole closed. False when nothing was cut off.
bool MakeVentTopCutPreview(TSysModel& output, const TMatrix4x4f& matrix, TSysModel& preview);

// What the rebuild told the user, for the form and the tests.
struct TOVentMessages {
  std::vector<std::string> Warnings;
  std::vector<std::string> Errors;
};

class TOVentOperation {
 public:
  static constexpr float kFilletRadius = 0.4f;
  static constexpr float kMarkerRadius = 0.5f;
  // The squared distance from the mouse ray to the last marker's hit below
  // which a click finishes the path.
  static constexpr float kOverLastMarkerSqrDistance = 0.25f;
  static constexpr const char* kContourFile = "Primitives2D_Vent.xml";
  static constexpr const char* kWrongEndpoints = "Wrong number of endpoints of vent";

  TOVentOperation();
  ~TOVentOperation();
  TOVentOperation(const TOVentOperation&) = delete;
  TOVentOperation& operator=(const TOVentOperation&) = delete;

  TOVentSettings Settings;
  TOVentSkinHooks Skin;
  // The surface the markers lie on; the optional outer shell.
  TSysModel* ReferenceModel = nullptr;
  TSysModel* OuterShell = nullptr;
  // Where "Primitives2D_Vent.xml" is looked for.
  std::string ProgramFolder;
  TOVentMessages Messages;

  // The markers.
  TvoSelectionComponentA& Markers() { return FMarkers; }
  const TvoSelectionComponentA& Markers() const { return FMarkers; }
  // Nil outside 0 .. MarkerCount() - 1.
  TssaClosestSelection* Marker(int32_t index) const;
  int32_t MarkerCount() const { return FMarkers.Count; }
  // The spline and all markers gone.
  void ClearMarkers();
  // A Closest marker stored, not replayed.
  void AddMarker(const TVector3f& point, const TVector3f& direction);
  // A marker where the ray meets the reference surface; false (and none)
  // when it misses or there is no reference.
  bool PlaceMarker(const TVector3f& origin, const TVector3f& direction);

  TSysSpline& VentSpline() { return *FVentSpline; }
  bool SplineReady() const { return FSplineReady; }
  void SetSplineReady(bool value) { FSplineReady = value; }

  // The markers (first taken from the spline when it was edited since)
  // replayed on the reference model, failed hits deleted, and (two or more)
  // the spline's control points made from the hits. Without a reference
  // surface (none, or not built yet) the markers stay.
  void BuildSplineFromMarkers();
  // The spline's control points written back as markers, each 1 mm out
  // along its closest facet's normal, pointing against it.
  void MarkersFromSpline();
  // The spline was changed by the user (dragged, points added or removed).
  void MarkSplineEdited() { FSplineEdited = true; }
  // The control points replaced by the spline's samples on the surface at
  // the settings' spacing (only with AddExtraControlPoints).
  void AddExtraControlPoints();

  // The rebuild's work on Output, which holds a copy of Input: the vent
  // drilled, or Output left as it is when there is no vent to make. Raises
  // Exception with the failure's text.
  void Run(TSysModel& input, TSysModel& output);
  // Both tubes from the offset surface points of the last Run.
  void BuildVentCylinders(TSysModel& input, TSysModel& innerTube, TSysModel& outerTube);
  // The cross-section of that name read into the tube component, scaled by
  // the contour factor; false when the file or the name is missing.
  bool LoadContour(const std::string& name, TqeCreateSplineCylinderComponentA& tube) const;
  std::string ContourName(bool inner) const;

  // The channel line and the wall line of the last Run (tube centre lines
  // before the sweep), for the debug display and the tests.
  const std::vector<TVector3f>& InnerLine() const { return FInnerLine; }
  const std::vector<TVector3f>& OuterLine() const { return FOuterLine; }
  // The same before smoothing.
  const std::vector<TVector3f>& InnerOffsetLine() const { return FInnerOffsetLine; }
  const std::vector<TVector3f>& OuterOffsetLine() const { return FOuterOffsetLine; }
  const std::vector<TVector3f>& InnerTubeLine() const { return FInnerTubeLine; }
  // The inner tube's swept centre line (its samples).
  const std::vector<TVector3f>& InnerTubeSamples() const { return FInnerTubeSamples; }
  // Debug copies of the tubes.
  TSysModel* DebugModel() const { return FDebugModel.get(); }
  // The reference offset by -0.05, made by a Run without outer shell.
  void FreeOffsetReferenceCache() { FOffsetReferenceCache.reset(); }
  TSysModel* OffsetReferenceCache() const { return FOffsetReferenceCache.get(); }

 private:
  void Warn(const std::string& text);
  void Error(const std::string& text);
  // Offsets the surface points into a new line (owned by the caller).
  std::vector<TVector3f> OffsetLine(TSysModel& input, float offset, float endExtension, float startExtension,
                                    const char* failure, std::vector<TVector3f>* normals);
  // Pushes channel points that lie too close to the outer surface inward;
  // Displacement receives the move of each point.
  void PushInnerPoints(std::vector<TVector3f>& points, const std::vector<TVector3f>& ownNormals,
                       std::vector<TVector3f>& displacement);
  void BuildCylinder(TqeCreateSplineCylinderComponentA& tube, const std::vector<TVector3f>& line, TSysModel& model,
                     float diameter, const char* failure);
  void FinishCylinder(TSysModel& model);
  // The vented shell rounded at the openings; Output receives the result.
  void Fillets(TSysModel& vented, const std::vector<std::vector<TVector3f>>& openings, TSysModel& output);

  TvoSelectionComponentA FMarkers;
  std::unique_ptr<TSysSpline> FVentSpline;
  bool FSplineReady = false;
  bool FSplineEdited = false;
  std::unique_ptr<TSysModel> FOffsetReferenceCache;
  std::unique_ptr<TSysModel> FDebugModel;
  // The spline's samples on the reference surface with their facets.
  std::vector<TVector3f> FSurfacePoints;
  std::vector<TSysFacet*> FSurfaceFacets;
  std::vector<TVector3f> FInnerLine;
  std::vector<TVector3f> FInnerOffsetLine;
  std::vector<TVector3f> FOuterOffsetLine;
  std::vector<TVector3f> FOuterLine;
  std::vector<TVector3f> FInnerTubeLine;
  std::vector<TVector3f> FInnerTubeSamples;
};
