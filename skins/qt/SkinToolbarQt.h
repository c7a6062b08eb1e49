#pragma once
// A skin's toolbar shown as a dockable toolbar of the program: one
// TProcessToolBarButton97 per button of the model and a separator per
// separator, kept in step with every change of the model. A click runs the
// model button's click. The window goes when the model goes; a model whose
// window went first is left alone.

#include <QObject>
#include <cstddef>
#include <vector>

#include "view/qt/voToolbar97.h"

class QAction;
class TSkinButton;
class TSkinToolbar;
enum class TSkinToolbarChange;

// The button class of the skins' toolbars.
class TProcessToolBarButton97 : public TvoToolbarButton97 {
  Q_OBJECT
 public:
  TProcessToolBarButton97(TSkinButton& model, QWidget* parent);
  TSkinButton* Model() const { return FModel; }
  void Forget() { FModel = nullptr; }
  // Shows the model's state: hint, glyph and caption, size, enabled, down,
  // colour.
  void Refresh();

 private:
  TSkinButton* FModel;
};

class TSkinToolbarQt : public TvoToolbar97 {
  Q_OBJECT
 public:
  explicit TSkinToolbarQt(TSkinToolbar& model, QWidget* parent = nullptr);
  ~TSkinToolbarQt() override;

  TSkinToolbar* Model() const { return FModel; }
  // The shown button of a model button; null when there is none.
  TProcessToolBarButton97* ButtonOf(const TSkinButton* button) const;

 private:
  void Rebuild();
  void Changed(TSkinToolbarChange change, TSkinButton* button);
  void RefreshButton(TProcessToolBarButton97* button);

  TSkinToolbar* FModel;
  size_t FShownEntries = 0;
  // The separators' actions by entry index (null for a button's entry).
  std::vector<QAction*> FSeparators;
};
