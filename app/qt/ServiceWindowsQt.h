#pragma once
// What the program's small service windows share: the maker's texts and the
// placing of a window in the middle of the screen.

#include <QString>

class QWidget;

// The maker's web address, notice, name, postal address and telephone.
extern const char* const kMakerWebAddress;
extern const char* const kMakerNotice;
extern const char* const kMakerName;
extern const char* const kMakerAddress;
extern const char* const kMakerPhone;

// The version text of the running program.
QString ProgramVersionText();

// Moves Window to the middle of the screen it is on (its frame included
// where the window system reports one).
void CenterOnScreen(QWidget* window);
