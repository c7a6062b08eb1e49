/*
 * Opens the windows that features ask for and brings the user's answer back to them. The help and
 * movie windows exist as long as the service, the rename dialog from its first use, and warnings,
 * menus and the colour and import dialogs for one call each. Those per-call windows run modally,
 * so the calling feature waits until the user is done. Windows with translatable texts are also
 * handed to a document, which registers their texts or translates them before they show.
 */
#include "features/qt/FeatureUIServiceQt.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QMenu>
#include <QWindow>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureMenu.h"
#include "features/SFileKVXFeatureUnit.h"
#include "features/qt/ErrorMessageFormUnit.h"
#include "features/qt/HelpFormUnit.h"
#include "features/qt/HelpOnFormUnit.h"
#include "features/qt/RenameFeatureUnit.h"
#include "features/qt/SFileKVXFeatureFormsUnit.h"

// help_ receives movie_'s raw pointer. Members are initialised in declaration order and destroyed
// in reverse, so movie_ must stay declared ahead of help_.
TQtFeatureUIService::TQtFeatureUIService()
    : movie_(std::make_unique<THelpForm>()), help_(std::make_unique<THelpOnForm>(movie_.get())) {}

// Defined here because unique_ptr needs the complete window types to delete them, and the header
// merely declares those types.
TQtFeatureUIService::~TQtFeatureUIService() = default;

bool TQtFeatureUIService::IsHelpWindowVisible() { return help_->isVisible(); }

void TQtFeatureUIService::HideHelpWindow() { help_->hide(); }

void TQtFeatureUIService::ShowHelpWindow(const THelpWindowContent& content, TAssemblyForm* translator) {
  // Translation runs before the content is set, so it works on the window's fixed texts and cannot
  // replace the new content.
  if (translator) translator->TranslateForm(help_.get());
  const THelpPicture* picture = content.Picture;
  help_->SetContent(content.Header, content.Description, picture ? picture->Data.data() : nullptr,
                    picture ? picture->Data.size() : 0, content.MovieFileName);
  // Over a modal dialog (the scan settings' Help) the help window is modal
  // itself, so that it stands above the dialog and takes the input; the
  // dialog is free again once it is closed.
  QWidget* modal = QApplication::activeModalWidget();
  // On a repeated call the help window may itself be the active modal one; it must not become its
  // own parent.
  if (modal == help_.get()) modal = nullptr;
  help_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  help_->show();
  // The native window handle may not exist before show(), so the parent is set afterwards.
  if (modal && help_->windowHandle() && modal->windowHandle())
    help_->windowHandle()->setTransientParent(modal->windowHandle());
  help_->raise();
  help_->activateWindow();
}

void TQtFeatureUIService::ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm* translator) {
  TErrorMessageForm form;
  if (translator) translator->TranslateForm(&form);
  form.SetHeader(content.Header);
  form.SetDescription(content.Description);
  form.SetImageFile(content.PictureFileName);
  // Blocks until the user closes the window; the form then goes with the stack frame.
  form.exec();
}

TFormRenameFeature& TQtFeatureUIService::RenameDialog() {
  if (!rename_) rename_ = std::make_unique<TFormRenameFeature>();
  return *rename_;
}

void TQtFeatureUIService::ShowRenameDialog(TFeatureTreeItem* item) { RenameDialog().ShowFor(item); }

void TQtFeatureUIService::ItemDeleting(TFeatureTreeItem* item) {
  // Without a dialog there is nothing to tell, and none is made for it.
  if (rename_) rename_->ItemDeleting(item);
}

namespace {

// The entries of Menu into Popup, sub-menus included.
void AddMenuEntries(QMenu& popup, TFeatureMenu& menu, std::vector<std::pair<QAction*, TFeatureMenuItem*>>& entries) {
  for (int32_t i = 0; i < menu.Count(); ++i) {
    TFeatureMenuItem* item = menu.GetItem(i);
    if (item->IsSeparator()) {
      popup.addSeparator();
      continue;
    }
    QAction* action;
    if (item->SubMenu) {
      QMenu* sub = popup.addMenu(QString::fromStdString(item->Caption));
      // A sub-menu's entries join the same flat list, so one search after the popup closes covers
      // all levels.
      AddMenuEntries(*sub, *item->SubMenu, entries);
      // The name, state and icon set below then apply to the line that opens the sub-menu.
      action = sub->menuAction();
    } else {
      // A line that only informs (a model's counts) leads with its hint, so
      // that the number says what it counts.
      const bool informs = !item->OnClick && !item->Hint.empty();
      QString caption = QString::fromStdString(item->Caption);
      // A caption of "  12" with the hint "Triangles" reads "Triangles: 12".
      if (informs) caption = QString::fromStdString(item->Hint) + QStringLiteral(": ") + caption.trimmed();
      action = popup.addAction(caption);
    }
    if (!item->Hint.empty()) action->setToolTip(QString::fromStdString(item->Hint));
    action->setObjectName(QString::fromStdString(item->Name));
    action->setEnabled(item->Enabled);
    action->setVisible(item->Visible);
    // An unchecked item is not made checkable, so it shows as a plain entry.
    if (item->Checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (item->Default) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    if (!item->PictureFile.empty()) action->setIcon(QIcon(QString::fromStdString(item->PictureFile)));
    entries.emplace_back(action, item);
  }
}

}  // namespace

void TQtFeatureUIService::ShowPopupMenu(TFeatureMenu& menu, int32_t x, int32_t y) {
  QMenu popup;
  std::vector<std::pair<QAction*, TFeatureMenuItem*>> entries;
  AddMenuEntries(popup, menu, entries);
  // Takes screen coordinates and blocks. Dismissing the menu gives null, which matches no entry,
  // so nothing is clicked.
  QAction* chosen = popup.exec(QPoint(x, y));
  for (auto& [action, item] : entries)
    if (action == chosen) {
      // The click may free the menu (a feature deleting itself): nothing is
      // touched after it.
      if (item->Enabled) item->Click();
      return;
    }
}

bool TQtFeatureUIService::PickColor(TColor& color) {
  QColorDialog dialog(QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)));
  // The same dialog on every desktop, which the operators' instructions show.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // On cancel the caller's colour stays unchanged.
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor chosen = dialog.selectedColor();
  color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
  return true;
}

void TQtFeatureUIService::RegisterHelpWindowTexts(TAssemblyForm& document, const std::string& filter) {
  document.RegisterFormTexts(help_.get(), filter);
}

void TQtFeatureUIService::RegisterWarningWindowTexts(TAssemblyForm& document, const std::string& filter) {
  // A warning window exists only while it shows, so a temporary one supplies the texts.
  TErrorMessageForm form;
  document.RegisterFormTexts(&form, filter);
}

void TQtFeatureUIService::RegisterRenameDialogTexts(TAssemblyForm& document, const std::string& filter) {
  // Registering creates the rename dialog if it has not been used yet.
  document.RegisterFormTexts(&RenameDialog(), filter);
}

bool TQtFeatureUIService::ShowSTLImportDialog(TSFileKVXFeature& feature, const std::string& modelFile) {
  TSFileKVX_STLimportForm dialog(feature.GetAssemblyForm());
  // The feature and file must be bound before exec, which does not return until the dialog closes.
  dialog.Bind(&feature, modelFile);
  return dialog.exec() == QDialog::Accepted;
}
