/*
 * Implements the folder windows of the inspection tree and enters them, with the other inspection
 * features, in the feature factory. The base folder builds the tab control and two popup commands;
 * the four folders derived from it set their own titles, and some add disabled menu entries or
 * report settings. A branch rebuild gathers the tree items first and then hands the unbuilt ones
 * to the assembly form; the recursive command runs the same code under a temporarily changed
 * global setting. Registration is started by a constant at the end during static initialisation
 * and also ties each folder kind to its tree-file record.
 */
#include "inspection/qt/NFeatureFormUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"
#include "inspection/qt/I3PointsAlignFeatureFormUnit.h"
#include "inspection/qt/IAngleMeasureFeatureFormUnit.h"
#include "inspection/qt/IBestFitAlignFeatureFormUnit.h"
#include "inspection/qt/ICylinderExtractFeatureFormUnit.h"
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"
#include "inspection/qt/IFeatureAlignFeatureFormUnit.h"
#include "inspection/qt/IFlatnessMeasureFeatureFormUnit.h"
#include "inspection/qt/IFreeAlignFeatureFormUnit.h"
#include "inspection/qt/IGenerateReportFeatureFormUnit.h"
#include "inspection/qt/IHoleExtractFeatureFormUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/INPointsAlignFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "inspection/qt/ISplineExtractFeatureFormUnit.h"
#include "inspection/qt/OPlaneExtractionFeatureFormUnit.h"
#include "inspection/qt/OSplineMeasureFeatureFormUnit.h"

WB_REGISTER_CLASS(TNFeatureForm);
WB_REGISTER_CLASS(TNMeasuresFeatureForm);
WB_REGISTER_CLASS(TNGeometricFeaturesFeatureForm);
WB_REGISTER_CLASS(TNAlignOperationsFeatureForm);
WB_REGISTER_CLASS(TNDifferenceMapsFeatureForm);

namespace {

// Puts the program's auto-rebuild setting back however the branch rebuild
// ends.
class TAutoRebuildRestore {
 public:
  // The value is read at construction, so the object must exist before the setting is changed.
  TAutoRebuildRestore() : saved_(GlobalMordanaProperty().AutoRebuild) {}
  ~TAutoRebuildRestore() { GlobalMordanaProperty().AutoRebuild = saved_; }
  // A copy would write the setting back a second time, at the end of its own life.
  TAutoRebuildRestore(const TAutoRebuildRestore&) = delete;
  TAutoRebuildRestore& operator=(const TAutoRebuildRestore&) = delete;

 private:
  bool saved_;
};

// The last item of Item's branch (Item itself without children).
TFeatureTreeItem* LastOfBranch(TFeatureTreeItem* item) {
  while (item->GetLastChild()) item = item->GetLastChild();
  // For a folder with children A and B, where B has a last child B2, the walk goes folder, B, B2
  // and returns B2.
  return item;
}

}  // namespace

TNFeatureForm::TNFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TExtFeatureForm(owner, creator, window) {
  // A default title: the derived constructors run after this one and replace it.
  setWindowTitle(QStringLiteral("Folder"));
  auto* misc = new QVBoxLayout(GroupBoxInstantMisc);
  TntPageControl1 = new QTabWidget(GroupBoxInstantMisc);
  TntPageControl1->setObjectName(QStringLiteral("TntPageControl1"));
  misc->addWidget(TntPageControl1);
  // The handlers capture this, so the menu entries must not be triggered after the form is gone.
  PopupMenuMR_RebuildBranch = FPopupMenu.Add("PopupMenuMR_RebuildBranch", "Reb&uild Branch",
                                             [this](TObject* sender) { PopupMenuMR_RebuildBranchClick(sender); });
  PopupMenuMR_RebuildRecursive = FPopupMenu.Add("PopupMenuMR_RebuildRecursive", "Re&build Recursive",
                                                [this](TObject* sender) { PopupMenuMR_RebuildRecursiveClick(sender); });
  KeyNewControls("NFeatureForm");
}

TNFeatureForm::~TNFeatureForm() = default;

void TNFeatureForm::Rebuild() {
  // The success flag is set first, so it is already true when the state becomes rsBuilt.
  SetRebuildSucceeded(true);
  SetState(rsBuilt);
}

void TNFeatureForm::FormShow() {
  TExtFeatureForm::FormShow();
  UpdateBookmarkNames();
}

// Each sub-entry is named after its parent and its own caption, so "PopupMenuMR_NewAlign" with
// "Best fit" gives "PopupMenuMR_NewAlign_Best fit". Changing a caption in the list therefore
// changes that entry's name too.
void TNFeatureForm::AddDisabledMenu(const char* name, const char* caption, const std::vector<const char*>& entries) {
  TFeatureMenuItem* item = FPopupMenu.Add(name, caption, nullptr);
  item->Enabled = false;
  item->SubMenu = std::make_shared<TFeatureMenu>();
  for (const char* entry : entries)
    item->SubMenu->Add(std::string(name) + "_" + entry, entry, nullptr)->Enabled = false;
}

void TNFeatureForm::PopupMenuMR_RebuildBranchClick(TObject* /*sender*/) {
  if (!FTreeItem || !FAssemblyForm) return;
  // The branch's items are collected first: a rebuild may change the tree's
  // states, never its items.
  std::vector<TFeatureTreeItem*> items;
  // GetNext would carry on beyond the branch, so the end is fixed before the walk. For a folder
  // with children A and B, B without children, the list ends at B and the folder's next sibling
  // stays out.
  TFeatureTreeItem* last = LastOfBranch(FTreeItem);
  for (TFeatureTreeItem* it = FTreeItem; it; it = it->GetNext()) {
    // Added before the end test, so the last item is included, and so is the folder itself.
    items.push_back(it);
    if (it == last) break;
  }
  for (TFeatureTreeItem* it : items) {
    IFeatureInterface* f = GetItemFeatureInterface(it);
    // The state is read when the item's turn comes, not when it was collected: an item that an
    // earlier rebuild in this loop has already brought to rsBuilt is not rebuilt twice. Items
    // without a feature interface are passed over.
    if (f && f->GetState() != rsBuilt) FAssemblyForm->RebuildItem(it);
  }
}

void TNFeatureForm::PopupMenuMR_RebuildRecursiveClick(TObject* sender) {
  // Must stand before the assignment below, as it saves the value that is found now. Its
  // destructor runs on return and also when the exception of a failed rebuild passes through.
  TAutoRebuildRestore restore;
  GlobalMordanaProperty().AutoRebuild = true;
  PopupMenuMR_RebuildBranchClick(sender);
}

// ---- The four folders

TNMeasuresFeatureForm::TNMeasuresFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TNFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Measures"));
  ChBoxInstantIncludeInReport->setChecked(true);
  ChBoxTrendIncludeInReport->setChecked(true);
  // The tabs are sent to the end one after another, so the order of this list decides their final
  // order.
  for (QWidget* tab : {TabSheetReport, TabSheetInstantReport, TabSheetTrendReport}) {
    MoveTabToEnd(tab);
    SetTabShown(tab, true);
  }
  AddDisabledMenu("PopupMenuMR_NewMeasure", "New measure", {"Distance", "Angle", "Thickness", "Flatness"});
}

bool TNMeasuresFeatureForm::GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                                          std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                                          std::string& tableCaption) {
  const bool included = TNFeatureForm::GetReportData(reportType, caption, values, names, bookmarks, tableCaption);
  // The empty pair is added whatever the base answered, so names and values grow by the same
  // count; bookmarks gets no extra entry.
  names.emplace_back();
  values.emplace_back();
  return included;
}

TNGeometricFeaturesFeatureForm::TNGeometricFeaturesFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TNFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Geometric features"));
  AddDisabledMenu("PopupMenuMR_ExtractNewFeature", "Extract new feature", {"Point", "Line", "Plane", "Cylinder"});
}

TNAlignOperationsFeatureForm::TNAlignOperationsFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TNFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Alignments"));
  AddDisabledMenu("PopupMenuMR_NewAlign", "New align",
                  {"Free hand", "3 point", "n points", "Best fit", "Feature match"});
}

TNDifferenceMapsFeatureForm::TNDifferenceMapsFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TNFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Difference maps"));
}

// ---- Registration

namespace {

// F needs a constructor that takes the document as its owner; creator and window stay null. The
// lambda spells out its return type because the factory takes a TObject pointer while the form is
// made as F.
template <class F>
void RegisterFolder(const char* className) {
  RegisterFeatureClass(className, [](TAssyForm* document) -> std::unique_ptr<TObject> {
    auto form = std::make_unique<F>(document);
    // The object name comes from F's own class information, not from className, so the two must be
    // given for the same class.
    form->setObjectName(QString::fromStdString(InspectionFormName(F::StaticClassInfo().Name())));
    return form;
  });
}

// A folder record of a fixed block with nothing in it.
TTreeFileKindHandler EmptyFolderRecord(TAssyFeature kind, int32_t blockSize, int32_t readBytes) {
  // Adds one byte field per offset from 0 up to readBytes. With a block of 224 and readBytes 3 the
  // fields lie at offsets 0, 1 and 2; with readBytes 0 the layout has no fields, only its block
  // size.
  TFixedRecordLayout layout;
  layout.Kind = kind;
  layout.BlockSize = blockSize;
  // Bytes of no defined content: written as zeros, read and ignored.
  for (int32_t at = 0; at < readBytes; ++at) {
    TFixedField field;
    field.Offset = at;
    field.Type = TFixedFieldType::Byte;
    field.Get = [](TFeatureTreeItem&, const TTreeFileWriteContext&) { return TFixedFieldValue{}; };
    field.Set = [](TFeatureTreeItem&, const TFixedFieldValue&) {};
    layout.Fields.push_back(field);
  }
  return FixedRecord(layout);
}

}  // namespace

void RegisterInspectionFolderForms() {
  RegisterFolder<TNMeasuresFeatureForm>("TNMeasuresFeatureForm");
  RegisterFolder<TNGeometricFeaturesFeatureForm>("TNGeometricFeaturesFeatureForm");
  RegisterFolder<TNAlignOperationsFeatureForm>("TNAlignOperationsFeatureForm");
  RegisterFolder<TNDifferenceMapsFeatureForm>("TNDifferenceMapsFeatureForm");
  // Measures and difference maps store their component state, while the two folders below use
  // fixed blocks without content.
  RegisterTreeFileKind(afNMeasures, ComponentStateRecord(afNMeasures, 1));
  RegisterTreeFileKind(afNDifferenceMaps, ComponentStateRecord(afNDifferenceMaps, 1));
  RegisterTreeFileKind(afNGeometricFeatures, EmptyFolderRecord(afNGeometricFeatures, 96, 0));
  RegisterTreeFileKind(afNAlignOperations, EmptyFolderRecord(afNAlignOperations, 224, 3));
  // The single features and operations are registered from here as well, so a new inspection form
  // needs its call in this list.
  RegisterPointExtractForm();
  RegisterPlaneExtractForm();
  RegisterHoleExtractForm();
  RegisterLineExtractForm();
  RegisterCylinderExtractForm();
  RegisterSplineExtractForm();
  Register2DSliceExtractForm();
  RegisterPlaneExtractionOperationForm();
  RegisterSplineMeasureForm();
  RegisterFlatnessMeasureForm();
  RegisterDistMeasureForm();
  RegisterAngleMeasureForm();
  RegisterDifferenceMapForm();
  RegisterFreeAlignForm();
  Register3PointsAlignForm();
  RegisterNPointsAlignForm();
  RegisterFeatureAlignForm();
  RegisterBestFitAlignForm();
  RegisterGenerateReportInspectionForm();
}

namespace {
// The comma expression runs the registration for its effect and then gives the constant its value.
// It happens once, while this file's static objects are initialised.
const bool kNFeatureFormRegistered = (RegisterInspectionFolderForms(), true);
}  // namespace
