#pragma once
// Editor forms whose height follows a folded or unfolded group by a rule of
// their own rather than by their layout: the form may then be taller than
// its layout needs (never shorter), and one more button joins the row of OK,
// Cancel and Apply.

class QPushButton;
class QWidget;
class TFeatureEditorForm;

// Lets SetFormHeight give Form heights above its layout's minimum.
void AllowFormHeight(TFeatureEditorForm* form);
// Relays Form's layouts at once, inner ones first, so that the places of
// its widgets can be read right after a group folded.
void ActivateLayouts(QWidget* form);
// Relays Form's layouts (a group just folded), then sets the outer height
// (window frame included) to Height, or to the least the layout needs.
void SetFormHeight(QWidget* form, int height);
// Form's frame: its outer height less its client height (0 before the
// window system has framed it).
int FrameHeight(const QWidget* form);
// The top of Widget in Form's client area.
int TopInForm(const QWidget* widget, const QWidget* form);
// Button at the left end of the row of OK, Cancel and Apply.
void AddToButtonRow(TFeatureEditorForm* form, QPushButton* button);
