/*
 * A feature form that gives each facet of its output model a BRDF record and fills it from the
 * edits and colour panels. Rebuild sets up a fresh definition and writes the three numbers, while
 * BtnUpdateClick writes the numbers and the colours straight into the existing output model.
 * BtnLoadClick chains them: rebuild, read a definition file into model and edits, then update. The
 * colours live in the panels themselves, as a property that PanelColor and SetPanelColor share.
 * The form registers itself under its class name during static initialisation.
 */
#include "production/qt/OBRDFMaterialFeatureFormUnit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureUIService.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "production/BRDFDefinitionFileUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOBRDFMaterialFeatureForm);

namespace {

constexpr TTextKey kBRDFMaterialUnable{"Mordana_OBRDFMaterial_Unable", "Unable to apply BRDF material (%s)"};
// The kind of lookups the drawing code takes for materials of this form.
constexpr uint8_t kBRDFMaterialDefinitionKind = 4;
// Bit 0 draws the reflectance shading.
constexpr uint32_t kBRDFMaterialDisplayFlags = 17;

QFrame* NewBRDFColorPanel(QWidget* parent, const char* name, TColor color) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::Box);
  panel->setFixedSize(40, 20);
  panel->setCursor(Qt::PointingHandCursor);
  TOBRDFMaterialFeatureForm::SetPanelColor(panel, color);
  return panel;
}

// Returns the facet's own record, first creating one from its three corner normals if it has none.
// The pointer is fetched again after the insert because ownership has moved into the model.
TSysBRDF& BRDFMaterialOf(TSysModel& model, TSysFacet* f) {
  TSysBRDF* brdf = model.GetFacetBRDF(f);
  if (!brdf) {
    model.SetFacetBRDF(f, std::make_unique<TSysBRDF>(0, f->CornerNormals[0], f->CornerNormals[1], f->CornerNormals[2]));
    brdf = model.GetFacetBRDF(f);
  }
  return *brdf;
}

}  // namespace

// The components run from the high byte down: bits 16 to 23 come first and the low byte last, each
// scaled to 0 to 1. 0x00FF8000 gives (1.0, 0.502, 0.0).
TVector3f BRDFColorTriple(TColor color) {
  const auto c = static_cast<uint32_t>(color);
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>(c & 0xFF) / 255.0f};
}

TOBRDFMaterialFeatureForm::TOBRDFMaterialFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("BRDF Material"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OBRDFMaterial_Caption"));
  QWidget* p = PanelSettings;
  auto* grid = new QGridLayout(p);
  // The three edits feed the facet records: shine goes to ParameterA, phongconst to ParameterB and
  // mu to RefractiveIndex.
  shine = NewRangeEdit<TPBNumEdit>(p, "shine", -200, 200, 50, 0, 1);
  AddRow(grid, "LabelShine", "m", shine);
  phongconst = NewRangeEdit<TPBNumEdit>(p, "phongconst", -100, 100, 1, 0, 1);
  AddRow(grid, "LabelPhongConst", "c", phongconst);
  mu = NewRangeEdit<TPBNumEdit>(p, "mu", -10, 10, 2, 2, 0.01);
  AddRow(grid, "LabelMu", "mu", mu);
  ChBoxFixedDiffuse = new QCheckBox(QStringLiteral("Fixed Diffuse Color"), p);
  ChBoxFixedDiffuse->setObjectName(QStringLiteral("ChBoxFixedDiffuse"));
  PanelKd = NewBRDFColorPanel(p, "PanelKd", 0);
  int row = grid->rowCount();
  grid->addWidget(ChBoxFixedDiffuse, row, 0);
  grid->addWidget(PanelKd, row, 1);
  ChBoxFixedSpecular = new QCheckBox(QStringLiteral("Fixed Specular Color"), p);
  ChBoxFixedSpecular->setObjectName(QStringLiteral("ChBoxFixedSpecular"));
  PanelKs = NewBRDFColorPanel(p, "PanelKs", 0);
  // rowCount is read again for each pair, since the rows added in between have moved the end of
  // the grid.
  row = grid->rowCount();
  grid->addWidget(ChBoxFixedSpecular, row, 0);
  grid->addWidget(PanelKs, row, 1);
  PanelLight = NewBRDFColorPanel(p, "PanelLight", RGBColor(255, 255, 255));
  AddRow(grid, "LabelLight", "Light Color", PanelLight);
  PanelAmbient = NewBRDFColorPanel(p, "PanelAmbient", 0);
  AddRow(grid, "LabelAmbient", "Ambient Color", PanelAmbient);
  BtnLoad = NewButton(p, "BtnLoad", "Load", nullptr);
  BtnUpdate = NewButton(p, "BtnUpdate", "Update", nullptr);
  row = grid->rowCount();
  grid->addWidget(BtnLoad, row, 0);
  grid->addWidget(BtnUpdate, row, 1);
  // The stretch goes to an empty row behind the last one, which keeps the controls together at the
  // top.
  grid->setRowStretch(grid->rowCount(), 1);
  connect(BtnLoad, &QPushButton::clicked, this, [this] { BtnLoadClick(); });
  connect(BtnUpdate, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
  // A QFrame has no clicked signal, so the form watches the panels' mouse events in eventFilter
  // instead.
  for (QFrame* panel : {PanelKd, PanelKs, PanelLight, PanelAmbient}) panel->installEventFilter(this);
}

TOBRDFMaterialFeatureForm::~TOBRDFMaterialFeatureForm() = default;

TColor TOBRDFMaterialFeatureForm::PanelColor(const QFrame* panel) {
  // A panel without the property reads as 0, which is black.
  return static_cast<TColor>(panel->property("Color").toInt());
}

void TOBRDFMaterialFeatureForm::SetPanelColor(QFrame* panel, TColor color) {
  // The property is the stored value and the style sheet only shows it. The low byte is red here:
  // 0x000000FF paints rgb(255, 0, 0).
  panel->setProperty("Color", static_cast<int>(color));
  const auto c = static_cast<uint32_t>(color);
  panel->setStyleSheet(QStringLiteral("QFrame { background-color: rgb(%1, %2, %3); }")
                           .arg(c & 0xFF)
                           .arg((c >> 8) & 0xFF)
                           .arg((c >> 16) & 0xFF));
}

void TOBRDFMaterialFeatureForm::PanelColorClick(QFrame* panel) {
  TColor color = PanelColor(panel);
  // A cancelled choice leaves the panel as it was. A new colour reaches the facets only with the
  // next BtnUpdateClick.
  if (GetFeatureUIService().PickColor(color)) SetPanelColor(panel, color);
}

bool TOBRDFMaterialFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  // Only the event type is tested, so the release of any mouse button opens the colour choice.
  // Returning true ends the event here; everything else goes on to the base class.
  if (event->type() == QEvent::MouseButtonRelease)
    for (QFrame* panel : {PanelKd, PanelKs, PanelLight, PanelAmbient})
      if (watched == panel) {
        PanelColorClick(panel);
        return true;
      }
  return TOFeatureForm::eventFilter(watched, event);
}

void TOBRDFMaterialFeatureForm::Rebuild() {
  // The view's OpenGL context is made current before the cycle starts; without an assembly form or
  // a view this step is skipped.
  if (auto* assy = dynamic_cast<TAssyForm*>(FAssemblyForm); assy && assy->GetView()) assy->GetView()->MakeCurrent();
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kBRDFMaterialUnable.Text, kBRDFMaterialUnable.Text};
  // The translated text replaces the built-in one when there is an assembly form to ask.
  if (FAssemblyForm) cycle.Report.Text = FAssemblyForm->Text(kBRDFMaterialUnable.Key, kBRDFMaterialUnable.Text);
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    auto& definitions = output.BRDFDefinitions();
    // Clearing first means that repeated rebuilds still leave exactly one definition.
    definitions.clear();
    definitions.push_back(std::make_unique<TBRDFDefinition>());
    definitions.back()->Kind = kBRDFMaterialDefinitionKind;
    const auto m = static_cast<float>(shine->GetValue());
    const auto c = static_cast<float>(phongconst->GetValue());
    const auto n = static_cast<float>(mu->GetValue());
    // Only the three numbers are written here; the fixed, light and ambient colours wait for
    // BtnUpdateClick.
    for (TSysFacet* f : output.Facets) {
      TSysBRDF& brdf = BRDFMaterialOf(output, f);
      brdf.ParameterA = m;
      brdf.ParameterB = c;
      brdf.RefractiveIndex = n;
    }
  };
  cycle.AfterFinish = [this] {
    if (FOutputModel) FOutputModel->VertexProgramFlags = kBRDFMaterialDisplayFlags;
    // One frame through the accelerated renderer builds its reflectance
    // data; the switch is then off again.
    bool& accelerated = GlobalBaseProperty().UseAcceleration;
    accelerated = true;
    // Should the redraw throw, the guard still switches the global flag off, so that later drawing
    // does not stay in accelerated mode.
    struct TBRDFMaterialAccelerationGuard {
      bool& flag;
      bool value;
      ~TBRDFMaterialAccelerationGuard() { flag = value; }
    } guard{accelerated, false};
    if (FAssemblyForm) FAssemblyForm->Redraw();
    // The guard acts only at the end of the block, after the second redraw, so the flag is cleared
    // by hand to draw that frame without acceleration.
    accelerated = false;
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

void TOBRDFMaterialFeatureForm::LoadDefinitionFile(const std::string& fileName) {
  if (!FOutputModel) return;
  TBRDFDefinitionHeader header;
  // The header starts from the edits, so a value the loader does not write comes back to its edit
  // as it was.
  header.Shine = static_cast<float>(shine->GetValue());
  header.PhongConst = static_cast<float>(phongconst->GetValue());
  header.Mu = static_cast<float>(mu->GetValue());
  // The edits take what was read even when a later line is bad.
  struct TBRDFMaterialEditsGuard {
    // Declared after header, the guard is destroyed before it and can still read it, on a normal
    // return as well as during an exception.
    TOBRDFMaterialFeatureForm& form;
    TBRDFDefinitionHeader& header;
    ~TBRDFMaterialEditsGuard() {
      form.shine->SetValue(header.Shine);
      form.phongconst->SetValue(header.PhongConst);
      form.mu->SetValue(header.Mu);
    }
  } guard{*this, header};
  LoadBRDFDefinitionFile(fileName, header, *FOutputModel);
}

void TOBRDFMaterialFeatureForm::BtnLoadClick() {
  // The rebuild comes first so that there is an output model to load into; it has already happened
  // when the file dialog is cancelled.
  Rebuild();
  std::string fileName;
  if (!RunOpenDialog(std::string(), std::string(), "BRDF definition files (*.txt)|*.txt|All files|*", fileName)) return;
  LoadDefinitionFile(fileName);
  // Loading has put the file's numbers into the edits, and this spreads them and the panel colours
  // over the facets. If loading throws, this step is not reached: the edits then show what was
  // read, but the facets have not been updated from them.
  BtnUpdateClick();
}

void TOBRDFMaterialFeatureForm::BtnUpdateClick() {
  if (!FOutputModel) return;
  const auto m = static_cast<float>(shine->GetValue());
  const auto c = static_cast<float>(phongconst->GetValue());
  const auto n = static_cast<float>(mu->GetValue());
  for (TSysFacet* f : FOutputModel->Facets) {
    TSysBRDF& brdf = BRDFMaterialOf(*FOutputModel, f);
    brdf.ParameterA = m;
    brdf.ParameterB = c;
    brdf.RefractiveIndex = n;
    brdf.FixedDiffuse = ChBoxFixedDiffuse->isChecked();
    // The colour is stored only while its box is ticked; clearing the box turns the flag off and
    // leaves the last colour in the record.
    if (brdf.FixedDiffuse) brdf.FixedDiffuseColor = BRDFColorTriple(PanelColor(PanelKd));
    brdf.FixedSpecular = ChBoxFixedSpecular->isChecked();
    if (brdf.FixedSpecular) brdf.FixedSpecularColor = BRDFColorTriple(PanelColor(PanelKs));
    // The light and ambient colours, in the fields the drawing reads.
    brdf.DiffuseColor = BRDFColorTriple(PanelColor(PanelLight));
    brdf.SpecularColor = BRDFColorTriple(PanelColor(PanelAmbient));
  }
}

void TOBRDFMaterialFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // Registers the same key that Rebuild looks up for its failure message.
  if (FAssemblyForm) FAssemblyForm->RegisterText(kBRDFMaterialUnable.Key, kBRDFMaterialUnable.Text, filter);
}

void RegisterBRDFMaterialForm() {
  RegisterFeatureClass("TOBRDFMaterialFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOBRDFMaterialFeatureForm>(document); });
}

namespace {
// The comma expression runs the registration while the constant is initialised, before main in an
// ordinary program. The order among source files is not fixed, so RegisterFeatureClass must not
// depend on another file's globals being ready.
const bool kBRDFMaterialFormRegistered = (RegisterBRDFMaterialForm(), true);
}  // namespace
