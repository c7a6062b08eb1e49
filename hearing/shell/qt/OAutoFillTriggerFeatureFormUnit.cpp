/*
 * Joins two linked forms and, on rebuild, lets one write into the document on behalf of the other.
 * AddFeatureLink sorts a dropped item by kind into the fill link or the source link. Rebuild looks
 * both up again through the live-link helpers, so a deleted feature counts as no link. The class
 * of the fill form then picks which AutoFill method of the extract-channel form runs. The same
 * AddFeatureLink restores the links after a tree file is read, when the two SAVEREF fields briefly
 * hold tree positions instead of feature identities.
 */
#include "hearing/shell/qt/OAutoFillTriggerFeatureFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <memory>

#include "editing/qt/OFilletFeatureFormUnit.h"
#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OExtractChannelFeatureFormUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"

WB_REGISTER_CLASS(TOAutoFillTriggerFeatureForm);

TOAutoFillTriggerFeatureForm::TOAutoFillTriggerFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("OAutoFillTriggerFeatureForm"));
  auto* rows = new QVBoxLayout(PanelSettings);
  rows->addWidget(NewLabel(PanelSettings, "LabelExtractChannelForm", "Extract channel form:"));
  ListBoxExtractChannelForm = NewLinkListBox(PanelSettings, "ListBoxExtractChannelForm", 20);
  rows->addWidget(ListBoxExtractChannelForm);
  rows->addWidget(NewLabel(PanelSettings, "LabelFillForm", "Fill form:"));
  ListBoxFillForm = NewLinkListBox(PanelSettings, "ListBoxFillForm", 20);
  rows->addWidget(ListBoxFillForm);
  rows->addWidget(NewLabel(PanelSettings, "LabelElectronicTransformation", "Electronic transformation:"));
  CheckBoxAutoFillEnabled = NewCheckBox(PanelSettings, "CheckBoxAutoFillEnabled", "Auto fill enabled", false);
  rows->addWidget(CheckBoxAutoFillEnabled);
  rows->addStretch(1);
}

TOAutoFillTriggerFeatureForm::~TOAutoFillTriggerFeatureForm() = default;

TFeatureTreeItem* TOAutoFillTriggerFeatureForm::FillFormItem() const { return LiveLinkItem(FAssemblyForm, FFillForm); }

TFeatureTreeItem* TOAutoFillTriggerFeatureForm::ExtractChannelFormItem() const {
  return LiveLinkItem(FAssemblyForm, FExtractChannelForm);
}

void TOAutoFillTriggerFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  switch (TAssyForm::KindOf(item)) {
    case afOFillet:
    case afOShapeBool:
    case afOVent:
    case afOSplineCut:
      ListBoxFillForm->clear();
      ListBoxFillForm->addItem(QString::fromStdString(item->GetText()));
      // The fill form is written to, never waited for.
      FFillForm = {item, item->GetData()};
      // Kept in step with FFillForm, because this value is what the record writes for the link.
      refFillForm_SAVEREF = FeatureRefValue(item->GetData());
      break;
    case afOExtractChannel:
      ListBoxExtractChannelForm->clear();
      ListBoxExtractChannelForm->addItem(QString::fromStdString(item->GetText()));
      // The old source is dropped before the new one is set, so that this form does not stay
      // registered as a dependant of a channel it no longer uses.
      DropFormLink(FAssemblyForm, FExtractChannelForm, FTreeItem);
      SetFormLink(FExtractChannelForm, item, FTreeItem);
      refExtractChannelForm_SAVEREF = FeatureRefValue(item->GetData());
      break;
    default:
      break;
  }
}

void TOAutoFillTriggerFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kFailureText, ""};
  // The callback ignores the model it is given. A missing link, a source of another class or a
  // cleared check box ends it quietly, without a failure report.
  cycle.Operate = [this](TSysModel&, TGauge*) {
    TFeatureTreeItem* fill = FillFormItem();
    TFeatureTreeItem* source = ExtractChannelFormItem();
    auto* channel = source ? dynamic_cast<TOExtractChannelFeatureForm*>(source->GetData()) : nullptr;
    if (!fill || !channel || !CheckBoxAutoFillEnabled->isChecked()) return;
    TObject* form = fill->GetData();
    // The fill form decides just the kind of fill. No target is passed on: the channel form fills
    // the feature held in its own reference list, so with a vent here AutoFillVent works on the
    // channel's linked vent.
    if (dynamic_cast<TOVentFeatureForm*>(form))
      channel->AutoFillVent();
    else if (dynamic_cast<TOFilletFeatureForm*>(form))
      channel->AutoFillFillet();
    else if (dynamic_cast<TOSplineCutFeatureForm*>(form))
      channel->AutoFillSplineCut();
    else if (dynamic_cast<TOShapeBoolFeatureForm*>(form))
      channel->AutoFillShapeBool();
  };
  RunRebuildCycle(cycle);
}

// ---- The tree-file record

void RegisterAutoFillTriggerForm() {
  RegisterFeatureClass("TOAutoFillTriggerFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOAutoFillTriggerFeatureForm>(document); });
  RegisterTreeFileKind(
      afOAutoFillTrigger,
      ComponentStateRecord(afOAutoFillTrigger, 1,
                           [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
                             auto* form = dynamic_cast<TOAutoFillTriggerFeatureForm*>(item.GetData());
                             if (!form) return;
                             // Read back as tree positions: the fill form first, then the
                             // extract-channel form.
                             const int64_t stored[2] = {form->refFillForm_SAVEREF, form->refExtractChannelForm_SAVEREF};
                             // Zeroed after the copy, so a position that finds no item leaves an
                             // empty link rather than a tree position posing as a feature
                             // identity.
                             form->refFillForm_SAVEREF = form->refExtractChannelForm_SAVEREF = 0;
                             // Order does not decide the slot, since AddFeatureLink goes by kind:
                             // with 7 and 3 stored, item 7, a vent, becomes the fill form and item
                             // 3, an extract channel, the source. Zero means no link was stored.
                             for (const int64_t reference : stored)
                               if (reference > 0 && reference <= INT32_MAX)
                                 if (TFeatureTreeItem* linked = context.ItemAt(static_cast<int32_t>(reference)))
                                   form->AddFeatureLink(linked);
                           }));
}

namespace {
// The initialiser runs the registration during static initialisation, before any document asks for
// the class by name.
const bool kOAutoFillTriggerFeatureFormRegistered = (RegisterAutoFillTriggerForm(), true);
}  // namespace
