/*
 * Converts between the rich text model and QTextDocument, with one text block for each paragraph
 * and one format for each run. FillDocument replaces the whole content of a document, and
 * DocumentToRichText goes the other way. The round trip is not exact: an empty font name or a size
 * of 0 comes back as the default put in, and neighbouring runs of equal format can come back as
 * one.
 */
#include "inspection/qt/RichTextDocumentUnit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

Qt::Alignment ToQt(TRichTextAlignment a) {
  switch (a) {
    case TRichTextAlignment::raCenter:
      return Qt::AlignHCenter;
    case TRichTextAlignment::raRight:
      return Qt::AlignRight;
    case TRichTextAlignment::raJustify:
      return Qt::AlignJustify;
    default:
      return Qt::AlignLeft;
  }
}

TRichTextAlignment FromQt(Qt::Alignment a) {
  // The flags are tested one by one because the value may also carry vertical alignment bits.
  if (a & Qt::AlignHCenter) return TRichTextAlignment::raCenter;
  if (a & Qt::AlignRight) return TRichTextAlignment::raRight;
  if (a & Qt::AlignJustify) return TRichTextAlignment::raJustify;
  return TRichTextAlignment::raLeft;
}

}  // namespace

void FillDocument(QTextDocument& document, const TRichText& text) {
  document.clear();
  QTextCursor cursor(&document);
  for (size_t p = 0; p < text.Paragraphs.size(); ++p) {
    const TRichTextParagraph& para = text.Paragraphs[p];
    QTextBlockFormat block;
    block.setAlignment(ToQt(para.Alignment));
    // A cleared document already holds one empty block, so the first paragraph takes it over;
    // inserting one would leave a blank line on top.
    if (p == 0)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    for (const TRichTextRun& run : para.Runs) {
      QTextCharFormat format;
      format.setFontFamilies({QString::fromStdString(run.FontName.empty() ? "Arial" : run.FontName)});
      format.setFontPointSize(run.Size > 0 ? run.Size : 10);
      format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.Italic);
      format.setFontUnderline(run.Underline);
      format.setForeground(QColor(ColorRed(run.Color), ColorGreen(run.Color), ColorBlue(run.Color)));
      QString t = QString::fromStdString(run.Text);
      // insertText starts a new block at a line feed, so breaks inside a run go in as U+2028,
      // which stays within the paragraph. DocumentToRichText turns them back.
      t.replace(QLatin1Char('\n'), QChar(0x2028));
      cursor.insertText(t, format);
    }
  }
}

std::unique_ptr<QTextDocument> RichTextToDocument(const TRichText& text) {
  auto document = std::make_unique<QTextDocument>();
  FillDocument(*document, text);
  return document;
}

TRichText DocumentToRichText(const QTextDocument& document) {
  TRichText text;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    TRichTextParagraph para;
    para.Alignment = FromQt(block.blockFormat().alignment());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat f = fragment.charFormat();
      TRichTextRun run;
      QString t = fragment.text();
      t.replace(QChar(0x2028), QLatin1Char('\n'));
      run.Text = t.toStdString();
      const QStringList families = f.fontFamilies().toStringList();
      run.FontName = families.isEmpty() ? f.font().family().toStdString() : families.front().toStdString();
      // fontPointSize is 0 when the format sets no size; the size of the resolved font then stands
      // in.
      run.Size = f.fontPointSize() > 0 ? f.fontPointSize() : f.font().pointSizeF();
      // Heavier weights such as Black count as bold, DemiBold does not.
      run.Bold = f.fontWeight() >= QFont::Bold;
      run.Italic = f.fontItalic();
      run.Underline = f.fontUnderline();
      const QColor c = f.foreground().color();
      run.Color = RGBColor(c.red(), c.green(), c.blue());
      para.Runs.push_back(std::move(run));
    }
    text.Paragraphs.push_back(std::move(para));
  }
  return text;
}
