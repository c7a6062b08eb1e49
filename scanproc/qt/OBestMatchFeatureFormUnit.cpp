#include "scanproc/qt/OBestMatchFeatureFormUnit.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"

WB_REGISTER_CLASS(TOBestMatchFeatureForm);

TOBestMatchFeatureForm::TOBestMatchFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Best match"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* file = new QGridLayout;
  file->addWidget(NewLabel(PanelSettings, "LabelSetupFile", "Setup filename"), 0, 0, 1, 2);
  EditSetupFile = new QLineEdit(PanelSettings);
  EditSetupFile->setObjectName(QStringLiteral("EditSetupFile"));
  file->addWidget(EditSetupFile, 1, 0);
  BtnBrowse = NewButton(PanelSettings, "BtnBrowse", "Browse...", nullptr);
  file->addWidget(BtnBrowse, 1, 1);
  settings->addLayout(file);
  StringGridParameters = new QTableWidget(4, 3, PanelSettings);
  StringGridParameters->setObjectName(QStringLiteral("StringGridParameters"));
  // The first column is the grid's fixed one.
  StringGridParameters->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Parameters")});
  StringGridParameters->verticalHeader()->hide();
  settings->addWidget(StringGridParameters, 1);
}

void TOBestMatchFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The user sees the fixed text only, not the failure's own.
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform best match", ""};
  cycle.Operate = [](TSysModel&, TGauge*) {};
  RunRebuildCycle(cycle);
}

void RegisterBestMatchForm() {
  RegisterFeatureClass("TOBestMatchFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOBestMatchFeatureForm>(document); });
}

namespace {
const bool kRegistered = (RegisterBestMatchForm(), true);
}  // namespace
