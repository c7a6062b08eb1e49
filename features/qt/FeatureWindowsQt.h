#pragma once
// Building blocks of the feature framework's small windows.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QSlider;
class QPushButton;
class QWidget;
class TPBSpinEdit;
class TvoGroup;

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, const char* keyword = nullptr);
// A bold, word-wrapped header line.
QLabel* NewHeader(QWidget* parent, const char* name, const char* text);
QPushButton* NewButton(QWidget* parent, const char* name, const char* text, const char* keyword);
// A picture label filling Parent (through a layout), at least Width x Height.
QLabel* NewPicture(QWidget* parent, int width, int height);
// Shows the picture encoded in Data (any format Qt reads); an empty or
// unreadable one clears the label.
void ShowPicture(QLabel* label, const uint8_t* data, size_t size);
// Shows a picture file: the name itself, else below the program folder;
// otherwise the label is cleared. True when a picture is shown.
bool ShowPictureFile(QLabel* label, const std::string& fileName);

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* text, bool checked,
                       const char* keyword = nullptr);
// An integer edit with a spin button that steps by 1.
TPBSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int min, int max, int value);
// A collapsible group with its caption, unfolded.
TvoGroup* NewGroup(QWidget* parent, const char* name, const char* caption, const char* keyword);
// A horizontal bar with a tick every TickEvery.
QSlider* NewTrackBar(QWidget* parent, const char* name, int min, int max, int tickEvery, int value);
