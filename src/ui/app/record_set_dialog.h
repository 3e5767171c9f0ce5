#pragma once

#include <QDialog>

#include <functional>

class QComboBox;

// Switches the current record set: the choice is written to config.json, the
// store reopens on it and the window is retitled.
class RecordSetDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecordSetDialog(QWidget *parent = nullptr);

    void _loadRecordSets();
    void _onRecordSetChanged(const QString &id);
    QComboBox *selector() const { return _selector; }
    const QString &selectedRecordSetId() const { return _selectedRecordSetId; }

private:
    QComboBox *_selector = nullptr;
    QString _selectedRecordSetId;
};
