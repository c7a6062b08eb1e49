/*
 * Keeps one replaceable dialog callback for the process and asks it for model files, falling back
 * to Qt's own file dialog while none is installed.
 */
#include "features/qt/ModelFilesDialogQt.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "features/qt/ejStayOnTopForm.h"

namespace {

TModelFilesDialog& FilesDialogSlot() {
  // Built on first call, so a dialog can be installed even during static initialisation.
  static TModelFilesDialog dialog;
  return dialog;
}

bool QtFilesDialog(std::vector<std::string>& files) {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      FeatureMainWindow(), QStringLiteral("Open"), QString(),
      QStringLiteral("Model files (*.stl *.STL *.pts *.PTS *.pta *.z3 *.wrl *.obj *.ply);;All files (*)"));
  for (const QString& file : chosen) files.push_back(file.toStdString());
  return !chosen.isEmpty();
}

}  // namespace

TModelFilesDialog SetModelFilesDialog(TModelFilesDialog dialog) {
  // The move leaves the slot's value unspecified, so the assignment after it must follow before
  // anything reads the slot.
  TModelFilesDialog previous = std::move(FilesDialogSlot());
  FilesDialogSlot() = std::move(dialog);
  return previous;
}

bool RunModelFilesDialog(std::vector<std::string>& files) {
  // The Qt fallback only appends, so without this a reused list would keep its old names; after a
  // cancel there it stays empty.
  files.clear();
  // A copy, so that a one-shot answer can take itself out while it runs.
  const TModelFilesDialog dialog = FilesDialogSlot();
  return dialog ? dialog(files) : QtFilesDialog(files);
}
