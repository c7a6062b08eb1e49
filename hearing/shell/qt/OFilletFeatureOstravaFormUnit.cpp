/*
 * Restores the fillet editor's tilt method and auto-apply choice from the user's registry on show,
 * and writes each back when its control changes. FormShow first sets the state of the Advanced
 * group on the first showing, then lets the base class show, then lays the stored values over the
 * controls. The change handlers open the key with leave to create it, so a user without stored
 * values gets the key on the first write.
 */
#include "hearing/shell/qt/OFilletFeatureOstravaFormUnit.h"

#include <QCheckBox>
#include <QComboBox>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "platform/Registry.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr const char* kFilletOstravaKey = "SOFTWARE\\Quorin\\Ostrava";
constexpr const char* kFilletOstravaTiltValue = "FilletTiltMethod";
constexpr const char* kFilletOstravaAutoApplyValue = "AutoApplyFillet";

}  // namespace

TOFilletFeatureOstravaForm::TOFilletFeatureOstravaForm(TComponent* owner, QWidget* window)
    : TOHearingInstrumentFilletFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("OFilletFeatureOstravaForm"));
}

TOFilletFeatureOstravaForm::~TOFilletFeatureOstravaForm() = default;

void TOFilletFeatureOstravaForm::FormShow() {
  if (!FOstravaShownOnce) {
    FOstravaShownOnce = true;
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
    TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
    TjaOstravaCustomizationStepFillet* step = steps ? steps->GetFilletStep() : nullptr;
    // A missing skin, step list or fillet step counts as not asking for the group, so it starts
    // collapsed.
    GroupOstrava->SetCollapsed(!(step && step->ShowAdvanced));
  }
  TOHearingInstrumentFilletFeatureBaseForm::FormShow();
  TRegistry registry;
  const bool open = registry.OpenKeyReadOnly(kFilletOstravaKey);
  if (open && registry.ValueExists(kFilletOstravaTiltValue)) {
    const int32_t mode = registry.ReadInteger(kFilletOstravaTiltValue);
    // An index outside the list, say 5 with three entries, is ignored and the box keeps its
    // choice.
    if (mode >= 0 && mode < ComboBoxTiltMethod->count()) ComboBoxTiltMethod->setCurrentIndex(mode);
  }
  // Called directly so that the base class follows the index even if nothing was stored; the
  // override also writes that index back.
  ComboBoxTiltMethodChange();
  if (open && registry.ValueExists(kFilletOstravaAutoApplyValue))
    ChBoxAutoApply->setChecked(registry.ReadBool(kFilletOstravaAutoApplyValue));
}

void TOFilletFeatureOstravaForm::ComboBoxTiltMethodChange() {
  TOHearingInstrumentFilletFeatureBaseForm::ComboBoxTiltMethodChange();
  TRegistry registry;
  if (registry.OpenKey(kFilletOstravaKey, /*canCreate=*/true))
    registry.WriteInteger(kFilletOstravaTiltValue, ComboBoxTiltMethod->currentIndex());
}

void TOFilletFeatureOstravaForm::ChBoxAutoApplyClick() {
  TRegistry registry;
  if (registry.OpenKey(kFilletOstravaKey, /*canCreate=*/true))
    registry.WriteBool(kFilletOstravaAutoApplyValue, ChBoxAutoApply->isChecked());
}

void RegisterFilletOstravaEditor() {
  RegisterFeatureEditorClass("TOFilletFeatureOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOFilletFeatureOstravaForm>(document);
                             });
}

namespace {
// The comma expression registers the editor while static objects are initialised.
const bool kOFilletFeatureOstravaFormRegistered = (RegisterFilletOstravaEditor(), true);
}  // namespace
