/*
 * A small modal dialog that makes the user pick one entry from a list of faceplate systems. The
 * constructor fills the drop-down in list order, so its index is also the index into FSystems, and
 * OK stays disabled until an entry is chosen. ChooseFaceplateSystem runs the dialog and returns a
 * system however it was closed.
 */
#include "production/qt/FreskoChooseFaceplateSystemFormUnit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFreskoChooseFaceplateSystemForm::TFreskoChooseFaceplateSystemForm(const std::vector<std::string>& systems,
                                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FSystems(systems) {
  setObjectName(QStringLiteral("FreskoChooseFaceplateSystemForm"));
  setWindowTitle(QStringLiteral("Choose Faceplate System"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("The order does not specify the faceplate system."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(QStringLiteral("Please select the proper system for this shell:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  ComboBoxFaceplateSystem = new QComboBox(this);
  ComboBoxFaceplateSystem->setObjectName(QStringLiteral("ComboBoxFaceplateSystem"));
  for (const std::string& s : systems) ComboBoxFaceplateSystem->addItem(QString::fromStdString(s));
  // Adding the first item to an empty combo box selects it, so the selection is cleared to force a
  // deliberate choice.
  ComboBoxFaceplateSystem->setCurrentIndex(-1);
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  // The change signal is connected further down, so the clearing above does not reach the handler
  // and the button must be disabled here.
  BtnOK->setEnabled(false);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(ComboBoxFaceplateSystem);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ComboBoxFaceplateSystem, &QComboBox::currentIndexChanged, this, [this] { ComboBoxFaceplateSystemChange(); });
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  // The size must be settled before the move, because centring subtracts half of the dialog's own
  // rectangle.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TFreskoChooseFaceplateSystemForm::ComboBoxFaceplateSystemChange() {
  BtnOK->setEnabled(ComboBoxFaceplateSystem->currentIndex() >= 0);
}

std::string TFreskoChooseFaceplateSystemForm::SelectedSystem() const {
  const int index = ComboBoxFaceplateSystem->currentIndex();
  if (index >= 0 && index < static_cast<int>(FSystems.size())) return FSystems[static_cast<size_t>(index)];
  return FSystems.empty() ? std::string() : FSystems.front();
}

std::string ChooseFaceplateSystem(const std::vector<std::string>& systems) {
  TFreskoChooseFaceplateSystemForm form(systems);
  // The result of exec is not looked at: after Escape the current pick still counts, or the first
  // system if there is none.
  form.exec();
  return form.SelectedSystem();
}
