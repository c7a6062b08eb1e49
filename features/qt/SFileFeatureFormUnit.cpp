/*
 * Loads the named file into the model of the tree item that follows this source, and repairs or
 * recentres it as the boxes ask. Rebuild does the work and turns every standard exception into a
 * message and a cleared success flag. Browse puts the chosen name into the edits and presses OK,
 * and OK runs the after-load hook once the rebuild has succeeded. One timer keeps the label and
 * FFileName in step with the edit, another presses Browse when the form is shown without a name.
 * The input and reference sources add a menu entry that shows or hides the child nodes.
 */
#include "features/qt/SFileFeatureFormUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/ejStayOnTopForm.h"
#include "features/wySaveqvmFileUnit.h"
#include "formats/niFileFormatunit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/ProgramFolderFiles.h"
#include "foundation/util/StringUtils.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "view/ibRenderer.h"
#include "view/qt/voGroupControlUnit.h"

WB_REGISTER_CLASS(TSFileFeatureForm);
WB_REGISTER_CLASS(TSInputFileFeatureForm);
WB_REGISTER_CLASS(TSReferenceFileFeatureForm);

namespace {

using TKeyText = TTextKey;
constexpr TKeyText kSFileFeatureFormVerticesTriangles{"Mordana_SFileFeatureForm_VerticesTriangles",
                                                      "Vertices / Triangles : -"};
constexpr TKeyText kSFileFeatureFormTriangles{"Mordana_SFileFeatureForm_Triangles", "Triangles"};
constexpr TKeyText kSFileFeatureFormPoints{"Mordana_SFileFeatureForm_Points", "Points"};
constexpr TKeyText kSFileFeatureFormUnknownFormat{"Mordana_SFileFeatureForm_UnknownFormat", "Unknown file format!"};
constexpr TKeyText kSFileFeatureFormNotExists{"Mordana_SFileFeatureForm_NotExists", "File does not exist"};
constexpr TKeyText kNotFound{"Mordana_SFileFeatureForm_NotFound", "File not found"};
constexpr TKeyText kUnableToLoad{"Mordana_SFileFeatureForm_UnableToLoad", "Unable to load model"};
constexpr TKeyText kTryAnother{"Mordana_SFileFeatureForm_TryAnotherFilename", "try with another filename"};
constexpr TKeyText kTabSettings{"Mordana_SFileFeatureForm_TC1_Settings", "Settings"};
constexpr TKeyText kMenuReload{"Mordana_SFileFeatureForm_Menu_ReloadFile", "Reload File"};

constexpr uint8_t kOsmarEditions[] = {26, 27};
constexpr uint8_t kQualityControlPackage = 16;
// The build stamp of tree files whose centring the loader's own misses.
constexpr const char* kRecentreStamp = "011114";

// In these editions Rebuild takes the name from EditOsmarFile instead of EditSFile, and OK refuses
// a model without vertices.
bool IsOsmarEdition() {
  const uint8_t edition = GlobalMordanaProperty().Edition;
  return edition == kOsmarEditions[0] || edition == kOsmarEditions[1];
}

}  // namespace

TSFileFeatureForm::TSFileFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("File feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OFile_Caption"));
  SetHelpKeyword(PanelSettings, QStringLiteral("!Mordana_OFile_Settings"));
  // One page only: the tab bar and Apply are not shown.
  TC1->removeTab(1);
  TC1->tabBar()->hide();
  BtnApply->hide();

  auto* client = new QVBoxLayout(PanelSettings);
  client->setContentsMargins(0, 0, 0, 0);
  panelOsmarSkin = new QWidget(PanelSettings);
  panelOsmarSkin->setObjectName(QStringLiteral("panelOsmarSkin"));
  auto* osmar = new QHBoxLayout(panelOsmarSkin);
  EditOsmarFile = new QLineEdit(panelOsmarSkin);
  EditOsmarFile->setObjectName(QStringLiteral("EditOsmarFile"));
  TntButton1 = NewButton(panelOsmarSkin, "TntButton1", "&Browse", nullptr);
  osmar->addWidget(EditOsmarFile, 1);
  osmar->addWidget(TntButton1);
  // Hidden until ShowOsmarPanel decides on each show whether the edition and the user level call
  // for it.
  panelOsmarSkin->hide();
  client->addWidget(panelOsmarSkin);

  GroupSettings = NewGroup(PanelSettings, "GroupSettings", "Settings", "!Mordana_OFile_GroupSettings");
  auto* file = new QVBoxLayout(GroupSettings);
  auto* row = new QHBoxLayout;
  TntLabel1 = NewLabel(GroupSettings, "TntLabel1", "File:", "!Mordana_OFile_File");
  EditSFile = new QLineEdit(GroupSettings);
  EditSFile->setObjectName(QStringLiteral("EditSFile"));
  EditSFile->setMinimumWidth(240);
  BtnBrowse = NewButton(GroupSettings, "BtnBrowse", "&Browse", "!Mordana_OFile_Browse");
  row->addWidget(TntLabel1);
  row->addWidget(EditSFile, 1);
  row->addWidget(BtnBrowse);
  file->addLayout(row);
  LabelElementCount =
      NewLabel(GroupSettings, "LabelElementCount", kSFileFeatureFormVerticesTriangles.Text, "!Mordana_OFile_Number");
  file->addWidget(LabelElementCount);
  client->addWidget(GroupSettings);

  GroupAdvanced = NewGroup(PanelSettings, "GroupAdvanced", "Advanced", "!Mordana_OFile_GroupAdvanced");
  auto* boxes = new QVBoxLayout(GroupAdvanced);
  ChBoxSwapNormals = NewCheckBox(GroupAdvanced, "ChBoxSwapNormals", "Swap normals", false, "!Mordana_OFile_Swap");
  ChBoxBringToCenter =
      NewCheckBox(GroupAdvanced, "ChBoxBringToCenter", "Bring to center", false, "!Mordana_OFile_BringCenter");
  ChBoxLookForZ3 = NewCheckBox(GroupAdvanced, "ChBoxLookForZ3", "Look for z3 file", true, "!Mordana_OFile_LookForZ3");
  ChBoxRepairModel =
      NewCheckBox(GroupAdvanced, "ChBoxRepairModel", "Repair model", false, "!Mordana_OFile_RepairModel");
  for (QCheckBox* box : {ChBoxSwapNormals, ChBoxBringToCenter, ChBoxLookForZ3, ChBoxRepairModel}) boxes->addWidget(box);
  client->addWidget(GroupAdvanced);
  client->addStretch(1);
  FitGroups({GroupSettings, GroupAdvanced}, [this] { GroupCollapse(); });
  UpdateTimer = NewTimer(this, "UpdateTimer", 500, [this] { UpdateTimerTimer(); });
  Timer = NewTimer(this, "Timer", 500, [this] { TimerTimer(); });
  // Fires once for each start, so a source without a name asks for a file once per show and not
  // every half second.
  Timer->setSingleShot(true);
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  // Both Browse buttons share one handler, which fills both edits.
  connect(TntButton1, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });

  PopupMenuMR_ReloadFile = FPopupMenu.Insert(0, "PopupMenuMR_ReloadFile", "Re&load file",
                                             [this](TObject* sender) { PopupMenuMR_ReloadFileClick(sender); });
}

std::string TSFileFeatureForm::Text(const char* key, const char* text) const {
  return FAssemblyForm ? FAssemblyForm->Text(key, text) : std::string(text);
}

void TSFileFeatureForm::SetFileName(const std::string& value) {
  // Compared with FFileName, not with the edit: giving the current name again leaves text typed
  // meanwhile untouched.
  if (value == FFileName) return;
  FFileName = value;
  EditSFile->setText(QString::fromStdString(value));
  // The measurement-system editions read the name from their own panel's
  // edit: a name given here would otherwise be replaced by that empty edit.
  EditOsmarFile->setText(QString::fromStdString(value));
}

std::string TSFileFeatureForm::FileToLoad(const std::string& name) {
  // The empty name is answered here, so name[0] below can be read.
  if (name.empty() || FileExists(name)) return name;
  // A template tree names the files shipped with the program relative to
  // the program folder, wherever the program was started from; the name is
  // kept as given, so that the tree still finds them in another
  // installation.
  const bool relative = name[0] != '/' && name[0] != '\\' && name.find(':') == std::string::npos;
  // "models/part.stl" is looked up in the program folder; "/models/part.stl" and "C:\part.stl"
  // count as absolute and are not.
  const std::string shipped = relative ? FindProgramFolderFile(name) : std::string();
  // A name found nowhere is returned as given, and Rebuild's own FileExists then reports it as not
  // found.
  return shipped.empty() ? name : shipped;
}

void TSFileFeatureForm::Rebuild() {
  // Nothing is touched in this case; the success flag also keeps its earlier value.
  if (AnInputNeedsRebuild()) return;
  // Cleared before any work, so the flag reads true only after the whole sequence below has run
  // through.
  SetRebuildSucceeded(/*value=*/false);
  try {
    BeginRebuild(1);
    if (IsOsmarEdition()) EditSFile->setText(EditOsmarFile->text());
    // The whole name: a path cut to the record's 255 characters would name
    // another file, or none.
    FFileName = ResolveModelFileName(EditSFile->text().toStdString());
    const std::string path = FileToLoad(FFileName);
    // The model to fill belongs to the next item in the tree. Without an item, an assembly form or
    // a model there, model stays null and the later steps skip their work.
    TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr;
    TSysModel* model = FAssemblyForm ? FAssemblyForm->GetItemModel(next) : nullptr;
    // Set even when it is null, so the base's selection handling does not go on with the model of
    // an earlier rebuild.
    FOutputModel = model;
    // An existing file is loaded and a name without a file is an error. An empty name is neither:
    // the source then counts as built and its model is not loaded anew.
    if (FileExists(path)) {
      if (!model) throw Exception("no model node below the source");
      // A model was found, and it can only come from FAssemblyForm, so the form needs no check
      // here.
      if (TRenderer* renderer = FAssemblyForm->GetRenderer()) model->TextureHandler = renderer->TextureHandler;
      if (!LoadModelFromFile(model, path, ChBoxLookForZ3->isChecked(), ChBoxSwapNormals->isChecked(),
                             ChBoxBringToCenter->isChecked(), FAssemblyForm->GetGauge()))
        throw Exception(std::string());
    } else if (!FFileName.empty()) {
      throw Exception(Text(kNotFound.Key, kNotFound.Text));
    }
    // The repair comes before the recentring below, because dropping vertices can shift the
    // centre.
    if (model && ChBoxRepairModel->isChecked()) {
      CleanMesh(model);
      CheckInvalidBoundaryEdges(model, /*Remove=*/true, /*Colour=*/false);
    }
    if (model && ChBoxBringToCenter->isChecked() && GetLastTreeFileBuildStamp() == kRecentreStamp)
      model->Vertices.MoveCenterToOrigin();
    // With auto rebuild off, the items after the model node would go on showing results of the
    // earlier model. They are hidden and the node itself is made visible.
    if (FAssemblyForm && !FAssemblyForm->GetAutoRebuild() && next) {
      FAssemblyForm->HideItemsAfter(next);
      if (IFeatureInterface* node = GetItemFeatureInterface(next)) node->SetVisible(/*value=*/true);
    }
    SetState(rsBuilt);
    if (model && GlobalMordanaProperty().Edition == kQualityControlPackage && model->Transform)
      model->Transform->Reset();
    SetRebuildSucceeded(/*value=*/true);
    EndRebuild(1);
  } catch (const std::exception& e) {
    // Needed although the flag was cleared at the start: EndRebuild runs after it has been set to
    // true and may throw as well.
    SetRebuildSucceeded(/*value=*/false);
    SetState(rsRebuilding);
    // For a missing part.stl the untranslated message reads "Unable to load model part.stl (File
    // not found), try with another filename".
    ShowMessageWide(Text(kUnableToLoad.Key, kUnableToLoad.Text) + " " + FFileName + " (" + e.what() + "), " +
                    Text(kTryAnother.Key, kTryAnother.Text));
  }
}

void TSFileFeatureForm::SetAfterLoad(TObject* skin, std::function<void()> callback) {
  // The callback is tested before it is moved from on the next line. An empty one clears the skin
  // too, so both are set or cleared together.
  FAfterLoadSkin = callback ? skin : nullptr;
  FAfterLoad = std::move(callback);
}

void TSFileFeatureForm::BtnOKClick() {
  // The base has rebuilt, hidden the form and called OnEditorClosed by the time it returns, so the
  // hook runs with the editor already closed.
  TSFeatureForm::BtnOKClick();
  if (GetRebuildSucceeded() && FAfterLoad) {
    // The hook may replace or clear itself while it runs.
    std::function<void()> afterLoad = FAfterLoad;
    afterLoad();
  }
  if (!IsOsmarEdition() || !GetRebuildSucceeded()) return;
  TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr;
  TSysModel* model = FAssemblyForm ? FAssemblyForm->GetItemModel(next) : nullptr;
  // Rebuild accepts an empty name without an error, so a source that loaded nothing is caught here
  // by its model having no vertices.
  if (model && model->Vertices.Count == 0) {
    ShowMessageWide("Please enter a valid filename");
    SetRebuildSucceeded(/*value=*/false);
  }
}

// Loads again from the name in the edit. Unlike OK, it neither hides the form nor calls
// RebuildDependants.
void TSFileFeatureForm::PopupMenuMR_ReloadFileClick(TObject* /*sender*/) { Rebuild(); }

void TSFileFeatureForm::UpdateTimerTimer() {
  if (!TimerFollowsVisibility(UpdateTimer, this)) return;
  const std::string name = EditSFile->text().toStdString();
  if (FileOrZ3Exists(name)) {
    // FFileName follows the edit as long as the name can be loaded, so the tree source has the
    // typed name even before OK. A name that is not found leaves the earlier one in place.
    FFileName = name;
    const std::string ext = ExtractFileExtUpper(name);
    uint32_t count = 0;
    if (ext == "STL") {
      // Only a binary STL has its triangle count at offset 80.
      LabelElementCount->setText(
          BinaryStlFacetCount(name, count)
              ? QString::fromStdString(Text(kSFileFeatureFormTriangles.Key, kSFileFeatureFormTriangles.Text) + " : " +
                                       std::to_string(count))
              : QString());
    } else if (ext == "PTS" || ext == "ASC") {
      LabelElementCount->setText(
          QString::fromStdString(Text(kSFileFeatureFormPoints.Key, kSFileFeatureFormPoints.Text)));
    } else if (ext != "WRL") {
      LabelElementCount->setText(
          QString::fromStdString(Text(kSFileFeatureFormUnknownFormat.Key, kSFileFeatureFormUnknownFormat.Text)));
    }
  } else {
    LabelElementCount->setText(
        QString::fromStdString(Text(kSFileFeatureFormNotExists.Key, kSFileFeatureFormNotExists.Text)));
  }
  // OK stays available for a missing file too; Rebuild then reports it.
  BtnOK->setEnabled(true);
}

void TSFileFeatureForm::TimerTimer() {
  Timer->stop();
  // Going through the button means that nothing happens while it is disabled.
  if (EditSFile->text().isEmpty()) BtnBrowse->click();
}

void TSFileFeatureForm::BtnBrowseClick() {
  std::string chosen;
  // Cancelling returns before any edit is changed.
  if (!RunModelOpenDialog(GlobalBaseProperty().BrowseDirOpenModel, std::string(), chosen)) return;
  EditSFile->setText(QString::fromStdString(chosen));
  // Which edit Rebuild reads depends on the edition, so both get the name before OK is pressed.
  EditOsmarFile->setText(QString::fromStdString(chosen));
  BtnOK->click();
}

void TSFileFeatureForm::GroupCollapse() {
  // The tab page's new height reaches the form through the tab control.
  PanelSettings->layout()->activate();
  PanelSettings->updateGeometry();
  TC1->updateGeometry();
  // The sizes are settled from the inside out: the page, then the tab control, then the form. The
  // form would otherwise be fitted to the tab control's earlier height.
  TC1->adjustSize();
  if (QLayout* form = layout()) form->activate();
  adjustSize();
}

void TSFileFeatureForm::FormShow() {
  // On later shows the Advanced group stays as the user left it.
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    // Without the hearing-shell step list nothing asks for it open.
    GroupAdvanced->SetCollapsed(/*value=*/true);
  }
  TSFeatureForm::FormShow();
  ShowOsmarPanel();
  UpdateTimer->start();
  // Started on each show; TimerTimer looks at the edit half a second later, so a name set in the
  // meantime keeps the dialog closed.
  Timer->start();
}

void TSFileFeatureForm::FormHide() {
  UpdateTimer->stop();
  // A hidden form opens no file dialog of its own.
  Timer->stop();
  TSFeatureForm::FormHide();
}

void TSFileFeatureForm::ShowOsmarPanel() {
  // At user level 1 the panel stays hidden even in these editions, although Rebuild still reads
  // the name from its edit. SetFileName and Browse therefore fill it too.
  if (!IsOsmarEdition() || GlobalMordanaProperty().UserLevel == 1) {
    panelOsmarSkin->hide();
    return;
  }
  panelOsmarSkin->show();
  // The size must be final before the move below, which uses height().
  adjustSize();
  if (QWidget* main = FeatureMainWindow()) {
    const QRect frame = main->geometry();
    // With the main window's left edge at 0, its bottom at 999 and a form height of 200, the form
    // goes to x 60 and y 999 - 200 + 30 = 829.
    move(frame.left() + 60, frame.bottom() - height() + 30);
  }
}

void TSFileFeatureForm::UpdateLanguage() {
  TSFeatureForm::UpdateLanguage();
  // The neutral text is set first, because UpdateTimerTimer leaves the label alone when it returns
  // early.
  LabelElementCount->setText(
      QString::fromStdString(Text(kSFileFeatureFormVerticesTriangles.Key, kSFileFeatureFormVerticesTriangles.Text)));
  TC1->setTabText(0, QString::fromStdString(Text(kTabSettings.Key, kTabSettings.Text)));
  PopupMenuMR_ReloadFile->Caption = Text(kMenuReload.Key, kMenuReload.Text);
  UpdateTimerTimer();
}

void TSFileFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TSFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // Holds each key this form passes to Text; a new one needs its entry here as well.
  for (const TKeyText& text : {kSFileFeatureFormVerticesTriangles, kSFileFeatureFormTriangles, kSFileFeatureFormPoints,
                               kSFileFeatureFormUnknownFormat, kSFileFeatureFormNotExists, kNotFound, kUnableToLoad,
                               kTryAnother, kTabSettings, kMenuReload})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

TSInputFileFeatureForm::TSInputFileFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSFileFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("SInputFileFeatureForm"));
  ModelVisible = FPopupMenu.Add("ModelVisible", "Visible", [this](TObject* sender) { ModelVisibleClick(sender); });
  // The check mark is the state that ModelVisibleClick flips and passes on to the nodes, so it
  // starts out as visible.
  ModelVisible->Checked = true;
  FPopupMenu.Add("SetColor", "Set color", nullptr);
  FPopupMenu.Add("Properties", "Properties", nullptr);
}

void TSInputFileFeatureForm::ModelVisibleClick(TObject* /*sender*/) {
  // Flipped before the check for a tree, so the menu entry changes even when there are no nodes to
  // show or hide.
  ModelVisible->Checked = !ModelVisible->Checked;
  if (!FAssemblyForm || !FTreeItem) return;
  std::vector<TAssyFeature> kinds{afPModel};
  // The reference source clears FTogglesModelObject, so its click reaches the afPModel node only.
  if (FTogglesModelObject) kinds.push_back(afPModelFeature);
  for (TAssyFeature kind : kinds) {
    // The search starts again at the first child for each kind and stops at the first match, so
    // one node per kind is switched. The image index serves as the kind of the item.
    TFeatureTreeItem* child = FTreeItem->GetFirstChild();
    while (child && child->GetImageIndex() != static_cast<int32_t>(kind)) child = child->GetNextSibling();
    if (IFeatureInterface* node = GetItemFeatureInterface(child)) node->SetVisible(ModelVisible->Checked);
  }
  FAssemblyForm->Redraw();
}

TSReferenceFileFeatureForm::TSReferenceFileFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSInputFileFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("SReferenceFileFeatureForm"));
  // Read only when the menu entry is clicked, so setting it after the base constructor has run is
  // early enough.
  FTogglesModelObject = false;
}
