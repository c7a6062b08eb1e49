#pragma once
// What a document asks of the edition's skin attached to it: to know its
// document, to decide the close query, to draw its own aids after the
// features of each pass, to take the feature tree's keys and clicks in the
// view, and to follow a language change. The skins (TSkin and its descendants) implement it; the
// document holds its skin by this base, so it knows nothing of the
// editions. The answers here are those of a skin that adds nothing: closing
// is allowed, nothing is drawn, no key is taken. The forms that need more of
// their document's skin find it by casting to what they ask
// (IScanWorkflow, IHearingShellPlacement).

#include <cstdint>
#include <string>

#include "platform/MouseInput.h"

class TAssemblyForm;
class TAssyForm;
class TObject;

class TDocumentSkin {
 public:
  TDocumentSkin() = default;
  virtual ~TDocumentSkin() = default;
  TDocumentSkin(const TDocumentSkin&) = delete;
  TDocumentSkin& operator=(const TDocumentSkin&) = delete;

  // The document the skin is attached to; null before it is attached.
  TAssemblyForm* GetDocument() const { return FDocument; }
  void SetDocument(TAssemblyForm* document) { FDocument = document; }

  // Asked when the document is about to close.
  virtual void CloseQuery(bool& canClose) { canClose = true; }
  // Draws the edition's aids after the features of Pass (0 opaque, 1
  // transparent).
  virtual void OpenGLDraw(int32_t /*pass*/) {}
  // The feature tree's keys in editions whose skin handles them; Key set to
  // 0 when taken.
  virtual void FeatureTreeKeyDown(TObject* /*sender*/, int32_t& /*key*/, TShiftState /*shift*/) {}
  // A mouse-down in the document's view (window pixels, Y down), offered to
  // the skin before the document's editors; true when the skin took it.
  virtual bool ViewMouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
    return false;
  }
  // Whether the main window's gauge shows this document's progress while
  // the document is active (an edition whose tree, and the gauge below it,
  // a normal user never sees).
  virtual bool ProgressOnMainGauge() const { return false; }
  // Re-captions what the skin shows.
  virtual void UpdateLanguage() {}
  // Registers the skin's language keys with their English texts through the
  // document.
  virtual void RegisterLanguageKeys(const std::string& /*filter*/) {}
  // The current value of Control (a control name) of Form into the skin's
  // form defaults, and those defaults written to their file; a document
  // without a skin of its own keeps none.
  virtual void StoreControlDefault(TObject* /*form*/, const std::string& /*control*/) {}
  virtual void SaveControlDefaults() {}
  // The skin's view toolbar hidden and shown again (around a print preview,
  // say); nothing for a skin without one.
  virtual void HideViewToolbar() {}
  virtual void ShowViewToolbar() {}

 private:
  TAssemblyForm* FDocument = nullptr;
};

// The plain workbench's close query: a tree changed since it was opened or
// saved asks Save / Discard / Cancel, Save going to the document's
// OnSaveAsked; Cancel and a save that failed clear CanClose. A skin that
// guards work of its own asks it too once that work is safe.
void AskToSaveChangedTree(TAssyForm& document, bool& canClose);
