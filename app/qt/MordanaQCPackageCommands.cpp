// The main window's quality-control package commands (edition 16): the
// menu the skin installs in place of the usual one, the folder, alignment
// and file toolbars, and the insertions their buttons and items hand to
// the skin.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "app/MordanaInsertRules.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureUIService.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "skins/qt/QCPackageSkinUnit.h"
#include "view/qt/voToolbar97.h"

namespace {

// The buttons name their kinds: "af" + the name without its first five
// characters ("btnQCIDistMeasure" inserts afIDistMeasure).
constexpr size_t kQCButtonPrefix = 5;

// The list is built on the first call and kept for the program's life, so the returned reference
// stays valid. Its order is the order of the buttons on the bar, and each spelling matters because
// the kind is worked out from it.
const std::vector<const char*>& FolderButtons() {
  static const std::vector<const char*> names = {"btnQCNGeometricFeatures", "BtnQCNMeasures", "BtnQCNAlignOperations",
                                                 "BtnQCNProfiles", "BtnQCNDifferenceMaps"};
  return names;
}

const std::vector<const char*>& InspectionButtons() {
  static const std::vector<const char*> names = {
      "btnQCIFreeAlign",     "btnQCI3PointsAlign", "btnQCINPointsAlign",    "btnQCIFeatureAlign",
      "btnQCIBestFitAlign",  "btnQCIPlaneExtract", "btnQCIPointExtract",    "btnQCILineExtract",
      "btnQCISplineExtract", "btnQCIHoleExtract",  "btnQCICylinderExtract", "btnQCI2DSliceExtract",
      "btnQCIDistMeasure",   "btnQCIAngleMeasure", "btnQCIFlatnessMeasure", "btnQCIDifferenceMap",
      "btnQCIGenerateReport"};
  return names;
}

const std::vector<const char*>& OperationButtons() {
  static const std::vector<const char*> names = {"btnQCORefine",    "btnQCODecimate",    "btnQCOReduce",
                                                 "btnQCOSelection", "btnQCOTriangulate", "btnQCODelete",
                                                 "btnQCOTransform", "btnQCOCleanUp"};
  return names;
}

const std::vector<const char*>& SourceButtons() {
  static const std::vector<const char*> names = {"btnQCSInputFile", "btnQCSReferenceFile", "btnQCSScan"};
  return names;
}

}  // namespace

// Builds the bars and menus once per form; a second call would append another nine menus to
// FQCPackageMenus. Buttons and menu items for kinds both end in QCPackageInsert, but their lists
// are separate, so a new kind needs an entry in each to appear in both places.
void TMordanaMainForm::CreateQCPackageControls() {
  // Turns a name into a wired button: "btnQCSScan" loses "btnQC" and leaves "SScan", for afSScan.
  // A hidden button is still created and connected, so only its visibility depends on the build.
  auto kindButton = [this](TvoToolbar97* bar, const char* name) {
    const TAssyFeature kind = ButtonKind(name, kQCButtonPrefix);
    TvoToolbarButton97* b = AddButton(bar, name, "", false);
    ShowKindOnButton(b, kind);
    // A button whose kind this build cannot make stays hidden.
    if (kind == afNone || !IsKindAvailable(kind)) SetToolbarButtonVisible(b, false);
    // The kind is captured by value because the click comes long after this call has returned.
    connect(b, &QToolButton::clicked, this, Command([this, kind] { QCPackageInsert(kind); }));
    return b;
  };
  // A row of their own: the edition works from these.
  addToolBarBreak(Qt::TopToolBarArea);
  ToolbarNFeatures = AddToolbar("ToolbarNFeatures", "Folders");
  for (const char* name : FolderButtons()) kindButton(ToolbarNFeatures, name);
  ToolBarQCPackageTools1 = AddToolbar("ToolBarQCPackageTools1", "Alignment");
  for (const char* name : OperationButtons()) kindButton(ToolBarQCPackageTools1, name);
  ToolBarQCPackageTools1->addSeparator();
  for (const char* name : InspectionButtons()) kindButton(ToolBarQCPackageTools1, name);
  ToolbarQCPackageFile = AddToolbar("ToolbarQCPackageFile", "File");
  // Save inserts nothing, so it bypasses kindButton, which would look its name up as
  // afPackageSave.
  btnQCPackageSave = AddButton(ToolbarQCPackageFile, "btnQCPackageSave", "Save", false);
  btnQCPackageSave->SetCaption("Save");
  connect(btnQCPackageSave, &QToolButton::clicked, this, Command([this] { BtnSave(); }));
  ToolbarQCPackageFile->addSeparator();
  for (const char* name : SourceButtons()) kindButton(ToolbarQCPackageFile, name);
  // The bars start hidden, since they belong to one edition's skin and not to the form's usual
  // layout.
  for (TvoToolbar97* bar : {ToolbarNFeatures, ToolBarQCPackageTools1, ToolbarQCPackageFile}) bar->hide();

  // The menu stands beside the usual one until the skin installs it.
  const std::pair<const char*, std::vector<TAssyFeature>> menus[] = {
      {"&File", {afSInputFile, afSReferenceFile, afSScan}},
      {"&Preprocess",
       {afORefine, afODecimate, afOReduce, afOSelection, afOTriangulate, afODelete, afOTransform, afOCleanup}},
      {"&Align",
       {afNAlignOperations, afIFreeAlign, afI3PointsAlign, afINPointsAlign, afIFeatureAlign, afIBestFitAlign}},
      {"&Compare", {afNDifferenceMaps, afIDifferenceMap}},
      {"&Extract",
       {afNGeometricFeatures, afIPlaneExtract, afIPointExtract, afILineExtract, afISplineExtract, afIHoleExtract,
        afICylinderExtract, afI2DSliceExtract}},
      {"&Measure", {afNMeasures, afIDistMeasure, afIAngleMeasure, afIFlatnessMeasure}},
      {"&Report", {afIGenerateReport}},
      {"&View", {}},
      {"&Help", {}},
  };
  for (const auto& [title, kinds] : menus) {
    auto* menu = new QMenu(tr(title), this);
    // Adding one to the title skips the ampersand, so "&File" gives the object name
    // "QCPackageFile". Every title in the table must therefore begin with its ampersand.
    menu->setObjectName(QStringLiteral("QCPackage") + QString::fromLatin1(title + 1));
    // The string_view makes this compare text; two plain char pointers would compare addresses.
    if (std::string_view(title) == "&File") {
      menu->addAction(tr("&New"), this, Command([this] { OpenDocument(/*loadDefaultTree=*/true); }));
      menu->addAction(tr("&Open..."), this, Command([this] { OpenDocument(/*loadDefaultTree=*/false); }));
      menu->addAction(tr("&Save"), this, Command([this] { BtnSave(); }));
      menu->addSeparator();
    }
    for (TAssyFeature kind : kinds) {
      // Named after the kind, as the Insert menu's items are.
      auto* item = menu->addAction(QString::fromStdString(GetFeatureCaption(kind)), this,
                                   Command([this, kind] { QCPackageInsert(kind); }));
      item->setObjectName(QString::fromStdString(AssyFeatureValueName(kind)));
      item->setIcon(TFeatureTreeItemModel::KindIcon(kind));
      // Same rule as the buttons, without the afNone test because the table names real kinds
      // directly.
      item->setVisible(IsKindAvailable(kind));
    }
    // Tested again after the loop so that Exit lands below the source kinds.
    if (std::string_view(title) == "&File") {
      menu->addSeparator();
      menu->addAction(tr("&Exit"), this, Command([this] { Exit1Click(); }));
    }
    FQCPackageMenus.push_back(menu);
  }
}

void TMordanaMainForm::ShowQCPackageMenu(bool shown) {
  // A repeated show must stop here: it would clear FUsualMenus and then record the package menus
  // as the usual ones, leaving nothing to restore.
  if (FQCPackageMenuShown == shown) return;
  FQCPackageMenuShown = shown;
  QMenuBar* bar = menuBar();
  if (shown) {
    FUsualMenus.clear();
    // Only visible entries are recorded, so a menu that was already hidden stays hidden after the
    // switch back. This runs before the package menus are added, or they would be hidden too.
    for (QAction* action : bar->actions())
      if (action->isVisible()) {
        FUsualMenus.push_back(action);
        action->setVisible(false);
      }
    for (QMenu* menu : FQCPackageMenus) bar->addMenu(menu);
  } else {
    // Takes the menu off the bar without deleting it; the form still owns it and can show it
    // again.
    for (QMenu* menu : FQCPackageMenus) bar->removeAction(menu->menuAction());
    // These are plain pointers, so the usual actions must outlive the time the package menu is
    // shown.
    for (QAction* action : FUsualMenus) action->setVisible(true);
    FUsualMenus.clear();
  }
}

// Gives null unless the edition is 16, a document is active and its skin is of this type. The
// document is tested before it is dereferenced, and the skin is looked up on each call, so a
// change of document or skin is noticed.
TQCPackageSkin* TMordanaMainForm::QCPackageSkin() const {
  if (GlobalMordanaProperty().Edition != 16 || !DocumentActive || !ActiveDocument()) return nullptr;
  return dynamic_cast<TQCPackageSkin*>(ActiveDocument()->Document().GetSkin());
}

// Without the package skin a click does nothing. Otherwise the skin does the insertion and the
// view is redrawn afterwards, whatever the outcome.
void TMordanaMainForm::QCPackageInsert(TAssyFeature kind) {
  TQCPackageSkin* skin = QCPackageSkin();
  if (!skin) return;
  skin->InsertByKind(kind);
  RedrawActiveView();
}
