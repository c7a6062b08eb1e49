/*
 * Shared helpers for the operation forms: they build labelled rows and link lists, switch forms to
 * a compact layout and toggle between the models around an operation. The compact layout depends
 * on two replaceable callbacks held in function statics. While the query is unset the compact mode
 * is off, and while the placer is unset only the form's size changes. The model helpers walk the
 * feature tree from an item to its nearest model nodes.
 */
#include "features/qt/OperationFormControlsUnit.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "features/OModelLinkFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"

namespace {

constexpr QRgb kWindow = 0xFFFFFF;
constexpr QRgb kButtonFace = 0xF0F0F0;
constexpr uint8_t kLastScanEdition = 7;

}  // namespace

// Without a document there is no lookup and the key's built-in text is used.
std::string FormText(TAssemblyForm* document, const TTextKey& key) {
  return document ? document->Text(key.Key, key.Text) : std::string(key.Text);
}

QComboBox* NewComboBox(QWidget* parent, const char* name, const QStringList& items, int index) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->addItems(items);
  // The index is set before a caller can connect to the box, so this first choice reaches no
  // handler of the form.
  box->setCurrentIndex(index);
  return box;
}

QLabel* AddRow(QGridLayout* grid, const char* labelName, const char* text, QWidget* control, QWidget* unit) {
  const int row = grid->rowCount();
  // A grid that is not yet inside a widget's layout has no parent widget. The label then starts
  // without a parent and gets one when the grid is added to such a layout.
  auto* label = new QLabel(QString::fromUtf8(text), grid->parentWidget());
  label->setObjectName(QString::fromLatin1(labelName));
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
  if (unit) grid->addWidget(unit, row, 2);
  return label;
}

QListWidget* NewLinkListBox(QWidget* parent, const char* name, int height) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setFixedHeight(height);
  list->setStyleSheet(QStringLiteral("QListWidget { background-color: #FFA0A0; }"));
  return list;
}

void EnableEdit(QWidget* edit, bool enabled) {
  edit->setEnabled(enabled);
  QPalette palette = edit->palette();
  // Setting the colour without a colour group covers the disabled state as well, so it has to be
  // chosen anew on each change.
  palette.setColor(QPalette::Base, QColor(enabled ? kWindow : kButtonFace));
  edit->setPalette(palette);
}

// Reads the number after the last space: "Step 12" gives 12. Text without a space is read whole,
// since lastIndexOf gives -1 and the start becomes 0; "12 mm" gives 0, as does any other ending
// that is not an integer.
int32_t LabelNumber(const QLabel* label) {
  const QString text = label->text();
  bool ok = false;
  const int32_t value = text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1).toInt(&ok);
  return ok ? value : 0;
}

// Returns a reference so that callers can install the query by assignment; the static is created
// on first use, which also works during static initialisation.
TLastScanStepQuery& LastScanStepQuery() {
  static TLastScanStepQuery query;
  return query;
}

bool LastScanCompactMode(TAssyFeature kind, const QObject* form) {
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  if (app.Edition != kLastScanEdition || app.UserLevel != 0) return false;
  return LastScanStepQuery() && LastScanStepQuery()(kind, form);
}

TLastScanPanelPlacer& LastScanPanelPlacer() {
  static TLastScanPanelPlacer placer;
  return placer;
}

void FitLastScanCompactForm(QWidget& form, TAssemblyForm* document, bool compact) {
  constexpr int kLastScanCompactWidth = 424;
  if (compact) {
    form.setFixedWidth(kLastScanCompactWidth);
  } else {
    // A fixed width sets both limits, so both must be released or the form would stay at the
    // compact width.
    form.setMinimumWidth(0);
    form.setMaximumWidth(QWIDGETSIZE_MAX);
  }
  form.adjustSize();
  // The form's layout sets its minimum width to what its contents need.
  if (compact) form.resize(kLastScanCompactWidth, form.height());
  // The placer runs last, when the form already has its compact size.
  if (compact && LastScanPanelPlacer()) LastScanPanelPlacer()(form, document);
}

QListWidget* NewFeatureLinkList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QStringLiteral("ListBoxFeatureLinks"));
  list->setMaximumHeight(48);
  return list;
}

void ShowModelLink(QListWidget& list, TAssemblyForm* document, TOModelLinkFeature* feature) {
  // Cleared before the checks, so a missing link shows an empty list and not the previous name.
  list.clear();
  if (!feature || !feature->GetDestinationFeature() || !document) return;
  std::string name;
  document->GetFeatureName(feature->GetDestinationFeature(), name);
  list.addItem(QString::fromStdString(name));
}

// Starts at the neighbour, so the item itself is never the answer. A negative step searches
// backwards, any other value forwards; null comes back for a null item or when the end is reached.
TFeatureTreeItem* NearestModelNode(TFeatureTreeItem* item, int step) {
  for (TFeatureTreeItem* i = item; i != nullptr;) {
    i = step < 0 ? i->GetPrev() : i->GetNext();
    if (i && IsModelNodeKind(TAssyForm::KindOf(i))) return i;
  }
  return nullptr;
}

// The two nodes get opposite visibility: true shows the model above and hides the one below, false
// does the reverse. A side without an interface is skipped.
void ShowOriginalModel(TFeatureTreeItem* item, bool original) {
  if (IFeatureInterface* above = GetItemFeatureInterface(NearestModelNode(item, -1))) above->SetVisible(original);
  if (IFeatureInterface* below = GetItemFeatureInterface(NearestModelNode(item, +1))) below->SetVisible(!original);
}

// An icon already set is kept, and picture data that cannot be decoded leaves the button as it
// was.
void GiveHelpButtonGlyph(QAbstractButton* button, const THelpPicture* picture) {
  if (!button || !button->icon().isNull() || !picture || picture->Data.empty()) return;
  QPixmap pixmap;
  if (pixmap.loadFromData(picture->Data.data(), static_cast<uint32_t>(picture->Data.size())))
    button->setIcon(QIcon(pixmap));
}
