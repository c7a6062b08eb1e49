#pragma once
// Formatted text of a rich-text edit drawn into a bitmap, for reports.

#include "platform/Picture.h"

class QTextEdit;

// Lays the edit's whole text out on a page of RoundEven(bitmap width /
// Scale) x RoundEven(bitmap height / Scale) pixels and draws that page
// stretched over the bitmap, over what the bitmap shows. The bitmap becomes
// 24 bits; nothing is drawn for an empty bitmap or a scale that is not
// positive.
void RichTextToBitmap(const QTextEdit& richEdit, TPicture& bitmap, float scale);
