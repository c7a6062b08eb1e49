#pragma once
// The one interface through which the document, the tree file, the defaults
// file, the skins and the features reach any feature, whether a feature
// object or a form that is the feature; the rebuild state; the persistent
// state of a tree node.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "platform/Exceptions.h"
#include "platform/PointerList.h"
#include "platform/Reflection.h"

class TFeatureTreeItem;
class TGauge;
// The pictures of Draw2D are the enhanced metafiles the program writes
// (model/files/EnhancedMetafileWriter.h).
struct TEnhancedMetafile;
using TMetafile = TEnhancedMetafile;
class TSysModel;
class THelpPicture;

// One byte per feature. A rebuild that failed leaves rsRebuilding.
enum TRebuildState : uint8_t { rsBuilt = 1, rsRebuilding = 2, rsNeedsRebuild = 3 };
WB_ENUM_NAMES(TRebuildState, 1, "rsBuilt", "rsRebuilding", "rsNeedsRebuild");

// The models an editor shows.
using TFeatureModelList = TPointerList<TSysModel>;

// The display state of one tree node as the feature-tree file keeps it.
// Descendants add the view settings of particular kinds.
class TFeatureFormState : public TPersistent {
  WB_CLASS(TFeatureFormState, TPersistent)
 public:
  TFeatureFormState() = default;

  // The item's kind (its image index).
  TAssyFeature AssyFeature = afNone;
  // Whether the feature's result is shown in the 3-D view.
  bool FeatureVisible = false;
  // The item's text as 8-bit text.
  std::string Name;
  // The expanded flag of the item's parent, or of the item without one.
  bool Expanded = false;

  static void DeclareProperties(TPropertyTable<TFeatureFormState>& p);
};

// The feature interface. It does not manage the feature's lifetime: the
// document that holds a feature's tree item owns the feature, so a holder of
// the interface never deletes through it. Help and error slot indices run
// from 0 to 9; an index outside does nothing and answers nothing.
class IFeatureInterface {
 public:
  virtual bool GetShowState() const = 0;
  // Stores the value and refreshes the state display.
  virtual void SetShowState(bool value) = 0;
  // 0: the state as the item's state icon; 1: as the item's text style.
  virtual uint8_t GetStateDisplayMode() const = 0;
  virtual void SetStateDisplayMode(uint8_t value) = 0;
  virtual TRebuildState GetState() const = 0;
  // A new value refreshes the display while ShowState is on.
  virtual void SetState(TRebuildState value) = 0;
  virtual bool GetVisible() const = 0;
  virtual void SetVisible(bool value) = 0;
  // The lists themselves; callers edit them in place.
  virtual TFeatureLinkList* GetDependants() = 0;
  virtual TFeatureLinkList* GetInputs() = 0;
  virtual TAssemblyForm* GetAssemblyForm() const = 0;
  virtual void SetAssemblyForm(TAssemblyForm* value) = 0;
  virtual bool GetRebuildSucceeded() const = 0;
  virtual void SetRebuildSucceeded(bool value) = 0;
  virtual TFeatureTreeItem* GetTreeItem() const = 0;
  // Stores the item and refreshes the state display.
  virtual void SetTreeItem(TFeatureTreeItem* item) = 0;
  // The part of the gauge this feature's progress covers.
  virtual int32_t GetProgressMin() const = 0;
  virtual void SetProgressMin(int32_t value) = 0;
  virtual int32_t GetProgressMax() const = 0;
  virtual void SetProgressMax(int32_t value) = 0;
  // The name path of a slot's picture object ("TBitmap"), empty without one.
  virtual void GetHelpImageLargeName(int32_t index, std::string& name) = 0;
  virtual void GetHelpImageSmallName(int32_t index, std::string& name) = 0;
  virtual const THelpPicture* GetHelpImageSmall(int32_t index) = 0;
  virtual void SetHelpKey(const std::string& key, int32_t index) = 0;
  // Loads a slot's picture from FileName, else from the program folder plus
  // FileName; a name found nowhere keeps the slot's picture.
  virtual void SetHelpImageLarge(const std::string& fileName, int32_t index) = 0;
  virtual void SetHelpImageSmall(const std::string& fileName, int32_t index) = 0;
  virtual void SetHelpHeader(const std::string& text, int32_t index) = 0;
  virtual void SetHelpDescription(const std::string& text, int32_t index) = 0;
  virtual void SetHelpAVI(const std::string& fileName, int32_t index) = 0;
  virtual void SetErrorKey(const std::string& key, int32_t index) = 0;
  virtual void SetErrorHeader(const std::string& text, int32_t index) = 0;
  virtual void SetErrorDescription(const std::string& text, int32_t index) = 0;
  // The picture is loaded only when the error is shown.
  virtual void SetErrorImage(const std::string& fileName, int32_t index) = 0;
  // The models the feature's editor shows; null without one.
  virtual TFeatureModelList* GetModelList() = 0;
  // Toggles the help window with a help slot; Caller is not used.
  virtual void ShowHelp(TObject* caller, int32_t index) = 0;
  virtual void ShowHelpByKey(const std::string& key) = 0;
  // Shows an error slot in a modal warning window, when its key is set.
  virtual void ShowError(int32_t index) = 0;
  // The first error slot with that key; an empty key shows nothing.
  virtual void ShowErrorByKey(const std::string& key) = 0;
  // Unlinks Item as a dependant (or input) of this feature, on both sides.
  virtual void RemoveDependant(TFeatureTreeItem* item) = 0;
  virtual void RemoveInput(TFeatureTreeItem* item) = 0;
  // Links Item as a dependant on both sides unless it is one already;
  // always true.
  virtual bool AddDependant(TFeatureTreeItem* item) = 0;
  // Rebuilds the dependants that need it.
  virtual void RebuildDependants() = 0;
  // Marks the dependants for rebuild, recursively; the walk stops at a
  // dependant that is marked already.
  virtual void InvalidateDependants() = 0;
  virtual void GetFormState(TFeatureFormState& state) = 0;
  virtual void InitFormState(TFeatureFormState& state) = 0;
  virtual void SetFormState(TFeatureFormState& state) = 0;
  // Draws into the 3-D view for the document's drawing pass Mode.
  virtual void OpenGLDraw(int32_t mode) = 0;
  // A vector picture of the feature's own 2-D view; whether it gave one. A
  // null Picture is given a new one, which the caller owns.
  virtual bool Draw2D(TMetafile*& picture) = 0;
  // A tree item offered to the feature as a link.
  virtual void AddFeatureLink(TFeatureTreeItem* item) = 0;
  // Runs the feature's operation.
  virtual void Rebuild() = 0;
  // Shows Percent (clamped to 0 .. 100) within the feature's progress range.
  virtual void SetProgress(TGauge* gauge, float percent) = 0;
  virtual void UpdateLanguage() = 0;
  // Registers the feature's language keys with their English texts.
  virtual void RegisterLanguageKeys(const std::string& filter) = 0;
  // Pops the feature's menu up at a screen point.
  virtual void PopupMenu(int32_t x, int32_t y) = 0;
  // Refreshes the tree item's state icon or text style.
  virtual void UpdateStateDisplay() = 0;
  // Shows the feature's editor and answers it; null when there is none.
  virtual IFeatureEditor* ShowForm() = 0;

 protected:
  ~IFeatureInterface() = default;
};

// An operation form of the older design takes its models from the
// document's model flow through this: the model it reads (none when it works
// in place) and the model it writes.
class IOperationFormModels {
 public:
  virtual void AssignFormModels(TSysModel* input, TSysModel* output) = 0;

 protected:
  ~IOperationFormModels() = default;
};

// A form of the older design that is a model node: the model it holds and
// the node's own wireframe flag (not part of the model).
class IModelNodeForm {
 public:
  virtual TSysModel* GetNodeModel() = 0;
  virtual bool GetNodeWireframe() const = 0;
  // The controls take the model's display attributes.
  virtual void GetSettingsFromModel() = 0;

 protected:
  ~IModelNodeForm() = default;
};

// A load-file source form of the older design: the file it loads.
class IFileSourceForm {
 public:
  virtual void SetFileName(const std::string& value) = 0;
  // The file the form loads; empty when none is set.
  virtual std::string GetSourceFileName() const { return std::string(); }
  // A skin's hook run after the form has loaded its file (its OK pressed
  // and the load built); an empty callback removes it. Skin is the object
  // that set it, null with an empty callback.
  virtual void SetAfterLoad(TObject* skin, std::function<void()> callback) = 0;

 protected:
  ~IFileSourceForm() = default;
};

// The interface of a tree item's Data: of a feature object or of a form that
// is the feature; null for anything else (editors of feature objects
// included) and for null.
IFeatureInterface* GetFeatureInterface(TObject* obj);
// The interface of the feature on an item; null without one.
IFeatureInterface* GetItemFeatureInterface(const TFeatureTreeItem* item);

// A dependant's failure on its way out of the rebuild of the feature it
// depends on. The message is the dependant's own: that feature built, so it
// neither wraps the message in its own text nor counts the rebuild as failed.
WB_DECLARE_EXCEPTION(EDependantRebuild, Exception);

// Rebuild(item) for each item in turn. A failure does not hold up the items
// after it; once all have had their turn the first failure is raised again
// as EDependantRebuild with its message. A cancel (EAbort) stops at once.
void RebuildItemsInTurn(const std::vector<TFeatureTreeItem*>& items,
                        const std::function<void(TFeatureTreeItem* item)>& rebuild);
