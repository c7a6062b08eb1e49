#include "meshops/ijFlatteningComponentA.h"

#include "geometry/lyPCAUnit.h"
#include "meshops/ijMeshOptimizationComponentA.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TijFlatteningComponentA);

double TijFlatSurface::Value(const TVector3f& p) { return VectorDot3f(Normal, VectorSub3f(p, Centre)); }

void TijFlatSurface::ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) {
  value = static_cast<float>(Value(p));
  gradient = VectorScale3f(Normal, -1.0f);
}

int32_t TijFlatteningComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TVector3f centre, eigenValues;
    TPCAAxes axes;
    CalcPCA(m, centre, axes, eigenValues);
    TijFlatSurface plane;
    plane.Centre = centre;
    SetVectorNormalize3f(plane.Normal, axes[2]);

    TSysModel flat;
    TijMeshOptimizationComponentA c;
    c.IModel = &m;
    c.OModel = &flat;
    c.RefModel = &plane;
    c.KeepTriangleSize = true;
    c.Flatten = true;
    c.SpringConstant = 1.0f;
    c.StepLength = 1.0f;
    c.MaxIter = 100;
    c.RefModelWeight = 0.8f;
    c.ColorVertices = true;
    c.Gauge = ProgressGauge;
    c.GaugeStartVal = ProgressStart;
    c.GaugeEndVal = ProgressEnd;
    if (c.Execute() != 0) throw Exception(c.MessageText);
    m.Assign(flat);
    MessageText.clear();
  });
}
