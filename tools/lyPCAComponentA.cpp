#include "tools/lyPCAComponentA.h"

#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TlyPCAComponentA);

int32_t TlyPCAComponentA::Execute() {
  // An empty model makes the analysis raise: that is a failed run with its
  // text, like any other component's, not an escaping exception.
  return RunGuarded([&] {
    if (!OModel) throw Exception("OModel = nil");
    SetProgressPercent(0);
    if (IModel) {
      TSysModel& m = PrepareOutputModel();
      CalcPCA(m, Centre, Axes, EigenValues);
    }
    SetProgressPercent(100);
    MessageText.clear();
  });
}

TMatrix4x4f TlyPCAComponentA::GetAlignMatrix() const {
  TMatrix4x4f m{};
  AlignToAxesMatrix(Axes, Centre, m);
  return m;
}
