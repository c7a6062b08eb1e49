/*
 * Runs the dialog in which an order's hearing aid is put together from a materials catalogue, and
 * turns the result into text lines for the 3D view's background. The order lives in Ear, Journal,
 * Clinic, Person and OptionalComponents, which ReadOrder fills and WriteOrder saves; the controls
 * are a view of them. PerformUpdate refills the controls from these records and corrects choices
 * the catalogue no longer offers. The handlers write the user's choice into Ear, and those whose
 * choice narrows other lists run PerformUpdate again. List rows and tree nodes keep raw pointers
 * into MaterialsFile, so after the catalogue is loaded again PerformUpdate must run before a
 * choice is read.
 */
#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <set>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/orders/HollinOrderFileUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "view/iqBackgroundUnit.h"
#include "view/qt/voCheckTreeView.h"
#include "view/qt/voGroupControlUnit.h"

WB_RESOURCESTRING(EKSkinModellingSelectMaterialsFormUnit, rsSelectMaterialsYes, "Yes");
WB_RESOURCESTRING(EKSkinModellingSelectMaterialsFormUnit, rsSelectMaterialsNo, "No");
WB_RESOURCESTRING(EKSkinModellingSelectMaterialsFormUnit, rsSelectMaterialsBoth, "Both");

namespace {

// The layout uses fixed pixel positions, so these go together with BuildControls: the groups start
// at 8 and are 643 wide, which leaves a margin of 8 on the right (8 + 643 + 8 = 659), and the
// buttons end at 463 + 25 = 488.
constexpr int kSelectMaterialsWidth = 659;
constexpr int kSelectMaterialsHeight = 494;

// The form's language keys with their English texts.
const TTextKey kSelectMaterialsKeys[] = {
    {"Ostrava_SelectMaterials_strError1", "Error - Transducer file does not exist:"},
    {"Ostrava_SelectMaterials_strError2", "Error - Electronics file does not exist:"},
    {"Ostrava_SelectMaterials_strError3", "Error - Topplate file does not exist:"},
    {"Ostrava_SelectMaterials_strError4", "Error - Faceplate file does not exist:"},
    {"Ostrava_SelectMaterials_strError5", "Error - Simplified electronics file does not exist:"},
    {"Ostrava_SelectMaterials_strError6", "Error - VolumeControl file does not exist:"},
    {"Ostrava_SelectMaterials_strError7", "Error - wax guard file does not exist:"},
    {"Ostrava_SelectMaterials_strSize", "Size"},
    {"Ostrava_SelectMaterials_strVent", "Vent"},
    {"Ostrava_SelectMaterials_strTransducer", "Transducer"},
    {"Ostrava_SelectMaterials_strAmplifier", "Amplifier"},
    {"Ostrava_SelectMaterials_strVolumeControl", "Volume Control"},
    {"Ostrava_SelectMaterials_strTeleCoil", "Tele Coil"},
    {"Ostrava_SelectMaterials_strNailGrib", "Nail Grib"},
    {"Ostrava_SelectMaterials_strExtraction", "Extraction Cord"},
    {"Ostrava_SelectMaterials_strNONE", "[NONE]"},
};

// Without a language store the English text passed in is returned, so callers get a usable caption
// in either case.
std::string SelectMaterialsText(const char* key, const char* text) {
  TvoMultiLanguageSupport* store = GlobalLanguageSupport();
  return store ? store->Translate(key, text) : std::string(text);
}

std::string SelectMaterialsNone() { return SelectMaterialsText("Ostrava_SelectMaterials_strNONE", "[NONE]"); }

// One row to be shown in a list. Item points into the catalogue and is not owned; null marks the
// "[NONE]" row.
struct TSelectMaterialsEntry {
  std::string Text;
  TBaseMaterialItem* Item;
};

// In place: entry k takes the text (only when it differs) and the item of
// Entries[k], surplus entries go from the end, then Selected is chosen.
void SelectMaterialsFillList(QComboBox* list, const std::vector<TSelectMaterialsEntry>& entries, int32_t selected) {
  // Adding a first row or removing the current one moves the current index by itself; the blocker
  // keeps these passing states from reaching listeners.
  const QSignalBlocker quiet(list);
  for (size_t k = 0; k < entries.size(); ++k) {
    const int index = static_cast<int>(k);
    const QString text = QString::fromStdString(entries[k].Text);
    // The pointer travels as quintptr and EntryItem reads it back as the same type; both ends have
    // to change together.
    const QVariant data = QVariant::fromValue(reinterpret_cast<quintptr>(entries[k].Item));
    if (index >= list->count()) {
      list->addItem(text, data);
      continue;
    }
    if (list->itemText(index) != text) list->setItemText(index, text);
    // Set even when the text is unchanged, because after a reload an equal name can belong to a
    // new object at another address.
    list->setItemData(index, data);
  }
  while (list->count() > static_cast<int>(entries.size())) list->removeItem(list->count() - 1);
  // Callers pass 0 for "first row", so an empty list arrives here with 0 < 0 being false and ends
  // with no selection (-1).
  list->setCurrentIndex(selected < list->count() ? selected : -1);
}

// The entry of the item with that ID; -1 when none.
int32_t SelectMaterialsIndexOf(const std::vector<TSelectMaterialsEntry>& entries, const std::string& id) {
  // Rows without an item are passed over, so "[NONE]" is not found even by an empty ID; callers
  // handle that row themselves.
  for (size_t k = 0; k < entries.size(); ++k)
    if (entries[k].Item && entries[k].Item->ID == id) return static_cast<int32_t>(k);
  return -1;
}

}  // namespace

void TEKSkinModellingSelectMaterialsForm::SetSelectionEditor(IFeatureEditor* editor) { CallerForm = editor; }

// BuildControls must come before FormCreate, which fills the lists and sets the images of the tree
// that BuildControls creates.
TEKSkinModellingSelectMaterialsForm::TEKSkinModellingSelectMaterialsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EKSkinModellingSelectMaterialsForm"));
  setWindowTitle(QStringLiteral("Select Materials"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_SelectMaterials_Caption"));
  // A dialog border that stays over the main window.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  BuildControls();
  FormCreate();
}

// The controls are children of the dialog and are destroyed later by the Qt base class, so
// FormDestroy can still use the tree here.
TEKSkinModellingSelectMaterialsForm::~TEKSkinModellingSelectMaterialsForm() { FormDestroy(); }

void TEKSkinModellingSelectMaterialsForm::BuildControls() {
  GroupBoxHAInfo =
      NewGroup(this, "GroupBoxHAInfo", "Hearing Aid Settings", "!Ostrava_SelectMaterials_GroupHearingAidSettings");
  GroupBoxHAInfo->setGeometry(8, 8, 643, 304);
  GroupBoxHAInfo->SetHeight(304);
  // Label and List hold the addresses of the form's member pointers, so the loop below can create
  // each control and store it in its member in one go.
  struct TRow {
    QLabel** Label;
    const char* LabelName;
    const char* Caption;
    const char* Keyword;
    QComboBox** List;
    const char* ListName;
  };
  const TRow rows[] = {
      {&LabelCategory, "LabelCategory", "Category", "!Ostrava_SelectMaterials_LabelCategory", &ComboBoxCategory,
       "ComboBoxCategory"},
      {&LabelModel, "LabelModel", "Model", "!Ostrava_SelectMaterials_LabelModel", &ComboBoxModel, "ComboBoxModel"},
      {&LabelSize, "LabelSize", "Size", "!Ostrava_SelectMaterials_LabelSize", &ComboBoxSize, "ComboBoxSize"},
      {&LabelFaceplateSystem, "LabelFaceplateSystem", "Faceplate system",
       "!Ostrava_SelectMaterials_LabelFaceplateSystem", &ComboBoxFaceplateSystem, "ComboBoxFaceplateSystem"},
      {&LabelTransducer, "LabelTransducer", "Transducer", "!Ostrava_SelectMaterials_LabelTransducer",
       &ComboBoxTransducer, "ComboBoxTransducer"},
      {&LabelWaxGuard, "LabelWaxGuard", "Wax guard", "!Ostrava_SelectMaterials_LabelWaxGuard", &ComboBoxWaxGuard,
       "ComboBoxWaxGuard"},
      {&LabelVent, "LabelVent", "Vent", "!Ostrava_SelectMaterials_LabelVent", &ComboBoxVent, "ComboBoxVent"},
      {&LabelLoftMethod, "LabelLoftMethod", "Loft method", "!Ostrava_SelectMaterials_LabelLoftMethod",
       &ComboBoxLoftMethod, "ComboBoxLoftMethod"},
      {&LabelIntegratedTelecoil, "LabelIntegratedTelecoil", "Integrated telecoil", nullptr, &ComboBoxIntegratedTelecoil,
       "ComboBoxIntegratedTelecoil"},
  };
  // Rows are 27 pixels apart: the first list sits at 28 and the ninth at 28 + 8 * 27 = 244, ending
  // at 266 inside the group's height of 304.
  int y = 28;
  for (const TRow& row : rows) {
    *row.Label = NewLabel(GroupBoxHAInfo, row.LabelName, row.Caption, row.Keyword);
    (*row.Label)->setGeometry(10, y + 3, 110, 17);
    auto* list = new QComboBox(GroupBoxHAInfo);
    list->setObjectName(QString::fromLatin1(row.ListName));
    list->setGeometry(122, y, 200, 22);
    // With this policy a right click opens no menu but emits customContextMenuRequested, which
    // here steps the list to its next row.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list] { ComboBoxCategoryContextPopup(list); });
    *row.List = list;
    y += 27;
  }
  // activated is emitted for a user's choice and not for setCurrentIndex, so PerformUpdate can set
  // these lists without calling the handlers again.
  connect(ComboBoxCategory, &QComboBox::activated, this, [this] { ComboBoxCategoryChange(); });
  connect(ComboBoxModel, &QComboBox::activated, this, [this] { ComboBoxModelChange(); });
  connect(ComboBoxSize, &QComboBox::activated, this, [this] { ComboBoxSizeChange(); });
  connect(ComboBoxFaceplateSystem, &QComboBox::activated, this, [this] { ComboBoxFaceplateSystemChange(); });
  connect(ComboBoxIntegratedTelecoil, &QComboBox::activated, this, [this] { ComboBoxIntegratedTelecoilChange(); });
  // These four lists go to OnChangeSimple, which records the choice without refilling the other
  // lists.
  for (QComboBox* list : {ComboBoxTransducer, ComboBoxWaxGuard, ComboBoxLoftMethod, ComboBoxVent})
    connect(list, &QComboBox::activated, this, [this] { OnChangeSimple(); });

  CheckBoxUseMargins =
      NewCheckBox(GroupBoxHAInfo, "CheckBoxUseMargins", "Mandrel", false, "!Ostrava_SelectMaterials_LabelMandrel");
  CheckBoxUseMargins->setGeometry(340, 28, 140, 20);
  ChBoxIntegratedFaceplate = NewCheckBox(GroupBoxHAInfo, "ChBoxIntegratedFaceplate", "Integrated faceplate", false,
                                         "!Ostrava_SelectMaterials_LabelIntegratedFaceplate");
  ChBoxIntegratedFaceplate->setGeometry(340, 52, 160, 20);
  // clicked, not toggled: setChecked does not emit it, so PerformUpdate and SetModel can set the
  // box without starting OnChangeSimple halfway through their work.
  connect(ChBoxIntegratedFaceplate, &QCheckBox::clicked, this, [this] { OnChangeSimple(); });
  CheckBoxAllowChanges = NewCheckBox(GroupBoxHAInfo, "CheckBoxAllowChanges", "Allow changes", true,
                                     "!Ostrava_SelectMaterials_LabelAllowChanges");
  CheckBoxAllowChanges->setGeometry(500, 28, 135, 20);
  connect(CheckBoxAllowChanges, &QCheckBox::clicked, this, [this] { CheckBoxAllowChangesClick(); });
  LabelOptionalComponents = NewLabel(GroupBoxHAInfo, "LabelOptionalComponents", "Optional components",
                                     "!Ostrava_SelectMaterials_LabelOptionalComponents");
  LabelOptionalComponents->setGeometry(340, 80, 200, 17);
  TreeViewOptionalComponents = new TvoCheckTreeView(GroupBoxHAInfo);
  TreeViewOptionalComponents->setObjectName(QStringLiteral("TreeViewOptionalComponents"));
  TreeViewOptionalComponents->setHeaderHidden(true);
  TreeViewOptionalComponents->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeViewOptionalComponents->setGeometry(340, 100, 293, 194);
  // A left press collects the checked components anew into OptionalComponents; other buttons leave
  // the records alone.
  TreeViewOptionalComponents->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int32_t, int32_t) {
    if (button == mbLeft) TreeViewOptionalComponentsClick();
  };
  // Gives MandatoryNodeChanged the chance to put back the check mark of a mandatory component.
  TreeViewOptionalComponents->OnNodeStateChanged = [this](TObject*, TvoCheckTreeViewNode* node) {
    MandatoryNodeChanged(node);
  };

  GroupBox1 = NewGroup(this, "GroupBox1", "Dispenser Comments", "!Ostrava_SelectMaterials_GroupDispenserComments");
  GroupBox1->setGeometry(8, 317, 643, 72);
  GroupBox1->SetHeight(72);
  MemoDispenserComments = new QPlainTextEdit(GroupBox1);
  MemoDispenserComments->setObjectName(QStringLiteral("MemoDispenserComments"));
  // Shows the clinic's comments, which are not edited here, so no change handler is connected,
  // unlike the order comments below.
  MemoDispenserComments->setReadOnly(true);
  MemoDispenserComments->setGeometry(8, TvoGroup::kHeaderHeight, 627, 72 - TvoGroup::kHeaderHeight - 4);
  GroupBoxOrder = NewGroup(this, "GroupBoxOrder", "Order Comments", "!Ostrava_SelectMaterials_GroupOrderComments");
  GroupBoxOrder->setGeometry(8, 394, 643, 64);
  GroupBoxOrder->SetHeight(64);
  MemoComments = new QPlainTextEdit(GroupBoxOrder);
  MemoComments->setObjectName(QStringLiteral("MemoComments"));
  MemoComments->setGeometry(8, TvoGroup::kHeaderHeight, 627, 64 - TvoGroup::kHeaderHeight - 4);
  // Each edit goes straight to Journal->Comments. PerformUpdate blocks this signal while it writes
  // the text itself.
  connect(MemoComments, &QPlainTextEdit::textChanged, this, [this] { MemoCommentsChange(); });
  for (TvoGroup* group : {GroupBoxHAInfo, GroupBox1, GroupBoxOrder})
    group->OnCollapse = [this](TObject*) { GroupBoxOrderCollapse(); };

  btnUpdate = NewButton(this, "btnUpdate", "OK", "!Ostrava_SelectMaterials_BtnOK");
  btnUpdate->setDefault(true);
  btnUpdate->setGeometry(495, 463, 75, 25);
  btnCancel = NewButton(this, "btnCancel", "Cancel", "!Ostrava_SelectMaterials_BtnCancel");
  btnCancel->setGeometry(576, 463, 75, 25);
  connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Creates the records and the catalogue the rest of the form dereferences without testing, then
// fills the two lists whose rows do not come from the catalogue.
void TEKSkinModellingSelectMaterialsForm::FormCreate() {
  Journal = std::make_unique<THNItem_Journal>();
  Ear = std::make_unique<THNItem_Ear>();
  Clinic = std::make_unique<THNItem_Clinic>();
  OptionalComponents = std::make_unique<THNItemList_EarOptionalComponent>();
  Person = std::make_unique<THNItem_Person>();
  EarBackup = std::make_unique<THNItem_Ear>();
  OptionalComponentsBackup = std::make_unique<THNItemList_EarOptionalComponent>();
  MaterialsFile = std::make_unique<THearingInstrumentMaterialsFile>();
  {
    const QSignalBlocker quiet(ComboBoxLoftMethod);
    ComboBoxLoftMethod->clear();
    // Rows are added in the order of the method values because FormActivate and PerformUpdate use
    // a method value directly as the row number.
    for (int32_t method = hilm_OneSplineNormal; method <= hilm_TwoSplines; ++method)
      ComboBoxLoftMethod->addItem(QString::fromStdString(GetLoftMethodCaption(method)));
    ComboBoxLoftMethod->setCurrentIndex(-1);
  }
  // A null slot means that the group for this component type is not in the tree;
  // FillOptionalComponents creates it when needed.
  GroupNodes.fill(nullptr);
  const std::string images = IncludeTrailingSlashW(GetApplicationDir());
  TreeViewOptionalComponents->SetImageUncheckedFile(NativePath(images + "Images\\Ostrava\\Unchecked16x16.bmp"));
  TreeViewOptionalComponents->SetImageCheckedFile(NativePath(images + "Images\\Ostrava\\Checked16x16.bmp"));
  TreeViewOptionalComponents->SetImagePartialFile(NativePath(images + "Images\\Ostrava\\CheckedGray16x16.bmp"));
  setFixedSize(kSelectMaterialsWidth, kSelectMaterialsHeight);
  {
    const QSignalBlocker quiet(ComboBoxIntegratedTelecoil);
    ComboBoxIntegratedTelecoil->clear();
    // The order has to match TYesNoBoth, since the row number is cast to that type in
    // ComboBoxIntegratedTelecoilChange and its values are used as row numbers elsewhere.
    for (const TResourceString* text : {&rsSelectMaterialsYes, &rsSelectMaterialsNo, &rsSelectMaterialsBoth})
      ComboBoxIntegratedTelecoil->addItem(QString::fromStdString(LoadTranslatedResString(*text)));
    ComboBoxIntegratedTelecoil->setCurrentIndex(ynb_Both);
  }
}

void TEKSkinModellingSelectMaterialsForm::FormDestroy() {
  // Detached first, so that taking the tree apart cannot call back into the form while its records
  // are going away.
  TreeViewOptionalComponents->OnNodeStateChanged = nullptr;
  // The nodes point at components owned by the catalogue, so they go before MaterialsFile does.
  TreeViewOptionalComponents->clear();
  // clear has just deleted the group nodes these slots pointed to.
  GroupNodes.fill(nullptr);
  OptionalComponentsBackup.reset();
  EarBackup.reset();
  OptionalComponents.reset();
  Person.reset();
  Clinic.reset();
  Journal.reset();
  Ear.reset();
  MaterialsFile.reset();
}

void TEKSkinModellingSelectMaterialsForm::showEvent(QShowEvent* event) {
  // At the desktop centre.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available area leaves out task bars and the like. With an area of 1920 x 1040 at the
    // origin the centre is (959, 519), and half of 659 x 494 is (329, 247), which puts the dialog
    // at (630, 272).
    const QRect desktop = screen->availableGeometry();
    move(desktop.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
  // Refreshes the controls on showing, so changes made to the records while the form was hidden
  // become visible.
  FormActivate();
}

void TEKSkinModellingSelectMaterialsForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  FormHide();
}

// Prepares a session of the dialog: first the present state is put aside, then the controls are
// filled.
void TEKSkinModellingSelectMaterialsForm::FormActivate() {
  // The backups come before PerformUpdate, because that call may replace IDs in Ear and rebuilds
  // OptionalComponents from the tree.
  EarBackup->Assign(*Ear);
  MandrelBackup = CheckBoxUseMargins->isChecked();
  OptionalComponentsBackup->AssignItems(*OptionalComponents);
  // 0 to 2 is a loft method row; 3 stands for no file named and is also the value used without a
  // host. In that case PerformUpdate takes the method from the order's loft parameters.
  const int32_t loft = Host ? Host->GetShellStyleModelFile() : 3;
  if (loft >= 0 && loft <= 2) {
    const QSignalBlocker quiet(ComboBoxLoftMethod);
    ComboBoxLoftMethod->setCurrentIndex(loft);
  }
  PerformUpdate(false);
}

// Null for a missing list, for an index outside it (-1 when nothing is selected) and for the
// "[NONE]" row, so a caller cannot tell these apart by the result.
TBaseMaterialItem* TEKSkinModellingSelectMaterialsForm::EntryItem(const QComboBox* list, int32_t index) {
  if (!list || index < 0 || index >= list->count()) return nullptr;
  return reinterpret_cast<TBaseMaterialItem*>(list->itemData(index).value<quintptr>());
}

TBaseMaterialItem* TEKSkinModellingSelectMaterialsForm::ChosenItem(const QComboBox* list) {
  return list ? EntryItem(list, list->currentIndex()) : nullptr;
}

// Null when there is no host, when the host has no such node, or when the node carries no data.
TObject* TEKSkinModellingSelectMaterialsForm::HostData(const char* nodeName) const {
  TFeatureTreeItem* item = Host ? Host->NamedItem(nodeName) : nullptr;
  return item ? item->GetData() : nullptr;
}

TOPlaceComponentsFeature* TEKSkinModellingSelectMaterialsForm::PlaceComponents() const {
  return HostFeature<TOPlaceComponentsFeature>(materialhost::kPlaceComponents);
}

// Compares by ID over the order's records, so the answer does not depend on the catalogue or on
// what the tree shows.
bool TEKSkinModellingSelectMaterialsForm::OptionalComponentChosen(const std::string& id) const {
  for (int32_t i = 0; i < OptionalComponents->Count(); ++i)
    if (THNItem_EarOptionalComponent* record = OptionalComponents->GetItem(i);
        record && record->OptionalComponentID == id)
      return true;
  return false;
}

// Brings all controls in line with the order. The order of the steps matters: restrictions are
// judged against Ear, and a step may correct an ID in Ear, so later lists are judged on the
// corrected order. For example, a faceplate system replaced in step 5 already counts when
// transducers and wax guards are tested. Pass true for changed after the user altered the order,
// so that optional components which then first appear are checked by default; false keeps to what
// the order says.
void TEKSkinModellingSelectMaterialsForm::PerformUpdate(bool changed) {
  filling_ = true;
  THearingInstrumentMaterialsFile& file = *MaterialsFile;
  THNItem_Ear& ear = *Ear;

  // 1-2. The model and the categories.
  THearingInstrumentModel* model = file.GetModels()->Find(ear.HAidTypeID);
  std::vector<TSelectMaterialsEntry> entries;
  THearingInstrumentCategoryList& categories = *file.GetCategories();
  for (int32_t i = 0; i < categories.Count(); ++i) {
    THearingInstrumentCategory* category = categories.Items(i);
    if (category->Application != hiatOstrava) continue;
    // An inactive category stays in the list while the order's model belongs to it, so an older
    // order still shows its own category.
    if (!category->Active && !(model && model->HearingInstrumentCategoryID == category->ID)) continue;
    entries.push_back({category->Name, category});
  }
  SelectMaterialsFillList(ComboBoxCategory, entries,
                          std::max(0, model ? SelectMaterialsIndexOf(entries, model->HearingInstrumentCategoryID) : 0));
  if (!model && !entries.empty()) {
    const std::string first = entries.front().Item->ID;
    THearingInstrumentModels& models = *file.GetModels();
    for (int32_t i = 0; i < models.Count(); ++i)
      if (models.Items(i)->Active && models.Items(i)->HearingInstrumentCategoryID == first)
        SetModel(models.Items(i)->ID);
    // SetModel has changed Ear->HAidTypeID, so the pointer is looked up again; it stays null when
    // the first category has no active model.
    model = file.GetModels()->Find(ear.HAidTypeID);
  }

  // 3. Models.
  entries.clear();
  THearingInstrumentModels& models = *file.GetModels();
  for (int32_t i = 0; i < models.Count(); ++i) {
    THearingInstrumentModel* m = models.Items(i);
    // Without a model there is no category to filter by, and the active models of all categories
    // are listed.
    if (model && m->HearingInstrumentCategoryID != model->HearingInstrumentCategoryID) continue;
    // The order's own model is kept even when inactive; the sizes and component lists below make
    // the same exception for the ID already in use.
    if (!m->Active && m != model) continue;
    entries.push_back({m->Name, m});
  }
  SelectMaterialsFillList(ComboBoxModel, entries, std::max(0, SelectMaterialsIndexOf(entries, ear.HAidTypeID)));

  // 4. Sizes.
  entries.clear();
  THearingInstrumentSizes& sizes = *file.GetSizes();
  for (int32_t i = 0; i < sizes.Count(); ++i) {
    THearingInstrumentSize* s = sizes.Items(i);
    if (!s->Active && s->ID != ear.HAidSizeID) continue;
    entries.push_back({s->Name, s});
  }
  SelectMaterialsFillList(ComboBoxSize, entries, std::max(0, SelectMaterialsIndexOf(entries, ear.HAidSizeID)));

  // 5. Faceplate systems.
  entries.clear();
  TFaceplateSystems& systems = *file.GetFaceplateSystems();
  for (int32_t i = 0; i < systems.Count(); ++i) {
    TFaceplateSystem* s = systems.Items(i);
    // The restriction comes first and has no exception: even the system already in the order is
    // dropped when the order no longer satisfies it.
    if (!s->GetRestriction()->IsSatisfied(ear, file)) continue;
    if (!s->Active && s->ID != ear.ElectronicsID) continue;
    // Yes admits systems with an integrated telecoil, No those without one, and Both passes these
    // two tests with either kind.
    if (s->IntegratedTelecoil && ear.IntegratedTelecoil == ynb_No) continue;
    if (!s->IntegratedTelecoil && ear.IntegratedTelecoil == ynb_Yes) continue;
    // A system made for one side is offered for that ear alone; esBoth fits either.
    if (s->ValidSide != esBoth && s->ValidSide != ear.Side) continue;
    entries.push_back({s->Name, s});
  }
  // The order's system has dropped out, or none was set: the first one offered takes its place, or
  // an empty ID if there is none, so that Ear matches the row shown.
  if (SelectMaterialsIndexOf(entries, ear.ElectronicsID) < 0)
    ear.ElectronicsID = entries.empty() ? std::string() : entries.front().Item->ID;
  SelectMaterialsFillList(ComboBoxFaceplateSystem, entries,
                          std::max(0, SelectMaterialsIndexOf(entries, ear.ElectronicsID)));

  // 6. Transducers, after "[NONE]".
  entries.clear();
  // Row 0 has no item and stands for an empty PhoneID, which shifts the real transducers to start
  // at entry 1.
  entries.push_back({SelectMaterialsNone(), nullptr});
  TTransducers& transducers = *file.GetTransducers();
  for (int32_t i = 0; i < transducers.Count(); ++i) {
    TTransducer* t = transducers.Items(i);
    if (!t->GetRestriction()->IsSatisfied(ear, file)) continue;
    if (!t->Active && t->ID != ear.PhoneID) continue;
    entries.push_back({t->Name, t});
  }
  // An empty ID is a valid choice of none and is left alone. An ID that is no longer offered
  // becomes the first real entry: with rows "[NONE]", A and B, an order naming X gets A. The size
  // test covers a list holding "[NONE]" alone.
  if (!ear.PhoneID.empty() && SelectMaterialsIndexOf(entries, ear.PhoneID) < 0)
    ear.PhoneID = entries.size() > 1 ? entries[1].Item->ID : std::string();
  SelectMaterialsFillList(ComboBoxTransducer, entries,
                          ear.PhoneID.empty() ? 0 : std::max(0, SelectMaterialsIndexOf(entries, ear.PhoneID)));

  // 7. Wax guards.
  entries.clear();
  TWaxGuards& waxGuards = *file.GetWaxGuards();
  for (int32_t i = 0; i < waxGuards.Count(); ++i) {
    TWaxGuard* w = waxGuards.Items(i);
    if (!w->GetRestriction()->IsSatisfied(ear, file)) continue;
    if (!w->Active && w->ID != ear.WaxID) continue;
    entries.push_back({w->Name, w});
  }
  // There is no "[NONE]" row for wax guards, so an empty ID is also replaced by the first one
  // offered.
  if (SelectMaterialsIndexOf(entries, ear.WaxID) < 0)
    ear.WaxID = entries.empty() ? std::string() : entries.front().Item->ID;
  SelectMaterialsFillList(ComboBoxWaxGuard, entries, std::max(0, SelectMaterialsIndexOf(entries, ear.WaxID)));

  // 8. Optional components.
  FillOptionalComponents(changed);

  // 9. Vents, after "[NONE]".
  entries.clear();
  entries.push_back({SelectMaterialsNone(), nullptr});
  TVentList& vents = *file.GetVents();
  for (int32_t i = 0; i < vents.Count(); ++i) {
    TVent* v = vents.Items(i);
    if (!v->GetRestriction()->IsSatisfied(ear, file)) continue;
    if (!v->Active && v->ID != ear.VentID) continue;
    entries.push_back({v->Name, v});
  }
  // Unlike a transducer, a vent that is no longer offered is not replaced by another; the order
  // falls back to no vent.
  if (!ear.VentID.empty() && SelectMaterialsIndexOf(entries, ear.VentID) < 0) ear.VentID.clear();
  SelectMaterialsFillList(ComboBoxVent, entries,
                          ear.VentID.empty() ? 0 : std::max(0, SelectMaterialsIndexOf(entries, ear.VentID)));

  // 10. Loft method: the order's parameter set while the top plate names no
  // file, else the skin's.
  {
    const QSignalBlocker quiet(ComboBoxLoftMethod);
    const int32_t current = Host ? Host->GetShellStyleModelFile() : 3;
    TLoftParameters* loft = file.GetLoftParameters()->FindForOrder(ear, file);
    // The method value serves as the row number. With 3 and no matching parameter set the range
    // test below fails too, and nothing is selected.
    if (current == 3 && loft)
      ComboBoxLoftMethod->setCurrentIndex(loft->LoftMethod);
    else
      ComboBoxLoftMethod->setCurrentIndex(current >= 0 && current <= 2 ? current : -1);
  }

  // 11. Mandrel.
  auto* system = dynamic_cast<TFaceplateSystem*>(ChosenItem(ComboBoxFaceplateSystem));
  TOPlaceComponentsFeature* place = PlaceComponents();
  THearingInstrumentMainElectronicsComponent* main = nullptr;
  if (place) {
    const int32_t at = place->Components().IndexOfType(ctCUSTOM1, 0);
    if (at >= 0) main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(place->Components().GetComponent(at));
  }
  // A component already placed in the skin decides the check mark; the system's setting is a
  // default for the time before that.
  if (main) {
    CheckBoxUseMargins->setChecked(main->UseMandrel);
  } else if (system) {
    // tcbAlways gives a checked box the user cannot alter, tcbDefaultTrue a checked one and
    // tcbDefaultFalse an unchecked one that can both be altered. Other values give an unchecked,
    // disabled box.
    CheckBoxUseMargins->setChecked(system->Mandrel == tcbAlways || system->Mandrel == tcbDefaultTrue);
    CheckBoxUseMargins->setEnabled(system->Mandrel == tcbDefaultTrue || system->Mandrel == tcbDefaultFalse);
  }

  // 12. Integrated faceplate.
  ChBoxIntegratedFaceplate->setChecked(ear.ShellType == hist_IntegratedFaceplate);
  // The integrated faceplate needs the system's logic file on disk. While that exists, or no
  // system is chosen, the box follows "Allow changes".
  if (!system || FileOrZ3Exists(NativePath(system->FaceplateLogicFile()))) {
    ChBoxIntegratedFaceplate->setEnabled(CheckBoxAllowChanges->isChecked());
  } else {
    // Without the file the order itself is set back to a plain faceplate, not just the box, so
    // that what is saved agrees with what is shown.
    ChBoxIntegratedFaceplate->setChecked(false);
    ear.ShellType = hist_Faceplate;
    ChBoxIntegratedFaceplate->setEnabled(false);
  }

  // 13. Comments.
  {
    // Otherwise setPlainText would emit textChanged and MemoCommentsChange would write the text
    // back into the record it came from.
    const QSignalBlocker quietOrder(MemoComments);
    // Compared first because setPlainText resets the cursor and the undo history, which would
    // disturb a user who is typing.
    if (MemoComments->toPlainText().toStdString() != Journal->Comments)
      MemoComments->setPlainText(QString::fromStdString(Journal->Comments));
    if (MemoDispenserComments->toPlainText().toStdString() != Clinic->Comments)
      MemoDispenserComments->setPlainText(QString::fromStdString(Clinic->Comments));
  }
  {
    const QSignalBlocker quiet(ComboBoxIntegratedTelecoil);
    ComboBoxIntegratedTelecoil->setCurrentIndex(ear.IntegratedTelecoil);
  }
  // What follows collects the checked nodes into OptionalComponents again, as step 8 may have
  // added, checked or removed some.
  filling_ = false;

  // 14.
  TreeViewOptionalComponentsClick();
}

// Updates the tree in place rather than rebuilding it, so components that stay on offer keep the
// check marks the user gave them. Nodes still wanted are noted in visited, and the rest are
// deleted at the end. Both loops work on the slots of GroupNodes, indexed by component type.
void TEKSkinModellingSelectMaterialsForm::FillOptionalComponents(bool changed) {
  TvoCheckTreeView& tree = *TreeViewOptionalComponents;
  THearingInstrumentMaterialsFile& file = *MaterialsFile;
  std::set<const TvoCheckTreeViewNode*> visited;
  // Keeps MandatoryNodeChanged from reacting to the checks made here, while parents and children
  // are not yet consistent.
  lockingNode_ = true;
  TOptionalComponents& components = *file.GetOptionalComponents();
  for (int32_t i = 0; i < components.Count(); ++i) {
    TOptionalComponent* o = components.Items(i);
    if (!o->GetRestriction()->IsSatisfied(*Ear, file)) continue;
    const bool chosen = OptionalComponentChosen(o->ID);
    if (!o->Active && !chosen) continue;
    // As an unsigned value a negative type becomes huge, so the one test below rejects both ends
    // of the range.
    const size_t type = o->ComponentType;
    if (type >= GroupNodes.size()) continue;
    // A reference to the slot, so that a group created below is stored for the next components and
    // for later updates.
    TvoCheckTreeViewNode*& group = GroupNodes[type];
    if (!group) {
      // A new group goes to the top when no group of a lower type exists, and is appended
      // otherwise. With only type 4 present, type 2 is put before it.
      bool lowerExists = false;
      for (size_t t = 0; t < type; ++t) lowerExists = lowerExists || GroupNodes[t];
      const std::string caption = OptionalComponentTypeCaption(static_cast<int32_t>(type), true);
      group = lowerExists ? tree.AddCheckNode(nullptr, caption, -1, nullptr)
                          : tree.AddCheckNodeFirst(nullptr, caption, -1, nullptr);
      group->setExpanded(true);
    }
    visited.insert(group);
    TvoCheckTreeViewNode* child = nullptr;
    for (int c = 0; c < group->childCount() && !child; ++c)
      // The caption too: after the catalogue was loaded again a new item
      // may sit where a freed one was.
      if (TvoCheckTreeViewNode* n = group->ChildNode(c); n && n->Data == o && n->text(0).toStdString() == o->Name)
        child = n;
    if (!child) {
      child = tree.AddCheckChild(group, o->Name, -1, o);
      // Applies to new nodes only. A mandatory component or one named in the order is checked in
      // any case; after a change so is a new one that is not csOptionalOff. With changed false, an
      // optional component missing from the order stays unchecked.
      const bool check = (changed && o->State != csOptionalOff) || chosen || o->State == csMandatory;
      // Parents are left out here, since their state is worked out once for each group after the
      // removals.
      if (check) tree.CheckNode(child, /*updateParents=*/false);
    }
    visited.insert(child);
  }
  // What this order no longer offers goes, then the groups follow their
  // children.
  for (TvoCheckTreeViewNode*& group : GroupNodes) {
    if (!group) continue;
    // From the last child down, because deleting a node takes it out of its parent and moves the
    // later ones up by one.
    for (int c = group->childCount() - 1; c >= 0; --c)
      if (TvoCheckTreeViewNode* n = group->ChildNode(c); n && !visited.count(n)) delete n;
    if (!visited.count(group)) {
      delete group;
      // Clears the slot itself through the reference; a stale pointer here would be taken for an
      // existing group on the next update.
      group = nullptr;
    }
  }
  // Has to follow the removals, as a group's state depends on the children that are left.
  for (TvoCheckTreeViewNode* group : GroupNodes)
    if (group) tree.UpdateParentState(group);
  lockingNode_ = false;
}

// Makes it impossible to uncheck a mandatory component: as soon as its node loses the check mark
// it is checked again. Image index 1 is the checked state, so a node that has just been checked
// needs nothing.
void TEKSkinModellingSelectMaterialsForm::MandatoryNodeChanged(TvoCheckTreeViewNode* node) {
  if (lockingNode_ || !node || !node->Data || node->GetImageIndex() == 1) return;
  // Only component nodes carry data.
  auto* component = static_cast<TOptionalComponent*>(node->Data);
  if (component->State != csMandatory) return;
  // Checking the node changes its state once more; the lock stops that from coming back in here.
  lockingNode_ = true;
  TreeViewOptionalComponents->CheckNode(node, /*updateParents=*/false);
  TreeViewOptionalComponents->UpdateParentState(node->ParentNode());
  lockingNode_ = false;
}

// Builds the order's optional components from scratch out of the checked nodes, so the tree
// decides and records without a checked node disappear. It must therefore run on a tree that
// FillOptionalComponents has already brought in line with the order.
void TEKSkinModellingSelectMaterialsForm::TreeViewOptionalComponentsClick() {
  OptionalComponents->Clear();
  for (QTreeWidgetItemIterator it(TreeViewOptionalComponents); *it; ++it) {
    auto* node = dynamic_cast<TvoCheckTreeViewNode*>(*it);
    // Groups carry no data and are passed over, whatever their check state.
    if (!node || !node->Data || node->GetImageIndex() != 1) continue;
    auto* component = static_cast<TOptionalComponent*>(node->Data);
    auto* record = OptionalComponents->GetItem(OptionalComponents->AddNew());
    // The record gets no name here, just the IDs; SelectionLines finds the name through the
    // catalogue.
    record->OptionalComponentID = component->ID;
    record->EarID = Ear->EarID;
  }
}

// Switches the order to another model and takes over that model's default telecoil and shell type.
// An ID the catalogue does not know, including an empty one, gives Both and a plain faceplate.
void TEKSkinModellingSelectMaterialsForm::SetModel(const std::string& modelID) {
  // Choosing the same model again must not reset a telecoil or shell type the user has since
  // changed.
  if (Ear->HAidTypeID == modelID) return;
  Ear->HAidTypeID = modelID;
  if (THearingInstrumentModel* model = MaterialsFile->GetModels()->Find(modelID)) {
    Ear->IntegratedTelecoil = model->DefaultIntegratedTelecoil;
    ChBoxIntegratedFaceplate->setChecked(model->DefaultShellType == hist_IntegratedFaceplate);
    Ear->ShellType = model->DefaultShellType;
  } else {
    Ear->IntegratedTelecoil = ynb_Both;
    ChBoxIntegratedFaceplate->setChecked(false);
    Ear->ShellType = hist_Faceplate;
  }
  const QSignalBlocker quiet(ComboBoxIntegratedTelecoil);
  ComboBoxIntegratedTelecoil->setCurrentIndex(Ear->IntegratedTelecoil);
}

// Keeps the present model if it already belongs to the chosen category, else moves to the
// category's first active model. Since Ear stores a model and no category, the category lives on
// through that model alone.
void TEKSkinModellingSelectMaterialsForm::ComboBoxCategoryChange() {
  auto* category = dynamic_cast<THearingInstrumentCategory*>(ChosenItem(ComboBoxCategory));
  if (category) {
    THearingInstrumentModel* model = MaterialsFile->GetModels()->Find(Ear->HAidTypeID);
    std::string modelID = Ear->HAidTypeID;
    if (!model || model->HearingInstrumentCategoryID != category->ID) {
      // Stays empty when the category has no active model; PerformUpdate then finds no model and
      // starts from the first category listed.
      modelID.clear();
      THearingInstrumentModels& models = *MaterialsFile->GetModels();
      for (int32_t i = 0; i < models.Count(); ++i)
        if (models.Items(i)->Active && models.Items(i)->HearingInstrumentCategoryID == category->ID) {
          modelID = models.Items(i)->ID;
          break;
        }
    }
    SetModel(modelID);
  }
  PerformUpdate(true);
}

// An empty selection leads to an empty ID. PerformUpdate follows because sizes, systems and
// components are judged against the new model's settings.
void TEKSkinModellingSelectMaterialsForm::ComboBoxModelChange() {
  TBaseMaterialItem* model = ChosenItem(ComboBoxModel);
  SetModel(model ? model->ID : std::string());
  PerformUpdate(true);
}

void TEKSkinModellingSelectMaterialsForm::ComboBoxSizeChange() {
  TBaseMaterialItem* size = ChosenItem(ComboBoxSize);
  Ear->HAidSizeID = size ? size->ID : std::string();
  PerformUpdate(true);
}

void TEKSkinModellingSelectMaterialsForm::ComboBoxFaceplateSystemChange() {
  TBaseMaterialItem* system = ChosenItem(ComboBoxFaceplateSystem);
  // Must be stored before the update, which tests the other components against the system named in
  // Ear.
  Ear->ElectronicsID = system ? system->ID : std::string();
  PerformUpdate(true);
}

void TEKSkinModellingSelectMaterialsForm::ComboBoxIntegratedTelecoilChange() {
  const int index = ComboBoxIntegratedTelecoil->currentIndex();
  // The row number is the enum value. No selection (-1) falls outside the range and counts as
  // Both.
  Ear->IntegratedTelecoil = index >= ynb_Yes && index <= ynb_Both ? static_cast<TYesNoBoth>(index) : ynb_Both;
  PerformUpdate(true);
}

// Copies all of these choices whichever control was used, so one handler serves them all. The
// "[NONE]" row has no item and becomes an empty ID, the form in which PerformUpdate expects
// "none".
void TEKSkinModellingSelectMaterialsForm::OnChangeSimple() {
  TBaseMaterialItem* transducer = ChosenItem(ComboBoxTransducer);
  TBaseMaterialItem* wax = ChosenItem(ComboBoxWaxGuard);
  TBaseMaterialItem* vent = ChosenItem(ComboBoxVent);
  Ear->PhoneID = transducer ? transducer->ID : std::string();
  Ear->WaxID = wax ? wax->ID : std::string();
  Ear->VentID = vent ? vent->ID : std::string();
  Ear->ShellType = ChBoxIntegratedFaceplate->isChecked() ? hist_IntegratedFaceplate : hist_Faceplate;
}

// Steps a list to its next row on a right click, starting over after the last: of three rows, 2 is
// followed by 0. With nothing selected, -1 + 1 picks row 0. Empty and disabled lists are left
// alone, so "Allow changes" also holds for this route.
void TEKSkinModellingSelectMaterialsForm::ComboBoxCategoryContextPopup(QComboBox* list) {
  if (!list || list->count() == 0 || !list->isEnabled()) return;
  const int next = list->currentIndex() + 1 >= list->count() ? 0 : list->currentIndex() + 1;
  {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(next);
  }
  // setCurrentIndex does not emit activated, so the handler that a user's choice would have
  // started is called here by hand. A new list with its own handler needs a branch here.
  if (list == ComboBoxCategory)
    ComboBoxCategoryChange();
  else if (list == ComboBoxModel)
    ComboBoxModelChange();
  else if (list == ComboBoxSize)
    ComboBoxSizeChange();
  else if (list == ComboBoxFaceplateSystem)
    ComboBoxFaceplateSystemChange();
  else if (list == ComboBoxIntegratedTelecoil)
    ComboBoxIntegratedTelecoilChange();
  else
    OnChangeSimple();
}

void TEKSkinModellingSelectMaterialsForm::MemoCommentsChange() {
  // The memo is connected before FormCreate makes the journal and outlives its release in
  // FormDestroy, hence the test.
  if (Journal) Journal->Comments = MemoComments->toPlainText().toStdString();
}

// Changes the record alone; the memo shows the new text after the next PerformUpdate.
void TEKSkinModellingSelectMaterialsForm::SetOrderComments(const std::string& comments) {
  Journal->Comments = comments;
}

void TEKSkinModellingSelectMaterialsForm::GroupBoxOrderCollapse() {
  // Keeps the order comments 5 pixels below the dispenser comments, whose height shrinks when
  // collapsed. Open, this gives 317 + 72 + 5 = 394, the position set in BuildControls.
  GroupBoxOrder->move(GroupBoxOrder->x(), GroupBox1->y() + GroupBox1->GetHeight() + 5);
}

void TEKSkinModellingSelectMaterialsForm::CheckBoxAllowChangesClick() {
  const bool allowed = CheckBoxAllowChanges->isChecked();
  // The list's type is spelled out because the controls are pointers to different classes, from
  // which no common type could be deduced.
  for (QWidget* control : std::initializer_list<QWidget*>{
           ComboBoxCategory, ComboBoxModel, ComboBoxSize, ComboBoxFaceplateSystem, ComboBoxTransducer, ComboBoxWaxGuard,
           ComboBoxVent, TreeViewOptionalComponents, ChBoxIntegratedFaceplate})
    control->setEnabled(allowed);
}

// Fills the records and leaves the controls as they are, so PerformUpdate has to follow before the
// form reflects the order. When the file does not exist the records keep their contents.
bool TEKSkinModellingSelectMaterialsForm::ReadOrder() {
  if (!FileExists(OrderFileName)) return false;
  float version = 0;
  return ReadOrderFileVersioned(OrderFileName, version, Ear.get(), OtherSide, OptionalComponents.get(), Clinic.get(),
                                Person.get(), Journal.get());
}

// Saves the records, not the controls: a choice has to have passed through its handler to be
// written. OtherSide is the same member that ReadOrder hands to the reader.
void TEKSkinModellingSelectMaterialsForm::WriteOrder() {
  WriteOrderFile(OrderFileName, Ear.get(), Journal.get(), OtherSide, OptionalComponents.get(), Clinic.get(),
                 Person.get());
}

void TEKSkinModellingSelectMaterialsForm::SetOrderFileName(const std::string& fileName) {
  OrderFileName = fileName;
  // Tested at this moment only; a file that appears later enables OK once the name is set again.
  btnUpdate->setEnabled(FileExists(fileName));
}

// Takes the tag from the last characters of the file name without its extension, as many as the
// customization says. Without settings, or with a count below 1, the default text is returned.
std::string TEKSkinModellingSelectMaterialsForm::ShellTagFromFileName(const std::string& fileName,
                                                                      const std::string& defaultText) const {
  const TjaOstravaCustomizationIDTagSettings* settings = Customization ? Customization->GetIDTagSettings() : nullptr;
  const int32_t count = settings ? settings->GetNOCharFromEOFileName() : 0;
  if (count < 1) return defaultText;
  const std::string name = ExtractFileNameNoExt(fileName);
  // With a count of 4, "AB12345" gives substr(7 - 4), that is "2345", and "AB1" is returned whole.
  // The size test also prevents the unsigned subtraction from wrapping around for short names.
  return name.size() <= static_cast<size_t>(count) ? name : name.substr(name.size() - static_cast<size_t>(count));
}

std::string TEKSkinModellingSelectMaterialsForm::GetLoftMethodCaption(int32_t method) {
  return LoftMethodCaption(method);
}

// Does nothing without a language store; the texts then come from the English fallback in
// SelectMaterialsText.
void TEKSkinModellingSelectMaterialsForm::RegisterLanguageKeys(const std::string& filter) {
  TvoMultiLanguageSupport* store = GlobalLanguageSupport();
  if (!store) return;
  for (const TTextKey& key : kSelectMaterialsKeys) store->RegisterText(key.Key, key.Text, filter, false);
}

// Describes the selection as lines of text, read from the controls for the lists and from the
// records for components and comments.
std::vector<std::string> TEKSkinModellingSelectMaterialsForm::SelectionLines() {
  // A hidden form may lag behind its records, so it is refreshed first. This can alter the order
  // too, since PerformUpdate replaces IDs that are no longer offered.
  if (!isVisible()) PerformUpdate(false);
  THearingInstrumentMaterialsFile& file = *MaterialsFile;
  std::vector<std::string> lines;
  const auto add = [&](const TBaseMaterialList& list, const QComboBox* box, const std::string& suffix) {
    // A list without a selection gives no line; "[NONE]" is a selected row and does give one.
    if (box->currentIndex() < 0) return;
    lines.push_back(list.GetCaption(false) + ": " + box->currentText().toStdString() + suffix);
  };
  add(*file.GetCategories(), ComboBoxCategory, std::string());
  add(*file.GetModels(), ComboBoxModel, std::string());
  add(*file.GetSizes(), ComboBoxSize, " (" + ComboBoxLoftMethod->currentText().toStdString() + ")");
  add(*file.GetFaceplateSystems(), ComboBoxFaceplateSystem, std::string());
  add(*file.GetTransducers(), ComboBoxTransducer, std::string());
  add(*file.GetWaxGuards(), ComboBoxWaxGuard, std::string());
  if (OptionalComponents->Count() > 0) {
    std::string names;
    for (int32_t i = 0; i < OptionalComponents->Count(); ++i) {
      THNItem_EarOptionalComponent* record = OptionalComponents->GetItem(i);
      if (!record) continue;
      // The name comes from the record if it has one, else from the catalogue, else the bare ID is
      // shown, so a component missing from the catalogue is still listed.
      std::string name = record->OptionalComponent ? record->OptionalComponent->OptionalComponentName : std::string();
      if (name.empty())
        if (TOptionalComponent* o = file.GetOptionalComponents()->Find(record->OptionalComponentID)) name = o->Name;
      if (name.empty()) name = record->OptionalComponentID;
      if (!names.empty()) names += ", ";
      names += name;
    }
    lines.push_back(file.GetOptionalComponents()->GetCaption(true) + ": " + names);
  }
  add(*file.GetVents(), ComboBoxVent, std::string());
  for (const std::string* comments : {&Clinic->Comments, &Journal->Comments}) {
    size_t at = 0;
    // Splits at line feeds and drops blank lines: "a\r\n\nb" gives "a" and "b". The <= lets a last
    // line without a line feed through, and an empty comment makes one pass that adds nothing; at
    // = end + 1 then passes the size and ends the loop.
    while (at <= comments->size()) {
      size_t end = comments->find('\n', at);
      if (end == std::string::npos) end = comments->size();
      std::string line = comments->substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t\r\n") != std::string::npos) lines.push_back(line);
      at = end + 1;
    }
  }
  return lines;
}

// Writes the selection into the document's background text and redraws. Without a document or
// background nothing is shown, though SelectionLines has by then refreshed a hidden form.
void TEKSkinModellingSelectMaterialsForm::ShowSelectionInView() {
  const std::vector<std::string> lines = SelectionLines();
  auto* document = dynamic_cast<TAssyForm*>(Host ? Host->GetDocument() : nullptr);
  // A form that no skin's document owns shows the selection in the active one.
  if (!document) document = ActiveProgramDocument();
  TKVXBackground* background = document ? document->GetBackground() : nullptr;
  if (!background) return;
  // Text 0 is reused and cleared, so repeated calls replace the lines instead of adding to them. A
  // new text is handed over to the background, which owns it from then on.
  TKVXBackgroundText* text = background->GetText(0);
  if (!text)
    text = background->AddText(std::make_unique<TKVXBackgroundText>());
  else
    text->Clear();
  for (const std::string& line : lines) text->AddLine(line);
  document->Redraw();
}
