// Pictures of the screens a new user meets first, for people to look at. Runs
// only when TESSARY_SHOTS names a folder; on a virtual display (xcb) the
// pictures are of the whole screen, as a person would see it.
#include "app/app_config.h"
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/record_set_dialog.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/editor/editor_text_edit.h"
#include "widgets/editor/simple_editor.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <cstdio>

namespace {

// Empty when the variable is unset; SetUp then skips every test of the fixture.
QString shotsFolder()
{
    return qEnvironmentVariable("TESSARY_SHOTS");
}

void save(QWidget *window, const QString &name)
{
    // The wait lets layout and painting settle before grabbing.
    QTest::qWait(300);
    const QPixmap shot = QGuiApplication::platformName() == QStringLiteral("xcb")
                             ? window->screen()->grabWindow(0)
                             : window->grab();
    // The name is given without an extension and ".png" is appended; QPixmap::save picks the
    // format from that suffix.
    EXPECT_TRUE(shot.save(shotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class UsabilityShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown still runs after a skip; resetting the empty _window then does nothing, and the
        // theme is set back to blue.
        if (shotsFolder().isEmpty())
            GTEST_SKIP() << "set TESSARY_SHOTS to take pictures";
    }

    // Creates the window, waits until it is exposed, then waits up to 5 s for the journal to
    // finish loading. An invalid size such as QSize() leaves the size the window chose itself.
    void open(QSize size = QSize(1400, 900))
    {
        _window.reset(Tessary::create());
        if (size.isValid())
            _window->resize(size);
        _window->show();
        QApplication::setActiveWindow(_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return journal() && !journal()->isLoading(); }, 5000));
    }

    // Null when the current page is not a JournalFrame.
    JournalFrame *journal() { return qobject_cast<JournalFrame *>(_window->mainScreen()->currentPage()); }

    SimpleEditor *noteEditor()
    {
        // Adds a note through the journal, then waits for its editor to exist and to be visible;
        // EXPECT is used because the function returns a value.
        journal()->addRecord(QStringLiteral("note"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return _window->findChild<SimpleEditor *>() != nullptr; }));
        auto *editor = _window->findChild<SimpleEditor *>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor && editor->isVisible(); }));
        return editor;
    }

    void TearDown() override
    {
        // The window goes first, then the theme is set back to blue, so a test that switched
        // themes leaves no trace.
        _window.reset();
        AppState::instance().setThemeData(QStringLiteral("blue"));
    }

    // Declared before _window, so the profile outlives the window during destruction.
    testsupport::TempProfile _profile;
    std::unique_ptr<Tessary> _window;
};

} // namespace

TEST_F(UsabilityShots, EmptyDayAndRecordSetDialogOverANote)
{
    open();
    save(_window.get(), QStringLiteral("empty_day"));
    SimpleEditor *editor = noteEditor();
    // The note's editor gets focus so that keyClicks types into it before the dialog is opened on
    // top.
    editor->textEdit()->setFocus();
    QTest::keyClicks(editor->textEdit(),
                     QStringLiteral("Notes of the kick-off meeting, with the long line of text "
                                    "that the dialog lies over."));
    _window->mainScreen()->_showRecordSetDialog();
    save(_window.get(), QStringLiteral("record_set_dialog"));
    // Closed through activeModalWidget, so the test does not need a pointer from the opening call.
    if (auto *dialog = qobject_cast<RecordSetDialog *>(QApplication::activeModalWidget()))
        dialog->reject();
}

TEST_F(UsabilityShots, HeadingTypedOnAnEmptyLineAndFindBar)
{
    open();
    SimpleEditor *editor = noteEditor();
    EditorTextEdit *text = editor->textEdit();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Intro line"));
    QTest::keyClick(text, Qt::Key_Return);
    // Heading level 1 is set on the empty line after Return; level 0 below turns the next lines
    // back into body text.
    editor->setHeading(1);
    QTest::keyClicks(text, QStringLiteral("A heading typed on an empty line"));
    QTest::keyClick(text, Qt::Key_Return);
    editor->setHeading(0);
    // Thirty body lines make the text longer than the view; the cursor then goes back to the start
    // so the picture shows the heading.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClicks(text, QStringLiteral("body line %1").arg(i));
        QTest::keyClick(text, Qt::Key_Return);
    }
    text->moveCursor(QTextCursor::Start);
    save(_window.get(), QStringLiteral("heading_on_empty_line"));
    editor->openFindBar();
    // Types into whatever widget has focus after the find bar opens.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("line"));
    save(_window.get(), QStringLiteral("find_bar_toolbar_hidden"));
}

TEST_F(UsabilityShots, DarkInfoPanel)
{
    open();
    RecordView *note = journal()->addRecord(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    journal()->addRecord(QStringLiteral("task"));
    QTest::qWait(100);
    // The second container is shown on the note, then the title is made long enough to run past
    // the header.
    note->toggleSecondContainer();
    note->setTitle(
        QStringLiteral("A note with a long title that runs past the end of the card header and its chevron, "
                       "and on, and on"));
    // The theme is switched after the cards exist, so the picture shows them restyled.
    AppState::instance().setThemeData(QStringLiteral("dark"));
    // Past the scroll to the newest card: the info panel is on the first.
    QTest::qWait(500);
    // Scrolling back to the top brings the first card, with its info panel, into view.
    journal()->list()->verticalScrollBar()->setValue(0);
    save(_window.get(), QStringLiteral("dark_info_panel"));
}

// Run with QT_SCALE_FACTOR=1.5 on a 1600x1000 screen.
TEST_F(UsabilityShots, RememberedLargeSize)
{
    // A remembered size stored as text; open(QSize()) below keeps whatever size the window takes
    // from it.
    AppConfig::setValue({QStringLiteral("window"), QStringLiteral("width")}, QStringLiteral("1600.0"));
    AppConfig::setValue({QStringLiteral("window"), QStringLiteral("height")}, QStringLiteral("1000.0"));
    open(QSize());
    save(_window.get(), QStringLiteral("remembered_large_size"));
    // Prints the resulting geometry against the available screen area, so the run can be read
    // without the picture.
    std::printf("window %dx%d at %d,%d; screen %dx%d\n", _window->width(), _window->height(), _window->x(),
                _window->y(), _window->screen()->availableGeometry().width(),
                _window->screen()->availableGeometry().height());
}
