#pragma once

#include <QFont>
#include <QLabel>
#include <QSize>
#include <optional>
#include <string>

// A one-line caption drawn as a link (blue, underlined, in the parent's font). Only the caption's
// own extent is live: the hand cursor shows over it, and a left click on it opens the target
// with the desktop's handler; the rest of the control is inert.
class CHyperlinkStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHyperlinkStatic(QWidget* parent = nullptr);

    void SetHyperlink(const std::string& target);
    // Does not repaint: the caller repaints the window when it is done changing things.
    void SetCaption(const std::string& text);

    const std::string& Hyperlink() const { return m_strLink; }
    const std::string& Caption() const { return m_strCaption; }
    // True when the point (client coordinates) lies on the caption as last painted.
    bool IsOverCaption(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void MeasureCaption();

    std::string m_strCaption;
    std::string m_strLink;
    std::optional<QFont> m_fontLink;     // made at the first paint
    std::optional<QSize> m_sizeCaption;  // unknown until measured in the link font
    bool m_bTracking = false;
};
