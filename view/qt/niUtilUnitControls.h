#pragma once
// Helpers that build, clear and copy the controls of the feature forms and
// skins: labels and check boxes placed at a point, emptying a group box,
// finding a form's component by name and copying the values of one form's
// controls into the namesakes of another.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class QCheckBox;
class QLabel;
class QObject;
class QWidget;

// A new label on Parent at (Left, Top) with Caption; Parent frees it.
QLabel* CreateLabelAt(const std::string& caption, int32_t left, int32_t top, QWidget* parent);
// A new check box on Parent at (Left, Top) with Caption.
QCheckBox* CreateCheckBoxAt(const std::string& caption, int32_t left, int32_t top, QWidget* parent);
// Frees every child control of the group box.
void FreeGroupBoxControls(QWidget* groupBox);
// The first component below Owner of that name, compared without regard to
// letter case; null for none or an empty name.
QObject* FindComponent(QObject* owner, std::string_view name);
// For every named component of Source in order, its namesake in Target (of
// the same kind) takes its value: the numeric edit's value, the spin edit's
// integer, a check box's or radio button's check, a combo box's or radio
// group's index, an edit's or memo's text, a scroll bar's position. Other
// components, and those without a namesake of their kind, are skipped.
void CopyControlValues(QObject* source, QObject* target);
// The caption of a toolbar dock: the title a floating dock shows.
void SetDockCaption(QWidget* dock, const std::string& text);
