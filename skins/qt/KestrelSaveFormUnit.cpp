/*
 * Lays out the save dialog and leaves its state for the caller; it writes no file itself.
 * SaveOutputs in the skin fills EditID, runs the dialog and, once it is accepted, reads the four
 * boxes and the ID directly from the public fields.
 */
#include "skins/qt/KestrelSaveFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TKestrelSaveForm::TKestrelSaveForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KestrelSaveForm"));
  setWindowTitle(QStringLiteral("Save"));
  auto* outer = new QVBoxLayout(this);
  GroupBox1 = Named(new QGroupBox(QStringLiteral("Save Settings"), this), "GroupBox1");
  auto* grid = new QGridLayout(GroupBox1);
  Label1 = Named(new QLabel(QStringLiteral("Production Models:"), GroupBox1), "Label1");
  Label2 = Named(new QLabel(QStringLiteral("Visualization Models:"), GroupBox1), "Label2");
  Label3 = Named(new QLabel(QStringLiteral("Storage Files:"), GroupBox1), "Label3");
  Label4 = Named(new QLabel(QStringLiteral("ID/Name"), GroupBox1), "Label4");
  ChBoxSLS = Named(new QCheckBox(QStringLiteral("Output model for SLS printers"), GroupBox1), "ChBoxSLS");
  ChBoxSLA = Named(new QCheckBox(QStringLiteral("Output model for SLA printers"), GroupBox1), "ChBoxSLA");
  ChBoxOutputModel = Named(new QCheckBox(QStringLiteral("Shell"), GroupBox1), "ChBoxOutputModel");
  ChBoxModelingTree = Named(new QCheckBox(QStringLiteral("Modeling Tree (qvm)"), GroupBox1), "ChBoxModelingTree");
  // The text is a filler: SaveOutputs replaces it with the text of the tree's "Text" item when
  // there is one.
  EditID = Named(new QLineEdit(QStringLiteral("xxxx"), GroupBox1), "EditID");
  // With all four boxes ticked, a plain OK writes each output, as a command-line run does.
  for (QCheckBox* box : {ChBoxSLS, ChBoxSLA, ChBoxOutputModel, ChBoxModelingTree}) box->setChecked(true);
  grid->addWidget(Label1, 0, 0, Qt::AlignTop);
  grid->addWidget(ChBoxSLS, 0, 1);
  grid->addWidget(ChBoxSLA, 1, 1);
  grid->addWidget(Label2, 2, 0);
  grid->addWidget(ChBoxOutputModel, 2, 1);
  grid->addWidget(Label3, 3, 0);
  grid->addWidget(ChBoxModelingTree, 3, 1);
  grid->addWidget(Label4, 4, 0);
  grid->addWidget(EditID, 4, 1);
  outer->addWidget(GroupBox1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  BtnOK = Named(new QPushButton(QStringLiteral("&Ok"), this), "BtnOK");
  // As the default button, OK also answers to Enter while the cursor is in EditID.
  BtnOK->setDefault(true);
  BtnCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "BtnCancel");
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  outer->addLayout(buttons);
}
