/*
 * Measures the flatness of a selected plane on the linked model and shows it on the Settings tab.
 * Rebuild lends the model to the measuring component, runs it and turns a failure into a message
 * to the user. The component keeps the result, which BtnApplyClick reads for the label once the
 * base's Apply has run the rebuild.
 */
#include "inspection/qt/IFlatnessMeasureFeatureFormUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "inspection/ecMeasure3DComponentA.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TIFlatnessMeasureFeatureForm);

TIFlatnessMeasureFeatureForm::TIFlatnessMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window), ecMeasure3DComponentA1(std::make_unique<TecMeasure3DComponentA>()) {
  setWindowTitle(QStringLiteral("Flatness measure"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  LabelPlaneFlatness = NewLabel(TabSheetSettings, "LabelPlaneFlatness", "Plane flatness: -");
  settings->addWidget(LabelPlaneFlatness);
  settings->addStretch();
  PageControl1->setCurrentWidget(TabSheetSettings);
  // Apply shows the value; the base's Apply only rebuilds.
  disconnect(BtnApply, &QPushButton::clicked, this, nullptr);
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
}

TIFlatnessMeasureFeatureForm::~TIFlatnessMeasureFeatureForm() = default;

void TIFlatnessMeasureFeatureForm::Rebuild() {
  // Returns before the rebuild starts, so the success flag keeps its former value.
  if (AnInputNeedsRebuild()) return;
  try {
    BeginRebuild(1);
    TSysModel* model = LinkedModelItem() ? LinkedModel() : nullptr;
    // BeginRebuild tests the model only when the form has a selection handler box; this covers a
    // form without one. The exception is caught below and shown like any other failure.
    if (!model) {
      EndRebuild(1);
      throw EInspectionModel("model is nil");
    }
    TecMeasure3DComponentA& c = *ecMeasure3DComponentA1;
    c.MeasureMethod = mmPlaneFlatnessSelected;
    c.Model = model;
    c.Gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
    c.ProgressStart = 0;
    c.ProgressEnd = 100;
    const int32_t result = c.Execute();
    // The component keeps no pointer to a model that may go.
    c.Model = nullptr;
    if (result != 0) throw EInspectionModel(c.MessageText);
    EndRebuild(1);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to measure (%s)", {e.Message()}));
  }
}

void TIFlatnessMeasureFeatureForm::BtnApplyClick() {
  TIFeatureForm::BtnApplyClick();
  // Four decimals: 0.01234 reads 0.0123.
  LabelPlaneFlatness->setText(
      QString::fromStdString(Format("Plane flatness: %4.4f", {double(ecMeasure3DComponentA1->GetPlaneFlatness())})));
}

void RegisterFlatnessMeasureForm() {
  // Flatness measures have no file code and are not stored.
  const std::string name = "TIFlatnessMeasureFeatureForm";
  // The factory runs after this function has returned, so it captures the name by value.
  RegisterFeatureClass(name, [name](TAssyForm* document) -> std::unique_ptr<TObject> {
    auto form = std::make_unique<TIFlatnessMeasureFeatureForm>(document);
    form->setObjectName(QString::fromStdString(InspectionFormName(name)));
    return form;
  });
}
