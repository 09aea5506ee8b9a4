#pragma once

class QLabel;
class QString;
class QWidget;

namespace tellaro::ui {

// Sizes a caption (a label, a check box) to its whole text in its font, as
// captions size themselves on Windows, keeping its place: a left-aligned one
// keeps its left edge and grows to the right, a right-aligned one keeps its
// right edge, a centred one its centre. The height stays.
void FitWidthToText(QWidget* caption);

// As above, and kept between minLeft and maxRight of its parent: a caption
// that would cross one of them is moved inside, and one wider than the room
// is cut to it (its text clipped there, as a fixed-size caption clips it).
void FitWidthToText(QWidget* caption, int minLeft, int maxRight);

// Shows a new text in a label that counts (a clock, a call's seconds) and
// fits it as FitWidthToText does. When the new text differs from the last
// fitted one in its digits only and every digit of the label's font has one
// width, also beside the text's other characters, the width cannot change
// and is not measured again: measuring shapes the whole text, a good part of
// what a tick costs. A text the same as the shown one changes nothing.
void SetTextAndFit(QLabel* caption, const QString& text);

} // namespace tellaro::ui
