/*
 * Adds an extrude length to the spline cut editor, copies it between the edit field and the
 * feature, and draws the feature's preview wall. Loading goes from feature to field; applying goes
 * from field to feature, after which the base class previews the cut. Each override runs its base
 * version too, and the feature is looked up again at every use, so with no feature of the matching
 * type only the base behaviour remains.
 */
#include "hearing/features/qt/OSplineCutAndExtrudeFeatureBaseFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "hearing/features/OSplineCutAndExtrudeFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

TOSplineCutAndExtrudeFeatureBaseForm::TOSplineCutAndExtrudeFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOSplineCutFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Cut and extrude"));
  // The cast relies on the base constructor having given ClientPanel a QVBoxLayout. Inserting at
  // index 0 then puts the group above the button row.
  auto* client = static_cast<QVBoxLayout*>(ClientPanel->layout());
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", nullptr);
  FSettingsGrid = new QGridLayout(GroupSettings);
  editExtrudeSize = NewRangeEdit<TPBNumEdit>(GroupSettings, "editExtrudeSize", 0, 1000, 5, 2);
  AddRow(FSettingsGrid, "Label1", "Extrude length", editExtrudeSize, NewLabel(GroupSettings, "Label2", "mm"));
  client->insertWidget(0, GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
}

TOSplineCutAndExtrudeFeatureBaseForm::~TOSplineCutAndExtrudeFeatureBaseForm() = default;

TOSplineCutAndExtrudeFeature* TOSplineCutAndExtrudeFeatureBaseForm::ExtrudeFeature() const {
  return dynamic_cast<TOSplineCutAndExtrudeFeature*>(GetFeature());
}

void TOSplineCutAndExtrudeFeatureBaseForm::CopySettingsToFeature() {
  TOSplineCutFeatureBaseForm::CopySettingsToFeature();
  // FLoading is true only while GetSettingsFromFeature sets the field, so a copy triggered by that
  // load does not write back to the feature.
  if (FLoading) return;
  if (TOSplineCutAndExtrudeFeature* f = ExtrudeFeature())
    f->ExtrudeSize = static_cast<float>(editExtrudeSize->GetValue());
}

void TOSplineCutAndExtrudeFeatureBaseForm::GetSettingsFromFeature() {
  TOSplineCutFeatureBaseForm::GetSettingsFromFeature();
  TOSplineCutAndExtrudeFeature* f = ExtrudeFeature();
  if (!f) return;
  FLoading = true;
  editExtrudeSize->SetValue(f->ExtrudeSize);
  FLoading = false;
}

void TOSplineCutAndExtrudeFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOSplineCutFeatureBaseForm::OpenGLDraw(mode);
  TOSplineCutAndExtrudeFeature* f = ExtrudeFeature();
  TSysModel* wall = f ? f->GetPreviewWall() : nullptr;
  // The wall belongs to mode 1, while the base class draws the curve and the cut preview in mode
  // 0.
  if (mode != 1 || !wall || wall->Facets.Count == 0) return;
  TVector3f direction{1, 0, 0};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(direction);
  wall->TransparencyLevel = 100;
  DrawSysModel(wall, direction, 1, false, 1, nullptr, true, 1);
}

void TOSplineCutAndExtrudeFeatureBaseForm::BtnApplyClick() {
  // The base Apply calls PreviewCut, so the new length has to be in the feature before it runs.
  CopySettingsToFeature();
  TOSplineCutFeatureBaseForm::BtnApplyClick();
}

void TOSplineCutAndExtrudeFeatureBaseForm::GroupSettingsCollapse() {
  // The form follows the group's height.
  resize(width(), sizeHint().height());
}
