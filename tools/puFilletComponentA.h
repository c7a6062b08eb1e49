#pragma once
// Rounds a mesh off along an edge line by one of five methods: the default
// cuts the band around the edge out and bridges its two rims with a Hermite
// loft; the others relax a refined band, fair it for least curvature,
// mirror it through the rims' plane after grooving it with a tube, or
// swap, smooth and refine it.

#include <cstdint>
#include <memory>

#include "tools/puChamferComponentA.h"

class TqeCreateLoftComponentB;

WB_ENUM(TFilletMethod, uint8_t, fmFast, fmMinCurve, fmLoft, fmSplineCut, fmSmooth);

class TpuFilletComponentA : public TpuChamferComponentA {
  WB_CLASS(TpuFilletComponentA, TpuChamferComponentA)
  TpuFilletComponentA();
  ~TpuFilletComponentA() override;

  // -1 "OModel = nil" without an output model or with a radius not above
  // 0; 1 "cannot operate on point clouds"; the loft's or the fairing's
  // result for those methods; else 0.
  int32_t Execute() override;

  TqeCreateLoftComponentB& GetLoft() const { return *Loft; }

  TFilletMethod Method = fmLoft;

  static void DeclareProperties(TPropertyTable<TpuFilletComponentA>& p) { WB_FIELD(Method); }

 private:
  int32_t RunLoft(TSysModel& M);
  void RunFast(TSysModel& M);
  int32_t RunMinCurve(TSysModel& M);
  void RunSmooth(TSysModel& M);
  void RunSplineCut(TSysModel& M);

  std::unique_ptr<TqeCreateLoftComponentB> Loft;
};
