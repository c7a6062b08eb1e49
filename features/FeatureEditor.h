#pragma once
// The editor of a feature as computing code sees it: the window beside the
// 3-D view in which the user edits a feature object, or the form that is the
// feature in the older design. The Qt library implements it and registers
// its editor classes by name; a feature object names its editor class, and
// without a registered class it has no editor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "platform/MouseInput.h"
#include "platform/Point.h"

class IFeatureEditor : public TObject {
 public:
  // The owning document.
  virtual TAssemblyForm* GetAssemblyForm() const = 0;
  virtual void SetAssemblyForm(TAssemblyForm* value) = 0;
  // The item of the edited feature; the editor then finds the feature as the
  // item's Data.
  virtual TFeatureTreeItem* GetTreeItem() const = 0;
  virtual void SetTreeItem(TFeatureTreeItem* value) = 0;
  // The edited feature: the tree item's Data, else the feature object given
  // with SetFeature (which takes feature objects only and clears the item).
  virtual TObject* GetFeature() const = 0;
  virtual void SetFeature(TObject* value) = 0;

  // The window.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool GetVisible() const = 0;
  // Moves the window's top-left corner to a screen point (the document
  // places an editor at its first show).
  virtual void PlaceAt(TPoint /*screenPoint*/) {}

  // Editors copy their control values into the feature object, and fill
  // their controls from it.
  virtual void CopySettingsToFeature() {}
  virtual void GetSettingsFromFeature() {}
  // The models the editor shows; null when none.
  virtual TFeatureModelList* GetModelList() { return nullptr; }

  // Translation through the document, and registration of the editor's
  // texts while a language file is made.
  virtual void UpdateLanguage() = 0;
  virtual void RegisterLanguageKeys(const std::string& filter) = 0;

  // Input in the 3-D view (window pixels, Y down). The move and the 3-D
  // mouse answer whether the editor used them.
  virtual bool UserMouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) { return false; }
  virtual void UserMouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual bool SpaceBallMotion(float /*tx*/, float /*ty*/, float /*tz*/, float /*rx*/, float /*ry*/, float /*rz*/,
                               float /*period*/) {
    return false;
  }

  // Finish as with OK (rebuilding as the editor's OK does), or as with
  // Cancel.
  virtual void AcceptForm() = 0;
  virtual void CancelForm() = 0;
  // Runs at every show.
  virtual void FeatureFormShown() {}

  // Overlays in the 3-D view for the document's drawing pass Mode.
  virtual void OpenGLDraw(int32_t /*mode*/) {}
  // The view changed or was reset: editors with view-dependent data
  // recompute or drop it.
  virtual void ViewChanged() {}
  virtual void ViewReset() {}
};

// Creates an editor owned by the caller, with the document as its owner.
using TFeatureEditorFactory = std::function<std::unique_ptr<IFeatureEditor>(TAssemblyForm* document)>;

// Registers an editor class under its name (compared without regard to
// case); a second registration under a name replaces the first.
void RegisterFeatureEditorClass(const std::string& className, TFeatureEditorFactory factory);
void UnregisterFeatureEditorClass(const std::string& className);
bool FeatureEditorClassRegistered(const std::string& className);
// A new editor of the named class; null for a name without a class.
std::unique_ptr<IFeatureEditor> CreateFeatureEditor(const std::string& className, TAssemblyForm* document);
