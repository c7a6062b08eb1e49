// The main window's insertion commands and the toolbars beyond the view
// ones: the Insert menu, the feature-insertion, file, SpaceBall and skin
// toolbars, the Rendering and Pan and Zoom additions, the selection
// toolbar's routing, the help on the open editor and the memory panel.

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUIService.h"
#include "features/SelectionToolbarHandler.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "view/qt/SpaceMouse.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The insertion toolbars and their buttons, in toolbar order. An operation
// button inserts "af" + its name without the first three characters.
struct TInsertionToolbarLayout {
  // Pointer to member, so one table row names the window field that CreateCommandToolbars fills
  // and UpdateInsertionButtons later reads back.
  TvoToolbar97* TMordanaMainForm::*Field;
  // Becomes the toolbar's object name, while Caption is the title the user sees.
  const char* Name;
  const char* Caption;
  // Button object names as well as the source of their kinds: ButtonKind turns "BtnOShell" into
  // afOShell by putting "af" before what follows the third character. A changed spelling here
  // therefore changes which feature the button inserts.
  std::vector<const char*> Buttons;
};

// The table is a function-local static, built on the first call and shared by reference
// afterwards. Creation and the later visibility pass walk the same rows, so a toolbar added here
// gets both, provided its field exists in the window class.
const std::vector<TInsertionToolbarLayout>& InsertionToolbarLayouts() {
  static const std::vector<TInsertionToolbarLayout> layouts = {
      {&TMordanaMainForm::ToolbarQuorin1,
       "ToolbarQuorin1",
       "Operations",
       {"BtnOCleanup",   "BtnOCloseHoles", "BtnORefine",     "BtnODecimate",  "BtnOReduce",   "BtnOSelection",
        "BtnODelete",    "BtnOPlaneCut",   "BtnOShell",      "BtnOOffsetFa",  "BtnOOffsetVe", "BtnOSmooth",
        "BtnOCavity",    "BtnOFillet",     "BtnOEdgeFillet", "BtnOShapeBool", "BtnOAppend",   "BtnOAddMaterial",
        "BtnOTransform", "BtnOScale",      "BtnOTwist"}},
      {&TMordanaMainForm::ToolbarQuorin4,
       "ToolbarQuorin4",
       "Splines",
       {"BtnOSplineClose", "BtnOSplineMeasure", "BtnOSplineCutB", "btnOSplineSelect", "BtnOSplineExtract", "BtnOLoft",
        "btnOSilhouetteMorph"}},
      {&TMordanaMainForm::ToolbarQuorin5,
       "ToolbarQuorin5",
       "Repair",
       {"BtnORemoveCracks", "BtnORemSelfInt", "BtnOMeshOpt", "BtnOExtendHoles", "BtnONoiseReduct", "BtnOTriangulate",
        "BtnONurbsExtraction", "BtnOPrepareCADModel"}},
      {&TMordanaMainForm::ToolbarQuorin8,
       "ToolbarQuorin8",
       "Inspection",
       {"BtnODiffMap", "BtnOCompare", "BtnOBestMatch", "BtnOGenerateReport", "BtnOSimpleOperation",
        "BtnOPointCloudQuality", "BtnOSaveModel", "BtnOStop"}},
      {&TMordanaMainForm::ToolbarQuorin9,
       "ToolbarQuorin9",
       "Shell modelling",
       {"btnOLastTopCut", "btnOLastPlaneCut", "btnOLastSplineCut", "btnOLastSplineAdjust", "btnOLastSplineAdjust2",
        "btnOLastMeasure", "btnOLastSpringAdjust", "btnOLastCombine", "btnOLastNettoBrutto", "btnOLastCentreLine",
        "btnOLastStandardAlignment"}},
      {&TMordanaMainForm::ToolbarSketch,
       "ToolbarSketch",
       "Sketch",
       {"BtnOPlaneSketch", "btnOPaintSketch", "btnOPlaneExtraction", "BtnOExtrudeSketch"}},
      {&TMordanaMainForm::ToolbarScanner, "ToolbarScanner", "Scanner", {"BtnOMotionPlanning", "BtnOCalibrateLow"}},
      {&TMordanaMainForm::ToolbarPrimitives,
       "ToolbarPrimitives",
       "Primitives",
       {"BtnPModelFeature", "BtnPMeasure", "BtnPScale", "BtnP2DSlice", "BtnPGenerateReport", "BtnPSkinScanPref"}},
  };
  return layouts;
}

// How a button inserts: the model node button by the model rule, the
// presentation buttons before the first source, the others as operations.
TInsertCommand ButtonCommand(TAssyFeature kind) {
  // This test has to come before the family tests. afPModelFeature would otherwise be taken for a
  // presentation kind and reach InsertPrimitive, whose switch has no case for it and returns
  // without inserting.
  if (kind == afPModelFeature) return TInsertCommand::icModel;
  if (AssyFeatureFamily(kind) == 'P') return TInsertCommand::icPrimitive;
  if (AssyFeatureFamily(kind) == 'S') return TInsertCommand::icSourceBranch;
  return TInsertCommand::icOperation;
}

// The button's state without running its command (a button that pops up).
void SetDown(QToolButton* button, bool down) {
  // setChecked emits toggled when the state changes, though not clicked. The blocker mutes the
  // button for this scope and restores its earlier signal state on return.
  const QSignalBlocker block(button);
  button->setChecked(down);
}

// T can't be deduced from a lambda passed as a std::function, so callers name the control type, as
// in SetControl<QSlider>. The setter runs with the control's signals blocked, which keeps a
// display update from running the control's own handler and writing to the model a second time.
template <class T>
void SetControl(T* control, const std::function<void(T&)>& set) {
  // A form may have no such control; the update is then skipped.
  if (control == nullptr) return;
  const QSignalBlocker block(control);
  set(*control);
}

}  // namespace

// ---- Building the toolbars

TvoToolbar97* TMordanaMainForm::AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area) {
  // The window is the parent and deletes the toolbar. Callers keep plain pointers.
  auto* bar = new TvoToolbar97(this);
  bar->setObjectName(QString::fromLatin1(name));
  bar->SetCaption(caption);
  bar->setWindowTitle(QString::fromLatin1(caption));
  bar->setIconSize(QSize(24, 24));
  addToolBar(area, bar);
  return bar;
}

// Makes a button owned by its toolbar and places it in front of the given action. The caller still
// has to set a caption or icon and connect the click.
TvoToolbarButton97* TMordanaMainForm::AddButton(TvoToolbar97* bar, const char* name, const char* hint, bool toggle,
                                                QAction* before) {
  auto* b = new TvoToolbarButton97(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->SetHint(hint);
  b->setStatusTip(QString::fromLatin1(hint));
  b->setIconSize(QSize(24, 24));
  b->setCheckable(toggle);
  b->setAutoRaise(true);
  // A null action makes insertWidget append at the end. The widget's visibility in a QToolBar
  // belongs to the action created here, so later code changes it through SetToolbarButtonVisible
  // and not with hide() on the button.
  bar->insertWidget(before, b);
  return b;
}

// Gives a button the caption, hint, status tip and picture of a feature kind. For afNone the
// caption stays empty and GetFeatureCaption isn't asked.
void TMordanaMainForm::ShowKindOnButton(TvoToolbarButton97* b, TAssyFeature kind) {
  const std::string caption = kind == afNone ? std::string() : GetFeatureCaption(kind);
  b->SetHint(caption);
  b->setStatusTip(QString::fromStdString(caption));
  const QIcon icon = TFeatureTreeItemModel::KindIcon(kind);
  b->setIcon(icon);
  // Without a picture the button shows its kind's caption.
  b->SetCaption(caption);
  // The button's own display mode and Qt's tool button style are set as a pair from the same test,
  // so they agree on text or picture. A new mode needs both lines changed.
  b->SetDisplayMode(icon.isNull() ? TButtonDisplayMode::dmTextOnly : TButtonDisplayMode::dmGlyphOnly);
  b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

// Builds the toolbars in the order they appear and connects their clicks. ToolbarPanZoom,
// ToolbarQuorin2, ToolbarOSelection and the BtnOSelection buttons must exist before the call,
// because they are used here without being made. What is visible afterwards is settled by
// ApplyEditionToolbars and UpdateInsertionButtons, which need the fields filled here.
void TMordanaMainForm::CreateCommandToolbars() {
  // Pan and Zoom: transparency, the grid and the presentation switches.
  ToolbarPanZoom->addSeparator();
  TransparentBtn = AddButton(ToolbarPanZoom, "TransparentBtn", "Transparent", true);
  TransparentBtn->SetCaption("Tr");
  btnEnableCrosshair = AddButton(ToolbarPanZoom, "btnEnableCrosshair", "Grid", true);
  btnEnableCrosshair->SetCaption("Grid");
  BtnOverlays = AddButton(ToolbarPanZoom, "BtnOverlays", "Overlays", true);
  BtnOverlays->SetCaption("Ov");
  btnAnnotations = AddButton(ToolbarPanZoom, "btnAnnotations", "Annotations", true);
  btnAnnotations->SetCaption("An");
  // The starting state comes from the global property. setChecked doesn't emit clicked, so
  // btnAnnotationsClick isn't run and nothing is redrawn while the window is being built.
  btnAnnotations->setChecked(GlobalBaseProperty().ShowAnnotations);
  BtnShowExtraInfo = AddButton(ToolbarPanZoom, "BtnShowExtraInfo", "Show extra information", true);
  BtnShowExtraInfo->SetCaption("Inf");
  connect(TransparentBtn, &QToolButton::clicked, this, Command([this] { TransparentBtnClick(); }));
  connect(btnEnableCrosshair, &QToolButton::clicked, this, Command([this] { btnEnableCrosshairClick(); }));
  connect(btnAnnotations, &QToolButton::clicked, this, Command([this] { btnAnnotationsClick(); }));
  // The hearing-shell skin of the active document drives both (edition 1
  // shows them).
  connect(BtnOverlays, &QToolButton::clicked, this, Command([this] {
            // The button is checkable, so the click has already put it down. It stands for a menu
            // and not for a state, so it is raised again before the menu opens, and also when
            // there is no modelling skin to show one.
            SetDown(BtnOverlays, false);
            if (TekSkinModelling* skin = ActiveModellingSkin()) {
              const QPoint at = QCursor::pos();
              skin->ShowPopupMenu(at.x(), at.y());
            }
          }));
  connect(BtnShowExtraInfo, &QToolButton::clicked, this, Command([this] {
            // The click has already toggled the button, so isChecked gives the new state. Without
            // a modelling skin the command does nothing.
            if (TekSkinModelling* skin = ActiveModellingSkin()) skin->ShowExtraInfoClick(BtnShowExtraInfo->isChecked());
          }));

  // Rendering: the selected model node's shading, transparency and back
  // faces, acceleration and smooth motion, before "Aut" and "Pref".
  QAction* first = ToolbarQuorin2->actions().isEmpty() ? nullptr : ToolbarQuorin2->actions().front();
  // Each button goes in front of the same action, the one that was first before any were added.
  // That keeps creation order: Sh, Tr, BF and so on. Inserting before the current front each time
  // would reverse them. With an empty toolbar the action is null and the buttons are appended.
  auto renderingButton = [this, first](const char* name, const char* caption, const char* hint) {
    TvoToolbarButton97* b = AddButton(ToolbarQuorin2, name, hint, true, first);
    b->SetCaption(caption);
    return b;
  };
  BtnSmoothShading = renderingButton("BtnSmoothShading", "Sh", "Smooth shading");
  BtnTransparent = renderingButton("BtnTransparent", "Tr", "Transparent");
  BtnShowBackFace = renderingButton("BtnShowBackFace", "BF", "Show back faces");
  btnUseAcceleratedVisualization = renderingButton("btnUseAcceleratedVisualization", "GL", "Accelerated visualization");
  ToolbarButton971 = renderingButton("ToolbarButton971", "GL", "Accelerated visualization");
  btnSmoothMotionEnabled = renderingButton("btnSmoothMotionEnabled", "SM", "Smooth motion");
  btnSmoothMotionEnabled->setChecked(true);
  btnUseAcceleratedVisualization->setChecked(GlobalBaseProperty().UseAcceleration);
  // ToolbarButton971 is a second button for the same acceleration switch,
  // wired and kept in step with the first; hidden so the switch shows once.
  SetToolbarButtonVisible(ToolbarButton971, false);
  connect(BtnSmoothShading, &QToolButton::clicked, this, Command([this] { BtnSmoothShadingClick(); }));
  connect(BtnTransparent, &QToolButton::clicked, this, Command([this] { BtnTransparentClick(); }));
  connect(BtnShowBackFace, &QToolButton::clicked, this, Command([this] { BtnShowBackFaceClick(); }));
  // These two use the checked value that clicked carries instead of reading a button, because
  // either of them may be the sender. The handler then sets both to that value.
  for (TvoToolbarButton97* gl : {btnUseAcceleratedVisualization, ToolbarButton971})
    connect(gl, &QToolButton::clicked, this,
            [this](bool down) { RunCommand([this, down] { btnUseAcceleratedVisualizationClick(down); }); });

  // SpaceBall: three sensitivity levels, one of them down.
  ToolbarPreferences = AddToolbar("ToolbarPreferences", "SpaceBall");
  // The names, captions and hints below are parallel to this array and are read with the same
  // index, so a level must be added at the same position in each. The first member is the address
  // of the window's field, filled inside the loop.
  const std::pair<TvoToolbarButton97**, float> levels[] = {
      {&btnSpaceBallLvl1, 0.05f}, {&btnSpaceBallLvl2, 0.2f}, {&btnSpaceBallLvl3, 1.0f}};
  const char* levelNames[] = {"btnSpaceBallLvl1", "btnSpaceBallLvl2", "btnSpaceBallLvl3"};
  const char* levelCaptions[] = {"S1", "S2", "S3"};
  const char* levelHints[] = {"SpaceBall sensitivity low", "SpaceBall sensitivity medium",
                              "SpaceBall sensitivity high"};
  for (size_t i = 0; i < 3; ++i) {
    TvoToolbarButton97* b = AddButton(ToolbarPreferences, levelNames[i], levelHints[i], true);
    b->SetCaption(levelCaptions[i]);
    // Auto-exclusive buttons with the same parent form a group in Qt: putting one down raises the
    // others, so SpaceBallLevelClick needs no code for that. Another auto-exclusive button on this
    // toolbar would join the group.
    b->setAutoExclusive(true);
    *levels[i].first = b;
    // Copied so that the lambda holds the number itself. The levels array is local and gone by the
    // time a button is clicked.
    const float scale = levels[i].second;
    connect(b, &QToolButton::clicked, this, Command([this, scale] { SpaceBallLevelClick(scale); }));
  }
  btnSpaceBallLvl3->setChecked(true);

  // Dental: the views of a dental scan, shown by the scanning skin for the
  // application types that have them.
  ToolbarPelvaraVisual = AddToolbar("ToolbarPelvaraVisual", "Dental");
  const char* dentalButtons[][3] = {{"ToolbarPelvaraVisualBtnDie", "Die", "Show Die"},
                                    {"ToolbarPelvaraVisualBtnCast", "Cast", "Show Cast"},
                                    {"ToolbarPelvaraVisualBtnBite", "Bite", ""},
                                    {"ToolbarPelvaraVisualBtnShowHoles", "Holes", "Show Holes"},
                                    {"ToolbarPelvaraVisualBtnShowDifference", "Diff", "Show Difference"}};
  // Each row unpacks in the order object name, caption, hint. The handler receives the button
  // itself, so one command serves the whole toolbar.
  for (const auto& [name, caption, hint] : dentalButtons) {
    TvoToolbarButton97* b = AddButton(ToolbarPelvaraVisual, name, hint, true);
    b->SetCaption(caption);
    connect(b, &QToolButton::clicked, this, Command([this, b] { DentalToolbarClick(b); }));
  }
  ToolbarPelvaraVisual->hide();

  // File: open and save, and the sources that start a branch of their own.
  // The file and insertion toolbars start the second row.
  addToolBarBreak(Qt::TopToolBarArea);
  ToolbarQuorin3 = AddToolbar("ToolbarQuorin3", "File");
  // The scanning edition shows the order's own Save and Open beside these:
  // the hints say which is which.
  BtnSFile = AddButton(ToolbarQuorin3, "BtnSFile", "Open a model or feature-tree file", false);
  BtnSFile->SetCaption("Open");
  BtnSaveButton = AddButton(ToolbarQuorin3, "BtnSave", "Save the feature tree", false);
  BtnSaveButton->SetCaption("Save");
  connect(BtnSFile, &QToolButton::clicked, this, Command([this] { BtnSInsert(BtnSFile); }));
  connect(BtnSaveButton, &QToolButton::clicked, this, Command([this] { BtnSave(); }));
  ToolbarQuorin3->addSeparator();
  // Parallel to sourceCaptions below: position i gives the field, the object name and the caption
  // of one button. The loop's bound comes from this array, so the captions must be at least as
  // many.
  const std::pair<TvoToolbarButton97**, const char*> sources[] = {
      {&BtnSCopy, "BtnSCopy"}, {&BtnSShape, "BtnSShape"}, {&BtnSNewModel, "BtnSNewModel"}, {&BtnSScan, "BtnSScan"}};
  const char* sourceCaptions[] = {"Copy", "Shape", "New Model", "Scan"};
  for (size_t i = 0; i < std::size(sources); ++i) {
    TvoToolbarButton97* b = AddButton(ToolbarQuorin3, sources[i].second, sourceCaptions[i], false);
    b->SetCaption(sourceCaptions[i]);
    *sources[i].first = b;
    // The kind comes from the object name, so "BtnSCopy" gives afSCopy. It is worked out once here
    // and copied into the click handler.
    const TAssyFeature kind = ButtonKind(sources[i].second);
    // The kind's picture beside the caption, as the tree shows the kind.
    if (const QIcon icon = TFeatureTreeItemModel::KindIcon(kind); !icon.isNull()) {
      b->setIcon(icon);
      b->SetDisplayMode(TButtonDisplayMode::dmBoth);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // Registering the button lets UpdateInsertionButtons hide it when its kind isn't available.
    // Open and Save above are not registered, so that pass leaves them alone.
    FInsertionButtons.push_back({b, kind, TInsertCommand::icSourceBranch});
    connect(b, &QToolButton::clicked, this, Command([this, kind, b] {
              // In the two-sided ear impression Scan starts the order's scans.
              if (b == BtnSScan && TwoSidedSkin()) {
                // This path returns before the insertion command, so no source branch is added to
                // the tree by the click. The skin is asked at click time, since the active
                // document may have changed since the toolbar was made.
                StartTwoSidedScan();
                return;
              }
              RunInsertionCommand(kind, TInsertCommand::icSourceBranch, b);
            }));
  }

  // The order of the two-sided ear impression; the scanning skin shows
  // these.
  const std::tuple<TvoToolbarButton97**, const char*, const char*, const char*, void (TMordanaMainForm::*)()>
      orderButtons[] = {
          {&BtnSScanSettings, kBtnScanSettings, "Settings", "Scan Settings", &TMordanaMainForm::BtnSScanSettingsClick},
          {&BtnSaveScan, kBtnSaveScan, "Save", "Save scans", &TMordanaMainForm::BtnSaveScanClick},
          {&BtnSSend, kBtnSend, "Send", "Send order", &TMordanaMainForm::BtnSSendClick},
          {&BtnSScanLog, kBtnScanLog, "Open", "Scan log", &TMordanaMainForm::BtnSScanLogClick}};
  for (const auto& [field, name, caption, hint, command] : orderButtons) {
    TvoToolbarButton97* b = AddButton(ToolbarQuorin3, name, hint, false);
    b->SetCaption(caption);
    // Hidden from the start, so an edition whose skin does not ask for these buttons shows just
    // the general file commands.
    SetToolbarButtonVisible(b, false);
    *field = b;
    // The member function pointer is copied into the handler, since the table is local to this
    // function. It is a structured binding, and capturing one in a lambda needs C++20.
    connect(b, &QToolButton::clicked, this, Command([this, command] { (this->*command)(); }));
  }

  // The feature-insertion toolbars, one button per kind.
  for (const TInsertionToolbarLayout& layout : InsertionToolbarLayouts()) {
    TvoToolbar97* bar = AddToolbar(layout.Name, layout.Caption);
    // Stores the toolbar through the member pointer of its row. UpdateInsertionButtons
    // dereferences this field without a test, so it can't run before this loop has finished.
    this->*layout.Field = bar;
    for (const char* name : layout.Buttons) {
      const TAssyFeature kind = ButtonKind(name);
      // The hint is left empty because ShowKindOnButton sets it on the next line from the kind's
      // caption.
      TvoToolbarButton97* b = AddButton(bar, name, "", false);
      ShowKindOnButton(b, kind);
      const TInsertCommand command = ButtonCommand(kind);
      // The command is kept with the button and also copied into its handler. It depends on the
      // kind alone, while a menu item for the same kind takes its command from InsertMenuCommand,
      // which also looks at the edition.
      FInsertionButtons.push_back({b, kind, command});
      connect(b, &QToolButton::clicked, this,
              Command([this, kind, command, b] { RunInsertionCommand(kind, command, b); }));
    }
  }
  // Found by the object name given in the layout table and used at once without a null test, so
  // the name must stay in the table. The same holds for the two lookups that follow.
  BtnPModelFeature = findChild<TvoToolbarButton97*>(QStringLiteral("BtnPModelFeature"));
  BtnPModelFeature->SetHint("Model");
  BtnOPointCloudQuality = findChild<TvoToolbarButton97*>(QStringLiteral("BtnOPointCloudQuality"));
  BtnOPointCloudQuality->SetHint("Cloud Quality");
  // These three hints replace the kind's caption as the hint, which is why they come after the
  // loop. The status tip and the button caption keep the text that ShowKindOnButton gave them.
  findChild<TvoToolbarButton97*>(QStringLiteral("BtnPSkinScanPref"))->SetHint("Scale Bar");

  // The skin toolbar: the workflow skins show it.
  ToolbarSkin = AddToolbar("ToolbarSkin", "Main Toolbar");
  btnSkinOpenTree = AddButton(ToolbarSkin, "btnSkinOpenTree", "Open Tree", false);
  btnSkinOpenTree->SetCaption("Open Tree");
  btnSkinNew = AddButton(ToolbarSkin, "btnSkinNew", "New left ear", false);
  btnSkinNew->SetCaption("New");
  connect(btnSkinOpenTree, &QToolButton::clicked, this, Command([this] { OpenDocument(/*loadDefaultTree=*/false); }));
  connect(btnSkinNew, &QToolButton::clicked, this, Command([this] { OpenDocument(/*loadDefaultTree=*/true); }));
  // The scanner verification edition's user level: its skin enables it.
  btnSkinSuperUser = AddButton(ToolbarSkin, "btnSkinSuperUser", "Normal User", false);
  // The property records the number of the picture shown. BtnSkinSuperUserClick changes it between
  // 3 and 4, but the user level itself is kept in SuperUser.
  btnSkinSuperUser->setProperty("ImageIndex", 3);
  // The directory is joined without a separator, so GetApplicationDir has to end with one. When
  // the picture file doesn't exist the button keeps the icon it has.
  if (const std::string normal = GetApplicationDir() + "Images/ScannerVexil/Image03.png"; FileExists(normal))
    btnSkinSuperUser->setIcon(QIcon(QString::fromStdString(normal)));
  btnSkinSuperUser->setEnabled(false);
  SetToolbarButtonVisible(btnSkinSuperUser, false);
  connect(btnSkinSuperUser, &QToolButton::clicked, this, Command([this] { BtnSkinSuperUserClick(); }));

  // The two-ear modelling toolbar: the hearing-shell skins use it.
  ToolbarEKModellingSkin = AddToolbar("ToolbarEKModellingSkin", "Ostrava");
  const struct {
    TvoToolbarButton97* TMordanaMainForm::*Field;
    const char* Name;
    const char* Hint;
    // The buttons show short captions, as the other text buttons here do.
    const char* Caption;
    // Whether the button stays down after a click. Lock Zoom and the two inspection tools do, and
    // their handlers or LockZoomDown read that state.
    bool Toggle;
  } modellingButtons[] = {
      {&TMordanaMainForm::BtnEKOpenRightTree, "BtnEKOpenRightTree", "Open Modelling Tree for the right ear", "R tree",
       false},
      {&TMordanaMainForm::BtnEKOpenLeftTree, "BtnEKOpenLeftTree", "Open Modelling Tree for the left ear", "L tree",
       false},
      {&TMordanaMainForm::BtnEKViewRight, "BtnEKViewRight", "Show right ear", "R", false},
      {&TMordanaMainForm::BtnEKViewDouble, "BtnEKViewDouble", "Show left and right ear", "L+R", false},
      {&TMordanaMainForm::BtnEKViewLeft, "BtnEKViewLeft", "Show left ear", "L", false},
      {&TMordanaMainForm::BtnEKSkinNewLeft, "BtnEKSkinNewLeft", "New left ear", "New L", false},
      {&TMordanaMainForm::BtnEKSkinNewRight, "BtnEKSkinNewRight", "New right ear", "New R", false},
      {&TMordanaMainForm::BtnEKCopyToRight, "BtnEKCopyToRight", "Copy left ear modelling to the right ear", "L>R",
       false},
      {&TMordanaMainForm::BtnEKCopyToLeft, "BtnEKCopyToLeft", "Copy right ear modelling to the left ear", "R>L", false},
      {&TMordanaMainForm::BtnEKSkinSuperUser, "BtnEKSkinSuperUser", "Super User", "Ostrava", false},
      {&TMordanaMainForm::btnEKSkinSaveModel, "btnEKSkinSaveModel", "Save Current Model", "Save", false},
      {&TMordanaMainForm::btnEKSkinFixScale, "btnEKSkinFixScale", "Lock Zoom", "Lock", true},
      {&TMordanaMainForm::BtnOstravaCrossSection, "BtnOstravaCrossSection", "Cross Section", "Cross", true},
      {&TMordanaMainForm::BtnOstravaMeasureDistance, "BtnOstravaMeasureDistance", "Measure Distance", "Dist", true},
  };
  for (const auto& b : modellingButtons) {
    TvoToolbarButton97* button = AddButton(ToolbarEKModellingSkin, b.Name, b.Hint, b.Toggle);
    // The fields are filled here, before the connect calls below use them as senders.
    this->*b.Field = button;
    button->SetCaption(b.Caption);
  }
  // The argument is the ear that receives the copy: 1 is the right ear and 0 the left, the same
  // numbers that EarModellingSkin takes.
  connect(BtnEKCopyToRight, &QToolButton::clicked, this, Command([this] { EarCopyClick(1); }));
  connect(BtnEKCopyToLeft, &QToolButton::clicked, this, Command([this] { EarCopyClick(0); }));
  connect(btnEKSkinFixScale, &QToolButton::clicked, this, Command([this] { btnEKSkinFixScaleClick(); }));
  // For this button the property is the state that BtnEKSkinSuperUserClick reads back. Starting at
  // 27, the normal user, makes the first click switch to the super user.
  BtnEKSkinSuperUser->setProperty("ImageIndex", 27);
  connect(BtnEKSkinSuperUser, &QToolButton::clicked, this, Command([this] { BtnEKSkinSuperUserClick(); }));
  connect(btnEKSkinSaveModel, &QToolButton::clicked, this, Command([this] {
            if (TekSkinModelling* skin = ActiveModellingSkin()) skin->SaveShownModel();
          }));
  // The skin's inspection tools, their editor under the button.
  for (TvoToolbarButton97* tool : {BtnOstravaCrossSection, BtnOstravaMeasureDistance})
    connect(tool, &QToolButton::clicked, this, Command([this, tool] { OstravaToolClick(*tool); }));
  ToolbarEKModellingSkin->setVisible(false);

  // The selection toolbar hands its clicks to the open editor.
  for (TvoToolbarButton97* b :
       {BtnOSelectionClosest, BtnOSelectionSpline, BtnOSelectionCircle, BtnOSelectionSquare, BtnOSelectionInvert,
        BtnOSelectionExtend, BtnOSelectionUndo, BtnOSelectionUnselectAll, BtnOSelectionSelectAll, BtnOSelectionTupe,
        BtnOSelectionPaint, BtnOSelectionObject, BtnOSelectionRim, BtnOSelectionPlane, BtnOSelectionReduce})
    connect(b, &QToolButton::clicked, this, Command([this, b] { BtnOSelectionToolbarClick(b); }));
  // Shown only while a form that selects is open. The bottom row is the one
  // place where all its buttons fit in every edition (the top rows are full
  // or the skins' own); the view gives up that row's height as the form opens,
  // not while the user picks in it.
  addToolBar(Qt::BottomToolBarArea, ToolbarOSelection);
  ToolbarOSelection->setVisible(false);
}

// Builds the memory window once and leaves it hidden. It is a tool window, which floats over the
// main window and is deleted with it. The text stays empty until Update is pressed.
void TMordanaMainForm::CreateMemoryPanel() {
  Panel1 = new QWidget(this, Qt::Tool);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setWindowTitle(QStringLiteral("Memory"));
  auto* layout = new QVBoxLayout(Panel1);
  auto* elapsed = new QLabel(QStringLiteral("time elapsed"), Panel1);
  auto* complete = new QLabel(QStringLiteral("Complete mem"), Panel1);
  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // The labels from HeapStatusLines are padded with spaces to one length, so the figures line up
  // just in a fixed-width font.
  Memo1->setFont(QFont(QStringLiteral("Monospace")));
  auto* buttons = new QHBoxLayout();
  auto* update = new QPushButton(QStringLiteral("Update"), Panel1);
  update->setObjectName(QStringLiteral("ButtonUpdate"));
  // "Perform" is laid out beside "Update" but bound to nothing: the panel
  // has no action for it.
  auto* perform = new QPushButton(QStringLiteral("Perform"), Panel1);
  perform->setObjectName(QStringLiteral("ButtonPerform"));
  buttons->addWidget(update);
  buttons->addWidget(perform);
  layout->addWidget(elapsed);
  layout->addWidget(complete);
  layout->addWidget(Memo1);
  layout->addLayout(buttons);
  connect(update, &QPushButton::clicked, this, Command([this] { MemoryUpdateClick(); }));
  Panel1->hide();
}

// Applies the rows that list the edition, then the rules for single editions below the loop. It
// changes what a matching row names and leaves the rest as it was, so it adjusts the freshly built
// toolbars and is no reset from one edition to another.
void TMordanaMainForm::ApplyEditionToolbars(int32_t edition) {
  struct TEditionToolbars {
    std::vector<int32_t> Editions;
    bool SkinToolbar;
    // Pointers to members instead of buttons, so the table doesn't read the fields until a row is
    // applied.
    std::vector<TvoToolbarButton97 * TMordanaMainForm::*> Hidden;
    std::vector<TvoToolbarButton97 * TMordanaMainForm::*> Shown;
  };
  using F = TMordanaMainForm;
  const TEditionToolbars rows[] = {
      {{1, 15},
       false,
       {&F::TransparentBtn, &F::btnEnableCrosshair, &F::FeatureDependantShadingBtn},
       {&F::PerspectiveBtn, &F::btnAnnotations}},
      {{4}, false, {&F::btnEnableCrosshair}, {}},
      {{16}, false, {}, {}},
      {{5, 10, 11, 25}, true, {&F::btnEnableCrosshair}, {}},
      {{6}, true, {&F::btnEnableCrosshair, &F::FeatureDependantShadingBtn}, {&F::ShadedBtn, &F::WireframeBtn}},
      {{7, 17, 23, 26, 27}, true, {}, {}},
      {{14}, true, {&F::btnSkinOpenTree}, {}},
      {{25}, true, {}, {&F::btnSkinSuperUser}},
      {{24}, true, {&F::FeatureDependantShadingBtn}, {}},
  };
  for (const TEditionToolbars& row : rows) {
    // The loop goes on after a match, because an edition may be in several rows and later rows
    // win. Edition 25 first matches {5, 10, 11, 25}, which shows the skin toolbar and hides the
    // grid button, and then {25}, which adds the user-level button.
    if (std::find(row.Editions.begin(), row.Editions.end(), edition) == row.Editions.end()) continue;
    ToolbarSkin->setVisible(row.SkinToolbar);
    for (auto button : row.Hidden) SetToolbarButtonVisible(this->*button, false);
    for (auto button : row.Shown) SetToolbarButtonVisible(this->*button, true);
  }
  // Editions 1 and 15 are the ones that get the two-ear toolbar, and of these edition 1 alone
  // keeps its user-level button.
  ToolbarEKModellingSkin->setVisible(edition == 1 || edition == 15);
  SetToolbarButtonVisible(BtnEKSkinSuperUser, edition == 1);
  // Hiding the menu also stops BuildInsertMenu, which returns while this action is invisible. In
  // these editions the menu is not filled and the UpdateInsertionButtons call at its end isn't
  // reached.
  if (edition == 1 || edition == 15) Insert1->menuAction()->setVisible(false);
  if (edition == 15) Helponthisitem1->setVisible(false);
}

void TMordanaMainForm::BtnSkinSuperUserClick() {
  TAssyFormWindow* window = ActiveDocument();
  // Outside edition 25, or without a document that has a skin, a click leaves the user level
  // unchanged.
  if (GlobalMordanaProperty().Edition != 25 || !window || !window->Document().GetSkin()) return;
  SuperUser = !SuperUser;
  // The skin's pictures: 4 shows the super user, 3 the normal user.
  const int32_t image = SuperUser ? 4 : 3;
  btnSkinSuperUser->setProperty("ImageIndex", image);
  const std::string picture = GetApplicationDir() + "Images/ScannerVexil/Image0" + std::to_string(image) + ".png";
  if (FileExists(picture)) btnSkinSuperUser->setIcon(QIcon(QString::fromStdString(picture)));
  // The hint names the level now in force. BtnEKSkinSuperUserClick does the reverse and names the
  // level the next click will give.
  btnSkinSuperUser->SetHint(SuperUser ? GetLanguageText("Mordana_MainForm_SuperUser", "Super User")
                                      : GetLanguageText("Mordana_MainForm_NormalUser", "Normal User"));
}

// Opens or closes one of the two inspection tools and puts the opened tool's editor under its
// button. The button has already toggled when this runs, so a checked button means open and an
// unchecked one means close.
void TMordanaMainForm::OstravaToolClick(TvoToolbarButton97& tool) {
  TekSkinModelling* skin = ActiveModellingSkin();
  if (!skin) return;
  const bool crossSection = &tool == BtnOstravaCrossSection;
  if (!tool.isChecked()) {
    crossSection ? skin->CloseCrossSectionTool() : skin->CloseDistanceTool();
    return;
  }
  crossSection ? skin->OpenCrossSectionTool() : skin->OpenDistanceTool();
  // Opening a tool is expected to make its editor the document's active form, which is fetched
  // after the open call for that reason. When no form is active there is nothing to place.
  IFeatureEditor* editor = ActiveDocument() ? ActiveDocument()->Document().GetActiveFeatureForm() : nullptr;
  if (!editor) return;
  // Screen coordinates of the button's lower left corner plus a gap of two pixels. A button 24
  // high whose corner is at (100, 40) on the screen gives (100, 66).
  const QPoint below = tool.mapToGlobal(QPoint(0, tool.height() + 2));
  editor->PlaceAt(TPoint{below.x(), below.y()});
}

void TMordanaMainForm::BtnEKSkinSuperUserClick() {
  TekSkinModelling* skin = ActiveModellingSkin();
  if (GlobalMordanaProperty().Edition != 1 || !skin) return;
  // The skin's pictures: 28 shows the super user, 27 the normal user.
  const bool toSuperUser = BtnEKSkinSuperUser->property("ImageIndex").toInt() != 28;
  // The picture index serves as the state. Any value other than 28 counts as the normal user, so
  // clicks run 27, 28, 27 and so on.
  const int32_t image = toSuperUser ? 28 : 27;
  BtnEKSkinSuperUser->setProperty("ImageIndex", image);
  // A skin that supplies IconFile decides where its pictures are. Otherwise the path is built from
  // the program's directory.
  const std::string picture =
      skin->IconFile ? skin->IconFile(image)
                     : GetApplicationDir() + "Images/Ostrava/Buttons/Image" + std::to_string(image) + ".png";
  if (FileExists(picture)) BtnEKSkinSuperUser->setIcon(QIcon(QString::fromStdString(picture)));
  std::string title = "Ostrava";
  if (toSuperUser) {
    BtnEKSkinSuperUser->SetCaption("Ostrava (" + GetLanguageText("Mordana_MainForm_SuperUser", "Super User") + ")");
    // The stored title is fixed English text, while the button caption and the window title take
    // the translated wording. The three are set separately, so a change of wording has to be made
    // in each.
    GlobalMordanaProperty().Title = "Ostrava (Super User)";
    title = "Ostrava (" + GetLanguageText("Ostrava_MainForm_SuperUser", "Super User") + ")";
    BtnEKSkinSuperUser->SetHint(GetLanguageText("Mordana_MainForm_NormalUser", "Normal User"));
  } else {
    BtnEKSkinSuperUser->SetCaption("Ostrava");
    GlobalMordanaProperty().Title = "Ostrava";
    BtnEKSkinSuperUser->SetHint(GetLanguageText("Ostrava_MainForm_SuperUser", "Super User"));
  }
  // Reads the title just stored, so it has to follow the branch above. Qt also uses the
  // application name for default settings and standard paths, so code relying on those defaults
  // sees the switch.
  QApplication::setApplicationName(QString::fromStdString(GlobalMordanaProperty().Title));
  setWindowTitle(QString::fromStdString(title));
  // The editor interface is not itself a widget, so the form is reached by a cross-cast, and an
  // editor that is no widget is skipped. update() just schedules a repaint; the form isn't
  // rebuilt.
  if (TAssyFormWindow* window = ActiveDocument())
    if (IFeatureEditor* editor = window->Document().GetActiveFeatureForm())
      if (auto* form = dynamic_cast<QWidget*>(editor)) form->update();
}

// Works in two passes whose order matters: first each registered button is shown or hidden by its
// kind, then each insertion toolbar is judged by the buttons still visible. Run the other way
// round, the toolbars would follow the previous state.
void TMordanaMainForm::UpdateInsertionButtons() {
  for (const TInsertionButton& b : FInsertionButtons) SetToolbarButtonVisible(b.Button, IsKindAvailable(b.Kind));
  // An insertion toolbar without a button this build can use stays away.
  const bool workbench = GlobalMordanaProperty().Edition == 0;
  for (const TInsertionToolbarLayout& layout : InsertionToolbarLayouts()) {
    TvoToolbar97* bar = this->*layout.Field;
    bool any = false;
    // A QToolBar has tool buttons of its own among its direct children, such as the one for
    // overflow. The cast to TvoToolbarButton97 leaves those out, so they can't keep an empty
    // toolbar on show.
    for (QToolButton* b : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
      if (qobject_cast<TvoToolbarButton97*>(b) && ToolbarButtonVisible(b)) any = true;
    bar->setVisible(workbench && any);
    // The toggle action follows the usable buttons and not the edition. Outside edition 0 the
    // toolbar is hidden here, but the action that can bring it back remains if it has a usable
    // button.
    bar->toggleViewAction()->setVisible(any);
  }
}

// ---- The Insert menu

void TMordanaMainForm::BuildInsertMenu() {
  // Once: a later window leaves the menu as the first one made it.
  if (FInsertMenuBuilt || !DocumentActive || !ActiveDocument() || !Insert1->menuAction()->isVisible()) return;
  const int32_t edition = GlobalMordanaProperty().Edition;
  // Values 0 and 1 are passed over, so the menu starts with the third value of the enumeration.
  for (int32_t k = 2; k < kAssyFeatureCount; ++k) {
    const auto kind = static_cast<TAssyFeature>(k);
    const std::string caption = InsertMenuCaption(kind);
    // An empty caption marks a kind that has no menu entry. A kind this build can't use is left
    // out altogether, while one the edition disables is listed but greyed further down.
    if (caption.empty() || !IsKindAvailable(kind)) continue;
    QMenu* submenu = nullptr;
    switch (AssyFeatureFamily(kind)) {
      case 'S':
        submenu = Source1;
        break;
      case 'P':
        submenu = Primitive1;
        break;
      case 'O':
        submenu = Operation1;
        break;
      case 'N':
        submenu = Node1;
        break;
      case 'I':
        submenu = Information1;
        break;
      default:
        continue;
    }
    // The value name becomes the item's object name. It serves as the sort key below, and
    // InsertOFeature and InsertSFeature get the kind back from it.
    const QString name = QString::fromStdString(AssyFeatureValueName(kind));
    auto* item = new QAction(QString::fromStdString(caption), submenu);
    item->setObjectName(name);
    item->setIcon(TFeatureTreeItemModel::KindIcon(kind));
    // Keeps the submenu sorted by object name, not by the caption the user reads. The item goes
    // before the first action whose name is not smaller: with afOAppend and afOScale present,
    // afOCleanup lands between them. Actions without a name compare as smaller and stay in front.
    // If none is found, null appends the item.
    QAction* before = nullptr;
    for (QAction* other : submenu->actions())
      if (!(other->objectName() < name)) {
        before = other;
        break;
      }
    submenu->insertAction(before, item);
    const TInsertCommand command = InsertMenuCommand(kind, edition);
    // The command is looked up here for the enabled state alone. RunInsertCommand looks it up
    // again on each click with the edition of that moment.
    item->setEnabled(command != TInsertCommand::icDisabled);
    connect(item, &QAction::triggered, this, Command([this, kind, item] { RunInsertCommand(kind, item); }));
  }
  // A flag rather than "is the Operation submenu empty": a build without
  // operations leaves that submenu empty and would fill the others again.
  FInsertMenuBuilt = true;
  UpdateInsertionButtons();
}

void TMordanaMainForm::RunInsertCommand(TAssyFeature kind, const QObject* sender) {
  RunInsertionCommand(kind, InsertMenuCommand(kind, GlobalMordanaProperty().Edition), sender);
}

// The common end of toolbar buttons and menu items: the command chooses the insertion routine.
// Most routines get the kind, but the file and menu insertions get the sender, whose object name
// InsertOFeature and InsertSFeature decode. Commands without a case, icDisabled among them, do
// nothing.
void TMordanaMainForm::RunInsertionCommand(TAssyFeature kind, TInsertCommand command, const QObject* sender) {
  switch (command) {
    case TInsertCommand::icOperation:
      InsertOperation(kind, /*alwaysEdit=*/false);
      break;
    case TInsertCommand::icModel:
      InsertModelNode(kind);
      break;
    case TInsertCommand::icPrimitive:
      InsertPrimitive(kind);
      break;
    case TInsertCommand::icSourceBranch:
      InsertSourceBranch(kind);
      break;
    case TInsertCommand::icOpenFiles:
      BtnSInsert(sender);
      break;
    case TInsertCommand::icInsertOperation:
      InsertOFeature(sender);
      break;
    case TInsertCommand::icInsertSource:
      InsertSFeature(sender);
      break;
    case TInsertCommand::icQCInsert:
    case TInsertCommand::icQCSourceFile:
      QCPackageInsert(kind);
      break;
    default:
      break;
  }
}

void TMordanaMainForm::InsertOFeature(const QObject* sender) {
  if (sender == nullptr) return;
  // Menu items are named after the enumeration value, so two characters are dropped instead of the
  // three of a button: "afOShell" leaves "OShell". A name that matches no kind gives afNone and is
  // ignored.
  const TAssyFeature kind = ButtonKind(sender->objectName().toStdString(), 2);
  if (kind != afNone) InsertOperation(kind, /*alwaysEdit=*/true);
}

void TMordanaMainForm::InsertSFeature(const QObject* sender) {
  if (sender == nullptr) return;
  const TAssyFeature kind = ButtonKind(sender->objectName().toStdString(), 2);
  if (kind != afNone) InsertSource(kind);
}

// Needs an active document, which the caller checks. With nothing selected it selects the last
// item as a side effect, so the tree shows where the insertion will go. The result is null when
// the tree has no last item.
TFeatureTreeItem* TMordanaMainForm::SelectedOrLastItem() {
  TAssyForm& doc = ActiveDocument()->Document();
  TFeatureTreeItem* item = doc.FeatureTree.GetSelected();
  if (item == nullptr && (item = doc.FeatureTree.GetLast()) != nullptr) item->SetSelected(/*value=*/true);
  return item;
}

void TMordanaMainForm::EditActiveItem(TFeatureTreeItem* item) {
  if (DocumentActive && ActiveDocument() && item) ActiveDocument()->Document().EditItem(item);
}

bool TMordanaMainForm::OpenPreparedDocument() {
  // Success is seen by comparing the number of open documents before and after. If one was open
  // and one is still open, no new document came up and the insertion is given up.
  const size_t before = OpenDocuments().size();
  OpenDocument(/*loadDefaultTree=*/false);
  if (OpenDocuments().size() == before || !DocumentActive || !ActiveDocument()) return false;
  PrepareNewDocument(ActiveDocument());
  return true;
}

// Adds an operation after the selected or last item and opens its editor. The alwaysEdit flag is
// true for insertions through InsertOFeature and false for the direct operation command, and it
// matters for afODelete alone.
void TMordanaMainForm::InsertOperation(TAssyFeature kind, bool alwaysEdit) {
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  TFeatureTreeItem* after = SelectedOrLastItem();
  IFeatureInterface* feature =
      GetFeatureInterface(doc.AddFeature(kind, after, "NONE", /*asChild=*/false, /*ensureOutput=*/true));
  if (feature == nullptr) return;
  // A delete operation works on what it is given without asking for settings, so it is rebuilt at
  // once and the view redrawn. With alwaysEdit set it opens its editor like the other operations.
  if (kind == afODelete && !alwaysEdit) {
    doc.RebuildItem(feature->GetTreeItem());
    RedrawActiveView();
    return;
  }
  EditActiveItem(feature->GetTreeItem());
}

void TMordanaMainForm::InsertModelNode(TAssyFeature kind) {
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  TFeatureTreeItem* selected = doc.FeatureTree.GetSelected();
  // Unlike an operation, a model node isn't put after the last item when nothing is selected; the
  // command then does nothing.
  if (selected == nullptr) return;
  // The node is added while the tree is unlinked, models are assigned next, and linking comes
  // last, when the new node already has its model. InsertSourceBranch follows the same order.
  doc.UnlinkTree();
  doc.AddFeature(kind, selected, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  doc.AssignModels();
  doc.LinkTree();
  RedrawActiveView();
}

void TMordanaMainForm::InsertPrimitive(TAssyFeature kind) {
  // Availability is tested here as well, so a kind this build can't use adds nothing whichever way
  // the command arrived.
  if (!DocumentActive || !ActiveDocument() || !IsKindAvailable(kind)) return;
  TAssyForm& doc = ActiveDocument()->Document();
  // Read before the insertion because the links below refer to the item the user had selected at
  // the click, and inserting may move the selection.
  TFeatureTreeItem* selected = doc.FeatureTree.GetSelected();
  TFeatureTreeItem* place = PrimitiveInsertPlace(doc.FeatureTree);
  TObject* made = nullptr;
  switch (kind) {
    case afPMeasure:
      made = doc.InsertMeasureFeature(place);
      break;
    case afPTeethSetup:
      made = doc.InsertTeethSetupFeature(place);
      break;
    case afPTeethMeasure:
      made = doc.InsertTeethMeasureFeature(place);
      break;
    case afPTeethSlice:
      made = doc.InsertTeethSliceFeature(place);
      break;
    case afPScale:
      made = doc.InsertScaleFeature(place);
      break;
    case afPSkinScanPref:
      made = doc.InsertScanPreferencesFeature(place);
      break;
    case afP2DSlice:
      made = doc.InsertView2DSliceFeature(place);
      break;
    case afPGenerateReport:
      made = doc.InsertGenerateReportFeature(place);
      break;
    default:
      // Kinds without a case return before the tree has been touched.
      return;
  }
  IFeatureInterface* feature = GetFeatureInterface(made);
  if (feature == nullptr) return;
  const TAssyFeature selectedKind = selected ? TAssyForm::KindOf(selected) : afNone;
  // A teeth measurement or slice made while a teeth setup is selected is linked to that setup.
  // With another selection it is inserted without the link.
  if ((kind == afPTeethMeasure || kind == afPTeethSlice) && selectedKind == afPTeethSetup)
    feature->AddFeatureLink(selected);
  // A scale has no editor to open: it is made visible and drawn straight away. If another scale
  // was selected, the new one is linked to it first.
  if (kind == afPScale) {
    if (selectedKind == afPScale) feature->AddFeatureLink(selected);
    feature->SetVisible(/*value=*/true);
    RedrawActiveView();
    return;
  }
  EditActiveItem(feature->GetTreeItem());
}

// Adds a source at the top level with a model node as its child. Without a document it first opens
// one, except for a copy, and gives up if none opens.
void TMordanaMainForm::InsertSourceBranch(TAssyFeature kind) {
  if (!DocumentActive || !ActiveDocument()) {
    // A copy needs a model to copy.
    if (kind == afSCopy || !OpenPreparedDocument()) return;
  }
  // Fetched after the block above, since the active document may be the one just opened.
  TAssyForm& doc = ActiveDocument()->Document();
  // Taken before AddFeature so that a copy can be linked to the item selected at the click.
  TFeatureTreeItem* selected = doc.FeatureTree.GetSelected();
  IFeatureInterface* source =
      GetFeatureInterface(doc.AddFeature(kind, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  if (source == nullptr) return;
  TFeatureTreeItem* item = source->GetTreeItem();
  // The model node is added by hand as the source's child, which is why both AddFeature calls pass
  // ensureOutput as false. InsertSource passes true and leaves that node to AddFeature.
  doc.UnlinkTree();
  doc.AddFeature(afPModelFeature, item, "NONE", /*asChild=*/true, /*ensureOutput=*/false);
  doc.AssignModels();
  doc.LinkTree();
  // The link tells the copy which model to take. If the selected item is no model node the copy
  // gets no link here, and its editor still opens.
  if (kind == afSCopy && selected && IsModelNodeKind(TAssyForm::KindOf(selected))) source->AddFeatureLink(selected);
  item->SetExpanded(/*value=*/false);
  // A new model is rebuilt at once and skips the editor.
  if (kind == afSNewModel) {
    doc.RebuildItem(item);
    RedrawActiveView();
    return;
  }
  EditActiveItem(item);
}

void TMordanaMainForm::InsertSource(TAssyFeature kind) {
  // Does not open a document by itself, in contrast to InsertSourceBranch.
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  // A source object gets the model node it fills; without one its rebuild
  // would have nowhere to put the model.
  IFeatureInterface* source =
      GetFeatureInterface(doc.AddFeature(kind, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/true));
  if (source == nullptr) return;
  source->GetTreeItem()->SetExpanded(/*value=*/false);
  EditActiveItem(source->GetTreeItem());
}

// ---- Pan and Zoom, Rendering

void TMordanaMainForm::ForEachModelNode(
    const std::function<void(TFeatureTreeItem* item, QObject* form, TSysModel& model)>& action) {
  // The caller must have checked that a document is active.
  TAssyForm& doc = ActiveDocument()->Document();
  // Walks the tree by index, so the action must not add or remove items. It runs for model nodes
  // that have a model, and it must accept a null form, which it gets when the item's data is not a
  // TPFacetmodelFeatureForm.
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc.FeatureTree.GetItem(i);
    if (!IsModelNodeKind(TAssyForm::KindOf(item))) continue;
    if (TSysModel* model = doc.GetItemModel(item))
      action(item, dynamic_cast<TPFacetmodelFeatureForm*>(item->GetData()), *model);
  }
}

void TMordanaMainForm::TransparentBtnClick() {
  if (!DocumentActive || !ActiveDocument()) return;
  const bool down = TransparentBtn->isChecked();
  // Down sets level 100 with mode 2, up sets both to 0. The values go to every model node of the
  // document that has a model, whereas BtnTransparentClick changes the selected one.
  const uint8_t level = down ? 100 : 0;
  const uint8_t mode = down ? 2 : 0;
  ForEachModelNode([level, mode](TFeatureTreeItem*, QObject* formObject, TSysModel& model) {
    model.TransparencyLevel = level;
    model.TransparencyMode = mode;
    // Marks the model as changed for drawing. It is set for each model here, and the view is
    // redrawn once after the loop.
    model.RenderInvalid = 1;
    // A model item's form shows what its model now has.
    if (auto* form = static_cast<TPFacetmodelFeatureForm*>(formObject)) {
      // The model already has its values, so the form's controls are just brought into line. Their
      // signals are blocked to keep their handlers from applying the values again.
      SetControl<QSlider>(form->TrackBarTransparencyLevel, [level](QSlider& s) { s.setValue(level); });
      SetControl<TRadioGroup>(form->RadioGroupTransparencyMode, [mode](TRadioGroup& r) { r.SetItemIndex(mode); });
    }
  });
  RedrawActiveView();
}

void TMordanaMainForm::btnEnableCrosshairClick() {
  if (!DocumentActive || !ActiveDocument()) return;
  if (TwyOpenGLWindowComponentA* view = ActiveDocument()->Document().GetView()) {
    // Both fields are set on the view, so the grid belongs to the active document's view. Nothing
    // is stored in the global properties.
    view->CrossHair = btnEnableCrosshair->isChecked();
    view->CrossHairCapture = true;
  }
  RedrawActiveView();
}

// Gives null without a document, without a skin or with a skin of another type. Callers treat null
// as a command that doesn't apply.
TekSkinModelling* TMordanaMainForm::ActiveModellingSkin() const {
  TAssyFormWindow* window = ActiveDocument();
  return window ? dynamic_cast<TekSkinModelling*>(window->Document().GetSkin()) : nullptr;
}

TekSkinModelling* TMordanaMainForm::EarModellingSkin(int32_t ear) const {
  // Ear 0 is the left and 1 the right, and these are also the document positions. Other numbers
  // give null without asking DocumentAt.
  TAssyForm* document = ear == 0 || ear == 1 ? DocumentAt(ear) : nullptr;
  return document ? dynamic_cast<TekSkinModelling*>(document->GetSkin()) : nullptr;
}

void TMordanaMainForm::EarCopyClick(int32_t targetEar) {
  // The button says which ear is the source, so the copy does not depend on
  // the ears' sides being known to their skins yet.
  TekSkinModelling* target = EarModellingSkin(targetEar);
  // The other ear's number: target 1 gives source 0, target 0 gives source 1.
  TekSkinModelling* source = EarModellingSkin(1 - targetEar);
  // Needs both ears with modelling skins that are distinct objects; otherwise the click has no
  // effect.
  if (target && source && target != source) target->CopyStepFrom(*source);
}

void TMordanaMainForm::UpdateEarCopyButtons() {
  const bool both = EarModellingSkin(0) && EarModellingSkin(1);
  for (TvoToolbarButton97* button : {BtnEKCopyToRight, BtnEKCopyToLeft})
    if (button) button->setEnabled(both);
  // With both ears the skins decide on Lock Zoom, which also needs their
  // template transforms; an ear that goes takes it with it.
  if (!both && btnEKSkinFixScale) {
    // Raised before it is disabled, so the button doesn't look locked when it is enabled again
    // later.
    btnEKSkinFixScale->setChecked(false);
    btnEKSkinFixScale->setEnabled(false);
  }
}

// Hands the other ear to the active ear's skin, so the active one takes the lead. SyncLockedZoom
// calls this too, without a click, so it must not toggle the button. It does nothing unless both
// ears have skins and the active one is one of them.
void TMordanaMainForm::btnEKSkinFixScaleClick() {
  TekSkinModelling* active = ActiveModellingSkin();
  TekSkinModelling* left = EarModellingSkin(0);
  TekSkinModelling* right = EarModellingSkin(1);
  if (!active || !left || !right || left == right) return;
  if (active == left)
    active->LockViewOf(*right);
  else if (active == right)
    active->LockViewOf(*left);
}

bool TMordanaMainForm::LockZoomDown() const {
  return btnEKSkinFixScale && btnEKSkinFixScale->isEnabled() && btnEKSkinFixScale->isChecked();
}

void TMordanaMainForm::SyncLockedZoom(TAssyForm& /*document*/) { btnEKSkinFixScaleClick(); }

void TMordanaMainForm::btnAnnotationsClick() {
  GlobalBaseProperty().ShowAnnotations = btnAnnotations->isChecked();
  RedrawActiveView();
}

void TMordanaMainForm::BtnSmoothShadingClick() {
  TFeatureTreeItem* item =
      DocumentActive && ActiveDocument() ? ActiveDocument()->Document().FeatureTree.GetSelected() : nullptr;
  // Without a selected item the kind is afNone. The next line relies on afNone not counting as a
  // model node, because it would otherwise use a null item.
  const TAssyFeature kind = item ? TAssyForm::KindOf(item) : afNone;
  TSysModel* model = IsModelNodeKind(kind) ? ActiveDocument()->Document().GetItemModel(item) : nullptr;
  if (model == nullptr) {
    // The click has put the button down although there is no model to act on, so it is raised
    // again to match. The transparency and back-face buttons do the same.
    SetDown(BtnSmoothShading, false);
    return;
  }
  const bool down = BtnSmoothShading->isChecked();
  // An item with a form is changed through the form's controls and its Apply, which keeps form and
  // model in step. An item without one has its model changed directly.
  if (auto* form = dynamic_cast<TPFacetmodelFeatureForm*>(item->GetData())) {
    form->ChBoxEnableSmoothShading->setChecked(down);
    // The check box's own command enables the angle's controls, so that an
    // opened form shows the angle it has.
    form->ChBoxEnableSmoothShadingClick();
    if (down) form->TrackBarSmoothAngle->setValue(30);
    form->BtnApplyClick();
  } else {
    // An angle of 30 turns smoothing on and 0 turns it off. The normals are recalculated after the
    // angle is set, and then the model is marked for drawing.
    model->SmoothAngle = down ? 30 : 0;
    model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    model->RenderInvalid = 1;
  }
  RedrawActiveView();
}

void TMordanaMainForm::BtnTransparentClick() {
  TFeatureTreeItem* item =
      DocumentActive && ActiveDocument() ? ActiveDocument()->Document().FeatureTree.GetSelected() : nullptr;
  TAssyForm* doc = item ? &ActiveDocument()->Document() : nullptr;
  TSysModel* model = doc && IsModelNodeKind(TAssyForm::KindOf(item)) ? doc->GetItemModel(item) : nullptr;
  if (model == nullptr) {
    SetDown(BtnTransparent, false);
    return;
  }
  // Up gives 0. Down gives 70 while the back-face button is down and 50 otherwise. The level is
  // worked out at this click, so pressing the back-face button later does not change it.
  const uint8_t level = !BtnTransparent->isChecked() ? 0 : BtnShowBackFace->isChecked() ? 70 : 50;
  model->TransparencyLevel = level;
  model->RenderInvalid = 1;
  if (auto* form = dynamic_cast<TPFacetmodelFeatureForm*>(item->GetData())) {
    SetControl<QSlider>(form->TrackBarTransparencyLevel, [level](QSlider& s) { s.setValue(level); });
    // The open form's transparency mode follows the level.
    if (doc->GetActiveFeatureForm() == dynamic_cast<IFeatureEditor*>(form))
      form->RadioGroupTransparencyMode->setEnabled(GlobalBaseProperty().UseAcceleration && level != 0);
  }
  RedrawActiveView();
}

void TMordanaMainForm::BtnShowBackFaceClick() {
  TFeatureTreeItem* item =
      DocumentActive && ActiveDocument() ? ActiveDocument()->Document().FeatureTree.GetSelected() : nullptr;
  TSysModel* model =
      item && IsModelNodeKind(TAssyForm::KindOf(item)) ? ActiveDocument()->Document().GetItemModel(item) : nullptr;
  if (model == nullptr) {
    SetDown(BtnShowBackFace, false);
    return;
  }
  const bool down = BtnShowBackFace->isChecked();
  // Changes the one bit 0x08 and keeps the other flags. With flags 0x05, down gives 0x0D and up
  // gives 0x05 again.
  model->DisplayFlags = down ? model->DisplayFlags | 0x08 : model->DisplayFlags & ~0x08;
  model->RenderInvalid = 1;
  if (auto* form = dynamic_cast<TPFacetmodelFeatureForm*>(item->GetData()))
    SetControl<QCheckBox>(form->ChBoxShowBackFace, [down](QCheckBox& c) { c.setChecked(down); });
  RedrawActiveView();
}

void TMordanaMainForm::btnUseAcceleratedVisualizationClick(bool down) {
  // Stored before the document test, so the switch takes effect without an open document.
  GlobalBaseProperty().UseAcceleration = down;
  // Both buttons are set with signals blocked, whichever was clicked, which keeps the hidden one
  // equal to the visible one.
  SetDown(btnUseAcceleratedVisualization, down);
  SetDown(ToolbarButton971, down);
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  // The open form's transparency mode can be chosen only while acceleration is on and its model
  // has a level above 0. BtnTransparentClick applies the same condition when the level changes.
  if (auto* form = dynamic_cast<TPFacetmodelFeatureForm*>(doc.GetActiveFeatureForm()))
    form->RadioGroupTransparencyMode->setEnabled(down && form->GetModel()->TransparencyLevel != 0);
}

float TMordanaMainForm::ViewAnimationSeconds() const {
  // A missing button counts as on, so a call made before the toolbars exist gets half a second.
  // Zero means the view changes without animation.
  return btnSmoothMotionEnabled == nullptr || btnSmoothMotionEnabled->isChecked() ? 0.5f : 0.0f;
}

// ---- SpaceBall

void TMordanaMainForm::SpaceBallLevelClick(float scale) {
  // The six axes share one scale, held by the single input object and not by a document, so the
  // level applies to whichever document is active.
  for (int axis = 0; axis < 6; ++axis) TSpaceMouseInput::Instance().SetAxisScale(axis, scale);
}

void TMordanaMainForm::SpaceBall1Motion(float tx, float ty, float tz, float rx, float ry, float rz, float period) {
  if (DocumentActive && ActiveDocument()) ActiveDocument()->Document().SpaceBall1Motion(tx, ty, tz, rx, ry, rz, period);
}

// ---- Selection toolbar

void TMordanaMainForm::BtnOSelectionToolbarClick(TvoToolbarButton97* button) {
  if (!DocumentActive || !ActiveDocument() || button == nullptr) return;
  TAssyForm& doc = ActiveDocument()->Document();
  IFeatureEditor* editor = doc.GetActiveFeatureForm();
  if (editor == nullptr) return;
  // Handlers are told the button's object name, so these names must match what the handlers
  // expect.
  const std::string name = button->objectName().toStdString();
  // The selection feature's own form handles the toolbar itself and drops the selection in its
  // list first. The search below is not tried for it, even if the form is no handler.
  if (doc.GetActiveFeatureFormType() == afOSelection) {
    if (auto* handler = dynamic_cast<ISelectionToolbarHandler*>(editor)) {
      handler->DeselectSelectionList();
      handler->SelectionToolbarClick(name);
    }
    return;
  }
  auto* form = dynamic_cast<QObject*>(editor);
  if (form == nullptr) return;
  // For other editors the handler is a component somewhere inside the form. findChildren searches
  // at all depths, and the click goes to the first handler found. A form without one ignores the
  // click.
  for (QObject* component : form->findChildren<QObject*>())
    if (auto* handler = dynamic_cast<ISelectionToolbarHandler*>(component)) {
      handler->SelectionToolbarClick(name);
      return;
    }
}

// ---- Help and memory

void TMordanaMainForm::Helponthisitem1Click() {
  TAssyForm* doc = DocumentActive && ActiveDocument() ? &ActiveDocument()->Document() : nullptr;
  IFeatureInterface* feature =
      doc && doc->GetActiveFeatureForm() ? GetFeatureInterface(doc->GetActiveFeature()) : nullptr;
  IFeatureUIService& ui = GetFeatureUIService();
  // Remembered before ShowHelp so that the message appears only if the help window was hidden
  // before and is still hidden after. With help already on the screen the status line stays quiet.
  const bool wasShown = ui.IsHelpWindowVisible();
  if (feature) feature->ShowHelp(nullptr, 0);
  // The command never passes without a word: without help to show the status
  // line says why.
  if (!wasShown && !ui.IsHelpWindowVisible())
    statusBar()->showMessage(
        feature ? tr("There is no help on this item") : tr("Open a feature of the tree to see its help"), 10000);
}

std::vector<std::string> TMordanaMainForm::HeapStatusLines() {
  // The allocator's figures in the memory manager's terms. Address space
  // that is reserved but not committed, the manager's overhead and a heap
  // error code have no counterpart here and read 0.
  const struct mallinfo2 info = mallinfo2();
  // In glibc, arena counts the bytes obtained for the heap and hblkhd the blocks mapped
  // separately, so the sum is what the allocator holds. With 1000000 and 200000 that is 1200000.
  const unsigned long long committed = info.arena + info.hblkhd;
  // Mapped blocks are in use, so hblkhd is added to the allocated figure too. FreeBig is the free
  // space less the small free blocks: 300000 free with 50000 small gives 250000. The min keeps
  // this unsigned subtraction from wrapping below zero.
  const std::pair<const char*, unsigned long long> values[] = {
      {"TotalAddrSpace   =", committed},
      {"TotalUncommitted =", 0},
      {"TotalCommitted   =", committed},
      {"TotalAllocated   =", info.uordblks + info.hblkhd},
      {"TotalFree        =", info.fordblks},
      {"FreeSmall        =", info.fsmblks},
      {"FreeBig          =", info.fordblks - std::min(info.fordblks, info.fsmblks)},
      {"Unused           =", info.keepcost},
      {"Overhead         =", 0},
      {"HeapErrorCode    =", 0},
  };
  std::vector<std::string> lines;
  // The lines come out in the table's order, each label followed by its figure in bytes; the last
  // two are constants.
  for (const auto& [label, value] : values) lines.push_back(label + std::to_string(value));
  return lines;
}

void TMordanaMainForm::MemoryUpdateClick() {
  // Cleared first, so the panel shows one snapshot and not a growing list.
  Memo1->clear();
  for (const std::string& line : HeapStatusLines()) Memo1->appendPlainText(QString::fromStdString(line));
}
