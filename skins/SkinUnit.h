#pragma once
// The base of the edition workflows ("skins"). The main window attaches one
// skin to each document, which owns it and asks it before closing, passes
// language changes on to it and lets it draw its own aids after the
// features of each pass. The base answers neutrally: closing is allowed,
// nothing is drawn, no key is taken; the editions override what they need.
//
// The skins register their classes by name; the main window creates the
// skin its edition names through CreateSkin.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ClassIdentity.h"
#include "platform/MouseInput.h"
#include "platform/ObjectRoot.h"

class TAssemblyForm;

class TSkin : public TObject {
  WB_CLASS(TSkin, TObject)
 public:
  TSkin() = default;
  ~TSkin() override = default;
  TSkin(const TSkin&) = delete;
  TSkin& operator=(const TSkin&) = delete;

  // The document the skin is attached to; null before it is attached.
  TAssemblyForm* GetDocument() const { return FDocument; }
  void SetDocument(TAssemblyForm* document) { FDocument = document; }

  // A skin that is created before its document chooses the tree it works
  // on; TreeFile is the edition's default tree, empty when the skin picks
  // its own. False: the main window frees the skin and opens nothing.
  virtual bool ChooseTreeFile(const std::string& /*treeFile*/) { return true; }
  // Runs once the skin is attached to its document; false closes the
  // document again.
  virtual bool Start() { return true; }

  // Re-captions what the skin shows; the base shows nothing of its own.
  virtual void UpdateLanguage() {}
  // Registers the skin's language keys with their English texts through the
  // document (the toolbar captions and the user-level texts).
  virtual void RegisterLanguageKeys(const std::string& filter);
  // Asked when the document is about to close; the base allows it.
  virtual void CloseQuery(bool& canClose) { canClose = true; }
  // Draws the edition's aids after the features of Pass (0 opaque, 1
  // transparent); nothing in the base.
  virtual void OpenGLDraw(int32_t /*pass*/) {}
  // The feature tree's keys in editions whose skin handles them; Key set to
  // 0 when taken. The base takes none.
  virtual void FeatureTreeKeyDown(TObject* /*sender*/, int32_t& /*key*/, TShiftState /*shift*/) {}

 private:
  TAssemblyForm* FDocument = nullptr;
};

// A new skin of the registered class ClassName (a TSkin descendant); null
// when no such skin is registered (its edition is not built).
std::unique_ptr<TSkin> CreateSkin(const std::string& className);
