/*
 * Ties the Apply button to pending edits: a new length, a click on the checkbox, a direction swap,
 * a clear or a moved point enables it, and Apply stores the settings, rebuilds the feature and
 * disables it again. The length also reaches the feature as soon as it changes, whereas the
 * checkbox state waits until the settings are copied. Static initialisation of this file registers
 * the factories for all three spline cut editors.
 */
#include "hearing/features/qt/OSplineCutAndExtrudeToPlaneFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "hearing/features/OSplineCutAndExtrudeToPlaneFeatureUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

TOSplineCutAndExtrudeToPlaneFeatureBaseForm::TOSplineCutAndExtrudeToPlaneFeatureBaseForm(TComponent* owner,
                                                                                         QWidget* window)
    : TOSplineCutAndExtrudeFeatureBaseForm(owner, window) {
  ChBoxSwapNormals = NewCheckBox(GroupSettings, "ChBoxSwapNormals", "Swap normals", false);
  // rowCount() is the index just past the last row, so the checkbox gets a row of its own below
  // the length and spans three columns.
  FSettingsGrid->addWidget(ChBoxSwapNormals, FSettingsGrid->rowCount(), 0, 1, 3);
  GroupLinks = NewGroup(ClientPanel, "GroupLinks", "Links", "!Mordana_Common_GroupLinks");
  auto* links = new QGridLayout(GroupLinks);
  links->addWidget(NewLabel(GroupLinks, "LabelExtrude", "Extrude"), 0, 0);
  ListBoxExtrude = new QListWidget(GroupLinks);
  ListBoxExtrude->setObjectName(QStringLiteral("ListBoxExtrude"));
  ListBoxExtrude->setMaximumHeight(40);
  links->addWidget(ListBoxExtrude, 0, 1, 1, 2);
  BtnAddExtrudeLink = NewButton(GroupLinks, "BtnAddExtrudeLink", "Add", nullptr);
  BtnClearLinks = NewButton(GroupLinks, "BtnClearLinks", "Clear", nullptr);
  links->addWidget(BtnAddExtrudeLink, 1, 1);
  links->addWidget(BtnClearLinks, 1, 2);
  // The settings group already sits at index 0, so index 1 gives the order settings, links,
  // buttons, stretch.
  static_cast<QVBoxLayout*>(ClientPanel->layout())->insertWidget(1, GroupLinks);
  // The document offers no feature to link: the group stays hidden, and a
  // link comes only from a tree file.
  GroupLinks->setVisible(false);
  // The base constructor made the same call before the checkbox row existed; here the group has
  // its full content.
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  editExtrudeSize->OnChangeValue = [this](TObject*) { editExtrudeSizeChange(); };
  connect(ChBoxSwapNormals, &QCheckBox::clicked, this, [this] { ChBoxSwapNormalsClick(); });
  connect(BtnAddExtrudeLink, &QPushButton::clicked, this, [this] { BtnAddExtrudeLinkClick(); });
  connect(BtnClearLinks, &QPushButton::clicked, this, [this] { BtnClearLinksClick(); });
}

TOSplineCutAndExtrudeToPlaneFeatureBaseForm::~TOSplineCutAndExtrudeToPlaneFeatureBaseForm() = default;

TOSplineCutAndExtrudeToPlaneFeature* TOSplineCutAndExtrudeToPlaneFeatureBaseForm::PlaneFeature() const {
  return dynamic_cast<TOSplineCutAndExtrudeToPlaneFeature*>(GetFeature());
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::CopySettingsToFeature() {
  TOSplineCutAndExtrudeFeatureBaseForm::CopySettingsToFeature();
  // The early return in the base method ends only that method, so the loading check has to be
  // repeated at this level.
  if (FLoading) return;
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature()) f->SwapNormals = ChBoxSwapNormals->isChecked();
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::GetSettingsFromFeature() {
  TOSplineCutAndExtrudeFeatureBaseForm::GetSettingsFromFeature();
  // QCheckBox emits clicked only for user action, not for setChecked, so loading this value does
  // not run ChBoxSwapNormalsClick and does not enable Apply.
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature()) ChBoxSwapNormals->setChecked(f->SwapNormals);
}

// Writes the length straight into the feature without rebuilding it; the rebuild waits for Apply.
// The value is narrowed to float, as in CopySettingsToFeature.
void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::editExtrudeSizeChange() {
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature())
    f->ExtrudeSize = static_cast<float>(editExtrudeSize->GetValue());
  SetApplyEnabled(true);
}

// The new state stays in the checkbox until CopySettingsToFeature moves it to the feature.
void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::ChBoxSwapNormalsClick() { SetApplyEnabled(true); }

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::Button1Click() {
  TOSplineCutAndExtrudeFeatureBaseForm::Button1Click();
  SetApplyEnabled(true);
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::btnClearClick() {
  TOSplineCutAndExtrudeFeatureBaseForm::btnClearClick();
  // Clearing the curve also drops the feature's prism reference. Only the pointer is reset here;
  // nothing is deleted through it.
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature()) f->PrismReference = nullptr;
  SetApplyEnabled(true);
}

// Does not call the base Apply, which would only preview the cut. The settings are copied first
// and Previewing is switched off before Rebuild, so the rebuild sees the new values and runs
// outside preview mode.
void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::BtnApplyClick() {
  CopySettingsToFeature();
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature()) {
    f->Previewing = false;
    f->Rebuild();
  }
  SetApplyEnabled(false);
  Redraw();
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x,
                                                              int32_t y) {
  TOSplineCutAndExtrudeFeatureBaseForm::UserMouseUp(button, shift, x, y);
  // PointMoved is read after the base call has run the feature's MouseUp, so the flag must still
  // hold its value at that point for a drag to enable Apply.
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature(); f && f->PointMoved) SetApplyEnabled(true);
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::BtnAddExtrudeLinkClick() {
  TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature();
  if (!f) return;
  // A null candidate, or one that is not a TFeature, fails the cast and leaves the present link as
  // it was.
  if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkExtrudeModel(candidate);
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::BtnClearLinksClick() {
  if (TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature()) f->ClearExtrudeLink();
}

void TOSplineCutAndExtrudeToPlaneFeatureBaseForm::FeatureFormShown() {
  TOSplineCutAndExtrudeFeatureBaseForm::FeatureFormShown();
  // Emptied before the early return, so a feature without a link shows an empty list rather than
  // the previous entry. With a link, the list holds exactly one name.
  ListBoxExtrude->clear();
  TOSplineCutAndExtrudeToPlaneFeature* f = PlaneFeature();
  if (!f || !f->GetExtrudeLink() || !FAssemblyForm) return;
  std::string name;
  FAssemblyForm->GetFeatureName(f->GetExtrudeLink(), name);
  ListBoxExtrude->addItem(QString::fromStdString(name));
}

// Maps each class name to a factory that passes the document as owner and leaves the window null.
// The caller owns the editor through the unique_ptr. The name strings are lookup keys, so renaming
// a class does not by itself change them.
void RegisterSplineCutEditors() {
  RegisterFeatureEditorClass("TOSplineCutFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOSplineCutFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOSplineCutAndExtrudeFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOSplineCutAndExtrudeFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOSplineCutAndExtrudeToPlaneFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOSplineCutAndExtrudeToPlaneFeatureBaseForm>(document);
                             });
}

namespace {
// The comma expression runs the registration for its side effect and yields true, so it happens
// while this file's static objects are initialised, with no explicit call.
const bool kSplineCutEditorsRegistered = (RegisterSplineCutEditors(), true);
}  // namespace
