#pragma once
// The windows features open, as Qt windows: the program's one help window
// and movie window, a modal warning window per message, the shared rename
// dialog (made when first needed), popup menus and the colour dialog.

#include <memory>

#include "features/FeatureUIService.h"

class TErrorMessageForm;
class TFormRenameFeature;
class THelpForm;
class THelpOnForm;

class TQtFeatureUIService : public IFeatureUIService {
 public:
  TQtFeatureUIService();
  ~TQtFeatureUIService() override;

  bool IsHelpWindowVisible() override;
  void HideHelpWindow() override;
  void ShowHelpWindow(const THelpWindowContent& content, TAssemblyForm* translator) override;
  void ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm* translator) override;
  void ShowRenameDialog(TFeatureTreeItem* item) override;
  void ShowPopupMenu(TFeatureMenu& menu, int32_t x, int32_t y) override;
  void RegisterHelpWindowTexts(TAssemblyForm& document, const std::string& filter) override;
  void RegisterWarningWindowTexts(TAssemblyForm& document, const std::string& filter) override;
  void RegisterRenameDialogTexts(TAssemblyForm& document, const std::string& filter) override;
  // A modal colour dialog starting at Color.
  bool PickColor(TColor& color) override;

  // The document calls this before it deletes an item with its branch.
  void ItemDeleting(TFeatureTreeItem* item) override;
  // The STL import dialog, modal, owned by the feature's document.
  bool ShowSTLImportDialog(TSFileKVXFeature& feature, const std::string& modelFile) override;

  THelpOnForm& HelpWindow() { return *help_; }
  THelpForm& MovieWindow() { return *movie_; }
  TFormRenameFeature& RenameDialog();

 private:
  std::unique_ptr<THelpForm> movie_;
  std::unique_ptr<THelpOnForm> help_;
  std::unique_ptr<TFormRenameFeature> rename_;
};
