#include "app/controls/KitButton.h"

#include <QIcon>
#include <QToolButton>

#include "app/resources/AppImages.h"

void SetKitBitmap(QToolButton* button, int bitmapId) {
    const QPixmap picture = AppBitmap(bitmapId);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void SetKitFlat(QToolButton* button) {
    button->setAutoRaise(true);
    button->update();
}
