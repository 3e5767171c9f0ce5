#pragma once

// Shared by the tests of the person and organisation cards: a temporary
// record set opened as the application's store, a window to put cards in,
// and helpers to answer the search dialog.

#include "app/app_state.h"
#include "app/app_themes.h"
#include "records/ks_record.h"
#include "records/person.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_field.h"
#include "widgets/dialogs/search_record_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cardtest {

inline bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    return QTest::qWaitFor(condition, ms);
}

class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(20);
        AppState::instance().setStore(_set.storePtr());
        applyTheme(themeData(AppState::instance().themeName()));
        _window.resize(1000, 800);
        _column = new QVBoxLayout(&_window);
    }

    void TearDown() override
    {
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return _set.store(); }

    std::shared_ptr<Person> addPerson(const QString &first, const QString &last)
    {
        auto person = std::make_shared<Person>();
        person->setFirstName(first);
        person->setLastName(last);
        store().storeRecord(*person);
        // The name setters started a save timer; let it run out so that a
        // test starts from a person with nothing pending.
        EXPECT_TRUE(waitFor([&] { return !person->hasPendingSave(); }));
        return person;
    }

    template <typename T> std::shared_ptr<T> add(const QString &title, bool active = true)
    {
        auto record = std::make_shared<T>();
        record->assignTitle(title);
        record->assignActive(active);
        store().storeRecord(*record);
        return record;
    }

    static KSRecordLinkPtr link(const KSRecord &target, const QString &tag)
    {
        auto l = std::make_shared<KSRecordLink>();
        l->setRecordId(target.id());
        l->setRecordType(target.type());
        l->addTag(tag);
        return l;
    }

    // Shows the record's card, expanded, and lets its first frame and the
    // loading after it run.
    RecordView *openCard(const std::shared_ptr<KSRecord> &record)
    {
        RecordView *card = createRecordView(record, true, &_window);
        _column->addWidget(card);
        _window.show();
        QApplication::setActiveWindow(&_window);
        QTest::qWait(0);
        QTest::qWait(0);
        return card;
    }

    static QTabWidget *tabsOf(RecordView *card) { return qobject_cast<QTabWidget *>(card->body()); }

    // Answers the open search dialog with the row titled `title` (searching
    // with an empty text lists every active record of its type).
    static void chooseInSearch(const QString &title)
    {
        auto *dialog = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog->searchField()->lineEdit(), Qt::Key_Return);
        QListWidget *list = dialog->resultsList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == title) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
                return;
            }
        }
        FAIL() << "no result titled " << title.toStdString();
    }

    static RecordViewDialog *openRecordDialog()
    {
        return qobject_cast<RecordViewDialog *>(ModalSheet::current());
    }

    testsupport::TempProfile _profile;
    testsupport::TempStore _set;
    QWidget _window;
    QVBoxLayout *_column = nullptr;
    int _previousDelay = 2000;
};

} // namespace cardtest
