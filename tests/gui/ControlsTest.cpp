// The label and link controls on real widgets: colours, the etched look, alignment, immediate
// repaints, the link's live area and its cursor.
#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "GuiTestSupport.h"
#include "app/controls/HyperlinkStatic.h"
#include "app/controls/NewLabel.h"

namespace {

// Counts the paint events of the widget it is installed on. The filter returns false, so each
// event still reaches the widget and the counting does not change what is drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at) {
    // A move names no button as its cause, and only a press reports the left button as held, which
    // is how Qt describes real mouse events. sendEvent delivers within the call, so a test can
    // check the outcome on its next line.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class NewLabelTest : public GuiTest {
protected:
    // The label is made much larger than its text, so that alignment shows up as a shift of the
    // ink.
    void SetUp() override {
        GuiTest::SetUp();
        m_label.setFixedSize(200, 60);
        m_label.setText(QStringLiteral("Folder"));
        m_label.SetTextColor(CNewLabel::CaptionColour()).SetFontBold(true);
    }
    QColor Background() const { return m_label.palette().color(QPalette::Window); }

    CNewLabel m_label;
};

TEST_F(NewLabelTest, EnabledDrawsInItsColourAndDisabledDrawsEtched) {
    const QImage enabled = Render(m_label);
    EXPECT_GT(CountColour(enabled, CNewLabel::CaptionColour()), 0);

    m_label.setEnabled(false);
    const QImage disabled = Render(m_label);
    EXPECT_EQ(CountColour(disabled, CNewLabel::CaptionColour()), 0);
    const QPalette& palette = m_label.palette();
    const QColor light = palette.color(QPalette::Disabled, QPalette::Light);
    const QColor shadow = palette.color(QPalette::Disabled, QPalette::Dark);
    EXPECT_GT(CountColour(disabled, shadow), 0);
    EXPECT_GT(CountColour(disabled, light), 0);
    // The light copy sits one pixel right of and below the shadow copy.
    const QRect ink = InkBounds(disabled, Background());
    const QRect inkEnabled = InkBounds(enabled, Background());
    EXPECT_EQ(ink.topLeft(), inkEnabled.topLeft());
    EXPECT_EQ(ink.size(), inkEnabled.size() + QSize(1, 1));

    // Enabling must bring the caption colour back, so the etched look may not replace the colour
    // that was set.
    m_label.setEnabled(true);
    EXPECT_GT(CountColour(Render(m_label), CNewLabel::CaptionColour()), 0);
}

TEST_F(NewLabelTest, BoldMakesTheTextHeavier) {
    const int bold = CountColour(Render(m_label), CNewLabel::CaptionColour());
    m_label.SetFontBold(false);
    EXPECT_FALSE(m_label.font().bold());
    // Thinner strokes leave fewer pixels in the text colour, so the count has to fall once bold is
    // off.
    EXPECT_LT(CountColour(Render(m_label), CNewLabel::CaptionColour()), bold);
}

TEST_F(NewLabelTest, AlignmentFromTheStylePlacesTheBlock) {
    struct Case {
        Qt::Alignment align;
        bool right;
        bool bottom;
    };
    for (const Case& c : {Case{Qt::AlignLeft | Qt::AlignTop, false, false},
                          Case{Qt::AlignRight | Qt::AlignTop, true, false},
                          Case{Qt::AlignRight | Qt::AlignBottom, true, true}}) {
        m_label.setAlignment(c.align);
        const QRect ink = InkBounds(Render(m_label), Background());
        SCOPED_TRACE(int(c.align));
        // In a label of 200 by 60, ink that starts past x 100 counts as right, and ink that starts
        // past y 20 counts as bottom.
        EXPECT_EQ(ink.left() > m_label.width() / 2, c.right);
        EXPECT_EQ(ink.top() > m_label.height() / 3, c.bottom);
    }
    m_label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    const QRect centred = InkBounds(Render(m_label), Background());
    // Ink bounds follow the shapes of the letters and not the text block, hence the 3 pixels of
    // tolerance.
    EXPECT_NEAR(centred.center().x(), m_label.width() / 2, 3);
    EXPECT_NEAR(centred.center().y(), m_label.height() / 2, 3);
}

TEST_F(NewLabelTest, LineFeedsMakeLinesOfEqualHeight) {
    const int oneLine = InkBounds(Render(m_label), Background()).height();
    m_label.SetText(QStringLiteral("Folder\nFolder"));
    const QRect two = InkBounds(Render(m_label), Background());
    // Both lines hold the same word, so the ink grows by exactly one line height of the font,
    // whatever the height of the letters.
    EXPECT_EQ(two.height(), oneLine + m_label.fontMetrics().height());
}

TEST_F(NewLabelTest, SettersRepaintAtOnce) {
    m_label.show();
    // Showing the label paints it too. Those events are worked off before the counter goes in, so
    // the counts below come from the setters alone.
    QApplication::processEvents();
    PaintCounter counter;
    m_label.installEventFilter(&counter);
    // No event processing in between: the paint happens inside the call, as in a long handler.
    m_label.SetText(QStringLiteral("Sending 3 of 12"));
    EXPECT_EQ(counter.paints, 1);
    m_label.SetTextColor(Qt::red);
    EXPECT_EQ(counter.paints, 2);
    m_label.SetFontBold(false);
    EXPECT_EQ(counter.paints, 3);
    EXPECT_EQ(m_label.text(), QStringLiteral("Sending 3 of 12"));
}

class HyperlinkTest : public GuiTest {
protected:
    // The font is set on the parent before the link is made, because CaptionWidth measures with
    // the parent's font and the link has to agree with it.
    void SetUp() override {
        GuiTest::SetUp();
        QFont parentFont = m_parent.font();
        parentFont.setPointSize(11);
        m_parent.setFont(parentFont);
        // The parent owns the link as its Qt child, so the fixture keeps a plain pointer and does
        // not delete it.
        m_link = new CHyperlinkStatic(&m_parent);
        m_link->setGeometry(0, 0, 380, 24);
        m_link->SetHyperlink(kTarget);
        m_link->SetCaption(kTarget);
        m_parent.resize(400, 40);
    }
    void Show() {
        m_parent.show();
        QApplication::processEvents();
        Render(*m_link);  // the first paint makes the link font
    }
    // Works out the caption's width apart from the control: the parent's font, underlined, applied
    // to the current caption. The tests take it as the border between live and dead pixels, so it
    // must be asked for again after a caption change.
    int CaptionWidth() const {
        QFont f = m_parent.font();
        f.setUnderline(true);
        return QFontMetrics(f).horizontalAdvance(QString::fromStdString(m_link->Caption()));
    }

    const std::string kTarget = "http://127.0.0.1:8080/";
    QWidget m_parent;
    CHyperlinkStatic* m_link = nullptr;
};

TEST_F(HyperlinkTest, ClickOnTheCaptionOpensTheTargetAndBesideItDoesNothing) {
    Show();
    const int width = CaptionWidth();
    // One pixel right of the caption, then the last row of the 24 pixel high link, below the text.
    // Neither may open anything, while the press one pixel inside the width must.
    SendMouse(*m_link, QEvent::MouseButtonPress, QPoint(width + 1, 5));
    SendMouse(*m_link, QEvent::MouseButtonPress, QPoint(5, 23));
    EXPECT_TRUE(m_ui->opened.empty());
    SendMouse(*m_link, QEvent::MouseButtonPress, QPoint(width - 1, 5));
    EXPECT_EQ(m_ui->opened, std::vector<std::string>{kTarget});
}

TEST_F(HyperlinkTest, NothingIsLiveBeforeTheFirstPaint) {
    // Show is left out on purpose: without a first paint there is no link font, so even a point
    // well inside the caption is dead.
    SendMouse(*m_link, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_TRUE(m_ui->opened.empty());
}

TEST_F(HyperlinkTest, HandCursorOnlyOverTheCaption) {
    Show();
    const int width = CaptionWidth();
    // The first move only starts watching for the mouse to leave.
    SendMouse(*m_link, QEvent::MouseMove, QPoint(3, 3));
    EXPECT_EQ(m_link->cursor().shape(), Qt::ArrowCursor);
    SendMouse(*m_link, QEvent::MouseMove, QPoint(4, 3));
    EXPECT_EQ(m_link->cursor().shape(), Qt::PointingHandCursor);
    SendMouse(*m_link, QEvent::MouseMove, QPoint(width + 2, 3));
    EXPECT_EQ(m_link->cursor().shape(), Qt::ArrowCursor);
    // Back over the caption, so that the leave event has a hand cursor to undo.
    SendMouse(*m_link, QEvent::MouseMove, QPoint(4, 3));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_link, &leave);
    EXPECT_EQ(m_link->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HyperlinkTest, NewCaptionIsMeasuredAgain) {
    Show();
    // Taken before the caption changes: 10 pixels past the old text but inside the longer new one,
    // so the press opens the target only if the live area has grown.
    const QPoint pastOld(CaptionWidth() + 10, 5);
    m_link->SetCaption(kTarget + "a/much/longer/caption");
    SendMouse(*m_link, QEvent::MouseButtonPress, pastOld);
    EXPECT_EQ(m_ui->opened.size(), 1u);
}

TEST_F(HyperlinkTest, DrawnBlueAndUnderlinedInTheParentsFont) {
    Show();
    const QImage image = Render(*m_link);
    const QColor blue(0, 0, 255);
    EXPECT_GT(CountColour(image, blue), 0);
    // The underline: one row that is blue along most of the caption.
    int longestRow = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is forced to opaque, as in blue.rgb(), so only the colour decides.
            // The sum takes in all blue pixels of the row, so gaps in the line lower it but do not
            // restart it.
            run += (image.pixel(x, y) | 0xff000000u) == blue.rgb() ? 1 : 0;
        }
        longestRow = std::max(longestRow, run);
    }
    EXPECT_GT(longestRow, CaptionWidth() * 9 / 10);
    EXPECT_LE(InkBounds(image, m_link->palette().color(QPalette::Window)).right(), CaptionWidth());
}

}  // namespace
