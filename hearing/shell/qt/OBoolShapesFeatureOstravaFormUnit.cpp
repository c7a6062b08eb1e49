/*
 * Puts a small step-by-step panel in front of the base custom-shapes editor and forwards what the
 * user does to the base's hidden controls. Sequence, text, Next and Clear go to their hidden
 * counterparts, and the overrides of ShowCurrentStep, RefreshStep and UpdateStepButtons bring the
 * resulting state back to the panel. Going back is the exception: a build cannot be undone, so
 * BtnPrevClick replays the sequence from the input model up to the step wanted. The base method
 * runs first in these overrides, because the panel copies what the base has just set.
 */
#include "hearing/shell/qt/OBoolShapesFeatureOstravaFormUnit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/niOpenGLBitmapRenderUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// The keys are shared by StepText and RegisterLanguageKeys; both must use the same ones, or a
// translation would be registered and never found.
constexpr const char* kOstravaStepKey = "Ostrava_CustomShapes_strStep";
constexpr const char* kOstravaOfKey = "Ostrava_CustomShapes_strOf";
constexpr int kOstravaPictureSize = 96;

// Created hidden, since RefreshStep shows just the pictures that suit the current build.
QLabel* OstravaPicture(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFixedSize(kOstravaPictureSize, kOstravaPictureSize);
  label->hide();
  return label;
}

}  // namespace

TOBoolShapesFeatureOstravaForm::TOBoolShapesFeatureOstravaForm(TComponent* owner, QWidget* window)
    : TOBoolShapesFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Custom Shapes"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_CustomShapes_Caption"));
  // The base's buttons and pages stay, hidden; the panel drives them.
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, PageControl})
    if (w) w->hide();
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  auto* outer = new QVBoxLayout(Panel);
  GroupSettings = new QGroupBox(QStringLiteral("Settings"), Panel);
  GroupSettings->setObjectName(QStringLiteral("GroupSettings"));
  SetHelpKeyword(GroupSettings, QStringLiteral("!Ostrava_CustomShapes_GroupSettings"));
  auto* g = new QGridLayout(GroupSettings);
  ComboBoxSequence = new QComboBox(GroupSettings);
  ComboBoxSequence->setObjectName(QStringLiteral("ComboBoxSequence"));
  auto* labelSequence = new QLabel(QStringLiteral("Sequence"), GroupSettings);
  labelSequence->setObjectName(QStringLiteral("LabelSequence"));
  SetHelpKeyword(labelSequence, QStringLiteral("!Ostrava_CustomShapes_LabelSequence"));
  g->addWidget(labelSequence, 0, 0);
  g->addWidget(ComboBoxSequence, 0, 1, 1, 2);
  LabelCaption = new QLabel(GroupSettings);
  LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
  g->addWidget(LabelCaption, 1, 0, 1, 2);
  LabelStep = new QLabel(GroupSettings);
  LabelStep->setObjectName(QStringLiteral("LabelStep"));
  g->addWidget(LabelStep, 1, 2, Qt::AlignRight);
  StaticText = new QLabel(GroupSettings);
  StaticText->setObjectName(QStringLiteral("StaticText"));
  StaticText->setWordWrap(true);
  StaticText->hide();
  g->addWidget(StaticText, 2, 0, 1, 3);
  LabelText = new QLabel(QStringLiteral("Text"), GroupSettings);
  LabelText->setObjectName(QStringLiteral("LabelText"));
  SetHelpKeyword(LabelText, QStringLiteral("!Ostrava_CustomShapes_LabelText"));
  EditText = new QLineEdit(GroupSettings);
  EditText->setObjectName(QStringLiteral("EditText"));
  // Enter has to be caught here, before it can reach the default button; see eventFilter.
  EditText->installEventFilter(this);
  g->addWidget(LabelText, 3, 0);
  g->addWidget(EditText, 3, 1, 1, 2);
  auto* pictures = new QHBoxLayout();
  ImageText = OstravaPicture(GroupSettings, "ImageText");
  ImageGeometryText = OstravaPicture(GroupSettings, "ImageGeometryText");
  ImageGeometryCad = OstravaPicture(GroupSettings, "ImageGeometryCad");
  ImageFaceplateLock = OstravaPicture(GroupSettings, "ImageFaceplateLock");
  for (QLabel* p : {ImageText, ImageGeometryText, ImageGeometryCad, ImageFaceplateLock}) pictures->addWidget(p);
  pictures->addStretch(1);
  g->addLayout(pictures, 4, 0, 1, 3);
  BtnPrev = NewButton(GroupSettings, "BtnPrev", "<< &Prev", "!Ostrava_CustomShapes_BtnPrev");
  BtnClear = NewButton(GroupSettings, "BtnClear", "&Clear", "!Ostrava_CustomShapes_BtnClear");
  BtnNext = NewButton(GroupSettings, "BtnNext", "&Next >>", "!Ostrava_CustomShapes_BtnNext");
  BtnNext->setDefault(true);
  g->addWidget(BtnPrev, 5, 0);
  g->addWidget(BtnClear, 5, 1);
  g->addWidget(BtnNext, 5, 2);
  outer->addWidget(GroupSettings);
  // With a box layout the panel goes on top of the base's widgets; otherwise it takes the form's
  // present size, once.
  if (auto* top = qobject_cast<QBoxLayout*>(layout()))
    top->insertWidget(0, Panel);
  else
    Panel->setGeometry(rect());

  // FFilling mutes this signal while FormShow fills the list, because clearing and adding items
  // also change the current index.
  connect(ComboBoxSequence, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    if (!FFilling) ComboBoxSequenceChange();
  });
  connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
  connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // textEdited fires for typing but not for setText, so SyncTextEdit can write to the edit without
  // the text being sent back to the base.
  connect(EditText, &QLineEdit::textEdited, this, [this] { EditTextChange(); });
}

// The index counts from 0 and is shown from 1: index 2 of 5 gives "Step 3 of 5". Without a
// document the English words are used.
std::string TOBoolShapesFeatureOstravaForm::StepText(int32_t index, int32_t count) const {
  std::string step = "Step", of = "of";
  if (FAssemblyForm) {
    step = FAssemblyForm->Text(kOstravaStepKey, "Step");
    of = FAssemblyForm->Text(kOstravaOfKey, "of");
  }
  return step + " " + std::to_string(index + 1) + " " + of + " " + std::to_string(count);
}

// The base fills its own sequence list first; that list is then copied with its item data and its
// selection. The sequence is started once, by the explicit call after the copy, and not once for
// each item added.
void TOBoolShapesFeatureOstravaForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOBoolShapesFeatureBaseForm::FormShow();
  {
    FFilling = true;
    ComboBoxSequence->clear();
    for (int i = 0; i < ComboBoxSeqSelection->count(); ++i)
      ComboBoxSequence->addItem(ComboBoxSeqSelection->itemText(i), ComboBoxSeqSelection->itemData(i));
    ComboBoxSequence->setCurrentIndex(ComboBoxSeqSelection->currentIndex());
    FFilling = false;
  }
  ComboBoxSequence->setFocus();
  ComboBoxSequenceChange();
  // Tested after the sequence has started, because that step decides whether the text edit shows.
  // If it does, it takes the focus from the sequence list.
  if (EditText->isVisible() && EditText->isEnabled()) EditText->setFocus();
}

// The base handler is called outright, so choosing or re-entering the same index still restarts
// the sequence, although setCurrentIndex would then report no change.
void TOBoolShapesFeatureOstravaForm::ComboBoxSequenceChange() {
  ComboBoxSeqSelection->setCurrentIndex(ComboBoxSequence->currentIndex());
  ComboBoxSeqSelectionChange();
}

void TOBoolShapesFeatureOstravaForm::BtnNextClick() { BtnContinue->click(); }

void TOBoolShapesFeatureOstravaForm::BtnClearClick() { BtnClearMark->click(); }

void TOBoolShapesFeatureOstravaForm::EditTextChange() {
  EditUserInput->setText(EditText->text());
  EditUserInputChange();
}

void TOBoolShapesFeatureOstravaForm::EditTextKeyDown(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) ComboBoxSeqSelectionChange();
}

// Returning true swallows Enter. Passed on, it could press Next, the default button, and advance a
// step instead of restarting the sequence.
bool TOBoolShapesFeatureOstravaForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditText && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      EditTextKeyDown(key);
      return true;
    }
  }
  return TOBoolShapesFeatureBaseForm::eventFilter(watched, event);
}

// Steps back by replaying. From step 3, previous is 2: the input is copied to the scratch model,
// builds 0 and 1 run, and ShowCurrentStep then runs build 2. From step 0 previous is -1 and
// nothing happens.
void TOBoolShapesFeatureOstravaForm::BtnPrevClick() {
  TOBoolShapesFeature* f = Feature();
  TSequence* sequence = SelectedSequence();
  if (!f || !sequence || !f->GetInputModel()) return;
  const int32_t previous = CurrentStep() - 1;
  if (previous < 0 || previous >= sequence->BuildCount()) return;
  TSysModel& scratch = WorkingModel();
  scratch.Assign(*f->GetInputModel());
  TwyCustomBoolShapesXMLComponentA& c = f->GetComponent();
  // The component reads the scratch model and writes the output mesh, so the user's input model is
  // not touched by the replay.
  c.IModel = &scratch;
  c.OModel = f->OutputMesh();
  for (int32_t i = 0; i < previous; ++i) {
    c.RunBuild(*sequence, i);
    // Each build's output becomes the next build's input; without this copy the builds would not
    // add up.
    if (TSysModel* output = f->OutputMesh()) scratch.Assign(*output);
  }
  // The stepping state is set before the list and buttons are refreshed, because the step display
  // reads the current step from it.
  SetStepping(sequence, previous);
  ListBoxBoolShapes->clearSelection();
  ListBoxBoolShapes->setCurrentRow(previous);
  SetApplyEnabled(true);
  BtnContinue->setText(QStringLiteral("Continue"));
  // The step display runs the previous build on the scratch model.
  ShowCurrentStep();
}

void TOBoolShapesFeatureOstravaForm::SyncTextEdit() {
  // The base edit sits on the hidden pages: its own hidden flag tells.
  const bool shown = !EditUserInput->isHidden();
  EditText->setVisible(shown);
  LabelText->setVisible(shown);
  EditText->setEnabled(EditUserInput->isEnabled());
  // Written only when different, since setText moves the cursor to the end and would disturb
  // someone typing in the middle.
  if (EditText->text() != EditUserInput->text()) EditText->setText(EditUserInput->text());
}

void TOBoolShapesFeatureOstravaForm::ShowCurrentStep() {
  TOBoolShapesFeatureBaseForm::ShowCurrentStep();
  // The base shows its input after the step ran.
  SyncTextEdit();
}

void TOBoolShapesFeatureOstravaForm::UpdateStepButtons() {
  TOBoolShapesFeatureBaseForm::UpdateStepButtons();
  TSequence* sequence = CurrentSequence();
  const int32_t count = sequence ? sequence->BuildCount() : 0;
  // With 4 builds, Prev is off at step 0 and Next is off at step 3. While no sequence is under way
  // Next stays on, as it is then the way to start one.
  BtnPrev->setEnabled(sequence && CurrentStep() > 0);
  BtnNext->setEnabled(!sequence || CurrentStep() < count - 1);
}

void TOBoolShapesFeatureOstravaForm::RefreshStep() {
  TOBoolShapesFeatureBaseForm::RefreshStep();
  TOBoolShapesFeature* f = Feature();
  TSequence* sequence = CurrentSequence();
  // Past the last build there is nothing to describe, so the panel keeps what it showed.
  if (!f || !sequence || CurrentStep() >= sequence->BuildCount()) return;
  TShapeItem* shape = CurrentShape();
  // A build whose shape is not found is captioned with its shape ID.
  LabelCaption->setText(QString::fromStdString(shape ? shape->Name : sequence->GetBuild(CurrentStep())->ShapeID));
  auto* onShell = shape ? dynamic_cast<TstGeometryOnShellData*>(shape->ShapeData.get()) : nullptr;
  auto* user = onShell ? dynamic_cast<TptUserPlacementData*>(onShell->PlacementData.get()) : nullptr;
  if (!SelectionVariable().empty() && user && !user->PlacementHint.empty()) {
    StaticText->setText(QString::fromStdString(
        FAssemblyForm ? FAssemblyForm->Text(user->PlacementHint, user->PlacementHint) : user->PlacementHint));
  }
  StaticText->setVisible(!SelectionVariable().empty() && onShell && onShell->PlacementData);
  LabelStep->setText(QString::fromStdString(StepText(CurrentStep(), sequence->BuildCount())));
  SyncTextEdit();
  UpdateStepButtons();
  // All pictures are hidden first, so one from the previous build cannot linger when this build
  // has none.
  for (QLabel* p : {ImageText, ImageGeometryText, ImageGeometryCad, ImageFaceplateLock}) p->hide();
  if (onShell) {
    if (dynamic_cast<TgtTextData*>(onShell->GeometryData.get())) ImageGeometryText->show();
    if (auto* file = dynamic_cast<TgtFileData*>(onShell->GeometryData.get())) ShowGeometryPicture(file->FileName);
  } else if (auto* tag = shape ? dynamic_cast<TstIDTagData*>(shape->ShapeData.get()) : nullptr) {
    ShowGeometryPicture(tag->TagFile);
    ImageText->show();
  } else if (auto* fixture = shape ? dynamic_cast<TstFaceplateFixtureData*>(shape->ShapeData.get()) : nullptr) {
    ShowGeometryPicture(fixture->FixtureFile);
  }
}

// Renders the file into a small off-screen bitmap. Failure is not reported: the label stays
// hidden, as RefreshStep left it.
void TOBoolShapesFeatureOstravaForm::ShowGeometryPicture(const std::string& fileName) {
  if (fileName.empty()) return;
  TniOpenGLBitmapRender render;
  render.Zoom = 0.5f;
  render.ViewDirection = VectorNormalize3f({1, -1, 1});
  const QColor background = GroupSettings->palette().color(QPalette::Window);
  render.BackgroundColor = RGBColor(background.red(), background.green(), background.blue());
  TPicture picture(kOstravaPictureSize, kOstravaPictureSize, 24);
  try {
    render.RenderFile(picture, fileName, /*ACenterModel=*/false, nullptr);
  } catch (const std::exception&) {
    // No off-screen context, or a file that does not load: no picture.
    return;
  }
  // The channel order matches the 24-bit bitmap, so bytes are copied unchanged. Rows go one at a
  // time because the two images may pad them differently; at 96 pixels a row has 288 bytes of
  // colour.
  QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
  for (int32_t row = 0; row < picture.Height(); ++row)
    std::copy_n(picture.ScanLine(row), picture.RowBytes(), image.scanLine(row));
  ImageGeometryCad->setPixmap(QPixmap::fromImage(image));
  ImageGeometryCad->show();
}

void TOBoolShapesFeatureOstravaForm::RegisterLanguageKeys(const std::string& filter) {
  TOBoolShapesFeatureBaseForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  FAssemblyForm->RegisterText(kOstravaStepKey, "Step", filter);
  FAssemblyForm->RegisterText(kOstravaOfKey, "of", filter);
}

void RegisterBoolShapesOstravaEditor() {
  RegisterFeatureEditorClass("TOBoolShapesFeatureOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOBoolShapesFeatureOstravaForm>(document);
                             });
}

namespace {
// Registers the editor during static initialisation, so no other code has to call for it.
const bool kOBoolShapesOstravaEditorRegistered = (RegisterBoolShapesOstravaEditor(), true);
}  // namespace
