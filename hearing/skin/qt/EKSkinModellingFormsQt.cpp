/*
 * Makes the skin's forms from their class names, so that code holding just a name can get a form
 * without knowing its type. A fixed table pairs each name with a function that creates the form,
 * and InstallModellingForms sets a factory that searches this table. Install it before the first
 * form is asked for.
 */
#include "hearing/skin/qt/EKSkinModellingFormsQt.h"

#include <functional>
#include <memory>
#include <string_view>

#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsSplineFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningVentFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingMissingPlaneCutWarningFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSaveFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSaveMissingWarningFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarning2FormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarningFormUnit.h"
#include "hearing/shell/qt/OstravaCICVentWarningFormUnit.h"
#include "hearing/skin/EKSkinModellingStart.h"
#include "hearing/skin/qt/EKSkinCollisionInfoFormUnit.h"
#include "hearing/skin/qt/EKSkinLoftOptimizationInfoFormUnit.h"

namespace {

// Gives every form type a creator with the same signature, so that plain function pointers fit in
// one table. T must derive from TObject and be constructible without arguments.
template <class T>
std::unique_ptr<TObject> Make() {
  return std::make_unique<T>();
}

struct TFormMaker {
  std::string_view Name;
  std::unique_ptr<TObject> (*Create)();
};

// Names are compared exactly, case included. A new form needs a row here, or the factory answers
// null for it.
constexpr TFormMaker kForms[] = {
    {"TEKSkinModellingSelectMaterialsForm", Make<TEKSkinModellingSelectMaterialsForm>},
    {"TEKSkinModellingSaveForm", Make<TEKSkinModellingSaveForm>},
    {"TMissingPlaneCutWarningForm", Make<TMissingPlaneCutWarningForm>},
    {"TSplineCutErrorWarning2Form", Make<TSplineCutErrorWarning2Form>},
    {"TSplineCutErrorWarningForm", Make<TSplineCutErrorWarningForm>},
    {"TCavityWarningElectronicsSplineForm", Make<TCavityWarningElectronicsSplineForm>},
    {"TCavityWarningElectronicsForm", Make<TCavityWarningElectronicsForm>},
    {"TCavityWarningVentForm", Make<TCavityWarningVentForm>},
    {"TEKSkinCollisionInfoForm", Make<TEKSkinCollisionInfoForm>},
    {"TEKSkinLoftOptimizationInfoForm", Make<TEKSkinLoftOptimizationInfoForm>},
    {"TSaveMissingWarningForm", Make<TSaveMissingWarningForm>},
    {"TCICVentWarningForm", Make<TCICVentWarningForm>},
};

}  // namespace

void InstallModellingForms() {
  // The lambda captures nothing and reads only the constant table, so it stays valid after this
  // function returns. Each match makes a new form, which the caller owns.
  ModellingFormFactory() = [](std::string_view className) -> std::unique_ptr<TObject> {
    for (const TFormMaker& form : kForms)
      if (form.Name == className) return form.Create();
    return nullptr;
  };
}
