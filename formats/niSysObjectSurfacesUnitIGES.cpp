// The IGES entity of the surface of revolution (120).

#include <cmath>
#include <memory>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "foundation/math/wyMath3DUnit.h"

// Reads the axis entity, the generatrix entity and the start and end angles, in that fixed order,
// and replaces the surface's definition with them. The members change only after every read and
// both type checks, so a rejected entity leaves them as they were. The axis line is a temporary
// that supplies a point and a unit direction.
void TSysObjectSurfaceOfRevolution::ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                                             const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 120);
  r.CheckEntityType();
  std::unique_ptr<TSysObject> axis(CreateEntity(r.Int("axis")));
  auto* line = dynamic_cast<TSysObjectLine*>(axis.get());
  if (line == nullptr) throw EIGESError("IGES Import error: Invalid axis for surface of revolution entity");
  std::unique_ptr<TSysObject> generatrix(CreateEntity(r.Int("generatrix")));
  if (dynamic_cast<TSysObjectParametricCurve*>(generatrix.get()) == nullptr)
    throw EIGESError("IGES Import error: Invalid generatrix curve for surface of revolution entity");
  const float start = r.Real("start angle");
  const float end = r.Real("end angle");
  FreeTessellation();
  AxisPoint = line->StartPoint;
  AxisDirection = VectorNormalize3f(VectorSub3f(line->EndPoint, line->StartPoint));
  // The cast needs no check, because the dynamic_cast above has proved the type. Ownership passes
  // to the surface here.
  Generatrix.reset(static_cast<TSysObjectParametricCurve*>(generatrix.release()));
  StartAngle = start;
  EndAngle = end;
}
