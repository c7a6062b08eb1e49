#pragma once
// The glyphs of the main window's toolbar buttons, drawn at run time so that
// they stay sharp at any size: the six standard views as a cube with the
// seen face filled, the zoom, pan and rotate tools, and the shading modes.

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
};

QIcon ToolbarGlyph(TToolbarGlyph glyph);
