/*
 * Builds the report tabs of a feature form, one for the instant report, one for the trend report
 * and one that chooses between them, all hidden until SetTabShown shows them. The bookmark names
 * come from the form's object name, the tree item's text and the parent form's edits;
 * UpdateBookmarkNames puts them into this form's edits. GetReportData reads those edits and not
 * the tree, so it hands out the names as they stood after the last update or typing.
 */
#include "inspection/qt/ExtFeatureFormUnit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TExtFeatureForm);

namespace {

constexpr const char* kFormSuffix = "FeatureForm";

QGroupBox* NewGroupBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QWidget* NewTab(QTabWidget* pages, const char* name, const char* caption) {
  auto* tab = new QWidget(pages);
  tab->setObjectName(QString::fromLatin1(name));
  pages->addTab(tab, QString::fromUtf8(caption));
  return tab;
}

// A report tab: the empty "Misc." group above the two bookmark names.
void BuildBookmarkTab(QWidget* tab, const char* kind, QGroupBox*& misc, QGroupBox*& names, QLabel*& ownLabel,
                      QLineEdit*& own, QLabel*& parentLabel, QLineEdit*& parent) {
  // kind goes into the object names: Trend gives GroupBoxTrendMisc, EditBMTrendName and
  // EditBMTrendParentName. KeyNewControls builds the help keys of the boxes and labels from such
  // names, so a changed name changes the key too.
  const std::string k = kind;
  auto* layout = new QVBoxLayout(tab);
  misc = NewGroupBox(tab, ("GroupBox" + k + "Misc").c_str(), "Misc.");
  names = NewGroupBox(tab, ("GroupBox" + k + "BMnames").c_str(), "Unique bookmark names");
  auto* form = new QFormLayout(names);
  ownLabel = NewLabel(names, ("LabelBM" + k + "Name").c_str(), kind);
  own = NewEdit(names, ("EditBM" + k + "Name").c_str());
  parentLabel = NewLabel(names, ("LabelBM" + k + "ParentName").c_str(), "Parent");
  parent = NewEdit(names, ("EditBM" + k + "ParentName").c_str());
  form->addRow(ownLabel, own);
  form->addRow(parentLabel, parent);
  layout->addWidget(misc);
  layout->addWidget(names);
  layout->addStretch(1);
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

// Drops one leading T: TPlaneFeatureForm gives PlaneFeatureForm. Any other name, also the empty
// one, comes back as it is.
std::string InspectionFormName(const std::string& className) {
  return !className.empty() && className[0] == 'T' ? className.substr(1) : className;
}

TExtFeatureForm::TExtFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TFeatureForm(owner, creator, window) {
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The form is as wide as its tabs: none hides behind a scroll button.
  PageControl1->setUsesScrollButtons(false);
  layout->addWidget(PageControl1);
  FButtonRow = new QHBoxLayout;
  FButtonRow->addStretch(1);
  layout->addLayout(FButtonRow);

  TabSheetInstantReport = NewTab(PageControl1, "TabSheetInstantReport", "Instant report");
  BuildBookmarkTab(TabSheetInstantReport, "Instant", GroupBoxInstantMisc, GroupBoxInstantBMnames, LabelBMInstantName,
                   EditBMInstantName, LabelBMInstantParentName, EditBMInstantParentName);
  TabSheetTrendReport = NewTab(PageControl1, "TabSheetTrendReport", "Trend report");
  BuildBookmarkTab(TabSheetTrendReport, "Trend", GroupBoxTrendMisc, GroupBoxTrendBMnames, LabelBMTrendName,
                   EditBMTrendName, LabelBMTrendParentName, EditBMTrendParentName);
  TabSheetReport = NewTab(PageControl1, "TabSheetReport", "Report");
  auto* reportLayout = new QVBoxLayout(TabSheetReport);
  GroupBoxReportInclude = NewGroupBox(TabSheetReport, "GroupBoxReportInclude", "Include in reports");
  auto* include = new QVBoxLayout(GroupBoxReportInclude);
  ChBoxInstantIncludeInReport = NewCheckBox(GroupBoxReportInclude, "ChBoxInstantIncludeInReport",
                                            "Include in 'Instant Report'", /*checked=*/false);
  ChBoxTrendIncludeInReport =
      NewCheckBox(GroupBoxReportInclude, "ChBoxTrendIncludeInReport", "Include in 'Trend Report'", /*checked=*/false);
  include->addWidget(ChBoxInstantIncludeInReport);
  include->addWidget(ChBoxTrendIncludeInReport);
  reportLayout->addWidget(GroupBoxReportInclude);
  reportLayout->addStretch(1);
  // clicked reports the user's clicks but not setChecked, so filling the boxes from code doesn't
  // call the handlers.
  connect(ChBoxInstantIncludeInReport, &QCheckBox::clicked, this, [this] { ChBoxInstantIncludeInReportClick(); });
  connect(ChBoxTrendIncludeInReport, &QCheckBox::clicked, this, [this] { ChBoxTrendIncludeInReportClick(); });

  for (QWidget* tab : {TabSheetInstantReport, TabSheetTrendReport, TabSheetReport}) SetTabShown(tab, false);
  // Comes last, as it finds only controls that already exist.
  KeyNewControls("ExtFeatureForm");
}

TExtFeatureForm::~TExtFeatureForm() = default;

void TExtFeatureForm::SetTreeItem(TFeatureTreeItem* item) {
  // A name already given stays. It must be there before the bookmark names are made, as ShortName
  // cuts them from it.
  if (objectName().isEmpty()) setObjectName(QString::fromStdString(InspectionFormName(ClassType()->Name())));
  TFeatureForm::SetTreeItem(item);
}

// Cuts the name at the first FeatureForm and drops all that follows: PlaneFeatureForm_2 gives
// Plane. A name without it is returned whole.
std::string TExtFeatureForm::ShortName() const {
  const std::string name = objectName().toStdString();
  const size_t at = name.find(kFormSuffix);
  return at == std::string::npos ? name : name.substr(0, at);
}

// Makes the names from the tree. Without a tree item both strings stay as the caller passed them.
// For a form named PlaneFeatureForm with the tree text "Plane 1", the instant name is BM_Plane and
// the trend name BM_Plane_Plane1.
void TExtFeatureForm::GetBookmarkNames(int32_t reportType, std::string& parentBookmark, std::string& ownBookmark) {
  if (!FTreeItem) return;
  ownBookmark = "BM_" + ShortName();
  TFeatureTreeItem* parentItem = FTreeItem->GetParent();
  // A missing parent item, or one whose data is no TExtFeatureForm, gives an empty parent name.
  // The name is read from the parent's edit, so the parent form must be updated before its
  // children.
  auto* parent = parentItem ? dynamic_cast<TExtFeatureForm*>(parentItem->GetData()) : nullptr;
  if (reportType == kInstantReport) {
    parentBookmark = parent ? parent->EditBMInstantName->text().toStdString() : std::string();
  } else if (reportType == kTrendReport) {
    ownBookmark += "_" + WithoutBlanks(FTreeItem->GetText());
    parentBookmark = parent ? parent->EditBMTrendName->text().toStdString() : std::string();
  }
}

void TExtFeatureForm::UpdateBookmarkNames() {
  // The edits' own texts go in first, so that a form without a tree item gets them back unchanged
  // instead of emptied.
  std::string parent = EditBMInstantParentName->text().toStdString();
  std::string own = EditBMInstantName->text().toStdString();
  GetBookmarkNames(kInstantReport, parent, own);
  EditBMInstantParentName->setText(QString::fromStdString(parent));
  EditBMInstantName->setText(QString::fromStdString(own));
  parent = EditBMTrendParentName->text().toStdString();
  own = EditBMTrendName->text().toStdString();
  GetBookmarkNames(kTrendReport, parent, own);
  EditBMTrendParentName->setText(QString::fromStdString(parent));
  EditBMTrendName->setText(QString::fromStdString(own));
}

// Fills caption and bookmarks, the parent's bookmark before the own one, and leaves values, names
// and tableCaption empty. The result is the state of the include box; the bookmarks are filled
// even when it is false. An unknown type shows a message and returns false with the lists empty.
bool TExtFeatureForm::GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                                    std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                                    std::string& tableCaption) {
  bookmarks.clear();
  names.clear();
  values.clear();
  caption = windowTitle().toStdString();
  tableCaption.clear();
  if (reportType == kInstantReport) {
    bookmarks.push_back(EditBMInstantParentName->text().toStdString());
    bookmarks.push_back(EditBMInstantName->text().toStdString());
    return ChBoxInstantIncludeInReport->isChecked();
  }
  if (reportType == kTrendReport) {
    bookmarks.push_back(EditBMTrendParentName->text().toStdString());
    bookmarks.push_back(EditBMTrendName->text().toStdString());
    return ChBoxTrendIncludeInReport->isChecked();
  }
  ShowMessageWide("Report type not implemented.");
  return false;
}

// Gives a help key to each named child that shows a caption, that is buttons, group boxes, labels
// and tab pages. Children that already have a key are passed over, so a later call with another
// unit name leaves the earlier keys alone.
void TExtFeatureForm::KeyNewControls(const char* unit) {
  for (QWidget* w : findChildren<QWidget*>()) {
    const QString name = w->objectName();
    const bool captioned = qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) ||
                           qobject_cast<QLabel*>(w) || PageControl1->indexOf(w) >= 0;
    if (name.isEmpty() || !captioned || !HelpKeyword(w).isEmpty()) continue;
    SetHelpKeyword(w, QStringLiteral("!Mordana_%1_%2").arg(QString::fromLatin1(unit), name));
  }
}

void TExtFeatureForm::SetTabShown(QWidget* tab, bool shown) {
  const int index = PageControl1->indexOf(tab);
  if (index >= 0) PageControl1->setTabVisible(index, shown);
}

bool TExtFeatureForm::TabShown(QWidget* tab) const {
  const int index = PageControl1->indexOf(tab);
  return index >= 0 && PageControl1->isTabVisible(index);
}

void TExtFeatureForm::MoveTabToEnd(QWidget* tab) {
  const int index = PageControl1->indexOf(tab);
  if (index < 0) return;
  // Caption and visibility belong to the tab bar and are lost with removeTab, so they are read
  // first. removeTab doesn't delete the page, so it can be added again, at a new index.
  const QString caption = PageControl1->tabText(index);
  const bool shown = PageControl1->isTabVisible(index);
  PageControl1->removeTab(index);
  const int at = PageControl1->addTab(tab, caption);
  PageControl1->setTabVisible(at, shown);
}
