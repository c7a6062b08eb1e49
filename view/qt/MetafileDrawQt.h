#pragma once
// An enhanced metafile played onto a painter, stretched into a rectangle:
// the records the program's metafiles hold (mapping, pens, brushes, fonts,
// lines, polylines, polygons, rectangles, ellipses and text). Records of
// other kinds are passed over; a damaged file stops at the first record that
// does not fit and keeps what was drawn before it.

class QPainter;
class QRectF;
struct TEnhancedMetafile;

// The metafile's Width x Height pixels go onto Target. False when the bytes
// are no enhanced metafile or the metafile has no size.
bool DrawEnhancedMetafile(QPainter& Painter, const TEnhancedMetafile& Metafile, const QRectF& Target);
