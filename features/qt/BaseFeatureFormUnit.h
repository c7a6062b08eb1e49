#pragma once
// The base of every feature form: the window beside the 3-D view in which a
// feature is edited. It knows its document, the tree item or feature object
// it edits, places itself once at its first show and leaves the document's
// open-editor slot when it hides. Editors of feature objects and the forms
// that are the feature both derive from it.

#include <cstdint>
#include <string>

#include "features/FeatureEditor.h"
#include "features/qt/ejStayOnTopForm.h"

class TComponent;

class TBaseFeatureForm : public TStayOnTopForm, public IFeatureEditor {
  Q_OBJECT
 public:
  // The document is Owner when Owner is one, else none. Window is the
  // window to stay above (the main window when null).
  explicit TBaseFeatureForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  // Leaves the document's open-editor slot when it still names this form.
  ~TBaseFeatureForm() override;

  // ---- IFeatureEditor
  TAssemblyForm* GetAssemblyForm() const override { return FAssemblyForm; }
  void SetAssemblyForm(TAssemblyForm* value) override { FAssemblyForm = value; }
  TFeatureTreeItem* GetTreeItem() const override { return FTreeItem; }
  void SetTreeItem(TFeatureTreeItem* value) override { FTreeItem = value; }
  // The tree item's Data when there is an item, else the feature object.
  TObject* GetFeature() const override;
  // Takes feature objects only; the tree item is then dropped.
  void SetFeature(TObject* value) override;
  void Show() override { show(); }
  void Hide() override { hide(); }
  bool GetVisible() const override { return isVisible(); }
  // Descendants fill their controls with FLoadingSettings set; the base only
  // sets and clears it.
  void GetSettingsFromFeature() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // With a tree item: rebuilds its feature; then closes.
  void AcceptForm() override;
  void CancelForm() override;
  void PlaceAt(TPoint screenPoint) override { move(screenPoint.X, screenPoint.Y); }

  // Closes the form unless its close query refuses; answers whether it
  // closed.
  bool CloseForm();
  bool FirstShow() const { return FFirstShow; }
  bool LoadingSettings() const { return FLoadingSettings; }

  // The form as an object of the system (what tree items and documents
  // hold).
  TObject* AsObject() { return static_cast<IFeatureEditor*>(this); }

 protected:
  // Run at every show and hide that the program asks for (not those of the
  // window system); descendants extend them.
  virtual void FormShow();
  virtual void FormHide();
  // Whether the form may close now.
  virtual bool FormCloseQuery() { return true; }

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape cancels like the Cancel button.
  void reject() override { CancelForm(); }

  TAssemblyForm* FAssemblyForm = nullptr;
  TFeatureTreeItem* FTreeItem = nullptr;
  TObject* FFeature = nullptr;
  bool FFirstShow = true;
  bool FLoadingSettings = false;

 private:
  void LeaveDocument();
};

// The form behind an editor of the system, or null.
TBaseFeatureForm* AsFeatureForm(IFeatureEditor* editor);
