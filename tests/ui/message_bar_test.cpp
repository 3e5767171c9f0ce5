/*
 * Tests for MessageBar, a short-lived bar that the static show() places at the bottom of a host
 * widget. SetUp gives each test a shown 900×600 host and waits until it is exposed, so that
 * geometry, visibility and grabs are real. The tests check where the bar sits and how it looks,
 * that its text is never cut when an action sits beside it, and that a new bar on the same host
 * replaces the old one. They also check that the bar follows host resizes, lets clicks through,
 * deletes itself after displayMs, and gives no bar for a null host.
 */
#include "widgets/message_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

class MessageBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Geometry and isVisible only hold for a window that is mapped, so the host is shown and
        // exposure is awaited. An ASSERT here ends the test before its body runs if the window
        // never appears.
        _host = std::make_unique<QWidget>();
        _host->resize(900, 600);
        _host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
    }

    // The bars are children of the host, so they are destroyed along with it when the unique_ptr
    // is reset after each test.
    std::unique_ptr<QWidget> _host;
};

TEST_F(MessageBarTest, ShowsTheTextAtTheBottomOfTheHost)
{
    MessageBar *bar = MessageBar::show(_host.get(), QStringLiteral("Saved!"));
    // show can return null, so this assertion stops the test before the pointer is used.
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("MessageBar"));
    EXPECT_EQ(bar->parentWidget(), _host.get());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Saved!"));
    EXPECT_EQ(bar->findChild<QLabel *>()->text(), QStringLiteral("Saved!"));

    const QRect r = bar->geometry();
    EXPECT_TRUE(_host->rect().contains(r));
    // QRect::bottom is top + height − 1. For the 600-pixel host, whose last row is 599, the bar
    // must end at row 583, which leaves 16 pixels below it.
    EXPECT_EQ(r.bottom(), _host->height() - 1 - 16);
    EXPECT_EQ(r.center().x(), _host->rect().center().x());
    EXPECT_GE(r.height(), bar->findChild<QLabel *>()->sizeHint().height());

    // Dark with white text.
    const QImage image = bar->grab().toImage();
    // The grab is in the bar's own coordinates, so this samples 4 pixels in from its left edge at
    // half its height. A QColor lightness runs from 0 to 255.
    const QColor background = image.pixelColor(4, r.height() / 2);
    EXPECT_LT(background.lightness(), 80);
    EXPECT_EQ(bar->findChild<QLabel *>()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// The text is measured in the bar's own font: with room to spare it stays on
// one line beside the action, and a text that wraps gets the height it needs.
TEST_F(MessageBarTest, TheTextIsNeverCutBesideAnAction)
{
    // At 900 the text has room to stay on one line beside the action. At 330 it must wrap.
    for (int hostWidth : {900, 330}) {
        SCOPED_TRACE(hostWidth);
        // The host is resized before show so that the new bar lays itself out against the new
        // width.
        _host->resize(hostWidth, 600);
        MessageBar *bar = MessageBar::show(
            _host.get(), QStringLiteral("Deleted: Call Ana about the budget"), QStringLiteral("Undo"), [] {},
            QKeySequence());
        ASSERT_TRUE(bar);
        // The zero wait runs pending layout events, so the label's width and height are final
        // before they are compared.
        QTest::qWait(0);
        auto *label = bar->findChild<QLabel *>();
        // The label is never shorter than heightForWidth needs at its current width. On failure,
        // the stream prints the widths involved.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "bar " << bar->width() << " label " << label->width() << " advance "
            << label->fontMetrics().horizontalAdvance(label->text()) << " button "
            << bar->findChild<QWidget *>(QStringLiteral("MessageBarAction"))->width();
        if (hostWidth == 900)
            EXPECT_LT(label->heightForWidth(label->width()), 2 * label->fontMetrics().height());
        // Deleting the bar keeps the second iteration's checks off the first bar.
        delete bar;
    }
}

TEST_F(MessageBarTest, ANewMessageReplacesTheBarShown)
{
    // A QPointer turns null when its object is destroyed. This proves that the earlier bar is
    // deleted, not merely hidden.
    QPointer<MessageBar> first = MessageBar::show(_host.get(), QStringLiteral("first"));
    MessageBar *second = MessageBar::show(_host.get(), QStringLiteral("second"));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(_host->findChildren<MessageBar *>().size(), 1);
    EXPECT_EQ(MessageBar::current(_host.get()), second);
    EXPECT_EQ(_host->findChild<MessageBar *>(QStringLiteral("MessageBar"))->text(), QStringLiteral("second"));

    // Bars of other hosts are left alone.
    QWidget other;
    other.resize(400, 300);
    MessageBar::show(&other, QStringLiteral("elsewhere"));
    EXPECT_EQ(MessageBar::current(_host.get()), second);
}

TEST_F(MessageBarTest, FollowsTheHostsSizeAndFitsANarrowHost)
{
    MessageBar *bar =
        MessageBar::show(_host.get(), QStringLiteral("A confirmation that is long enough to wrap on a "
                                                     "narrow window but not on a wide one"));
    _host->resize(300, 400);
    // The bar follows the host only once the resize event has been delivered.
    QCoreApplication::processEvents();
    const QRect r = bar->geometry();
    // The host is 300 wide. A left edge of 16 and a width of 268 leave 16 pixels on each side.
    EXPECT_EQ(r.left(), 16);
    EXPECT_EQ(r.width(), 300 - 32);
    EXPECT_EQ(r.bottom(), 400 - 1 - 16);
    // Wrapped onto more lines rather than cut off.
    EXPECT_GT(r.height(), bar->findChild<QLabel *>()->fontMetrics().height() * 2);
}

TEST_F(MessageBarTest, LetsClicksThroughAndGoesAwayByItself)
{
    QPointer<MessageBar> bar = MessageBar::show(_host.get(), QStringLiteral("gone soon"));
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    // This allows displayMs plus 2000 ms of slack for the bar to delete itself.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return bar.isNull(); }, MessageBar::displayMs + 2000));
}

TEST_F(MessageBarTest, NoHostNoBar)
{
    EXPECT_EQ(MessageBar::show(nullptr, QStringLiteral("nowhere")), nullptr);
}

} // namespace
