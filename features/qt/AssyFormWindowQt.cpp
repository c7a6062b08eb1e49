/*
 * Builds the document window and keeps three parties in step: the document's own feature tree, the
 * Qt view that shows it, and the gauge and overlays around the 3-D view. Tree events pass through
 * the item model, which turns them into Qt's row signals and forwards state changes to the window.
 * Clicks, keys and expansion in the view travel the other way, to the document. The flag FSyncing
 * stops a change made on one side from coming back from the other. The document is created before
 * the widgets that refer to it, and it is destroyed while the view's context is current.
 */
#include "features/qt/AssyFormWindowQt.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "features/FeatureInterfaceUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/qt/PopupMenuQt.h"
#include "view/qt/FontDisplayListsQt.h"
#include "view/qt/SpaceMouse.h"
#include "view/qt/TextRasterizerQt.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The row height equals the 22 pixel icon size set on the tree. The state strip of 14 pixels
// leaves room around a circle 9 pixels wide.
constexpr int kRowHeight = 22;
constexpr int kIndent = 20;
constexpr int kStateWidth = 14;
// The tree's background, the desktop's active-border grey.
const QColor kTreeBackground(180, 180, 180);

// Blue is taken from bits 16 to 23 and anything above is masked off, so 0x00C81E50 gives a blue of
// 0xC8, which is 200.
QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), (c >> 16) & 0xFF); }

}  // namespace

// ---- Item model

TFeatureTreeItemModel::TFeatureTreeItemModel(TFeatureTree& tree, QObject* parent)
    : QAbstractItemModel(parent), FTree(tree) {
  // Qt requires the begin call before the data changes and the end call after it, which is why
  // each change of the tree is hooked in a before and after pair. The callbacks are assigned
  // rather than added, so the tree serves one model at a time.
  FTree.OnBeforeInsert = [this](TFeatureTreeItem* p, int32_t i) { beginInsertRows(IndexOf(p), i, i); };
  FTree.OnAfterInsert = [this](TFeatureTreeItem*) { endInsertRows(); };
  FTree.OnBeforeDelete = [this](TFeatureTreeItem* item) {
    // The parent and row are read while the item is still in place, because after the deletion its
    // position can no longer be asked for.
    beginRemoveRows(IndexOf(item->GetParent()), item->Index(), item->Index());
  };
  FTree.OnAfterDelete = [this](TFeatureTreeItem*, int32_t) { endRemoveRows(); };
  FTree.OnBeforeClear = [this] { beginResetModel(); };
  FTree.OnAfterClear = [this] { endResetModel(); };
  FTree.OnItemChange = [this](TFeatureTreeItem* item, TTreeItemChange change) {
    // The row is announced as changed first, so it repaints for any kind of change. Only then does
    // the window hear of it, and it acts on expansion and focus alone.
    const QModelIndex i = IndexOf(item);
    emit dataChanged(i, i);
    if (OnStateChange) OnStateChange(item, change);
  };
}

TFeatureTreeItemModel::~TFeatureTreeItemModel() {
  // The callbacks capture this model, so a tree that outlives it must not keep them. The tree has
  // to be alive here, which fixes the order in the window's destructor.
  FTree.OnBeforeInsert = nullptr;
  FTree.OnAfterInsert = nullptr;
  FTree.OnBeforeDelete = nullptr;
  FTree.OnAfterDelete = nullptr;
  FTree.OnBeforeClear = nullptr;
  FTree.OnAfterClear = nullptr;
  FTree.OnItemChange = nullptr;
}

QModelIndex TFeatureTreeItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0) return QModelIndex();
  // An invalid parent stands for the invisible root, whose children are the tree's top items. The
  // index carries the item's raw pointer, so it may be used only as long as the item exists.
  TFeatureTreeItem* item = parent.isValid() ? ItemOf(parent)->GetChild(row) : FTree.GetTopItem(row);
  return item ? createIndex(row, 0, item) : QModelIndex();
}

QModelIndex TFeatureTreeItemModel::parent(const QModelIndex& child) const {
  TFeatureTreeItem* item = ItemOf(child);
  return item ? IndexOf(item->GetParent()) : QModelIndex();
}

int TFeatureTreeItemModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children.
  if (parent.column() > 0) return 0;
  return parent.isValid() ? ItemOf(parent)->ChildrenCount() : FTree.TopCount();
}

int TFeatureTreeItemModel::columnCount(const QModelIndex&) const { return 1; }

QModelIndex TFeatureTreeItemModel::IndexOf(const TFeatureTreeItem* item) const {
  // A null item becomes the invalid index, Qt's root. The parent of a top item and the parent
  // argument of a top-level insertion both rely on this.
  if (item == nullptr) return QModelIndex();
  // The row is asked from the item at each call, so it is right after siblings were added or
  // removed. The cast is needed because createIndex takes a pointer to non-const.
  return createIndex(item->Index(), 0, const_cast<TFeatureTreeItem*>(item));
}

TFeatureTreeItem* TFeatureTreeItemModel::ItemOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TFeatureTreeItem*>(index.internalPointer()) : nullptr;
}

QIcon TFeatureTreeItemModel::KindIcon(int32_t kind) {
  // The cache is shared by all documents and filled once per kind. An empty icon is cached as
  // well, so a picture file added later is not noticed while the program runs.
  static QHash<int32_t, QIcon> cache;
  if (auto it = cache.find(kind); it != cache.end()) return *it;
  const std::string folder = GetApplicationDir() + "Images/Icons/";
  // The kinds' own bitmaps in the program's "Icons" folder, drawn on white,
  // which is their transparent colour.
  const std::string bitmaps = GetApplicationDir() + "Icons/";
  auto bitmap = [](const std::string& file) {
    const QImage image(QString::fromStdString(file));
    // A file that exists but cannot be read gives an empty icon, and the search below then goes on
    // to the next candidate.
    if (image.isNull()) return QIcon();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor)));
    return QIcon(pixmap);
  };
  const auto value = static_cast<TAssyFeature>(kind);
  const char family = AssyFeatureFamily(value);
  const std::string valueName = AssyFeatureValueName(value);
  QIcon icon;
  if (!valueName.empty() && FileExists(bitmaps + valueName + ".bmp")) icon = bitmap(bitmaps + valueName + ".bmp");
  // The kind's own bitmap has been tried before this loop. The first pass tries its PNG and then
  // default22x22.bmp, and the later passes try the family's picture and Default.png. If the
  // default bitmap loads, the second pass stops at once, so family pictures appear only where that
  // bitmap is absent or unreadable. A kind without a family letter uses FamilyN.
  for (const std::string& name : {valueName, std::string("Family") + (family ? family : 'N'), std::string("Default")}) {
    if (!icon.isNull()) break;
    if (!name.empty() && FileExists(folder + name + ".png")) {
      icon = QIcon(QString::fromStdString(folder + name + ".png"));
      break;
    }
    // The program's default bitmap stands in for a kind without one of
    // its own, before the family pictures.
    if (name == valueName && FileExists(bitmaps + "default22x22.bmp")) icon = bitmap(bitmaps + "default22x22.bmp");
  }
  cache.insert(kind, icon);
  return icon;
}

QVariant TFeatureTreeItemModel::data(const QModelIndex& index, int role) const {
  const TFeatureTreeItem* item = ItemOf(index);
  if (item == nullptr) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QString::fromStdString(item->GetText());
    case Qt::DecorationRole:
      return KindIcon(item->GetImageIndex());
    case Qt::FontRole: {
      QFont font;
      font.setBold(item->GetBold());
      font.setItalic(item->GetItalic());
      return font;
    }
    case Qt::ForegroundRole:
      // An empty value makes Qt fall back to the view's palette, so items with parent colours
      // follow the tree's grey background.
      return item->GetParentColors() ? QVariant() : QVariant(ToQColor(item->GetTextColor()));
    case Qt::BackgroundRole:
      return item->GetParentColors() ? QVariant() : QVariant(ToQColor(item->GetBkColor()));
    case StateImageRole:
      return item->GetStateImageIndex();
    default:
      return QVariant();
  }
}

// ---- State icons

void TFeatureStateDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const int state = index.data(TFeatureTreeItemModel::StateImageRole).toInt();
  QStyleOptionViewItem rest = option;
  // State 1 picks the first colour, 2 the second and 3 the third. Other values, such as -1 for no
  // state, draw no circle.
  if (state >= 1 && state <= 3) {
    // Built green, rebuilding (or failed) red, needing a rebuild amber.
    static const QColor colours[] = {QColor(40, 160, 60), QColor(200, 40, 40), QColor(230, 160, 20)};
    const QRect box(option.rect.left(), option.rect.top(), kStateWidth, option.rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(colours[state - 1].darker(140));
    painter->setBrush(colours[state - 1]);
    // For a row starting at x 20 and y 0, the integer centre of the box is (26, 10), so the circle
    // spans 21.5 to 30.5 across and 5.5 to 14.5 down.
    painter->drawEllipse(QRectF(box.center().x() - 4.5, box.center().y() - 4.5, 9, 9));
    painter->restore();
  }
  // The shift is applied whether or not a circle was drawn, so icons and texts line up in all rows
  // of a level.
  rest.rect.setLeft(option.rect.left() + kStateWidth);
  QStyledItemDelegate::paint(painter, rest, index);
}

QSize TFeatureStateDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The width grows by the strip that paint takes away, since the text would otherwise be cut
  // short. The height is fixed, which fits the uniform row heights set on the tree.
  return {size.width() + kStateWidth, kRowHeight};
}

// ---- Tree view

TFeatureTreeView::TFeatureTreeView(TAssyForm& document, QWidget* parent) : QTreeView(parent), FDocument(document) {}

void TFeatureTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  TFeatureTreeItem* item = TFeatureTreeItemModel::ItemOf(indexAt(at));
  const QPoint screen = viewport()->mapToGlobal(at);
  if (event->button() == Qt::RightButton) {
    // The base class is not called for the right button, so opening a menu leaves the view's
    // current row as it was. The item may be null when the click falls on empty space.
    FDocument.FeatureTreeMouseDown(TTreeMouseButton::Right, item, {screen.x(), screen.y()});
    return;
  }
  // The base class runs first, so a newly clicked row has already become current, and the document
  // has heard of it through CurrentChanged, when the mouse call below arrives.
  QTreeView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton)
    FDocument.FeatureTreeMouseDown(TTreeMouseButton::Left, item, {screen.x(), screen.y()});
}

void TFeatureTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
    // The base class is skipped over an item, which keeps Qt from expanding or collapsing the row
    // on a double click.
    FDocument.FeatureTreeDblClick();
    return;
  }
  QTreeView::mouseDoubleClickEvent(event);
}

void TFeatureTreeView::keyPressEvent(QKeyEvent* event) {
  TShiftState shift;
  if (event->modifiers() & Qt::ShiftModifier) shift.Include(ssShift);
  if (event->modifiers() & Qt::ControlModifier) shift.Include(ssCtrl);
  if (event->modifiers() & Qt::AltModifier) shift.Include(ssAlt);
  // Delete and F2 go to the document instead of the view. Other keys, such as the arrows, keep
  // Qt's navigation.
  if (event->key() == Qt::Key_Delete) {
    FDocument.FeatureTreeKeyDown(kVKDelete, shift);
  } else if (event->key() == Qt::Key_F2) {
    FDocument.FeatureTreeKeyDown(kVKF2, shift);
  } else {
    QTreeView::keyPressEvent(event);
  }
}

// ---- View widget

TDocumentGLWidget::TDocumentGLWidget(TAssyForm& document, QWidget* parent)
    : TwyOpenGLWidget(parent), FDocument(document) {}

void TDocumentGLWidget::initializeGL() {
  TwyOpenGLWidget::initializeGL();
  // The font lists below are created in the current context, so without one nothing is set up and
  // the document gets no view.
  if (View().CurrentRC() == nullptr || !View().MakeCurrent()) return;
  const QFont font = ViewTextFont();
  // The list base is global and 0 means not yet built, so the first view to get here builds the
  // lists and later ones reuse them.
  if (GlobalBaseProperty().FontListBase == 0) GlobalBaseProperty().FontListBase = BuildFontDisplayLists(font);
  InstallFontTextMeasurer(font);
  FDocument.SetView(&View());
}

// ---- Window

TAssyFormWindow::TAssyFormWindow(QWidget* parent) : QWidget(parent), FDocument(std::make_unique<TAssyForm>()) {
  setObjectName("AssyForm");
  InstallQtTextRasterizer();
  // The view's objects (annotations) raise their menus through it.
  InstallQtPopupMenus();
  // The document exists before any widget, because the tree view, the item model and the GL widget
  // keep references to it.
  TAssyForm& doc = *FDocument;

  DockTop = new QWidget(this);
  DockLeft = new QWidget(this);
  DockRight = new QWidget(this);
  DockBottom = new QWidget(this);
  DockTop->setObjectName("DockTop");
  DockLeft->setObjectName("DockLeft");
  DockRight->setObjectName("DockRight");
  DockBottom->setObjectName("DockBottom");
  for (QWidget* dock : {DockTop, DockBottom}) {
    auto* row = new QHBoxLayout(dock);
    row->setContentsMargins(0, 0, 0, 0);
  }
  for (QWidget* dock : {DockLeft, DockRight}) {
    auto* column = new QVBoxLayout(dock);
    column->setContentsMargins(0, 0, 0, 0);
  }

  FeatureTree = new TFeatureTreeView(doc, this);
  FeatureTree->setObjectName("FeatureTree");
  FTreeModel = new TFeatureTreeItemModel(doc.FeatureTree, FeatureTree);
  // Setting the model gives the view a new selection model, so the connection to currentChanged
  // further down must come after this line.
  FeatureTree->setModel(FTreeModel);
  FeatureTree->setItemDelegate(new TFeatureStateDelegate(FeatureTree));
  FeatureTree->setHeaderHidden(true);
  FeatureTree->setUniformRowHeights(true);
  FeatureTree->setIndentation(kIndent);
  FeatureTree->setIconSize(QSize(22, 22));
  FeatureTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FeatureTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FeatureTree->setMinimumWidth(200);
  FeatureTree->setMaximumWidth(260);
  QPalette treePalette = FeatureTree->palette();
  treePalette.setColor(QPalette::Base, kTreeBackground);
  FeatureTree->setPalette(treePalette);

  GaugePanel = new QWidget(this);
  GaugePanel->setObjectName("GaugePanel");
  GaugePanel->setFixedHeight(19);
  Gauge1 = new QProgressBar(GaugePanel);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setTextVisible(false);
  Gauge1->setStyleSheet("QProgressBar::chunk { background: #1E50C8; }");
  auto* gaugeRow = new QHBoxLayout(GaugePanel);
  gaugeRow->setContentsMargins(0, 1, 0, 0);
  gaugeRow->addWidget(Gauge1);

  GLPanel = new QFrame(this);
  GLPanel->setObjectName("GLPanel");
  GLPanel->setAutoFillBackground(true);
  GLWin = new TDocumentGLWidget(doc, GLPanel);
  GLWin->setObjectName("GLWin");
  auto* panelLayout = new QVBoxLayout(GLPanel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->addWidget(GLWin);

  // The two panels are children of GLPanel but not of its layout, so they float over the view.
  // Being created after GLWin, they are stacked above it, and PlaceOverlays has to position them.
  PanelRefreshRate = new QLabel("-", GLPanel);
  PanelRefreshRate->setObjectName("PanelRefreshRate");
  PanelRefreshRate->setAutoFillBackground(true);
  PanelRefreshRate->setVisible(GlobalMordanaProperty().ShowVisualisationStatistics);
  PanelScaleFactor = new QWidget(GLPanel);
  PanelScaleFactor->setObjectName("PanelScaleFactor");
  auto* scaleRow = new QHBoxLayout(PanelScaleFactor);
  scaleRow->setContentsMargins(2, 2, 2, 2);
  auto* scaleUnit = new QLabel("mm.", PanelScaleFactor);
  scaleUnit->setObjectName("LabelScaleUnit");
  scaleRow->addWidget(scaleUnit);
  // The scale node's ticks copy this picture: a dark stroke 20 pixels high.
  ImageSeperator = new QLabel(PanelScaleFactor);
  ImageSeperator->setObjectName("ImageSeperator");
  QPixmap tick(3, 20);
  tick.fill(Qt::transparent);
  // The painter is a temporary that ends with this statement, so the pixmap is no longer being
  // painted on when it is copied into the label. The stroke fills the middle of the three columns.
  QPainter(&tick).fillRect(1, 0, 1, 20, QColor(32, 32, 32));
  ImageSeperator->setPixmap(tick);
  ImageSeperator->resize(tick.size());
  ImageSeperator->hide();
  PanelScaleFactor->hide();

  // Tree over gauge on the left, the view on the right, the docks around.
  // The tree panel is a widget of its own, so that hiding it hides both.
  TreePanel = new QWidget(this);
  TreePanel->setObjectName("TreePanel");
  auto* left = new QVBoxLayout(TreePanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(FeatureTree, 1);
  left->addWidget(GaugePanel);
  auto* middle = new QHBoxLayout();
  middle->setSpacing(2);
  middle->addWidget(DockLeft);
  middle->addWidget(TreePanel);
  // The view has the only stretch in this row, so it takes the extra width while the tree stays
  // between 200 and 260 pixels.
  middle->addWidget(GLPanel, 1);
  middle->addWidget(DockRight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(DockTop);
  outer->addLayout(middle, 1);
  outer->addWidget(DockBottom);

  FTreeModel->OnStateChange = [this](TFeatureTreeItem* item, TTreeItemChange change) { ItemChanged(item, change); };
  // The user's expansion is written to the tree with FSyncing set, so the tree's change event does
  // not return to the view. The flag is down again before the document is told, so further changes
  // the document makes to the tree still reach the view.
  connect(FeatureTree, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    if (FSyncing) return;
    if (TFeatureTreeItem* item = TFeatureTreeItemModel::ItemOf(i)) {
      const bool keep = FSyncing;
      FSyncing = true;
      item->SetExpanded(/*value=*/true);
      FSyncing = keep;
      FDocument->FeatureTreeItemExpand();
    }
  });
  connect(FeatureTree, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    if (FSyncing) return;
    if (TFeatureTreeItem* item = TFeatureTreeItemModel::ItemOf(i)) {
      FSyncing = true;
      item->SetExpanded(/*value=*/false);
      FSyncing = false;
      FDocument->FeatureTreeItemCollapse();
    }
  });
  connect(FeatureTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { CurrentChanged(current); });

  doc.OnRefreshRate = [this] {
    PanelRefreshRate->setVisible(FDocument->GetRefreshRateVisible());
    PanelRefreshRate->setText(QString::fromStdString(FDocument->GetRefreshRateText()));
    // The label is sized to its new text before it is placed, because its position from the right
    // edge depends on its width. The repaint shows the rate at once, without waiting for the event
    // loop.
    PanelRefreshRate->adjustSize();
    PlaceOverlays();
    PanelRefreshRate->repaint();
  };
  doc.OnScrollIntoView = [this](TFeatureTreeItem* item) { FeatureTree->scrollTo(FTreeModel->IndexOf(item)); };
  doc.ViewClientToScreen = [this](TPoint p) {
    const QPoint s = GLWin->mapToGlobal(QPoint(p.X, p.Y));
    return TPoint{s.x(), s.y()};
  };
  // An editor that rebuilds in the background locks the whole window.
  doc.OnEnabledChange = [this](bool enabled) { setEnabled(enabled); };
  GLWin->OnWheel = [this](int32_t delta) { FDocument->FormMouseWheel(delta); };
  GLWin->OnSpaceBallMotion = [this](const TSpaceBallMotion& m) {
    FDocument->SpaceBall1Motion(m.TX, m.TY, m.TZ, m.RX, m.RY, m.RZ, m.Period);
  };
  // The timer polls the gauge ten times a second while the event loop runs. It also picks up moves
  // that the callback below drops.
  FGaugeTimer = new QTimer(this);
  FGaugeTimer->setInterval(100);
  connect(FGaugeTimer, &QTimer::timeout, this, [this] { ShowGauge(); });
  FGaugeTimer->start();
  // An operation holds the user interface thread while it runs, so the
  // timer gets no turn: each move of the gauge repaints the bar at once (at
  // most every 50 ms). Only the bar: the events wait for the operation's
  // end, since handling them in the middle of a tree's rebuild or a
  // feature's insertion lets queued work run against a half-made state.
  doc.SetGaugeChanged([this] {
    // Widgets may be touched only on the main thread. A move made by a worker is left to the
    // timer.
    if (!TMainThreadDispatcher::Instance().IsMainThread()) return;
    const auto now = std::chrono::steady_clock::now();
    // With moves at 0, 30, 60 and 100 ms after a quiet spell, those at 0 and 60 are painted. The
    // other two come 30 and 40 ms after the last painted one and are dropped.
    if (now - FGaugeShown < std::chrono::milliseconds(50)) return;
    FGaugeShown = now;
    // The bar's repaint draws the window's other parts that wait to be
    // drawn, the view among them: it shows its last picture, never the
    // half-built model.
    const TScenePaintHold hold;
    ShowGauge();
    if (Gauge1->isVisible()) Gauge1->repaint();
  });
  // This comes last, when the model and all callbacks are connected, so whatever it changes in the
  // tree or the gauge reaches the window.
  doc.InitFeatureTree();
}

void TAssyFormWindow::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  // The query receives the flag by reference, preset to true, so the window closes unless the
  // document clears it. FormClose runs only after consent.
  FDocument->TntFormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  FDocument->FormClose();
  event->accept();
}

TAssyFormWindow::~TAssyFormWindow() {
  // The timer and the gauge callback both lead to the document and the progress bar, so they are
  // cut off before either is taken apart.
  FGaugeTimer->stop();
  FDocument->SetGaugeChanged(nullptr);
  // The model follows the document's tree, so it goes first; the renderer
  // frees its buffers in the view's context.
  FeatureTree->setModel(nullptr);
  // The model is a child of the tree view and would otherwise be deleted with it, after the
  // document. Its destructor writes to the document's tree, so it must run while that tree exists.
  delete FTreeModel;
  FTreeModel = nullptr;
  // The document is destroyed even if the context cannot be made current. The context is released
  // only when it was obtained here.
  const bool current = GLWin->View().MakeCurrent();
  FDocument.reset();
  if (current) GLWin->View().ReleaseCurrent();
}

void TAssyFormWindow::ItemChanged(TFeatureTreeItem* item, TTreeItemChange change) {
  // Carries a change made in the tree over to the view. With the flag set, the change came from
  // the view itself and is already shown there.
  if (FSyncing) return;
  FSyncing = true;
  const QModelIndex index = FTreeModel->IndexOf(item);
  if (change == TTreeItemChange::Expanded) {
    FeatureTree->setExpanded(index, item->GetExpanded());
  } else if (change == TTreeItemChange::Focused && item->GetFocused()) {
    FeatureTree->setCurrentIndex(index);
  }
  FSyncing = false;
}

void TAssyFormWindow::CurrentChanged(const QModelIndex& current) {
  if (FSyncing) return;
  FSyncing = true;
  // When no row is current the item is null. The tree's focus is then cleared and no item is
  // selected.
  TFeatureTreeItem* item = TFeatureTreeItemModel::ItemOf(current);
  FDocument->FeatureTree.SetFocused(item);
  if (item) item->SetSelected(/*value=*/true);
  FSyncing = false;
  // The flag is lowered first, so that focus or expansion changes the document makes in response
  // are shown in the view.
  FDocument->FeatureTreeItemSelectedChange();
}

void TAssyFormWindow::ShowGauge() {
  const TGauge* gauge = FDocument ? FDocument->GetGauge() : nullptr;
  if (gauge == nullptr) return;
  // The range goes first because QProgressBar ignores a value outside its range. Going from 0..10
  // to 0..200 with a progress of 150, the value would be lost in the other order.
  Gauge1->setRange(gauge->GetMinValue(), gauge->GetMaxValue());
  Gauge1->setValue(gauge->GetProgress());
}

void TAssyFormWindow::PlaceOverlays() {
  // The frame-rate panel 8 pixels inside the view's top right corner, the
  // scale bar at its bottom left.
  PanelRefreshRate->move(GLPanel->width() - PanelRefreshRate->width() - 8, 8);
  PanelScaleFactor->move(5, GLPanel->height() - PanelScaleFactor->height() - 7);
}

void TAssyFormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The frame around the view follows the background setting.
  QPalette panelPalette = GLPanel->palette();
  panelPalette.setColor(QPalette::Window, ToQColor(GlobalBaseProperty().BackgroundColour));
  GLPanel->setPalette(panelPalette);
  PlaceOverlays();
}
