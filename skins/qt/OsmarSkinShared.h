#pragma once
// What the convert and demo skins of the measurement-system editions share:
// their display defaults, their process buttons from a table, and where
// their tree comes from.

#include <cstdint>
#include <span>
#include <string>

class TAssyForm;
class TBrenmarkSkin;

struct TOsmarStepButton {
  int32_t Step;
  const char* Name;
  int32_t Picture;
  const char* Hint;
};

// The picture file of an image index in Folder below the program folder
// ("Image03.png"); empty for a negative index.
std::string OsmarImageFile(const std::string& folder, int32_t index);
// The lights of both editions (ambient 0.14, diffuse 1, specular 0.14) set
// up on the active view.
void ApplyOsmarDisplay(TBrenmarkSkin& skin);
// The process buttons of Buttons (step 0, load tree, enabled; steps 0 and
// 1 hidden) and the separator below them.
void AddOsmarStepButtons(TBrenmarkSkin& skin, std::span<const TOsmarStepButton> buttons);
// "-s" with a tree file loads that file; else the edition's tree in the
// program folder when it exists (the main toolbar hidden in both cases);
// else the open dialog asks. The load's result.
bool LoadOsmarTree(TBrenmarkSkin& skin, const std::string& defaultTree);
// The open form of Document, of whatever kind, confirmed; whether its
// rebuild succeeded (true without a form).
bool AcceptOsmarForm(TAssyForm* document);
void CancelOsmarForm(TAssyForm* document);
