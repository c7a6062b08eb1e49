#include "view/qt/TextMeasurerQt.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include "view/voOpenGLUtilUnit.h"

void InstallQtTextMeasurer() {
  SetTextMeasurer([](const std::string& text, float& width, float& height) {
    if (QGuiApplication::instance() == nullptr) return false;
    const QFontMetricsF metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    width = static_cast<float>(metrics.horizontalAdvance(QString::fromStdString(text)));
    height = static_cast<float>(metrics.height());
    return true;
  });
}
