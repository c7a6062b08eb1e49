#pragma once
// Lifting a chain of points that lie on a surface off it: every point moves
// outwards along the surface normal at its facet (a few at either end may be
// kept where they are), and the chain is lengthened at both ends; a vent's
// path through a shell is built this way.
//
// Set IModel (the surface), InputPoints and OutputPoints (lists the caller
// owns, as it owns their points; the output list receives new points), then
// Execute.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;

// A point on a surface: where it is, the facet it lies on (nil when none)
// and the unit surface normal there (zero when unknown).
class TSurfacePoint : public TObject {
 public:
  TSurfacePoint() = default;
  TSurfacePoint(const TVector3f& P, TSysFacet* F) : Position(P), Facet(F) {}
  TVector3f Position{0, 0, 0};
  TSysFacet* Facet = nullptr;
  TVector3f Normal{0, 0, 0};
};

class TqeOffsetPointFromSurfaceComponentA : public TOperationComponent {
  WB_CLASS(TqeOffsetPointFromSurfaceComponentA, TOperationComponent)
  TqeOffsetPointFromSurfaceComponentA() = default;

  // 0, or -1 with the reason, which is also shown as a message.
  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float Offset = 1.0f;
  // Kept for the settings files; the two lengths below are used.
  float ExtendLength = 0.0f;
  float StartPointExtendLength = 1.0f;
  float EndPointExtendLength = 1.0f;
  // How many points at the start and at the end keep their position.
  int32_t StartPointsNotOffset = 0;
  int32_t EndPointsNotOffset = 0;

  std::vector<TSurfacePoint*>* InputPoints = nullptr;
  std::vector<TSurfacePoint*>* OutputPoints = nullptr;

  static void DeclareProperties(TPropertyTable<TqeOffsetPointFromSurfaceComponentA>& p) {
    WB_FIELD(Offset);
    WB_FIELD(ExtendLength);
    WB_FIELD(StartPointExtendLength);
    WB_FIELD(EndPointExtendLength);
    WB_FIELD(StartPointsNotOffset);
    WB_FIELD(EndPointsNotOffset);
  }

 private:
  void Run();
};
