#include "app/qt/voInfoDialogUnit.h"

#include <QVBoxLayout>

#include "app/qt/ServiceWindowsQt.h"
#include "view/qt/voInfoPanel.h"

TvoInfoDialogForm::TvoInfoDialogForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("voInfoDialogForm"));
  setWindowTitle(QStringLiteral("Info"));
  InfoPanel = new TvoInfoPanel(this);
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(InfoPanel);
  CenterOnScreen(this);
}

TvoInfoDialogForm::~TvoInfoDialogForm() {
  delete InfoPanel;
  InfoPanel = nullptr;
}

void TvoInfoDialogForm::FitHeight() {
  // Qt's height is the client height: the window frame comes on top of it
  // the way the non-client height does.
  resize(width(), InfoPanel->GetVisibleContentHeight() + 12);
}

void TvoInfoDialogForm::FormShow() {
  InfoPanel->Rebuild();
  FitHeight();
}

void TvoInfoDialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}
