/*
 * Lays a copy of a stamp model on a shell and combines the two by one or two boolean runs,
 * depending on the kind. The shell and the copy feed the runs, parts between two runs live in
 * local models, and the result ends in Output, which gets its normals and links before it is
 * cleaned.
 */
#include "hearing/shell/TextLogoStampUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

const char* const TextLogoCavityFailedText = "cannont rebuild TpuCavityComponentB";

namespace {

TVector3f StampSingle(const TVector3d& a) {
  return {static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Z)};
}

// A zero vector comes back unchanged instead of being divided by zero.
TVector3d StampNormalised(const TVector3d& a) {
  const double l = std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z);
  return l > 0 ? TVector3d{a.X / l, a.Y / l, a.Z / l} : a;
}

void StampMove(TSysModel& m, const TVector3d& by) { m.TransformBy(MakeTranslationMatrixV(StampSingle(by)), true); }

}  // namespace

// N = (0,0,1) and U = (0,1,0) give A = (1,0,0) and B = (0,1,0). With U parallel to N both come out
// zero, which is no usable frame.
void TextLogoSurfaceFrame(const TVector3d& N, const TVector3d& U, TVector3d& A, TVector3d& B) {
  A = StampNormalised(VectorCross3d(U, N));
  B = StampNormalised(VectorCross3d(N, A));
}

bool TextLogoStampPoint(const TVector3f& Origin, const TVector3f& Direction, const TSysFacet& Facet, TVector3f& P) {
  return LineTriangleIntersect3f(Origin, Direction, Facet.Vertex[0]->Position(), Facet.Vertex[1]->Position(),
                                 Facet.Vertex[2]->Position(), P);
}

void StampTextLogo(TSysModel& Shell, const TSysModel& Stamp, const TVector3d& P, const TVector3d& X, const TVector3d& Y,
                   const TVector3d& Z, TIDTagTextKind Kind, double LogoDepth, TSysModel& Output) {
  TSysModel copy;
  copy.Assign(const_cast<TSysModel&>(Stamp));
  TMatrix4x4f M, MInv;
  MatrixFromAxes(StampSingle(X), StampSingle(Y), StampSingle(Z), M, MInv, {0, 0, 0});
  // Turned about the origin first and moved to P after; the other order would swing P around as
  // well.
  copy.TransformBy(M, true);
  StampMove(copy, P);
  Output.Clear();
  switch (Kind) {
    case TIDTagTextKind::Trough:
      CombineShellModels(Shell, copy, cmSUB, Output, TextLogoCavityFailedText);
      break;
    case TIDTagTextKind::PositiveStamp: {
      TSysModel inside;
      // The common part ends in the shell's own surface, so once moved out its face follows that
      // surface at LogoDepth.
      CombineShellModels(Shell, copy, cmAND, inside, TextLogoCavityFailedText);
      StampMove(inside, {Y.X * LogoDepth, Y.Y * LogoDepth, Y.Z * LogoDepth});
      CombineShellModels(Shell, inside, cmOR, Output, TextLogoCavityFailedText);
      break;
    }
    case TIDTagTextKind::NegativeStamp: {
      TSysModel outside;
      // What sticks out of the shell has the shell's surface as its underside; moved in, it cuts a
      // floor of the same shape.
      CombineShellModels(copy, Shell, cmSUB, outside, TextLogoCavityFailedText);
      StampMove(outside, {-Y.X * LogoDepth, -Y.Y * LogoDepth, -Y.Z * LogoDepth});
      CombineShellModels(Shell, outside, cmSUB, Output, TextLogoCavityFailedText);
      break;
    }
  }
  Output.RecalcNormals(nullptr, true, true);
  Output.BuildVertexFacetLinks(/*UsePool=*/false);
  CleanMesh(&Output);
}
