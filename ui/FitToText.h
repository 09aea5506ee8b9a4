#pragma once

class QWidget;

namespace tellaro::ui {

// Sizes a caption (a label, a check box) to its whole text in its font, as
// captions size themselves on Windows, keeping its place: a left-aligned one
// keeps its left edge and grows to the right, a right-aligned one keeps its
// right edge, a centred one its centre. The height stays.
void FitWidthToText(QWidget* caption);

} // namespace tellaro::ui
