/*
 * Builds the Images and Setup pages of the reflectance calculation and runs the measurement as one
 * rebuild cycle. The picture list works directly on the projection component's image list, so the
 * pictures the user adds are the ones the measurement reads. Rebuild takes the file paths from the
 * edits; its Operate step loads maps and calibration, then attaches records to the output, gathers
 * from the pictures, fits and applies, in that order. The fitted index and Ks are copied back into
 * the form for its accessors. Saving only writes what the output model already holds.
 */
#include "production/qt/OCalculateBRDFFeatureFormUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/util/FileUtils.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/BRDFDefinitionFileUnit.h"
#include "production/CalculateBRDFUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOCalculateBRDFFeatureForm);

namespace {

constexpr TTextKey kCalculateBRDFUnable{"Mordana_OCalculateBRDF_Unable", "Unable to calculate BRDF (%s)"};
// Captions and patterns alternate, separated by a bar, and the patterns of one entry are separated
// by semicolons.
constexpr const char* kCalculateBRDFPictureFilter = "Pictures (*.bmp *.png *.jpg)|*.bmp;*.png;*.jpg|All files|*";

QLineEdit* NewCalculateBRDFEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(260);
  return edit;
}

}  // namespace

// The widgets come first, then the picture list that is handed pointers to them, and the
// connections last.
TOCalculateBRDFFeatureForm::TOCalculateBRDFFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), FProjection(std::make_unique<TvoTextureProjectionComponentA>()) {
  setWindowTitle(QStringLiteral("Calculate BRDF"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCalculateBRDF_Caption"));

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  ListBox = new QListWidget(p);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  settings->addWidget(ListBox, 0, 0, 1, 3);
  auto* labels = new QGridLayout;
  LabelCamera = NewLabel(p, "LabelCamera", "0.");
  AddRow(labels, "LabelCameraCaption", "Camera:", LabelCamera);
  LabelRotation = NewLabel(p, "LabelRotation", "0 degrees.");
  AddRow(labels, "LabelRotationCaption", "Rotation:", LabelRotation);
  LabelPosition = NewLabel(p, "LabelPosition", "0 mm.");
  AddRow(labels, "LabelPositionCaption", "Position:", LabelPosition);
  // Light runs from 0 to 2, the same numbering as the index of the map edits on the Setup page.
  // The edit starts disabled because the list is still empty and there is no picture whose light
  // could be set.
  EditLight = NewRangeEdit<TPBNumEdit>(p, "EditLight", 0, 2, 0, 0, 1);
  EditLight->setEnabled(false);
  AddRow(labels, "LabelLight", "Light", EditLight);
  settings->addLayout(labels, 1, 0, 1, 3);
  BtnAdd = NewButton(p, "BtnAdd", "A&dd", nullptr);
  BtnRemove = NewButton(p, "BtnRemove", "&Remove", nullptr);
  BtnClear = NewButton(p, "BtnClear", "&Clear", nullptr);
  BtnRemove->setEnabled(false);
  BtnClear->setEnabled(false);
  settings->addWidget(BtnAdd, 2, 0);
  settings->addWidget(BtnRemove, 2, 1);
  settings->addWidget(BtnClear, 2, 2);
  Image = new QLabel(p);
  Image->setObjectName(QStringLiteral("Image"));
  // The picture is stretched to the fixed 160 by 120 label, so other proportions appear distorted
  // in this preview only.
  Image->setScaledContents(true);
  Image->setAlignment(Qt::AlignCenter);
  Image->setFixedSize(160, 120);
  settings->addWidget(Image, 3, 0, 1, 3, Qt::AlignCenter);
  settings->setRowStretch(0, 1);

  // Created without a parent; insertTab below makes it a child of the tab widget, which then
  // deletes it.
  PanelSetup = new QWidget;
  PanelSetup->setObjectName(QStringLiteral("PanelSetup"));
  auto* setupLayout = new QVBoxLayout(PanelSetup);
  auto* group = new QGroupBox(QStringLiteral("Setup"), PanelSetup);
  group->setObjectName(QStringLiteral("GroupBoxSetup"));
  auto* grid = new QGridLayout(group);
  grid->addWidget(NewLabel(group, "LabelCalibrationFile", "Camera calibration file(s):"), 0, 0, 1, 3);
  EditCalibrationFile = NewCalculateBRDFEdit(group, QStringLiteral("EditCalibrationFile"));
  BtnBrowseCalibration = NewButton(group, "BtnBrowseCalibration", "Browse", nullptr);
  grid->addWidget(EditCalibrationFile, 1, 0, 1, 2);
  grid->addWidget(BtnBrowseCalibration, 1, 2);
  grid->addWidget(NewLabel(group, "LabelLightFiles", "Light Calibration Files:"), 2, 0, 1, 3);
  // Makes six rows, diffuse before specular for each light. For l = 1 and specular = 1 the caption
  // is "Light 1 specular:", the edit is named EditLightSpecular1 and the button BtnSpecular1.
  for (int l = 0; l < 3; ++l) {
    for (int specular = 0; specular < 2; ++specular) {
      const QString kind = specular ? QStringLiteral("Specular") : QStringLiteral("Diffuse");
      const QString caption = QStringLiteral("Light %1 %2:").arg(l).arg(kind.toLower());
      auto* label = new QLabel(caption, group);
      label->setObjectName(QStringLiteral("LabelLight%1%2").arg(kind).arg(l));
      QLineEdit* edit = NewCalculateBRDFEdit(group, QStringLiteral("EditLight%1%2").arg(kind).arg(l));
      auto* button = new QPushButton(QStringLiteral("Browse"), group);
      button->setObjectName(QStringLiteral("Btn%1%2").arg(kind).arg(l));
      (specular ? EditLightSpecular : EditLightDiffuse)[l] = edit;
      (specular ? BtnSpecular : BtnDiffuse)[l] = button;
      // The rows 0 to 2 are taken above, so rowCount starts at 3 and grows by one with each pass;
      // the last map lands in row 8.
      const int row = grid->rowCount();
      grid->addWidget(label, row, 0);
      grid->addWidget(edit, row, 1);
      grid->addWidget(button, row, 2);
      // All six buttons share one handler, so the lambda passes on which button was pressed.
      connect(button, &QPushButton::clicked, this, [this, button] { BtnDiffuse0Click(button); });
    }
  }
  setupLayout->addWidget(group);
  setupLayout->addStretch(1);
  // The Setup page goes in directly behind the first tab, moving later tabs up by one. Without a
  // tab widget this step is left out.
  if (TC1) {
    TC1->setTabText(0, QStringLiteral("Images"));
    TC1->insertTab(1, PanelSetup, QStringLiteral("Setup"));
  }

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->hide();

  // The light calibration form uses the same list class; this style holds the behaviour in which
  // the two forms differ.
  TRegisteredPictureListStyle style;
  style.MultipleFiles = true;
  style.RGBRule = TRegisteredPictureListStyle::TRGBRule::rgbBaseName;
  style.LineWithExtension = false;
  style.ReadNameRegistration = true;
  style.DeleteAllSelected = true;
  FPictures = new TRegisteredPictureList(style, FProjection->GetList(), this);
  // The pointers have to be in place before Connect, which wires the controls it finds in them.
  // The Add button is not among those and is connected separately below.
  FPictures->ListBox = ListBox;
  FPictures->Image = Image;
  FPictures->LabelCamera = LabelCamera;
  FPictures->LabelRotation = LabelRotation;
  FPictures->LabelPosition = LabelPosition;
  FPictures->EditLight = EditLight;
  FPictures->BtnRemove = BtnRemove;
  FPictures->BtnClear = BtnClear;
  // Connect wires Remove, Clear and the light edit as well.
  FPictures->Connect();
  connect(BtnAdd, &QPushButton::clicked, this, [this] { FPictures->BtnAddClick(); });
  connect(BtnBrowseCalibration, &QPushButton::clicked, this, [this] { BtnBrowseCalibrationClick(); });
}

// Defined here, where the projection component is a complete type; the header only declares it,
// and the unique_ptr needs the full type to delete it.
TOCalculateBRDFFeatureForm::~TOCalculateBRDFFeatureForm() = default;

void TOCalculateBRDFFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  FPictures->FormShow();
}

// Only a confirmed dialog changes the edit. Nothing is loaded here; the next Rebuild reads the
// path from the text.
void TOCalculateBRDFFeatureForm::BtnBrowseCalibrationClick() {
  std::string chosen;
  if (RunOpenDialog(std::string(), EditCalibrationFile->text().toStdString(),
                    "Camera calibration file (*.cal)|*.CAL|Calibration files (*.xml)|*.xml|All files|*", chosen))
    EditCalibrationFile->setText(QString::fromStdString(chosen));
}

// Finds the edit by comparing the button's address with both arrays: BtnSpecular[1] leads to
// EditLightSpecular[1]. A button from neither array leaves edit null and no dialog opens.
void TOCalculateBRDFFeatureForm::BtnDiffuse0Click(QPushButton* button) {
  QLineEdit* edit = nullptr;
  for (int l = 0; l < 3; ++l) {
    if (button == BtnDiffuse[l]) edit = EditLightDiffuse[l];
    if (button == BtnSpecular[l]) edit = EditLightSpecular[l];
  }
  if (!edit) return;
  std::string chosen;
  if (RunOpenDialog(std::string(), edit->text().toStdString(), kCalculateBRDFPictureFilter, chosen))
    edit->setText(QString::fromStdString(chosen));
}

// Without an output model no file is written and nothing is raised.
void TOCalculateBRDFFeatureForm::SaveDefinitionFile(const std::string& fileName) {
  if (FOutputModel) SaveBRDFDefinitionFile(*FOutputModel, fileName);
}

void TOCalculateBRDFFeatureForm::BtnSaveClick() {
  std::string fileName;
  if (!RunModelSaveDialog(std::string(), "BRDF definition files (*.txt)|*.txt|All files|*", fileName)) return;
  SaveDefinitionFile(fileName);
}

void TOCalculateBRDFFeatureForm::Rebuild() {
  // Operate captures these locals by reference, so the cycle must have finished before Rebuild
  // returns.
  const std::string calibrationFile = EditCalibrationFile->text().toStdString();
  std::string diffuse[3], specular[3];
  for (int l = 0; l < 3; ++l) {
    diffuse[l] = EditLightDiffuse[l]->text().toStdString();
    specular[l] = EditLightSpecular[l]->text().toStdString();
    if (!FileExists(diffuse[l]) || !FileExists(specular[l])) return;
  }
  if (!FileExists(calibrationFile)) return;
  // Makes the view's OpenGL context current before the cycle starts; without a document or a view
  // the rebuild goes on all the same.
  if (auto* assy = dynamic_cast<TAssyForm*>(FAssemblyForm); assy && assy->GetView()) assy->GetView()->MakeCurrent();
  TRebuildCycle cycle;
  // The built-in wording is the starting value; with a document its text for the same key replaces
  // it.
  cycle.Report = {TRebuildReportStyle::rsPlain, kCalculateBRDFUnable.Text, kCalculateBRDFUnable.Text};
  if (FAssemblyForm) cycle.Report.Text = FAssemblyForm->Text(kCalculateBRDFUnable.Key, kCalculateBRDFUnable.Text);
  // The output starts as a copy of the input, as in every operation form:
  // an operation's output node holds nothing of its own before its first
  // rebuild, and what the measurement writes is made anew each time.
  cycle.Operate = [&](TSysModel& output, TGauge*) {
    output.BuildVertexFacetLinks(true);
    // Frees the records and clears the scratch words however this ends.
    TBRDFCalculation calc;
    // Form and calculation restart from the same values. If a later step raises before the fit is
    // copied back, the accessors return 1.5 and 0.4 and not the result of an earlier run.
    FRefractiveIndex = calc.FRefractiveIndex = 1.5;
    FKs = calc.FKs = 0.4;
    for (size_t l = 0; l < 3; ++l) {
      calc.FDiffuseLightMaps[l] = TPicture::LoadFromFile(diffuse[l]);
      calc.FSpecularLightMaps[l] = TPicture::LoadFromFile(specular[l]);
    }
    calc.CheckLightMaps();
    TkuCalibrationComponentA calibration;
    calibration.LoadFromFile(calibrationFile);
    // The calculation only borrows the calibration. Being declared after calc, the calibration is
    // destroyed first, so the clean-up of calc must not reach through this pointer.
    calc.FCalibration = &calibration;
    calc.AttachRecords(output);
    // With no picture the maximum would be 0, which Qt shows as a busy bar without an end; 1 keeps
    // it an ordinary bar.
    ProgressBar->setMaximum(std::max(1, FProjection->GetList()->GetCount()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    // The destructor resets and hides the bar when Operate is left, also when Gather, Fit or Apply
    // raises.
    struct TCalculateBRDFProgressGuard {
      QProgressBar* bar;
      ~TCalculateBRDFProgressGuard() {
        bar->setValue(0);
        bar->hide();
      }
    } progress{ProgressBar};
    // One step a picture used, so that the bar ends full once.
    calc.OnPictureDone = [this] { ProgressBar->setValue(std::min(ProgressBar->maximum(), ProgressBar->value() + 1)); };
    calc.Gather(output, *FProjection->GetList());
    calc.Fit();
    // Copied only after Fit has returned, so the form gets the fitted values and no intermediate
    // ones.
    FRefractiveIndex = calc.FRefractiveIndex;
    FKs = calc.FKs;
    calc.Apply(output);
  };
  cycle.AfterFinish = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

// Registers the wording under the key that Rebuild looks up, so both places have to use the same
// constant.
void TOCalculateBRDFFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kCalculateBRDFUnable.Key, kCalculateBRDFUnable.Text, filter);
}

void RegisterCalculateBRDFForm() {
  RegisterFeatureClass("TOCalculateBRDFFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCalculateBRDFFeatureForm>(document); });
}

namespace {
// Initialising this constant registers the form when the program loads; the comma operator drops
// the call's result and yields true.
const bool kCalculateBRDFFormRegistered = (RegisterCalculateBRDFForm(), true);
}  // namespace
