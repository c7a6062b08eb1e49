/*
 * Links a spline-fit feature to the node that supplies its reference curve and lets the user
 * choose one of that node's spline names. Add changes the link at once, whereas a chosen name
 * stays in the list until Apply or OK hands it to the feature, before the base class does its own
 * part. The feature is looked up at each use and may be null.
 */
#include "editing/qt/OSplineFitFeatureBaseFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "editing/OSplineFitFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "view/qt/voGroupControlUnit.h"

TOSplineFitFeatureBaseForm::TOSplineFitFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("OSplineFitFeatureBaseForm"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupLinks = NewGroup(ClientPanel, "GroupLinks", "Reference Spline", "!Mordana_Common_GroupLinks");
  auto* grid = new QGridLayout(GroupLinks);
  grid->addWidget(NewLabel(GroupLinks, "Label1", "Pick model with reference spline:"), 0, 0, 1, 2);
  ListBoxFeatureLinkTemplate = new QListWidget(GroupLinks);
  ListBoxFeatureLinkTemplate->setObjectName(QStringLiteral("ListBoxFeatureLinkTemplate"));
  ListBoxFeatureLinkTemplate->setMaximumHeight(40);
  grid->addWidget(ListBoxFeatureLinkTemplate, 1, 0);
  BtnAddLinkTemplate = NewButton(GroupLinks, "BtnAddLinkTemplate", "Add", "!Mordana_Common_FBFAdd");
  grid->addWidget(BtnAddLinkTemplate, 1, 1, Qt::AlignTop);
  ListReferenceSpline = new QListWidget(GroupLinks);
  ListReferenceSpline->setObjectName(QStringLiteral("ListReferenceSpline"));
  ListReferenceSpline->setMaximumHeight(96);
  grid->addWidget(ListReferenceSpline, 2, 0, 1, 2);
  client->addWidget(GroupLinks);
  FitGroups({GroupLinks}, [this] { FitEditorToGroups(ClientPanel, this); });
  connect(BtnAddLinkTemplate, &QPushButton::clicked, this, [this] { BtnAddLinkTemplateClick(); });
  // A selection is only a pending choice, so it enables Apply and leaves the feature alone.
  connect(ListReferenceSpline, &QListWidget::itemSelectionChanged, this, [this] { SetApplyEnabled(true); });
}

TOSplineFitFeature* TOSplineFitFeatureBaseForm::Feature() const {
  // Null when no feature is attached or it is of another type; callers test for this.
  return dynamic_cast<TOSplineFitFeature*>(GetFeature());
}

void TOSplineFitFeatureBaseForm::FeatureFormShown() {
  ListBoxFeatureLinkTemplate->clear();
  TOSplineFitFeature* f = Feature();
  // Without a feature, template or document the link box stays empty and the spline list keeps its
  // entries.
  if (!f || !f->GetTemplate() || !FAssemblyForm) return;
  std::string name;
  FAssemblyForm->GetFeatureName(f->GetTemplate(), name);
  ListBoxFeatureLinkTemplate->addItem(QString::fromStdString(name));
  // Filled only when empty, because this also runs on mouse releases and a refill would lose a
  // selection not yet applied.
  if (ListReferenceSpline->count() == 0) FillSplineNames();
}

void TOSplineFitFeatureBaseForm::UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                             int32_t /*y*/) {
  // A tree item dropped on the feature changes the template outside this editor, so the release
  // refreshes what is shown.
  FeatureFormShown();
}

void TOSplineFitFeatureBaseForm::FillSplineNames() {
  ListReferenceSpline->clear();
  if (TOSplineFitFeature* f = Feature())
    for (const std::string& name : f->GetReferenceSplineNames())
      ListReferenceSpline->addItem(QString::fromStdString(name));
}

void TOSplineFitFeatureBaseForm::BtnAddLinkTemplateClick() {
  TOSplineFitFeature* f = Feature();
  if (!f) return;
  // A candidate that is missing or is no TFeature leaves the present template linked.
  if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->SetTemplate(candidate);
  FeatureFormShown();
  // FeatureFormShown leaves a filled list as it is, so the former template's names have to be
  // replaced here.
  FillSplineNames();
}

void TOSplineFitFeatureBaseForm::TakeSelectedSpline() {
  TOSplineFitFeature* f = Feature();
  const QList<QListWidgetItem*> selected = ListReferenceSpline->selectedItems();
  // With nothing selected the feature keeps the spline it had.
  if (f && !selected.isEmpty()) f->SelectReferenceSpline(selected.last()->text().toStdString());
}

void TOSplineFitFeatureBaseForm::BtnApplyClick() {
  // The feature needs the chosen name before the base class applies the settings; the same order
  // holds for OK.
  TakeSelectedSpline();
  TOFeatureBaseForm::BtnApplyClick();
}

void TOSplineFitFeatureBaseForm::BtnOKClick() {
  TakeSelectedSpline();
  TOFeatureBaseForm::BtnOKClick();
}

void RegisterSplineFitFeatureEditor() {
  RegisterEditingEditor<TOSplineFitFeatureBaseForm>("TOSplineFitFeatureBaseForm");
}

namespace {
// Registers the editor during static initialisation, before any code can ask for it by name from
// main.
const bool kOSplineFitFeatureBaseFormRegistered = (RegisterSplineFitFeatureEditor(), true);
}  // namespace
