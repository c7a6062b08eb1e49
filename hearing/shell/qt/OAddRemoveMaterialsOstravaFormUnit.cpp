/*
 * Adds remembered check boxes to the simple material editor. On the first show the stored values
 * go into the boxes before the base class's FormShow runs; a click travels the other way, through
 * the base handler and then into the registry. The value names are built anew at each use from the
 * feature's place in the skin's tree, so loading and storing agree as long as that place stays the
 * same.
 */
#include "hearing/shell/qt/OAddRemoveMaterialsOstravaFormUnit.h"

#include <QCheckBox>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureTree.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kAddRemoveMaterialOstravaKey = "SOFTWARE\\Quorin\\Ostrava";
constexpr const char* kAddRemoveMaterialFirstNode = "Add/Remove Material 1";

}  // namespace

TOAddRemoveMaterialOstravaForm::TOAddRemoveMaterialOstravaForm(TComponent* owner, QWidget* window)
    : TOAddRemoveMaterialFeatureSimpleForm(owner, window) {
  setObjectName(QStringLiteral("OAddRemoveMaterialOstravaForm"));
}

TOAddRemoveMaterialOstravaForm::~TOAddRemoveMaterialOstravaForm() = default;

// The step is matched from either side: the named node holds this feature, or the feature names
// that node as its own. Without a feature, a skin or the node the answer is "Second". For the
// first step the legend's value is "First Add Remove Material - Show Legend".
std::string TOAddRemoveMaterialOstravaForm::StepPrefix() const {
  const TOAddRemoveMaterialFeature* f = Feature();
  const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  TFeatureTreeItem* first = skin ? skin->NamedItem(kAddRemoveMaterialFirstNode) : nullptr;
  const bool isFirst = f && first && (first->GetData() == f || f->GetTreeItem() == first);
  return isFirst ? "First" : "Second";
}

void TOAddRemoveMaterialOstravaForm::StoreSwitch(const std::string& name, bool value) const {
  TRegistry registry;
  if (registry.OpenKey(kAddRemoveMaterialOstravaKey, /*canCreate=*/true)) registry.WriteBool(name, value);
}

void TOAddRemoveMaterialOstravaForm::FormShow() {
  if (FirstShow() && FAssemblyForm) {
    FAssemblyForm->ApplyTheme(AsObject());
    TRegistry registry;
    if (registry.OpenKeyReadOnly(kAddRemoveMaterialOstravaKey)) {
      const std::string target = TargetAreaValueName(), legend = LegendValueName();
      // A value that was never stored leaves the box in the state it already has.
      if (registry.ValueExists(target)) ChBoxShowTargetArea->setChecked(registry.ReadBool(target));
      if (registry.ValueExists(legend)) ChBoxShowLegend->setChecked(registry.ReadBool(legend));
    }
  }
  TOAddRemoveMaterialFeatureSimpleForm::FormShow();
}

void TOAddRemoveMaterialOstravaForm::OpenGLDraw(int32_t mode) {
  // Goes straight to TOFeatureBaseForm, so drawing done by an override in the simple editor would
  // not run here; the target area is drawn by the line below.
  TOFeatureBaseForm::OpenGLDraw(mode);
  if (mode == 1 && ChBoxShowTargetArea->isChecked()) DrawTarget();
}

void TOAddRemoveMaterialOstravaForm::TransparencyTrackBarChange() {
  TOAddRemoveMaterialFeatureSimpleForm::TransparencyTrackBarChange();
}

void TOAddRemoveMaterialOstravaForm::ChBoxShowTargetAreaClick() {
  TOAddRemoveMaterialFeatureSimpleForm::ChBoxShowTargetAreaClick();
  // Stored after the base handler, so the registry gets the box's state as that handler left it.
  StoreSwitch(TargetAreaValueName(), ChBoxShowTargetArea->isChecked());
}

void TOAddRemoveMaterialOstravaForm::ChBoxShowLegendClick() {
  TOAddRemoveMaterialFeatureSimpleForm::ChBoxShowLegendClick();
  StoreSwitch(LegendValueName(), ChBoxShowLegend->isChecked());
}

void TOAddRemoveMaterialOstravaForm::ShowInputModels(bool visible) {
  if (TOAddRemoveMaterialFeature* f = Feature())
    ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/true, visible, /*olderNodes=*/true);
}

void TOAddRemoveMaterialOstravaForm::ShowOutputModels(bool visible) {
  if (TOAddRemoveMaterialFeature* f = Feature())
    ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/false, visible, /*olderNodes=*/true);
}

void RegisterAddRemoveMaterialOstravaEditor() {
  RegisterFeatureEditorClass("TOAddRemoveMaterialOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOAddRemoveMaterialOstravaForm>(document);
                             });
}

namespace {
// The comma expression registers the editor during static initialisation; the constant itself only
// gives the call a place to run.
const bool kOAddRemoveMaterialOstravaFormRegistered = (RegisterAddRemoveMaterialOstravaEditor(), true);
}  // namespace
