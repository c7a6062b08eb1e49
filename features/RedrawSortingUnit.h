#pragma once
// The program-wide switch that lets redraws skip the depth sorting of
// transparent models: set while a skin starts and around a modal form
// above the view, where every redraw would otherwise sort again.

inline bool RedrawSortingSuppressed = false;

// Sets the switch for the guard's lifetime, clearing it on every way out.
class TRedrawSortingSuppression {
 public:
  TRedrawSortingSuppression() { RedrawSortingSuppressed = true; }
  ~TRedrawSortingSuppression() { RedrawSortingSuppressed = false; }
  TRedrawSortingSuppression(const TRedrawSortingSuppression&) = delete;
  TRedrawSortingSuppression& operator=(const TRedrawSortingSuppression&) = delete;
};
