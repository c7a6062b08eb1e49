/*
 * Connects feature code to its Qt editors and save dialog. Each editor class is entered as a
 * factory under its name, and the factory builds a form for the document it is given. The save
 * dialog goes in as a plain function that reports its result through a bool and a file name.
 */
#include "features/qt/FeatureEditorRegistryQt.h"

#include <QFileDialog>
#include <memory>

#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/PModelFeatureBaseFormUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/SFileKVXFeatureFormsUnit.h"
#include "features/qt/ejStayOnTopForm.h"

namespace {

// False on cancel, with fileName left as it was; the chosen path is written on acceptance alone.
bool QtSaveDialog(const std::string& initialDir, const std::string& initialName, const std::string& filter,
                  std::string& fileName) {
  QFileDialog dialog(FeatureMainWindow(), QString(), QString::fromStdString(initialDir));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(ModelDialogFilters(filter));
  if (!initialName.empty()) dialog.selectFile(QString::fromStdString(initialName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().front().toStdString();
  return true;
}

template <class TForm>
void RegisterEditor(const char* className) {
  // The caller of the factory owns the new editor. The name must match the string a feature asks
  // for.
  RegisterFeatureEditorClass(className, [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
    return std::make_unique<TForm>(document);
  });
}

}  // namespace

void RegisterFeatureEditorForms() {
  RegisterEditor<TPModelFeatureBaseForm>("TPModelFeatureBaseForm");
  RegisterEditor<TSFileFeatureBaseForm>("TSFileFeatureBaseForm");
  RegisterEditor<TSCopyFeatureBaseForm>("TSCopyFeatureBaseForm");
  RegisterEditor<TSFileKVXFeatureBaseForm>("TSFileKVXFeatureBaseForm");
  RegisterPartAndSourceForms();
  // Later calls repeat the registrations above but do not install the dialog again.
  static bool dialogsInstalled = false;
  if (!dialogsInstalled) {
    dialogsInstalled = true;
    SetModelSaveDialog(QtSaveDialog);
  }
}
