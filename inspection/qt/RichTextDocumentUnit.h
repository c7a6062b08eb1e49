#pragma once
// Rich text in and out of the text documents that Qt's editors show.

#include <memory>

#include "inspection/qeRichTextModel.h"

class QTextDocument;

std::unique_ptr<QTextDocument> RichTextToDocument(const TRichText& text);
void FillDocument(QTextDocument& document, const TRichText& text);
TRichText DocumentToRichText(const QTextDocument& document);
