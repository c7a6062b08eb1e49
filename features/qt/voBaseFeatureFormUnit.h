#pragma once
// The form that is the feature, of the older design: its controls hold the
// feature's parameters, and it answers the feature interface itself through
// the state that every feature keeps. Concrete forms override Rebuild.

#include <cstdint>
#include <memory>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureMenu.h"
#include "features/FeatureSharedState.h"
#include "features/qt/BaseFeatureFormUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "platform/Reflection.h"

class QWidget;
class TRegistry;

// The feature interface's Visible is whether the feature's result shows in
// the view; the editor's is whether its window shows. A form is both, so the
// interface's one is answered under another name.
class TFeatureFormInterface : public IFeatureInterface {
 public:
  bool GetVisible() const final { return GetFeatureVisible(); }
  virtual bool GetFeatureVisible() const = 0;

 protected:
  ~TFeatureFormInterface() = default;
};

class TvoBaseFeatureForm : public TBaseFeatureForm, public TFeatureFormInterface, public IStreamLoadingForm {
  Q_OBJECT
  WB_CLASS(TvoBaseFeatureForm, TObject)

 public:
  // The document is Creator when that is one, else Owner when that is one.
  // State rsNeedsRebuild, shown in the tree, hidden, progress 0 to 100.
  explicit TvoBaseFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  // Unlinks this form's item from every input and dependant.
  ~TvoBaseFeatureForm() override;

  // ---- The rebuild bracket of a form: no test of the inputs.
  virtual void BeginRebuild(uint8_t mode);
  virtual void EndRebuild(uint8_t mode);
  // Makes Panel the whole client area and sizes the form to it; a panel in
  // the form's layout is left the only widget the layout shows.
  void ShowPanel(QWidget* panel);

  // The per-user settings store of the forms, opened when first asked.
  TRegistry& Settings();
  TFeatureMenu& GetPopupMenu() { return FPopupMenu; }
  const TFeatureSharedState& Shared() const { return FShared; }

  void PopupMenuMR_VisibleClick(TObject* sender);  // NOLINT(readability-identifier-naming)
  void PopupMenuMR_RebuildClick(TObject* sender);  // NOLINT(readability-identifier-naming)
  void PopupMenuMR_EditClick(TObject* sender);     // NOLINT(readability-identifier-naming)
  void PopupMenuMR_RenameClick(TObject* sender);   // NOLINT(readability-identifier-naming)

  // ---- IFeatureEditor and IFeatureInterface (both have these)
  TAssemblyForm* GetAssemblyForm() const override { return FAssemblyForm; }
  void SetAssemblyForm(TAssemblyForm* value) override;
  TFeatureTreeItem* GetTreeItem() const override { return FTreeItem; }
  void SetTreeItem(TFeatureTreeItem* item) override;
  bool GetFeatureVisible() const override { return FShared.Visible; }
  void SetVisible(bool value) override;
  TFeatureModelList* GetModelList() override { return nullptr; }
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void OpenGLDraw(int32_t /*mode*/) override {}

  // ---- IFeatureInterface
  bool GetShowState() const override { return FShared.ShowState; }
  void SetShowState(bool value) override { FShared.SetShowState(value); }
  uint8_t GetStateDisplayMode() const override { return FShared.StateDisplayMode; }
  void SetStateDisplayMode(uint8_t value) override { FShared.SetStateDisplayMode(value); }
  TRebuildState GetState() const override { return FShared.State; }
  void SetState(TRebuildState value) override { FShared.SetState(value); }
  TFeatureLinkList* GetDependants() override { return &FShared.Dependants; }
  TFeatureLinkList* GetInputs() override { return &FShared.Inputs; }
  bool GetRebuildSucceeded() const override { return FShared.RebuildSucceeded; }
  void SetRebuildSucceeded(bool value) override { FShared.RebuildSucceeded = value; }
  int32_t GetProgressMin() const override { return FShared.ProgressMin; }
  void SetProgressMin(int32_t value) override { FShared.ProgressMin = value; }
  int32_t GetProgressMax() const override { return FShared.ProgressMax; }
  void SetProgressMax(int32_t value) override { FShared.ProgressMax = value; }
  void GetHelpImageLargeName(int32_t index, std::string& name) override;
  void GetHelpImageSmallName(int32_t index, std::string& name) override;
  const THelpPicture* GetHelpImageSmall(int32_t index) override;
  void SetHelpKey(const std::string& key, int32_t index) override { FShared.SetHelpKey(key, index); }
  void SetHelpImageLarge(const std::string& fileName, int32_t index) override;
  void SetHelpImageSmall(const std::string& fileName, int32_t index) override;
  // Forms keep help and error texts as 8-bit text.
  void SetHelpHeader(const std::string& text, int32_t index) override;
  void SetHelpDescription(const std::string& text, int32_t index) override;
  void SetHelpAVI(const std::string& fileName, int32_t index) override { FShared.SetHelpAVI(fileName, index); }
  void SetErrorKey(const std::string& key, int32_t index) override { FShared.SetErrorKey(key, index); }
  void SetErrorHeader(const std::string& text, int32_t index) override;
  void SetErrorDescription(const std::string& text, int32_t index) override;
  void SetErrorImage(const std::string& fileName, int32_t index) override { FShared.SetErrorImage(fileName, index); }
  void ShowHelp(TObject* caller, int32_t index) override;
  void ShowHelpByKey(const std::string& key) override;
  void ShowError(int32_t index) override;
  void ShowErrorByKey(const std::string& key) override;
  void RemoveDependant(TFeatureTreeItem* item) override { FShared.RemoveDependant(item); }
  void RemoveInput(TFeatureTreeItem* item) override { FShared.RemoveInput(item); }
  bool AddDependant(TFeatureTreeItem* item) override { return FShared.AddDependant(item); }
  // The dependant model nodes that need it.
  void RebuildDependants() override;
  // A form does not hide the dependants it marks.
  void InvalidateDependants() override { FShared.InvalidateDependants(/*hideDependants=*/false); }
  void GetFormState(TFeatureFormState& state) override { FShared.GetFormState(state); }
  void InitFormState(TFeatureFormState& state) override { FShared.InitFormState(state); }
  void SetFormState(TFeatureFormState& state) override { FShared.SetFormState(state); }
  bool Draw2D(TMetafile*& /*picture*/) override { return false; }
  void AddFeatureLink(TFeatureTreeItem* /*item*/) override {}
  void Rebuild() override {}
  void SetProgress(TGauge* gauge, float percent) override;
  void PopupMenu(int32_t x, int32_t y) override;
  void UpdateStateDisplay() override { FShared.UpdateStateDisplay(); }
  // Becomes the document's open editor and shows itself.
  IFeatureEditor* ShowForm() override;

  // Set by the feature-tree file's reader while it sets the controls:
  // change handlers ignore changes meanwhile.
  bool FLoading = false;
  void SetStreamLoading(bool loading) override { FLoading = loading; }
  int64_t FRebuildStart = 0;
  int64_t FRebuildEnd = 0;
  // Seconds.
  float FLastRebuildTime = 0;
  float FTotalRebuildTime = 0;

 protected:
  TFeatureSharedState FShared;
  TFeatureMenu FPopupMenu;
  TFeatureMenuItem* FVisibleItem = nullptr;
  TFeatureMenuItem* FRebuildItem = nullptr;
  TFeatureMenuItem* FEditItem = nullptr;
  TFeatureMenuItem* FRenameItem = nullptr;

 private:
  std::unique_ptr<TRegistry> FSettings;
};
