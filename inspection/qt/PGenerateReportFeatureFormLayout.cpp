// The report node's compact panel, which the QA and compare editions show
// in place of the tabbed pages, and the form's layout in each edition.

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "view/qt/voGroupControlUnit.h"

// Builds a compact panel for the report form and switches the form between that panel and its full
// layout. BuildCompactPanel makes the panel once, leaves it hidden and wires its buttons to the
// handlers BtnClearClick, BtnDeleteClick and the like. ArrangeForEdition then decides by edition
// and document whether to show it. The item list and the preview image exist once and are moved
// between the two layouts, so both work on the same report. The panel, chboxSkip, FListSlot and
// GroupPreview must exist before ArrangeForEdition runs.
void TPGenerateReportFeatureForm::BuildCompactPanel() {
  PanelSorvikSkinStdCompare = new QWidget(this);
  PanelSorvikSkinStdCompare->setObjectName(QStringLiteral("PanelSorvikSkinStdCompare"));
  PanelSorvikSkinStdCompare->setAutoFillBackground(true);
  auto* panel = new QVBoxLayout(PanelSorvikSkinStdCompare);
  btnSorvikSkinStdComparePreview = NewButton(PanelSorvikSkinStdCompare, "btnSorvikSkinStdComparePreview",
                                             "Report preview", "!Brenmark_PGenerateReport_ReportPreview");
  panel->addWidget(btnSorvikSkinStdComparePreview);

  GroupSorvikSkinStdCompareContents = NewGroup(PanelSorvikSkinStdCompare, "GroupSorvikSkinStdCompareContents",
                                               "Report contents", "!Brenmark_PGenerateReport_ReportContents");
  auto* contents = new QGridLayout(GroupSorvikSkinStdCompareContents);
  const auto arrow = [this](const char* name, Qt::ArrowType type) {
    auto* button = new QToolButton(GroupSorvikSkinStdCompareContents);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(type);
    return button;
  };
  btnUp = arrow("btnUp", Qt::UpArrow);
  btnDown = arrow("btnDown", Qt::DownArrow);
  auto* arrows = new QVBoxLayout();
  arrows->addWidget(btnUp);
  arrows->addWidget(btnDown);
  arrows->addStretch(1);
  contents->addLayout(arrows, 0, 0);
  ListBoxSorvikSkinStdCompare = new QListWidget(GroupSorvikSkinStdCompareContents);
  ListBoxSorvikSkinStdCompare->setObjectName(QStringLiteral("ListBoxSorvikSkinStdCompare"));
  ListBoxSorvikSkinStdCompare->setMinimumSize(230, 110);
  contents->addWidget(ListBoxSorvikSkinStdCompare, 0, 1);
  auto* buttons = new QHBoxLayout();
  btnSorvikSkinStdCompareClear = NewButton(GroupSorvikSkinStdCompareContents, "btnSorvikSkinStdCompareClear", "C&lear",
                                           "!Brenmark_PGenerateReport_Clear");
  btnSorvikSkinStdCompareDelete = NewButton(GroupSorvikSkinStdCompareContents, "btnSorvikSkinStdCompareDelete",
                                            "Delete", "!Brenmark_PGenerateReport_Delete");
  btnSorvikSkinStdCompareEdit = NewButton(GroupSorvikSkinStdCompareContents, "btnSorvikSkinStdCompareEdit", "Edit",
                                          "!Brenmark_PGenerateReport_Edit");
  for (QPushButton* b : {btnSorvikSkinStdCompareClear, btnSorvikSkinStdCompareDelete, btnSorvikSkinStdCompareEdit})
    buttons->addWidget(b);
  contents->addLayout(buttons, 1, 1);
  // The stretch factor 1 gives this group the panel's spare height, as the other rows have none.
  panel->addWidget(GroupSorvikSkinStdCompareContents, 1);

  GroupSorvikSkinStdComparePreview =
      NewGroup(PanelSorvikSkinStdCompare, "GroupSorvikSkinStdComparePreview", "Preview", nullptr);
  // This layout stays empty until ArrangeForEdition moves Image1 into it; it is the layout fetched
  // there through the group.
  auto* preview = new QVBoxLayout(GroupSorvikSkinStdComparePreview);
  preview->setAlignment(Qt::AlignHCenter);
  panel->addWidget(GroupSorvikSkinStdComparePreview);
  chboxSorvikSkinSkip =
      NewCheckBox(PanelSorvikSkinStdCompare, "chboxSorvikSkinSkip", "Skip", false, "!Brenmark_PGenerateReport_Skip");
  panel->addWidget(chboxSorvikSkinSkip);
  PanelSorvikSkinStdCompare->hide();

  connect(btnSorvikSkinStdComparePreview, &QPushButton::clicked, this, [this] { BtnPreviewReportClick(); });
  connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(true); });
  connect(btnDown, &QToolButton::clicked, this, [this] { btnUpClick(false); });
  connect(btnSorvikSkinStdCompareClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(btnSorvikSkinStdCompareDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(btnSorvikSkinStdCompareEdit, &QPushButton::clicked, this, [this] { BtnEditTextClick(); });
  connect(chboxSorvikSkinSkip, &QCheckBox::clicked, this, [this] { chboxSorvikSkinSkipClick(); });
  // Mirrors the page's check box into the panel's. The blocker keeps the panel's box from sending
  // signals of its own, so the update ends here. Together with chboxSorvikSkinSkipClick this keeps
  // both boxes equal whichever one the user clicks.
  connect(chboxSkip, &QCheckBox::toggled, this, [this](bool checked) {
    const QSignalBlocker quiet(chboxSorvikSkinSkip);
    chboxSorvikSkinSkip->setChecked(checked);
  });
}

// Passes the user's click on to chboxSkip, which holds the state for the form. If that changes it,
// its toggled signal comes back to set the panel's box to the value it already has.
void TPGenerateReportFeatureForm::chboxSorvikSkinSkipClick() {
  chboxSkip->setChecked(chboxSorvikSkinSkip->isChecked());
}

// Can be called repeatedly: each move of a shared widget first compares its parent, so a second
// call with the same edition moves nothing. A form without a document gets the full layout
// whatever the edition.
void TPGenerateReportFeatureForm::ArrangeForEdition() {
  const uint8_t edition = GlobalMordanaProperty().Edition;
  const bool compact =
      FAssemblyForm != nullptr && (edition == kReportQualityAssuranceEdition || edition == kReportLastCompareEdition ||
                                   edition == kReportCompareWithStandardEdition);
  // The full form's layout would keep the form from shrinking to the panel.
  if (layout()) layout()->setSizeConstraint(compact ? QLayout::SetNoConstraint : QLayout::SetDefaultConstraint);
  // Returning to the full layout hides the panel and gives the list and the image back to their
  // own slots. Adding a widget to a layout also changes its parent, which is why the parent tells
  // where it is now.
  if (!compact) {
    PanelSorvikSkinStdCompare->hide();
    if (ListBoxReportItems->parentWidget() != FListSlot) FListSlot->layout()->addWidget(ListBoxReportItems);
    if (Image1->parentWidget() != GroupPreview) GroupPreview->layout()->addWidget(Image1);
    return;
  }
  // The page's list takes the place of the panel's, which only marks it.
  if (ListBoxReportItems->parentWidget() != GroupSorvikSkinStdCompareContents)
    static_cast<QGridLayout*>(GroupSorvikSkinStdCompareContents->layout())->addWidget(ListBoxReportItems, 0, 1);
  // The marker list shares grid cell (0, 1) with the real one. Hidden, it takes no room in the
  // layout.
  ListBoxSorvikSkinStdCompare->hide();
  if (Image1->parentWidget() != GroupSorvikSkinStdComparePreview)
    GroupSorvikSkinStdComparePreview->layout()->addWidget(Image1);
  // Qt makes a widget invisible when its parent changes, so both are shown explicitly after the
  // move.
  ListBoxReportItems->show();
  Image1->show();
  // The size is asked for only after the list and the image have moved in, because the hint counts
  // them. The panel is then set by hand at the form's top left corner and raised above the
  // controls there.
  const QSize size = PanelSorvikSkinStdCompare->sizeHint();
  PanelSorvikSkinStdCompare->setGeometry(0, 0, size.width(), size.height());
  PanelSorvikSkinStdCompare->show();
  PanelSorvikSkinStdCompare->raise();
  // An earlier minimum size would stop the form from shrinking to the panel.
  setMinimumSize(0, 0);
  resize(size);

  // 60 pixels right of the document's tree, the form's bottom 30 pixels
  // below the document window's.
  for (QWidget* w : QApplication::allWidgets()) {
    auto* window = qobject_cast<TAssyFormWindow*>(w);
    // Several documents can be open, so the window is matched by the address of its document. If
    // none matches, the form stays where it is.
    if (window == nullptr || &window->Document() != FAssemblyForm) continue;
    QWidget* main = window->window();
    const auto dockHeight = [main](const char* name) {
      const QWidget* dock = main->findChild<QWidget*>(QString::fromLatin1(name));
      return dock != nullptr ? dock->height() : 0;
    };
    // A window inside a main window has coordinates relative to its parent, so the main window's
    // position is added. A top-level window already has screen coordinates and needs no origin.
    const QPoint origin = main != window ? main->pos() : QPoint();
    const int tree = window->FeatureTree != nullptr ? window->FeatureTree->width() : 0;
    // With the main window at (100, 50), the document window at (0, 0) and 800 high, a tree 250
    // wide, docks 30 and 26 high and a form 500 high, x is 100 + 250 + 60 = 410 and y is 50 + 56 +
    // 800 - 500 + 30 = 436. height() is already the panel's, since the resize came first.
    move(origin.x() + window->x() + tree + 60,
         origin.y() + dockHeight("Dock972") + dockHeight("Dock975") + window->y() + window->height() - height() + 30);
    break;
  }
}
