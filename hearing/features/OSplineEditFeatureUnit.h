#pragma once
// The spline edit feature: its result is the input model with hand-drawn
// curves on it, kept in the output model's spline list. All mouse work goes
// through the curve edit component the feature owns; the spline-cut
// features derive from it.
//
// Tree record: u16 record length (patched), u16 version 2, the published
// properties, then u16 curve count and per curve its spline record with its
// name. Version 1 stopped after the properties; the output model is not in
// the tree file, so version 2 keeps the curves, which the first rebuild
// after loading puts back into the output model.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OFeatureUnit.h"
#include "hearing/features/puSplineEditComponentA.h"

class TSysModel;
class TSysSplineList;

class TOSplineEditFeature : public TOFeature {
  WB_CLASS(TOSplineEditFeature, TOFeature)
 public:
  explicit TOSplineEditFeature(TAssemblyForm* document = nullptr);
  ~TOSplineEditFeature() override;

  static constexpr uint16_t kRecordVersion = 2;

  void Rebuild() override;
  std::string FormClass() const override { return "TOSplineEditFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "SplineEdit"; }
  bool QueryFlag() override { return true; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The mesh goes back to the input's; the curves stay.
  void ResetOutputForEditor() override;

  virtual bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual bool MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual bool MouseUp();

  TpuSplineEditComponentA& GetComponent() const { return *Component; }
  TSysModel* OutputMesh() const;
  // Curves read from a tree file that wait for the next rebuild; nil when
  // none wait.
  const TSysSplineList* PendingSplines() const { return FPending.get(); }

  // The result of the last MouseUp: a point was dragged.
  bool PointMoved = false;

 protected:
  // The curves the tree record keeps, and where a record's curves go once
  // read whole: the output's curves here; a derived feature keeps its own.
  virtual const TSysSplineList* CurvesToSave() const;
  virtual void CurvesLoaded(std::unique_ptr<TSysSplineList> Curves);

 private:
  // The input's copy in the output, the output's curves (when it has any)
  // in place of the input's.
  void CopyInputKeepingCurves();

  std::unique_ptr<TpuSplineEditComponentA> Component;
  std::unique_ptr<TSysSplineList> FPending;
};

void RegisterSplineEditFeature();
