#pragma once
// The base of the feature objects: features of the newer design, plain
// objects that keep their parameters as published properties, run their
// operation in Rebuild and are edited by a separate editor. The document owns
// them; everything outside a feature's own unit reaches it through
// IFeatureInterface.
//
// Construction: a descendant sets its rebuild options and builds its own
// parts in its constructor; one whose UpdateLanguage adds texts calls it at
// the end of its constructor, since a base constructor cannot reach the
// descendant's override.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/BaseFeatureUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureMenu.h"
#include "features/FeatureSharedState.h"
#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"

namespace pugi {
class xml_node;
}
class TGauge;
class TKVXOpenGLID;
class TStream;

// How a feature may be rebuilt in the background.
WB_ENUM(TFeatureRebuildOption, uint8_t, foBackgroundRebuild, foAbortable, foAbortViaGauge, foKillOnAbort);
using TFeatureRebuildOptions = TSet<TFeatureRebuildOption>;

// What a feature asks of the background thread that rebuilds it: to run a
// call on the main thread and wait until it has run.
class IFeatureSynchronizer {
 public:
  virtual void Synchronize(const std::function<void()>& call) = 0;

 protected:
  ~IFeatureSynchronizer() = default;
};

// The version of the property block that SaveProperties writes.
constexpr uint16_t kFeaturePropertyBlockVersion = 1;

class TFeature : public TBaseFeature, public IFeatureInterface {
  WB_CLASS(TFeature, TBaseFeature)
 public:
  using TCheckEvent = std::function<bool(TObject* sender)>;
  using TTemplateEvent = std::function<void(const std::string& templateName, pugi::xml_node& settings)>;
  using TErrorEvent = std::function<void(TObject* sender, const std::string& text)>;

  // A feature of Document (which may be null): state rsNeedsRebuild, hidden,
  // the popup menu with Visible, Rebuild, Edit, Rename and Delete.
  explicit TFeature(TAssemblyForm* document = nullptr);
  // Unlinks the feature objects among its dependants and inputs (tree items
  // are the document's to unlink), frees the editor, and leaves the
  // document's open-editor slot when it held this feature's editor.
  ~TFeature() override;
  TFeature(const TFeature&) = delete;
  TFeature& operator=(const TFeature&) = delete;

  // ---- The rebuild protocol
  // Refused (false, nothing changes) while an input needs a rebuild; with
  // FOnCheck set that event alone decides. Accepted: state rsRebuilding, and
  // the view shows this result (mode 3) or the next item (mode 1).
  virtual bool BeginRebuild(uint8_t mode);
  // State rsBuilt, dependants invalidated and hidden, then FOnChange, or the
  // rebuild of the dependants: while an editor is open only the model node
  // directly below is rebuilt and shown. FOnChanged last. A dependant that
  // raises comes out as EDependantRebuild, after the other dependants had
  // their rebuild.
  virtual void EndRebuild(uint8_t mode);
  // On the rebuild thread these run on the main thread.
  bool BeginRebuildSync(uint8_t mode);
  void EndRebuildSync(uint8_t mode);
  // Marks the rebuild as not succeeded; every concrete feature overrides it.
  void Rebuild() override;
  // Marks the rebuild as failed and reports "<text of Key>: <Detail>" to
  // FOnError, else in an error box unless a cancel was requested.
  virtual void ReportError(const std::string& key, const std::string& defaultText, const std::string& detail);
  // Message as it stands to FOnError, else in an error box unless a cancel
  // was requested.
  void ShowErrorText(const std::string& message);

  // ---- Other virtual operations
  void SetVisible(bool value) override;
  // FOperationGauge while an editor's rebuild can be stopped, FThreadGauge
  // during a background rebuild, else the document's gauge.
  virtual TGauge* GetGauge();
  virtual bool QueryFlag() { return false; }
  TFeatureModelList* GetModelList() override;
  // The registered editor class of the feature; empty for none.
  virtual std::string FormClass() const { return std::string(); }
  void GetFormState(TFeatureFormState& state) override;
  void InitFormState(TFeatureFormState& state) override;
  void SetFormState(TFeatureFormState& state) override;
  // The editor's drawing while the editor is visible.
  void OpenGLDraw(int32_t mode) override;
  bool Draw2D(TMetafile*& picture) override;
  // Adds a pick record per object drawn for picking; NextId gives the pick
  // names. Nothing in the base.
  virtual void AddPickObjects(TObjectListOf<TKVXOpenGLID>* pickList, int32_t tag, TFeatureModelList* modelList,
                              const std::function<int32_t()>& nextId);
  virtual void SortForView() {}
  virtual void ViewChanged();
  virtual void ViewReset();
  // Reads template settings from FOnTemplate, when set.
  virtual void ApplyTemplate();
  // A tree item with a feature object offers that object to LinkFeature.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // Hooks: a feature that keeps references links them here, and is told when
  // a linked feature goes.
  virtual void LinkFeature(TFeature* /*feature*/) {}
  virtual void UnlinkFeature(TFeature* /*feature*/) {}
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Creates the editor when needed, hands it the feature and shows it; null
  // when the feature has no editor class.
  IFeatureEditor* ShowForm() override;
  // Replaces the editor, unless the document's open editor is the current
  // one: then Form stays with the caller and the current editor is answered.
  virtual IFeatureEditor* SetForm(std::unique_ptr<IFeatureEditor>& form);
  IFeatureEditor* GetForm() const { return FForm.get(); }
  // The feature's parameter block in a feature-tree record; nothing in the
  // base.
  virtual void SaveToStream(TStream& /*stream*/) {}
  virtual void LoadFromStream(TStream& /*stream*/) {}
  // Called after a whole tree file was read, to turn stored references into
  // objects.
  virtual void ResolveReferences() {}
  // An inverted box in the base, enclosing nothing.
  virtual void GetBoundingBox(TVector3f& min, TVector3f& max);
  virtual void GetTypeName(std::string& name) { name = "Unknown"; }
  virtual float EstimateCost(int32_t elementCount, int32_t& resultCount);

  // ---- Links between feature objects
  // 0 when Other can reach this feature through dependant links (the link
  // would close a cycle) and nothing changes; else 1.
  int32_t AddDependantFeature(TFeature* other);
  void RemoveDependantFeature(TFeature* other);
  void RemoveInputFeature(TFeature* other);
  // The feature of a link entry (a tree item's Data, or the entry); null
  // outside the list.
  TObject* GetDependantFeature(int32_t index) const;
  TObject* GetInputFeature(int32_t index) const;

  bool IsFormVisible() const;
  int32_t MapProgress(float percent) const { return FShared.MapProgress(percent); }
  // The position of GetGauge, FProgressMin without a gauge.
  int32_t GetProgressPosition();
  // Shows progress on the feature's own gauge.
  void SetProgress(float percent) { SetProgress(nullptr, percent); }
  void SetBackgroundRebuild(bool value);
  // Sets the options and derives the background flag from them.
  void SetRebuildOptions(TFeatureRebuildOptions options);

  // ---- Property stream
  // The property block of version 1: 16-bit length, 16-bit version, the
  // published-property stream. A block or stream that would pass 65,535
  // bytes raises EWriteError naming the feature; nothing is written then.
  void SaveProperties(TStream& stream);
  // Reads a block of any version and moves to its end.
  void LoadProperties(TStream& stream);
  // A block of Version whose class data (after the property stream) Extra
  // writes; the length covers both. Too large raises as SaveProperties.
  void SavePropertyBlock(TStream& stream, uint16_t version, const std::function<void(TStream& data)>& extra);
  // Reads a block of any version; Extra is given the version and the class
  // data (the rest of the block, empty when there is none) and may read as
  // much of it as it wants. The position ends at the block's end.
  void LoadPropertyBlock(TStream& stream, const std::function<void(uint16_t version, TStream& data)>& extra);
  void WritePublishedProperties(TStream& stream);
  // Reads one published-property stream and leaves the position at its
  // end; never beyond Limit (a position in Stream) when one is given.
  void ReadPublishedProperties(TStream& stream, int64_t limit = -1);
  // Reads the published properties from an XML settings node.
  void ApplyTemplateSettings(pugi::xml_node settings);
  // The name that messages about the feature use: its tree item's text,
  // else its type name.
  std::string DisplayName();

  // ---- Popup menu handlers
  void PopupMenuMR_VisibleClick(TObject* sender);  // NOLINT(readability-identifier-naming)
  void PopupMenuMR_RebuildClick(TObject* sender);  // NOLINT(readability-identifier-naming)
  void PopupMenuMR_EditClick(TObject* sender);     // NOLINT(readability-identifier-naming)
  void PopupMenuMR_RenameClick(TObject* sender);   // NOLINT(readability-identifier-naming)
  void PopupMenuMR_DeleteClick(TObject* sender);   // NOLINT(readability-identifier-naming)
  TFeatureMenu& GetPopupMenu() { return FPopupMenu; }

  // ---- IFeatureInterface
  bool GetShowState() const override { return FShared.ShowState; }
  void SetShowState(bool value) override { FShared.SetShowState(value); }
  uint8_t GetStateDisplayMode() const override { return FShared.StateDisplayMode; }
  void SetStateDisplayMode(uint8_t value) override { FShared.SetStateDisplayMode(value); }
  TRebuildState GetState() const override { return FShared.State; }
  void SetState(TRebuildState value) override { FShared.SetState(value); }
  bool GetVisible() const override { return FShared.Visible; }
  TFeatureLinkList* GetDependants() override { return &FShared.Dependants; }
  TFeatureLinkList* GetInputs() override { return &FShared.Inputs; }
  TAssemblyForm* GetAssemblyForm() const override { return FShared.AssemblyForm; }
  void SetAssemblyForm(TAssemblyForm* value) override { FShared.AssemblyForm = value; }
  bool GetRebuildSucceeded() const override { return FShared.RebuildSucceeded; }
  void SetRebuildSucceeded(bool value) override { FShared.RebuildSucceeded = value; }
  TFeatureTreeItem* GetTreeItem() const override { return FShared.TreeItem; }
  void SetTreeItem(TFeatureTreeItem* item) override { FShared.SetTreeItem(item); }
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
  void SetHelpHeader(const std::string& text, int32_t index) override { FShared.SetHelpHeader(text, index); }
  void SetHelpDescription(const std::string& text, int32_t index) override;
  void SetHelpAVI(const std::string& fileName, int32_t index) override { FShared.SetHelpAVI(fileName, index); }
  void SetErrorKey(const std::string& key, int32_t index) override { FShared.SetErrorKey(key, index); }
  void SetErrorHeader(const std::string& text, int32_t index) override { FShared.SetErrorHeader(text, index); }
  void SetErrorDescription(const std::string& text, int32_t index) override;
  void SetErrorImage(const std::string& fileName, int32_t index) override { FShared.SetErrorImage(fileName, index); }
  void ShowHelp(TObject* caller, int32_t index) override;
  void ShowHelpByKey(const std::string& key) override;
  void ShowError(int32_t index) override;
  void ShowErrorByKey(const std::string& key) override;
  void RemoveDependant(TFeatureTreeItem* item) override { FShared.RemoveDependant(item); }
  void RemoveInput(TFeatureTreeItem* item) override { FShared.RemoveInput(item); }
  bool AddDependant(TFeatureTreeItem* item) override { return FShared.AddDependant(item); }
  void RebuildDependants() override;
  void InvalidateDependants() override { FShared.InvalidateDependants(/*hideDependants=*/true); }
  void SetProgress(TGauge* gauge, float percent) override;
  void PopupMenu(int32_t x, int32_t y) override;
  void UpdateStateDisplay() override { FShared.UpdateStateDisplay(); }

  const TFeatureSharedState& Shared() const { return FShared; }

  // ---- Events and fields that the editors, the workflows and the
  // background rebuild use directly.
  // When set, decides BeginRebuild alone.
  TCheckEvent FOnCheck;
  // When set, replaces the follow-up of EndRebuild.
  TNotifyEvent FOnChange;
  // Called at the very end of EndRebuild.
  TNotifyEvent FOnChanged;
  // Supplies template settings to ApplyTemplate.
  TTemplateEvent FOnTemplate;
  // Replaces the Rename menu action.
  TNotifyEvent FOnRename;
  // The Delete menu action.
  TNotifyEvent FOnDelete;
  // Receives error reports instead of the error box.
  TErrorEvent FOnError;
  // The mode handed to, and the result of, a synchronised BeginRebuild.
  int32_t FSyncMode = 0;
  // Called after the editor was closed with OK.
  std::function<void()> FOnEditAccepted;
  TFeatureRebuildOptions FRebuildOptions;
  // The editor rebuilds this feature on the background thread.
  bool FBackgroundRebuild = false;
  // The translated load-error text.
  std::string FLoadErrorText = "Load error: Unsupported property type - skipping";
  // The name under which ApplyTemplate asks for settings.
  std::string FTemplateName;
  // During a background rebuild: the gauge proxy and the thread.
  std::unique_ptr<TGauge> FThreadGauge;
  // While the editor's rebuild on the user interface thread can be stopped
  // by its Cancel: the gauge that watches for it (not owned).
  TGauge* FOperationGauge = nullptr;
  IFeatureSynchronizer* FRebuildThread = nullptr;
  // Written by the main thread, read by the rebuild thread.
  std::atomic<bool> FCancelRequested{false};

 protected:
  // The rebuild protocol of a concrete feature around its Work: the
  // inherited Rebuild, BeginRebuild(Mode) or stop, Work, EndRebuild(Mode),
  // success. An error is reported with ReportError(Key, Text, message) and
  // leaves the state rsRebuilding; a dependant's failure is shown with its
  // own text and the rebuild still succeeded. Answers whether the rebuild
  // succeeded.
  bool RunRebuild(uint8_t mode, const std::string& errorKey, const std::string& errorText,
                  const std::function<void()>& work);

  TFeatureSharedState FShared;
  TFeatureMenu FPopupMenu;
  TFeatureMenuItem* FVisibleItem = nullptr;
  TFeatureMenuItem* FRebuildItem = nullptr;
  TFeatureMenuItem* FEditItem = nullptr;
  TFeatureMenuItem* FRenameItem = nullptr;
  TFeatureMenuItem* FDeleteItem = nullptr;
  std::unique_ptr<IFeatureEditor> FForm;

 private:
  void UnlinkAll();
  void LeaveDocumentEditor();
};
