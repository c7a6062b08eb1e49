/*
 * Gives the skin a callback that turns a warning form's class name into a dialog over the skin's
 * current document. One name is handled ahead of the table because its answer is passed back to
 * the caller; the table's dialogs answer nothing, and a name found in neither place becomes the
 * text of a plain warning message.
 */
#include "hearing/skin/qt/EKSkinModellingStepWarningsQt.h"

#include <string>
#include <utility>

#include "features/AssemblyFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsSplineFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningVentFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingMissingPlaneCutWarningFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarning2FormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarningFormUnit.h"
#include "hearing/shell/qt/OstravaCICVentWarningFormUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinLoftOptimizationInfoFormUnit.h"
#include "platform/MessageSink.h"

namespace {

struct TStepWarning {
  const char* Form;
  void (*Show)(TAssemblyForm* document);
};

// Names are compared exactly, case included, so an entry has to match the string the skin passes;
// otherwise the user sees the bare class name as the message.
constexpr TStepWarning kStepWarnings[] = {
    {"TMissingPlaneCutWarningForm", ShowMissingPlaneCutWarning},
    {"TCavityWarningElectronicsForm", ShowCavityWarningElectronics},
    {"TCavityWarningElectronicsSplineForm", ShowCavityWarningElectronicsSpline},
    {"TCavityWarningVentForm", ShowCavityWarningVent},
    {"TCICVentWarningForm", ShowCICVentWarning},
    {"TSplineCutErrorWarningForm", ShowSplineCutErrorWarning},
    {"TSplineCutErrorWarning2Form", ShowSplineCutErrorWarning2},
};

}  // namespace

void InstallModellingStepWarnings(TekSkinModelling& skin) {
  // The callback keeps only this pointer and asks for the document at each call, so it follows a
  // change of document but must not be called after the skin is gone.
  TekSkinModelling* target = &skin;
  skin.ShowWarningForm = [target](const std::string& form) -> int32_t {
    // The loft's question answers which way the shell step goes on.
    if (form == "TEKSkinLoftOptimizationInfoForm") return ShowLoftOptimizationInfo(target->GetDocument());
    for (const TStepWarning& warning : kStepWarnings)
      if (form == warning.Form) {
        warning.Show(target->GetDocument());
        // The table's functions return void, so mrOk is reported however the dialog was closed.
        return mrOk;
      }
    TMessageRequest request;
    request.Type = TMsgDlgType::mtWarning;
    request.Caption = "Warning";
    request.Text = form;
    return GetMessageSink().Show(request);
  };
}
