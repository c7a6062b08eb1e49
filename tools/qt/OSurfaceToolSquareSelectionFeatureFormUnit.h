#pragma once
// The square-selection operation ("Remove Selection"): the feature that
// marks the facets of the model flowing through its place in the tree that
// the user encloses with rubber-band squares (or circles) in a parallel view.
// Its one parameter is the selection handler box it carries, whose list the
// tree file keeps. While the form shows, the selection toolbar offers only
// the circle, square, invert, undo, unselect-all and select-all buttons and
// the view is parallel; hiding the form gives back both as they were.

#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "features/qt/OFeatureFormUnit.h"

class QToolButton;
class TvoSelectionHandlerComponentA;
class TvoSelectionHandlerForm;

class TOSurfaceToolSquareSelectionFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSurfaceToolSquareSelectionFeatureForm, TOFeatureForm)

 public:
  explicit TOSurfaceToolSquareSelectionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                                   QWidget* window = nullptr);
  ~TOSurfaceToolSquareSelectionFeatureForm() override;

  // The output made a copy of the input, the handler's list replayed onto
  // it; a failure leaves the output equal to the input and says so.
  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  QWidget* PanelSkin = nullptr;
  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // The projection the view had when the form was shown.
  void AnimateToButton(bool perspective);

  bool FPerspectiveWasDown = false;
  // The toolbar buttons the form hid, each with whether it showed before.
  std::vector<std::pair<QPointer<QToolButton>, bool>> FHiddenButtons;
};

// Makes the form known to the document's factory (kind
// afOSurfaceToolSquareSelection) and its record to the tree file.
void RegisterSurfaceToolSquareSelectionForm();
