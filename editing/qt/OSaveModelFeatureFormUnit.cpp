/*
 * Builds the form of a tree feature that writes its model to a file, and registers the form
 * together with its record in the tree file. A rebuild reads the controls into a settings value,
 * gathers the linked models and matrices, and hands both to the save operation. Links are kept as
 * raw item and feature pointers that are looked up in the tree again at each use, so every reader
 * goes through the same check. Loading a record happens in two stages: the fields are set first
 * with stored references parked as numbers, then the references are resolved through the same
 * method that handles a dropped item.
 */
#include "editing/qt/OSaveModelFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/qt/ejStayOnTopForm.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOSaveModelFeatureForm);

namespace {

// Captions and patterns alternate between the bars, so a new format needs both parts. This list is
// the fallback for an empty SaveDialogFilter.
constexpr const char* kSaveFilter =
    "STL (Binary) (*.stl)|*.stl|Points (*.pts)|*.pts|Scanner point cloud (*.pta)|*.pta|VRML (*.wrl)|*.wrl|Windows "
    "metafile (*.emf)|*.emf|DXF file (*.dxf)|*.dxf";
// Outer size in pixels aimed at for the compact question panel; ArrangeEditionPanels takes the
// layout margins off before it sizes the panel.
constexpr int kSorvikWidth = 209;
constexpr int kSorvikHeight = 131;

// The edition is read at each call instead of being cached, so the answer follows the global
// property as it stands at that moment.
bool InEditions(std::initializer_list<uint8_t> editions) {
  const uint8_t edition = GlobalMordanaProperty().Edition;
  for (uint8_t e : editions)
    if (e == edition) return true;
  return false;
}

bool IsShoeLastEdition() { return InEditions({7, 8, 9, 18, 19, 20, 22, 23}); }
bool IsOsmarEdition() { return InEditions({26, 27}); }
bool IsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }

// The height limits keep both lists small enough to share one tab; a longer list scrolls.
QListWidget* NewListBox(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setMinimumHeight(60);
  list->setMaximumHeight(80);
  return list;
}

// Puts a form's widget in the middle of the main window's client area.
void PlaceOverMainWindow(QWidget* form) {
  // Without a main window the form stays where it is. For a main window of 1000 by 800 at (100,
  // 50) the centre is (599, 449), so a form of 209 by 131 is moved to (495, 384). The form must
  // have its final size before this runs.
  QWidget* main = FeatureMainWindow();
  if (!main) return;
  const QRect frame = main->geometry();
  form->move(frame.center().x() - form->width() / 2, frame.center().y() - form->height() / 2);
}

}  // namespace

// Fills the panels and the tab control that the base form provides, then adds the two compact
// panels. The object names matter beyond styling: the tree-file record addresses its controls by
// these names, so renaming a control here means renaming it there. Each widget gets a Qt parent,
// which owns and deletes it.
TOSaveModelFeatureForm::TOSaveModelFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Save Model"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSaveModel_Caption"));

  // Settings: the file name.
  auto* settings = new QGridLayout(PanelSettings);
  settings->addWidget(NewLabel(PanelSettings, "LabelFileName", "File Name", "!Mordana_OSaveModel_FileName"), 0, 0);
  EditFileName = new QLineEdit(PanelSettings);
  EditFileName->setObjectName(QStringLiteral("EditFileName"));
  EditFileName->setMinimumWidth(260);
  settings->addWidget(EditFileName, 0, 1);
  BtnBrowse = NewButton(PanelSettings, "BtnBrowse", "&Browse", "!Mordana_OSaveModel_Browse");
  settings->addWidget(BtnBrowse, 0, 2);
  ChBoxOverWrite =
      NewCheckBox(PanelSettings, "ChBoxOverWrite", "Overwrite", /*checked=*/false, "!Mordana_OSaveModel_Overwrite");
  settings->addWidget(ChBoxOverWrite, 1, 1);
  settings->setRowStretch(2, 1);

  // Advanced: what a VRML file holds besides the model.
  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  GroupVRML = new QGroupBox(QStringLiteral("VRML settings"), PanelAdvanced);
  GroupVRML->setObjectName(QStringLiteral("GroupVRML"));
  auto* vrml = new QGridLayout(GroupVRML);
  vrml->addWidget(NewLabel(GroupVRML, "LabelVRMLmodels", "Models to include in VRML file"), 0, 0, 1, 2);
  ListBoxVRMLmodels = NewListBox(GroupVRML, "ListBoxVRMLmodels");
  vrml->addWidget(ListBoxVRMLmodels, 1, 0, 1, 2);
  btnClear = NewButton(GroupVRML, "btnClear", "Clear", "!Mordana_OSaveModel_Clear");
  vrml->addWidget(btnClear, 1, 2, Qt::AlignTop);
  chboxScaleModel = NewCheckBox(GroupVRML, "chboxScaleModel", "Scale model", /*checked=*/false);
  vrml->addWidget(chboxScaleModel, 2, 0);
  vrml->addWidget(NewLabel(GroupVRML, "LabelScalingFactor", "Scalling factor"), 3, 0);
  editScalingFactor = new TPBNumEdit(GroupVRML);
  editScalingFactor->setObjectName(QStringLiteral("editScalingFactor"));
  editScalingFactor->SetDecimals(1);
  editScalingFactor->SetValue(5.0L);
  vrml->addWidget(editScalingFactor, 3, 1);
  chboxSaveModel = NewCheckBox(GroupVRML, "chboxSaveModel", "Save model", /*checked=*/true);
  vrml->addWidget(chboxSaveModel, 4, 0);
  chboxVRMLforDimensions = NewCheckBox(GroupVRML, "chboxVRMLforDimensions", "VRML for Dimensions", false);
  vrml->addWidget(chboxVRMLforDimensions, 4, 1);
  vrml->addWidget(NewLabel(GroupVRML, "LabelVRMLTransforms", "Transforms to include in VRML"), 5, 0, 1, 2);
  ListBoxVRMLTransforms = NewListBox(GroupVRML, "ListBoxVRMLTransforms");
  vrml->addWidget(ListBoxVRMLTransforms, 6, 0, 1, 2);
  btnClearTransforms = NewButton(GroupVRML, "btnClearTransforms", "Clear", "!Mordana_OSaveModel_ClearTransforms");
  vrml->addWidget(btnClearTransforms, 6, 2, Qt::AlignTop);
  chboxCompressedVRML = NewCheckBox(GroupVRML, "chboxCompressedVRML", "Save as compressed VRML", false);
  vrml->addWidget(chboxCompressedVRML, 7, 0, 1, 2);
  advanced->addWidget(GroupVRML);
  advanced->addStretch(1);

  // The two compact panels, above the tab control in the form's layout.
  auto* frame = qobject_cast<QVBoxLayout*>(layout());
  PanelSorvikSkin = new QWidget(this);
  PanelSorvikSkin->setObjectName(QStringLiteral("PanelSorvikSkin"));
  auto* sorvik = new QVBoxLayout(PanelSorvikSkin);
  auto* question = NewLabel(PanelSorvikSkin, "LabelSorvikSkin", "Save model before closing?",
                            "!Brenmark_OSaveModel_SaveBeforeClose");
  question->setAlignment(Qt::AlignCenter);
  sorvik->addWidget(question, 1);
  auto* answers = new QHBoxLayout;
  btnSorvikSkinYes = NewButton(PanelSorvikSkin, "btnSorvikSkinYes", "Yes", "!Brenmark_OSaveModel_Yes");
  btnSorvikSkinNo = NewButton(PanelSorvikSkin, "btnSorvikSkinNo", "No", "!Brenmark_OSaveModel_No");
  answers->addWidget(btnSorvikSkinYes);
  answers->addWidget(btnSorvikSkinNo);
  sorvik->addLayout(answers);
  // Hidden until FormShow decides which view applies, because edition, user level and
  // SaveBeforeClose are looked at only then.
  PanelSorvikSkin->hide();
  PanelOsmarSkin = new QWidget(this);
  PanelOsmarSkin->setObjectName(QStringLiteral("PanelOsmarSkin"));
  auto* osmar = new QHBoxLayout(PanelOsmarSkin);
  osmar->addWidget(NewLabel(PanelOsmarSkin, "LabelOsmarFile", "File Name"));
  EditOsmarFile = new QLineEdit(PanelOsmarSkin);
  EditOsmarFile->setObjectName(QStringLiteral("EditOsmarFile"));
  EditOsmarFile->setMinimumWidth(220);
  osmar->addWidget(EditOsmarFile, 1);
  BtnOsmarBrowse = NewButton(PanelOsmarSkin, "BtnOsmarBrowse", "&Browse", "!Mordana_OSaveModel_Browse");
  BtnOsmarOK = NewButton(PanelOsmarSkin, "BtnOsmarOK", "&OK", "!Mordana_OFeatureForm_BtnOK");
  osmar->addWidget(BtnOsmarBrowse);
  osmar->addWidget(BtnOsmarOK);
  PanelOsmarSkin->hide();
  if (frame) {
    // Both go in at position 0, so the one inserted last, the question panel, ends up on top.
    frame->insertWidget(0, PanelOsmarSkin);
    frame->insertWidget(0, PanelSorvikSkin);
  }

  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  // Both Browse buttons share one handler, which writes the chosen name into both name edits and
  // so keeps the two views in step.
  connect(BtnOsmarBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  connect(BtnOsmarOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnClearTransforms, &QPushButton::clicked, this, [this] { btnClearTransformsClick(); });
  connect(btnSorvikSkinYes, &QPushButton::clicked, this, [this] { btnSorvikSkinYesClick(); });
  connect(btnSorvikSkinNo, &QPushButton::clicked, this, [this] { btnSorvikSkinNoClick(); });
  // Connected after the Advanced page was added, so adding it cannot call TC1Change while the form
  // is still being built.
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
}

TOSaveModelFeatureForm::~TOSaveModelFeatureForm() = default;

void TOSaveModelFeatureForm::DeclareProperties(TPropertyTable<TOSaveModelFeatureForm>& p) {
  // The flag takes effect in Rebuild, where true turns off the wait for inputs.
  WB_PROPERTY(IgnoreRebuildState);
}

// Takes a snapshot of the controls at the time of the call. The linked models and transforms are
// not part of it; CollectLinks delivers those separately. The file name is handed over as UTF-8.
TSaveModelSettings TOSaveModelFeatureForm::Settings() const {
  TSaveModelSettings s;
  s.FileName = EditFileName->text().toStdString();
  s.OverWrite = ChBoxOverWrite->isChecked();
  s.ScaleModel = chboxScaleModel->isChecked();
  s.ScalingFactor = static_cast<float>(editScalingFactor->GetValue());
  s.SaveModel = chboxSaveModel->isChecked();
  s.VRMLforDimensions = chboxVRMLforDimensions->isChecked();
  s.CompressedVRML = chboxCompressedVRML->isChecked();
  return s;
}

// Walks the tree by index until the linked item turns up or the items run out. The stored pointer
// is only compared and never followed, because the item may have been deleted since it was linked.
// An empty link, or a form without a document, gives null.
TFeatureTreeItem* TOSaveModelFeatureForm::LiveItem(const TLink& link) const {
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    // The feature is compared too: an item found at the same address may by now hold a different
    // feature, and that one was never linked.
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

// Turns the slots into what the save operation needs: a model with a name for each linked node,
// and a matrix for each linked transform. AddFeatureLink fills the slots from the front, so the
// first slot without a live item ends each walk.
TSaveModelLinks TOSaveModelFeatureForm::CollectLinks() const {
  TSaveModelLinks links;
  for (int32_t i = 0; i < kLinkSlots; ++i) {
    TFeatureTreeItem* item = LiveItem(FLinkedModels[i]);
    if (!item) break;
    const QListWidgetItem* line = ListBoxVRMLmodels->item(i);
    // The name comes from the list line, which holds the item's text from the time it was linked.
    // If the list has no such line, the current text of the tree item is used.
    links.Models.push_back(
        {FAssemblyForm->GetItemModel(item), line ? line->text().toStdString() : std::string(item->GetText())});
  }
  for (int32_t i = 0; i < kLinkSlots; ++i) {
    TFeatureTreeItem* item = LiveItem(FLinkedTransforms[i]);
    if (!item) break;
    // Matrices are fetched at save time, so a transform changed after it was linked is written
    // with its present values.
    auto* transform = dynamic_cast<IFeatureMatrix*>(item->GetData());
    if (!transform) break;
    TMatrix4x4f m;
    transform->GetMatrix(m);
    links.Transforms.push_back(m);
  }
  return links;
}

// Describes the save as callbacks and leaves the running, the progress gauge and the error report
// to the base form's rebuild cycle. Settings and links are gathered inside Operate, when the cycle
// reaches it, and not when Rebuild is called.
void TOSaveModelFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.WaitForInputs = !FIgnoreRebuildState;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform save model (%s)", ""};
  // Both callbacks reach this local by reference, so they must have finished when RunRebuildCycle
  // returns; neither may be stored for later.
  bool unknownExtension = false;
  cycle.Operate = [this, &unknownExtension](TSysModel& output, TGauge* gauge) {
    const int32_t minimum = GetProgressMin(), maximum = GetProgressMax();
    if (gauge) gauge->SetProgress(minimum);
    // The first tenth of the form's progress range is used up before the save begins. A range of
    // 40 to 60 gives a mark of 42; with integer division a range shorter than 10 leaves the mark
    // at the minimum.
    const int32_t mark = minimum + (maximum - minimum) / 10;
    if (gauge) gauge->SetProgress(mark);
    // The copy has to come before Settings(), which reads the name from EditFileName alone.
    if (IsOsmarEdition()) EditFileName->setText(EditOsmarFile->text());
    FOperation.Settings = Settings();
    const TSaveModelResult result = FOperation.Save(output, CollectLinks(), gauge, mark, minimum, maximum);
    unknownExtension = result == TSaveModelResult::smUnknownExtension;
    if (gauge) gauge->SetProgress(maximum);
  };
  // Raised once the state says built, so the feature stays built.
  cycle.AfterFinish = [&unknownExtension] {
    if (unknownExtension) throw Exception("unknown file extension");
  };
  RunRebuildCycle(cycle);
}

// The node kind selects a slot array and its list box together, so the two must always be chosen
// as a pair. A slot whose item has gone counts as free and is used again. When all ten slots are
// live, a further item is dropped without a message.
void TOSaveModelFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  std::array<TLink, kLinkSlots>* linkSlots = nullptr;
  QListWidget* list = nullptr;
  // Model nodes of either kind: Open makes the newer ones.
  if (IsModelNodeKind(kind)) {
    linkSlots = &FLinkedModels;
    list = ListBoxVRMLmodels;
  } else if (kind == afOTransform) {
    linkSlots = &FLinkedTransforms;
    list = ListBoxVRMLTransforms;
  } else {
    return;
  }
  // All slots are searched for the feature before a free one is taken. If slot 0 were dead and
  // slot 1 already held this feature, a single combined pass would store it a second time in slot
  // 0.
  for (const TLink& link : *linkSlots)
    if (link.Feature == item->GetData() && LiveItem(link)) return;
  for (TLink& link : *linkSlots) {
    if (LiveItem(link)) continue;
    link = {item, item->GetData()};
    list->addItem(QString::fromStdString(item->GetText()));
    // The form waits for the linked item and is rebuilt after it.
    if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
    return;
  }
}

// Empties one kind of link, undoing what AddFeatureLink set up: the dependency, the slot and the
// list line.
void TOSaveModelFeatureForm::DropLinks(std::array<TLink, kLinkSlots>& links, QListWidget* list) {
  // The form no longer waits for what it no longer writes.
  for (TLink& link : links) {
    // Only a live item is asked to drop the dependency; a feature that has left the tree must not
    // be reached through the old pointer. The slot is cleared afterwards because this lookup still
    // needs it.
    TFeatureTreeItem* item = LiveItem(link);
    if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem)
      linked->RemoveDependant(FTreeItem);
    link = {};
  }
  list->clear();
}

void TOSaveModelFeatureForm::btnClearClick() { DropLinks(FLinkedModels, ListBoxVRMLmodels); }

void TOSaveModelFeatureForm::btnClearTransformsClick() { DropLinks(FLinkedTransforms, ListBoxVRMLTransforms); }

// The name in EditFileName serves as the dialog's starting value and is put back when the dialog
// is cancelled.
void TOSaveModelFeatureForm::BtnBrowseClick() {
  std::string chosen = EditFileName->text().toStdString();
  const std::string filter = SaveDialogFilter.empty() ? std::string(kSaveFilter) : SaveDialogFilter;
  if (!RunModelSaveDialog(chosen, filter, chosen))
    chosen = EditFileName->text().toStdString();
  else if (!SaveDialogDefaultExt.empty() && !chosen.empty() && ExtractFileExtUpper(chosen).empty())
    chosen += "." + SaveDialogDefaultExt;
  EditFileName->setText(QString::fromStdString(chosen));
  EditOsmarFile->setText(QString::fromStdString(chosen));
}

// Tabs count from 0, so the Advanced page is expected in third place. Adding or moving a tab ahead
// of it means changing this number.
void TOSaveModelFeatureForm::TC1Change(int index) { PanelAdvanced->setVisible(index == 2); }

void TOSaveModelFeatureForm::btnSorvikSkinYesClick() {
  // Yes saves now, with the name the form holds, whether or not a rebuild
  // is due. A save that failed keeps the form open with its error: what
  // follows a Yes (the results of a batch run, the program's end) would
  // report a model that was never written.
  BtnApplyClick();
  // Apply has to run first, since this asks for the outcome of the rebuild it started.
  if (!GetRebuildSucceeded()) return;
  TOFeatureForm::BtnOKClick();
  // The callback comes last, after the form has dealt with the OK, and may be left unset.
  if (OnSaveYes) OnSaveYes();
}

// Cancels the form before telling the workflow, and saves nothing itself. The callback may be left
// unset.
void TOSaveModelFeatureForm::btnSorvikSkinNoClick() {
  BtnCancelClick();
  if (OnSaveNo) OnSaveNo();
}

// The base form does its own work for the show first, so the choice of panels made here has the
// last word.
void TOSaveModelFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ArrangeEditionPanels();
}

// Exactly one of three views is shown: the question panel, the file-name panel, or the full form
// with its tabs and buttons. The question panel needs a shoe-last edition, a normal user and
// SaveBeforeClose; with SaveBeforeClose off, the same user gets the full form.
void TOSaveModelFeatureForm::ArrangeEditionPanels() {
  const bool sorvik = IsShoeLastEdition() && SaveBeforeClose && IsNormalUser();
  const bool osmar = !sorvik && IsOsmarEdition() && IsNormalUser();
  PanelSorvikSkin->setVisible(sorvik);
  PanelOsmarSkin->setVisible(osmar);
  const bool full = !sorvik && !osmar;
  TC1->setVisible(full);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(full);
  if (sorvik) {
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    // The margins are taken off so that panel and margins together come to 209 by 131. With
    // margins of 9 on each side the panel itself is 191 by 113.
    PanelSorvikSkin->setFixedSize(kSorvikWidth - m.left() - m.right(), kSorvikHeight - m.top() - m.bottom());
  }
  // The order counts: the layout takes in what was just shown and hidden, adjustSize shrinks the
  // form to that, and only then is the width known that centring needs.
  if (layout()) layout()->activate();
  adjustSize();
  if (!full) PlaceOverMainWindow(this);
}

// ---- The tree-file record

namespace {

// Byte offsets in the stored block, fixed by the files already written. Model links fill bytes 4
// to 43, four bytes for each of ten slots, and transform links fill 51 to 90; the flags and the
// scaling factor lie between them at 44 to 50. The name starts at 224, which leaves 256 bytes to
// the end of the block, one more than the longest name. Changing kLinkSlots would make these
// ranges collide.
constexpr int32_t kOSaveModelFeatureFormBlockSize = 480;
constexpr int32_t kModelLinksAt = 4;
constexpr int32_t kTransformLinksAt = 51;
constexpr int32_t kFileNameAt = 224;
constexpr size_t kFileNameBytes = 255;

// Gives null when the item holds some other feature, so each caller tests the result.
TOSaveModelFeatureForm* OSaveModelFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOSaveModelFeatureForm*>(item.GetData());
}

// Slot Slot of one of the two link lists.
TFixedField OSaveModelFeatureFormLinkField(int32_t at, int32_t slot, bool transforms, uint16_t firstVersion) {
  TFixedField field;
  field.Offset = at + 4 * slot;
  field.Type = TFixedFieldType::Int32;
  field.FirstVersion = firstVersion;
  field.Get = [slot, transforms](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOSaveModelFeatureForm* form = OSaveModelFeatureFormFormOf(item)) {
      const auto& links = transforms ? form->LinkedTransforms() : form->LinkedModels();
      value.Int = context.ReferenceOf(links[slot].Item);
    }
    return value;
  };
  // Reading only parks the number. Turning it into a tree item waits for ResolveReferences, and 0
  // stands for an empty slot.
  field.Set = [slot, transforms](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOSaveModelFeatureForm* form = OSaveModelFeatureFormFormOf(item))
      (transforms ? form->ParkedTransforms : form->ParkedModels)[slot] = static_cast<int32_t>(value.Int);
  };
  return field;
}

// The record keeps the name as 255 characters of the 8-bit code page: one
// that does not fit is reported rather than cut or changed unnoticed.
void WarnAboutFileName(TFeatureTreeItem& item) {
  TOSaveModelFeatureForm* form = OSaveModelFeatureFormFormOf(item);
  if (!form) return;
  const std::string name = form->EditFileName->text().toStdString();
  // The length is measured on the converted bytes, not on the UTF-8 text: 200 accented letters
  // take 400 bytes in UTF-8 but 200 here, and give no warning. A name that cannot be converted has
  // no such length, so that case is tested first and is the only one reported.
  const std::optional<std::string> bytes = Utf8ToCp1252(name);
  if (!bytes)
    ShowWarning(Format("The file name of \"%s\" has characters that the tree file cannot keep and is saved changed: %s",
                       {item.GetText(), name}));
  else if (bytes->size() > kFileNameBytes)
    ShowWarning(
        Format("The file name of \"%s\" is longer than 255 characters and is saved cut: %s", {item.GetText(), name}));
}

// Describes the block field by field and wraps the reader made from it. The last argument of a
// field is the first record version that has it: version 1 holds four flags and the file name,
// version 2 adds the model links, version 3 the scaling, and version 4 two more flags and the
// transform links. Fields may be added under a higher version, but existing offsets must stay.
TTreeFileKindHandler SaveModelRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOSaveModel;
  layout.WriteVersion = 4;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 4;
  layout.BlockSize = kOSaveModelFeatureFormBlockSize;
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxOverWrite"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(3, TFixedFieldType::Bool, "ChBoxOnlySelected")};
  for (int32_t i = 0; i < TOSaveModelFeatureForm::kLinkSlots; ++i)
    layout.Fields.push_back(OSaveModelFeatureFormLinkField(kModelLinksAt, i, /*transforms=*/false, 2));
  layout.Fields.push_back(ControlField(44, TFixedFieldType::Bool, "chboxScaleModel", 3));
  layout.Fields.push_back(ControlField(45, TFixedFieldType::Single, "editScalingFactor", 3));
  layout.Fields.push_back(ControlField(49, TFixedFieldType::Bool, "chboxSaveModel", 4));
  layout.Fields.push_back(ControlField(50, TFixedFieldType::Bool, "chboxVRMLforDimensions", 4));
  for (int32_t i = 0; i < TOSaveModelFeatureForm::kLinkSlots; ++i)
    layout.Fields.push_back(OSaveModelFeatureFormLinkField(kTransformLinksAt, i, /*transforms=*/true, 4));
  layout.Fields.push_back(ControlField(kFileNameAt, TFixedFieldType::Text, "EditFileName"));
  layout.BeforeWrite = WarnAboutFileName;
  // Second stage of loading. Items are linked through AddFeatureLink, so a stored reference gets
  // the same kind check, duplicate check, list line and dependency as a dropped item; a null item
  // is ignored there.
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOSaveModelFeatureForm* form = OSaveModelFeatureFormFormOf(item);
    if (!form) return;
    for (auto* parked : {&form->ParkedModels, &form->ParkedTransforms}) {
      for (int32_t& reference : *parked) {
        if (reference != 0) form->AddFeatureLink(context.ItemAt(reference));
        // Cleared once used, so running this pass again does not link the same items anew.
        reference = 0;
      }
    }
  };
  TTreeFileKindHandler handler = FixedRecord(layout);
  // The controls' change handlers must not act while the record sets them.
  handler.Read = [read = handler.Read](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOSaveModelFeatureForm* form = OSaveModelFeatureFormFormOf(item);
    if (form) form->SetStreamLoading(true);
    try {
      read(record, item, context);
    } catch (...) {
      // The loading flag is taken back on the error path as well, otherwise the form would go on
      // ignoring changes to its controls. The error itself is passed on.
      if (form) form->SetStreamLoading(false);
      throw;
    }
    if (form) form->SetStreamLoading(false);
  };
  return handler;
}

}  // namespace

// Both registrations are needed: the first lets a document create the form by class name, the
// second ties the node kind to its record.
void RegisterSaveModelForm() {
  RegisterFeatureClass("TOSaveModelFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSaveModelFeatureForm>(document); });
  RegisterTreeFileKind(afOSaveModel, SaveModelRecord());
}

namespace {
// The program and the tests know the form from the start, as they know the
// classes registered by name.
const bool kOSaveModelFeatureFormRegistered = (RegisterSaveModelForm(), true);
}  // namespace
