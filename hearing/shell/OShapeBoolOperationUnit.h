#pragma once
// The shape boolean: a shell combined with a shape at one control point
// picked on its surface. The shapes: a transducer exit (an outer tube added
// and a bore subtracted, or the canal tip filled and bored), a logo cut,
// raised or engraved, a unique-ID model added, an electronics lock (an
// outer lock model added, an inner one subtracted) and a sticker recess
// carved at one of four sides of a base frame. Beside them the visual cut
// (the shell cut open at a transform's plane, for display) and the frame
// that places a transform item at a point along a direction.
//
// No window: the form owns one operation, sets its settings and links, and
// runs it inside its rebuild frame. Every failure raises Exception with the
// text the user is shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/VolumeControlPlacementUnit.h"
#include "model/selection/voSelectionComponentA.h"

class TSysModel;

// The shapes, in the order of the form's type list (stored as its index).
enum class TOShapeBoolType : int32_t {
  sbtTelephoneExit = 0,
  sbtLogo = 1,
  sbtUniqueID = 2,
  sbtElectronicsLock = 3,
  sbtSticker = 4,
  sbtModelSubtract = 5
};

enum class TOShapeBoolLogoMode : uint8_t { lmNone, lmTrough, lmPositiveStamp, lmNegativeStamp };

// The sticker sides of the placement group; none (-1) carves no sticker.
enum TOShapeBoolStickerSide : int32_t { sbsNone = -1, sbsFront = 0, sbsRear = 1, sbsLeft = 2, sbsRight = 3 };

struct TOShapeBoolSettings {
  int32_t Type = 0;
  float ExitInnerDiameter = 2.1f;
  float ExitOuterDiameter = 3.2f;
  float ExitHeight = 2.0f;
  float ExitInnerHeightFactor = 1.2f;
  float ExitFilletRadius = 0.3f;
  float ExitInnerAccuracy = 0.05f;
  float ExitOuterAccuracy = 0.05f;
  float ExitInnerStartOffset = 0.3f;
  float ExitOuterStartOffset = -0.3f;
  // The wax trap's settings are kept and stored; they carry no geometry.
  float ExitTrapDiameter = 3.0f;
  float ExitTrapDepth = 0.3f;
  float ExitTrapAccuracy = 0.05f;
  float ExitTrapStartOffset = 0.4f;
  bool FilledTip = false;
  TOShapeBoolLogoMode LogoMode = TOShapeBoolLogoMode::lmNone;
  float StickerHeight = 2.0f;
  float StickerWidth = 5.0f;
  float StickerDepth = 0.1f;
  int32_t StickerPlacement = sbsNone;
  float StickerOffsetX = 0.0f;
  float StickerOffsetY = -2.0f;
};

// The failure texts the builds raise.
extern const char* const OShapeBoolOffsetOuterFailedText;
extern const char* const OShapeBoolOuterCylinderFailedText;
extern const char* const OShapeBoolOuterAndOffsetFailedText;
extern const char* const OShapeBoolCavityFailedText;
extern const char* const OShapeBoolInnerCylinderFailedText;
extern const char* const OShapeBoolFillTipCavityFailedText;
extern const char* const OShapeBoolStickerExtrusionFailedText;
extern const char* const OShapeBoolStickerCutFailedText;
extern const char* const OShapeBoolStickerLargestFailedText;
extern const char* const OShapeBoolStickerCarveFailedText;
extern const char* const OShapeBoolControlPointFailedText;

// The frame that sets a transform item at P facing Direction: Y along the
// direction, X = Y x (0, 0, 1), Z = X x Y (each normalised), translation
// P; row-major with the translation in elements 3, 7 and 11. A direction
// along z takes X = (1, 0, 0) x Y instead, so the frame stays a rotation.
TMatrix4x4f OShapeBoolPlacementMatrix(const TVector3f& P, const TVector3f& Direction);

// The sticker's three points in the base frame for a side: the ray's start
// A, the centre C and the up point U. False for no side.
bool OShapeBoolStickerPoints(int32_t Side, float OffsetX, float OffsetY, TVector3f& A, TVector3f& C, TVector3f& U);

// The inside ray of the ID tag: from the base frame's M(0, y, 0) towards the
// side, turned about the frame's up axis by OffsetX x 9 / 180 radians. False
// for no side. Up receives the unit rotation axis.
bool OShapeBoolInsideTagRay(const TMatrix4x4f& Base, int32_t Side, float OffsetX, float OffsetY, TVector3f& Origin,
                            TVector3f& Direction, TVector3f& Up);

// The logo's local-to-world frame from the view axes: the columns -X,
// X x Y and Y, origin 0, then moved by P.
TMatrix4x4f OShapeBoolLogoFrame(const TVector3f& X, const TVector3f& Y, const TVector3f& P);

class TOShapeBoolOperation {
 public:
  // A pick ray passing this near the control point grabs it (squared).
  static constexpr float kGrabSqrDistance = 0.25f;
  // The sticker prism's height per mm of depth, its layers and its start
  // behind the surface per mm of depth.
  static constexpr float kStickerHeightFactor = 131.79521f;
  static constexpr int32_t kStickerLayers = 13;
  static constexpr float kStickerShiftFactor = -40.0f;
  // How far the outer shell is offset for the exit tube's intersection.
  static constexpr float kOuterOffset = -0.1f;
  // The raise or sinking of the stamps and the lock's sink.
  static constexpr float kStampShift = 0.2f;

  TOShapeBoolOperation();
  ~TOShapeBoolOperation();
  TOShapeBoolOperation(const TOShapeBoolOperation&) = delete;
  TOShapeBoolOperation& operator=(const TOShapeBoolOperation&) = delete;

  TOShapeBoolSettings Settings;

  // ---- The control point: at most one Closest operation.
  TvoSelectionComponentA& ControlPoints() { return FControlPoints; }
  const TvoSelectionComponentA& ControlPoints() const { return FControlPoints; }
  // The control point's data; nil unless there is exactly one.
  TssaClosestSelection* ControlPoint() const;
  // A Closest operation along the ray, evaluated on Model (stored: no
  // facet is marked); false (and no control point) when the ray misses.
  bool PickControlPoint(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction);
  // The control point replaced by one along the ray, stored, not applied.
  void SetControlPointRay(const TVector3f& Origin, const TVector3f& Direction);
  void ClearControlPoint();
  // Whether a pick ray grabs the control point (squared distance from the
  // ray's line to the hit point below 0.25).
  bool GrabsControlPoint(const TVector3f& Origin, const TVector3f& Direction) const;
  // The drag: Start records the grab offset (control point minus the
  // surface point under the mouse); each Move casts the offset ray against
  // Model and, on a hit, replaces the control point's ray and hit.
  void StartDrag(const TVector3f& SurfacePoint);
  bool DragControlPoint(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction);
  const TVector3f& GrabOffset() const { return FGrabOffset; }

  // ---- Links and models the form sets (not owned unless said).
  // Type 0: the outer shell model and the phone-exit placement (called
  // with P and -n when set).
  TSysModel* OuterModel = nullptr;
  std::function<void(const TVector3f& P, const TVector3f& Direction)> PlacePhoneExit;
  // Type 3: the lock template's matrix and the bounding model.
  bool HasELockTemplate = false;
  TMatrix4x4f ELockTemplate{};
  TSysModel* ELockBoundingModel = nullptr;
  // Type 4: the sticker base frame.
  bool HasStickerBase = false;
  TMatrix4x4f StickerBase{};
  // Type 5: the volume control's placement (its D follows the control
  // point at each run), the hook that places the transform items for it and
  // answers the model to subtract (nil: nothing is subtracted), and the cut
  // transform that trims that model.
  TVolumeControlPlacement VolumeControl;
  std::function<TSysModel*()> PlaceModelSubtract;
  bool HasCutTransform = false;
  TMatrix4x4f CutTransform{};
  // Set by the hearing-shell skin's "Finalize" step: its panel drives the
  // ID tag and carves no sticker.
  bool SuppressSticker = false;
  // The source models (owned; loaded by the form's Browse).
  std::unique_ptr<TSysModel> LogoSource;
  std::unique_ptr<TSysModel> IDSource;
  std::unique_ptr<TSysModel> ELockOuterSource;
  std::unique_ptr<TSysModel> ELockInnerSource;
  // The shape axes of logo and ID: stored from the view while dragging.
  TVector3f LogoAxisX{1, 0, 0};
  TVector3f LogoAxisY{0, 1, 0};
  TVector3f IDAxisX{1, 0, 0};
  TVector3f IDAxisY{0, 1, 0};
  // The axes from the un-projections of the window points (0, 0, 0),
  // (d, 0, 0) and (0, d, 0).
  static void AxesFromUnprojection(const TVector3f& P0, const TVector3f& PX, const TVector3f& PY, TVector3f& X,
                                   TVector3f& Y);

  // The outer shell offset by -0.1 with its facets turned (made by the
  // transducer exit when missing; the form frees it at hide).
  TSysModel* OuterOffsetModel() const { return FOuterOffset.get(); }
  void FreeOuterOffset();

  // ---- The builds. Output holds a copy of InputCopy; the chosen type is
  // built with exactly one control point (types 0 to 3 and 5), or the
  // sticker. Raises Exception with the failure's text.
  void Run(TSysModel& InputCopy, TSysModel& Output);
  void BuildTelephoneExit(TSysModel& InputCopy, TSysModel& Output, const TVector3f& P, const TVector3f& N);
  void BuildLogo(TSysModel& InputCopy, TSysModel& Output, const TVector3f& P, bool UniqueID);
  void BuildElectronicsLock(TSysModel& InputCopy, TSysModel& Output, const TVector3f& N);
  void BuildSticker(TSysModel& InputCopy, TSysModel& Output);
  // Output = InputCopy minus a copy of Model, trimmed first by the cut
  // transform when one is set.
  void BuildModelSubtract(TSysModel& InputCopy, TSysModel& Output, TSysModel& Model);
  // The sticker prism of the last BuildSticker (moved behind the surface,
  // before the cut), for the tests; nil when none was made.
  const TSysModel* StickerPrism() const { return FStickerPrism.get(); }
  const TVector3f& StickerSurfacePoint() const { return FStickerSurfacePoint; }
  const TVector3f& StickerNormal() const { return FStickerNormal; }

  // The shell cut at the plane through the matrix's origin with normal its
  // Y axis into Cut, its planar hole closed. False when nothing was cut.
  static bool BuildVisualCut(TSysModel& Output, const TMatrix4x4f& Matrix, TSysModel& Cut);

 private:
  TvoSelectionComponentA FControlPoints;
  TVector3f FGrabOffset{};
  std::unique_ptr<TSysModel> FOuterOffset;
  std::unique_ptr<TSysModel> FStickerPrism;
  TVector3f FStickerSurfacePoint{};
  TVector3f FStickerNormal{};
};
