#pragma once
// The spline-fit feature bends its model so that the surface passes through
// a reference curve: each curve point pulls its nearest model vertex onto
// itself and the whole model follows through a point-set space morph. The
// curve is a copy of a named spline of a linked template node, or one handed
// over by a workflow.

#include <memory>
#include <string>
#include <vector>

#include "features/OModelLinkFeatureUnit.h"

class TSysSpline;

class TOSplineFitFeature : public TOModelLinkFeature {
  WB_CLASS(TOSplineFitFeature, TOModelLinkFeature)
 public:
  explicit TOSplineFitFeature(TAssemblyForm* document = nullptr);
  ~TOSplineFitFeature() override;

  void Rebuild() override;
  std::string FormClass() const override { return "TOSplineFitFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Spline Fit"; }
  void RegisterLanguageKeys(const std::string& filter) override;

  // Version 1: the property block (with the template's tree index), then
  // the reference curve (closed flag, spline type, point count, points), so
  // that a reopened tree fits the same curve.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // Only a model node is taken; it replaces the earlier template.
  void SetTemplate(TFeature* feature);
  TPModelFeature* GetTemplate() const { return GetDestinationFeature(); }
  // The names of the template model's splines in list order.
  std::vector<std::string> GetReferenceSplineNames() const;
  // The reference curve := a copy of the template's spline of that name; a
  // name the template lacks leaves the curve as it was.
  void SelectReferenceSpline(const std::string& name);
  void SetReferenceSpline(const TSysSpline& spline);
  TSysSpline* GetReferenceSpline() const { return FReferenceSpline.get(); }

  // The fit on Output in place; nothing without a reference curve.
  void FitSplines(TSysModel& output);

  static void DeclareProperties(TPropertyTable<TOSplineFitFeature>& p);

 private:
  std::unique_ptr<TSysSpline> FReferenceSpline;
};

void RegisterSplineFitFeature();
