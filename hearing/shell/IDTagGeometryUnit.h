#pragma once
// The geometry of the ID tag and of the text stamps, without a window: a
// bar ("stick") spanning the inside of a shell between two points on its
// surface, carrying a tapered plate (or a locking-device model), with the ID
// text meshed from a TrueType font engraved into it or raised on it; and
// the text passes and text heights the text/logo stamp shares.
//
// The tag's frame: X runs from P1 to P2, N is the tag's up direction and Z
// = X x N its side, along which the plate is extruded. Its measures follow
// from the points' distance L: the step s = (L - 2 TL) / 10, the half
// length I = EL + TL + 5 s and the bend depth J = Th I / (TL + 3.5 s), by
// which the stick dips under the plate between the points.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Exceptions.h"

class TStream;
class TSysModel;
enum TCavityMethod : uint8_t;
struct TShellFontFace;

WB_DECLARE_EXCEPTION(EIDTagError, Exception);

// The rebuild's failure texts.
extern const char* const IDTagFontFileNotFoundText;
extern const char* const IDTagFigureFailedText;
extern const char* const IDTagCavityFailedText;

// How the text meets the tag (or the stamp the model).
enum class TIDTagTextKind : uint8_t { Trough, PositiveStamp, NegativeStamp };

struct TIDTagGeometrySettings {
  double ExtraLength = 0.2;
  double Thickness = 0.4;
  double StickHeight = 0.25;
  double PlateHeight = 2.0;
  double TransitionLength = 0.5;
  int32_t TextSubdivisions = 2;
  double TextDepth = 0.5;
  int32_t TextLayers = 2;
  TIDTagTextKind Kind = TIDTagTextKind::Trough;
  bool SwapDirection = false;
};

struct TIDTagMeasures {
  double L = 0;
  double S = 0;
  double I = 0;
  double J = 0;
};

struct TIDTagFrame {
  TVector3d X{1, 0, 0};
  TVector3d N{0, 0, 1};
  TVector3d Z{0, -1, 0};
};

// A locking device's extents over its vertices (x and z bounds starting
// from 0, the lowest y from the first vertex) and its anchor m.
struct TLockingDeviceExtents {
  bool Present = false;
  double LockX = 0;
  double LockZ = 0;
  TVector3d Anchor{0, 0, 0};
  // The highest vertex above the anchor: max (y - m.y).
  double Rise = 0;
};

TIDTagMeasures IDTagMeasures(const TVector3d& P1, const TVector3d& P2, const TIDTagGeometrySettings& Settings);
// Whether a tag is built between points this far apart: L > 2 TL.
bool IDTagBuildable(const TIDTagMeasures& Measures, const TIDTagGeometrySettings& Settings);
// X from P1 to P2; N := Up x X; Z := X x N (each normalised when longer
// than 1e-6). Up is the surface normal or the view direction of the picks.
TIDTagFrame IDTagFrameFromUp(const TVector3d& P1, const TVector3d& P2, const TVector3d& Up);
// The frame with N given (the template placement's up), Z := X x N.
TIDTagFrame IDTagFrameFromN(const TVector3d& P1, const TVector3d& P2, const TVector3d& N);

TLockingDeviceExtents LockingDeviceExtents(const TSysModel* Device);

// The plate's closed outline Q1..Q6 in the plane of X and N, shifted by
// -(Th / 2 + J + 0.01) along Z; extruded along Z by Th.
std::array<TVector3d, 6> IDTagPlateOutline(const TVector3d& P2, const TIDTagFrame& F, const TIDTagMeasures& M,
                                           const TIDTagGeometrySettings& S);
// The stick's outline S1..S7 in the plane of X and Z at (SH / 2) N, bent
// down by J under the plate, or (with a locking device) running to the
// device's centre Pc; extruded along -N by SH.
std::array<TVector3d, 7> IDTagStickOutline(const TVector3d& P1, const TVector3d& P2, const TIDTagFrame& F,
                                           const TIDTagMeasures& M, const TIDTagGeometrySettings& S,
                                           const TLockingDeviceExtents& Lock, const TVector3d& Pc);

// The ID text as it is meshed: every line break (CR LF, or a lone CR or LF)
// becomes one space.
std::string IDTagText(const std::string& Text);

// The face's font file through the font lookup; raises EIDTagError with
// IDTagFontFileNotFoundText when the lookup finds no file or the file it
// names does not exist.
std::string RequireShellFontFile(const std::string& Directory, const std::string& RegistryKey,
                                 const TShellFontFace& Face);

// One pass over the text: each character a glyph mesher on Font with letter
// spacing 20 font units, the text height, layers, depth and subdivisions;
// a loaded glyph is added at the pen, an empty one (a space) advances the
// pen by 400 font units times the font's scale, a glyph the font lacks is
// skipped. CloseEnds closes each loaded glyph's front and back. A damaged
// font raises ETTFontError.
void MeshShellText(TStream& Font, const std::string& Text, double Height, int32_t Layers, double Depth,
                   int32_t Subdivisions, bool CloseEnds, TSysModel& Model);

// The x and y extents of a model's vertices; false for a model without one.
bool ModelExtentsXY(const TSysModel& Model, double& Width, double& Height);

// The measuring pass (text height 1, 2 layers, open ends) and its extents;
// false when the text meshes to nothing (empty, or spaces only).
bool MeasureShellText(TStream& Font, const std::string& Text, double Depth, int32_t Subdivisions, double& Width,
                      double& Height);

// The ID tag's text height from the measuring pass: with a locking device
// min(lockX 0.8 / w, lockZ 0.8 / h), else min(7 s / w - 0.2, PH / h - 0.2).
double IDTagTextHeight(double W, double H, const TIDTagMeasures& M, const TIDTagGeometrySettings& S,
                       const TLockingDeviceExtents& Lock);
// The text stamp's height in its bounding box: min(MaxWidth / h,
// MaxHeight / w).
double TextLogoTextHeight(double W, double H, double MaxWidth, double MaxHeight);
// How far the text is moved along Z from the tag's centre: R is 0 without a
// locking device, else its rise - Th / 2 - J.
double IDTagTextOffset(const TIDTagGeometrySettings& S, const TIDTagMeasures& M, double R);

// The text pass and the text's own frame: built with CloseEnds into Model,
// normals recomputed, then moved into the frame with axes (-1, 0, 0),
// (0, 0, 1), (0, 1, 0) and origin Origin (the world-to-local matrix). With
// BoxCentreOrigin the origin is the centre of the text's box (the ID tag),
// otherwise its half extents (the text stamp). False when nothing was
// meshed.
bool BuildShellTextModel(TStream& Font, const std::string& Text, double Height, const TIDTagGeometrySettings& S,
                         bool BoxCentreOrigin, TSysModel& Model);

// A boolean of two closed meshes by the cavity component as both shell
// forms set it up (fixed merge distance 0.0001), normals recomputed; a
// failed run raises EIDTagError with Failure.
void CombineShellModels(TSysModel& A, TSysModel& B, TCavityMethod Method, TSysModel& Out, const char* Failure);

// The whole tag on Shell (the private input copy) between P1 and P2, into
// Output. Text is the cached text model in its own frame (built by
// BuildShellTextModel; null or empty for none); Device the locking device
// (null for the plate). Points too close together leave Output a copy of
// Shell. Raises EIDTagError with the rebuild's texts.
struct TIDTagPlacement {
  TVector3d P1, P2;
  TIDTagFrame Frame;
  // The carrier's centre; with a locking device and the template placement
  // the caller places Device itself and sets Pc (DevicePlaced).
  TVector3d Pc{0, 0, 0};
  bool DevicePlaced = false;
};
void BuildIDTag(TSysModel& Shell, const TIDTagPlacement& Placement, const TIDTagGeometrySettings& S,
                const TSysModel* Device, const TSysModel* Text, TSysModel& Output);
