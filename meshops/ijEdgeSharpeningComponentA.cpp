#include "meshops/ijEdgeSharpeningComponentA.h"

#include "meshops/ijOffsetSurfaceComponentA.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TijEdgeSharpeningComponentA);

int32_t TijEdgeSharpeningComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TSysModel offset;
    TijOffsetSurfaceComponentA c;
    c.IModel = &m;
    c.OModel = &offset;
    c.Offset = -Radius;
    ShareGauge(c, 0, 1);
    if (c.Execute() != 0) throw Exception(c.MessageText);
    m.Assign(offset);
    MessageText.clear();
  });
}
