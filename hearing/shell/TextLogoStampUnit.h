#pragma once
// The text/logo stamp without a window: a text or logo model laid flat at a
// point of a model's surface and cut into it ("Trough"), raised out of it
// ("Positive Stamp", the part of the model inside the stamp moved out by the
// logo depth and joined) or sunk into it ("Negative Stamp", the part of the
// stamp outside the model moved in by the logo depth and cut away).
//
// The stamp's own frame: x against the reading direction, y its depth, z
// its height (as BuildShellTextModel leaves a text). It is laid by the
// local-to-world matrix with the axes -A, A x B, B (the surface frame) or
// -R, R x U, U (the view frame), so that its depth runs along the surface
// normal or the view direction.

#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/IDTagGeometryUnit.h"

class TSysModel;
class TSysFacet;

// The failure text of a cavity run of the stamp.
extern const char* const TextLogoCavityFailedText;

// The surface frame at a facet of unit normal N seen with screen-up U:
// A := U x N, B := N x A, both normalised.
void TextLogoSurfaceFrame(const TVector3d& N, const TVector3d& U, TVector3d& A, TVector3d& B);

// The stamp point: where the ray meets the facet's plane inside the facet;
// false when it does not.
bool TextLogoStampPoint(const TVector3f& Origin, const TVector3f& Direction, const TSysFacet& Facet, TVector3f& P);

// Stamps Stamp (in its own frame) into Shell at P with the frame axes X, Y
// (the depth direction, along which the stamps move) and Z, into Output,
// which is then cleaned. Raises EIDTagError with TextLogoCavityFailedText
// when a cavity run fails.
void StampTextLogo(TSysModel& Shell, const TSysModel& Stamp, const TVector3d& P, const TVector3d& X, const TVector3d& Y,
                   const TVector3d& Z, TIDTagTextKind Kind, double LogoDepth, TSysModel& Output);
