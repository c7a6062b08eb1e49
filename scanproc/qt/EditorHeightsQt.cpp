/*
 * Works with outer window heights and finds the button row through the layout that holds BtnOK.
 */
#include "scanproc/qt/EditorHeightsQt.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "features/qt/FeatureEditorFormUnit.h"

void ActivateLayouts(QWidget* form) {
  // Inner layouts first, so that each outer one sees its children's new
  // sizes at once rather than at the next pass of the event loop.
  const QList<QWidget*> children = form->findChildren<QWidget*>();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (QLayout* l = (*it)->layout()) l->activate();
  if (QLayout* l = form->layout()) l->activate();
}

void AllowFormHeight(TFeatureEditorForm* form) {
  if (QLayout* l = form->layout()) l->setSizeConstraint(QLayout::SetMinimumSize);
}

int FrameHeight(const QWidget* form) { return form->frameGeometry().height() - form->height(); }

void SetFormHeight(QWidget* form, int height) {
  ActivateLayouts(form);
  // resize takes the client height, so the frame comes off first: an outer 500 with a 30 pixel
  // frame gives 470, or minimumHeight where that is larger.
  form->resize(form->width(), std::max(height - FrameHeight(form), form->minimumHeight()));
  ActivateLayouts(form);
}

int TopInForm(const QWidget* widget, const QWidget* form) { return widget->mapTo(form, QPoint(0, 0)).y(); }

void AddToButtonRow(TFeatureEditorForm* form, QPushButton* button) {
  QLayout* top = form->layout();
  // The row is recognised by containing BtnOK; when no top-level box layout does, the button is
  // not placed.
  for (int i = 0; top && i < top->count(); ++i)
    if (auto* row = qobject_cast<QBoxLayout*>(top->itemAt(i)->layout()); row && row->indexOf(form->BtnOK) >= 0) {
      row->insertWidget(0, button);
      return;
    }
}
