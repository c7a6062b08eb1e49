/*
 * Paints one list entry for a hearing-instrument colour: a framed square swatch at the left and
 * the name beside it. Both public functions end in DrawEntry, one with a given colour and the
 * other after looking an ID up in the list. The caller's painter is used directly, and its brush
 * and pen may be left changed.
 */
#include "hearing/data/qt/HearingInstrumentMaterialsFileUnitQt.h"

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QString>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"

namespace {

WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsUnspecified, "<Unspecified>");

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

void DrawEntry(const std::string& name, TColor color, QPainter& canvas, const QRect& rect, QStyle::State state,
               const QPalette& palette) {
  // Selection takes precedence over focus. With neither, the painter's current brush becomes the
  // background, so the caller must set it before each entry; it is black after a call.
  if (state & QStyle::State_Selected)
    canvas.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
  else if (state & QStyle::State_HasFocus)
    canvas.setBrush(palette.color(QPalette::Active, QPalette::Button));
  if (!(state & QStyle::State_Enabled)) {
    QPen pen = canvas.pen();
    pen.setColor(palette.color(QPalette::Disabled, QPalette::Text));
    canvas.setPen(pen);
  }
  const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
  // The swatch and its frame sit on whole pixels.
  canvas.setRenderHint(QPainter::Antialiasing, false);

  canvas.fillRect(rect, canvas.brush());
  const int left = rect.left(), top = rect.top(), height = rect.height();
  // The rectangle's bottom edge as the swatch counts it: the first row below.
  const int bottom = top + height;
  // The text starts one row height from the left, past the square swatch, and its width is kept
  // from going negative in a narrow rectangle.
  canvas.drawText(QRect(left + height, top, std::max(0, rect.width() - height), height), Qt::AlignLeft | Qt::AlignTop,
                  QString::fromStdString(name));

  // For a rectangle at 0,0 with height 20, h is 15: the swatch fills pixels 3 to 16 both ways, and
  // the frame runs from 2 to 17 around it.
  const int h = height - 5;
  canvas.fillRect(QRect(QPoint(left + 3, top + 3), QPoint(left + h + 1, bottom - 4)), ToQColor(color));
  canvas.setBrush(Qt::black);
  const QPoint frame[] = {{left + 2, top + 2},
                          {left + h + 2, top + 2},
                          {left + h + 2, bottom - 3},
                          {left + 2, bottom - 3},
                          {left + 2, top + 2}};
  canvas.drawPolyline(frame, 5);
  canvas.setRenderHint(QPainter::Antialiasing, antialiased);
}

}  // namespace

void DrawHearingInstrumentColor(const THearingInstrumentColor& color, QPainter& canvas, const QRect& rect,
                                QStyle::State state, const QPalette& palette) {
  DrawEntry(color.Name, color.Color, canvas, rect, state, palette);
}

void DrawColor(const THearingInstrumentColorList& colors, const std::string& id, QPainter& canvas, QStyle::State state,
               const QRect& rect, const QPalette& palette) {
  // An ID not in the list still gets a full entry, with a translated placeholder name and the
  // default colour.
  if (const THearingInstrumentColor* color = colors.Find(id))
    DrawHearingInstrumentColor(*color, canvas, rect, state, palette);
  else
    DrawEntry(LoadTranslatedResString(rsUnspecified), kDefaultHearingInstrumentColor, canvas, rect, state, palette);
}
