// What the core asks of the mesh operations (checks, the planar-hole
// closer, tubes, the cut by a probe model): without them registered, each
// ask raises a clear error, also from deep inside the core's own work.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/core/SplineTubeService.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/MeshCheckService.h"
#include "model/operations/PlanarHoleCloserService.h"
#include "model/selection/ProbeCutService.h"
#include "support/ErrorText.h"

namespace {

TEST(CoreServices, WithoutTheMeshOperationsEveryAskRaises) {
  RegisterMeshCheckService(nullptr);
  RegisterPlanarHoleCloser(nullptr);
  RegisterSplineTubeBuilder(nullptr);
  RegisterProbeModelCut(nullptr);
  TSysModel model;
  TSysSpline spline;
  spline.AddPoint({0, 0, 0});
  spline.AddPoint({10, 0, 0});
  struct Case {
    const char* Ask;
    std::function<void()> Work;
    const char* Message;
  } cases[] = {
      {"mesh check", [&] { MeshCheckService().CheckInvalidBoundaryEdges(&model, true, false); },
       "No mesh checks are registered: the mesh operations are not part of this program"},
      {"closer", [] { MakePlanarHoleCloser(); },
       "No planar hole closer is registered: the mesh operations are not part of this program"},
      {"tube", [] { TSplineTube().Execute(); },
       "No spline tube builder is registered: the mesh operations are not part of this program"},
      {"the spline's length, measured along its tube", [&] { spline.GetLength(); },
       "No spline tube builder is registered: the mesh operations are not part of this program"},
      {"probe cut", [] { MakeProbeModelCut(); },
       "No cut by a probe model is registered: the mesh operations are not part of this program"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.Work), c.Message) << c.Ask;
}

}  // namespace
