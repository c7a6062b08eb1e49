#pragma once
// The glyphs of the main window's toolbar buttons, drawn at run time so that
// they stay sharp at any size: the six standard views as a cube with the
// seen face filled, the zoom, pan and rotate tools, the shading modes and
// the preferences (three sliders).

#include <QIcon>

enum class TToolbarGlyph {
  tgFrontView,
  tgRearView,
  tgLeftView,
  tgRightView,
  tgTopView,
  tgBottomView,
  tgZoomWindow,
  tgZoomAll,
  tgRotate,
  tgZoomInOut,
  tgPan,
  tgFeatureShading,
  tgWireframe,
  tgShaded,
  tgPerspective,
  tgAutoRebuild,
  tgNew,
  tgOpen,
  tgSave,
  tgPreferences,
};

QIcon ToolbarGlyph(TToolbarGlyph glyph);
