#include "meshops/voCreateSafety2DContourComponentA.h"

#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"

WB_REGISTER_CLASS(TvoCreateSafety2DContourComponentA);

namespace {

// The first polyline of the sketches, in sketch order, then primitive order;
// with OnlySelected the first one marked.
const T2DPrimitivePolyLine* FirstPolyLine(const TSysModel& Model, bool OnlySelected) {
  if (!Model.Sketches) return nullptr;
  for (TSysSketch* sketch : *Model.Sketches) {
    if (!sketch->SketchPrimitives) continue;
    for (T2DPrimitive* p : *sketch->SketchPrimitives) {
      const auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(p);
      if (line && (!OnlySelected || line->Highlighted)) return line;
    }
  }
  return nullptr;
}

}  // namespace

int32_t TvoCreateSafety2DContourComponentA::Execute() {
  MessageText.clear();
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  // Without an input model the output's own sketches are the source; they
  // are read from a copy, since the output is cleared first.
  std::unique_ptr<TSysModel> copy;
  const TSysModel* source = IModel;
  if (source == nullptr || source == OModel) {
    copy = std::make_unique<TSysModel>();
    copy->Assign(*OModel);
    source = copy.get();
  }
  OModel->Clear();
  const T2DPrimitivePolyLine* line = FirstPolyLine(*source, Selection);
  if (line == nullptr) {
    MessageText = "no 2D polylines found";
    return 1;
  }
  auto moved = std::unique_ptr<T2DPrimitivePolyLine>(static_cast<T2DPrimitivePolyLine*>(line->Clone().release()));
  float rMin = 0;
  for (int32_t i = 0; i < moved->PointCount(); ++i) {
    const float r = std::sqrt(VectorSqrLength3f(moved->GetPoint(i)));
    if (i == 0 || r < rMin) rMin = r;
  }
  const float push = minRadius_ - rMin;
  for (int32_t i = 0; i < moved->PointCount(); ++i) {
    const TVector3f p = moved->GetPoint(i);
    const float r = std::sqrt(VectorSqrLength3f(p));
    if (r > 1e-5f) moved->SetPoint(i, VectorScale3f(p, (r + push) / r));
  }
  if (!OModel->Sketches) OModel->Sketches = std::make_unique<TSysSketchList>();
  auto* sketch = new TSysSketch;
  OModel->Sketches->Add(sketch);
  sketch->SketchPrimitives->Add(std::move(moved));
  return 0;
}
