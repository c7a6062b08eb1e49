#pragma once
// Two small services of the registrations: the least-squares evaluation of a
// rigid transform that carries source points onto their target points, and
// the patch of facets around a picked point that face across the Y axis.

#include <cstdint>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TSysVertex;

// Parameters: AngleX, AngleY, AngleZ (radians, EulerToMatrix4x4f), Tx, Ty,
// Tz. Three residuals per pair, target minus moved source, in list order.
// The caller sets DataCount to three times the pair count and the Sigma
// entries. Raises EInvalidArgument when TargetPoints has fewer entries than
// SourcePoints.
class TEvalPointRegister : public TLMEvaluationClass {
 public:
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;

  std::vector<TSysVertex*> SourcePoints;  // not owned
  std::vector<TSysVertex*> TargetPoints;  // not owned
};

// ORs Mask into the facets of the patch that grows from the facet nearest P
// (within 1.0, else within 2.0) over facets sharing a corner whose unit
// normal has |Y| below 0.5. Every facet's flags lose their bits above bit 6
// first, and no trace of the visit mark stays. Builds the vertex-facet links.
void SelectSideFacetsNearPoint(TSysModel& Model, const TVector3f& P, uint8_t Mask);
