/*
 * Offers two fixed lists of sizes and an OK button. The skin's ShowOptions selects the entries
 * nearest to the tree's values before the dialog runs and turns the chosen positions back into
 * millimetres afterwards, so the entries' order is part of the contract.
 */
#include "skins/qt/KestrelSkinOptionsFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TKestrelSkinOptionsForm::TKestrelSkinOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KestrelSkinOptionsForm"));
  setWindowTitle(QStringLiteral("Options"));
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel(QStringLiteral("Vent Size"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ComboBoxVentSize = new QComboBox(this);
  ComboBoxVentSize->setObjectName(QStringLiteral("ComboBoxVentSize"));
  // Entry i means 0.5 * (i + 1) mm in KestrelVentValues; a changed list needs that function and
  // KestrelVentSizeIndex changed too.
  ComboBoxVentSize->addItems(
      {QStringLiteral("0.5 mm."), QStringLiteral("1.0 mm."), QStringLiteral("1.5 mm."), QStringLiteral("2.0 mm.")});
  // 1.5 mm stays selected when the tree's value cannot be read.
  ComboBoxVentSize->setCurrentIndex(2);
  Label2 = new QLabel(QStringLiteral("Shell Thickness"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  ComboBoxShellThickness = new QComboBox(this);
  ComboBoxShellThickness->setObjectName(QStringLiteral("ComboBoxShellThickness"));
  // Entry i means 0.5 + 0.1 * i mm in KestrelWallThickness.
  ComboBoxShellThickness->addItems({QStringLiteral("0.5 mm."), QStringLiteral("0.6 mm."), QStringLiteral("0.7 mm."),
                                    QStringLiteral("0.8 mm."), QStringLiteral("0.9 mm.")});
  ComboBoxShellThickness->setCurrentIndex(2);
  BtnOK = new QPushButton(QStringLiteral("&OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(ComboBoxVentSize, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(ComboBoxShellThickness, 1, 1);
  grid->addWidget(BtnOK, 2, 1, Qt::AlignRight);
  setFixedSize(sizeHint().expandedTo(QSize(240, 0)));
}
