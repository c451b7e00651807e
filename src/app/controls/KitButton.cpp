/*
 * Takes icon and icon size from the same bitmap id, since the button would otherwise use the
 * style's size.
 */
#include "app/controls/KitButton.h"

#include <QToolButton>

#include "app/resources/AppImages.h"

void SetKitBitmap(QToolButton* button, int bitmapId) {
    button->setIcon(AppImage(bitmapId));
    button->setIconSize(AppImageSize(bitmapId));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void SetKitFlat(QToolButton* button) {
    button->setAutoRaise(true);
    button->update();
}
