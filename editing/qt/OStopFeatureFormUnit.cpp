/*
 * Ends the program from within the feature tree: a rebuild with the box checked queues a request,
 * and the event loop closes the main window later.
 */
#include "editing/qt/OStopFeatureFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"

WB_REGISTER_CLASS(TOStopFeatureForm);

void RequestProgramEnd() {
  // Queued so that the rebuild that asked can return first; closing at once could destroy forms
  // still in use further up the call stack.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // Closing a visible main window runs its close handling, which may refuse. Quitting
        // directly is left for when no such window exists.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            w->close();
            return;
          }
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
}

TOStopFeatureForm::TOStopFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  auto* settings = new QVBoxLayout(PanelSettings);
  // Starts unchecked, so a newly added feature does not end the program on its first rebuild.
  ChBoxStop = NewCheckBox(PanelSettings, "ChBoxStop", "Stop", /*checked=*/false);
  settings->addWidget(ChBoxStop);
  settings->addStretch(1);
}

TOStopFeatureForm::~TOStopFeatureForm() = default;

void TOStopFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform stop (%s)", ""};
  cycle.Operate = [this](TSysModel&, TGauge*) {
    if (ChBoxStop->isChecked()) RequestProgramEnd();
  };
  RunRebuildCycle(cycle);
}

void RegisterStopForm() {
  RegisterFeatureClass("TOStopFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOStopFeatureForm>(document); });
  TFixedRecordLayout layout;
  layout.Kind = afOStop;
  layout.BlockSize = 224;
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxStop")};
  RegisterTreeFileKind(afOStop, LoadingFixedRecord(std::move(layout)));
}

namespace {
const bool kOStopFeatureFormRegistered = (RegisterStopForm(), true);
}  // namespace
