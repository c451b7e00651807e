#pragma once

#include <QColor>
#include <QLabel>

// A static caption painted in its own colour and weight. Disabled, it is drawn etched (a light
// copy one pixel down and right under a shadow copy), so a greyed caption still reads.
class CNewLabel : public QLabel {
public:
    // The teal the program's captions are drawn in.
    static QColor CaptionColour() { return QColor(0, 128, 128); }

    Q_OBJECT
public:
    explicit CNewLabel(QWidget* parent = nullptr);
    explicit CNewLabel(const QString& text, QWidget* parent = nullptr);

    // Each setter repaints at once, so a handler that is busy for a while still shows the change.
    CNewLabel& SetText(const QString& text);
    CNewLabel& SetTextColor(const QColor& colour);
    CNewLabel& SetFontBold(bool bold);

    QColor TextColor() const { return m_crText; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor m_crText;
};
