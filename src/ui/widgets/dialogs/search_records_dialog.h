#pragma once

#include "records/search_record.h"
#include "widgets/dialogs/modal_sheet.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class SearchField;

// Picks several people by their titles. Tapping a result adds it to the
// selection, or takes it out again; the selection is listed below the results
// with a delete button per row.
//
// The selection holds the result entries themselves, not their ids: the
// entries of a new search are new entries, so a person chosen from an earlier
// search shows as not selected when found again, and tapping it adds it a
// second time.
class SearchRecordsDialog : public ModalSheet
{
    Q_OBJECT
public:
    // Receives the selection in the order chosen (possibly empty) on
    // "Close", or nothing when the user cancelled.
    using Done = std::function<void(std::optional<std::vector<SearchRecord>>)>;
    using Entry = std::shared_ptr<const SearchRecord>;

    static constexpr int resultsHeight = 150;
    static constexpr int selectionHeight = 200;

    // Shows the dialog over `over`'s window (by default the main window) and
    // returns at once.
    static void show(Done done, QWidget *over = nullptr);

    const QString &type() const { return _type; }
    const std::vector<Entry> &results() const { return _results; }
    const std::vector<Entry> &selectionEntries() const { return _selection; }
    // The selected rows, in the order chosen.
    std::vector<SearchRecord> selection() const;
    // Whether the result in that row of the results list is selected.
    bool isSelected(int resultRow) const;

    SearchField *searchField() const { return _searchField; }
    QListWidget *resultsList() const { return _resultsList; }
    QLabel *selectionLabel() const { return _selectionLabel; }
    QListWidget *selectionList() const { return _selectionList; }
    QPushButton *cancelButton() const { return _cancelButton; }
    QPushButton *closeButton() const { return _closeButton; }

    // Searches the people with the field's text and shows the answer; the
    // selection stays as it is.
    void _performSearch();
    // As SearchRecordDialog: an answer older than the last search started is dropped.
    void _applyResults(quint64 generation, std::vector<SearchRecord> rows);
    quint64 searchGeneration() const { return _searchGeneration; }
    // Adds the result in that row to the selection, or removes it when it is
    // already there.
    void _toggle(int resultRow);
    // Removes the entry in that row of the selection list.
    void _removeSelected(int selectionRow);

protected:
    void outsideAction() override;

private:
    explicit SearchRecordsDialog(Done done, QWidget *host);
    void _fillResults();
    void _updateHighlights();
    void _fillSelection();
    void _complete(std::optional<std::vector<SearchRecord>> rows);

    const QString _type = QStringLiteral("person");
    Done _done;
    std::vector<Entry> _results;
    std::vector<Entry> _selection;
    quint64 _searchGeneration = 0;
    SearchField *_searchField = nullptr;
    QListWidget *_resultsList = nullptr;
    QLabel *_selectionLabel = nullptr;
    QListWidget *_selectionList = nullptr;
    QPushButton *_cancelButton = nullptr;
    QPushButton *_closeButton = nullptr;
};
