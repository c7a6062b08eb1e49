#pragma once
// The document window: the feature tree beside the 3-D view, the progress
// gauge below the tree, the frame-rate panel in the view's top right corner
// and four docking places for toolbars. It hosts the Qt-free document, shows
// its tree through an item model that follows the tree's change events and
// hands the tree's and the view's input to the document.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <chrono>
#include <memory>

#include "features/AssyFormUnit.h"
#include "view/qt/wyOpenGLWidget.h"

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

// The document's tree as a Qt item model: one column, the item's text, its
// kind icon, its state image, font style and colours.
class TFeatureTreeItemModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // The role of the rebuild-state image index (-1 none).
  static constexpr int StateImageRole = Qt::UserRole + 1;

  explicit TFeatureTreeItemModel(TFeatureTree& tree, QObject* parent = nullptr);
  ~TFeatureTreeItemModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  QModelIndex IndexOf(const TFeatureTreeItem* item) const;
  static TFeatureTreeItem* ItemOf(const QModelIndex& index);
  // The icon of a kind below the program folder: Icons/<kind's value
  // name>.bmp (white transparent), Images/Icons/<value name>.png,
  // Icons/default22x22.bmp, its family's picture, the default picture.
  static QIcon KindIcon(int32_t kind);

  // An item's expansion, selection or focus changed in the tree itself.
  std::function<void(TFeatureTreeItem* item, TTreeItemChange change)> OnStateChange;

 private:
  TFeatureTree& FTree;
};

// Paints the rebuild-state icon (14 x 22) before the item's own icon.
class TFeatureStateDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TFeatureTreeView : public QTreeView {
  Q_OBJECT
 public:
  TFeatureTreeView(TAssyForm& document, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TAssyForm& FDocument;
};

// The view widget of a document: its rendering context, once made, gets the
// font lists and the document's view binding.
class TDocumentGLWidget : public TwyOpenGLWidget {
  Q_OBJECT
 public:
  TDocumentGLWidget(TAssyForm& document, QWidget* parent);

 protected:
  void initializeGL() override;

 private:
  TAssyForm& FDocument;
};

class TAssyFormWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TAssyFormWindow(QWidget* parent = nullptr);
  // The document goes first: its renderer needs the view's context.
  ~TAssyFormWindow() override;

  TAssyForm& Document() { return *FDocument; }
  TFeatureTreeItemModel& TreeModel() { return *FTreeModel; }

  // The feature tree over its gauge.
  QWidget* TreePanel = nullptr;
  TFeatureTreeView* FeatureTree = nullptr;
  QFrame* GLPanel = nullptr;
  TDocumentGLWidget* GLWin = nullptr;
  QWidget* GaugePanel = nullptr;
  QProgressBar* Gauge1 = nullptr;
  QLabel* PanelRefreshRate = nullptr;
  QWidget* PanelScaleFactor = nullptr;
  // The picture of the scale bar's ticks; never shown itself.
  QLabel* ImageSeperator = nullptr;
  QWidget* DockLeft = nullptr;
  QWidget* DockTop = nullptr;
  QWidget* DockRight = nullptr;
  QWidget* DockBottom = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The document's close query decides; a closing document hides its open
  // editor.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ItemChanged(TFeatureTreeItem* item, TTreeItemChange change);
  void CurrentChanged(const QModelIndex& current);
  void PlaceOverlays();
  void ShowGauge();

  std::unique_ptr<TAssyForm> FDocument;
  TFeatureTreeItemModel* FTreeModel = nullptr;
  QTimer* FGaugeTimer = nullptr;
  std::chrono::steady_clock::time_point FGaugeShown{};
  bool FSyncing = false;
};
