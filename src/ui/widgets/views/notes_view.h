#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class SimpleEditor;
class QLabel;

// The "Notes" tab of every record card: one card holding a title and the
// rich-text editor bound to the record's notes text. Each edit reaches the
// record through onChanged; the view keeps the latest text itself too.
class NotesView : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString &json)>;

    static constexpr int editorHeight = 400;

    NotesView(const QString &notes, OnChanged onChanged, const QString &id, QWidget *parent = nullptr);

    // The notes text as last loaded or last reported by the editor.
    const QString &notes() const { return _notes; }
    const QString &id() const { return _id; }
    SimpleEditor *editor() const { return _editor; }
    QWidget *card() const { return _card; }
    QLabel *titleLabel() const { return _title; }

    // The editor's change callback: keeps the text and passes it on.
    void _changeListener(const QString &json);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString _notes;
    OnChanged _onChanged;
    QString _id;
    bool _shownOnce = false;
    QWidget *_card = nullptr;
    QLabel *_title = nullptr;
    SimpleEditor *_editor = nullptr;
};
