#pragma once
// Building blocks of the feature framework's small windows.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class QCheckBox;
class QObject;
class QTimer;
class QLabel;
class QSlider;
class QPushButton;
class QWidget;
class TPBSpinEdit;
class TRadioGroup;
class TvoGroup;

// A text of a window: its key in the language store and its default.
struct TTextKey {
  const char* Key;
  const char* Text;
};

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
// Gives each group the height of its controls, and OnCollapse to each.
void FitGroups(std::initializer_list<TvoGroup*> groups, const std::function<void()>& onCollapse);
// A repeating timer, stopped; OnTimeout runs at each tick.
QTimer* NewTimer(QObject* parent, const char* name, int intervalMs, const std::function<void()>& onTimeout);
// The three check boxes of how a model's objects draw (OpenGL NURBS,
// trimmed surfaces, patch wireframe) in a column on Panel.
void AddObjectDisplayBoxes(QWidget* panel, QCheckBox*& nurbs, QCheckBox*& trimmed, QCheckBox*& patchWireframe);
// A timer that runs exactly while Form shows; answers whether it shows.
bool TimerFollowsVisibility(QTimer* timer, const QWidget* form);
// A radio group with its items, the first one checked.
TRadioGroup* NewRadioGroup(QWidget* parent, const char* name, const char* caption, const QStringList& items);
// The transparency modes of the accelerated renderer in a column on Panel.
TRadioGroup* AddTransparencyModes(QWidget* panel);
// A horizontal bar with a tick every TickEvery.
QSlider* NewTrackBar(QWidget* parent, const char* name, int min, int max, int tickEvery, int value);
