/*
 * Builds two tabbed editors, one for a triangulation feature and one for a hole-closing feature,
 * and registers both under their class names while the program initialises. Each constructor
 * creates the controls first and wires them afterwards, because the wiring walks the finished
 * widget tree. Settings then travel in two directions: GetSettingsFromFeature fills the controls
 * from the feature and CopySettingsToFeature writes them back. FLoadingSettings is shared by both
 * paths, so that values being loaded do not count as edits by the user. Which tabs and edits are
 * available is derived from the check boxes, again after clicks and in FormShow, and is not stored
 * separately.
 */
#include "scanproc/qt/OScanContainerFeatureBaseFormsUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/FormatText.h"
#include "scanproc/features/OHoleCloseContainerFeatureUnit.h"
#include "scanproc/features/OTriangulateContainerFeatureUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// A tab's page with its own grid; rows are added from the top, the rest of
// the page stays empty.
class TGridPage {
 public:
  // The object is only a handle for building: the page belongs to the tab widget and the grid to
  // the page's layout. A TGridPage can therefore be a local variable, and the widgets outlive it.
  TGridPage(QTabWidget* tabs, const char* name, const char* caption) : page_(new QWidget(tabs)) {
    page_->setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(page_);
    grid_ = new QGridLayout;
    outer->addLayout(grid_);
    // The stretch below the grid takes the spare height; without it the rows would spread over the
    // whole page.
    outer->addStretch(1);
    tabs->addTab(page_, QString::fromLatin1(caption));
  }
  QWidget* Page() const { return page_; }
  QGridLayout* Grid() const { return grid_; }

 private:
  QWidget* page_;
  QGridLayout* grid_;
};

// A group box with a grid, placed on Grid's next row across both columns.
QGridLayout* AddGroup(QWidget* parent, QGridLayout* grid, const char* name, const char* caption) {
  // The inner grid is installed on the box, so a widget added to it later becomes a child of the
  // box, even when it was created with the page as parent. Callers can go on passing the page as
  // parent for grouped controls.
  auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* inner = new QGridLayout(box);
  // rowCount is one past the last row, so the box lands below whatever the grid already holds.
  grid->addWidget(box, grid->rowCount(), 0, 1, 2);
  return inner;
}

// A numeric edit with its spin button and range on Grid's next row beside
// its label; Decimals 0 for the edits of whole numbers.
TPBSuperSpin* AddNumber(QWidget* parent, QGridLayout* grid, const char* name, const char* caption, long double min,
                        long double max, long double increment, int32_t decimals, QLabel** label = nullptr) {
  // The row is read once, before the label goes in. Adding the label raises rowCount, so reading
  // it again for the edit would put the edit one row below its label.
  const int row = grid->rowCount();
  // Skips the first four characters of the name, the "Edit" prefix: "EditMu" gives "lblMu". A name
  // passed here must have at least four characters, and a different prefix would leave a mangled
  // label name.
  const std::string labelName = std::string("lbl") + (name + 4);
  QLabel* l = NewLabel(parent, labelName.c_str(), caption);
  grid->addWidget(l, row, 0);
  // Handed out for callers that must enable and disable the label together with its edit.
  if (label) *label = l;
  auto* edit = new TPBSuperSpin(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(min);
  edit->SetMaxValue(max);
  edit->SetDecimals(decimals);
  edit->SetIncrement(increment);
  grid->addWidget(edit, row, 1);
  return edit;
}

// Spans both columns because a check box carries its own caption and needs no separate label. It
// starts unchecked; the feature's value arrives with GetSettingsFromFeature.
QCheckBox* AddCheck(QWidget* parent, QGridLayout* grid, const char* name, const char* caption) {
  QCheckBox* box = NewCheckBox(parent, name, caption, false);
  grid->addWidget(box, grid->rowCount(), 0, 1, 2);
  return box;
}

// Rounds to the nearest whole number instead of cutting off, so 2.9999 gives 3 where a plain cast
// would give 2. In the default rounding mode an exact half goes to the even neighbour: 2.5 gives 2
// and 3.5 gives 4. The edits read through this have upper limits of at most 10000000, which fits
// the 32-bit result.
int32_t Rounded(const TPBSuperSpin* edit) { return static_cast<int32_t>(std::nearbyint(edit->GetValue())); }

}  // namespace

// ---- Triangulate container

TOTriangulateContainerFeatureBaseForm::TOTriangulateContainerFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  // The constructor works in two stages: the Build methods create the pages and set the member
  // pointers, then the signals are connected. A control added after the second stage would miss
  // the loops that enable Apply.
  setWindowTitle(QStringLiteral("Triangulation Container "));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(ClientPanel);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  client->addWidget(PageControl);
  // The order of these calls is the order of the tabs, with the overview first.
  BuildOverview();
  BuildNeighbourhood();
  BuildAlignSubscans();
  BuildCheckOcclusion();
  BuildSwapEdges();
  BuildTriangulate();
  BuildAverageSubscans();
  BuildResolution();

  // The six step switches. They listen to clicked, which setChecked does not emit, so loading a
  // feature or correcting one box from SwitchClick does not run SwitchClick again.
  for (QCheckBox* box : {ChBoxTriangulateNeighbourhood, ChBoxAlignSubscans, ChBoxCheckOcclusion, ChBoxSwapEdges,
                         ChBoxTriangulate, ChBoxAverageSubscans})
    connect(box, &QCheckBox::clicked, this, [this, box] { SwitchClick(box); });
  connect(ChBoxEnableMaxEdgeLength, &QCheckBox::clicked, this, [this] { ChBoxEnableMaxEdgeLengthClick(); });
  connect(ChBoxUseDynamicSmoothing, &QCheckBox::clicked, this, [this] { ChBoxUseDynamicSmoothingClick(); });
  connect(BtnBrowseCalibFile, &QPushButton::clicked, this, [this] { BtnBrowseCalibFileClick(); });
  // Both Browse buttons share one handler, since the two tabs show the same calibration file.
  connect(BtnBrowseCalibFile2, &QPushButton::clicked, this, [this] { BtnBrowseCalibFileClick(); });
  // Any change enables Apply.
  const auto changed = [this] {
    // Spin edits report through OnChangeValue, which is not tied to a user's click; the flag keeps
    // values written by GetSettingsFromFeature from enabling Apply.
    if (!FLoadingSettings) SetApplyEnabled(true);
  };
  // findChildren searches all levels, so boxes inside the debug groups are found as well. The step
  // switches now have two connections; Qt runs them in the order they were made, so SwitchClick
  // has settled the boxes before Apply is enabled.
  for (QCheckBox* box : PageControl->findChildren<QCheckBox*>()) connect(box, &QCheckBox::clicked, this, changed);
  for (TPBSuperSpin* edit : PageControl->findChildren<TPBSuperSpin*>())
    edit->OnChangeValue = [changed](TObject*) { changed(); };
  // textEdited reports typing but not setText, so loading a file name does not enable Apply. The
  // Browse handler uses setText and therefore has to enable Apply itself.
  connect(EditCalibFile, &QLineEdit::textEdited, this, changed);
  // textChanged, in contrast to textEdited, covers both typing and setText. The read-only copy on
  // the occlusion tab thus follows loading, browsing and typing through this one connection.
  connect(EditCalibFile, &QLineEdit::textChanged, EditCalibFileShown, [this](const QString& text) {
    EditCalibFileShown->setText(text);
    // The file's name, not the start of its folder, when the path is long.
    EditCalibFileShown->end(false);
  });
  // activated is emitted for a choice by the user, not for setCurrentIndex, so this needs no help
  // from the loading flag.
  connect(ComboReduceType, &QComboBox::activated, this, changed);
}

// One switch for each optional step. UpdateTabVisibility pairs them with their pages, so a new
// step needs a box here, a page, an entry there, a place in the constructor's switch list and a
// line in both settings methods.
void TOTriangulateContainerFeatureBaseForm::BuildOverview() {
  TGridPage page(PageControl, "TabOverview", "Overview");
  TabOverview = page.Page();
  ChBoxTriangulateNeighbourhood =
      AddCheck(TabOverview, page.Grid(), "ChBoxTriangulateNeighbourhood", "Triangulate neighbourhood");
  ChBoxAlignSubscans = AddCheck(TabOverview, page.Grid(), "ChBoxAlignSubscans", "Align subscans");
  ChBoxCheckOcclusion = AddCheck(TabOverview, page.Grid(), "ChBoxCheckOcclusion", "Check occlusion");
  ChBoxSwapEdges = AddCheck(TabOverview, page.Grid(), "ChBoxSwapEdges", "Swap / smooth edge");
  ChBoxTriangulate = AddCheck(TabOverview, page.Grid(), "ChBoxTriangulate", "Triangulate");
  ChBoxAverageSubscans = AddCheck(TabOverview, page.Grid(), "ChBoxAverageSubscans", "Average subscans");
}

// Two switches on this page control other fields: the edge length switch governs the factor, and
// dynamic smoothing governs the two levels with their labels. The dependent state is set by the
// click handlers and again by FormShow.
void TOTriangulateContainerFeatureBaseForm::BuildNeighbourhood() {
  TGridPage page(PageControl, "TabNeighbourhood", "Neighbourhood");
  TabNeighbourhood = page.Page();
  QWidget* p = TabNeighbourhood;
  QGridLayout* g = page.Grid();
  ChBoxEnableMaxEdgeLength = AddCheck(p, g, "ChBoxEnableMaxEdgeLength", "Enable max edge length");
  EditNeighbourhoodFactor = AddNumber(p, g, "EditNeighbourhoodFactor", "Edge length factor", 0, 1000, 0.1L, 2);
  ChBoxRemoveLoosePts = AddCheck(p, g, "ChBoxRemoveLoosePts", "Remove loose points");
  ChBoxUseDynamicSmoothing = AddCheck(p, g, "ChBoxUseDynamicSmoothing", "Use dynamic smoothing");
  EditDynamicLevelStereo =
      AddNumber(p, g, "EditDynamicLevelStereo", "Stereo level", 0, 1, 0.01L, 2, &lblDynamicLevelStereo);
  EditDynamicLevelSingle =
      AddNumber(p, g, "EditDynamicLevelSingle", "Single level", 0, 1, 0.01L, 2, &lblDynamicLevelSingle);
  // Starts greyed to match the unchecked switch. The casts give the braced list a single element
  // type, as labels and edits are different classes.
  for (QWidget* w : {static_cast<QWidget*>(lblDynamicLevelStereo), static_cast<QWidget*>(EditDynamicLevelStereo),
                     static_cast<QWidget*>(lblDynamicLevelSingle), static_cast<QWidget*>(EditDynamicLevelSingle)})
    w->setEnabled(false);
  QGridLayout* debug = AddGroup(p, g, "GroupNeighbourhoodDebug", "For Debug");
  // The first two rows of the group are placed by hand: the label in row 0, the path and its
  // button in row 1. AddNumber below then finds a rowCount of 2 and continues in row 2, so the
  // fixed rows have to be filled first.
  debug->addWidget(NewLabel(p, "lblCalibFile", "Default Calib File"), 0, 0);
  EditCalibFile = new QLineEdit(p);
  EditCalibFile->setObjectName(QStringLiteral("EditCalibFile"));
  EditCalibFile->setMinimumWidth(220);
  debug->addWidget(EditCalibFile, 1, 0);
  BtnBrowseCalibFile = NewButton(p, "BtnBrowseCalibFile", "Browse...", nullptr);
  debug->addWidget(BtnBrowseCalibFile, 1, 1);
  // The range begins at -1, not at 0, and Rounded passes a negative value on to the feature
  // unchanged.
  EditNeighbourhoodIterations = AddNumber(p, debug, "EditNeighbourhoodIterations", "Iterations", -1, 10000000, 1, 0);
}

// Edits created with 0 decimals, here the iterations and the points per subscan, are read back
// with Rounded; the cutoff has 3 decimals and is copied as a double. Changing the decimals of an
// edit means checking how CopySettingsToFeature reads it.
void TOTriangulateContainerFeatureBaseForm::BuildAlignSubscans() {
  TGridPage page(PageControl, "TabAlignSubscans", "Align Subscans");
  TabAlignSubscans = page.Page();
  QWidget* p = TabAlignSubscans;
  QGridLayout* g = page.Grid();
  EditSubscanAlignMaxIterations = AddNumber(p, g, "EditSubscanAlignMaxIterations", "Max iterations", 0, 1000, 1, 0);
  EditPtsPerSubscan = AddNumber(p, g, "EditPtsPerSubscan", "Points per subscan", 0, 10000000, 100, 0);
  ChBoxAllPts = AddCheck(p, g, "ChBoxAllPts", "All points");
  EditCutOff = AddNumber(p, g, "EditCutOff", "Cutoff", 0, 100, 0.01L, 3);
  ChBoxOnlyUseStereoPts = AddCheck(p, g, "ChBoxOnlyUseStereoPts", "Only use stereo points");
  ChBoxAxisBasedAlignment = AddCheck(p, g, "ChBoxAxisBasedAlignment", "Axis based alignment");
}

void TOTriangulateContainerFeatureBaseForm::BuildCheckOcclusion() {
  TGridPage page(PageControl, "TabCheckOcclusion", "Check Occlusion");
  TabCheckOcclusion = page.Page();
  QWidget* p = TabCheckOcclusion;
  QGridLayout* g = page.Grid();
  EditLaserHalfWidth = AddNumber(p, g, "EditLaserHalfWidth", "Laser Half-Width", 0, 2, 0.01L, 2);
  EditNumOfGoodVeInFa = AddNumber(p, g, "EditNumOfGoodVeInFa", "Level", 1, 3, 1, 0);
  EditOcclusionCheckInitStep = AddNumber(p, g, "EditOcclusionCheckInitStep", "Stop distance", 0, 1, 0.005L, 3);
  EditOcclusionCheckDotProdThresh =
      AddNumber(p, g, "EditOcclusionCheckDotProdThresh", "Dot prod thresh", 0, 1, 0.01L, 2);
  ChBoxOcclusionCheckKeepFacets = AddCheck(p, g, "ChBoxOcclusionCheckKeepFacets", "Keep facets");
  // The check reads the calibration file too.
  const int row = g->rowCount();
  // Label and button share this row and the path takes the next one across both columns. The row
  // number is kept in a variable because rowCount moves on with the first widget added.
  g->addWidget(NewLabel(p, "lblCalibFile2", "Default Calib File"), row, 0);
  BtnBrowseCalibFile2 = NewButton(p, "BtnBrowseCalibFile2", "Browse...", nullptr);
  g->addWidget(BtnBrowseCalibFile2, row, 1);
  // A display of EditCalibFile, not a second setting: CopySettingsToFeature reads the path from
  // EditCalibFile alone. Read-only and without focus, it cannot be typed in and is skipped by the
  // Tab key; its text comes from the textChanged connection made in the constructor.
  EditCalibFileShown = new QLineEdit(p);
  EditCalibFileShown->setObjectName(QStringLiteral("EditCalibFileShown"));
  EditCalibFileShown->setReadOnly(true);
  EditCalibFileShown->setFocusPolicy(Qt::NoFocus);
  g->addWidget(EditCalibFileShown, row + 1, 0, 1, 2);
}

// The lower limit for iterations is 1 here, so the step is turned off by its switch on the
// overview and not by entering zero.
void TOTriangulateContainerFeatureBaseForm::BuildSwapEdges() {
  TGridPage page(PageControl, "TabSwapEdges", "Swap / Smooth Edges");
  TabSwapEdges = page.Page();
  QWidget* p = TabSwapEdges;
  QGridLayout* g = page.Grid();
  EditEdgeSwapIterations = AddNumber(p, g, "EditEdgeSwapIterations", "Iterations", 1, 10, 1, 0);
  EditEdgeSwapLevel = AddNumber(p, g, "EditEdgeSwapLevel", "Smoothing Level", 0, 1, 0.1L, 2);
  ChBoxOnlyEdgeSwap = AddCheck(p, g, "ChBoxOnlyEdgeSwap", "Only swap edges");
}

// Page for the triangulation step. Its switch is also tied to the averaging switch, see
// SwitchClick, so the page can appear or vanish through a click on either box.
void TOTriangulateContainerFeatureBaseForm::BuildTriangulate() {
  TGridPage page(PageControl, "TabTriangulate", "Triangulate");
  TabTriangulate = page.Page();
  QWidget* p = TabTriangulate;
  QGridLayout* g = page.Grid();
  EditMu = AddNumber(p, g, "EditMu", "Mu", 1.5L, 100, 0.5L, 2);
  EditMaxTriangulateRadius =
      AddNumber(p, g, "EditMaxTriangulateRadius", "Max radius for triangulation", 0, 100, 0.05L, 3);
  EditRadiusForFlatness = AddNumber(p, g, "EditRadiusForFlatness", "Radius for flatness", 0, 100, 0.05L, 3);
  EditStepsForFlatness = AddNumber(p, g, "EditStepsForFlatness", "Steps for flatness", 1, 1000, 1, 0);
  EditBadFlatessVerticesPercent =
      AddNumber(p, g, "EditBadFlatessVerticesPercent", "Bad flaness to be removed  (%)", 0, 100, 0.1L, 2);
  // The dot product of two unit vectors lies between -1 and 1, so the limits admit the full range,
  // unlike the occlusion threshold, which starts at 0.
  EditMinNeighbourVeDotProd =
      AddNumber(p, g, "EditMinNeighbourVeDotProd", "Min neighbour vertex dot product", -1, 1, 0.05L, 2);
  // A spin step of 1 does not make this a whole number: it keeps 2 decimals and is copied as a
  // double, so 12.5 is a valid length and must not go through Rounded.
  EditHoleCloseMaxBoundaryLength =
      AddNumber(p, g, "EditHoleCloseMaxBoundaryLength", "Max bound. length for hole closing", 0, 100000, 1, 2);
  QGridLayout* debug = AddGroup(p, g, "GroupTriangulateDebug", "For Debug");
  EditTriangulateIterations = AddNumber(p, debug, "EditTriangulateIterations", "Iterations", -1, 10000000, 1, 0);
  ChBoxColorSelectedNeighbours = AddCheck(p, debug, "ChBoxColorSelectedNeighbours", "Color selected neighbours");
  ChBoxCloseSmallHoles = AddCheck(p, debug, "ChBoxCloseSmallHoles", "Close small holes");
}

// Page for the averaging step; SwitchClick keeps it from being switched on by a click without
// triangulation. The three step lengths are separate settings, each limited to the range 0 to 1.
void TOTriangulateContainerFeatureBaseForm::BuildAverageSubscans() {
  TGridPage page(PageControl, "TabAverageSubscans", "Average Subscans");
  TabAverageSubscans = page.Page();
  QWidget* p = TabAverageSubscans;
  QGridLayout* g = page.Grid();
  EditSubscanAverMaxDistThresh =
      AddNumber(p, g, "EditSubscanAverMaxDistThresh", "Max Distance Threshold", 0, 5, 0.05L, 3);
  EditAverageSubscansIterations = AddNumber(p, g, "EditAverageSubscansIterations", "Iterations", 0, 1000, 1, 0);
  EditAverageSubscansStepLength1 = AddNumber(p, g, "EditAverageSubscansStepLength1", "Step length 1", 0, 1, 0.1L, 2);
  EditAverageSubscansStepLength2 = AddNumber(p, g, "EditAverageSubscansStepLength2", "Step length 2", 0, 1, 0.1L, 2);
  EditAverageSubscansStepLength3 = AddNumber(p, g, "EditAverageSubscansStepLength3", "Step length 3", 0, 1, 0.1L, 2);
  QGridLayout* debug = AddGroup(p, g, "GroupAverageDebug", "For debug");
  ChBoxClearSelections = AddCheck(p, debug, "ChBoxClearSelections", "Clear selections");
  ChBoxUseSubscanBoundWeight = AddCheck(p, debug, "ChBoxUseSubscanBoundWeight", "Use subscan boundary weight");
}

// This page has no switch on the overview and no entry in UpdateTabVisibility, so it stays visible
// whichever steps are chosen.
void TOTriangulateContainerFeatureBaseForm::BuildResolution() {
  TGridPage page(PageControl, "TabResolution", "Resolution");
  TabResolution = page.Page();
  QWidget* p = TabResolution;
  QGridLayout* g = page.Grid();
  QGridLayout* reduce = AddGroup(p, g, "GroupReduce", "REDUCE");
  reduce->addWidget(NewLabel(p, "lblReduceType", "Type:"), 0, 0);
  ComboReduceType = new QComboBox(p);
  ComboReduceType->setObjectName(QStringLiteral("ComboReduceType"));
  // The position in this list is the value stored in ReduceType: 0 for "Point distance", 1 for
  // "Optimal Point Distance". Reordering the items or inserting one in front would change the
  // meaning of settings already stored.
  ComboReduceType->addItems({QStringLiteral("Point distance"), QStringLiteral("Optimal Point Distance")});
  reduce->addWidget(ComboReduceType, 0, 1);
  EditReducePointDist = AddNumber(p, reduce, "EditReducePointDist", "Point Distance", 0, 1, 0.01L, 2);
  EditReduceMinClusterSize = AddNumber(p, reduce, "EditReduceMinClusterSize", "Min Cluster Size", 0, 1000, 1, 0);
  QGridLayout* refine = AddGroup(p, g, "GroupRefine", "REFINE");
  EditRefineIterations = AddNumber(p, refine, "EditRefineIterations", "Iterations", 0, 1000, 1, 0);
  QGridLayout* decimate = AddGroup(p, g, "GroupDecimate", "DECIMATE");
  EditDecimatePercent = AddNumber(p, decimate, "EditDecimatePercent", "Percentage of Orig", 0, 100, 1, 1);
}

// Gives null both when the form has no feature and when the feature is of another class, so
// callers test the result before using it.
TOTriangulateContainerFeature* TOTriangulateContainerFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTriangulateContainerFeature*>(GetFeature());
}

// Pairs each step's page with its switch. The overview and the resolution page are left out on
// purpose of the table, which keeps them visible.
void TOTriangulateContainerFeatureBaseForm::UpdateTabVisibility() {
  const std::pair<QWidget*, QCheckBox*> steps[] = {{TabNeighbourhood, ChBoxTriangulateNeighbourhood},
                                                   {TabAlignSubscans, ChBoxAlignSubscans},
                                                   {TabCheckOcclusion, ChBoxCheckOcclusion},
                                                   {TabSwapEdges, ChBoxSwapEdges},
                                                   {TabTriangulate, ChBoxTriangulate},
                                                   {TabAverageSubscans, ChBoxAverageSubscans}};
  // The index is looked up from the page, so the table does not depend on the tab order. Hiding a
  // tab keeps its page and controls alive; the settings of a switched-off step keep their values
  // and are still copied to the feature.
  for (const auto& [tab, box] : steps) PageControl->setTabVisible(PageControl->indexOf(tab), box->isChecked());
}

// Keeps averaging from being on without triangulation after a click. Unticking triangulation also
// unticks averaging, and ticking averaging also ticks triangulation; the other two clicks change
// just their own box. clicked arrives after the box has toggled, so isChecked gives the new state.
void TOTriangulateContainerFeatureBaseForm::SwitchClick(QCheckBox* sender) {
  if (sender == ChBoxTriangulate && !ChBoxTriangulate->isChecked()) ChBoxAverageSubscans->setChecked(false);
  if (sender == ChBoxAverageSubscans && ChBoxAverageSubscans->isChecked()) ChBoxTriangulate->setChecked(true);
  // Runs after the corrections, since a single click may have changed two boxes and so two tabs.
  UpdateTabVisibility();
}

// Greys the factor without clearing it. The number survives switching off and on, and
// CopySettingsToFeature writes it in either state.
void TOTriangulateContainerFeatureBaseForm::ChBoxEnableMaxEdgeLengthClick() {
  EditNeighbourhoodFactor->setEnabled(ChBoxEnableMaxEdgeLength->isChecked());
}

// Labels and edits switch together, which is why BuildNeighbourhood asks AddNumber for the two
// label pointers.
void TOTriangulateContainerFeatureBaseForm::ChBoxUseDynamicSmoothingClick() {
  const bool on = ChBoxUseDynamicSmoothing->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lblDynamicLevelStereo), static_cast<QWidget*>(EditDynamicLevelStereo),
                     static_cast<QWidget*>(lblDynamicLevelSingle), static_cast<QWidget*>(EditDynamicLevelSingle)})
    w->setEnabled(on);
}

// The current path supplies the starting folder and the proposed file, and the same string then
// holds the choice. When the dialog reports false, the field and the Apply state stay as they
// were.
void TOTriangulateContainerFeatureBaseForm::BtnBrowseCalibFileClick() {
  std::string chosen = EditCalibFile->text().toStdString();
  if (!RunOpenDialog(ExtractFilePath(chosen), chosen, "XML files (*.xml)|*.xml", chosen)) return;
  // This also refreshes the copy on the occlusion tab, by way of textChanged.
  EditCalibFile->setText(QString::fromStdString(chosen));
  if (!FLoadingSettings) SetApplyEnabled(true);
}

// Loading ticks the boxes with setChecked, which emits no clicked, so the click handlers are
// called directly here to bring the dependent controls in line.
void TOTriangulateContainerFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  ChBoxEnableMaxEdgeLengthClick();
  // The levels follow their switch as soon as the form shows, not only
  // after a click.
  ChBoxUseDynamicSmoothingClick();
  // The overview is selected before tabs are hidden. It stays visible in any case, so the page in
  // front is not one that the next call takes away.
  PageControl->setCurrentWidget(TabOverview);
  UpdateTabVisibility();
}

// Counterpart of GetSettingsFromFeature: a setting has to appear in both, or it is shown but not
// saved, or saved but not shown. The whole set is written, including fields that are greyed or sit
// on hidden tabs.
void TOTriangulateContainerFeatureBaseForm::CopySettingsToFeature() {
  TOTriangulateContainerFeature* f = Feature();
  // While loading, the controls hold a mixture of old and new values; copying then would overwrite
  // feature settings that have not been read yet.
  if (FLoadingSettings || !f) return;
  f->IsTriangulateNeighbourhood = ChBoxTriangulateNeighbourhood->isChecked();
  f->IsAlignSubscans = ChBoxAlignSubscans->isChecked();
  f->IsCheckOcclusion = ChBoxCheckOcclusion->isChecked();
  f->IsSwapEdges = ChBoxSwapEdges->isChecked();
  f->IsTriangulate = ChBoxTriangulate->isChecked();
  f->IsAverageSubscans = ChBoxAverageSubscans->isChecked();
  f->IsEnableMaxEdgeLength = ChBoxEnableMaxEdgeLength->isChecked();
  f->IsRemoveLoosePts = ChBoxRemoveLoosePts->isChecked();
  f->CalibFile = EditCalibFile->text().toStdString();
  f->NeighbourhoodFactor = static_cast<double>(EditNeighbourhoodFactor->GetValue());
  f->NeighbourhoodIterations = Rounded(EditNeighbourhoodIterations);
  f->UseDynamicSmoothing = ChBoxUseDynamicSmoothing->isChecked();
  f->DynamicLevelStereo = static_cast<float>(EditDynamicLevelStereo->GetValue());
  f->DynamicLevelSingle = static_cast<float>(EditDynamicLevelSingle->GetValue());
  f->SubscanAlignMaxIterations = Rounded(EditSubscanAlignMaxIterations);
  f->PtsPerSubscan = Rounded(EditPtsPerSubscan);
  f->IsAllPts = ChBoxAllPts->isChecked();
  f->CutOff = static_cast<double>(EditCutOff->GetValue());
  f->IsOnlyUseStereoPts = ChBoxOnlyUseStereoPts->isChecked();
  f->IsAxisBasedAlignment = ChBoxAxisBasedAlignment->isChecked();
  f->LaserHalfWidth = static_cast<float>(EditLaserHalfWidth->GetValue());
  f->NumOfGoodVeInFa = Rounded(EditNumOfGoodVeInFa);
  f->OcclusionCheckInitStep = static_cast<float>(EditOcclusionCheckInitStep->GetValue());
  f->OcclusionCheckDotProdThresh = static_cast<float>(EditOcclusionCheckDotProdThresh->GetValue());
  f->OcclusionCheckKeepFacets = ChBoxOcclusionCheckKeepFacets->isChecked();
  f->EdgeSwapIterations = Rounded(EditEdgeSwapIterations);
  f->EdgeSwapLevel = static_cast<float>(EditEdgeSwapLevel->GetValue());
  f->IsOnlyEdgeSwap = ChBoxOnlyEdgeSwap->isChecked();
  f->TriangulateIterations = Rounded(EditTriangulateIterations);
  f->Mu = static_cast<double>(EditMu->GetValue());
  f->MaxTriangulateRadius = static_cast<double>(EditMaxTriangulateRadius->GetValue());
  f->RadiusForFlatness = static_cast<double>(EditRadiusForFlatness->GetValue());
  f->StepsForFlatness = Rounded(EditStepsForFlatness);
  f->IsColorSelectedNeighbours = ChBoxColorSelectedNeighbours->isChecked();
  f->BadFlatessVerticesPercent = static_cast<double>(EditBadFlatessVerticesPercent->GetValue());
  f->MinNeighbourVeDotProd = static_cast<double>(EditMinNeighbourVeDotProd->GetValue());
  f->HoleCloseMaxBoundaryLength = static_cast<double>(EditHoleCloseMaxBoundaryLength->GetValue());
  f->IsCloseSmallHoles = ChBoxCloseSmallHoles->isChecked();
  f->SubscanAverMaxDistThresh = static_cast<double>(EditSubscanAverMaxDistThresh->GetValue());
  f->AverageSubscansIterations = Rounded(EditAverageSubscansIterations);
  f->AverageSubscansStepLength1 = static_cast<double>(EditAverageSubscansStepLength1->GetValue());
  f->AverageSubscansStepLength2 = static_cast<double>(EditAverageSubscansStepLength2->GetValue());
  f->AverageSubscansStepLength3 = static_cast<double>(EditAverageSubscansStepLength3->GetValue());
  f->IsClearSelections = ChBoxClearSelections->isChecked();
  f->IsUseSubscanBoundWeight = ChBoxUseSubscanBoundWeight->isChecked();
  // With no item shown the index is -1, and that is what the feature receives.
  f->ReduceType = ComboReduceType->currentIndex();
  f->ReducePointDist = static_cast<float>(EditReducePointDist->GetValue());
  f->ReduceMinClusterSize = Rounded(EditReduceMinClusterSize);
  f->RefineIterations = Rounded(EditRefineIterations);
  f->DecimatePercent = static_cast<float>(EditDecimatePercent->GetValue());
}

// Without a matching feature the controls keep their contents. Check boxes are set silently, so
// tab visibility and greying are not updated here but in FormShow.
void TOTriangulateContainerFeatureBaseForm::GetSettingsFromFeature() {
  TOTriangulateContainerFeature* f = Feature();
  if (!f) return;
  // Raised before the first control is touched and lowered after the last. A return added in
  // between would leave it set, and then CopySettingsToFeature would do nothing and edits would no
  // longer enable Apply.
  FLoadingSettings = true;
  ChBoxTriangulateNeighbourhood->setChecked(f->IsTriangulateNeighbourhood);
  ChBoxAlignSubscans->setChecked(f->IsAlignSubscans);
  ChBoxCheckOcclusion->setChecked(f->IsCheckOcclusion);
  ChBoxSwapEdges->setChecked(f->IsSwapEdges);
  ChBoxTriangulate->setChecked(f->IsTriangulate);
  ChBoxAverageSubscans->setChecked(f->IsAverageSubscans);
  ChBoxEnableMaxEdgeLength->setChecked(f->IsEnableMaxEdgeLength);
  ChBoxRemoveLoosePts->setChecked(f->IsRemoveLoosePts);
  EditCalibFile->setText(QString::fromStdString(f->CalibFile));
  EditNeighbourhoodFactor->SetValue(f->NeighbourhoodFactor);
  EditNeighbourhoodIterations->SetValue(f->NeighbourhoodIterations);
  ChBoxUseDynamicSmoothing->setChecked(f->UseDynamicSmoothing);
  EditDynamicLevelStereo->SetValue(f->DynamicLevelStereo);
  EditDynamicLevelSingle->SetValue(f->DynamicLevelSingle);
  EditSubscanAlignMaxIterations->SetValue(f->SubscanAlignMaxIterations);
  EditPtsPerSubscan->SetValue(f->PtsPerSubscan);
  ChBoxAllPts->setChecked(f->IsAllPts);
  EditCutOff->SetValue(f->CutOff);
  ChBoxOnlyUseStereoPts->setChecked(f->IsOnlyUseStereoPts);
  ChBoxAxisBasedAlignment->setChecked(f->IsAxisBasedAlignment);
  EditLaserHalfWidth->SetValue(f->LaserHalfWidth);
  EditNumOfGoodVeInFa->SetValue(f->NumOfGoodVeInFa);
  EditOcclusionCheckInitStep->SetValue(f->OcclusionCheckInitStep);
  EditOcclusionCheckDotProdThresh->SetValue(f->OcclusionCheckDotProdThresh);
  ChBoxOcclusionCheckKeepFacets->setChecked(f->OcclusionCheckKeepFacets);
  EditEdgeSwapIterations->SetValue(f->EdgeSwapIterations);
  EditEdgeSwapLevel->SetValue(f->EdgeSwapLevel);
  ChBoxOnlyEdgeSwap->setChecked(f->IsOnlyEdgeSwap);
  EditTriangulateIterations->SetValue(f->TriangulateIterations);
  EditMu->SetValue(f->Mu);
  EditMaxTriangulateRadius->SetValue(f->MaxTriangulateRadius);
  EditRadiusForFlatness->SetValue(f->RadiusForFlatness);
  EditStepsForFlatness->SetValue(f->StepsForFlatness);
  ChBoxColorSelectedNeighbours->setChecked(f->IsColorSelectedNeighbours);
  EditBadFlatessVerticesPercent->SetValue(f->BadFlatessVerticesPercent);
  EditMinNeighbourVeDotProd->SetValue(f->MinNeighbourVeDotProd);
  EditHoleCloseMaxBoundaryLength->SetValue(f->HoleCloseMaxBoundaryLength);
  ChBoxCloseSmallHoles->setChecked(f->IsCloseSmallHoles);
  EditSubscanAverMaxDistThresh->SetValue(f->SubscanAverMaxDistThresh);
  EditAverageSubscansIterations->SetValue(f->AverageSubscansIterations);
  EditAverageSubscansStepLength1->SetValue(f->AverageSubscansStepLength1);
  EditAverageSubscansStepLength2->SetValue(f->AverageSubscansStepLength2);
  EditAverageSubscansStepLength3->SetValue(f->AverageSubscansStepLength3);
  ChBoxClearSelections->setChecked(f->IsClearSelections);
  ChBoxUseSubscanBoundWeight->setChecked(f->IsUseSubscanBoundWeight);
  // A stored type outside the list shows no item.
  ComboReduceType->setCurrentIndex(f->ReduceType >= 0 && f->ReduceType < ComboReduceType->count() ? f->ReduceType : -1);
  EditReducePointDist->SetValue(f->ReducePointDist);
  EditReduceMinClusterSize->SetValue(f->ReduceMinClusterSize);
  EditRefineIterations->SetValue(f->RefineIterations);
  EditDecimatePercent->SetValue(f->DecimatePercent);
  FLoadingSettings = false;
}

// ---- Hole-close container

TOHoleCloseContainerFeatureBaseForm::TOHoleCloseContainerFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  // Builds its three pages in place, reusing p, g and row from page to page. The assignments at
  // the start of each page matter: a control added before p and g are switched would end up on the
  // previous page.
  setWindowTitle(QStringLiteral("Extend and Close Holes"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(ClientPanel);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  client->addWidget(PageControl);

  TGridPage overview(PageControl, "TabOverview", "Overview");
  TabOverview = overview.Page();
  QWidget* p = TabOverview;
  // The limit of 2 matches the two extension edits in the group below. Allowing a third iteration
  // would also need another edit, another setting and another line in UpdateEnabling.
  EditIterations = AddNumber(p, overview.Grid(), "EditIterations", "Iterations", 0, 2, 1, 0);
  ChBoxExtendHoles = AddCheck(p, overview.Grid(), "ChBoxExtendHoles", "Extend holes");
  ChBoxCloseHoles = AddCheck(p, overview.Grid(), "ChBoxCloseHoles", "Close holes");
  QGridLayout* extensions = AddGroup(p, overview.Grid(), "GroupExtensions", "Set extensions for each iteration");
  EditIteration1Extensions = AddNumber(p, extensions, "EditIteration1Extensions", "Iteration 1", 0, 100, 1, 0);
  EditIteration2Extensions = AddNumber(p, extensions, "EditIteration2Extensions", "Iteration 2", 0, 100, 1, 0);

  TGridPage extend(PageControl, "TabExtendHoles", "Extend Holes");
  TabExtendHoles = extend.Page();
  p = TabExtendHoles;
  QGridLayout* g = extend.Grid();
  EditHoleExtendMaxBoundaryLength =
      AddNumber(p, g, "EditHoleExtendMaxBoundaryLength", "Max boundary length", 0, 10000000, 1, 2);
  ChBoxContractSplit = AddCheck(p, g, "ChBoxContractSplit", "Contract and split boundaries");
  ChBoxCurvatureCheck = AddCheck(p, g, "ChBoxCurvatureCheck", "Curvature check");
  EditIslandThreshold = AddNumber(p, g, "EditIslandThreshold", "Island Threshold", -1, 1000, 0.1L, 1);
  ChBoxDeleteLoops = AddCheck(p, g, "ChBoxDeleteLoops", "Delete loops");
  // Each counter has a caption in column 0 and its number in column 1 of the same row. The row is
  // read again for the second counter, as the first has moved rowCount on.
  int row = g->rowCount();
  g->addWidget(NewLabel(p, "lblBoundaries", "Boundaries"), row, 0);
  // The zero is a placeholder until ShowCounters writes the feature's number.
  lblBoundaryCount = NewLabel(p, "lblBoundaryCount", "0");
  g->addWidget(lblBoundaryCount, row, 1);
  row = g->rowCount();
  g->addWidget(NewLabel(p, "lblSelectedBoundaries", "Selected boundaries"), row, 0);
  lblBoundarySelected = NewLabel(p, "lblBoundarySelected", "0");
  g->addWidget(lblBoundarySelected, row, 1);

  TGridPage close(PageControl, "TabCloseHoles", "Close Holes");
  TabCloseHoles = close.Page();
  p = TabCloseHoles;
  g = close.Grid();
  ChBoxSkipLargest = AddCheck(p, g, "ChBoxSkipLargest", "Skip largest boundary");
  EditHoleCloseMaxBoundaryLength =
      AddNumber(p, g, "EditHoleCloseMaxBoundaryLength", "Max boundary Length", 0, 1000, 1, 2);
  ChBoxConsiderIslands = AddCheck(p, g, "ChBoxConsiderIslands", "Consider islands");
  ChBoxUnselectNewFacets = AddCheck(p, g, "ChBoxUnselectNewFacets", "Unselect new facets");
  QGridLayout* curvature = AddGroup(p, g, "GroupMinimizeCurvature", "Minimize curvature");
  ChBoxAddVertices = AddCheck(p, curvature, "ChBoxAddVertices", "Add vertices");
  EditRefineSmoothIterations =
      AddNumber(p, curvature, "EditRefineSmoothIterations", "Refine_smooth iterations", 0, 3, 1, 0);
  QGridLayout* debug = AddGroup(p, g, "GroupCloseDebug", "For debug");
  EditHoleCloseSteps = AddNumber(p, debug, "EditHoleCloseSteps", "Steps", -1, 1000, 1, 0);

  const auto changed = [this] {
    if (!FLoadingSettings) SetApplyEnabled(true);
  };
  for (QCheckBox* box : PageControl->findChildren<QCheckBox*>()) connect(box, &QCheckBox::clicked, this, changed);
  // Gives each spin edit the plain handler first. OnChangeValue holds one handler, so the two
  // assignments further down replace it for their edits; if this loop ran after them, their extra
  // work would be lost.
  for (TPBSuperSpin* edit : PageControl->findChildren<TPBSuperSpin*>())
    edit->OnChangeValue = [changed](TObject*) { changed(); };
  // These boxes get a second connection beside the one for Apply. Unlike OnChangeValue, a Qt
  // signal can have several receivers, so nothing is replaced.
  for (QCheckBox* box : {ChBoxExtendHoles, ChBoxCloseHoles, ChBoxAddVertices})
    connect(box, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  // Replaces the handler set by the loop, so it has to call changed itself to keep enabling Apply.
  EditIterations->OnChangeValue = [this, changed](TObject*) {
    changed();
    UpdateEnabling();
  };
  // Also a replacement. Besides enabling Apply it passes the length to the feature at once, so
  // that the view can follow while the number is being changed.
  EditHoleExtendMaxBoundaryLength->OnChangeValue = [this, changed](TObject*) {
    changed();
    EditHoleExtendMaxBoundaryLengthChange();
  };
}

TOHoleCloseContainerFeature* TOHoleCloseContainerFeatureBaseForm::Feature() const {
  return dynamic_cast<TOHoleCloseContainerFeature*>(GetFeature());
}

// Derives the availability of tabs and edits from the current controls and stores nothing, so it
// can be called at any time after construction. Steps that are off have their tab greyed here, not
// hidden as in the triangulation form.
void TOHoleCloseContainerFeatureBaseForm::UpdateEnabling() {
  const bool extend = ChBoxExtendHoles->isChecked();
  PageControl->setTabEnabled(PageControl->indexOf(TabExtendHoles), extend);
  PageControl->setTabEnabled(PageControl->indexOf(TabCloseHoles), ChBoxCloseHoles->isChecked());
  // With hole extension on, a count of 0 enables neither extension edit, 1 enables the first and 2
  // enables both. With extension off both stay greyed whatever the count.
  const int32_t iterations = Rounded(EditIterations);
  EditIteration1Extensions->setEnabled(extend && iterations >= 1);
  EditIteration2Extensions->setEnabled(extend && iterations >= 2);
  EditRefineSmoothIterations->setEnabled(ChBoxAddVertices->isChecked());
}

// Shows the counts the feature holds at this moment, so call it after the step that changes them.
// Without a feature the labels keep their last text.
void TOHoleCloseContainerFeatureBaseForm::ShowCounters() {
  TOHoleCloseContainerFeature* f = Feature();
  if (!f) return;
  lblBoundaryCount->setText(QString::fromStdString(Format("%d", {f->GetBoundaryCount()})));
  lblBoundarySelected->setText(QString::fromStdString(Format("%d", {f->GetBoundarySelected()})));
}

// The one setting in this form that reaches the feature before CopySettingsToFeature runs. The
// order matters: the new length is stored, the feature updates its selected boundaries from it,
// and then the counters and the view are refreshed.
void TOHoleCloseContainerFeatureBaseForm::EditHoleExtendMaxBoundaryLengthChange() {
  TOHoleCloseContainerFeature* f = Feature();
  // Without the loading test, filling the edit from the feature could write the value straight
  // back and start a selection update and a redraw in the middle of loading.
  if (FLoadingSettings || !f) return;
  f->HoleExtendMaxBoundaryLength = static_cast<double>(EditHoleExtendMaxBoundaryLength->GetValue());
  f->UpdateSelectedBoundaries();
  ShowCounters();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOHoleCloseContainerFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  if (TOHoleCloseContainerFeature* f = Feature()) {
    // Comes before the controls are filled, so that they show what the feature holds after the
    // reload. The five settings read below are the ones on the Extend Holes page; the other pages
    // are not touched.
    f->ReloadHoleExtension();
    // Filling the length edit must not run its live update or enable Apply, so the same flag is
    // used here as in GetSettingsFromFeature.
    FLoadingSettings = true;
    EditHoleExtendMaxBoundaryLength->SetValue(f->HoleExtendMaxBoundaryLength);
    ChBoxContractSplit->setChecked(f->IsContractSplit);
    ChBoxCurvatureCheck->setChecked(f->IsCurvatureCheck);
    EditIslandThreshold->SetValue(f->IslandThreshold);
    ChBoxDeleteLoops->setChecked(f->IsDeleteLoops);
    FLoadingSettings = false;
    ShowCounters();
    if (FAssemblyForm) FAssemblyForm->Redraw();
  }
  // Index 0 is the overview, the first page added in the constructor. This and the next call also
  // run when there is no feature.
  PageControl->setCurrentIndex(0);
  UpdateEnabling();
}

// Writes the complete set of settings, whether or not their tab or edit is greyed. As in the other
// form, it does nothing while loading, and each setting needs its partner line in
// GetSettingsFromFeature.
void TOHoleCloseContainerFeatureBaseForm::CopySettingsToFeature() {
  TOHoleCloseContainerFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->Iterations = Rounded(EditIterations);
  f->IsExtendHoles = ChBoxExtendHoles->isChecked();
  f->IsCloseHoles = ChBoxCloseHoles->isChecked();
  f->Iteration1Extensions = Rounded(EditIteration1Extensions);
  f->Iteration2Extensions = Rounded(EditIteration2Extensions);
  // The live handler normally has stored this length already; writing it again keeps this method
  // complete without relying on that handler.
  f->HoleExtendMaxBoundaryLength = static_cast<double>(EditHoleExtendMaxBoundaryLength->GetValue());
  f->IsContractSplit = ChBoxContractSplit->isChecked();
  f->IsCurvatureCheck = ChBoxCurvatureCheck->isChecked();
  f->IslandThreshold = static_cast<double>(EditIslandThreshold->GetValue());
  f->IsDeleteLoops = ChBoxDeleteLoops->isChecked();
  f->IsSkipLargest = ChBoxSkipLargest->isChecked();
  f->IsAddVertices = ChBoxAddVertices->isChecked();
  f->HoleCloseSteps = Rounded(EditHoleCloseSteps);
  f->HoleCloseMaxBoundaryLength = static_cast<double>(EditHoleCloseMaxBoundaryLength->GetValue());
  f->RefineSmoothIterations = Rounded(EditRefineSmoothIterations);
  f->IsConsiderIslands = ChBoxConsiderIslands->isChecked();
  f->IsUnselectNewFacets = ChBoxUnselectNewFacets->isChecked();
}

// Fills the controls under the loading flag. Greying is left to FormShow, which calls
// UpdateEnabling once the values are in place.
void TOHoleCloseContainerFeatureBaseForm::GetSettingsFromFeature() {
  TOHoleCloseContainerFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  EditIterations->SetValue(f->Iterations);
  ChBoxExtendHoles->setChecked(f->IsExtendHoles);
  ChBoxCloseHoles->setChecked(f->IsCloseHoles);
  EditIteration1Extensions->SetValue(f->Iteration1Extensions);
  EditIteration2Extensions->SetValue(f->Iteration2Extensions);
  EditHoleExtendMaxBoundaryLength->SetValue(f->HoleExtendMaxBoundaryLength);
  ChBoxContractSplit->setChecked(f->IsContractSplit);
  ChBoxCurvatureCheck->setChecked(f->IsCurvatureCheck);
  EditIslandThreshold->SetValue(f->IslandThreshold);
  ChBoxDeleteLoops->setChecked(f->IsDeleteLoops);
  ChBoxSkipLargest->setChecked(f->IsSkipLargest);
  ChBoxAddVertices->setChecked(f->IsAddVertices);
  EditHoleCloseSteps->SetValue(f->HoleCloseSteps);
  EditHoleCloseMaxBoundaryLength->SetValue(f->HoleCloseMaxBoundaryLength);
  EditRefineSmoothIterations->SetValue(f->RefineSmoothIterations);
  ChBoxConsiderIslands->setChecked(f->IsConsiderIslands);
  ChBoxUnselectNewFacets->setChecked(f->IsUnselectNewFacets);
  FLoadingSettings = false;
  // The counters are labels, not settings, so they can be refreshed after the flag is lowered.
  ShowCounters();
}

// ---- Registration

void RegisterScanContainerEditors() {
  // Each entry links a class name to a function that creates the editor on request. The document
  // becomes the editor's owner argument, while the returned unique_ptr passes the object to
  // whoever asked for it.
  RegisterFeatureEditorClass("TOTriangulateContainerFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOTriangulateContainerFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOHoleCloseContainerFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOHoleCloseContainerFeatureBaseForm>(document);
                             });
}

namespace {
// The constant exists for its initialiser: the comma expression runs the registration and then
// yields true. This happens during static initialisation, whose order between source files is not
// fixed, so registration must not depend on objects set up by another file's initialisers.
const bool kOScanContainerFeatureBaseFormsRegistered = (RegisterScanContainerEditors(), true);
}  // namespace
