#pragma once
// The window side of the image and display helpers: sampling the picture an
// image control shows, and the size of a form's caption and frame.

#include <array>
#include <cstdint>

class QLabel;
class QWidget;

// SampleBitmapBilinearBytes on the picture the label shows (as a 24-bit
// bitmap); zeros when it shows none.
void SampleImageBilinearBytes(const QLabel& image, std::array<uint8_t, 3>& bytes, float x, float y);

// Height (width) of the form's caption and frame: its outer size less its
// client size.
int32_t FormFrameHeight(const QWidget& form);
int32_t FormFrameWidth(const QWidget& form);
