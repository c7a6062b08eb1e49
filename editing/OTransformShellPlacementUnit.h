#pragma once
// The geometry of the tools that place parts in a hearing shell with the
// transform form: the three handles that drag and turn a part, the frame of
// three points picked on a flat area, the lock of the transducer to the
// tip's fillet and the check of its alignment with the fillet, and the
// tube-length read-out. The form (editing/qt) picks, draws and rebuilds;
// what is computed here needs no window.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TvoSlice;

// The drag handles of a part, in world coordinates, by index.
enum TShellHandle : int32_t { shNone = -1, shY = 0, shX = 1, shZ = 2 };
struct TShellHandles {
  std::array<TVector3f, 3> At{};
};

// The handles of the pose M for a part whose largest coordinates are Max:
// y at O + Y (MaxY + 2), x at O + X (MaxX + 1), z at O + Z (MaxZ + 1).
TShellHandles ShellHandles(const TMatrix4x4f& m, const TVector3f& max);

// Squared distance below which a handle catches the pick ray.
constexpr float kHandlePickSqrDistance = 0.5f;
// The handle whose squared distance to the ray (Origin, unit Direction) is
// below kHandlePickSqrDistance and which lies nearer to Origin than Best
// (which then takes its distance); shNone when none does.
TShellHandle PickShellHandle(const TShellHandles& handles, const TVector3f& origin, const TVector3f& direction,
                             float& best);

// Whether the x and z handles swing their axis towards the part's y axis
// (true) or about it: about it when the view looks nearly along y (within
// 45 degrees) or the pose is locked to a plane.
bool HandlesTurnTowardsY(const TMatrix4x4f& m, const TVector3f& viewDirection, bool lockedToPlane);

// The grey arrows beside the handles that show which way a drag moves
// them, each from 0.8 to 1.6 off its handle: at the x and z handles along
// +-Y when they turn towards y, else along +-(Y x X) at the x handle and
// +-X at the z handle; at the y handle along +-ScreenDown (the view's
// downward direction in the model, unit) and +-(ScreenDown x
// ViewDirection). Eight arrows: two each at x and z, then four at y.
struct TShellHandleArrow {
  TVector3f From{};
  TVector3f To{};
};
std::vector<TShellHandleArrow> ShellHandleArrows(const TShellHandles& handles, const TMatrix4x4f& m, bool turnAboutY,
                                                 const TVector3f& screenDown, const TVector3f& viewDirection);

// Where the ray meets the plane through Point with Normal; false when it
// runs parallel to the plane.
bool RayPlaneHit(const TVector3f& origin, const TVector3f& direction, const TVector3f& point, const TVector3f& normal,
                 TVector3f& hit);

// The state of a handle drag from its start.
struct TShellHandleDrag {
  TShellHandle Handle = shNone;
  TVector3f StartPoint{};
  TMatrix4x4f StartMatrix{};
  // From the handle to where the first ray met the plane through it that
  // faces the viewer.
  TVector3f PickOffset{};
  bool TurnAboutY = false;
};

// Starts a drag of Handle at the pose M for the ray (Origin, Direction).
TShellHandleDrag StartShellHandleDrag(TShellHandle handle, const TShellHandles& handles, const TMatrix4x4f& m,
                                      const TVector3f& origin, const TVector3f& direction, bool turnAboutY);

// The pose after the mouse moved to the ray (Origin, Direction): the y
// handle moves the part in the view plane, the x and z handles turn it.
// Current is the pose before this move; a ray that meets no plane leaves it.
TMatrix4x4f DragShellHandle(const TShellHandleDrag& drag, const TMatrix4x4f& current, const TVector3f& origin,
                            const TVector3f& direction);

// The nearest of Models along the ray, by the ray's first facet hit on each
// (nil models are passed over); -1 when the ray meets none. Best takes the
// distance from Origin.
int32_t NearestModelAlongRay(const std::vector<TSysModel*>& models, const TVector3f& origin, const TVector3f& direction,
                             float& best);

// The frame of three points on a flat area: y along the plane's normal, x
// in the plane, at the points' mean. With Section (the plane's section of
// the shell nearest to the mean) x is its main axis and the origin its
// centroid. Reference is the part's pose before: the section's axis is
// turned to agree with its x axis.
TMatrix4x4f PlaneFrameOfPoints(const std::array<TVector3f, 3>& p, const TvoSlice* section,
                               const TMatrix4x4f& reference);
// Reorders the three points so that the frame they give keeps the side of
// Reference: the second and third swapped when its y axis points against
// Reference's, then the first moved to the end while its x axis does and
// another order helps.
void OrientPlanePoints(std::array<TVector3f, 3>& p, const TMatrix4x4f& reference);

// The lock plane of the transducer on the fillet of three control points:
// the plane Q0 - f x TubeLength with normal f, f the points' normal. False
// with fewer than three points (nothing is set).
bool FilletLockPlane(const std::vector<TVector3f>& points, float tubeLength, TVector3f& lockPoint,
                     TVector3f& lockNormal);

// The fillet's normal of its first three hit points, negated with Swap;
// false with fewer than three.
bool FilletNormal(const std::vector<TVector3f>& points, bool swap, TVector3f& normal);

enum class TFilletCheck : uint8_t { fcNone, fcAligned, fcNear, fcOff };
// Twice the angle in degrees between the fillet normal and the transducer
// axis (both unit), the measure the check's limits are given in.
double FilletCheckMeasure(const TVector3f& filletNormal, const TVector3f& axis);
// Aligned within 1.5 degrees, near below 17.5 degrees (never in the
// simplified mode), off beyond.
TFilletCheck EvaluateFilletCheck(const TVector3f& filletNormal, const TVector3f& axis, bool simplifiedMode);

// The tube length shown for the transducer at pose M: from the fillet's
// three hit points' centre, raised by Extend along their normal, to the
// transducer's tube port at (0, 3, 0), less the tip fitting's depth and
// 1.65; 0 unless there are exactly three points.
float TubeLengthReadOut(const std::vector<TVector3f>& points, float extend, bool swapDirection, const TMatrix4x4f& m,
                        float depth);
// The same from the fillet's centre K, already raised.
float TubeLengthFromFilletCentre(const TVector3f& k, const TMatrix4x4f& m, float depth);
