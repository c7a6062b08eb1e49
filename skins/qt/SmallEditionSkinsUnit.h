#pragma once
// What the small editions' skins (identify, texture projection, BRDF
// visualisation, verify DMC, scanner verification) do alike: their process
// buttons, their glyphs below the program folder, the tree panel by user
// level, the items bound by text, and the open editor finished before
// another step runs.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "features/AssemblyFormUnit.h"

class ISkinHost;
class TAssyForm;
class TFeatureTreeItem;
class TObject;
class TSkinButton;
class TSkin;
class TSkinToolbar;
class TwyOpenGLWindowComponentA;

// The two preferences a skin's base resets, taken before the base runs and
// put back by Restore: the skins that leave them as they were derive from
// this before TSkin.
class TKeptSkinPreferences {
 public:
  TKeptSkinPreferences();
  void RestoreSkinPreferences() const;

 private:
  bool FAllowFileReset = false;
  int32_t FExpansionState = 0;
};

// One process button of a skin's table: its name, picture and hint.
struct TSmallSkinButton {
  const char* Name;
  int32_t Image;
  const char* Hint;
};

// A process button as the small editions add it: no caption, Hint, 36 x 36,
// picture Image of the skin's glyphs, AllowAllUp, own hint, disabled.
TSkinButton& AddSmallSkinButton(TSkinToolbar& toolbar, const std::string& name, int32_t image, const std::string& hint,
                                std::function<void(TSkinButton&)> onClick);
// The toolbar's pictures: ImageNN.png in Images/<Folder> below the program
// folder.
void UseSmallSkinGlyphs(TSkinToolbar& toolbar, const std::string& folder);
std::string SmallSkinGlyphFile(const std::string& folder, int32_t index);

// The feature tree 200 pixels wide and visible for the administrator, 0 and
// hidden for a normal user.
void SetTreePanelByUserLevel(ISkinHost* host, TAssyForm& document);
// The last item of Text in tree order; null when there is none.
TFeatureTreeItem* LastItemWithText(TAssyForm& document, const std::string& text);
// The feature of the last item of Text; null when there is none.
TObject* FeatureOfText(TAssyForm& document, const std::string& text);
// The last item of Text in the tree of Skin's document; null without one.
TFeatureTreeItem* SkinItemWithText(const TSkin& skin, const std::string& text);
// A button of Skin's process toolbar, else of its view toolbar; null when
// neither has one so named.
TSkinButton* SkinButtonNamed(const TSkin& skin, const std::string& name);
// Opens the editor of Feature's item; nothing for a null feature.
void EditSkinFeature(TAssyForm& document, TObject* feature);
// The document's open editor, when it edits one of Kinds, finished with OK.
void FinishOpenEditorOfKinds(TAssyForm& document, std::initializer_list<TAssyFeature> kinds);
// The main window's controls the editions without menus hide: the
// perspective button shown, feature-dependent shading hidden, the File and
// Insert menus hidden.
void HideMainMenusForSkin(ISkinHost* host);
// The Perspective button clicked once (pressed when up, released when down).
void ClickPerspectiveOnce(ISkinHost* host);
// A skin is made before it knows the main window: its one click of the
// Perspective button at creation comes with the first call that has one.
// Done remembers that it came.
void ClickPerspectiveAtCreation(bool& done, ISkinHost* host);
// Perspective on for a document that is starting: the button pressed when
// it is up, and the document's view given the button's state itself (the
// button's command works on the active window, which this one is not yet),
// then the main window redrawn.
void TurnPerspectiveOnAtStart(ISkinHost* host, TAssyForm& document);
// The view's matrices set up again in its own context (nothing without
// one).
void ResetViewMatrices(TwyOpenGLWindowComponentA& view);
// Whether Name is an existing file with the extension QVM (any case).
bool IsExistingTreeFile(const std::string& name);
// The open dialog for a feature tree; the chosen file when it is an existing
// ".qvm" file, else empty.
std::string AskExistingTreeFile(ISkinHost* host);
// Sets the main window's open-model dialog to feature-tree files.
void PresetTreeOpenDialog(ISkinHost* host);
// The save dialog for a feature tree (default extension "*.qvm", FileName,
// Filter, Folder); the tree saved under the chosen name. False when nothing
// was saved.
bool SaveTreeThroughDialog(ISkinHost* host, TAssyForm& document, const std::string& fileName, const std::string& filter,
                           const std::string& folder);
