/*
 * Builds an editor window with two captioned groups, fills the second with a template choice, a
 * triangle-reduction choice and an offset slider, and registers the window under its class name.
 * Nothing here reads the controls back or writes them to a feature. Registration runs from a
 * static initialiser at the end, so it needs no explicit call.
 */
#include "editing/qt/OTemplateOffsetFeatureBaseFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {
constexpr const char* kGroupKeyword = "!Mordana_Common_GroupSettings";
}  // namespace

TOTemplateOffsetFeatureBaseForm::TOTemplateOffsetFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Initialization"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  voGroup2 = NewGroup(ClientPanel, "voGroup2", "Plane Cut", kGroupKeyword);
  // The group gets a layout although no control is put into it here.
  new QVBoxLayout(voGroup2);
  client->addWidget(voGroup2);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Template Offset", kGroupKeyword);
  auto* grid = new QGridLayout(GroupSettings);
  ComboBoxCharPoints = NewComboBox(GroupSettings, "ComboBoxCharPoints", {"[NONE]"}, 0);
  AddRow(grid, "LabelTemplate", "Template", ComboBoxCharPoints);
  ComboBoxTrianglesAfter = NewComboBox(GroupSettings, "ComboBoxTrianglesAfter", {}, -1);
  AddRow(grid, "LabelReduceTriangles", "Reduce triangles", ComboBoxTrianglesAfter);
  TrackBarOffset = new QSlider(Qt::Horizontal, GroupSettings);
  TrackBarOffset->setObjectName(QStringLiteral("TrackBarOffset"));
  // 5 lies inside QSlider's default range of 0 to 99, which is left as it is.
  TrackBarOffset->setValue(5);
  AddRow(grid, "LabelOffsetDistance", "Offset distance", TrackBarOffset, NewLabel(GroupSettings, "LabelMm", "mm"));
  client->addWidget(GroupSettings);
  // The stretch takes the spare height, so the groups stay together at the top.
  client->addStretch(1);
  FitGroups({voGroup2, GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
}

void TOTemplateOffsetFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureBaseForm::RegisterLanguageKeys(filter);
  // The same key as kGroupKeyword, without its leading exclamation mark.
  if (FAssemblyForm) FAssemblyForm->RegisterText("Mordana_Common_GroupSettings", "Settings", filter);
}

void RegisterTemplateOffsetFeatureEditor() {
  RegisterEditingEditor<TOTemplateOffsetFeatureBaseForm>("TOTemplateOffsetFeatureBaseForm");
}

namespace {
const bool kOTemplateOffsetFeatureBaseFormRegistered = (RegisterTemplateOffsetFeatureEditor(), true);
}  // namespace
