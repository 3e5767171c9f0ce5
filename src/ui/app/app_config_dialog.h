#pragma once

#include "records/record_set.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class IndexBuildJob;
struct IndexBuildReport;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

// The settings dialog: the theme and the index rebuild, the record sets of the
// configuration, and the about page. Opened with open(); it closes with
// Escape and with a click on the window behind it.
class AppConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AppConfigDialog(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return _tabs; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _isOutsideClick(QObject *watched, QEvent *event) const;

    QTabWidget *_tabs = nullptr;
    bool _watching = false;
    // Whether the dialog has been the active window since it opened.
    bool _wasActive = false;
};

// Chooses the theme and rebuilds the index of the open record set.
class GeneralTab : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralTab(QWidget *parent = nullptr);

    const QString &selectedTheme() const { return _selectedTheme; }
    QComboBox *themeSelector() const { return _themeSelector; }
    QPushButton *buildIndexButton() const { return _buildButton; }
    QProgressBar *buildProgress() const { return _progress; }

    void _onThemeChanged(const QString &name);
    void _onBuildIndex();

    // When set, _onImport asks this instead of showing a file picker;
    // nothing stands for a cancelled choice.
    static std::function<std::optional<QString>()> importFilePickerForTesting;
    QPushButton *importButton() const { return _importButton; }
    QProgressBar *importProgress() const { return _importProgress; }
    // Asks for a vCard or iCalendar file and imports it.
    void _onImport();
    void _startImport(const QString &path);

private:
    void _addImport(QVBoxLayout *column);

    // Follows a rebuild, whether this tab started it or an earlier dialog did.
    void _follow(IndexBuildJob *job);
    void _onBuildProgress(int done, int total);
    void _onBuildFinished();

    QString _selectedTheme;
    QComboBox *_themeSelector = nullptr;
    QPushButton *_buildButton = nullptr;
    QProgressBar *_progress = nullptr;
    QPushButton *_importButton = nullptr;
    QProgressBar *_importProgress = nullptr;
};

// Lists, edits, creates and deletes the record sets of the configuration.
// Editing the open record set does not reopen it.
class RecordSetTab : public QWidget
{
    Q_OBJECT
public:
    explicit RecordSetTab(QWidget *parent = nullptr);

    // When set, _onPickDirectory asks this instead of showing a directory
    // picker; nothing stands for a cancelled choice.
    static std::function<std::optional<QString>()> directoryPickerForTesting;

    const RecordSet &selectedRecordSet() const { return _selectedRecordSet; }
    QComboBox *recordSetSelector() const { return _selector; }
    QLineEdit *nameField() const { return _nameController; }
    QLineEdit *pathField() const { return _pathController; }
    QToolButton *pickDirectoryButton() const { return _pickButton; }
    QPushButton *saveButton() const { return _saveButton; }
    QPushButton *createNewButton() const { return _createButton; }
    QPushButton *deleteButton() const { return _deleteButton; }

    void _loadRecordSets();
    void _fillForm(const RecordSet &recordSet);
    void _onRecordSetChanged(const QString &id);
    void _onPickDirectory();
    void _onSave();
    void _onCreateNew();
    void _onDelete();

private:
    // Refills the selector from the configuration, showing _selectedRecordSet.
    void _redraw();
    QString _pickerStartDirectory() const;

    RecordSet _selectedRecordSet;
    QComboBox *_selector = nullptr;
    QLineEdit *_nameController = nullptr;
    QLineEdit *_pathController = nullptr;
    QToolButton *_pickButton = nullptr;
    QPushButton *_saveButton = nullptr;
    QPushButton *_createButton = nullptr;
    QPushButton *_deleteButton = nullptr;
};

// The privacy statement and the acknowledgements.
class AboutTab : public QWidget
{
    Q_OBJECT
public:
    explicit AboutTab(QWidget *parent = nullptr);

    // One line per open-source component the program is built with.
    QWidget *_buildDependenciesList();
};
