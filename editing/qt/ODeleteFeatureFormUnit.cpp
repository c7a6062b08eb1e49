/*
 * Deletes the selected elements of the model as one operation in the feature tree. Rebuild fills
 * in a cycle description and passes it to RunRebuildCycle; the lambda in it calls TODeleteFeature
 * on the output model. The static constant at the end registers the form factory and the record
 * layout during static initialisation.
 */
#include "editing/qt/ODeleteFeatureFormUnit.h"

#include <QCheckBox>
#include <QPushButton>
#include <memory>

#include "editing/OMeshStepFeaturesUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"

WB_REGISTER_CLASS(TODeleteFeatureForm);

namespace {

constexpr TTextKey kUnableToDelete{"Mordana_ODelete_UnableToDelete", "Unable to delete selected elements"};

}  // namespace

TODeleteFeatureForm::TODeleteFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Delete feature"));
  BtnApply->hide();
  ChBoxOnlySelected->hide();
}

TODeleteFeatureForm::~TODeleteFeatureForm() = default;

void TODeleteFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Hidden a second time, after the base handler, so the button stays out of sight whatever that
  // handler did to it.
  BtnApply->hide();
}

void TODeleteFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // While the form shows, the selection made on the output is deleted.
  cycle.RestoreInput = !isVisible();
  cycle.Report = {TRebuildReportStyle::rsTranslated, kUnableToDelete.Key, kUnableToDelete.Text};
  cycle.Operate = [](TSysModel& output, TGauge*) { TODeleteFeature::DeleteSelected(output); };
  RunRebuildCycle(cycle);
}

void TODeleteFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The same key and text serve as the failure report in Rebuild; without a document nothing is
  // registered.
  if (FAssemblyForm) FAssemblyForm->RegisterText(kUnableToDelete.Key, kUnableToDelete.Text, filter);
}

void RegisterDeleteForm() {
  RegisterFeatureClass("TODeleteFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TODeleteFeatureForm>(document); });
  TFixedRecordLayout layout;
  layout.Kind = afODelete;
  layout.BlockSize = 96;
  // The two flags sit at offsets 0 and 1 of the 96-byte block; the remainder is mapped to no
  // control here.
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge")};
  RegisterTreeFileKind(afODelete, LoadingFixedRecord(std::move(layout)));
}

namespace {
const bool kODeleteFeatureFormRegistered = (RegisterDeleteForm(), true);
}  // namespace
