// The demonstration edition's editor of its input model.

#include "skins/qt/SFileFeatureForm_OsmarDemoUnit.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <utility>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "view/qt/voGroupControlUnit.h"

// The base constructor has already made ClientPanel, GroupFileName, EditSFile and BtnBrowse; this
// one only adds the panel and wires it to them.
TSFileFeatureForm_OsmarDemo::TSFileFeatureForm_OsmarDemo(TComponent* owner, QWidget* window)
    : TSFileFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("SFileFeatureForm_OsmarDemo"));
  setWindowTitle(QStringLiteral("Open Model File"));
  // Stays on top as every editor does; no border icons.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                                   Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
  PanelOsmarDemo = new QWidget(ClientPanel);
  PanelOsmarDemo->setObjectName(QStringLiteral("PanelOsmarDemo"));
  auto* row = new QHBoxLayout(PanelOsmarDemo);
  row->setContentsMargins(4, 4, 4, 4);
  EditFileName = new QLineEdit(PanelOsmarDemo);
  EditFileName->setObjectName(QStringLiteral("EditFileName"));
  EditFileName->setMinimumWidth(260);
  row->addWidget(EditFileName, 1);
  BtnOsmarBrowse = new QPushButton(QStringLiteral("&Browse"), PanelOsmarDemo);
  BtnOsmarBrowse->setObjectName(QStringLiteral("BtnOsmarBrowse"));
  row->addWidget(BtnOsmarBrowse);
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, PanelOsmarDemo);
  // The panel's edit stands for the file-name group.
  GroupFileName->hide();
  // Each edit follows the other (a browse fills the source's own).
  connect(EditFileName, &QLineEdit::textChanged, this, [this](const QString& text) { EditSFile->setText(text); });
  connect(EditSFile, &QLineEdit::textChanged, this, [this](const QString& text) { EditFileName->setText(text); });
  connect(BtnOsmarBrowse, &QPushButton::clicked, this, [this] { BtnOsmarBrowseClick(); });
}

void TSFileFeatureForm_OsmarDemo::FormShow() {
  TSFileFeatureBaseForm::FormShow();
  EditFileName->setText(EditSFile->text());
}

void TSFileFeatureForm_OsmarDemo::BtnOsmarBrowseClick() {
  EditSFile->setText(EditFileName->text());
  // click() works on a hidden button too. The chosen name comes back to the panel through the
  // textChanged link.
  BtnBrowse->click();
}

// The base class accepts first, so the hook runs after the source has been dealt with. An
// exception from the base skips the hook.
void TSFileFeatureForm_OsmarDemo::AcceptForm() {
  TSFileFeatureBaseForm::AcceptForm();
  // The hook may clear itself while it runs.
  if (std::function<void()> done = OnDone) done();
}

void RegisterOsmarDemoFileForm() {
  RegisterFeatureEditorClass("TSFileFeatureForm_OsmarDemo", [](TAssemblyForm* document) {
    return std::unique_ptr<IFeatureEditor>(std::make_unique<TSFileFeatureForm_OsmarDemo>(document));
  });
}

namespace {
// Initialising this constant registers the editor at program start; the comma expression only
// supplies a value for it.
const bool kOsmarDemoFileFormRegistered = (RegisterOsmarDemoFileForm(), true);
}  // namespace
