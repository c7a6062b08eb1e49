/*
 * Keeps the state of a skin's toolbars and reports each real change to one listener. A button
 * setter stores its value and, if it differs, goes through Changed to the toolbar's Notify, which
 * calls OnChange; the toolbar's own setters call Notify with no button. Setting an equal value is
 * silent, so a listener may write a state back without starting a loop. The toolbar owns its
 * buttons through its entries and each button refers back to it, so no button may outlive its
 * toolbar.
 */
#include "skins/SkinToolbarUnit.h"

#include <utility>

TSkinButton::TSkinButton(TSkinToolbar& toolbar, std::string name) : FToolbar(toolbar), FName(std::move(name)) {}

void TSkinButton::Changed() { FToolbar.Notify(TSkinToolbarChange::Button, this); }

namespace {

// Stores Value; true when it differs from what was there.
template <class T>
bool Assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void TSkinButton::SetHint(const std::string& hint) {
  if (Assign(FHint, hint)) Changed();
}
void TSkinButton::SetCaption(const std::string& caption) {
  if (Assign(FCaption, caption)) Changed();
}
void TSkinButton::SetImageIndex(int32_t index) {
  if (Assign(FImageIndex, index)) Changed();
}
void TSkinButton::SetPictureFile(const std::string& file) {
  if (Assign(FPictureFile, file)) Changed();
}
void TSkinButton::SetEnabled(bool enabled) {
  if (Assign(FEnabled, enabled)) Changed();
}
void TSkinButton::SetVisible(bool visible) {
  if (Assign(FVisible, visible)) Changed();
}
void TSkinButton::SetColour(TColor colour) {
  if (Assign(FColour, colour)) Changed();
}
void TSkinButton::SetGroupIndex(int32_t group) {
  if (Assign(FGroupIndex, group)) Changed();
}
void TSkinButton::SetAllowAllUp(bool allow) {
  if (Assign(FAllowAllUp, allow)) Changed();
}
void TSkinButton::SetShowHint(bool show) {
  if (Assign(FShowHint, show)) Changed();
}

void TSkinButton::SetSize(int32_t width, int32_t height) {
  // Compared and stored as a pair, so that a resize gives one notification and not two.
  if (FWidth == width && FHeight == height) return;
  FWidth = width;
  FHeight = height;
  Changed();
}

// AllowAllUp is not consulted here: code may release the last button of a group, and only Click
// holds it down.
void TSkinButton::SetDown(bool down) {
  if (FDown == down) return;
  // Stored before the loop, so a listener told of a released neighbour already sees this button
  // pressed.
  FDown = down;
  // The others of the group pop up.
  if (down && FGroupIndex > 0)
    for (const TSkinToolbarEntry& entry : FToolbar.Entries()) {
      TSkinButton* other = entry.Button.get();
      if (other && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
        // With A down in group 1, SetDown(true) on B reports A first, then B.
        other->FDown = false;
        other->Changed();
      }
    }
  Changed();
}

void TSkinButton::Click() {
  if (!FEnabled || !FVisible) return;
  if (FGroupIndex > 0) {
    // In a group an up button goes down, and a down one comes up only with AllowAllUp; OnClick
    // runs in either case.
    if (!FDown)
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
  }
  if (OnClick) OnClick(*this);
}

TSkinToolbar::TSkinToolbar(std::string name) : FName(std::move(name)) {}

TSkinToolbar::~TSkinToolbar() {
  // Dropped first, so nothing is reported while the toolbar goes; the entries are freed after this
  // body.
  OnChange = nullptr;
  if (OnDestroy) std::exchange(OnDestroy, nullptr)();
}

void TSkinToolbar::SetCaption(const std::string& caption) {
  if (FCaption == caption) return;
  FCaption = caption;
  Notify(TSkinToolbarChange::Toolbar, nullptr);
}

void TSkinToolbar::SetVisible(bool visible) {
  if (FVisible == visible) return;
  FVisible = visible;
  Notify(TSkinToolbarChange::Toolbar, nullptr);
}

TSkinButton& TSkinToolbar::AddButton(const std::string& name) {
  return AddButton(std::make_unique<TSkinButton>(*this, name));
}

TSkinButton& TSkinToolbar::AddButton(std::unique_ptr<TSkinButton> made) {
  TSkinToolbarEntry entry;
  entry.Button = std::move(made);
  // Taken before the entry is moved: the vector moves the owning pointer, not the button, so this
  // reference outlasts later growth.
  TSkinButton& button = *entry.Button;
  FEntries.push_back(std::move(entry));
  Notify(TSkinToolbarChange::Entries, nullptr);
  return button;
}

int32_t TSkinToolbar::AddSeparator(int32_t size) {
  TSkinToolbarEntry entry;
  entry.SeparatorSize = size;
  FEntries.push_back(std::move(entry));
  Notify(TSkinToolbarChange::Entries, nullptr);
  // Buttons count too: after two buttons the first separator gets index 2.
  return static_cast<int32_t>(FEntries.size()) - 1;
}

void TSkinToolbar::SetSeparatorVisible(int32_t entry, bool visible) {
  if (entry < 0 || static_cast<size_t>(entry) >= FEntries.size()) return;
  TSkinToolbarEntry& e = FEntries[static_cast<size_t>(entry)];
  if (e.Button || e.SeparatorVisible == visible) return;
  e.SeparatorVisible = visible;
  Notify(TSkinToolbarChange::Entries, nullptr);
}

void TSkinToolbar::Clear() {
  if (FEntries.empty()) return;
  // The window side lets go of the buttons before they are freed.
  std::vector<TSkinToolbarEntry> freed = std::move(FEntries);
  // A listener that rereads Entries() now finds none; the old ones die with the local on return.
  FEntries.clear();
  Notify(TSkinToolbarChange::Entries, nullptr);
}

TSkinButton* TSkinToolbar::FindButton(const std::string& name) const {
  for (const TSkinToolbarEntry& entry : FEntries)
    if (entry.Button && entry.Button->Name() == name) return entry.Button.get();
  return nullptr;
}

int32_t TSkinToolbar::ButtonCount() const {
  int32_t count = 0;
  for (const TSkinToolbarEntry& entry : FEntries) count += entry.Button ? 1 : 0;
  return count;
}

void TSkinToolbar::Notify(TSkinToolbarChange change, TSkinButton* button) {
  if (OnChange) OnChange(change, button);
}
