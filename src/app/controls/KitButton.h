#pragma once

class QToolButton;

// Gives a tool button one of the program's pictures at its own size, with the text beside it,
// and the flat look: the face is drawn only while the button is hot, pressed or checked.
void SetKitBitmap(QToolButton* button, int bitmapId);
void SetKitFlat(QToolButton* button);
