#pragma once
// The base of the edition workflows ("skins"). The main window attaches one
// skin to each document, which owns it, asks it before closing, passes
// language changes on to it and lets it draw its own aids after the
// features of each pass. The base owns what every edition shows: a process
// toolbar with one button per workflow step and a view toolbar of display
// toggles (both made by CreateToolbars and placed in the main window's top
// dock), and a presets store of the "TreeDefaults" kind for the edition's
// feature-tree presets. What the document asks of it comes from
// TDocumentSkin (features/DocumentSkinUnit.h), whose neutral answers it
// keeps: closing is allowed, nothing is drawn, no key is taken.
//
// A skin reaches the main window and the feature forms only through its
// host (skins/SkinHostUnit.h). The skins register their classes by name;
// the main window creates the skin its edition names through CreateSkin.

#include <cstdint>
#include <memory>
#include <string>

#include "features/DocumentSkinUnit.h"
#include "platform/ClassIdentity.h"
#include "platform/ObjectRoot.h"

class ISkinHost;
class TSkinButton;
class TSkinToolbar;
class TXMLHandler;

class TSkin : public TObject, public TDocumentSkin {
  WB_CLASS(TSkin, TObject)
 public:
  // Switches two preferences off for as long as skins are used (the tree
  // file's switches do not reset them, and trees open collapsed); makes the
  // presets store.
  TSkin();
  ~TSkin() override;
  TSkin(const TSkin&) = delete;
  TSkin& operator=(const TSkin&) = delete;

  // The main window; null in a program without one (the skin then shows
  // nothing of its own).
  ISkinHost* GetHost() const { return FHost; }
  void SetHost(ISkinHost* host) { FHost = host; }

  // A skin that is created before its document chooses the tree it works
  // on; TreeFile is the edition's default tree, empty when the skin picks
  // its own. False: the main window frees the skin and opens nothing.
  virtual bool ChooseTreeFile(const std::string& /*treeFile*/) { return true; }
  // Runs once the skin is attached to its document; false closes the
  // document again.
  virtual bool Start() { return true; }

  // The process toolbar ("ProcessToolBar") and the view toolbar
  // ("ViewToolBar"), captioned and shown in the main window's top dock.
  // Descendants call the base first and add their buttons.
  virtual void CreateToolbars();
  // Frees both toolbars (their windows go with them).
  virtual void DestroyToolbars();
  // The OnClick of the buttons of the two toolbars; nothing in the base.
  virtual void ProcessButtonClick(TSkinButton& /*button*/) {}
  virtual void ViewButtonClick(TSkinButton& /*button*/) {}
  void HideViewToolbar() override;
  void ShowViewToolbar() override;
  // Validates XMLFile against DTDFile with RootName as its document type
  // (the store's root name becomes RootName when one is given); false with
  // the parser's text ("Error parsing XML document:" ...) in ErrorText.
  virtual bool ValidateXML(const std::string& xmlFile, const std::string& dtdFile, const std::string& rootName,
                           std::string& errorText);
  // Loads the presets file FileName (relative to the program folder, taken
  // from the user's copy of it) into the store and applies it to the
  // document's tree from its first item. An empty FileName does nothing.
  // A missing file raises "The file <name> does not exist ".
  virtual void LoadDefaults(const std::string& fileName, const std::string& rootName);
  // Re-captions the two toolbars and gives the main window's user-level
  // button the hint of the level it shows.
  void UpdateLanguage() override;
  // Registers the skin's language keys with their English texts through the
  // document (the toolbar captions and the user-level texts).
  void RegisterLanguageKeys(const std::string& filter) override;

  // The current value of Control (a control name) of Form (a tree item's
  // feature form) into the presets store; the file is not saved.
  void StoreControlDefault(TObject* form, const std::string& control) override;
  // The store written to the file it was loaded from; nothing before a
  // load.
  void SaveControlDefaults() override;

  TSkinToolbar* GetProcessToolbar() const { return FProcessToolbar.get(); }
  TSkinToolbar* GetViewToolbar() const { return FViewToolbar.get(); }
  // The presets store and the name of its root element.
  TXMLHandler& GetDefaults() const { return *FDefaults; }
  const std::string& GetDefaultsRootName() const { return FDefaultsRootName; }
  void SetDefaultsRootName(const std::string& name) { FDefaultsRootName = name; }
  // The file the store was last loaded from (empty before).
  const std::string& GetDefaultsFileName() const { return FDefaultsFileName; }

  // Set by the main window before it starts the skin: whether the skin was
  // opened with a given tree file, and that tree or order file.
  uint8_t TreeFileFlag = 0;
  std::string TreeFileName;

 protected:
  // The translation of Key through the document; Default without one.
  std::string LanguageText(const std::string& key, const std::string& defaultText) const;

 private:
  ISkinHost* FHost = nullptr;
  std::unique_ptr<TSkinToolbar> FProcessToolbar;
  std::unique_ptr<TXMLHandler> FDefaults;
  std::unique_ptr<TSkinToolbar> FViewToolbar;
  std::string FDefaultsRootName = "TreeDefaults";
  std::string FDefaultsFileName;
};

// Loads a presets file into Store; a file that is missing or no well-formed
// XML raises an error naming the file.
void LoadPresetsFile(TXMLHandler& store, const std::string& fileName);

// A new skin of the registered class ClassName (a TSkin descendant); null
// when no such skin is registered (its edition is not built).
std::unique_ptr<TSkin> CreateSkin(const std::string& className);
