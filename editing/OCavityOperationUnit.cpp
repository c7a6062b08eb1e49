/*
 * Run chains Boolean cuts: the first occupied slot works on the input and each later one on a copy
 * of the result so far, always writing into the output. When limits are enabled,
 * CavityCutLimitPlane derives the plane from the placed top model and the same plane is set for
 * every step. Normals, optional cleaning and the attached objects follow once after the last cut.
 * A failing step throws, and the output then keeps whatever the earlier steps made of it.
 */
#include "editing/OCavityOperationUnit.h"

#include "geometry/kuUtilUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

namespace {

// The numbering differs from the Boolean feature's ComboBoxIndex: 0 is the intersection here but
// the union there, so stored indices cannot be exchanged.
TCavityMethod MethodOfType(int32_t typeIndex, TCavityMethod previous) {
  switch (typeIndex) {
    case 0:
      return cmAND;
    case 1:
      return cmOR;
    case 2:
      return cmSUB;
    default:
      return previous;
  }
}

}  // namespace

bool CavityCutLimitPlane(const TSysModel& top, const TMatrix4x4f& M, float margin, TVector3f& direction,
                         TVector3f& point) {
  const TSysVertex* lowest = nullptr;
  float best = 1000000.0f;
  // Heights are compared in the top model's own coordinates, before M is applied, so a tilting M
  // does not change which vertex is chosen.
  for (const TSysVertex* v : top.Vertices)
    if (v->Y < best) {
      best = v->Y;
      lowest = v;
    }
  if (!lowest) return false;
  direction = VectorRotate4x4f({0, 1, 0}, M);
  // With an identity M, a lowest vertex at y = -2 and a margin of 0.05, the point lies at y =
  // -1.95.
  point = VectorAdd3f(PointTransform4x4f(lowest->Position(), M), VectorScale3f(direction, margin));
  return true;
}

TOCavityOperation::TOCavityOperation() : FComponent(std::make_unique<TpuCavityComponentB>()) {}

TOCavityOperation::~TOCavityOperation() = default;

void TOCavityOperation::Run(TSysModel& output, TSysModel* input, const std::array<TSysModel*, kSlots>& cutting,
                            const TCavityTopModel* top) {
  TpuCavityComponentB& cut = *FComponent;
  cut.CavityMethod = MethodOfType(Settings.TypeIndex, cut.CavityMethod);
  cut.ProgressGauge = nullptr;
  // The second and later steps read the result so far, which the cut
  // overwrites: they work from a copy of it.
  std::unique_ptr<TSysModel> work;
  // The copy is allocated once and refilled for each step that needs it.
  const auto copyOfOutput = [&]() -> TSysModel* {
    if (!work) work = std::make_unique<TSysModel>();
    work->Assign(output);
    return work.get();
  };
  bool first = true;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    TSysModel* model = cutting[static_cast<size_t>(slot)];
    if (!model) continue;
    // The flag, not the slot number, decides: with only slots 1 and 3 occupied, slot 1 reads the
    // input and slot 3 a copy of the output.
    cut.IModel = first && input && input != &output ? input : copyOfOutput();
    first = false;
    cut.ProbeModel = model;
    cut.OModel = &output;
    // The message only informs; the cut below still runs.
    if (Settings.CheckWatertight && !IsModelClosed(model))
      ShowMessageWide(Format("Input model %d is not watertight before cavity", {slot}));
    // Reset for each step, since the component keeps its fields from earlier runs.
    cut.UseCutLimits = false;
    if (Settings.EnableCuttingLimits && top) {
      TVector3f direction, point;
      if (!top->Model || !CavityCutLimitPlane(*top->Model, top->Matrix, Settings.ExtraMargin, direction, point))
        throw Exception("the top model transform has no model to place the cutting limits");
      cut.UseCutLimits = true;
      cut.LimitDirection = direction;
      cut.LowerLimitPoint = point;
      cut.UpperLimitPoint = point;
    }
    const int32_t result = cut.Execute();
    // Cleared before the result is tested, so that the throw below leaves no pointer to the local
    // copy or to the caller's models.
    cut.IModel = nullptr;
    cut.ProbeModel = nullptr;
    // Any non-zero result is a failure here, and the remaining slots are not run.
    if (result != 0) throw Exception(cut.MessageText.empty() ? std::string("cannot rebuild cavity") : cut.MessageText);
    // The cutting model has not changed since the first check; what can
    // have opened is the result.
    if (Settings.CheckWatertight && !IsModelClosed(&output))
      ShowMessageWide(Format("Input model %d is not watertight after cavity", {slot}));
  }
  cut.OModel = nullptr;
  work.reset();
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  if (Settings.CleanAfterCavity) CleanMesh(&output);
  // Skipped when the output was its own input and so already has its objects.
  if (input && input != &output) output.SysObjects->Assign(*input->SysObjects);
}
