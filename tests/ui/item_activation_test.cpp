/*
 * Checks ItemActivation::install on item views. A single click, a double click, Return, keypad
 * Enter or Space must call the handler once with the current index and the trigger kind. Other
 * keys and an empty current index must not call it. The list fixture records every call in _calls,
 * and each case clears the calls and sets row 1 current before acting. The table tests check that
 * install makes a view without focus reachable by keys, and that a handler which throws still runs
 * on the next key.
 */
#include "widgets/item_activation.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// One handler call: where the index was and what triggered the call.
struct Activation
{
    int row = -1;
    int column = -1;
    ItemActivation::Trigger trigger = ItemActivation::Trigger::Click;
};

class ItemActivationTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        for (const char *text : {"one", "two", "three"})
            _list.addItem(QString::fromLatin1(text));
        _list.resize(200, 200);
        // The handler appends every call it receives to _calls.
        ItemActivation::install(&_list, QStringLiteral("ItemActivationTest"),
                                [this](const QModelIndex &index, ItemActivation::Trigger trigger) {
                                    _calls.push_back({index.row(), index.column(), trigger});
                                });
        _list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&_list));
    }

    QPoint centreOf(int row) const { return _list.visualItemRect(_list.item(row)).center(); }

    QListWidget _list;
    std::vector<Activation> _calls;
};

} // namespace

TEST_F(ItemActivationTest, EachWayActsOnceOnItsItem)
{
    using Trigger = ItemActivation::Trigger;
    struct Case
    {
        const char *name;
        std::function<void(ItemActivationTest &)> act;
        Trigger trigger;
    };
    const Case cases[] = {
        {"click",
         [](ItemActivationTest &t) {
             QTest::mouseClick(t._list.viewport(), Qt::LeftButton, {}, t.centreOf(1));
         },
         Trigger::Click},
        {"double click",
         [](ItemActivationTest &t) {
             // As a window system delivers it: a click, then a press that is
             // also a double click, and its release.
             QWidget *viewport = t._list.viewport();
             // The press that also carries the double click must not make a second activation, so
             // the whole gesture counts as one Click.
             QTest::mouseClick(viewport, Qt::LeftButton, {}, t.centreOf(1));
             QTest::mousePress(viewport, Qt::LeftButton, {}, t.centreOf(1));
             QTest::mouseDClick(viewport, Qt::LeftButton, {}, t.centreOf(1));
             QTest::mouseRelease(viewport, Qt::LeftButton, {}, t.centreOf(1));
         },
         Trigger::Click},
        {"Return", [](ItemActivationTest &t) { QTest::keyClick(&t._list, Qt::Key_Return); }, Trigger::Key},
        {"Enter", [](ItemActivationTest &t) { QTest::keyClick(&t._list, Qt::Key_Enter, Qt::KeypadModifier); },
         Trigger::Key},
        {"Space", [](ItemActivationTest &t) { QTest::keyClick(&t._list, Qt::Key_Space); }, Trigger::Key},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _calls.clear();
        _list.setCurrentRow(1);
        c.act(*this);
        // Exactly one call per gesture, so an extra activation from a press, a release or a repeat
        // fails here.
        ASSERT_EQ(_calls.size(), 1u);
        EXPECT_EQ(_calls.front().row, 1);
        EXPECT_EQ(_calls.front().trigger, c.trigger);
    }
}

TEST_F(ItemActivationTest, OtherKeysAndNoCurrentItemDoNothing)
{
    _list.setCurrentRow(0);
    // Space and Return with a modifier are not activation keys.
    QTest::keyClick(&_list, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&_list, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&_list, Qt::Key_A);
    // Arrows only move.
    QTest::keyClick(&_list, Qt::Key_Down);
    EXPECT_EQ(_list.currentRow(), 1);
    // With no current index, Return has nothing to activate.
    _list.setCurrentIndex(QModelIndex());
    QTest::keyClick(&_list, Qt::Key_Return);
    EXPECT_TRUE(_calls.empty());
}

TEST(ItemActivationTable, ATableWithoutFocusBecomesReachableAndReportsTheCurrentCell)
{
    QStandardItemModel model(2, 3);
    QTableView table;
    table.setModel(&model);
    table.setFocusPolicy(Qt::NoFocus);
    QModelIndex seen;
    ItemActivation::install(&table, QStringLiteral("ItemActivationTest"),
                            [&](const QModelIndex &index, ItemActivation::Trigger) { seen = index; });
    // install raises NoFocus to StrongFocus, so key presses can reach the table.
    EXPECT_EQ(table.focusPolicy(), Qt::StrongFocus);
    table.setCurrentIndex(model.index(1, 2));
    QTest::keyClick(&table, Qt::Key_Return);
    // The reported index is the current cell, column included.
    EXPECT_EQ(seen, model.index(1, 2));
}

TEST(ItemActivationTable, AFailingHandlerStopsAtTheView)
{
    QListWidget list;
    list.addItem(QStringLiteral("one"));
    int calls = 0;
    // The handler throws on every call; the second key still reaching it shows that the first
    // exception was stopped at the view.
    ItemActivation::install(&list, QStringLiteral("ItemActivationTest"), [&](const QModelIndex &, auto) {
        ++calls;
        throw std::runtime_error("broken");
    });
    list.setCurrentRow(0);
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(calls, 2);
}
