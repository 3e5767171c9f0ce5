#pragma once

#include <QMetaObject>
#include <QWidget>

#include <memory>

class KSRecord;
class QAbstractItemDelegate;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class EmptyListHint;
class Index;
class FullTextListModel;
class RecordListModel;
class RecordView;
class SnippetDelegate;

// Finds records of every type by a part of their title, active or inactive,
// and shows the chosen one's card beside the list. With "Everywhere" on, it
// finds them by the words inside them instead, best first, each row with a
// snippet of the text around the matched words.
class SearchFrame : public QWidget
{
    Q_OBJECT
public:
    // lastSearchText outlives the screen: the main window keeps it across
    // visits. Without one the frame keeps its own.
    explicit SearchFrame(std::shared_ptr<QString> lastSearchText = nullptr, QWidget *parent = nullptr);
    ~SearchFrame() override;

    const QString &lastSearchText() const { return *_lastSearchText; }

    void _performSearch(const QString &text);
    void _selectRecordView(const QString &id);

    QLineEdit *searchField() const { return _field; }
    QAction *searchAction() const { return _searchAction; }
    QCheckBox *activeBox() const { return _activeBox; }
    QCheckBox *everywhereSwitch() const { return _everywhereBox; }
    // The line shown over the results while there are none.
    EmptyListHint *emptyHint() const { return _emptyHint; }
    // The hits of the last search with "Everywhere" on.
    FullTextListModel *fullTextModel() const { return _textModel; }
    // Says that records indexed before the index kept their words are found
    // only after a rebuild; shown with "Everywhere" on while that holds.
    QLabel *pendingNote() const { return _pendingNote; }
    QListView *resultsView() const { return _results; }
    RecordListModel *resultsModel() const { return _model; }
    // What a result row's tooltip says of the record with id: its title, its
    // type and creation day, and the first organisation or project it is
    // linked with, so that records of one title can be told apart.
    static QString recordToolTip(Index &index, const QString &id);
    // The card shown, or null.
    RecordView *shownCard() const { return _card; }
    QLabel *placeholder() const { return _placeholder; }

protected:
    // The user types at once: the field takes the focus whenever the screen
    // is shown.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _refreshIcons();
    void _searchEverywhere(const QString &text, int active);
    void _showModel(bool fullText);

    std::shared_ptr<QString> _lastSearchText;
    QLineEdit *_field = nullptr;
    QAction *_searchAction = nullptr;
    QCheckBox *_activeBox = nullptr;
    QCheckBox *_everywhereBox = nullptr;
    QLabel *_pendingNote = nullptr;
    FullTextListModel *_textModel = nullptr;
    SnippetDelegate *_snippetDelegate = nullptr;
    QAbstractItemDelegate *_defaultDelegate = nullptr;
    QListView *_results = nullptr;
    EmptyListHint *_emptyHint = nullptr;
    RecordListModel *_model = nullptr;
    QScrollArea *_pane = nullptr;
    QLabel *_placeholder = nullptr;
    RecordView *_card = nullptr;
    std::shared_ptr<KSRecord> _shownRecord;
    QMetaObject::Connection _recordConnection;
};
