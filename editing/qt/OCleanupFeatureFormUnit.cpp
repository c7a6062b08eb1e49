/*
 * Builds the mesh cleanup window from a table of rows, runs the cleanup on the output model in
 * each rebuild and draws marks over the view. The controls hold the settings: Settings() reads
 * them afresh for a rebuild, and the older tree-file layout at the end refers to them by object
 * name. A rebuild in a visible window writes its counts into the row labels, and Marks() reads
 * them back from there at drawing time. FApplyDeletions carries the choice of the buttons and of
 * FormShow() into the rebuild, so it has to be set before the rebuild starts.
 */
#include "editing/qt/OCleanupFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOCleanUpFeatureForm);

namespace {

constexpr TTextKey kModelIsNil{"Mordana_Common_ModelIsNil", "model is nil"};
constexpr TTextKey kPointCloud{"Mordana_Common_ModelIsAPointCloud", "model is a point cloud"};
constexpr TTextKey kOCleanupFeatureFormUnableToPerform{"Mordana_OCleanup_UnableToPerform",
                                                       "Unable to perform cleanup model"};

// The texts of one row. ColourBox, DeleteBox and CountLabel become object names, and
// OlderCleanupRecord() names the boxes by the same strings, so a renamed box no longer matches old
// files. ColourName is the visible text beside the colour box.
struct TRowControls {
  const char* Caption;
  const char* ColourBox;
  const char* ColourName;
  const char* DeleteBox;
  const char* CountLabel;
};

// The position in this table is the row index used everywhere: in kBoxColours, thresholds, units,
// the public control arrays and the settings and counts of the operation. Moving a row means
// moving its entry in all of them, and the rows picked out by number in the constructor too.
constexpr TRowControls kRows[kCleanupRows] = {
    {"Multiple vertex use", "ChBoxMultVertexUse", "Maroon+2", "ChBoxDelMultVertexUse", "LabelMultVertexUseCount"},
    {"Bad configuration", "ChBoxBadConfigs", "Maroon+1", "ChBoxDelBadConfigs", "LabelBadConfigsCount"},
    {"Equal coordinates", "ChBoxEqualCoords", "Aqua", "ChBoxDelEqualCoords", "LabelEqualCoordsCount"},
    {"Line triangles", "ChBoxLineTriangles", "Maroon", "ChBoxDelLineTriangles", "LabelLineTrianglesCount"},
    {"Folding triangles", "ChBoxFoldingTriangles", "Maroon +3", "ChBoxDelFoldingTriangles",
     "LabelFoldingTrianglesCount"},
    {"Duplicate facets", "ChBoxDuplicates", "Teal", "ChBoxDelDuplicates", "LabelDuplicateFacets"},
    {"Complexes", "ChBoxComplexes", "Red", "ChBoxDelComplexes", "LabelComplexesCount"},
    {"Invalid facets", "ChBoxInvalidFacets", "Green", "ChBoxDelInvalidFacets", "LabelInvalidFacetsCount"},
    {"Slivers", "ChBoxSlivers", "Blue", "ChBoxDelSlivers", "LabelSliversCount"},
    {"Planar slivers", "ChBoxPlanarSlivers", "Yellow", "ChBoxDelPlanarSlivers", "LabelPlanarSliversCount"},
    {"Small facets", "ChBoxSmallFacets", "White", "ChBoxDelSmallFacets", "LabelSmallFacetsCount"},
    {"Superfluous facets", "ChBoxSuperfluousFacets", "Purple", "ChBoxDelSuperfluousFacets",
     "LabelSuperfluousFacetsCount"},
    {"Dents", "ChBoxDents", "Fusia", "ChBoxDelDents", "LabelDentsCount"},
};

// The colour each row's box is shown in (Windows colour values).
constexpr uint32_t kBoxColours[kCleanupRows] = {0x000082, 0x000081, 0xFFFF00, 0x000080, 0x000083, 0x808000, 0x0000FF,
                                                0x008000, 0xFF0000, 0x00FFFF, 0xFFFFFF, 0x800080, 0xFF00FF};

// The lowest byte is red and the third is blue, the reverse of the usual RGB notation. For example
// 0x808000 gives red 0, green 128, blue 128, which is teal.
QColor QtColour(uint32_t c) {
  return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

}  // namespace

TOCleanUpFeatureForm::TOCleanUpFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Cleanup Mesh"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCleanup_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* group = new QGroupBox(QStringLiteral(" Feature "), PanelSettings);
  group->setObjectName(QStringLiteral("GroupBoxFeature"));
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(2);
  // Column 0 has no heading because it holds the row captions; the four headings take columns 1 to
  // 4.
  int column = 1;
  for (const char* head : {"Color", "Count", "Thresholds", "Delete"})
    grid->addWidget(NewLabel(group, (std::string("LabelHead") + head).c_str(), head), 0, column++);

  auto threshold = [&](const char* name, double value, int decimals) {
    return NewRangeEdit<TPBNumEdit>(group, name, 0, 1000000, value, decimals);
  };
  EditEqualCoords = threshold("EditEqualCoords", 0.0015, 6);
  EditLineTriangles = threshold("EditLineTriangles", 0.001, 6);
  EditFoldingTriangles = NewRangeEdit<TPBNumEdit>(group, "EditFoldingTriangles", 0, 180, 10, 2);
  EditSlivers = NewRangeEdit<TPBNumEdit>(group, "EditSlivers", 0, 1, 0.1, 4);
  EditPlanarSlivers = NewRangeEdit<TPBNumEdit>(group, "EditPlanarSlivers", 0, 1, 0.01, 4);
  EditSmallFacets = NewRangeEdit<TPBNumEdit>(group, "EditSmallFacets", 0, 0.99, 0.5, 2);
  EditSuperfluousFacets = NewRangeEdit<TPBNumEdit>(group, "EditSuperfluousFacets", 0, 1, 0.9999, 8);
  EditNormals = NewRangeEdit<TPBNumEdit>(group, "EditNormals", 0, 1, 0.999999, 8);
  // One entry per row, null where the row has no threshold. Row 11 is null as well although it has
  // two edits, since the loop below places that pair itself.
  const std::array<QWidget*, kCleanupRows> thresholds = {
      nullptr,         nullptr, EditEqualCoords, EditLineTriangles, EditFoldingTriangles,
      nullptr,         nullptr, nullptr,         EditSlivers,       EditPlanarSlivers,
      EditSmallFacets, nullptr, nullptr};
  // The entries after "deg" are null, and a null unit gets no label.
  const char* units[kCleanupRows] = {nullptr, nullptr, "mm", "mm", "deg"};
  // The grid row runs apart from the table index r: it starts at 1 below the headings and gains
  // one more at the separator. Row 7 thus lands on grid row 8, the line on 9 and row 8 on 10.
  int row = 1;
  for (int32_t r = 0; r < kCleanupRows; ++r, ++row) {
    if (r == 8) {
      auto* bevel = new QFrame(group);
      bevel->setObjectName(QStringLiteral("Bevel1"));
      bevel->setFrameShape(QFrame::HLine);
      bevel->setFrameShadow(QFrame::Sunken);
      grid->addWidget(bevel, row++, 0, 1, 5);
    }
    const TRowControls& c = kRows[r];
    grid->addWidget(NewLabel(group, (std::string("LabelRow") + c.ColourBox).c_str(), c.Caption), row, 0);
    QCheckBox* colour = NewCheckBox(group, c.ColourBox, c.ColourName, /*checked=*/false);
    // The caption of the colour box is painted in the colour it names, so the box also serves as
    // the legend for its marks.
    QPalette palette = colour->palette();
    palette.setColor(QPalette::WindowText, QtColour(kBoxColours[r]));
    colour->setPalette(palette);
    // Row 10 is the white one: its text would hardly show on a light window, so this box alone
    // fills its background, with a dark grey.
    colour->setAutoFillBackground(r == 10);
    if (r == 10) {
      palette.setColor(QPalette::Window, QColor(96, 96, 96));
      colour->setPalette(palette);
    }
    ColourBoxes[r] = colour;
    grid->addWidget(colour, row, 1);
    CountLabels[r] = NewLabel(group, c.CountLabel, "0");
    CountLabels[r]->setMinimumWidth(50);
    grid->addWidget(CountLabels[r], row, 2);
    if (r == 11) {
      auto* pair = new QHBoxLayout;
      pair->addWidget(EditSuperfluousFacets);
      pair->addWidget(NewLabel(group, "LabelNormals", "Normals"));
      pair->addWidget(EditNormals);
      grid->addLayout(pair, row, 3);
    } else if (QWidget* edit = thresholds[r]) {
      auto* pair = new QHBoxLayout;
      pair->addWidget(edit);
      if (units[r]) pair->addWidget(NewLabel(group, (std::string("LabelUnit") + c.ColourBox).c_str(), units[r]));
      grid->addLayout(pair, row, 3);
    }
    DeleteBoxes[r] = NewCheckBox(group, c.DeleteBox, "", /*checked=*/false);
    grid->addWidget(DeleteBoxes[r], row, 4, Qt::AlignHCenter);
  }
  settings->addWidget(group);
  ChBoxBigShow = NewCheckBox(PanelSettings, "ChBoxBigShow", "Big show", false);
  settings->addWidget(ChBoxBigShow);
  settings->addStretch(1);

  // Needs the General panel to have its vertical layout already, set up by the base constructor;
  // index 1 puts the box directly after the first entry there.
  chboxSkip = NewCheckBox(PanelGeneral, "chboxSkip", "Skip", false);
  qobject_cast<QVBoxLayout*>(PanelGeneral->layout())->insertWidget(1, chboxSkip);

  // Duplicate facets is the one kind ticked for deletion on a new form; the loop above left the
  // other Delete boxes clear.
  DeleteBoxes[5]->setChecked(true);
  // A form made hidden (the usual case) repairs on its first rebuild.
  FApplyDeletions = !isVisible();
  // A colour box affects only the drawing. Marks() reads the boxes at each draw, so a redraw is
  // enough and the mesh is not inspected again.
  for (QCheckBox* box : ColourBoxes)
    connect(box, &QCheckBox::toggled, this, [this] {
      if (FAssemblyForm) FAssemblyForm->Redraw();
    });
}

TOCleanUpFeatureForm::~TOCleanUpFeatureForm() = default;

TCleanupSettings TOCleanUpFeatureForm::Settings() const {
  TCleanupSettings s;
  for (int32_t r = 0; r < kCleanupRows; ++r) {
    s.Colour[r] = ColourBoxes[r]->isChecked();
    s.Delete[r] = DeleteBoxes[r]->isChecked();
  }
  // The edits are narrowed to float here, so a threshold such as 0.999999 reaches the operation
  // with single precision only.
  auto value = [](const TPBNumEdit* e) { return static_cast<float>(e->GetValue()); };
  s.EqualCoords = value(EditEqualCoords);
  s.LineTriangles = value(EditLineTriangles);
  s.FoldingTriangles = value(EditFoldingTriangles);
  s.Slivers = value(EditSlivers);
  s.PlanarSlivers = value(EditPlanarSlivers);
  s.SmallFacets = value(EditSmallFacets);
  s.SuperfluousFacets = value(EditSuperfluousFacets);
  s.Normals = value(EditNormals);
  return s;
}

// Sets up the cycle and leaves the run to RunRebuildCycle(). The work sits in Operate, which reads
// the controls when it is called, not when the cycle is put together.
void TOCleanUpFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kOCleanupFeatureFormUnableToPerform.Key,
                  kOCleanupFeatureFormUnableToPerform.Text};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // Inspect() reports its progress from zero, so the gauge position at the start is added to
    // each value. Without a gauge the offset stays 0.
    float start = 0;
    if (gauge) {
      gauge->SetProgress(GetProgressMin());
      start = static_cast<float>(gauge->GetProgress());
    }
    const bool skip = chboxSkip->isChecked();
    // A skipped or empty model passes through as it is: no links, no counts, no new normals. The
    // labels then keep the numbers of the last inspection, and the gauge still runs to its end.
    if (!skip && output.Vertices.Count > 0) {
      // Thrown before anything in the model is touched, so a point cloud comes out of this step
      // unchanged.
      if (output.IsPointCloud()) throw Exception(FormText(FAssemblyForm, kPointCloud));
      // The links between vertices and facets are built first, so that both ways of running the
      // operation find them for the mesh as it is now.
      output.BuildVertexFacetLinks(/*UsePool=*/true);
      FOperation.Settings = Settings();
      // Only a visible window needs counts, so a hidden one takes the silent run, which reports no
      // progress and leaves the labels alone.
      if (isVisible()) {
        const TCleanupCounts counts =
            FOperation.Inspect(output, FApplyDeletions, [&](float p) { SetProgress(gauge, start + p); });
        // An entry without a value leaves its label as it was, so the label can still show the
        // number from an earlier run.
        for (int32_t r = 0; r < kCleanupRows; ++r)
          if (counts[r]) CountLabels[r]->setText(QString::number(*counts[r]));
      } else {
        FOperation.RunSilent(output);
      }
      // The cleanup may have removed or changed facets, so the facet and vertex normals are
      // computed again from the mesh that remains.
      output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    }
    if (gauge) gauge->SetProgress(GetProgressMax());
  };
  // Without an output model the cycle operates on nothing: that is a
  // failure of its own.
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception(FormText(FAssemblyForm, kModelIsNil));
  };
  RunRebuildCycle(cycle);
}

// Shows the form with an inspection that does not apply the gated repairs. The flag is lowered
// before the base call, so a rebuild started there is covered too, and afterwards it gets back the
// value it had.
void TOCleanUpFeatureForm::FormShow() {
  const bool remembered = FApplyDeletions;
  FApplyDeletions = false;
  TOFeatureForm::FormShow();
  Rebuild();
  FApplyDeletions = remembered;
}

// The flag is raised before the base handler, so that a rebuild started from there may already
// repair. BtnApplyClick() keeps the same order.
void TOCleanUpFeatureForm::BtnOKClick() {
  FApplyDeletions = true;
  TOFeatureForm::BtnOKClick();
}

void TOCleanUpFeatureForm::BtnApplyClick() {
  FApplyDeletions = true;
  TOFeatureForm::BtnApplyClick();
}

// Collects the marks for the present output model and changes nothing in the form. Without an
// output model both vectors are left as they were passed in.
void TOCleanUpFeatureForm::Marks(std::vector<TCleanupArrow>& arrows, std::vector<TCleanupSphere>& spheres) const {
  if (!FOutputModel) return;
  std::array<bool, kCleanupRows> colour{};
  TCleanupCounts counts;
  for (int32_t r = 0; r < kCleanupRows; ++r) {
    colour[r] = ColourBoxes[r]->isChecked();
    // The labels are the only place where the form keeps the counts, so their text has to stay
    // readable as a number.
    counts[r] = LabelNumber(CountLabels[r]);
  }
  CleanupMarks(*FOutputModel, colour, counts, ChBoxBigShow->isChecked(), arrows, spheres);
}

void TOCleanUpFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // The marks belong to mode 0 alone; in other modes the base drawing is all that happens.
  if (mode != 0) return;
  std::vector<TCleanupArrow> arrows;
  std::vector<TCleanupSphere> spheres;
  Marks(arrows, spheres);
  // With nothing to mark, the function returns before it changes any OpenGL state.
  if (arrows.empty() && spheres.empty()) return;
  // Without blending the marks cover what lies behind them, and without culling their triangles
  // show from both sides. Lighting gives the spheres and arrows their shading.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  for (const TCleanupSphere& s : spheres) DrawSphere3D(s.Centre, s.Colour, 10, 0.5f);
  for (const TCleanupArrow& a : arrows) DrawArrow3D(a.From, a.To, a.Shaft, a.Head, 30, a.HeadLength, a.ShaftRadius);
}

void TOCleanUpFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The three texts are registered with the document, so a form without one registers only what
  // the base class does.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kModelIsNil, kPointCloud, kOCleanupFeatureFormUnableToPerform})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// Describes the version 1 record as fixed positions, each tied to a control by its object name.
// The positions belong to files already written, so they must not be moved when the form changes.
TFixedRecordLayout OlderCleanupRecord() {
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  using T = TFixedFieldType;
  // A Bool takes one byte and a Single four, and each Single starts at a multiple of four.
  // EditSlivers at 8 fills bytes 8 to 11, so its Delete box follows at 12; after the box at 13 the
  // next Single waits until 16. Controls not listed here get no value from such a record.
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"),
                   ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected"),
                   ControlField(3, T::Bool, "ChBoxComplexes"),
                   ControlField(4, T::Bool, "ChBoxDelComplexes"),
                   ControlField(5, T::Bool, "ChBoxInvalidFacets"),
                   ControlField(7, T::Bool, "ChBoxSlivers"),
                   ControlField(8, T::Single, "EditSlivers"),
                   ControlField(12, T::Bool, "ChBoxDelSlivers"),
                   ControlField(13, T::Bool, "ChBoxPlanarSlivers"),
                   ControlField(16, T::Single, "EditPlanarSlivers"),
                   ControlField(20, T::Bool, "ChBoxDelPlanarSlivers"),
                   ControlField(21, T::Bool, "ChBoxSmallFacets"),
                   ControlField(24, T::Single, "EditSmallFacets"),
                   ControlField(28, T::Bool, "ChBoxDelSmallFacets"),
                   ControlField(29, T::Bool, "ChBoxSuperfluousFacets"),
                   ControlField(32, T::Single, "EditSuperfluousFacets"),
                   ControlField(36, T::Bool, "ChBoxDelSuperfluousFacets"),
                   ControlField(40, T::Single, "EditNormals"),
                   ControlField(44, T::Bool, "ChBoxDents"),
                   ControlField(45, T::Bool, "ChBoxDelDents")};
  return layout;
}

}  // namespace

// The factory creates the form with the document as its owner and no window, so it starts hidden.
// Records of version 1 are read through the older layout.
void RegisterCleanupForm() {
  RegisterFeatureClass("TOCleanUpFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCleanUpFeatureForm>(document); });
  RegisterTreeFileKind(afOCleanup, OperationFormRecord(afOCleanup, 2, OlderCleanupRecord()));
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised
// and then yields true; the constant exists only for that effect.
const bool kOCleanupFeatureFormRegistered = (RegisterCleanupForm(), true);
}  // namespace
