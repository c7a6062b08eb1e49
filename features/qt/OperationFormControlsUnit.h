#pragma once
// What the mesh operation forms share in building their windows: the named
// controls the feature-tree file stores (value edits, combo boxes), rows of
// a label and its control, the window and button-face colour of an edit that
// is enabled or not, and where the last-scan edition's compact panels are
// allowed.

#include <QComboBox>
#include <QStringList>
#include <functional>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "view/qt/ValueEdits.h"

class QAbstractButton;
class QGridLayout;
class QLabel;
class QListWidget;
class QObject;
class QWidget;
class THelpPicture;
class TOModelLinkFeature;

// A help button without a picture takes the form's small help picture
// (nothing when there is none or it cannot be read).
void GiveHelpButtonGlyph(QAbstractButton* button, const THelpPicture* picture);

// A value edit of the older forms (TPBNumEdit, TPBSuperSpin) with its range,
// decimals, value and, when Step is not 0, a spin button of that step.
template <class T>
T* NewRangeEdit(QWidget* parent, const char* name, double min, double max, double value, int decimals,
                double step = 0) {
  auto* edit = new T(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimals(decimals);
  edit->SetMinValue(min);
  edit->SetMaxValue(max);
  edit->SetIncrement(step);
  edit->SetValue(value);
  return edit;
}

QComboBox* NewComboBox(QWidget* parent, const char* name, const QStringList& items, int index);
// The document's language text of Key; its English default without a
// document.
std::string FormText(TAssemblyForm* document, const TTextKey& key);
// Label and control side by side in a new row of Grid; answers the label.
QLabel* AddRow(QGridLayout* grid, const char* labelName, const char* text, QWidget* control, QWidget* unit = nullptr);
// The multi-select list of the tree captions of the items linked to a form,
// in the light red of such lists.
QListWidget* NewLinkListBox(QWidget* parent, const char* name, int height);
// The one-line list of a linked-model feature's editor, and that list
// showing the linked node by its tree text (empty without a link).
QListWidget* NewFeatureLinkList(QWidget* parent);
void ShowModelLink(QListWidget& list, TAssemblyForm* document, TOModelLinkFeature* feature);
// Enabled with the window colour, or disabled with the button-face colour.
void EnableEdit(QWidget* edit, bool enabled);
// The number a count label shows after its last blank (0 when none).
int32_t LabelNumber(const QLabel* label);

// Whether the last-scan edition's skin has a step of Kind whose feature is
// Form. Installed by that skin; without it no compact panel shows.
using TLastScanStepQuery = std::function<bool(TAssyFeature kind, const QObject* form)>;
TLastScanStepQuery& LastScanStepQuery();
// Edition 7, a normal user and the skin's step of Kind holds Form.
bool LastScanCompactMode(TAssyFeature kind, const QObject* form);
// A last-scan step form showing its compact panel is 424 pixels wide and
// placed beside the document's view by the placer that the last system
// installs; otherwise it takes its own width again. Either way it is sized
// to its contents.
using TLastScanPanelPlacer = std::function<void(QWidget& form, TAssemblyForm* document)>;
TLastScanPanelPlacer& LastScanPanelPlacer();
void FitLastScanCompactForm(QWidget& form, TAssemblyForm* document, bool compact);

class TFeatureTreeItem;
// The nearest model node before (Step -1) or after (+1) Item; nil for none.
TFeatureTreeItem* NearestModelNode(TFeatureTreeItem* item, int step);
// Show Original held: the model node above the form's item shown and the
// one below hidden; released, the reverse.
void ShowOriginalModel(TFeatureTreeItem* item, bool original);
