#pragma once

#include "records/search_record.h"
#include "widgets/dialogs/modal_sheet.h"

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class SearchField;

// Picks one record by its title: the user searches, optionally among the
// records of one type, and taps a result.
class SearchRecordDialog : public ModalSheet
{
    Q_OBJECT
public:
    // Receives the row tapped, or nothing when the user cancelled.
    using Done = std::function<void(std::optional<SearchRecord>)>;

    static constexpr int resultsHeight = 200;

    // type: the type name to search among, or nothing for every type. Shows
    // the dialog over `over`'s window (by default the main window) and
    // returns at once.
    static void show(std::optional<QString> type, Done done, QWidget *over = nullptr);

    // The glyph of the icon a result row of that type name shows; an error
    // sign for a type without an icon of its own ("task" included).
    static char16_t _getIconForRecordType(const QString &type);

    const std::optional<QString> &type() const { return _type; }
    const std::vector<SearchRecord> &results() const { return _results; }
    SearchField *searchField() const { return _searchField; }
    QListWidget *resultsList() const { return _resultsList; }
    QPushButton *cancelButton() const { return _cancelButton; }

    // Searches with the field's text and shows the answer.
    void _performSearch();
    // Shows rows as the answer to the search numbered `generation`; an
    // answer to a search older than the last one started is dropped.
    void _applyResults(quint64 generation, std::vector<SearchRecord> rows);
    quint64 searchGeneration() const { return _searchGeneration; }

protected:
    void outsideAction() override;

private:
    SearchRecordDialog(std::optional<QString> type, Done done, QWidget *host);
    void _fillResults();
    void _complete(std::optional<SearchRecord> row);

    std::optional<QString> _type;
    Done _done;
    std::vector<SearchRecord> _results;
    quint64 _searchGeneration = 0;
    SearchField *_searchField = nullptr;
    QListWidget *_resultsList = nullptr;
    QPushButton *_cancelButton = nullptr;
};
