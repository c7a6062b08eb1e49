#pragma once
// The spline cut: one closed curve drawn on the input model cuts it, the
// left-hand side staying. While the curve is edited the preview shows the
// part that stays in the output and the part cut away, in the selection
// colour, in a model of its own. The cut curve lives in a curve list the
// feature owns, never in the output model.
//
// Tree record: that of the spline edit feature, its curves being the cut
// curve alone, so that a reopened tree cuts along the curve drawn by hand.

#include <memory>

#include "hearing/features/OSplineEditFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"

class TSysSpline;
class TSysSplineList;

class TOSplineCutFeature : public TOSplineEditFeature {
  WB_CLASS(TOSplineCutFeature, TOSplineEditFeature)
 public:
  explicit TOSplineCutFeature(TAssemblyForm* document = nullptr);
  ~TOSplineCutFeature() override;

  static constexpr const char* kCutSplineName = "OSplineCutFeature_CutSpline";

  // Errors come back through ReportError under "OSplineCut_str_Error1"
  // ("Unable to cut model").
  void Rebuild() override;
  std::string FormClass() const override { return "TOSplineCutFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Spline cut"; }
  void RegisterLanguageKeys(const std::string& filter) override;
  void RebuildPreview();

  // Raises "Cut spline has not been placed correctly" for an unfinished or
  // open curve.
  virtual void CutModel();
  virtual void PreviewCut();
  virtual void ClearCut();

  TSysSpline* GetCutSpline() const { return FCutSpline; }
  TSysModel* GetPreviewModel() const { return FPreview.get(); }
  bool Previewing = false;

 protected:
  const TSysSplineList* CurvesToSave() const override;
  void CurvesLoaded(std::unique_ptr<TSysSplineList> Curves) override;
  bool CutSplinePlaced() const;
  TSysModel& EnsurePreviewModel();
  void FreePreviewModel() { FPreview.reset(); }
  // True once a tree record brought a cut curve with points.
  bool CutSplineStored = false;

 private:
  std::unique_ptr<TSysSplineList> FCutList;
  TSysSpline* FCutSpline = nullptr;
  std::unique_ptr<TSysModel> FPreview;
};
