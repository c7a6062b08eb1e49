/*
 * Shows a planar cut through the models shown in the document, taken at a plane set by clicked
 * profile points and shifted by an offset bar. Input from buttons, bars, mouse and timer goes to
 * FSection, which holds the profile points, the gathered models, the section sketch and one
 * measurement; ComputeSection then renews the sketch and the views are redrawn. The sketch appears
 * either in a transparent 2-D window inside the document's view or in a separate profile window
 * with its own OpenGL view, as the check box chooses. While the form is shown a timer compares
 * change stamps, and setting FChangeStamp to -1 forces the next tick to gather the models again.
 */
#include "inspection/qt/P2DSliceFeatureFormUnit.h"

#include <GL/gl.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "view/GLMeasureLabels.h"
#include "view/GLOverlayDrawing.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/niPictureComponents.h"
#include "view/qt/wyOpenGLWidget.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TP2DSliceFeatureForm);

namespace {

// Each entry pairs a lookup key with the English text that is used when the form has no document
// to translate it.
constexpr TTextKey k2DProfile{"Brenmark_P2DSlice_2D profile", "2D profile"};
constexpr TTextKey k2DSlice{"Brenmark_P2DSlice_2D Slice", "2D Slice"};
constexpr TTextKey kOffset{"Brenmark_P2DSlice_Offset", "Offset"};
constexpr TTextKey kSaved{"Brenmark_P2DSlice_2D profiles saved", "2D profiles saved"};
constexpr TTextKey kUnableToSave{"Brenmark_P2DSlice_Unable to save file", "Unable to save file"};

// Values of GlobalMordanaProperty().Edition; FormShow and ArrangeForEdition compare against them.
constexpr uint8_t kQualityAssuranceEdition = 6;
constexpr uint8_t kLastCompareEdition = 12;
constexpr uint8_t kDemoEdition = 27;
constexpr int kProfileWindowSize = 300;
// Pixels by which the compact panel is moved up and the form made shorter, so that the panel's top
// strip is cut off.
constexpr int kDemoPanelShift = 115;
// The disc of the profile plane: (32, 128, 128) with alpha 128, blue in the
// third byte.
constexpr TColor kDiscColour = 0x80808020;
constexpr TColor kMeasureLine = 0x000000;
// The profile window's view looks at the sketch from +z; the miniature sits
// near its bottom-left corner.
constexpr float kMiniatureScale = 0.2f;
// Pixels from the left edge and up from the bottom edge of the profile view, so the miniature
// keeps its corner when the window is resized.
constexpr int kMiniatureX = 60, kMiniatureFromBottom = 20;
constexpr float kPlaneLineLength = 50;

}  // namespace

// Builds both presentations, the 2-D window and the profile window, and leaves them hidden;
// FormShow picks the one to show. The section and the 2-D window's model are members, so they
// exist before any handler connected here can run.
TP2DSliceFeatureForm::TP2DSliceFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window),
      FSection(std::make_unique<TP2DSliceSection>()),
      FWindow2DModel(std::make_unique<TSysModel>()),
      FWindow2D(std::make_unique<Tni2DWindow>()) {
  setWindowTitle(QStringLiteral("View 2D slice"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  lblOffset = NewLabel(p, "lblOffset", kOffset.Text, "!Brenmark_P2DSlice_Offset");
  settings->addWidget(lblOffset);
  ScrollBarOffset = new QScrollBar(Qt::Horizontal, p);
  ScrollBarOffset->setObjectName(QStringLiteral("ScrollBarOffset"));
  // The bar's whole steps are used directly as the plane's offset and are shown as millimetres, so
  // the plane moves at most 100 either way.
  ScrollBarOffset->setRange(-100, 100);
  ScrollBarOffset->setValue(0);
  settings->addWidget(ScrollBarOffset);
  auto* buttons = new QHBoxLayout;
  btnClear = NewButton(p, "btnClear", "Clear", "!Brenmark_P2DSlice_Clear");
  btnDefault = NewButton(p, "btnDefault", "Default", "!Brenmark_P2DSlice_Default");
  buttons->addWidget(btnClear);
  buttons->addWidget(btnDefault);
  settings->addLayout(buttons);
  auto* more = new QHBoxLayout;
  btnClearMeasure = NewButton(p, "btnClearMeasure", "Clear measure", "!Brenmark_P2DSlice_ClearMeasure");
  btnSave = NewButton(p, "btnSave", "Save as DXF", "!Brenmark_P2DSlice_SaveAsDXF");
  more->addWidget(btnClearMeasure);
  more->addWidget(btnSave);
  settings->addLayout(more);
  settings->addStretch(1);

  auto* advanced = new QVBoxLayout(PanelAdvanced);
  advanced->addWidget(NewLabel(PanelAdvanced, "lblScaling", "Scaling", "!Brenmark_P2DSlice_Scaling"));
  // One factor for lengths: it multiplies the profile window's measured distance, is handed to the
  // 2-D window at FormShow and goes into the saved DXF.
  editScaling = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "editScaling", -1e6, 1e6, 1.0, 1);
  advanced->addWidget(editScaling);
  // Chooses the presentation. UsesNI2DWindow reads it on each call, so drawing, mouse input and
  // measuring all follow the same choice.
  chboxUseNI2DWindow = NewCheckBox(PanelAdvanced, "chboxUseNI2DWindow", "Use transparent 2D window", true,
                                   "!Brenmark_P2DSlice_UseTransparent2DWindow");
  advanced->addWidget(chboxUseNI2DWindow);
  advanced->addStretch(1);

  // The compact panel of the workflow editions, over the form when shown.
  panelSorvikCompareSkin = new QWidget(this);
  panelSorvikCompareSkin->setObjectName(QStringLiteral("panelSorvikCompareSkin"));
  auto* compact = new QVBoxLayout(panelSorvikCompareSkin);
  imageSorvikCompareSkin = new TniImageComponentA(panelSorvikCompareSkin);
  imageSorvikCompareSkin->setObjectName(QStringLiteral("imageSorvikCompareSkin"));
  imageSorvikCompareSkin->SetFilename("images\\BrenmarkCompare\\Slice.bmp");
  compact->addWidget(imageSorvikCompareSkin);
  lblSorvikOffset = NewLabel(panelSorvikCompareSkin, "lblSorvikOffset", "Offset: -");
  compact->addWidget(lblSorvikOffset);
  ScrollBarSorvikOffset = new QScrollBar(Qt::Horizontal, panelSorvikCompareSkin);
  ScrollBarSorvikOffset->setObjectName(QStringLiteral("ScrollBarSorvikOffset"));
  ScrollBarSorvikOffset->setRange(-100, 100);
  compact->addWidget(ScrollBarSorvikOffset);
  auto* compactButtons = new QHBoxLayout;
  btnSorvikClear = NewButton(panelSorvikCompareSkin, "btnSorvikClear", "Clear", "!Brenmark_Clear");
  btnSorvikDefault = NewButton(panelSorvikCompareSkin, "btnSorvikDefault", "Default", "!Brenmark_Default");
  Button1 = NewButton(panelSorvikCompareSkin, "Button1", "Clear measure", "!Brenmark_ClearMeasure");
  Button2 = NewButton(panelSorvikCompareSkin, "Button2", "Save as DXF", "!Brenmark_SaveAsDXF");
  for (QPushButton* b : {btnSorvikClear, btnSorvikDefault, Button1, Button2}) compactButtons->addWidget(b);
  compact->addLayout(compactButtons);
  // Stays hidden unless ArrangeForEdition finds a matching edition and user level.
  panelSorvikCompareSkin->hide();

  // The timer polls for changes in the shown models; FormShow starts it and FormHide stops it.
  Timer1 = NewTimer(this, "Timer1", 100, [this] { Timer1Timer(); });

  // setValue emits valueChanged at once, also when code calls it. FLoading marks such calls, so
  // that a reset of both bars doesn't compute the section for each of them.
  connect(ScrollBarOffset, &QScrollBar::valueChanged, this, [this] {
    if (!FLoading) ScrollBarOffsetChange();
  });
  connect(ScrollBarSorvikOffset, &QScrollBar::valueChanged, this, [this] {
    if (!FLoading) ScrollBarSorvikOffsetChange();
  });
  // The compact panel's buttons share the handlers of the full form's, so both panels act on the
  // same section.
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnSorvikClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
  connect(btnSorvikDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
  connect(btnClearMeasure, &QPushButton::clicked, this, [this] { btnClearMeasureClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { btnClearMeasureClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });

  // The 2-D window in the document's view.
  FWindow2D->Model = FWindow2DModel.get();
  // The window only borrows the model set above; the form owns it, and ComputeSection refills the
  // same object rather than replacing it.
  FWindow2D->PanelColor = 0x60C0C0C0;
  // A placeholder below the 20 pixels that FormShow tests for, so the first show with a view gives
  // the window its real size.
  FWindow2D->SetWidth(10);
  FWindow2D->SetHeight(10);
  FWindow2D->Cursor = TViewCursor::Default;
  FWindow2D->MeasureEnabled = true;
  FWindow2D->SetCaption(k2DSlice.Text);
  FWindow2D->Visible = false;

  // The separate profile window with its own view.
  FProfileWindow =
      new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  FProfileWindow->setObjectName(QStringLiteral("ProfileWindow"));
  FProfileWindow->setWindowTitle(QString::fromUtf8(k2DProfile.Text));
  FProfileWindow->resize(kProfileWindowSize, kProfileWindowSize);
  FProfilePanel = new QWidget(FProfileWindow);
  FProfilePanel->setObjectName(QStringLiteral("ProfilePanel"));
  FProfileView = new TwyOpenGLWidget(FProfilePanel);
  FProfileView->setObjectName(QStringLiteral("ProfileGLWindow"));
  TwyOpenGLWindowComponentA& view = FProfileView->View();
  view.RotationSpeed = 2.7f;
  view.NavigationMode = 1;
  view.ObjectTransform->Translation = {0, 0, 0};
  view.ObjectTransform->Scale = {1, 1, 1};
  view.ObjectTransform->Rotation = {0, 0, 0, 1};
  // These handlers capture the form, so the destructor must detach them before the form's members
  // go.
  view.OnPaint = [this](TObject*) { DrawProfileWindow(); };
  view.OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    ProfileWindowMouseDown(b, s, x, y);
  };
  view.OnMouseMove = [this](TObject*, TShiftState s, int32_t x, int32_t y) { ProfileWindowMouseMove(s, x, y); };
  view.OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    ProfileWindowMouseUp(b, s, x, y);
  };
  // Installed once the panel and the view exist, because eventFilter uses both. The view is
  // watched too, since key events go to whichever widget has the focus.
  FProfileWindow->installEventFilter(this);
  FProfileView->installEventFilter(this);
  FProfileWindow->hide();
}

// The profile view is a child widget, deleted by the base class after this class's members are
// gone. Its handlers are cleared here so that a late paint or mouse event can't reach a destroyed
// section.
TP2DSliceFeatureForm::~TP2DSliceFeatureForm() {
  Timer1->stop();
  if (FProfileView) {
    FProfileView->View().OnPaint = nullptr;
    FProfileView->View().OnMouseDown = nullptr;
    FProfileView->View().OnMouseMove = nullptr;
    FProfileView->View().OnMouseUp = nullptr;
  }
}

// Lays out the profile window on resize and switches its navigation mode on Shift. Events are not
// consumed here; each one goes on to the base class.
bool TP2DSliceFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FProfileWindow && event->type() == QEvent::Resize) {
    FProfilePanel->setGeometry(0, 0, FProfileWindow->width(), FProfileWindow->height());
    // Leaves a margin of 2 pixels on each side: a 300 by 300 window gets a 296 by 296 view. Below
    // 4 pixels the size stops at 0 rather than going negative.
    FProfileView->setGeometry(2, 2, std::max(0, FProfileWindow->width() - 4),
                              std::max(0, FProfileWindow->height() - 4));
    FProfileView->update();
  } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    // Shift held: the right button zooms; otherwise it pans.
    const auto* key = static_cast<QKeyEvent*>(event);
    // The filter acts on keys of the two profile widgets alone. Mode 3 needs a key press with
    // Shift held; the release of any key goes back to mode 1.
    if (watched == FProfileWindow || watched == FProfileView)
      FProfileView->View().NavigationMode =
          (key->modifiers() & Qt::ShiftModifier) && event->type() == QEvent::KeyPress ? 3 : 1;
  }
  return TPFeatureForm::eventFilter(watched, event);
}

// ---- Models and the section

std::vector<TSysModel*> TP2DSliceFeatureForm::ShownModels() const {
  // A form without a document, or whose tree item has no owner, has no models to cut; the empty
  // list then passes through the section code like any other.
  if (!FAssemblyForm || !FTreeItem || !FTreeItem->GetOwner()) return {};
  return ::ShownModels(*FAssemblyForm, *FTreeItem->GetOwner());
}

// Uses the same guard as ShownModels, so the stamp and the list describe the same tree. The 0 for
// a detached form still differs from the forced -1, so such a form gathers its empty list once.
int32_t TP2DSliceFeatureForm::CurrentStamp() const {
  if (!FAssemblyForm || !FTreeItem || !FTreeItem->GetOwner()) return 0;
  return ShownModelStamp(*FAssemblyForm, *FTreeItem->GetOwner());
}

bool TP2DSliceFeatureForm::UsesNI2DWindow() const { return chboxUseNI2DWindow->isChecked(); }

void TP2DSliceFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Does nothing while the stamp is unchanged, which keeps the frequent ticks cheap. It is also
// called directly, after FChangeStamp is set to -1, when the models are needed at once.
void TP2DSliceFeatureForm::Timer1Timer() {
  const int32_t stamp = CurrentStamp();
  if (stamp == FChangeStamp) return;
  FChangeStamp = stamp;
  GatherModels();
  RedrawView();
  DrawProfileWindow();
}

// Takes in the shown models afresh and then cuts them. An offset or profile change needs only
// ComputeSection, as the models stay the same.
void TP2DSliceFeatureForm::GatherModels() {
  FSection->GatherModels(ShownModels());
  ComputeSection();
}

// Cuts the shown models at the present offset. It does not redraw, so callers follow it with
// RedrawView and DrawProfileWindow.
void TP2DSliceFeatureForm::ComputeSection() {
  FSection->ComputeSection(ShownModels(), ScrollBarOffset->value());
  if (UsesNI2DWindow()) {
    // The window's model holds just the latest sketch, as a copy, so clearing it leaves
    // FSection->Sketch intact. The measurement is snapped last because it needs the new lines.
    FWindow2DModel->Clear();
    FWindow2DModel->Sketches->Add(TSysSketch::CreateCopy(FSection->Sketch));
    FWindow2D->SnapMeasureToModel();
  }
}

// Replaces the profile with copies of the given positions; the caller keeps its spline. No section
// is computed here: the stamp of -1 leaves that to the next timer tick, when the models can be
// gathered.
void TP2DSliceFeatureForm::SetProfilePoints(const TSysSpline& points) {
  FSection->ClearProfile();
  for (TSysVertex* v : points.Points()) FSection->ProfileSpline.AddPoint(v->Position());
  // Three points are needed to fix a plane, so two loaded points leave the profile open for more
  // clicks and three complete it.
  FSection->ProfileSpline.AllSet = FSection->ProfileSpline.PointCount > 2;
  FChangeStamp = -1;
}

// ---- Buttons and the offset

void TP2DSliceFeatureForm::btnDefaultClick() {
  // The default profile is made from the gathered models, so an empty work model is filled first
  // by forcing a tick.
  if (FSection->WorkModel.Vertices.Count == 0) {
    FChangeStamp = -1;
    Timer1Timer();
  }
  // Both bars go back to 0 silently; the single ComputeSection below then covers the new offset
  // and the new profile together.
  FLoading = true;
  ScrollBarOffset->setValue(0);
  ScrollBarSorvikOffset->setValue(0);
  FLoading = false;
  FSection->DefaultProfile();
  ComputeSection();
  RedrawView();
  DrawProfileWindow();
}

// Resets everything the user has set: both measurements, whichever window is in use, the profile
// points and the offset.
void TP2DSliceFeatureForm::btnClearClick() {
  FWindow2D->ClearMeasure();
  FSection->ClearMeasure();
  FSection->ClearProfile();
  FLoading = true;
  ScrollBarOffset->setValue(0);
  ScrollBarSorvikOffset->setValue(0);
  FLoading = false;
  ComputeSection();
  RedrawView();
  if (!UsesNI2DWindow()) DrawProfileWindow();
}

// Each presentation has a measurement of its own, and only that of the one in use is cleared.
void TP2DSliceFeatureForm::btnClearMeasureClick() {
  if (UsesNI2DWindow()) {
    FWindow2D->ClearMeasure();
    RedrawView();
  } else {
    FSection->ClearMeasure();
    DrawProfileWindow();
  }
}

void TP2DSliceFeatureForm::ScrollBarOffsetChange() {
  const std::string offset = FAssemblyForm ? FAssemblyForm->Text(kOffset.Key, kOffset.Text) : kOffset.Text;
  lblOffset->setText(QString::fromStdString(offset + Format(": %2.1f mm", {double(ScrollBarOffset->value())})));
  ComputeSection();
  RedrawView();
  DrawProfileWindow();
}

// The main bar holds the offset that ComputeSection reads, so the compact bar's value is copied
// there first. The explicit call covers the case where the main bar already has that value and
// emits no signal. The label is copied last, once its text is new.
void TP2DSliceFeatureForm::ScrollBarSorvikOffsetChange() {
  ScrollBarOffset->setValue(ScrollBarSorvikOffset->value());
  ScrollBarOffsetChange();
  lblSorvikOffset->setText(lblOffset->text());
}

void TP2DSliceFeatureForm::btnSaveClick() {
  if (!FSection->HasSection()) return;
  // Made on first use: most forms never save.
  if (!SaveDialog1) {
    SaveDialog1 =
        new QFileDialog(this, QStringLiteral("Save 2D profiles"), QString(), QStringLiteral("DXF file (*.dxf)"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("dxf"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  }
  if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
  SaveProfiles(SaveDialog1->selectedFiles().front().toStdString());
}

// Writes the section to the file and reports the outcome in a message. Without a section it
// answers false silently; a failed write is shown to the user and not thrown on.
bool TP2DSliceFeatureForm::SaveProfiles(const std::string& fileName) {
  if (!FSection->HasSection()) return false;
  auto text = [this](const TTextKey& t) { return FAssemblyForm ? FAssemblyForm->Text(t.Key, t.Text) : t.Text; };
  // The platform's Exception gives its text through Message() and std::exception through what(),
  // hence two handlers with the same result.
  try {
    FSection->SaveSections(fileName, static_cast<float>(editScaling->GetValue()));
  } catch (const Exception& e) {
    ShowMessageWide(text(kUnableToSave) + " " + e.Message());
    return false;
  } catch (const std::exception& e) {
    ShowMessageWide(text(kUnableToSave) + " " + e.what());
    return false;
  }
  ShowMessageWide(text(kSaved));
  return true;
}

// Nothing is computed here, because the section already follows each change while the form is
// shown.
void TP2DSliceFeatureForm::BtnOKClick() {
  SetRebuildSucceeded(true);
  hide();
}

// ---- Show and hide

void TP2DSliceFeatureForm::FormShow() {
  // The theme is applied once, at the first show, and only in this edition.
  if (FFirstShow && GlobalMordanaProperty().Edition == kQualityAssuranceEdition && FAssemblyForm)
    FAssemblyForm->ApplyTheme(AsObject());
  FFirstShow = false;
  TPFeatureForm::FormShow();
  // Must come before the 2-D window is sized below, as it may change WindowWidthFactor and
  // WindowHeightFactor.
  ArrangeForEdition();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (UsesNI2DWindow()) {
    // The window is hidden and anchored top left while it is sized and placed; the bottom right
    // anchors are set only when its position is final.
    FWindow2D->Visible = false;
    FWindow2D->Anchors = TAnchors{akLeft, akTop};
    FWindow2D->View = view;
    if (view != nullptr) {
      // Only a window still at its placeholder size is sized here, so later shows keep the size it
      // has. The height follows from the width, not from the view's height: factors 0.45 and 1.25
      // in a view 800 wide give 360 by 450.
      if (FWindow2D->Width < 20) {
        const int32_t w = static_cast<int32_t>(std::nearbyint(WindowWidthFactor * view->GetViewWidth()));
        FWindow2D->SetWidth(w);
        FWindow2D->SetHeight(static_cast<int32_t>(std::nearbyint(WindowHeightFactor * w)));
      }
      // Bottom right corner of the view, one pixel short of the right edge.
      FWindow2D->SetTop(view->GetViewHeight() - FWindow2D->Height);
      FWindow2D->SetLeft(view->GetViewWidth() - FWindow2D->Width - 1);
    }
    FWindow2D->MeasureScale = static_cast<float>(editScaling->GetValue());
    FWindow2D->Anchors = TAnchors{akRight, akBottom};
    FWindow2D->Visible = view != nullptr;
  } else {
    // At the main window's top right, inside its client area.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QLatin1String("MordanaMainForm")) {
        // The right edges coincide: a main window at x 100 and 1200 wide puts the 300 wide profile
        // window at x 1000.
        const QRect client = top->geometry();
        FProfileWindow->move(client.x() + client.width() - kProfileWindowSize, client.y());
      }
    FProfileWindow->show();
  }
  // Forces one gathering now, so the section is up to date before the first timer tick.
  FChangeStamp = -1;
  Timer1Timer();
  Timer1->start();
  RedrawView();
}

// Stops the polling, so a hidden form costs nothing, and redraws the document so that the 2-D
// window disappears from its view.
void TP2DSliceFeatureForm::FormHide() {
  TPFeatureForm::FormHide();
  FProfileWindow->hide();
  FWindow2D->Visible = false;
  Timer1->stop();
  RedrawView();
}

// Covers the form with the compact panel in three editions at user level 0. The panel is hidden
// first, so each early return leaves the full form.
void TP2DSliceFeatureForm::ArrangeForEdition() {
  panelSorvikCompareSkin->hide();
  const uint8_t edition = GlobalMordanaProperty().Edition;
  if (GlobalMordanaProperty().UserLevel != 0) return;
  if (edition == kQualityAssuranceEdition || edition == kLastCompareEdition || edition == kDemoEdition) {
    // The compact bar takes over the main bar's range and value under FLoading, as nothing about
    // the section changes.
    ScrollBarSorvikOffset->setRange(ScrollBarOffset->minimum(), ScrollBarOffset->maximum());
    FLoading = true;
    ScrollBarSorvikOffset->setValue(ScrollBarOffset->value());
    FLoading = false;
    const QSize size = panelSorvikCompareSkin->sizeHint();
    // With a size hint 300 high and the shift of 115, the panel starts at y -115 and the form
    // becomes 185 high.
    const int shift = edition == kDemoEdition ? kDemoPanelShift : 0;
    panelSorvikCompareSkin->setGeometry(0, -shift, size.width(), size.height());
    panelSorvikCompareSkin->show();
    panelSorvikCompareSkin->raise();
    resize(size.width(), std::max(1, size.height() - shift));
    // 60 pixels right of the document's tree, the bottom 30 pixels below
    // the document window's.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* documentWindow = qobject_cast<TAssyFormWindow*>(w);
          documentWindow && &documentWindow->Document() == FAssemblyForm && documentWindow->FeatureTree) {
        // The form is placed in screen coordinates, so the tree's right edge and the document's
        // bottom edge are converted first.
        const QPoint treeRight =
            documentWindow->FeatureTree->mapToGlobal(QPoint(documentWindow->FeatureTree->width(), 0));
        const QPoint bottom = documentWindow->mapToGlobal(QPoint(0, documentWindow->height()));
        // The frame's height is subtracted to place the bottom edge: with the document's bottom at
        // 900 and a frame 400 high, the form runs from 530 to 930.
        move(treeRight.x() + 60, bottom.y() + 30 - frameGeometry().height());
        break;
      }
    if (edition == kDemoEdition) {
      WindowWidthFactor = 0.45f;
      WindowHeightFactor = 1.25f;
    }
  }
}

// ---- The 3-D view

void TP2DSliceFeatureForm::OpenGLDraw(int32_t pass) {
  // The 2-D window takes part in both passes and is told whether this is the transparent one.
  if (UsesNI2DWindow() && FWindow2D->Visible) FWindow2D->Draw(pass == 1);
  // Pass 0 is the opaque one and draws the points; the translucent disc waits for pass 1, so that
  // it blends over what is already drawn.
  if (pass == 0) {
    FSection->ProfileSpline.DrawPoints();
    return;
  }
  // With fewer than three points there is no plane to show.
  if (pass != 1 || FSection->ProfilePointCount() < 3) return;
  // Without culling the disc can be seen from both sides.
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The disc is tested against the depth buffer but does not write to it, so it doesn't hide what
  // is drawn after it.
  glDepthMask(GL_FALSE);
  GLWindowDrawDisc(FSection->PlanePoint, FSection->PlaneNormal, kDiscColour, FSection->SectionRadius);
  glDepthMask(GL_TRUE);
}

// The 2-D window lies over the model and so gets the click first; only a click it refuses becomes
// a ray for the profile points.
void TP2DSliceFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseDown(button, shift, x, y);
  if (UsesNI2DWindow() && FWindow2D->Visible && FWindow2D->MouseDown(button, shift, x, y)) {
    RedrawView();
    return;
  }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return;
  TVector3f origin, direction;
  document->GetMouseRay(x, y, origin, direction);
  if (FSection->ProfileMouseDown(button, shift, origin, direction)) {
    // One or two points give no plane, so the section is computed from the third on; the views are
    // redrawn in either case to show the new point.
    if (FSection->ProfilePointCount() > 2) ComputeSection();
    RedrawView();
    DrawProfileWindow();
  }
}

// Answers true when the move was used, either by the 2-D window or by a profile point. The section
// is computed again at each used move, so the cut follows the mouse.
bool TP2DSliceFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (UsesNI2DWindow() && FWindow2D->Visible && FWindow2D->MouseMove(shift, x, y)) {
    RedrawView();
    return true;
  }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return false;
  TSysSpline& spline = FSection->ProfileSpline;
  // The spline asks for the ray through a callback, so it needs no knowledge of the document's
  // view.
  const bool moved = spline.MouseMove(
      shift, x, y, &FSection->WorkModel, nullptr,
      [document](int32_t px, int32_t py, TVector3f& o, TVector3f& d) { document->GetMouseRay(px, py, o, d); },
      /*InvalidateModel=*/true, /*AUpdateLength=*/false);
  if (!moved) return false;
  ComputeSection();
  RedrawView();
  DrawProfileWindow();
  return true;
}

void TP2DSliceFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseUp(button, shift, x, y);
  if (UsesNI2DWindow() && FWindow2D->Visible && FWindow2D->MouseUp(button, shift, x, y)) {
    RedrawView();
    return;
  }
  // Ends the spline's mouse action. The section needs no new computation, as the moves have
  // already renewed it.
  FSection->ProfileSpline.MouseUp(button, shift, x, y, &FSection->WorkModel);
  RedrawView();
}

// ---- The profile window

bool TP2DSliceFeatureForm::ProfilePoint(int32_t x, int32_t y, TVector3f& p) {
  // Finds the sketch point under a pixel by cutting the mouse ray with the plane z = 0: from (1,
  // 2, 10) along (0, 0, -1) it is (1, 2, 0). A ray parallel to the plane answers false and leaves
  // p unset.
  TwyOpenGLWindowComponentA& view = FProfileView->View();
  TVector3f origin, direction;
  view.GetMouseRay(origin, direction, x, y);
  if (std::fabs(direction.Z) < 1e-12f) return false;
  float t = 0;
  LinePlaneIntersection(origin, direction, {0, 0, 0}, {0, 0, 1}, t, p);
  // Removes the rounding left by the intersection, so measured points lie exactly in the sketch
  // plane.
  p.Z = 0;
  return true;
}

void TP2DSliceFeatureForm::ProfileWindowMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button != mbLeft) return;
  TVector3f p;
  if (!ProfilePoint(x, y, p)) return;
  // The grab distance is 4 pixels turned into sketch units at the first measured point, so it
  // feels the same at any zoom. Without a point there is nothing to grab and it stays 0.
  float grab = 0;
  if (FSection->MeasureSpline.FirstPoint)
    grab = 4 * PixelSizeAtPoint(FSection->MeasureSpline.FirstPoint->Position(), FProfileView->View());
  if (FSection->MeasureDown(p, grab)) FProfileView->update();
}

void TP2DSliceFeatureForm::ProfileWindowMouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  // Most moves are not drags, so this returns before a ray is computed.
  if (!FSection->Dragging()) return;
  TVector3f p;
  if (ProfilePoint(x, y, p) && FSection->MeasureMove(p)) FProfileView->update();
}

void TP2DSliceFeatureForm::ProfileWindowMouseUp(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/,
                                                int32_t /*y*/) {
  if (button == mbLeft && FSection->MeasureUp()) FProfileView->update();
}

// Paints the whole profile window: the sketch, the measurement and the miniature of the reference
// model. It serves as the view's paint handler and is also called directly after changes, so it
// checks for itself that the window is in use and visible.
void TP2DSliceFeatureForm::DrawProfileWindow() {
  if (UsesNI2DWindow() || !FProfileWindow->isVisible()) return;
  TwyOpenGLWindowComponentA& view = FProfileView->View();
  if (!view.MakeCurrent()) return;
  // The lights need a current context, so they are set up at the first paint and not in the
  // constructor. The context is made current again afterwards, so the drawing below goes to this
  // view.
  if (!FProfileLightsSet) {
    view.SetupLighting(0, /*DoRepaint=*/false);
    FProfileLightsSet = true;
    view.MakeCurrent();
  }
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  TVector3f origin, direction;
  // The ray through the middle of the view serves as the viewing direction for the sketch.
  view.GetMouseRay(origin, direction, view.GetViewWidth() / 2, view.GetViewHeight() / 2);
  // Opaque parts first, so that the transparent ones blend over them.
  FSection->Sketch.Draw(direction, /*TransparentPass=*/false, /*UsePlaneMatrix=*/false, 0);
  FSection->Sketch.Draw(direction, /*TransparentPass=*/true, /*UsePlaneMatrix=*/false, 0);
  const TSysSpline& measure = FSection->MeasureSpline;
  // The markers' colours are opaque window-system colours; the drawing
  // helpers read the top byte as alpha.
  for (TSysVertex* v : measure.Points()) GLDrawPointMarker(v->Position(), 4, v->VertexColor | 0xFF000000u, view);
  // A distance needs both ends. A measured 12.5 with a scaling of 2 is labelled "25.00 mm"; the
  // measured points themselves are not scaled.
  if (measure.PointCount == 2) {
    const float scaling = static_cast<float>(editScaling->GetValue());
    const std::string label = Format("%2.2f mm", {double(FSection->MeasureDistance() * scaling)});
    GLDrawMeasureLabel(measure.FirstPoint->Position(), measure.LastPoint->Position(), label.c_str(), kMeasureLine,
                       kMeasureLine, 1, view, 0, /*AsImage=*/true);
  }
  if (TSysModel* reference = FSection->ReferenceModel) {
    // The miniature borrows the view's own transform for its position and rotation. It is put back
    // at the end, or the sketch would be drawn with it at the next paint.
    const TObjectTransform saved = *view.ObjectTransform;
    view.ObjectTransform->Translation = {0, 0, 0};
    view.ObjectTransform->Scale = {kMiniatureScale, kMiniatureScale, kMiniatureScale};
    view.ObjectTransform->Rotation = {0, 0, 0, 1};
    TVector3f o, d, at;
    // The ray is taken with the small scale already set, so the hit is in the miniature's units
    // and must be scaled to become a translation: a hit at (-50, -40, 0) gives (-10, -8, 0).
    view.GetMouseRay(o, d, kMiniatureX, view.GetViewHeight() - kMiniatureFromBottom);
    float t = 0;
    if (std::fabs(d.Z) > 1e-12f) {
      LinePlaneIntersection(o, d, {0, 0, 0}, {0, 0, 1}, t, at);
      view.ObjectTransform->Translation = VectorScale3f(at, kMiniatureScale);
      const TQuaternion& q = FSection->ViewRotation;
      // A quaternion of four zeros describes no rotation, so the identity stands in for it.
      view.ObjectTransform->Rotation = (q.X == 0 && q.Y == 0 && q.Z == 0 && q.W == 0) ? TQuaternion{0, 0, 0, 1} : q;
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      MultGLMatrix(*view.ObjectTransform);
      DrawSysModel(reference, {0, 0, -1}, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1);
      if (FSection->ProfilePointCount() >= 3) {
        // Across the plane and across the view, through the plane point.
        TVector3f across = VectorCross3f(FSection->PlaneNormal, {0, 0, 1});
        // The cross product vanishes when the plane faces the viewer; PlaneU, a direction in the
        // plane, then gives the line.
        if (VectorLength3f(across) < 1e-6f) across = FSection->PlaneU;
        // For the normal (1, 0, 0) the cross product is (0, -1, 0), so the line runs 25 to each
        // side of the plane point along y, 50 in all.
        across = VectorScale3f(VectorNormalize3f(across), kPlaneLineLength / 2);
        GLDrawLineInFront(VectorSub3f(FSection->PlanePoint, across), VectorAdd3f(FSection->PlanePoint, across),
                          0x0000FF, 2, view);
      }
      glPopMatrix();
    }
    *view.ObjectTransform = saved;
  }
  view.SwapGLBuffers();
  view.ReleaseCurrent();
}

// ---- States and the metafile

void TP2DSliceFeatureForm::GetFormState(TFeatureFormState& state) {
  TPFeatureForm::GetFormState(state);
  // The 2-D window's state is stored only when the given state is of the slice's own type and has
  // a place for it; other states keep just the base part.
  if (auto* slice = dynamic_cast<TP2DSliceFeatureFormState*>(&state); slice && slice->State2D)
    FWindow2D->GetState(slice->State2D.get());
}

void TP2DSliceFeatureForm::SetFormState(TFeatureFormState& state) {
  TPFeatureForm::SetFormState(state);
  if (auto* slice = dynamic_cast<TP2DSliceFeatureFormState*>(&state); slice && slice->State2D)
    FWindow2D->SetState(slice->State2D.get());
}

// Exports the 2-D window as a metafile; it answers false when that window is not in use or the
// form is neither visible nor marked visible.
bool TP2DSliceFeatureForm::Draw2D(TMetafile*& picture) {
  if (!(isVisible() || GetFeatureVisible()) || !UsesNI2DWindow()) return false;
  // The export goes to a local picture first, so a failed one leaves the caller's picture as it
  // was.
  TEnhancedMetafile drawn;
  if (!FWindow2D->ExportToMetafile(drawn)) return false;
  // A null picture is replaced by a new one, which then belongs to the caller.
  if (picture == nullptr) picture = new TEnhancedMetafile();
  *picture = std::move(drawn);
  return true;
}

void TP2DSliceFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TPFeatureForm::RegisterLanguageKeys(filter);
  // Texts are registered with the document, so without one only the base class's part is done.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {k2DProfile, k2DSlice, kOffset, kSaved, kUnableToSave})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}
