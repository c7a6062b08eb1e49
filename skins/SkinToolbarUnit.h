#pragma once
// The toolbars of a skin as the skin sees them: a process toolbar with one
// button per workflow step and a view toolbar of display toggles. The skin
// sets its buttons' state here; the window side (skins/qt) shows each
// toolbar in the dock the skin places it in and follows every change, and a
// click on a shown button runs the button's OnClick. Tests read the state
// without any window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"

// The face colour a button has when none is set (the desktop's own).
inline constexpr TColor kSkinButtonFace = -1;
inline constexpr TColor kSkinButtonWhite = 0xFFFFFF;

class TSkinToolbar;

// What changed; the window side updates that part of the button or toolbar.
enum class TSkinToolbarChange { Button, Toolbar, Entries };

class TSkinButton {
 public:
  TSkinButton(TSkinToolbar& toolbar, std::string name);
  TSkinButton(const TSkinButton&) = delete;
  TSkinButton& operator=(const TSkinButton&) = delete;
  // Skins tell their toolbars' buttons apart by class.
  virtual ~TSkinButton() = default;

  const std::string& Name() const { return FName; }
  TSkinToolbar& Toolbar() const { return FToolbar; }

  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& hint);
  // Shown above the glyph; empty shows the glyph alone.
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  // The glyph: an index into the skin's image list, -1 for none ...
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t index);
  // ... or a picture file, which wins over the index when set.
  const std::string& GetPictureFile() const { return FPictureFile; }
  void SetPictureFile(const std::string& file);
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetSize(int32_t width, int32_t height);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool visible);
  // A pressed toggle; buttons of one group (GroupIndex above 0) release
  // each other, and AllowAllUp lets the last one be released too.
  bool GetDown() const { return FDown; }
  void SetDown(bool down);
  TColor GetColour() const { return FColour; }
  void SetColour(TColor colour);
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t group);
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool allow);
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool show);

  // What a user's click does: a toggle flips (within its group's rules),
  // then OnClick runs. Nothing happens while the button is disabled or
  // hidden.
  void Click();
  std::function<void(TSkinButton& button)> OnClick;

 private:
  void Changed();

  TSkinToolbar& FToolbar;
  std::string FName;
  std::string FHint;
  std::string FCaption;
  int32_t FImageIndex = -1;
  std::string FPictureFile;
  int32_t FWidth = 23;
  int32_t FHeight = 22;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDown = false;
  TColor FColour = kSkinButtonFace;
  int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FShowHint = false;
};

// An entry of a toolbar: a button, or a separator (Button null) of a size.
struct TSkinToolbarEntry {
  std::unique_ptr<TSkinButton> Button;
  int32_t SeparatorSize = 0;
  // A separator's own; a button keeps its visibility itself.
  bool SeparatorVisible = true;
};

class TSkinToolbar {
 public:
  explicit TSkinToolbar(std::string name);
  TSkinToolbar(const TSkinToolbar&) = delete;
  TSkinToolbar& operator=(const TSkinToolbar&) = delete;
  ~TSkinToolbar();

  const std::string& Name() const { return FName; }
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool visible);

  // A new button at the end; names are unique within a skin.
  TSkinButton& AddButton(const std::string& name);
  // A button of a skin's own class, made for this toolbar, at the end.
  TSkinButton& AddButton(std::unique_ptr<TSkinButton> button);
  // The new separator's entry index.
  int32_t AddSeparator(int32_t size);
  // Shows or hides the separator at that entry index; nothing for another
  // entry.
  void SetSeparatorVisible(int32_t entry, bool visible);
  // Every button and separator freed.
  void Clear();
  const std::vector<TSkinToolbarEntry>& Entries() const { return FEntries; }
  // Null when the toolbar has no button of that name.
  TSkinButton* FindButton(const std::string& name) const;
  int32_t ButtonCount() const;

  // The picture file of an image index of the skin's image list; empty for
  // none. Set by the skin that makes the toolbar.
  std::function<std::string(int32_t index)> ImageFile;

  // Where the toolbar stands when it is placed on a document window (dock
  // "Document"): its top-left corner within that window, from the window's
  // width and the toolbar's own size. Unset: the window's top-left corner.
  std::function<void(int32_t windowWidth, int32_t width, int32_t height, int32_t& left, int32_t& top)> PlaceOnDocument;

  // The window side's listener; Button is null for a change of the toolbar
  // itself or of its entries.
  std::function<void(TSkinToolbarChange change, TSkinButton* button)> OnChange;
  // Told once when the toolbar goes, so that its window goes with it.
  std::function<void()> OnDestroy;

 private:
  friend class TSkinButton;
  void Notify(TSkinToolbarChange change, TSkinButton* button);

  std::string FName;
  std::string FCaption;
  bool FVisible = true;
  std::vector<TSkinToolbarEntry> FEntries;
};
