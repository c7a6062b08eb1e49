#pragma once
// The windows that features open without knowing a window system: the
// program's help window, the modal warning window of an error slot, the
// rename dialog of a tree item, and the popup of a feature's menu. The
// program installs a service that shows Qt windows; batch runs keep the
// headless one, tests install the recorder.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class TAssemblyForm;
class TFeatureMenu;
class TFeatureTreeItem;
class TSFileKVXFeature;

// A help slot's picture: the file it was loaded from and its bytes, read at
// the time the slot was given the picture. The window that shows it decodes
// the bytes.
class THelpPicture : public TObject {
 public:
  // Null when the file cannot be read.
  static std::unique_ptr<THelpPicture> LoadFromFile(const std::string& fileName);
  // The picture class that stored help slots name, reported as the name path.
  std::string ClassName() const override { return "TBitmap"; }

  std::string FileName;
  std::vector<uint8_t> Data;
};

struct THelpWindowContent {
  std::string Header;
  std::string Description;
  // Valid during the call only: the window keeps a copy of what it shows.
  const THelpPicture* Picture = nullptr;
  std::string MovieFileName;
};

struct TWarningWindowContent {
  std::string Header;
  std::string Description;
  // Loaded by the window: the file itself, else below the program folder.
  std::string PictureFileName;
};

class IFeatureUIService {
 public:
  virtual ~IFeatureUIService() = default;

  virtual bool IsHelpWindowVisible() = 0;
  virtual void HideHelpWindow() = 0;
  // Translator, when given, translates the window before it is filled; the
  // window is then shown, not modal.
  virtual void ShowHelpWindow(const THelpWindowContent& content, TAssemblyForm* translator) = 0;
  // A new warning window, translated by Translator when given, shown modally.
  virtual void ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm* translator) = 0;
  // The rename dialog for a tree item, not modal.
  virtual void ShowRenameDialog(TFeatureTreeItem* item) = 0;
  // Pops a menu up at a screen point; the chosen item is clicked.
  virtual void ShowPopupMenu(TFeatureMenu& menu, int32_t x, int32_t y) = 0;
  // Register the control texts of the help window, of a warning window and of
  // the rename dialog with a document (its RegisterFormTexts).
  virtual void RegisterHelpWindowTexts(TAssemblyForm& document, const std::string& filter) = 0;
  virtual void RegisterWarningWindowTexts(TAssemblyForm& document, const std::string& filter) = 0;
  virtual void RegisterRenameDialogTexts(TAssemblyForm& document, const std::string& filter) = 0;
  // The colour dialog, starting at Color; answers false when cancelled (and
  // always without windows), else the chosen colour in Color.
  virtual bool PickColor(TColor& /*color*/) { return false; }
  // Told before the document removes Item with its branch, so that no window
  // keeps it.
  virtual void ItemDeleting(TFeatureTreeItem* /*item*/) {}
  // The import settings of the STL file ModelFile, asked by an input-file
  // source each time it loads one: the modal dialog starts from the
  // feature's mode and picture and stores what it shows back into it, on
  // Cancel too. Answers whether it was closed with OK; without windows the
  // feature's settings stand and the answer is OK.
  virtual bool ShowSTLImportDialog(TSFileKVXFeature& /*feature*/, const std::string& /*modelFile*/) { return true; }
};

// Without windows: the help window is never shown, a warning goes to the
// message sink as one text, rename dialogs and popups do nothing.
class THeadlessFeatureUIService : public IFeatureUIService {
 public:
  bool IsHelpWindowVisible() override { return false; }
  void HideHelpWindow() override {}
  void ShowHelpWindow(const THelpWindowContent&, TAssemblyForm*) override {}
  void ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm* translator) override;
  void ShowRenameDialog(TFeatureTreeItem*) override {}
  void ShowPopupMenu(TFeatureMenu&, int32_t, int32_t) override {}
  void RegisterHelpWindowTexts(TAssemblyForm&, const std::string&) override {}
  void RegisterWarningWindowTexts(TAssemblyForm&, const std::string&) override {}
  void RegisterRenameDialogTexts(TAssemblyForm&, const std::string&) override {}
};

// Records every request. The help window counts as visible between a show
// and a hide; a popup clicks the item scripted with ChoosePopupItem, if any.
class TRecordingFeatureUIService : public IFeatureUIService {
 public:
  enum class TRequestKind {
    ShowHelp,
    HideHelp,
    ShowWarning,
    ShowRename,
    ShowPopup,
    RegisterHelpTexts,
    RegisterWarningTexts,
    RegisterRenameTexts,
    PickColor,
    ItemDeleting,
    ShowSTLImport
  };
  struct TRequest {
    TRequestKind Kind = TRequestKind::ShowHelp;
    std::string Header;
    std::string Description;
    // The help picture's file, the warning's picture file name, or the STL
    // import dialog's picture as the feature held it.
    std::string PictureFile;
    std::string MovieFile;
    TAssemblyForm* Translator = nullptr;
    TFeatureTreeItem* Item = nullptr;
    int32_t X = 0;
    int32_t Y = 0;
    // The menu's item names in order.
    std::vector<std::string> MenuItems;
    std::string Filter;
  };

  bool IsHelpWindowVisible() override;
  void HideHelpWindow() override;
  void ShowHelpWindow(const THelpWindowContent& content, TAssemblyForm* translator) override;
  void ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm* translator) override;
  void ShowRenameDialog(TFeatureTreeItem* item) override;
  void ShowPopupMenu(TFeatureMenu& menu, int32_t x, int32_t y) override;
  void RegisterHelpWindowTexts(TAssemblyForm& document, const std::string& filter) override;
  void RegisterWarningWindowTexts(TAssemblyForm& document, const std::string& filter) override;
  void RegisterRenameDialogTexts(TAssemblyForm& document, const std::string& filter) override;
  // Answers the colour scripted with ChooseColor, once; else cancels.
  bool PickColor(TColor& color) override;
  void ItemDeleting(TFeatureTreeItem* item) override;
  // Records the model file (as Description); answers as scripted with
  // AnswerSTLImport, once, storing the scripted mode and picture into the
  // feature as the dialog does; else OK with the feature unchanged.
  bool ShowSTLImportDialog(TSFileKVXFeature& feature, const std::string& modelFile) override;

  // The next STL import dialog closes with OK (Accepted) or Cancel after
  // showing Mode (the import mode's ordinal) and Picture.
  void AnswerSTLImport(bool accepted, uint8_t mode, const std::string& picture);
  // The next colour dialog answers Color.
  void ChooseColor(TColor color);
  // The next popup clicks the item of that name.
  void ChoosePopupItem(const std::string& name);
  std::vector<TRequest> Requests() const;
  size_t Count() const;
  size_t Count(TRequestKind kind) const;
  // The last request, of any kind; a default request when there is none.
  TRequest Last() const;
  void Clear();

 private:
  static TRequest Request(TRequestKind kind);
  void Record(TRequest request);
  void RecordRegistration(TRequestKind kind, const std::string& filter);

  mutable std::mutex lock_;
  std::vector<TRequest> requests_;
  bool helpVisible_ = false;
  std::string popupChoice_;
  bool hasColorChoice_ = false;
  TColor colorChoice_ = 0;
  struct TSTLImportAnswer {
    bool Accepted = true;
    uint8_t Mode = 0;
    std::string Picture;
  };
  std::vector<TSTLImportAnswer> stlAnswers_;
};

// The installed service (the headless one until another is installed).
IFeatureUIService& GetFeatureUIService();
// Installs a service (nullptr restores the headless one); answers the
// previous one.
IFeatureUIService* SetFeatureUIService(IFeatureUIService* service);

class TScopedFeatureUIService {
 public:
  explicit TScopedFeatureUIService(IFeatureUIService& service) : previous_(SetFeatureUIService(&service)) {}
  ~TScopedFeatureUIService() { SetFeatureUIService(previous_); }
  TScopedFeatureUIService(const TScopedFeatureUIService&) = delete;
  TScopedFeatureUIService& operator=(const TScopedFeatureUIService&) = delete;

 private:
  IFeatureUIService* previous_;
};
