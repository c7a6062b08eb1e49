#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/voPasswordFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <filesystem>

#include "app/ExceptionHandler.h"
#include "app/MordanaSettingsFile.h"
#include "app/qt/AboutFormUnit.h"
#include "app/qt/GLWinFormUnit.h"
#include "app/qt/MordanaLanguageSupportFormUnit.h"
#include "app/qt/MordanaSkinHostQt.h"
#include "app/qt/MordanaToolbarIconsQt.h"
#include "app/qt/PreferencesFormUnit.h"
#include "app/qt/SplashFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/RedrawSortingUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/ejStayOnTopForm.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/shell/qt/EKSkinModellingIconModuleUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingFormsQt.h"
#include "hearing/skin/qt/EKSkinModellingInfoFormsQt.h"
#include "hearing/skin/qt/EKSkinModellingSaveQt.h"
#include "hearing/skin/qt/EKSkinModellingStepWarningsQt.h"
#include "hearing/skin/qt/EKSkinModellingToolbarsQt.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NamedMutex.h"
#include "platform/Reflection.h"
#include "platform/Registry.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "selftest/qt/TestSuiteFormUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinUnit.h"
#include "skins/qt/KestrelSkinUnit.h"
#include "skins/qt/QCPackageSkinUnit.h"
#include "skins/qt/ScanLogInfoFormUnit.h"
#include "skins/qt/ScanStartFormUnit.h"
#include "view/ibCamera.h"
#include "view/qt/niPictureComponents.h"
#include "view/qt/voThemeManager.h"
#include "view/qt/voToolbar97.h"
#include "view/qt/wyOpenGLWidget.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The model open dialog's filter: pairs of a description and its patterns,
// in the order the dialog lists them.
constexpr const char* kOpenModelFilter =
    "All model files|*.qvm;*.stl;*.dfm;*.pts;*.scp;*.pta;*.asc;*.wrl;*.ply;*.z3;*.tbs;*.igs;*.dxf|"
    "STL binary (*.stl)|*.stl|Points (*.pts)|*.pts|Scan points (*.scp)|*.scp|Difference Map (*.dfm)|*.dfm|"
    "Quorin file (*.qvm)|*.qvm|Points Advandced (*.pta)|*.pta|Points (*.asc)|*.asc|VRML file (*.wrl)|*.wrl|"
    "Ply file (*.ply)|*.ply|Quorin compressed (*.z3)|*.z3|TBS file|*.tbs|IGES (*.igs)|*.igs|"
    "Ansys shell (*.dat)|*.dat|DXF (*.dxf)|*.dxf";
constexpr const char* kFeatureTreeFilter = "Quorin file|*.qvm";

std::string FolderWithoutSeparator(const std::string& fileName) {
  std::string folder = ExtractFilePath(fileName);
  while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string FileTitle(const std::string& fileName) { return fileName.substr(ExtractFilePath(fileName).size()); }

// "\Images\Name.bmp" as a name below the program folder.
std::string ProgramRelative(const char* picture) {
  std::string name = picture;
  while (!name.empty() && IsPathSeparator(name.front())) name.erase(name.begin());
  return name;
}

bool IsTreeFile(const std::string& fileName) { return ExtractFileExtUpper(fileName) == "QVM"; }

QWidget* EditorWindow(TAssyFormWindow* window) {
  IFeatureEditor* editor = window ? window->Document().GetActiveFeatureForm() : nullptr;
  return dynamic_cast<QWidget*>(editor);
}

// The one instance guard of the scanning edition, held until the program
// ends.
TNamedMutex& ScanningInstanceMutex() {
  static TNamedMutex mutex;
  return mutex;
}

}  // namespace

TMordanaMainForm::TMordanaMainForm(std::vector<std::string> arguments, QWidget* parent)
    : TvoSelectionHandlerForm(parent),
      FArguments(std::move(arguments)),
      FPlacement(std::string()),
      FStatusGauge(std::make_unique<TGauge>()) {
  setObjectName(QStringLiteral("MordanaMainForm"));
  setWindowIcon(ToolbarGlyph(TToolbarGlyph::tgShaded));
  FPlacement.SuppressPlacementWrites = false;
  ThemeManager = std::make_unique<TvoThemeManager>();
  SetProgramShell(this);
  LanguageStore.reset();
  LanguageSupportForm = new TMordanaLanguageSupportForm(this);
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  TGlobalBaseProperty& base = GlobalBaseProperty();

  app.UseSeeReal3DDisplay = false;
  app.VersionMajor = "4";
  app.VersionMinor = "4";
  app.Build = "051117";
  app.VersionText = BuildVersionText(app);
  SetErrorLogging(/*on=*/true);

  app.Edition = 0;
  base.FeatureDependentColours = true;
  base.UniformColourOn = false;
  base.UniformColour = 0x808080;
  base.ShowSplines = true;
  base.ShowAnnotations = true;
  base.ModelFeatureDrawFactor = 1.0f;
  base.UseAcceleration = false;
  base.LightingType = lt_POINT;
  base.TwoSidedLighting = tsl_SYMMETRIC_LIGHT;
  app.SortFacets = true;
  app.RealtimeSorting = false;
  app.SortInterval = 250;
  app.AutoLoad = true;

  MdiArea = new QMdiArea(this);
  MdiArea->setObjectName(QStringLiteral("MdiArea"));
  MdiArea->setBackground(QColor(128, 136, 150));
  MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(MdiArea);
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { SubWindowActivated(w); });

  CreateMenus();
  CreateToolbars();
  CreateStatusPanel();
  ApplyEdition();

  Documents.fill(nullptr);
  FGauge = nullptr;
  ActiveIndex = -1;
  DocumentActive = false;

  // Numbers read and shown by the program always use '.', whatever the
  // user's locale says.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());

  base.ProgramFolder = GetApplicationDir();
  SettingsRead = ReadUserSettings(base, app);
  BtnAutoRebuild->setChecked(app.AutoRebuild);
  FirstActivationDone = false;

  RunFileDialog = [this](QFileDialog& dialog) { return DefaultFileDialog(dialog); };
  FSkinHost = std::make_unique<TMordanaSkinHost>(*this);
  CreateEditionSkin = [](const TEditionInfo& edition) {
    std::unique_ptr<TSkin> skin = CreateSkin(edition.SkinClass);
    // The hearing-shell skin's toolbars show the glyphs of its icon module,
    // written as pictures into the user's folder.
    if (auto* modelling = dynamic_cast<TekSkinModelling*>(skin.get())) {
      auto module = std::make_unique<TEKSkinModellingIconModule>();
      ShowIconModuleGlyphs(*modelling, *module, UserProgramFileName("Images/Ostrava/Glyphs"));
      modelling->FIconModule = std::move(module);
      InstallModellingStepWarnings(*modelling);
      InstallModellingInfoForms(*modelling);
      InstallModellingSave(*modelling);
    }
    return skin;
  };
  // The hearing-shell skin's forms are windows: this side makes them.
  InstallModellingForms();
  SetFeatureMainWindow(this);
  resize(1100, 760);
}

TMordanaMainForm::~TMordanaMainForm() {
  FClosing = true;
  if (GetProgramShell() == this) SetProgramShell(nullptr);
  // The runner lives as long as the program, which ends with this window.
  delete testsuite;
  disconnect(MdiArea, nullptr, this, nullptr);
  if (QWidget* editor = EditorWindow(ActiveDocument())) editor->hide();
  ActiveIndex = -1;
  // The table is emptied first: a window that goes moves the focus to
  // another one, which must not find the gone one as the active document.
  const std::vector<TAssyFormWindow*> windows = OpenDocuments();
  Documents.fill(nullptr);
  DocumentActive = false;
  for (TAssyFormWindow* window : windows) {
    window->Document().OnDocumentActivated = nullptr;
    window->Document().OnDocumentClosed = nullptr;
    window->Document().Shell = nullptr;
  }
  for (TAssyFormWindow* window : windows) {
    if (QMdiSubWindow* sub = SubWindowOf(window))
      delete sub;
    else
      delete window;
  }
  if (FeatureMainWindow() == this) SetFeatureMainWindow(nullptr);
  LanguageStore.reset();
  delete LanguageSupportForm;
  LanguageSupportForm = nullptr;
  ThemeManager.reset();
}

// ---- Building the window

void TMordanaMainForm::CreateMenus() {
  File1 = menuBar()->addMenu(tr("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  New1 = File1->addAction(ToolbarGlyph(TToolbarGlyph::tgNew), tr("&New"), this, Command([this] { New1Click(); }));
  New1->setObjectName(QStringLiteral("New1"));
  Open1 =
      File1->addAction(ToolbarGlyph(TToolbarGlyph::tgOpen), tr("&Open..."), this, Command([this] { BtnSInsert(); }));
  Open1->setObjectName(QStringLiteral("Open1"));
  SaveFeatureTree1 = File1->addAction(ToolbarGlyph(TToolbarGlyph::tgSave), tr("&Save feature tree..."), this,
                                      Command([this] { BtnSave(); }));
  SaveFeatureTree1->setObjectName(QStringLiteral("SaveFeatureTree1"));
  // Shown by the scanning skin of the two-sided ear impression.
  ScanSettings1 = File1->addAction(tr("Scan Settings..."), this, Command([this] { BtnSScanSettingsClick(); }));
  ScanSettings1->setObjectName(QStringLiteral("ScanSettings1"));
  ScanSettings1->setVisible(false);
  File1->addSeparator();
  Preferences1 = File1->addAction(tr("Preferences"), this, Command([this] { Preferences1Click(); }));
  Preferences1->setObjectName(QStringLiteral("Preferences1"));
  LanguageSupport1 = File1->addAction(tr("Language Support"), this, Command([this] { LanguageSupport1Click(); }));
  LanguageSupport1->setObjectName(QStringLiteral("LanguageSupport1"));
  File1->addSeparator();
  Exit1 = File1->addAction(tr("&Exit"), this, Command([this] { Exit1Click(); }));
  Exit1->setObjectName(QStringLiteral("Exit1"));

  // Filled by the first document window (BuildInsertMenu).
  Insert1 = menuBar()->addMenu(tr("&Insert"));
  Insert1->setObjectName(QStringLiteral("Insert1"));
  const std::pair<QMenu**, const char*> submenus[] = {{&Primitive1, "&Primitive"},
                                                      {&Source1, "&Source"},
                                                      {&Operation1, "&Operation"},
                                                      {&Node1, "&Node"},
                                                      {&Information1, "&Information"}};
  for (const auto& [menu, caption] : submenus) {
    *menu = Insert1->addMenu(tr(caption));
    (*menu)->setObjectName(QString::fromLatin1(caption).remove('&') + QStringLiteral("1"));
  }

  Help1 = menuBar()->addMenu(tr("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  About1 = Help1->addAction(tr("&About"), this, Command([this] { About1Click(); }));
  About1->setObjectName(QStringLiteral("About1"));
  Helponthisitem1 = Help1->addAction(tr("&Help on this item"), this, Command([this] { Helponthisitem1Click(); }));
  Helponthisitem1->setObjectName(QStringLiteral("Helponthisitem1"));
  // Nothing in the program makes the profiler's window: the item stays
  // hidden.
  Profiler1 = Help1->addAction(tr("Profiler"));
  Profiler1->setObjectName(QStringLiteral("Profiler1"));
  Profiler1->setVisible(false);
  TestSuite1 = Help1->addAction(tr("Test suite..."), this, Command([this] { ToolbarButtonTestSuiteClick(); }));
  TestSuite1->setObjectName(QStringLiteral("TestSuite1"));
  // The user level may change while the program runs.
  auto showForLevel = [this] { TestSuite1->setVisible(GlobalMordanaProperty().UserLevel == 1); };
  showForLevel();
  connect(Help1, &QMenu::aboutToShow, this, showForLevel);
}

void TMordanaMainForm::CreateToolbars() {
  auto toolbar = [this](const char* name, const char* caption) { return AddToolbar(name, caption); };
  auto button = [this](TvoToolbar97* bar, const char* name, const char* hint, TToolbarGlyph glyph, bool toggle) {
    TvoToolbarButton97* b = AddButton(bar, name, hint, toggle);
    b->setIcon(ToolbarGlyph(glyph));
    b->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
  };

  // Dock positions: View, Pan and Zoom, then Rendering.
  ToolbarView = toolbar("ToolbarView", "View");
  btnFrontView = button(ToolbarView, "btnFrontView", "Front view", TToolbarGlyph::tgFrontView, false);
  btnRearView = button(ToolbarView, "btnRearView", "Rear view", TToolbarGlyph::tgRearView, false);
  btnLeftView = button(ToolbarView, "btnLeftView", "Left view", TToolbarGlyph::tgLeftView, false);
  btnRightView = button(ToolbarView, "btnRightView", "Right view", TToolbarGlyph::tgRightView, false);
  btnTopView = button(ToolbarView, "btnTopView", "Top view", TToolbarGlyph::tgTopView, false);
  btnBottomView = button(ToolbarView, "btnBottomView", "Bottom view", TToolbarGlyph::tgBottomView, false);
  const std::pair<TvoToolbarButton97*, TStandardView> views[] = {
      {btnFrontView, TStandardView::svFront}, {btnRearView, TStandardView::svRear},
      {btnLeftView, TStandardView::svLeft},   {btnRightView, TStandardView::svRight},
      {btnTopView, TStandardView::svTop},     {btnBottomView, TStandardView::svBottom}};
  for (const auto& [b, view] : views) {
    const TStandardView v = view;
    connect(b, &QToolButton::clicked, this, Command([this, v] { StandardViewClick(v); }));
  }

  ToolbarPanZoom = toolbar("ToolbarPanZoom", "Pan and Zoom");
  ZoomWindowBtn = button(ToolbarPanZoom, "ZoomWindowBtn", "Zoom window", TToolbarGlyph::tgZoomWindow, false);
  ZoomAllBtn = button(ToolbarPanZoom, "ZoomAllBtn", "Zoom all", TToolbarGlyph::tgZoomAll, false);
  ToolbarPanZoom->addSeparator();
  RotateViewBtn = button(ToolbarPanZoom, "RotateViewBtn", "Rotate view", TToolbarGlyph::tgRotate, true);
  ZoomInOutBtn = button(ToolbarPanZoom, "ZoomInOutBtn", "Zoom in/out", TToolbarGlyph::tgZoomInOut, true);
  PanViewBtn = button(ToolbarPanZoom, "PanViewBtn", "Pan view", TToolbarGlyph::tgPan, true);
  ToolbarPanZoom->addSeparator();
  FeatureDependantShadingBtn = button(ToolbarPanZoom, "FeatureDependantShadingBtn", "Feature Dependant Shading",
                                      TToolbarGlyph::tgFeatureShading, true);
  WireframeBtn = button(ToolbarPanZoom, "WireframeBtn", "Wire Frame", TToolbarGlyph::tgWireframe, true);
  ShadedBtn = button(ToolbarPanZoom, "ShadedBtn", "Shaded", TToolbarGlyph::tgShaded, true);
  PerspectiveBtn = button(ToolbarPanZoom, "PerspectiveBtn", "Perspective", TToolbarGlyph::tgPerspective, true);
  connect(ZoomWindowBtn, &QToolButton::clicked, this, Command([this] { ZoomWindowBtnClick(); }));
  connect(ZoomAllBtn, &QToolButton::clicked, this, Command([this] { ZoomAllBtnClick(); }));
  // The drag-mode buttons: at most one is down, and all may be up.
  for (TvoToolbarButton97* b : {RotateViewBtn, ZoomInOutBtn, PanViewBtn}) {
    connect(b, &QToolButton::clicked, this, [this, b](bool down) {
      if (down)
        for (TvoToolbarButton97* other : {RotateViewBtn, ZoomInOutBtn, PanViewBtn})
          if (other != b) other->setChecked(false);
      RunCommand([this] { ViewBtnClick(); });
    });
  }
  RotateViewBtn->setChecked(true);
  FeatureDependantShadingBtn->setChecked(true);
  ShadedBtn->setChecked(true);
  for (TvoToolbarButton97* b : {FeatureDependantShadingBtn, WireframeBtn, ShadedBtn})
    connect(b, &QToolButton::clicked, this, Command([this] { RedrawActiveView(); }));
  connect(PerspectiveBtn, &QToolButton::clicked, this, Command([this] { PerspectiveBtnClick(); }));

  ToolbarQuorin2 = toolbar("ToolbarQuorin2", "Rendering");
  BtnAutoRebuild = button(ToolbarQuorin2, "BtnAutoRebuild", "Auto rebuild", TToolbarGlyph::tgAutoRebuild, true);
  BtnAutoRebuild->SetCaption("Aut");
  connect(BtnAutoRebuild, &QToolButton::clicked, this, [](bool down) { GlobalMordanaProperty().AutoRebuild = down; });
  BtnPreferences = button(ToolbarQuorin2, "BtnPreferences", "Preferences", TToolbarGlyph::tgPreferences, false);
  BtnPreferences->SetCaption("Pref");
  connect(BtnPreferences, &QToolButton::clicked, this, Command([this] { Preferences1Click(); }));
  CreateCommandToolbars();
  CreateQCPackageControls();
  CreateMemoryPanel();
}

void TMordanaMainForm::CreateStatusPanel() {
  LabelLeftBottom = new QLabel(this);
  LabelLeftBottom->setObjectName(QStringLiteral("LabelLeftBottom"));
  GaugeLabel = new QLabel(this);
  GaugeLabel->setObjectName(QStringLiteral("GaugeLabel"));
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setTextVisible(false);
  Gauge1->setMaximumWidth(200);
  Gauge1->setMaximumHeight(14);
  statusBar()->addWidget(LabelLeftBottom, 1);
  statusBar()->addPermanentWidget(GaugeLabel);
  statusBar()->addPermanentWidget(Gauge1);
  FGaugeTimer = new QTimer(this);
  FGaugeTimer->setInterval(100);
  connect(FGaugeTimer, &QTimer::timeout, this, [this] { UpdateStatusGauge(); });
  FGaugeTimer->start();
}

void TMordanaMainForm::UpdateStatusGauge() {
  const TGauge* gauge = FStatusGauge.get();
  // A scanning document hides its tree, and the gauge below it, from a
  // normal user: the status bar's bar shows that gauge while the workflow
  // shows it (the scan and its post-processing).
  if (TAssyFormWindow* window = ActiveDocument(); window && FGauge && FGauge != FStatusGauge.get() &&
                                                  window->TreePanel->isHidden() &&
                                                  dynamic_cast<TekSkinScanning*>(window->Document().GetSkin())) {
    gauge = FGauge;
    if (Gauge1->isVisible() != FGauge->GetVisible()) Gauge1->setVisible(FGauge->GetVisible());
  } else if (TAssyFormWindow* active = ActiveDocument();
             active && FGauge && active->Document().GetSkin() && active->Document().GetSkin()->ProgressOnMainGauge()) {
    // The skin keeps the main gauge shown; only its values follow.
    gauge = FGauge;
  }
  Gauge1->setRange(gauge->GetMinValue(), gauge->GetMaxValue());
  Gauge1->setValue(gauge->GetProgress());
}

void TMordanaMainForm::ApplyEdition() {
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  // What every edition starts from; the editions show what they need.
  SetToolbarButtonVisible(WireframeBtn, /*visible=*/false);
  SetToolbarButtonVisible(ShadedBtn, /*visible=*/false);
  app.Edition = ProgramEdition();
  app.Title = EditionTitle(app.Edition);
  setWindowTitle(QString::fromStdString(app.Title));
  QApplication::setApplicationName(QString::fromStdString(app.Title));
  FPlacement = TWindowPlacementStore(app.Title);
  const TEditionInfo edition = EditionInfo(app.Edition);
  Gauge1->setVisible(edition.UsesMainGauge);
  // The workbench edition keeps its preferences at hand; the workflow
  // editions hide them.
  Preferences1->setVisible(app.Edition == 0);
  SetToolbarButtonVisible(BtnPreferences, app.Edition == 0);
  // The plain workbench inserts from its menu and toolbars and opens files
  // with New and Open; the workflow editions leave that to their skins.
  const bool workbench = app.Edition == 0;
  New1->setVisible(workbench);
  Open1->setVisible(workbench);
  Insert1->menuAction()->setVisible(workbench);
  for (TvoToolbar97* bar : {ToolbarQuorin1, ToolbarQuorin3, ToolbarQuorin4, ToolbarQuorin5, ToolbarQuorin8,
                            ToolbarQuorin9, ToolbarSketch, ToolbarScanner, ToolbarPrimitives})
    bar->setVisible(workbench);
  // Overlays and the extra information come with the two-ear skin, the skin
  // toolbar with the workflow skins.
  SetToolbarButtonVisible(BtnOverlays, app.Edition == 1);
  SetToolbarButtonVisible(BtnShowExtraInfo, app.Edition == 1);
  ToolbarSkin->setVisible(false);
  UpdateInsertionButtons();
}

// ---- Show step and activation

void TMordanaMainForm::showEvent(QShowEvent* event) {
  TvoSelectionHandlerForm::showEvent(event);
  if (FShown) return;
  FShown = true;
  ShowStep();
  // The splash was shown before this window was mapped; it goes back on top.
  QTimer::singleShot(0, this, [] {
    if (SplashForm && SplashForm->isVisible()) SplashForm->raise();
  });
  // Without a window manager the window may never be activated; the first
  // activation's work must still run.
  QTimer::singleShot(200, this, [this] {
    if (!FirstActivationDone) Activation();
  });
}

void TMordanaMainForm::ShowStep() {
  FPlacement.SuppressPlacementWrites = true;
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  TWindowPlacement current{x(), y(), width(), height(), false};
  const TWindowPlacement placed = FPlacement.ReadPlacement(current, app.Edition == 4 ? &app : nullptr);
  resize(placed.Width, placed.Height);
  // The stored Left and Top are the frame's (x() and y() of a window), but
  // a window about to be mapped has no frame yet, so move() would put its
  // client area there and the window would climb by the title bar's height.
  if (QWindow* handle = windowHandle())
    handle->setFramePosition(QPoint(placed.Left, placed.Top));
  else
    move(placed.Left, placed.Top);
  FPlacement.SuppressPlacementWrites = false;
  File1->menuAction()->setVisible(true);

  const TEditionInfo edition = EditionInfo(app.Edition);
  if (SplashForm && QString::fromStdString(app.VersionText).contains(QStringLiteral("DEBUG"))) {
    QPalette red = SplashForm->LabelVersion->palette();
    red.setColor(QPalette::Window, Qt::red);
    SplashForm->LabelVersion->setPalette(red);
    QFont bold = SplashForm->LabelVersion->font();
    bold.setBold(true);
    SplashForm->LabelVersion->setFont(bold);
  }
  // The edition's pictures, and where its splash shows the maker's logo and
  // its about window the maker's address.
  if (AboutForm && *edition.AboutPicture) AboutForm->Image->SetFilename(ProgramRelative(edition.AboutPicture));
  if (SplashForm && *edition.SplashPicture) SplashForm->Image->SetFilename(ProgramRelative(edition.SplashPicture));
  ApplyLogoSettings(app.Edition);
  ApplyEditionToolbars(app.Edition);
  ReportMissingEdition();
  if (*edition.LanguageFile) LoadLanguageFile(edition.LanguageFile);
  if (SettingsRead && edition.ShowsSplash && SplashForm) {
    SplashForm->show();
    SplashForm->repaint();
    SplashForm->CloseTimer->setInterval(SplashCloseDelay());
    SplashForm->CloseTimer->start();
  }
}

void TMordanaMainForm::ReportMissingEdition() {
  const int32_t number = GlobalMordanaProperty().Edition;
  // The plain workbench needs no workflow; a number beyond the table is a
  // plain document by design.
  if (number <= 0 || number > kLastEdition) return;
  const TEditionInfo edition = EditionInfo(number);
  if (*edition.SkinClass && FindClassInfo(edition.SkinClass, TSkin::StaticClassInfo()) != nullptr) return;
  const std::string name = *edition.Workflow ? edition.Workflow : "number " + std::to_string(number);
  const std::string text = "The " + name + " edition is not part of this build";
  LogErrorLine(text, "TMordanaMainForm");
  LabelLeftBottom->setText(QString::fromStdString(text));
  LabelEditionMissing = new QLabel(MdiArea->viewport());
  LabelEditionMissing->setObjectName(QStringLiteral("LabelEditionMissing"));
  LabelEditionMissing->setAlignment(Qt::AlignCenter);
  LabelEditionMissing->setWordWrap(true);
  LabelEditionMissing->setText(
      QString::fromStdString(text + ".") +
      tr("\n\nDocuments opened here are plain documents, without its workflow. Start the program with "
         "\"--edition 0\" for the plain workbench or \"--edition 4\" for the scanning edition."));
  QFont font = LabelEditionMissing->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  LabelEditionMissing->setFont(font);
  LabelEditionMissing->setStyleSheet(QStringLiteral("color: white; padding: 24px;"));
  auto* layout = new QVBoxLayout(MdiArea->viewport());
  layout->addWidget(LabelEditionMissing, 0, Qt::AlignCenter);
}

void TMordanaMainForm::ApplyLogoSettings(int32_t edition) {
  bool logoShown = true;
  bool infoPanelShown = true;
  switch (edition) {
    case 0:
    case 4:
      logoShown = false;
      break;
    case 1:
    case 7:
    case 8:
    case 9:
    case 12:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
      logoShown = false;
      infoPanelShown = false;
      break;
    case 6:
    case 11:
    case 13:
      infoPanelShown = false;
      break;
    default:
      break;
  }
  if (AboutForm) {
    AboutForm->PanelInfo->setVisible(infoPanelShown);
    // The scanner verification edition shows no maker's logo at all.
    if (edition == 25) AboutForm->ImageQuorinLogo->hide();
  }
  if (SplashForm == nullptr) return;
  SplashForm->ImageQuorinLogo->setVisible(logoShown);
  if (edition == 6) SplashForm->ImageQuorinLogo->move(10, 10);
  if (edition == 14) SplashForm->ImageQuorinLogo->move(280, SplashForm->ImageQuorinLogo->y());
}

void TMordanaMainForm::changeEvent(QEvent* event) {
  TvoSelectionHandlerForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FClosing) {
    Activation();
  } else if (event->type() == QEvent::WindowStateChange) {
    FPlacement.StateChanged(isVisible(), isMaximized());
  }
}

void TMordanaMainForm::Activation() {
  FPlacement.SuppressPlacementWrites = true;
  const bool maximized = FPlacement.ReadRegistryBool("Maximized", isMaximized());
  if (maximized && !isMaximized())
    showMaximized();
  else if (!maximized && isMaximized())
    showNormal();
  FPlacement.SuppressPlacementWrites = false;
  update();
  if (FirstActivationDone) return;
  FirstActivationDone = true;
  const int32_t edition = GlobalMordanaProperty().Edition;
  if (OpensFirstDocument(edition, FArguments)) {
    OpenDocument(/*loadDefaultTree=*/false);
    if (edition == 4) OpenSecondEarDocument();
  }
  if (OpensDocumentForArguments(FArguments) || OpensShoeLastTree(edition, FArguments))
    OpenDocument(/*loadDefaultTree=*/false);
  // "-s" with the hearing-shell edition: one document per order file, the
  // second opened while the first ear's document is there.
  if (edition == 1 && FArguments.size() >= 2 && FArguments[0] == "-s") {
    RunCommand([this] { OpenDocument(/*loadDefaultTree=*/false); });
    if (FArguments.size() >= 3 && (Documents[0] || Documents[1]))
      RunCommand([this] { OpenDocument(/*loadDefaultTree=*/false); });
  }
  // Files named on the command line (not behind "-s" or "-i", whose files
  // the workflow buttons take).
  // A file that fails is reported and the next one is opened.
  if (!FArguments.empty() && !FArguments[0].starts_with('-'))
    for (const std::string& file : FArguments) RunCommand([this, &file] { OpenArgumentFile(file); });
  // Where no window manager keeps it on top, the splash stays above the new
  // documents.
  if (SplashForm && SplashForm->isVisible()) SplashForm->raise();
}

void TMordanaMainForm::OpenSecondEarDocument() {
  auto* skin = Documents[0] ? dynamic_cast<TekSkinScanning*>(Documents[0]->Document().GetSkin()) : nullptr;
  if (!skin || skin->GetApplicationType() != atEarImpressionRindel || Documents[1]) return;
  OpenDocument(/*loadDefaultTree=*/false);
  if (!Documents[0] || !Documents[1]) return;
  // The two ears side by side, neither of them to be closed by itself.
  const QRect area = MdiArea->contentsRect();
  const int width = (area.width() - 5) / 2;
  const int height = area.height();
  const char* captions[] = {"Left Ear", "Right Ear"};
  for (int32_t ear : {0, 1}) {
    QMdiSubWindow* sub = SubWindowOf(Documents[ear]);
    if (!sub) continue;
    sub->showNormal();
    sub->setGeometry(ear == 0 ? 0 : width + 1, 0, width, height);
    sub->setWindowFlag(Qt::WindowCloseButtonHint, false);
    sub->show();
    Documents[ear]->setWindowTitle(QString::fromLatin1(captions[ear]));
  }
  Documents[11] = Documents[0];
  Documents[12] = Documents[1];
  ActivateDocument(0);
}

namespace {

// The dialogs of the order take the look the ear's scan settings give.
template <class Form>
void StyleOrderDialog(Form& form, TekSkinScanning& skin) {
  auto* settings = dynamic_cast<TPSkinScanPrefFeatureForm*>(skin.GetScanSettingsForm());
  if (!settings) return;
  std::string logo;
  TColor label = 0, back = 0;
  bool bold = false;
  settings->GetSkinStyle(logo, label, bold, back);
  form.ApplyLook(logo, label, bold, back);
}

}  // namespace

void TMordanaMainForm::StartTwoSidedScan() {
  if (!Documents[0] || !Documents[1]) return;
  Documents[11] = Documents[0];
  Documents[12] = Documents[1];
  auto* left = dynamic_cast<TekSkinScanning*>(Documents[0]->Document().GetSkin());
  auto* right = dynamic_cast<TekSkinScanning*>(Documents[1]->Document().GetSkin());
  if (!left || !right) return;
  TScanStartForm form(this);
  StyleOrderDialog(form, *left);
  // The lab names the reference its own way in the left ear's settings.
  if (const std::string reference = left->Setting("TntEditReference"); !reference.empty())
    form.LabelReference->setText(QString::fromStdString(reference));
  if (form.exec() != QDialog::Accepted) return;
  const bool both = form.TntChBoxImpressionBoth->isChecked();
  const int32_t active = form.TntChBoxImpressionLeft->isChecked() || both ? 0 : 1;
  TekSkinScanning* activeSkin = active == 0 ? left : right;
  activeSkin->DestroyToolbars();
  ActivateDocument(active);
  const std::string order = form.GetOrderFileName();
  const char* sides[] = {"-Left", "-Right"};
  const char* captions[] = {"Left Ear", "Right Ear"};
  for (int32_t ear : {0, 1}) {
    TekSkinScanning* skin = ear == 0 ? left : right;
    skin->ClearScanModels();
    skin->SetEarTurn(both);
    const std::string file = "c:\\Quorin\\" + order + sides[ear] + ".hps";
    if (TObject* save = skin->CurrentSaveForm()) {
      FSkinHost->Forms().SetControlValue(save, "EditFileName", file);
      skin->SaveDialogOf(save).FileName = file;
    }
    Documents[ear]->setWindowTitle(QString::fromLatin1(captions[ear]));
    skin->DisableButtonsForScan();
  }
  DisableScanOrderButtons(*FSkinHost);
  if (TSkinButton* scan = activeSkin->Button("btnekScanPerformScan")) activeSkin->ProcessButtonClick(*scan);
}

TekSkinScanning* TMordanaMainForm::TwoSidedSkin() const {
  if (GlobalMordanaProperty().Edition != 4 || !ActiveDocument()) return nullptr;
  auto* skin = dynamic_cast<TekSkinScanning*>(ActiveDocument()->Document().GetSkin());
  return skin && skin->GetApplicationType() == atEarImpressionRindel ? skin : nullptr;
}

void TMordanaMainForm::BtnSScanSettingsClick() {
  if (!TwoSidedSkin()) return;
  Documents[11] = Documents[0];
  Documents[12] = Documents[1];
  RunScanSettingsCommand(
      *FSkinHost, [this] { return AskPassword(LanguageStore.get()); },
      GetLanguageText("Mordana_strWrongPassword", "Wrong password."));
}

void TMordanaMainForm::BtnSaveScanClick() {
  if (TwoSidedSkin()) SaveScanOrder(*FSkinHost);
}

void TMordanaMainForm::BtnSSendClick() {
  TekSkinScanning* active = TwoSidedSkin();
  TekSkinScanning* left = EarSkin(*FSkinHost, 0);
  if (!active || !left) return;
  WarnIfOrderTransferred(GetLanguageText("Mordana_strAlreadyTransferred",
                                         "Warning! The present scans have already been transferred to ftp."));
  TScanStartForm form(this);
  form.SetSendMode();
  StyleOrderDialog(form, *active);
  if (const std::string reference = active->Setting("TntEditReference"); !reference.empty())
    form.LabelReference->setText(QString::fromStdString(reference));
  Documents[11] = Documents[0];
  if (form.exec() == QDialog::Accepted) left->UploadOrder();
}

void TMordanaMainForm::BtnSScanLogClick() {
  TekSkinScanning* active = TwoSidedSkin();
  if (!active || !Documents[0] || !Documents[1]) return;
  TScanLogInfoForm form(this);
  form.SetTransferSource(FSkinHost.get(), EarSkin(*FSkinHost, 0));
  StyleOrderDialog(form, *active);
  if (form.exec() != QDialog::Accepted) return;
  TLoggedOrder entry;
  if (const TScanInfoPars* order = form.GetSelectedOrder()) {
    entry.Name = order->FileName;
    entry.HistoryIndex = order->HistoryIndex;
    entry.Status = order->ScanOrderStatus;
  }
  for (int32_t ear : {0, 1}) entry.ScanFiles[ear] = form.GetScanFileName(ear);
  ReopenLoggedOrder(*FSkinHost, entry);
}

void TMordanaMainForm::DentalToolbarClick(TvoToolbarButton97* button) {
  if (GlobalMordanaProperty().Edition != 4 || !button) return;
  DentalToolbarCommand(*FSkinHost, button->objectName().toStdString(), button->isChecked());
}

void TMordanaMainForm::OpenArgumentFile(const std::string& fileName) {
  // Named by the user on the command line: a file that is not there is said.
  if (!FileExists(fileName) &&
      !(ExtractFileExtUpper(fileName) == "STL" && FileExists(ChangeFileExt(fileName, ".z3")))) {
    const std::string line = GetLanguageText("Mordana_SFileFeature_UnableToLoad", "Unable to load model") + " " +
                             fileName + " (" + GetLanguageText("Mordana_SFileFeature_NotFound", "File not found") +
                             "), " +
                             GetLanguageText("Mordana_SFileFeature_TryAnotherFilename", "try with another filename");
    LogErrorLine(line, "TMordanaMainForm");
    ShowMessageWide(line);
    return;
  }
  // A model file joins the document the arguments opened, without asking.
  if (!IsTreeFile(fileName) && DocumentActive && ActiveDocument() && FileExists(fileName)) {
    AddModelFile(ActiveDocument(), fileName, /*newWindow=*/true);
    return;
  }
  OpenModelFile(fileName);
}

int32_t TMordanaMainForm::SplashCloseDelay() const { return ::SplashCloseDelay(FArguments); }

void TMordanaMainForm::moveEvent(QMoveEvent* event) {
  TvoSelectionHandlerForm::moveEvent(event);
  FPlacement.Moved(isVisible(), windowState() == Qt::WindowNoState, x(), y());
}

void TMordanaMainForm::resizeEvent(QResizeEvent* event) {
  TvoSelectionHandlerForm::resizeEvent(event);
  FPlacement.Resized(isVisible(), windowState() == Qt::WindowNoState, width(), height());
}

// ---- Shutdown

void TMordanaMainForm::closeEvent(QCloseEvent* event) {
  // An editor rebuilding in the background holds the program open, and
  // each document's skin may keep its window.
  if (!MainWindowMayClose()) {
    event->ignore();
    return;
  }
  for (TAssyFormWindow* window : OpenDocuments()) {
    bool canClose = true;
    window->Document().TntFormCloseQuery(canClose);
    if (!canClose) {
      event->ignore();
      return;
    }
  }
  WriteSettingsNow();
  FClosing = true;
  event->accept();
}

void TMordanaMainForm::WriteSettingsNow() {
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  const QPoint framePos = isMaximized() || isMinimized() ? normal.topLeft() : pos();
  TWindowBounds bounds{framePos.x(), framePos.y(), normal.width(), normal.height()};
  WriteUserSettings(GlobalBaseProperty(), GlobalMordanaProperty(), bounds);
}

// ---- Documents

std::vector<TAssyFormWindow*> TMordanaMainForm::OpenDocuments() const {
  std::vector<TAssyFormWindow*> open;
  for (int32_t i = 0; i < kMaxDocuments; ++i)
    if (Documents[i]) open.push_back(Documents[i]);
  return open;
}

int32_t TMordanaMainForm::SlotOf(const TAssyFormWindow* window) const {
  for (int32_t i = 0; i < kMaxDocuments; ++i)
    if (window && Documents[i] == window) return i;
  return -1;
}

int32_t TMordanaMainForm::SlotOf(const TAssyForm& document) const {
  for (int32_t i = 0; i < kMaxDocuments; ++i)
    if (Documents[i] && &Documents[i]->Document() == &document) return i;
  return -1;
}

QMdiSubWindow* TMordanaMainForm::SubWindowOf(const TAssyFormWindow* window) const {
  for (QMdiSubWindow* sub : MdiArea->subWindowList())
    if (sub->widget() == window) return sub;
  return nullptr;
}

bool TMordanaMainForm::IsActiveDocument(const TAssyForm& document) const {
  return ActiveDocument() && &ActiveDocument()->Document() == &document;
}

bool TMordanaMainForm::ShadedDown() const { return ShadedBtn->isChecked() || FeatureDependantShadingBtn->isChecked(); }

// ---- Language

std::string TMordanaMainForm::GetLanguageText(const std::string& key, const std::string& defaultText) const {
  return LanguageStore ? LanguageStore->Translate(key, defaultText) : defaultText;
}

bool TMordanaMainForm::TranslateControl(QWidget* control) {
  return LanguageStore && control && ::TranslateControl(*LanguageStore, control);
}

void TMordanaMainForm::RegisterFormTexts(QWidget* form, const std::string& filter) {
  if (LanguageStore && form) CollectControlTexts(*LanguageStore, form, filter, /*overwrite=*/false);
}

void TMordanaMainForm::RegisterLanguageKey(const std::string& key, const std::string& text, const std::string& filter) {
  if (LanguageStore) LanguageStore->RegisterText(key, text, filter, /*overwrite=*/true);
}

void TMordanaMainForm::SaveLanguageFile(const std::string& fileName) {
  if (LanguageStore && !LanguageStore->SaveToXML(fileName))
    throw EFCreateError("Cannot write the language file " + fileName);
}

void TMordanaMainForm::SetDisplayLanguage(TvoLanguage language) {
  if (!LanguageStore) return;
  LanguageStore->SetDisplayLanguage(language);
  UpdateLanguage();
}

void TMordanaMainForm::SetInputLanguage(TvoLanguage language) {
  if (!LanguageStore) return;
  LanguageStore->SetInputLanguage(language);
  UpdateLanguage();
}

namespace {

// The menu items that carry language keys, with their built-in texts.
struct TMenuKey {
  const char* Name;
  const char* Default;
};
constexpr TMenuKey kMenuKeys[] = {{"Help1", "Help"},
                                  {"About1", "About"},
                                  {"Helponthisitem1", "Help on this item"},
                                  {"New1", "New"},
                                  {"Open1", "Open"},
                                  {"Preferences1", "Preferences"},
                                  {"LanguageSupport", "Language Support"},
                                  {"Exit1", "Exit"},
                                  {"File1", "File"},
                                  {"Insert1", "Insert"}};

QString WithoutAccelerator(QString caption) {
  caption.remove(QLatin1Char('&'));
  return caption;
}

}  // namespace

// The menu item of a key; null for the items this build has not.
static QAction* MenuAction(const TMordanaMainForm& form, const std::string& name) {
  if (name == "Help1") return form.Help1->menuAction();
  if (name == "About1") return form.About1;
  if (name == "New1") return form.New1;
  if (name == "Open1") return form.Open1;
  if (name == "Preferences1") return form.Preferences1;
  if (name == "LanguageSupport") return form.LanguageSupport1;
  if (name == "Exit1") return form.Exit1;
  if (name == "File1") return form.File1->menuAction();
  if (name == "Insert1") return form.Insert1->menuAction();
  if (name == "Helponthisitem1") return form.Helponthisitem1;
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> TMordanaMainForm::MenuLanguageTexts() const {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const TMenuKey& k : kMenuKeys) {
    QAction* action = MenuAction(*this, k.Name);
    texts.emplace_back(std::string("Mordana_MainForm_") + k.Name,
                       action ? WithoutAccelerator(action->text()).toStdString() : std::string(k.Default));
  }
  return texts;
}

std::vector<std::pair<std::string, std::string>> TMordanaMainForm::MessageLanguageTexts() {
  return {{"Mordana_MainForm_PrefsSettingNotSaved1", "Preferences settings can not be saved. The"},
          {"Mordana_MainForm_PrefsSettingNotSaved2",
           "file is marked read only. Change its Read Only attribute if you wish to save your preferences"},
          {"Mordana_MainForm_LoadInNewWindow", "Load in a new window?"},
          {"Mordana_MainForm_LoadFilesInNewWindow", "Load file(s) in new window(s)?"},
          {"Mordana_MainForm_MaxNumberOfWindows", "The maximum number of windows allowed is"}};
}

std::vector<QWidget*> TMordanaMainForm::LanguageWindows() const {
  std::vector<QWidget*> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(w) || dynamic_cast<IFeatureEditor*>(w)) continue;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::SplashScreen) continue;
    windows.push_back(w);
  }
  // The language-support window is this window's child, and a window of its own.
  if (LanguageSupportForm && std::find(windows.begin(), windows.end(), LanguageSupportForm) == windows.end())
    windows.push_back(LanguageSupportForm);
  return windows;
}

void TMordanaMainForm::UpdateLanguage() {
  if (!LanguageStore) return;
  for (QWidget* window : LanguageWindows()) ::TranslateControl(*LanguageStore, window);
  for (const TMenuKey& k : kMenuKeys)
    if (QAction* action = MenuAction(*this, k.Name))
      action->setText(QString::fromStdString(GetLanguageText(std::string("Mordana_MainForm_") + k.Name, k.Default)));
  for (TAssyFormWindow* window : OpenDocuments()) window->Document().UpdateLanguage();
  std::vector<std::string> names;
  LanguageStore->GetLanguages(names);
  LanguageSupportForm->FillLanguages(names, LanguageIndexToName(LanguageStore->GetDisplayLanguage()),
                                     LanguageIndexToName(LanguageStore->GetInputLanguage()));
}

void TMordanaMainForm::RegisterDocumentKeys(const std::string& filter) {
  if (!LanguageStore) return;
  const TvoLanguage display = LanguageStore->GetDisplayLanguage();
  // The documents register the texts they show: in English.
  SetDisplayLanguage(voLanguage_English);
  for (TAssyFormWindow* window : OpenDocuments()) window->Document().RegisterLanguageKeys(filter);
  SetDisplayLanguage(display);
}

void TMordanaMainForm::ExtractWith(const std::string& fileName, const std::function<void()>& registerKeys) {
  if (LanguageStore) return;
  // The temporary store goes on every way out: one left behind would block
  // every later extraction and translate from a half-filled store.
  struct TStoreGuard {
    std::unique_ptr<TvoMultiLanguageSupport>& Store;
    ~TStoreGuard() { Store.reset(); }
  } guard{LanguageStore};
  LanguageStore = std::make_unique<TvoMultiLanguageSupport>();
  LanguageStore->SetDisplayLanguage(voLanguage_English);
  LanguageStore->SetInputLanguage(voLanguage_English);
  // A file that is there but cannot be read is not overwritten with the few
  // keys of this step.
  if (FileExists(fileName) && !LanguageStore->LoadFromXML(fileName))
    throw EReadError("Cannot read the language file " + fileName);
  registerKeys();
  SaveLanguageFile(fileName);
}

void TMordanaMainForm::ExtractDocumentKeys(const std::string& fileName, const std::string& filter) {
  ExtractWith(fileName, [this, &filter] {
    for (TAssyFormWindow* window : OpenDocuments()) window->Document().RegisterLanguageKeys(filter);
  });
}

void TMordanaMainForm::ExtractFormKeys(const std::string& fileName, QWidget* form, const std::string& filter) {
  ExtractWith(fileName, [this, form, &filter] {
    if (form) CollectControlTexts(*LanguageStore, form, filter, /*overwrite=*/true);
  });
}

void TMordanaMainForm::ExtractKey(const std::string& fileName, const std::string& key, const std::string& text) {
  ExtractWith(fileName, [this, &key, &text] { RegisterLanguageKey(key, text, ""); });
}

void TMordanaMainForm::ExtractKeys(const std::string& fileName, const std::function<void()>& registerKeys) {
  if (!LanguageStore) return ExtractWith(fileName, registerKeys);
  registerKeys();
  SaveLanguageFile(fileName);
}

void TMordanaMainForm::LoadLanguageFile(const std::string& fileName) {
  const std::string path = GlobalBaseProperty().ProgramFolder + fileName;
  if (LanguageStore || !FileExists(path)) return;
  auto store = std::make_unique<TvoMultiLanguageSupport>();
  if (!store->LoadFromXML(path)) {
    LogErrorLine("The language file " + path + " could not be read; the program shows its English texts",
                 "TMordanaMainForm");
    return;
  }
  LanguageStore = std::move(store);
  // The languages last chosen for this edition; an unknown name keeps English.
  TRegistry registry;
  TvoLanguage display = voLanguage_English;
  TvoLanguage input = voLanguage_English;
  if (registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\" + GlobalMordanaProperty().Title)) {
    auto read = [&registry](const char* name, TvoLanguage& language) {
      if (!registry.ValueExists(name)) return;
      try {
        language = LanguageNameToIndex(registry.ReadString(name));
      } catch (const EConvertError&) {
      }
    };
    read("DisplayLanguage", display);
    read("InputLanguage", input);
  }
  LanguageStore->SetInputLanguage(input);
  SetDisplayLanguage(display);
}

bool TMordanaMainForm::LoadLanguageFileAs(const std::string& path, TvoLanguage language) {
  auto store = std::make_unique<TvoMultiLanguageSupport>();
  if (!FileExists(path) || !store->LoadFromXML(path)) {
    LogErrorLine("The language file " + path + " could not be read; the texts stay as they are", "TMordanaMainForm");
    return false;
  }
  LanguageStore = std::move(store);
  LanguageStore->SetInputLanguage(language);
  SetDisplayLanguage(language);
  return true;
}

QWidget* TMordanaMainForm::LanguageWidget(TAssyForm& document, TObject* control) const {
  if (control == &document) {
    const int32_t slot = SlotOf(document);
    return slot >= 0 ? Documents[slot] : nullptr;
  }
  return dynamic_cast<QWidget*>(control);
}

void TMordanaMainForm::TranslateDocumentControl(TAssyForm& document, TObject* control) {
  TranslateControl(LanguageWidget(document, control));
}

void TMordanaMainForm::RegisterDocumentFormTexts(TAssyForm& document, TObject* form, const std::string& filter) {
  RegisterFormTexts(LanguageWidget(document, form), filter);
}

void TMordanaMainForm::Preferences1Click() {
  if (PreferencesForm == nullptr) return;
  PreferencesForm->show();
  PreferencesForm->raise();
  PreferencesForm->activateWindow();
}

void TMordanaMainForm::LanguageSupport1Click() { LanguageSupportForm->ShowModal(); }

void TMordanaMainForm::OpenDocument(bool loadDefaultTree) {
  int32_t slot = -1;
  for (int32_t i = 0; i < kMaxDocuments && slot < 0; ++i)
    if (Documents[i] == nullptr) slot = i;
  if (slot < 0) {
    ShowMessageWide(GetLanguageText("Mordana_MainForm_MaxNumberOfWindows", "The maximum number of windows allowed is") +
                    " " + std::to_string(kMaxDocuments));
    return;
  }
  const TEditionInfo edition = EditionInfo(GlobalMordanaProperty().Edition);
  if (edition.Edition == 25 && DocumentActive) {
    ShowMessageWide("Scanner verification tree is already loaded, please close tree first.");
    return;
  }
  std::unique_ptr<TSkin> skin;
  bool skinFirst = edition.CreatedFirst == TEditionFirst::efSkin;
  if (*edition.SkinClass) {
    skin = CreateEditionSkin(edition);
    if (!skin) {
      LogErrorLine(std::string("The workflow ") + edition.SkinClass + " of edition " + std::to_string(edition.Edition) +
                       " is not part of this build; a plain document is opened",
                   "TMordanaMainForm");
      skinFirst = false;
    }
  }
  // The scanning skin is made first but picks its own tree when it starts.
  if (skin) skin->SetHost(FSkinHost.get());
  if (skin && edition.Edition == 6) {
    // The shell QA skin keeps its form defaults in this file; a tree from
    // New writes its values into it.
    skin->TreeFileName = GlobalBaseProperty().ProgramFolder + "OstravaQCTree.xml";
    skin->TreeFileFlag = loadDefaultTree ? 1 : 0;
  }
  if (skin && skinFirst && edition.Edition != 4) {
    std::string tree;
    if (loadDefaultTree && *edition.DefaultTree) tree = GlobalBaseProperty().ProgramFolder + edition.DefaultTree;
    if (!skin->ChooseTreeFile(tree)) return;
  }
  // A hearing-shell document takes the slot of its order's ear; each ear
  // has one document at a time.
  if (auto* modelling = dynamic_cast<TekSkinModelling*>(skin.get()); modelling && edition.Edition == 1) {
    // A tree without its own order takes the free ear slot, left first.
    int32_t ear = modelling->OrderIsRightEar() ? 1 : 0;
    if (!modelling->OrderNamesTheEar() && Documents[0] && !Documents[1]) ear = 1;
    if (Documents[size_t(ear)]) {
      ShowMessageWide(ear ? GetLanguageText("Ostrava_MainForm_RightAlreadyLoaded",
                                            "Modelling tree for the right ear is already loaded.")
                          : GetLanguageText("Ostrava_MainForm_LeftAlreadyLoaded",
                                            "Modelling tree for the left ear is already loaded."));
      return;
    }
    slot = ear;
  }
  TAssyFormWindow* window = PlaceDocument(slot);
  QMdiSubWindow* sub = SubWindowOf(window);
  // A workflow's first step may size its overlays by the view and fit the
  // models to it: the window has its real size before the skin starts.
  if (OpenDocuments().size() == 1)
    sub->showMaximized();
  else
    sub->show();
  MdiArea->setActiveSubWindow(sub);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (skin) {
    TSkin* started = skin.get();
    window->Document().SetSkin(std::move(skin));
    bool ok = true;
    try {
      // The start rebuilds and redraws a whole tree: no depth sort until it
      // is done.
      TRedrawSortingSuppression unsorted;
      ok = !edition.SkinStarts || started->Start();
    } catch (...) {
      // A start that raises leaves no half-bound document behind.
      CloseDocumentWindow(window);
      throw;
    }
    if (!ok) {
      CloseDocumentWindow(window);
      return;
    }
    // The scan settings may allow more instances of the scanning edition at once.
    const auto* scanning = dynamic_cast<const TekSkinScanning*>(started);
    const bool moreInstances = scanning && scanning->SettingChecked("ChBoxMorePelvaraApp");
    if (edition.Edition == 4 && slot == 0 && !moreInstances && !ScanningInstanceMutex().Owned() &&
        !ScanningInstanceMutex().Create("Quorin Pelvara")) {
      // A second instance ends without writing the settings.
      FClosing = true;
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
  }
  if (Documents[slot] != window) return;
  if (edition.Edition == 1) {
    if (slot < 2) Documents[slot == 0 ? kLeftEarSlot : kRightEarSlot] = window;
    // The feature tree is the administrator's.
    const bool administrator = GlobalMordanaProperty().UserLevel == 1;
    FSkinHost->SetTreePanel(window->Document(), administrator ? 200 : 0, administrator);
    PerspectiveBtn->setEnabled(true);
    RedrawActiveView();
  }
  // The window was activated before its skin came.
  UpdateEarCopyButtons();
  BuildInsertMenu();
  MdiArea->setActiveSubWindow(sub);
}

TAssyFormWindow* TMordanaMainForm::PlaceDocument(int32_t slot) {
  auto* window = new TAssyFormWindow();
  TAssyForm& doc = window->Document();
  ConnectTreeFile(doc);
  // A tree file's header may switch AUTO REBUILD; the button shows the
  // setting again once the tree is in.
  doc.TreeFileReader = [this, read = doc.TreeFileReader](const std::string& fileName, TAssyForm& d) {
    read(fileName, d);
    BtnAutoRebuild->setChecked(GlobalMordanaProperty().AutoRebuild);
  };
  doc.Shell = this;
  doc.OnDocumentActivated = [this](TAssyForm& d) { DocumentActivated(d); };
  doc.OnDocumentClosed = [this](TAssyForm& d) { DocumentClosed(d); };
  doc.OnSaveAsked = [this, window](TAssyForm&) { return SaveDocumentAs(window); };
  window->setWindowTitle(tr("Document %1").arg(slot + 1));
  window->setWindowIcon(ToolbarGlyph(TToolbarGlyph::tgFeatureShading));
  QMdiSubWindow* sub = MdiArea->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->resize(760, 520);
  Documents[slot] = window;
  ActiveIndex = slot;
  DocumentActive = true;
  FGauge = EditionInfo(GlobalMordanaProperty().Edition).UsesMainGauge ? FStatusGauge.get() : doc.GetGauge();
  Documents[kActiveSlot] = window;
  // A new view starts in parallel projection.
  PerspectiveBtn->setEnabled(true);
  PerspectiveBtn->setChecked(false);
  // The drag mode of the toolbar holds for the new view too, once it exists
  // (the view is made with the window's first frame).
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(window->GLWin, &QOpenGLWidget::frameSwapped, this, [this, window, connection] {
    if (TwyOpenGLWindowComponentA* view = window->Document().GetView()) {
      QObject::disconnect(*connection);
      view->NavigationMode = DragMode();
    }
  });
  return window;
}

void TMordanaMainForm::DiscardDocument(TAssyFormWindow* window) {
  // Nothing in it was the user's work: closing asks nothing.
  window->Document().MarkTreeSaved();
  CloseDocumentWindow(window);
}

void TMordanaMainForm::FreeDocument(TAssyFormWindow* window) {
  if (SlotOf(window) < 0) return;
  // The slot goes first: the window activated in its place must not find
  // the gone one as the active document.
  DocumentClosed(window->Document());
  window->Document().OnDocumentActivated = nullptr;
  window->Document().OnDocumentClosed = nullptr;
  if (QMdiSubWindow* sub = SubWindowOf(window))
    delete sub;
  else
    delete window;
}

void TMordanaMainForm::CloseDocumentWindow(TAssyFormWindow* window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) {
    sub->close();
  } else {
    window->close();
  }
  // A window that refused to close or never was shown leaves its slot here.
  const int32_t slot = SlotOf(window);
  if (slot >= 0) {
    DocumentClosed(window->Document());
    if (QMdiSubWindow* sub = SubWindowOf(window))
      sub->deleteLater();
    else
      window->deleteLater();
  }
}

void TMordanaMainForm::DocumentClosed(TAssyForm& document) {
  const int32_t slot = SlotOf(document);
  if (slot < 0) return;
  const bool wasActive = Documents[kActiveSlot] == Documents[slot];
  if (auto* modelling = dynamic_cast<TekSkinModelling*>(document.GetSkin())) modelling->LeaveEarSlot();
  for (const int32_t ear : {kLeftEarSlot, kRightEarSlot})
    if (Documents[size_t(ear)] == Documents[slot]) Documents[size_t(ear)] = nullptr;
  Documents[slot] = nullptr;
  // Closing a document that is not the active one leaves the active one so.
  if (wasActive) {
    DocumentActive = false;
    Documents[kActiveSlot] = nullptr;
    ActiveIndex = -1;
    FGauge = nullptr;
  }
  UpdateEarCopyButtons();
}

void TMordanaMainForm::SubWindowActivated(QMdiSubWindow* sub) {
  if (FClosing || sub == nullptr) return;
  auto* window = qobject_cast<TAssyFormWindow*>(sub->widget());
  if (window && SlotOf(window) >= 0) window->Document().FormActivate();
}

void TMordanaMainForm::MoveActiveEditor(TAssyFormWindow* window, int32_t dx, bool parking) {
  QWidget* editor = EditorWindow(window);
  if (editor == nullptr) return;
  // Parking moves only an editor that is on the screen; bringing back only
  // one that was parked, so an editor is never pushed off the other side.
  if (parking ? editor->x() <= -1000 : editor->x() > -1000) return;
  editor->move(editor->x() + dx, editor->y());
}

void TMordanaMainForm::DocumentActivated(TAssyForm& document) {
  const int32_t activatedSlot = SlotOf(document);
  TAssyFormWindow* activated = activatedSlot >= 0 ? Documents[activatedSlot] : nullptr;
  for (int32_t i = 0; i < kMaxDocuments; ++i) {
    TAssyFormWindow* window = Documents[i];
    if (window == nullptr) continue;
    if (window != activated) {
      MoveActiveEditor(window, -kParkOffset, /*onlyWhenShown=*/true);
      // Drawn while the activated window counts as active, so that it
      // draws itself as inactive.
      TAssyFormWindow* const keep = Documents[kActiveSlot];
      Documents[kActiveSlot] = activated;
      window->Document().Redraw();
      Documents[kActiveSlot] = keep;
    } else if (window != Documents[kActiveSlot]) {
      ActiveIndex = i;
      DocumentActive = true;
      FGauge = EditionInfo(GlobalMordanaProperty().Edition).UsesMainGauge ? FStatusGauge.get()
                                                                          : window->Document().GetGauge();
      Documents[kActiveSlot] = window;
      window->Document().Redraw();
      if (TwyOpenGLWindowComponentA* view = window->Document().GetView()) {
        PerspectiveBtn->setEnabled(true);
        PerspectiveBtn->setChecked(view->Camera->Perspective);
      }
      MoveActiveEditor(window, kParkOffset, /*onlyWhenShown=*/false);
    }
  }
  if (activated) QuickShellDocumentActivated(*activated);
  UpdateEarCopyButtons();
}

void TMordanaMainForm::QuickShellDocumentActivated(TAssyFormWindow& activated) {
  auto* skin = dynamic_cast<TKestrelSkin*>(activated.Document().GetSkin());
  if (!skin) return;
  // Each ear's window has its own view toolbar; only the active one shows,
  // and the other ear's scale bar goes.
  for (TAssyFormWindow* window : Documents) {
    if (window == nullptr || window == &activated) continue;
    if (auto* other = dynamic_cast<TKestrelSkin*>(window->Document().GetSkin())) {
      other->HideViewToolbar();
      other->HideScaleItem();
    }
  }
  skin->ShowViewToolbar();
  // The colour mode is the view's: the last active document decides it.
  const TSkinButton* colour = skin->Button("btnViewOptimalAttr");
  colour && colour->GetDown() ? skin->SkinColourOn() : skin->SkinColourOff();
}

void TMordanaMainForm::ApplyTheme(TObject* control) {
  if (auto* widget = dynamic_cast<QWidget*>(control); widget && ThemeManager)
    ThemeManager->ApplyThemeBackground(widget, tkWireFrame);
}

TAssyForm* TMordanaMainForm::DocumentAt(int32_t index) const {
  if (index < 0 || index >= kMaxDocuments || Documents[size_t(index)] == nullptr) return nullptr;
  return &Documents[size_t(index)]->Document();
}

void TMordanaMainForm::ActivateDocument(int32_t index) {
  // The ear slots name a window that also holds an ordinary slot.
  const bool earSlot = index == kLeftEarSlot || index == kRightEarSlot;
  if (index < 0 || (index >= kMaxDocuments && !earSlot) || Documents[size_t(index)] == nullptr) return;
  if (QMdiSubWindow* sub = SubWindowOf(Documents[size_t(index)])) MdiArea->setActiveSubWindow(sub);
  DocumentActivated(Documents[size_t(index)]->Document());
}

QAbstractButton* TMordanaMainForm::PerspectiveButton() const { return PerspectiveBtn; }

void TMordanaMainForm::SetSelectionToolbarVisible(bool visible) {
  if (ToolbarOSelection) ToolbarOSelection->setVisible(visible);
}

void TMordanaMainForm::LogError(const std::string& line, const std::string& senderClass) {
  LogErrorLine(line, senderClass);
}

void TMordanaMainForm::RedrawActiveView() {
  if (DocumentActive && ActiveIndex >= 0 && Documents[ActiveIndex]) Documents[ActiveIndex]->Document().Redraw();
}

void TMordanaMainForm::SetUserLevel(int32_t level) { GlobalMordanaProperty().UserLevel = level; }

void TMordanaMainForm::PrepareNewDocument(TAssyFormWindow* window) {
  TAssyForm& doc = window->Document();
  if (doc.GetRootItem() == nullptr) doc.InitFeatureTree();
  // An origin item without its class would be an empty line in the tree.
  if (IsFeatureClassRegistered("TPOriginFeatureForm")) doc.InsertOriginFeature(nullptr);
  doc.MarkTreeSaved();
}

// ---- Commands

void TMordanaMainForm::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    ApplicationHandleException("TMordanaMainForm", std::current_exception());
  }
}

void TMordanaMainForm::New1Click() {
  const size_t before = OpenDocuments().size();
  // A skin that chooses its tree before the window is offered the
  // edition's default tree.
  OpenDocument(/*loadDefaultTree=*/true);
  if (OpenDocuments().size() > before && ActiveDocument()) PrepareNewDocument(ActiveDocument());
}

void TMordanaMainForm::OpenModelFile(const std::string& fileName) { OpenModel(fileName, /*asSource=*/false); }

void TMordanaMainForm::OpenModelFileAsSource(const std::string& fileName) { OpenModel(fileName, /*asSource=*/true); }

void TMordanaMainForm::OpenModel(const std::string& fileName, bool asSource) {
  if (!FileExists(fileName)) {
    if (ExtractFileExtUpper(fileName) == "STL") OpenModel(ChangeFileExt(fileName, ".z3"), asSource);
    return;
  }
  const size_t before = OpenDocuments().size();
  if (IsTreeFile(fileName)) {
    OpenDocument(/*loadDefaultTree=*/false);
    // Only into the new window: a tree is never mixed into another one.
    if (OpenDocuments().size() == before || !DocumentActive || !ActiveDocument()) return;
    TAssyFormWindow* window = ActiveDocument();
    if (window->Document().GetRootItem() == nullptr) window->Document().InitFeatureTree();
    window->setWindowTitle(QString::fromStdString(FileTitle(fileName)));
    window->Document().LoadTreeFile(fileName);
    // A refused tree file has said so and added nothing.
    if (window->Document().FeatureTree.Count() <= 1) {
      DiscardDocument(window);
      return;
    }
    ClearGauge(window);
    FitWhenShown(window);
    return;
  }
  bool newWindow = !DocumentActive;
  if (DocumentActive)
    newWindow = AskYesNo(GetLanguageText("Mordana_MainForm_LoadInNewWindow", "Load in a new window?"));
  if (newWindow) {
    OpenDocument(/*loadDefaultTree=*/false);
    // The maximum message was shown; the file goes into no other document.
    if (OpenDocuments().size() == before || !ActiveDocument()) return;
    PrepareNewDocument(ActiveDocument());
  }
  if (!DocumentActive || !ActiveDocument()) return;
  AddModelFile(ActiveDocument(), fileName, newWindow, asSource);
}

void TMordanaMainForm::AddModelFile(TAssyFormWindow* window, const std::string& fileName, bool newWindow,
                                    bool asSource) {
  // A document opened for this file alone goes when the file cannot be
  // read; the reader's message has said why.
  bool loaded = false;
  try {
    if (asSource) {
      IFeatureInterface* source = GetFeatureInterface(window->Document().AddFileFeatureForm(fileName));
      loaded = source != nullptr && source->GetRebuildSucceeded();
    } else {
      TSFileFeature* source = window->Document().AddFileFeature(fileName);
      loaded = source != nullptr && source->GetRebuildSucceeded();
    }
  } catch (...) {
    if (newWindow) DiscardDocument(window);
    throw;
  }
  if (newWindow && !loaded) {
    DiscardDocument(window);
    return;
  }
  // A new window is named after its file once the file is in it.
  if (newWindow) {
    window->setWindowTitle(QString::fromStdString(FileTitle(fileName)));
    // A document opened on a model holds nothing to save yet.
    window->Document().MarkTreeSaved();
  }
  ClearGauge(window);
  FitWhenShown(window);
}

void TMordanaMainForm::ClearGauge(TAssyFormWindow* window) {
  // A finished load leaves its gauge full; an idle document shows it empty.
  if (TGauge* gauge = window->Document().GetGauge()) gauge->SetProgress(gauge->GetMinValue());
}

void TMordanaMainForm::FitWhenShown(TAssyFormWindow* window) {
  TAssyForm& doc = window->Document();
  if (doc.GetView() != nullptr) {
    doc.ZoomAll();
    return;
  }
  // The view exists once the window has drawn its first frame.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(window->GLWin, &QOpenGLWidget::frameSwapped, this, [window, connection] {
    QObject::disconnect(*connection);
    TAssyForm& d = window->Document();
    if (TwyOpenGLWindowComponentA* view = d.GetView()) {
      TObjectTransform fit;
      d.GetZoomAllTransform(fit, nullptr);
      view->ObjectTransform->Assign(fit);
      d.InvalidateView();
      window->GLWin->update();
    }
  });
}

std::vector<std::string> TMordanaMainForm::DefaultFileDialog(QFileDialog& dialog) {
  std::vector<std::string> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdString());
  return files;
}

void TMordanaMainForm::OpenDialogModelCanClose(const std::string& fileName) {
  GlobalBaseProperty().BrowseDirOpenModel = FolderWithoutSeparator(fileName);
}

void TMordanaMainForm::SaveDialogModelCanClose(const std::string& fileName) {
  // The folder of the file just chosen: the next save starts where this
  // one went.
  GlobalBaseProperty().BrowseDirSaveModel = FolderWithoutSeparator(fileName);
}

void TMordanaMainForm::BtnSInsert(const QObject* sender) {
  const bool asSource = sender != nullptr && sender->objectName() == QLatin1String("afSFile");
  TGlobalBaseProperty& base = GlobalBaseProperty();
  QFileDialog dialog(this, tr("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialogModel"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(QtFileFilter(kOpenModelFilter));
  dialog.setDefaultSuffix(QStringLiteral("stl"));
  dialog.setDirectory(QString::fromStdString(base.BrowseDirOpenModel));
  FSkinHost->ApplyFileDialogPreset(dialog);
  std::vector<std::string> files = RunFileDialog(dialog);
  if (files.empty()) return;
  OpenDialogModelCanClose(files.front());
  if (files.size() == 1) {
    OpenModel(files.front(), asSource);
    return;
  }
  std::sort(files.begin(), files.end());
  bool asked = false;
  bool newWindows = true;
  for (const std::string& file : files) {
    if (!FileExists(file)) continue;
    if (IsTreeFile(file)) {
      OpenModel(file, asSource);
      continue;
    }
    if (DocumentActive && !asked) {
      asked = true;
      newWindows = AskYesNo(GetLanguageText("Mordana_MainForm_LoadFilesInNewWindow", "Load file(s) in new window(s)?"));
    }
    const bool opens = !DocumentActive || newWindows;
    if (opens) {
      const size_t before = OpenDocuments().size();
      OpenDocument(/*loadDefaultTree=*/false);
      // No window for it (the maximum message was shown): the file goes
      // into no other document.
      if (OpenDocuments().size() == before || !ActiveDocument()) continue;
      PrepareNewDocument(ActiveDocument());
    }
    if (!DocumentActive || !ActiveDocument()) continue;
    AddModelFile(ActiveDocument(), file, opens, asSource);
  }
}

void TMordanaMainForm::BtnSave() {
  if (!DocumentActive || !ActiveDocument()) return;
  SaveDocumentAs(ActiveDocument());
}

bool TMordanaMainForm::SaveDocumentAs(TAssyFormWindow* window) {
  QFileDialog dialog(this, tr("Save feature tree"));
  dialog.setObjectName(QStringLiteral("SaveDialogFeatureTree"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The document asks before it overwrites a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QtFileFilter(kFeatureTreeFilter));
  dialog.setDefaultSuffix(QStringLiteral("qvm"));
  dialog.setDirectory(QString::fromStdString(GlobalBaseProperty().BrowseDirSaveModel));
  FSkinHost->ApplyFileDialogPreset(dialog);
  const std::vector<std::string> files = RunFileDialog(dialog);
  if (files.empty()) return false;
  SaveDialogModelCanClose(files.front());
  return SaveDocumentTree(window, files.front());
}

bool TMordanaMainForm::SaveFeatureTree(const std::string& fileName) {
  if (!DocumentActive || !ActiveDocument()) return false;
  return SaveDocumentTree(ActiveDocument(), fileName);
}

bool TMordanaMainForm::SaveDocumentTree(TAssyFormWindow* window, const std::string& fileName) {
  // The quality-control package's save writes the macro's reports too.
  auto* qc =
      GlobalMordanaProperty().Edition == 16 ? dynamic_cast<TQCPackageSkin*>(window->Document().GetSkin()) : nullptr;
  if (qc ? !qc->SaveTree(fileName) : !window->Document().SaveTreeFile(fileName)) return false;
  window->setWindowTitle(QString::fromStdString(FileTitle(fileName)));
  return true;
}

void TMordanaMainForm::Exit1Click() { close(); }

void TMordanaMainForm::ZoomAllBtnClick() {
  if (DocumentActive && ActiveDocument()) ActiveDocument()->Document().ZoomAll();
}

void TMordanaMainForm::ZoomWindowBtnClick() {
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  if (TwyOpenGLWindowComponentA* view = doc.GetView())
    view->StartRectangleSelection([&doc] { doc.ZoomToRectangleSelection(); });
}

void TMordanaMainForm::StandardViewClick(TStandardView which) {
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  TwyOpenGLWindowComponentA* view = doc.GetView();
  if (view == nullptr) return;
  const TObjectTransform* standard = nullptr;
  switch (which) {
    case TStandardView::svFront:
      standard = view->FrontView.get();
      break;
    case TStandardView::svRear:
      standard = view->RearView.get();
      break;
    case TStandardView::svLeft:
      standard = view->LeftView.get();
      break;
    case TStandardView::svRight:
      standard = view->RightView.get();
      break;
    case TStandardView::svTop:
      standard = view->TopView.get();
      break;
    case TStandardView::svBottom:
      standard = view->BottomView.get();
      break;
  }
  TObjectTransform target;
  doc.GetZoomAllTransform(target, standard);
  view->AnimateTransformTo(target, /*Aligned=*/true, ViewAnimationSeconds());
}

uint8_t TMordanaMainForm::DragMode() const {
  if (PanViewBtn->isChecked()) return 1;
  if (RotateViewBtn->isChecked()) return 2;
  if (ZoomInOutBtn->isChecked()) return 3;
  return 0;
}

void TMordanaMainForm::ViewBtnClick() {
  const uint8_t mode = DragMode();
  for (TAssyFormWindow* window : OpenDocuments())
    if (TwyOpenGLWindowComponentA* view = window->Document().GetView()) view->NavigationMode = mode;
  if (GLWinForm) GLWinForm->GLWin->View().NavigationMode = mode;
}

void TMordanaMainForm::RepaintSeparateView() {
  if (GLWinForm && GLWinForm->isVisible()) GLWinForm->Redraw();
}

void TMordanaMainForm::PerspectiveBtnClick() {
  if (!DocumentActive || !ActiveDocument()) return;
  TAssyForm& doc = ActiveDocument()->Document();
  // The quick shell's scale bar measures in parallel projection: turning
  // perspective on takes the scale bar away, which brings perspective back.
  if (auto* skin = dynamic_cast<TKestrelSkin*>(doc.GetSkin()))
    if (TSkinButton* bar = skin->Button("btnScaleBar"); bar && bar->GetDown()) {
      skin->SetPerspectiveWasOn(true);
      bar->Click();
      return;
    }
  if (TwyOpenGLWindowComponentA* view = doc.GetView()) {
    view->AnimatePerspective(PerspectiveBtn->isChecked(), ViewAnimationSeconds());
    doc.Redraw();
  }
}

void TMordanaMainForm::ToolbarButtonTestSuiteClick() {
  if (testsuite == nullptr) testsuite = new Ttestsuite();
  testsuite->show();
  testsuite->raise();
  testsuite->activateWindow();
}

void TMordanaMainForm::About1Click() {
  if (AboutForm == nullptr) return;
  // Its top-left corner at the main window's centre.
  AboutForm->move(x() + width() / 2, y() + height() / 2);
  AboutForm->show();
}
