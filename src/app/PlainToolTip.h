#pragma once

#include <string>

class QWidget;

// Gives the widget a tooltip that shows `text` exactly as written, never as rich text: a cause
// may quote what a service answered, and markup in it must not format the tip. Empty removes
// the tooltip.
void SetPlainToolTip(QWidget* widget, const std::string& text);
